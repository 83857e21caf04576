/* The character physics core, run by the server's world and by the
 * client's prediction. Both must compute the very same bits, so every step
 * is single-precision float in the order written in gamecore.cpp, all
 * tunable numbers come from the world's TUNING_PARAMS, and a core is
 * quantized to wire precision (NETOBJ_CHARACTER_CORE) after every tick.
 *
 * The loop, per game tick: every present core runs tick() first (cores
 * read each other's positions and change each other's velocity there);
 * only after all have ticked does each run move() and then quantize().
 */
#ifndef GAME_GAMECORE_H
#define GAME_GAMECORE_H

#include <game/protocol.h>
#include <game/tuning.h>
#include <game/vmath.h>

enum
{
	HOOK_STATE_RETRACTED = -1,
	HOOK_STATE_IDLE = 0,
	HOOK_STATE_RETRACTING = 1, /* 1, 2, 3: one tick each, then retracted */
	HOOK_STATE_RETRACTING_LAST = 3,
	HOOK_STATE_FLYING = 4,
	HOOK_STATE_GRABBED = 5,

	CORE_EVENT_GROUND_JUMP = 1,
	CORE_EVENT_AIR_JUMP = 2,
	CORE_EVENT_HOOK_LAUNCH = 4,
	CORE_EVENT_HOOK_ATTACH_PLAYER = 8,
	CORE_EVENT_HOOK_ATTACH_GROUND = 16,
	CORE_EVENT_HOOK_HIT_NOHOOK = 32,
	CORE_EVENT_HOOK_RETRACT = 64,

	/* bits of CHARACTER_CORE::jumped */
	JUMPED_KEY_USED = 1,
	JUMPED_AIR_SPENT = 2,

	CORE_HOOK_HOLD_TICKS = 60,
};

class CHARACTER_CORE;

class WORLD_CORE
{
public:
	WORLD_CORE();

	TUNING_PARAMS tuning;
	CHARACTER_CORE *characters[PROTOCOL_MAX_CLIENTS];
};

class CHARACTER_CORE
{
public:
	WORLD_CORE *world;
	vec2 pos;
	vec2 vel;
	vec2 hook_pos;
	vec2 hook_dir;
	int hook_tick;
	int hook_state;
	int hooked_player;
	int jumped;
	int direction;
	int angle;
	NETOBJ_PLAYER_INPUT input;
	int triggered_events;

	/* The side of a character's box in world units: the physics, the
	   server's hit tests and its entities all measure a character by it. */
	static constexpr float phys_size = 28.0f;

	CHARACTER_CORE();
	void reset();
	void tick(bool use_input);
	void move();
	void write(NETOBJ_CHARACTER_CORE *obj) const;
	void read(const NETOBJ_CHARACTER_CORE *obj);
	void quantize();

private:
	CHARACTER_CORE *character(int client_id) const;
	void tick_input(bool grounded, vec2 target_direction);
	void tick_hook_flight();
	void tick_hook_grabbed();
	void tick_players();
	void release_hook();
};

/* 1 up to start, then 1 / curvature^((value - start) / range); 1 when the
   range or the curvature is not positive */
float velocity_ramp(float value, float start, float range, float curvature);
bool test_box(vec2 pos, vec2 size);
void move_box(vec2 *inout_pos, vec2 *inout_vel, vec2 size, float elasticity);
void move_point(vec2 *inout_pos, vec2 *inout_vel, float elasticity, int *bounces);
/* a projectile's position `time` seconds after it left `pos` */
vec2 calc_pos(vec2 pos, vec2 velocity, float curvature, float speed, float time);

#endif
