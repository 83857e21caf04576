/* The 33 tuning parameters that shape movement, the hook and the weapons.
 *
 * Each value is held as an int of hundredths. It travels over the network
 * and is compared between server and client as that exact int, so the float
 * conversions are fixed: assignment multiplies by 100.0f in single precision
 * and truncates toward zero (0.53 stores 52, -0.015 stores -1), reading
 * divides the int by 100.0f. `set` with an int stores raw hundredths.
 *
 * TUNING_PARAMS is exactly the 33 ints in table order and nothing else: the
 * tuning message sends the record as those ints.
 */
#ifndef GAME_TUNING_H
#define GAME_TUNING_H

/* name, default as stored (value times 100) */
#define TUNING_PARAM_LIST(X) \
	X(ground_control_speed, 1000) \
	X(ground_control_accel, 200) \
	X(ground_friction, 50) \
	X(ground_jump_impulse, 1320) \
	X(air_jump_impulse, 1200) \
	X(air_control_speed, 500) \
	X(air_control_accel, 150) \
	X(air_friction, 95) \
	X(hook_length, 38000) \
	X(hook_fire_speed, 8000) \
	X(hook_drag_accel, 300) \
	X(hook_drag_speed, 1500) \
	X(gravity, 50) \
	X(velramp_start, 55000) \
	X(velramp_range, 200000) \
	X(velramp_curvature, 140) \
	X(gun_curvature, 125) \
	X(gun_speed, 220000) \
	X(gun_lifetime, 200) \
	X(shotgun_curvature, 125) \
	X(shotgun_speed, 275000) \
	X(shotgun_speeddiff, 80) \
	X(shotgun_lifetime, 20) \
	X(grenade_curvature, 700) \
	X(grenade_speed, 100000) \
	X(grenade_lifetime, 200) \
	X(laser_reach, 80000) \
	X(laser_bounce_delay, 15000) \
	X(laser_bounce_num, 100) \
	X(laser_bounce_cost, 0) \
	X(laser_damage, 500) \
	X(player_collision, 100) \
	X(player_hooking, 100)

class tune_param
{
	int value;

public:
	/* A value whose hundredths do not fit an int (or NaN, infinity). */
	static bool representable(float v);

	void set(int raw) { value = raw; }
	int get() const { return value; }

	/* Unrepresentable values leave the parameter unchanged. */
	tune_param &operator=(float v)
	{
		if(representable(v))
			value = (int)(v * 100.0f);
		return *this;
	}
	operator float() const { return value / 100.0f; }
};

class TUNING_PARAMS
{
public:
#define TUNING_MEMBER(name, def) tune_param name;
	TUNING_PARAM_LIST(TUNING_MEMBER)
#undef TUNING_MEMBER

	static const char *names[];

	TUNING_PARAMS();

	static int num();
	bool set(int index, float value);
	bool set(const char *name, float value);
	bool get(int index, float *value) const;
	bool get(const char *name, float *value) const;

private:
	tune_param *params() { return &ground_control_speed; }
	const tune_param *params() const { return &ground_control_speed; }
	static int find(const char *name);
};

#endif
