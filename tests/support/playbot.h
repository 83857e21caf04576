/* A test client that plays: it sends its start info, enters when the
 * server says it may, steers with a real input record, and keeps what the
 * game tells it (chat, broadcasts, tuning, votes, kill messages, global
 * sounds). A test gives it a brain, called before every input it sends,
 * that reads the newest snapshot and sets the input.
 */
#ifndef TESTS_SUPPORT_PLAYBOT_H
#define TESTS_SUPPORT_PLAYBOT_H

#include "testclient.h"

#include <game/protocol.h>

#include <functional>
#include <string>
#include <vector>

class PLAYBOT : public TESTCLIENT
{
public:
	struct CHAT_LINE
	{
		int team;
		int client_id;
		std::string text;
	};

	struct VOTE_SET
	{
		int timeout;
		std::string description;
		std::string command;
	};

	struct VOTE_STATUS
	{
		int yes, no, pass, total;
	};

	/* ---- what the bot sends ---- */
	NETOBJ_PLAYER_INPUT input = {};
	std::string skin = "default";
	/* runs before each input is sent; may change `input` */
	std::function<void(PLAYBOT *)> brain;
	/* the tick the input being made is for */
	int input_tick = 0;

	/* ---- what the game told it ---- */
	std::vector<CHAT_LINE> chat;
	std::vector<std::string> broadcasts;
	std::vector<std::vector<int>> tunings; /* every tuning message, 33 ints each */
	std::vector<std::string> vote_options;
	int vote_clears = 0;
	std::vector<VOTE_SET> vote_sets;
	std::vector<VOTE_STATUS> vote_statuses;
	std::vector<NETMSG_SV_KILLMSG> kills;
	std::vector<int> global_sounds;
	int ready_to_enter = 0;

	PLAYBOT(const char *name);

	/* One shot: the fire counter moves on by a whole press. */
	void fire_once() { input.fire = (input.fire + 2) & 63; }
	/* Aims at a world position from the own character. */
	void aim_at(float x, float y);
	/* Walks towards x; true when within tolerance (no walking then). */
	bool walk_to(float x, float tolerance = 8.0f);

	void say(const char *text, int team = 0);
	void set_team(int team);
	void kill();
	void call_vote(const char *type, const char *value);
	void vote(int choice);

	/* ---- the newest snapshot ---- */
	int local_id();
	/* A character as a client sees it at the snapshot's tick: the server
	   sends a character's core only when it moves otherwise than the
	   clients would extrapolate, so the core is run on from its tick over
	   the downloaded map, as the game client does. Null when it is not in
	   the snapshot (dead, or out of view). */
	const NETOBJ_CHARACTER *character(int client_id = -1);
	const NETOBJ_CHARACTER *character_item(int client_id);
	const NETOBJ_PLAYER_INFO *player_info(int client_id = -1);
	const NETOBJ_GAME *game_info();
	const NETOBJ_FLAG *flag(int team);

	/* A chat line containing text, from index from on; -1 none. */
	int find_chat(const char *text, size_t from = 0) const;
	bool has_broadcast(const char *text) const;

private:
	struct SEEN_CHARACTER
	{
		int snap_tick = -1;
		NETOBJ_CHARACTER item = {};
		NETOBJ_CHARACTER now = {};
	};
	SEEN_CHARACTER seen[PROTOCOL_MAX_CLIENTS];
	void load_map();

protected:
	void on_ready() override;
	int on_input(int *data, int tick) override;
	void on_game_message(int id, UNPACKER *unpacker) override;
};

#endif
