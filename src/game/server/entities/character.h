/* The living player in the world: its physics core fed with the player's
 * inputs, weapon switching and firing, health, armor, ammunition and the
 * ninja power-up, damage and death, and the character object every client
 * sees. One per client at most, from a fixed pool indexed by client id.
 *
 * Clients extrapolate other characters from the last core they were sent,
 * so the server only sends a new core (the reckoning core) when the real
 * one has gone where the clients' extrapolation would not, or every three
 * seconds.
 */
#ifndef GAME_SERVER_ENTITIES_CHARACTER_H
#define GAME_SERVER_ENTITIES_CHARACTER_H

#include <game/gamecore.h>
#include <game/protocol.h>
#include <game/server/entity.h>

#include <cstddef>

class PLAYER;

/* Presses of a button whose counter goes up on every press and release
   (odd while held): the steps from prev to cur, modulo 64, that start from
   an even value. */
int count_input(int prev, int cur);

class CHARACTER : public ENTITY
{
public:
	enum
	{
		MAX_HIT_OBJECTS = 10,
		RACE_NUM_CHECKPOINTS = 42,

		RACE_NONE = 0,
		RACE_STARTED,
		RACE_FINISHED,
	};

	struct WEAPONSTAT
	{
		int ammo_regen_start = -1;
		int ammo = 0;
		bool got = false;
	};

	PLAYER *player = nullptr;
	bool alive = false;

	ENTITY *hit_objects[MAX_HIT_OBJECTS] = {nullptr};
	int num_hit_objects = 0;

	WEAPONSTAT weapons[NUM_WEAPONS];
	int active_weapon = WEAPON_GUN;
	int last_weapon = WEAPON_HAMMER;
	int queued_weapon = -1;

	int reload_timer = 0;
	int attack_tick = 0;

	int damage_taken = 0;
	int damage_taken_tick = 0;

	int emote = EMOTE_NORMAL;
	int emote_stop_tick = -1;

	int last_action_tick = -1;

	NETOBJ_PLAYER_INPUT latest_prev_input = {};
	NETOBJ_PLAYER_INPUT latest_input = {};
	NETOBJ_PLAYER_INPUT prev_input = {};
	NETOBJ_PLAYER_INPUT input = {};
	int num_inputs = 0;

	int health = 0;
	int armor = 0;

	struct
	{
		vec2 activation_dir = vec2(0, 0);
		int activation_tick = 0;
		int move_time_left = 0;
	} ninja;

	int team = 0;
	int player_state = PLAYERSTATE_UNKNOWN;

	/* the race rules keep a run's state here */
	int race_start_tick = 0;
	int race_broadcast_tick = 0;
	int race_state = RACE_NONE;
	int race_checkpoint_display_tick = 0;
	int race_last_checkpoint = 0;
	float race_checkpoint_times[RACE_NUM_CHECKPOINTS] = {0};

	CHARACTER_CORE core;

	int reckoning_tick = 0;
	CHARACTER_CORE send_core;
	CHARACTER_CORE reckoning_core;

	static void *operator new(size_t size, int client_id);
	static void operator delete(void *block);
	/* only reached when a constructor throws, which ours never do */
	static void operator delete(void *block, int client_id);

	CHARACTER();
	~CHARACTER() override;

	bool is_alive() const { return alive; }
	int client_id() const;

	bool spawn(PLAYER *player, vec2 pos, int team);
	void die(int killer, int weapon);
	/* True when the character survives a hit that did damage. */
	bool take_damage(vec2 force, int damage, int from, int weapon);

	bool increase_health(int amount);
	bool increase_armor(int amount);
	void set_weapon(int weapon);
	void set_emote(int emote, int stop_tick);

	void on_predicted_input(NETOBJ_PLAYER_INPUT *new_input);
	void on_direct_input(NETOBJ_PLAYER_INPUT *new_input);

	void destroy() override;
	void reset() override;
	void tick() override;
	void tick_defered() override;
	void snap(int snapping_client) override;

private:
	void handle_weaponswitch();
	void do_weaponswitch();
	void handle_ninja();
	void handle_weapons();
	void fire_weapon();
	void fire_hammer(vec2 direction, vec2 proj_start);
	void fire_shotgun(vec2 direction, vec2 proj_start);
	void unregister_core();
};

#endif
