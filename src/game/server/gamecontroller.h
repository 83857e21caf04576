/* The rules of the running game type: spawn points and where a player
 * spawns, which map entities become pickups, scoring, warmup, rounds,
 * score and time limits, sudden death, map rotation, teams and their
 * balance, and the game object every client receives.
 *
 * One controller exists per map (mods_init picks it by sv_gametype). Game
 * types derive from GAMECONTROLLER and override the virtual operations;
 * the base class plays a game without teams.
 */
#ifndef GAME_SERVER_GAMECONTROLLER_H
#define GAME_SERVER_GAMECONTROLLER_H

#include <game/vmath.h>

class CHARACTER;
class PLAYER;

class GAMECONTROLLER
{
protected:
	enum
	{
		MAX_SPAWN_POINTS = 64,
		NUM_SPAWN_TYPES = 3, /* neutral, red, blue */
		MAP_WISH_SIZE = 128,
	};

	struct SPAWNEVAL
	{
		vec2 pos = vec2(100, 100);
		bool got = false;
		int friendly_team = -1;
		float score = 0.0f;
	};

	vec2 spawn_points[NUM_SPAWN_TYPES][MAX_SPAWN_POINTS];
	int num_spawn_points[NUM_SPAWN_TYPES] = {0};

	char map_wish[MAP_WISH_SIZE] = {0};

	int round_start_tick;
	int game_over_tick = -1;
	int sudden_death = 0;
	int teamscore[2] = {0, 0};
	int warmup;
	int round_count = 0;
	int game_flags = 0;
	int unbalanced_tick = -1;
	bool force_balanced = false;

	float evaluate_spawn_pos(SPAWNEVAL *eval, vec2 pos);
	void evaluate_spawn_type(SPAWNEVAL *eval, int type);
	void cyclemap();
	void balance_teams();
	void update_browse_info();

public:
	const char *gametype = "unknown";

	GAMECONTROLLER();
	virtual ~GAMECONTROLLER();

	bool is_teamplay() const;
	bool is_friendly_fire(int client_id1, int client_id2) const;
	/* True once after the balancing moved players. */
	bool is_force_balanced();

	void do_team_score_wincheck();
	void do_player_score_wincheck();

	void resetgame();
	void startround();
	void endround();
	void do_warmup(int seconds);
	void change_map(const char *to_map);

	bool check_team_balance();
	bool can_change_team(PLAYER *player, int jointeam) const;
	int clampteam(int team) const;

	int team_score(int team) const { return teamscore[team & 1]; }
	int game_over() const { return game_over_tick != -1; }
	int is_sudden_death() const { return sudden_death; }
	int warmup_ticks() const { return warmup; }

	virtual void tick();
	virtual void snap(int snapping_client);
	/* A map entity (tile index - 191) at a tile centre; true when it
	   created an entity. */
	virtual bool on_entity(int index, vec2 pos);
	virtual void on_character_spawn(CHARACTER *chr);
	/* The killer's player may be null (left the game); returns the kill
	   message's special bits. */
	virtual int on_character_death(CHARACTER *victim, PLAYER *killer, int weapon);
	virtual void on_player_info_change(PLAYER *player);
	virtual bool can_spawn(PLAYER *player, vec2 *out_pos);
	virtual const char *get_team_name(int team);
	virtual int get_auto_team(int notthisid);
	virtual bool can_join_team(int team, int notthisid);
	virtual void post_reset();
	virtual bool is_race() const { return false; }
};

#endif
