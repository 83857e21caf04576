/* The server's game state, `game`: the players by client id, the game
 * controller in force, the world with its entities, the snapshot events of
 * the current pass and the running vote; and what the game sends: chat,
 * broadcasts, emoticons, sounds and the other events.
 *
 * The server engine drives it through the mods_ hooks (hooks.cpp). Client
 * game messages are read in gamecontext_messages.cpp, the game's console
 * commands live in gamecontext_commands.cpp.
 */
#ifndef GAME_SERVER_GAMECONTEXT_H
#define GAME_SERVER_GAMECONTEXT_H

#include "eventhandler.h"
#include "gamecontroller.h"
#include "gameworld.h"
#include "player.h"

#include <engine/server.h>
#include <game/tuning.h>

#include <stdint.h>

/* The tuning in force; copied into the world core every tick. */
extern TUNING_PARAMS tuning;

class GAMECONTEXT
{
public:
	enum
	{
		/* chat targets besides the team numbers */
		CHAT_ALL = -2,
		CHAT_SPEC = -1,

		VOTE_TEXT_SIZE = 512,
		VOTE_FORCED_NONE = 0,
		VOTE_FORCED_NO = 1,
		VOTE_FORCED_YES = 2,
	};

	EVENTHANDLER events;
	PLAYER *players[MAX_CLIENTS];
	GAMECONTROLLER *controller;
	GAMEWORLD world;

	int vote_caller;
	/* 0 no vote, -1 to be aborted, else when it ends (time_get) */
	int64_t vote_end_time;
	char vote_text[VOTE_TEXT_SIZE];
	char vote_line[VOTE_TEXT_SIZE];
	int vote_forced;

	GAMECONTEXT();
	~GAMECONTEXT();

	/* Destroys players, entities and the controller; back to an empty
	   game without a vote. */
	void clear();

	PLAYER *player(int client_id) { return client_id_valid(client_id) ? players[client_id] : nullptr; }
	CHARACTER *get_player_char(int client_id);

	/* ---- events ---- */
	void create_damageind(vec2 pos, float angle, int amount);
	void create_explosion(vec2 pos, int owner, int weapon, bool no_damage);
	void create_hammerhit(vec2 pos);
	void create_playerspawn(vec2 pos);
	void create_death(vec2 pos, int client_id);
	void create_sound(vec2 pos, int sound, int mask = -1);
	void create_sound_global(int sound, int target = -1);

	/* ---- messages; client id -1 is everyone ---- */
	void send_chat_target(int to, const char *text);
	/* team CHAT_ALL: everyone; otherwise the members of that team */
	void send_chat(int chatter_id, int team, const char *text);
	void send_emoticon(int client_id, int emoticon);
	void send_weapon_pickup(int client_id, int weapon);
	void send_broadcast(const char *text, int client_id);

	/* ---- tuning ---- */
	void check_pure_tuning();
	void send_tuning_params(int client_id);

	/* ---- vote options (added with addvote, kept for the whole run) ---- */
	struct VOTEOPTION
	{
		VOTEOPTION *next;
		VOTEOPTION *prev;
		char command[1];
	};
	VOTEOPTION *first_vote_option();
	void add_vote_option(const char *command);

	/* ---- votes (votes.cpp) ---- */
	/* no vote, nobody's, nothing forced: a new game context or a new map */
	void reset_vote();
	bool vote_running() const;
	void start_vote(const char *description, const char *command);
	void end_vote();
	void send_vote_set(int client_id);
	void send_vote_status(int client_id);
	/* a kick or ban vote against a client that leaves is called off */
	void abort_vote_kick_on_disconnect(int client_id);

	void tick();
	void snap(int snapping_client);
	void on_message(int msg_id, int client_id);

	static void register_commands();

private:
	void on_say(PLAYER *p, const struct NETMSG_CL_SAY *msg);
	void on_set_team(PLAYER *p, int team);
	void on_info(PLAYER *p, int msg_id, const char *name, const char *skin, int use_custom_color, int color_body,
		int color_feet);
	void on_emoticon(PLAYER *p, int emoticon);
	void on_kill(PLAYER *p);
	void on_callvote(PLAYER *p, const struct NETMSG_CL_CALLVOTE *msg);
	void on_vote(PLAYER *p, int vote);
	void count_votes(int *yes, int *no, int *total) const;
	void tick_vote();
};

extern GAMECONTEXT game;

#endif
