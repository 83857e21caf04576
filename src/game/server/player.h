/* One connected client's game record, from its map load (mods_connected)
 * until it leaves: team, score, skin, the spam time stamps, latency for the
 * scoreboard, where it looks (snapshot culling) and its character while it
 * lives. Players come from a fixed pool, one slot per client id.
 */
#ifndef GAME_SERVER_PLAYER_H
#define GAME_SERVER_PLAYER_H

#include <game/protocol.h>
#include <game/vmath.h>

#include <cstddef>
#include <stdint.h>

class CHARACTER;

class PLAYER
{
	CHARACTER *character = nullptr;

public:
	char skin_name[64] = {0};
	int use_custom_color = 0;
	int color_body = 0;
	int color_feet = 0;

	int respawn_tick = 0;
	int die_tick = 0;
	bool spawning = false;
	int client_id = 0;
	int team = 0;
	int score = 0;
	/* moved to the other team by the balancing; the next character says so */
	bool force_balanced = false;

	int vote = 0;
	/* time_get() stamps; 0 means never */
	int64_t last_votecall = 0;
	int64_t last_chat = 0;
	int64_t last_setteam = 0;
	int64_t last_changeinfo = 0;
	int64_t last_emote = 0;
	int64_t last_kill = 0;

	struct
	{
		int accum_min = 0;
		int accum_max = 0;
		int min = 0;
		int max = 0;
	} latency;

	vec2 view_pos = vec2(0, 0);

	static void *operator new(size_t size, int client_id);
	static void operator delete(void *block);
	/* only reached when a constructor throws, which ours never do */
	static void operator delete(void *block, int client_id);

	PLAYER(int client_id);
	~PLAYER();

	/* The character while it exists and is alive. */
	CHARACTER *get_character();

	void respawn();
	void try_respawn();
	void kill_character(int weapon);
	void set_team(int team);

	void on_disconnect();
	void on_direct_input(NETOBJ_PLAYER_INPUT *input);
	void on_predicted_input(NETOBJ_PLAYER_INPUT *input);

	void tick();
	void snap(int snapping_client);
};

#endif
