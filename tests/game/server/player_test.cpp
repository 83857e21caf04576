/* Players, their messages and the game's console commands, in process. */
#include "gamefixture.h"

#include <engine/console.h>

#include <climits>

namespace {

// Runs the game in this process with one print collector and four helpers that send a client's
// messages. Each helper packs its message inside a deliver call for the given slot, so a test can
// act as a client without a network. Results are then read from the game state, the log or the
// collected console lines.
class Players : public GAME_FIXTURE
{
protected:
	// The lines live in a function-local static because the print callback is a static function
	// and gets no fixture object. They outlast a single test, so SetUp has to empty them.
	static std::vector<std::string> &printed()
	{
		static std::vector<std::string> lines;
		return lines;
	}
	static void collect_print(const char *line, void *user) { printed().push_back(line); }

	void SetUp() override
	{
		GAME_FIXTURE::SetUp();
		printed().clear();
		console_register_print_callback(collect_print, nullptr);
	}

	void TearDown() override
	{
		// Unregisters the collector before the base class takes the game down, so nothing printed
		// during that teardown lands in the list.
		console_register_print_callback(nullptr, nullptr);
		GAME_FIXTURE::TearDown();
	}

	// A team of 0 is logged as "0:-2:name: text" and a team of 1 as "0:0:name: text", as
	// ChatAndItsLimits checks.
	void say(int cid, const char *text, int team = 0)
	{
		deliver(cid, [&] {
			NETMSG_CL_SAY msg;
			msg.team = team;
			msg.message = text;
			msg.pack(MSGFLAG_VITAL);
		});
	}

	void kill(int cid)
	{
		deliver(cid, [] {
			NETMSG_CL_KILL msg;
			msg.pack(MSGFLAG_VITAL);
		});
	}

	// The team number goes out as a raw int, so a test can also send one that the game has to
	// refuse, such as 5.
	void set_team(int cid, int team)
	{
		deliver(cid, [&] {
			msg_pack_start(NETMSGTYPE_CL_SETTEAM, MSGFLAG_VITAL);
			msg_pack_int(team);
			msg_pack_end();
		});
	}

	// Start info and change info share one field layout: name, skin, custom colour flag, body
	// colour, feet colour. The message id alone decides whether the name counts as a first one or
	// as a change. The fixed 1, 123 and 456 are what InfoNameAndSkin looks for in the player.
	void info(int cid, int msg_id, const char *name)
	{
		deliver(cid, [&] {
			msg_pack_start(msg_id, MSGFLAG_VITAL);
			msg_pack_string(name, 0);
			msg_pack_string("skin", 0);
			msg_pack_int(1);
			msg_pack_int(123);
			msg_pack_int(456);
			msg_pack_end();
		});
	}
};

TEST_F(Players, JoinSpawnAndLeave)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("alice");
	EXPECT_EQ(game.players[a]->team, 0);
	EXPECT_EQ(count_log("[game]: join player='0:alice'"), 1);
	EXPECT_EQ(count_log("[chat]: *** alice entered and joined the game"), 1);
	EXPECT_EQ(count_log("team_join player='0:alice' team=0"), 1);
	// Joining only creates the player; the character comes with the next tick.
	EXPECT_FALSE(chr(a));
	tick();
	ASSERT_TRUE(chr(a));
	// The spawn point is tile (3, 6), so its centre in pixels is (112, 208).
	EXPECT_EQ(chr(a)->pos, vec2(3 * 32 + 16, 6 * 32 + 16));
	EXPECT_EQ(chr(a)->active_weapon, WEAPON_GUN);
	EXPECT_EQ(chr(a)->health, 10);
	EXPECT_EQ(events_of(NETOBJTYPE_SPAWN).size(), 1u);

	mods_client_drop(a);
	EXPECT_FALSE(game.players[a]);
	EXPECT_EQ(count_log("[chat]: *** alice has left the game"), 1);
	EXPECT_EQ(count_log("leave player='0:alice'"), 1);
	// A leaving player's character dies by its own hand with weapon -3. A change to the spectators
	// logs the same number, while a self kill by message logs -2.
	EXPECT_EQ(count_log("kill killer='0:alice' victim='0:alice' weapon=-3"), 1);
	tick();
	EXPECT_EQ(num_entities(NETOBJTYPE_CHARACTER), 0);
}

TEST_F(Players, RespawnTimes)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	tick();
	ASSERT_TRUE(chr(a));

	/* a self kill holds the respawn for 3 seconds, even against fire */
	kill(a);
	EXPECT_FALSE(chr(a));
	// Taken before any tick runs, so the waits below count from the tick of the kill itself.
	int killed = server_tick();
	EXPECT_EQ(count_log("weapon=-2"), 1);
	NETOBJ_PLAYER_INPUT input = {};
	input.fire = 1;
	send_input(a, input);
	// The bound of 400 ticks ends the loop when no respawn comes; the comparison after it then
	// fails instead of the test hanging.
	while(!chr(a) && server_tick() < killed + 400)
		tick();
	// 150 ticks are 3 seconds at 50 ticks a second.
	EXPECT_EQ(server_tick(), killed + 150);

	/* a second kill inside 3 seconds is refused, whatever the spam setting */
	config.sv_spamprotection = 0;
	kill(a);
	EXPECT_TRUE(chr(a));
	EXPECT_EQ(count_log("weapon=-2"), 1);

	/* after a death: fire asks for the spawn half a second later, without
	   fire it comes 3 seconds after the death */
	struct
	{
		bool fire;
		// Ticks from the death to the new character: 25 is half a second, 150 is 3 seconds.
		int after;
	} cases[] = {{true, 25}, {false, 150}};
	for(auto &c : cases)
	{
		// The death comes from a direct call and not from the kill message, because the hold after
		// a self kill would ignore fire and hide the 25-tick case.
		chr(a)->die(a, WEAPON_WORLD);
		int died = server_tick();
		tick();
		if(c.fire)
			send_input(a, input);
		while(!chr(a) && server_tick() < died + 400)
			tick();
		EXPECT_EQ(server_tick() - died, c.after) << c.fire;
	}
}

/* The players tick after the world: the snapshot of the spawn tick carries
   the character before its first deferred tick, and it must show where it
   stands, not a zero core at the map's corner. */
TEST_F(Players, SnapshotOfTheSpawnTickShowsTheSpawnedCore)
{
	ASSERT_TRUE(load({
		"############",
		"#..........#",
		"#.S......S.#",
		"############",
	}));
	int a = add_player("a");
	int b = add_player("b");
	make_ingame(a);
	make_ingame(b);
	for(int round = 0; round < 2; round++)
	{
		// A character that is already there has to die first, so each round ends in a fresh spawn.
		// The second round thereby covers a respawn.
		while(chr(a) && server_tick() < 400)
		{
			chr(a)->die(a, WEAPON_WORLD);
			tick();
		}
		// The loop stops on the very tick in which the character appears. No tick may run between
		// here and the snapshots, or the character would have had its deferred tick and the case
		// under test would be gone.
		while(!chr(a) && server_tick() < 800)
			tick();
		ASSERT_TRUE(chr(a));
		const vec2 spawned = chr(a)->pos;
		// Both the owner and another player look, so the item is checked in two separate
		// snapshots.
		for(int viewer : {a, b})
		{
			SNAPSHOT *snap = snap_for(viewer);
			ASSERT_TRUE(snap);
			const NETOBJ_CHARACTER *obj = (const NETOBJ_CHARACTER *)snap_item(snap, NETOBJTYPE_CHARACTER, a);
			ASSERT_TRUE(obj) << viewer;
			EXPECT_EQ(obj->tick, server_tick()) << viewer;
			EXPECT_EQ(obj->x, (int)spawned.x) << viewer;
			EXPECT_EQ(obj->y, (int)spawned.y) << viewer;
		}
	}
}

// The map has a single spawn point, and a takes it one tick before b joins.
TEST_F(Players, OccupiedSpawnWaits)
{
	ASSERT_TRUE(load({
		"##########",
		"#........#",
		"#...S....#",
		"##########",
	}));
	int a = add_player("a");
	tick();
	int b = add_player("b");
	tick(5);
	EXPECT_TRUE(chr(a));
	EXPECT_FALSE(chr(b)) << "a stands on the only spawn point";
	// 100 pixels are a little over three tiles, enough to free the spawn point while a stays
	// inside the walls.
	place(a, chr(a)->pos + vec2(100, 0));
	tick(2);
	EXPECT_TRUE(chr(b));
}

TEST_F(Players, ChatAndItsLimits)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	say(a, "first");
	EXPECT_EQ(count_log("[chat]: 0:-2:a: first"), 1) << "the first line of a fresh player passes";
	say(a, "second");
	// The second line follows at once, so the spam protection drops it and it never reaches the
	// log.
	EXPECT_EQ(count_log("second"), 0);
	int64_t dropped_at = game.players[a]->last_chat;
	EXPECT_GT(dropped_at, 0);

	say(a, "/rank");
	EXPECT_EQ(count_log("/rank"), 0);
	// In deathmatch "/rank" may not push the time of the last chat ahead by a second or more; that
	// would make the player's next lines wait longer.
	EXPECT_LT(game.players[a]->last_chat - dropped_at, time_freq()) << "only race waits longer after /rank";

	// With the protection off, the lines below can follow each other directly, and a missing line
	// can no longer be blamed on the waiting time.
	config.sv_spamprotection = 0;
	say(a, "team words", 1);
	EXPECT_EQ(count_log("[chat]: 0:0:a: team words"), 1);
	say(a, "/command");
	// A line that starts with a slash is not logged as chat, even when nothing limits it.
	EXPECT_EQ(count_log("/command"), 0);

	/* a slot without a player is ignored */
	say(9, "ghost");
	EXPECT_EQ(count_log("ghost"), 0);
}

TEST_F(Players, WeirdMessagesAreLoggedAndDropped)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	set_team(a, 5);
	// The log names the message, its number and the first field that failed.
	EXPECT_EQ(count_log("dropped weird message 'cl_setteam' (16), failed on 'team'"), 1);
	deliver(a, [] {
		// 40 lies outside the known message numbers, so the log can give no name for it.
		msg_pack_start(40, MSGFLAG_VITAL);
		msg_pack_end();
	});
	EXPECT_EQ(count_log("dropped weird message '(out of range)' (40)"), 1);
	deliver(a, [] {
		// An emoticon message without its field runs out of data, which is reported as an unpack
		// error and not as a bad value.
		msg_pack_start(NETMSGTYPE_CL_EMOTICON, MSGFLAG_VITAL);
		msg_pack_end();
	});
	EXPECT_EQ(count_log("failed on '(unpack error)'"), 1);
	// A bad message costs only the message; the player stays in the game.
	EXPECT_TRUE(game.players[a]);
}

TEST_F(Players, TeamChangesAndSpectating)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	tick();
	// A score other than 0 is needed to see that the move to the spectators clears it.
	game.players[a]->score = 4;

	set_team(a, TEAM_SPECTATORS);
	EXPECT_EQ(game.players[a]->team, TEAM_SPECTATORS);
	EXPECT_FALSE(chr(a));
	EXPECT_EQ(game.players[a]->score, 0);
	EXPECT_EQ(count_log("a joined the spectators"), 1);
	EXPECT_EQ(count_log("weapon=-3"), 1);

	/* spectators get no character and look where they aim */
	NETOBJ_PLAYER_INPUT input = {};
	input.target_x = 700;
	input.target_y = -20;
	input.fire = 1;
	send_input(a, input);
	// 200 ticks is more than the 150 of the longest respawn wait, so a character that was going to
	// come would be there by now.
	tick(200);
	EXPECT_FALSE(chr(a));
	EXPECT_EQ(game.players[a]->view_pos, vec2(700, -20));
	/* an aim at the ends of the ints still gives a view that fits them */
	input.target_x = INT_MAX;
	input.target_y = INT_MIN;
	send_input(a, input);
	console_execute_line("get_pos 0");
	// INT_MAX (2147483647) and INT_MIN come out as 1000000000 and -1000000000: the view is held to
	// a range that still fits an int.
	EXPECT_EQ(count_log("[Tele]: a pos: 1000000000 @ -1000000000"), 1);
	input.target_x = 700;
	input.target_y = -20;
	send_input(a, input);

	/* back within 3 seconds: refused; then fine, and the same team is no change */
	set_team(a, 0);
	EXPECT_EQ(game.players[a]->team, TEAM_SPECTATORS);
	// Moves the last change 3 seconds into the past instead of waiting for them. The second
	// request for team 0 then succeeds.
	game.players[a]->last_setteam -= 3 * time_freq();
	set_team(a, 0);
	EXPECT_EQ(game.players[a]->team, 0);
	EXPECT_EQ(count_log("a joined the game"), 1);

	/* no teams: any team number means the game */
	game.players[a]->last_setteam = 0;
	// With the wait out of the way, only the team number matters. Team 1 is taken as team 0, which
	// the player already has, so the count of join lines stays at 1.
	set_team(a, 1);
	EXPECT_EQ(game.players[a]->team, 0);
	EXPECT_EQ(count_log("a joined the game"), 1);
}

TEST_F(Players, InfoNameAndSkin)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	info(a, NETMSGTYPE_CL_STARTINFO, "new\tname");
	// The tab in the name is turned into a space.
	EXPECT_STREQ(server_clientname(a), "new name");
	EXPECT_STREQ(game.players[a]->skin_name, "skin");
	EXPECT_EQ(game.players[a]->use_custom_color, 1);
	EXPECT_EQ(game.players[a]->color_body, 123);
	EXPECT_EQ(game.players[a]->color_feet, 456);
	EXPECT_EQ(count_log("changed name"), 0) << "start info is no change";

	// Start info starts the waiting time as well, so a change right after it is refused and the
	// name stays.
	info(a, NETMSGTYPE_CL_CHANGEINFO, "other");
	EXPECT_STREQ(server_clientname(a), "new name") << "5 seconds between info changes";
	game.players[a]->last_changeinfo -= 5 * time_freq();
	info(a, NETMSGTYPE_CL_CHANGEINFO, "other");
	EXPECT_STREQ(server_clientname(a), "other");
	EXPECT_EQ(count_log("*** new name changed name to other"), 1);
}

TEST_F(Players, ConsoleCommands)
{
	/* before any map: nothing to act on, nothing breaks */
	console_execute_line("restart");
	console_execute_line("restart 5");
	console_execute_line("change_map dm2");
	console_execute_line("set_team 0 1");
	console_execute_line("kill_pl 0");

	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	tick();

	console_execute_line("set_team 20 5");
	// Both numbers are brought into range before use: slot 20 becomes 15 and team 5 becomes 1. No
	// player sits in slot 15, so nobody moves.
	EXPECT_EQ(count_log("[]: 15 1"), 1);
	console_execute_line("set_team 0 -1");
	EXPECT_EQ(game.players[a]->team, TEAM_SPECTATORS);
	console_execute_line("set_team 0 0");

	console_execute_line("say hello all");
	EXPECT_EQ(count_log("[chat]: *** hello all"), 1);

	/* deathmatch plays the default physics: the send undoes the change */
	console_execute_line("tune gravity 0.25");
	EXPECT_EQ(count_log("[tuning]: gravity changed to 0.25"), 1);
	EXPECT_EQ(count_log("resetting tuning due to pure server"), 1);
	// Parameters are held in hundredths, so 50 is a gravity of 0.50 and the dump below prints it
	// that way.
	EXPECT_EQ(tuning.gravity.get(), 50);
	// Writes the value directly, past the console, to show that the game's own tick also finds a
	// changed parameter and resets it.
	tuning.gravity = 0.25f;
	mods_tick();
	EXPECT_EQ(count_log("resetting tuning due to pure server"), 2);
	EXPECT_EQ(tuning.gravity.get(), 50);
	console_execute_line("tune no_such 1");
	ASSERT_FALSE(printed().empty());
	// This answer goes through the print callback, so it is looked for in the collected lines and
	// not in the log.
	EXPECT_EQ(printed().back(), "No such tuning parameter");
	console_execute_line("tune_reset");
	EXPECT_EQ(printed().back(), "tuning reset");
	console_execute_line("tune_dump");
	// The dump writes 33 lines; the extra one is the "gravity changed" line from the tune command
	// above.
	EXPECT_EQ(count_log("[tuning]: "), 33 + 1);
	EXPECT_EQ(count_log("[tuning]: gravity 0.50"), 1);

	console_execute_line("vote YES");
	EXPECT_EQ(game.vote_forced, GAMECONTEXT::VOTE_FORCED_YES);
	// A word other than yes or no is logged but leaves the earlier forced result in place.
	console_execute_line("vote maybe");
	EXPECT_EQ(game.vote_forced, GAMECONTEXT::VOTE_FORCED_YES);
	EXPECT_EQ(count_log("forcing vote maybe"), 1);

	/* the race moves and the admin kill act in race games only */
	tick(200);
	ASSERT_TRUE(chr(a));
	console_execute_line("kill_pl 0");
	EXPECT_TRUE(chr(a));
	console_execute_line("get_pos 0");
	EXPECT_EQ(count_log("[Tele]: a pos: "), 1);

	/* restart: a new round; with a number, a warmup of that many seconds */
	console_execute_line("restart");
	EXPECT_EQ(count_log("start round type='DM' teamplay='0'"), 1);
	console_execute_line("restart 2");
	// 2 seconds are 100 ticks.
	EXPECT_EQ(game.controller->warmup_ticks(), 100);
}

/* Negative lengths are no warmup; huge ones stop where the ticks fit. */
TEST_F(Players, WarmupLengthsStayInRange)
{
	// The largest whole number of seconds whose ticks fit an int: 2147483647 / 50 is 42949672, and
	// times 50 that is 2147483600. 99999999 seconds would need 4999999950 ticks and therefore ends
	// at this limit.
	const int longest = INT_MAX / 50 * 50;
	struct
	{
		int seconds;
		int ticks;
	} cases[] = {{-2, 0}, {INT_MIN, 0}, {0, 0}, {3, 150}, {99999999, longest}, {INT_MAX, longest}};
	for(auto &c : cases)
	{
		// The setting has to be in place before the load, since the first round takes its warmup
		// from it.
		config.sv_warmup = c.seconds;
		ASSERT_TRUE(load(open_arena()));
		EXPECT_EQ(game.controller->warmup_ticks(), c.ticks) << "sv_warmup " << c.seconds;
		mods_shutdown();
		map_unload();

		ASSERT_TRUE(load(open_arena()));
		char line[64];
		str_format(line, sizeof(line), "restart %d", c.seconds);
		console_execute_line(line);
		EXPECT_EQ(game.controller->warmup_ticks(), c.ticks) << line;
		mods_shutdown();
		map_unload();
	}
	config.sv_warmup = 0;
}

/* A known parameter with a value it cannot hold says so and keeps its value. */
TEST_F(Players, TuneRefusesValuesItCannotHold)
{
	ASSERT_TRUE(load(open_arena()));
	const char *lines[] = {"tune gravity 1e30", "tune gravity -1e30", "tune gravity nan", "tune gravity inf"};
	for(const char *line : lines)
	{
		console_execute_line(line);
		ASSERT_FALSE(printed().empty());
		// The refusal repeats the value as it was typed, so the expected text is cut from the
		// command and not formatted from a number.
		std::string value = std::string(line).substr(strlen("tune gravity "));
		EXPECT_EQ(printed().back(), "Value " + value + " out of range for gravity") << line;
		EXPECT_EQ(tuning.gravity.get(), 50) << line;
	}
	EXPECT_EQ(count_log("[tuning]: gravity changed"), 0);
}

TEST_F(Players, VoteOptionsKeepTheirOrder)
{
	// The list may already hold options, so its end is remembered and only what comes after it is
	// checked.
	GAMECONTEXT::VOTEOPTION *last = nullptr;
	for(GAMECONTEXT::VOTEOPTION *o = game.first_vote_option(); o; o = o->next)
		last = o;
	console_execute_line("addvote sv_map dm2");
	// The same command twice gives two entries: duplicates are neither merged nor refused, and
	// both go to the end of the list.
	console_execute_line("addvote sv_map dm2");
	EXPECT_EQ(count_log("added option 'sv_map dm2'"), 2);
	GAMECONTEXT::VOTEOPTION *first_new = last ? last->next : game.first_vote_option();
	ASSERT_TRUE(first_new && first_new->next);
	EXPECT_STREQ(first_new->command, "sv_map dm2");
	EXPECT_STREQ(first_new->next->command, "sv_map dm2");
	EXPECT_EQ(first_new->next->prev, first_new);
}

} // namespace
