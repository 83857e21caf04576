/* Tuning commands against the running server: on the mod type a changed
 * value reaches every client as game message 6, and stays; the standard
 * types (DM, TDM, CTF) always play the default tuning and undo a change at
 * once. */
#include "rules_blackbox.h"

#include <game/tuning.h>

static int param_index(const char *name)
{
	for(int i = 0; i < TUNING_PARAMS::num(); i++)
	{
		if(str_comp(TUNING_PARAMS::names[i], name) == 0)
			return i;
	}
	return -1;
}

static const int GRAVITY = param_index("gravity");

TEST(RulesTune, ModServerSendsChangedTuningToEveryone)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_game_server(server, {"sv_gametype mod"}));
	PLAYBOT a("alpha"), b("bravo");
	std::vector<PLAYBOT *> all = {&a, &b};
	ASSERT_TRUE(join_bots(server, all));
	/* every client gets the tuning with its start info */
	ASSERT_EQ(a.tunings.size(), 1u);
	ASSERT_EQ(a.tunings[0].size(), (size_t)TUNING_PARAMS::num());
	EXPECT_EQ(a.tunings[0][GRAVITY], 50);

	ASSERT_TRUE(bot_rcon(a, all, "tune gravity 0.25", "gravity changed to 0.25"));
	ASSERT_TRUE(play(all, [&] { return a.tunings.size() == 2 && b.tunings.size() == 2; }, 2000));
	for(PLAYBOT *bot : all)
	{
		EXPECT_EQ(bot->tunings[1][GRAVITY], 25);
		/* the rest untouched */
		std::vector<int> rest = bot->tunings[1];
		rest[GRAVITY] = 50;
		EXPECT_EQ(rest, bot->tunings[0]);
	}
	/* it lasts: no pure-server reset on the mod type */
	play(all, nullptr, 500);
	EXPECT_EQ(server.count_lines("resetting tuning due to pure server"), 0);
	EXPECT_TRUE(bot_rcon(a, all, "tune_dump", "gravity 0.25"));
	EXPECT_TRUE(bot_rcon(a, all, "tune_dump", "ground_control_speed 10.00"));

	/* a new client gets the tuning in force */
	PLAYBOT c("charlie");
	ASSERT_TRUE(join_bots(server, {&c}));
	ASSERT_EQ(c.tunings.size(), 1u);
	EXPECT_EQ(c.tunings[0][GRAVITY], 25);

	EXPECT_TRUE(bot_rcon(a, all, "tune gravityy 1", "No such tuning parameter"));
	ASSERT_TRUE(bot_rcon(a, all, "tune_reset", "tuning reset"));
	ASSERT_TRUE(play(all, [&] { return b.tunings.size() == 3; }, 2000));
	EXPECT_EQ(b.tunings[2], b.tunings[0]);
}

TEST(RulesTune, PureGameTypesUndoTuning)
{
	/* an unknown name (even "DM" in capitals) plays deathmatch */
	for(const char *gametype : {"dm", "DM", "tdm", "ctf"})
	{
		SCOPED_TRACE(gametype);
		SERVER_PROCESS server;
		ASSERT_TRUE(start_game_server(server, {std::string("sv_gametype ") + gametype}));
		PLAYBOT a("alpha");
		ASSERT_TRUE(join_bots(server, {&a}));
		size_t mark = server.num_lines();
		ASSERT_TRUE(bot_rcon(a, {&a}, "tune gravity 0.25", "gravity changed to 0.25"));
		ASSERT_TRUE(a.run_until([&] { return a.tunings.size() == 2; }, 2000));
		/* the send after the change resets it first: the client never
		   sees the changed value */
		EXPECT_EQ(a.tunings[1][GRAVITY], 50);
		EXPECT_GE(server.wait_line("resetting tuning due to pure server", 1000, mark), 0);
		EXPECT_TRUE(bot_rcon(a, {&a}, "tune_dump", "gravity 0.50"));
	}
}
