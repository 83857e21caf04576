/* A bot: the scripted test client playing the game. It introduces itself
 * with start info, enters when the server says it may, sends the input
 * record the test sets up (walk, aim, jump, hook, fire, weapon wishes) on
 * every predicted tick, keeps what the game told it (chat, kill messages,
 * broadcasts, pickups, tuning, emoticons) and reads the characters,
 * players and pickups of its newest snapshot.
 *
 * Character items carry the core of the tick they name (the reckoning
 * tick); predict() runs it forward to the snapshot's tick the way a client
 * does, against the collision of the map the bot downloaded
 * (load_collision, one map per test process).
 */
#ifndef TESTS_SUPPORT_BOT_H
#define TESTS_SUPPORT_BOT_H

#include "testclient.h"

#include <game/gamecore.h>
#include <game/protocol.h>

#include <string>
#include <vector>

class BOT : public TESTCLIENT
{
public:
	struct CHAT_LINE
	{
		int team;
		int cid;
		std::string text;
	};

	struct KILL
	{
		int killer;
		int victim;
		int weapon;
		int mode_special;
	};

	struct EMOTICON
	{
		int cid;
		int emoticon;
	};

	/* ---- settings ---- */
	std::string skin = "default";
	int use_custom_color = 0;
	int color_body = 0;
	int color_feet = 0;
	int auto_startinfo = 1; /* start info as soon as the map is loaded */
	int auto_enter_game = 1; /* ENTERGAME when the server is ready for it */

	/* the record sent on every predicted tick */
	NETOBJ_PLAYER_INPUT input = {};

	/* ---- what the game said ---- */
	int ready_to_enter = 0;
	std::vector<std::string> motds;
	std::vector<std::string> broadcasts;
	std::vector<CHAT_LINE> chat;
	std::vector<KILL> kills;
	std::vector<int> weapon_pickups;
	std::vector<EMOTICON> emoticons;
	std::vector<std::vector<int>> tunings;
	std::vector<std::string> vote_options;
	int extra_projectiles = 0;
	int bad_game_messages = 0;

	BOT(const char *bot_name = "bot");

	/* ---- input ---- */
	void walk(int direction) { input.direction = direction; }
	void aim(int x, int y)
	{
		input.target_x = x;
		input.target_y = y;
	}
	void jump(bool held) { input.jump = held ? 1 : 0; }
	void hook(bool held) { input.hook = held ? 1 : 0; }
	/* fire counters: odd while held; a click is a press and a release */
	void hold_fire(bool held);
	void click_fire() { input.fire += 2; }
	void next_weapon() { input.next_weapon += 2; }
	void prev_weapon() { input.prev_weapon += 2; }
	void want_weapon(int weapon) { input.wanted_weapon = weapon + 1; }

	/* ---- game messages ---- */
	void send_startinfo();
	void send_changeinfo(const char *new_name);
	void say(const char *text, int team = 0);
	void set_team(int team);
	void self_kill();
	void emote(int emoticon);

	/* ---- the newest snapshot ---- */
	/* the client id of this bot, from its local player info; -1 before */
	int local_id();
	const NETOBJ_CHARACTER *character(int cid);
	const NETOBJ_PLAYER_INFO *player_info(int cid);
	std::string client_name(int cid);
	/* every item of a type: (id, data) */
	std::vector<std::pair<int, const int *>> items(int type);
	/* Items of a type over all snapshots received so far (events show in
	   one snapshot only). */
	int count_items_seen(int type) const { return type >= 0 && type < 64 ? items_seen[type] : 0; }

	/* The character's core at the snapshot's tick, run forward from its
	   item as a client would; false without the item or collision. */
	bool predict(int cid, CHARACTER_CORE *out);
	/* Loads the downloaded map for predict(); false when it fails. */
	bool load_collision();

	/* ---- behaviours, called between updates ---- */
	/* Plays: runs at the nearest character it sees, aims and fires at
	   it, jumps and hooks now and then, changes weapons. */
	void fight();
	/* Sends nonsense: random input records and random game messages with
	   fields of random kinds and sizes. */
	void chaos();
	unsigned seed = 1;

protected:
	void on_ready() override;
	int on_input(int *data, int tick) override;
	/* Every game message from the server, decoded; a message that does not
	   decode counts in bad_game_messages. */
	void on_game_message(int id, UNPACKER *unpacker) final;
	virtual void on_message(int id, const NETMSG_ANY &m);
	void on_snapshot() override;

private:
	int items_seen[64] = {0};
	int last_fight_tick = -1;
	unsigned random();
};

/* All bots pumped until cond holds or the timeout passes. */
bool run_bots(const std::vector<BOT *> &bots, const std::function<bool()> &cond, int timeout_ms);
void run_bots_for(const std::vector<BOT *> &bots, int ms);

#endif
