/* The race component's reading of the server's finish line and its keeping
 * of the best run, and the demo list and player bar steps. */
#include "gameclient_fixture.h"

#include <base/system.h>
#include <engine/demo.h>
#include <engine/engine.h>
#include <game/client/components/menus.h>
#include <game/client/components/race.h>

#include <gtest/gtest.h>

#include <string>

// Checks how the parser picks the local player's line and turns it into seconds: minutes times 60
// plus seconds, so 1 and 5.312 give 65.312. The seconds may reach 60 or more, as 60.500 does.
// Anything that is not a complete finish line of that player gives -1.
TEST(RaceFinishLine, ReadsOnlyTheLocalPlayersTime)
{
	struct CASE
	{
		const char *text, *name, *gametype;
		float want; /* -1: ignored */
	};
	// The gametype decides where the name may stand. Under "RACE" the line has to begin with it,
	// while "HpRACE" also takes it after a prefix such as "[x] ", so the same text gives -1 in one
	// row and 3.0 in the next.
	const CASE cases[] = {
		{"runner finished in: 1 minute(s) 5.312 second(s)", "runner", "RACE", 65.312f},
		{"runner finished in: 0 minute(s) 60.500 second(s)", "runner", "RACE", 60.5f},
		/* another player's finish, or the name inside the line */
		{"other finished in: 0 minute(s) 3.000 second(s)", "runner", "RACE", -1},
		{"[x] runner finished in: 0 minute(s) 3.000 second(s)", "runner", "RACE", -1},
		{"[x] runner finished in: 0 minute(s) 3.000 second(s)", "runner", "HpRACE", 3.0f},
		{"runner finished", "runner", "HpRACE", -1},
		/* cut short: no seconds after the minutes */
		{"runner finished in: 2", "runner", "RACE", -1},
		{"runner finished in: 2 minute(s) ", "runner", "RACE", -1},
		{"runner finished in: ", "runner", "RACE", -1},
		/* an empty local name matches nothing */
		{" finished in: 0 minute(s) 3.000 second(s)", "", "RACE", -1},
		{" finished in: 0 minute(s) 3.000 second(s)", "", "HpRACE", -1},
	};
	for(const CASE &c : cases)
		EXPECT_FLOAT_EQ(race_parse_finish(c.text, c.name, c.gametype), c.want) << c.text << " / " << c.gametype;
}

// The time is read from the characters right after the prefix, with or without an extension behind
// it. A name without the prefix, or with no number after it, gives -1, which keeps the temporary
// recording from counting as a best run.
TEST(RaceBestName, TimeAfterThePrefix)
{
	EXPECT_FLOAT_EQ(race_best_time_of("race1_best_65.312.demo", "race1_best_"), 65.312f);
	EXPECT_FLOAT_EQ(race_best_time_of("race1_best_7", "race1_best_"), 7.0f);
	EXPECT_FLOAT_EQ(race_best_time_of("race1_tmp.demo", "race1_best_"), -1.0f);
	EXPECT_FLOAT_EQ(race_best_time_of("race1_best_.demo", "race1_best_"), -1.0f);
}

TEST(DemoPlayerBar, SpeedStepsAndLabels)
{
	struct CASE
	{
		float from, slower, faster;
	};
	// The steps are 0.05, 0.5, 1, 2, 4 and 8, and both ends hold: slower than 0.05 stays 0.05,
	// faster than 8 stays 8.
	const CASE cases[] = {
		{8.0f, 4.0f, 8.0f},
		{4.0f, 2.0f, 8.0f},
		{1.0f, 0.5f, 2.0f},
		{0.5f, 0.05f, 1.0f},
		{0.05f, 0.05f, 0.5f},
	};
	for(const CASE &c : cases)
	{
		EXPECT_FLOAT_EQ(MENUS::demo_speed_slower(c.from), c.slower) << c.from;
		EXPECT_FLOAT_EQ(MENUS::demo_speed_faster(c.from), c.faster) << c.from;
	}
	char buf[32];
	MENUS::demo_speed_label(0.5f, buf, sizeof(buf));
	EXPECT_STREQ(buf, "x0.5");
	// The label has at most one decimal, so the slowest step reads as 0.1, and a whole speed shows
	// none.
	MENUS::demo_speed_label(0.05f, buf, sizeof(buf));
	EXPECT_STREQ(buf, "x0.1");
	MENUS::demo_speed_label(2.0f, buf, sizeof(buf));
	EXPECT_STREQ(buf, "x2");

	// At 50 ticks a second, counted from the first tick 100: the position is 3000 + 2950 = 5950
	// ticks, or 119 seconds, and the length is 9000 + 350 = 9350 ticks, or 187 seconds.
	DEMOPLAYBACK_INFO info = {100, 100 + 3 * 3000 + 7 * 50, 100 + 3000 + 50 * 59, 0, 1.0f};
	MENUS::demo_time_label(&info, buf, sizeof(buf));
	EXPECT_STREQ(buf, "1:59 / 3:07");
	/* no length at all */
	info = {100, 100, 100, 0, 1.0f};
	MENUS::demo_time_label(&info, buf, sizeof(buf));
	EXPECT_STREQ(buf, "0:00 / 0:00");
}

// Works on real files in the client's demo directory, so the tests can judge the race component by
// which demos are left after a run.
class RaceDemoTest : public GameClientTest
{
protected:
	std::string demos_dir;

	void SetUp() override
	{
		GameClientTest::SetUp();
		demos_dir = std::string(client_user_directory()) + "/demos";
		fs_makedir(demos_dir.c_str());
	}

	// The file holds its own name, so it is not empty. A failed ASSERT leaves only this helper,
	// not the test that called it.
	void touch(const std::string &name)
	{
		FILE *f = fopen((demos_dir + "/" + name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fputs(name.c_str(), f);
		fclose(f);
	}

	bool exists(const std::string &name)
	{
		FILE *f = fopen((demos_dir + "/" + name).c_str(), "rb");
		if(f)
			fclose(f);
		return f != nullptr;
	}

	// Puts the component in the state just after a finish, with the time known and a temporary
	// recording on disk. The single update at the end then makes the decision to keep or drop the
	// run, so callers can check the files at once.
	void finish_run(float time)
	{
		RACE *race = gameclient.race;
		str_copy(race->map, "race1", sizeof(race->map));
		race->state = RACE::STATE_FINISHED;
		race->time = time;
		race->finish_tick = 0;
		touch("race1_tmp.demo");
		race->update_at(0, 0, 1);
	}
};

TEST_F(RaceDemoTest, DemoListSkipsDotNamesAndListsFolders)
{
	touch("a.demo");
	touch(".hidden.demo");
	fs_makedir((demos_dir + "/sub").c_str());
	MENUS *menus = gameclient.menus;
	menus->demolist_populate();
	std::vector<std::string> names;
	for(int i = 0; i < menus->num_demos; i++)
	{
		std::string path = menus->demos[i].path;
		// The list may also hold demos from other directories, so only entries under this test's
		// directory are compared by name. The dot check below covers every entry.
		if(path.compare(0, demos_dir.size(), demos_dir) == 0)
			names.push_back(menus->demos[i].name);
		EXPECT_NE(menus->demos[i].name[0], '.');
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"a.demo", "sub"}));
}

TEST_F(RaceDemoTest, FasterRunReplacesTheBestSlowerLeavesIt)
{
	touch("race1_best_65.312.demo");
	// 70.25 is slower than 65.312, so the old best stays. The temporary file stays too, and the
	// component goes back to idle with its time cleared, ready for the next run.
	finish_run(70.25f);
	EXPECT_TRUE(exists("race1_best_65.312.demo"));
	EXPECT_TRUE(exists("race1_tmp.demo"));
	EXPECT_EQ(gameclient.race->state, RACE::STATE_IDLE);
	EXPECT_FLOAT_EQ(gameclient.race->time, 0.0f);

	// 60.5 beats 65.312: the old best is removed and the temporary recording gives way to a best
	// demo whose name carries the time with three decimals.
	finish_run(60.5f);
	EXPECT_FALSE(exists("race1_best_65.312.demo"));
	EXPECT_FALSE(exists("race1_tmp.demo"));
	EXPECT_TRUE(exists("race1_best_60.500.demo"));
}

TEST_F(RaceDemoTest, FirstRunBecomesTheBest)
{
	finish_run(42.0f);
	EXPECT_TRUE(exists("race1_best_42.000.demo"));
	EXPECT_FALSE(exists("race1_tmp.demo"));
}

TEST_F(RaceDemoTest, MessagesDuringARun)
{
	RACE *race = gameclient.race;
	// The local id, that client's name and the server's gametype together decide whether a chat
	// line counts as the local player's finish.
	gameclient.snap.local_cid = 3;
	str_copy(gameclient.clients[3].name, "runner", sizeof(gameclient.clients[3].name));
	str_copy(clc.current_server_info.gametype, "RACE", sizeof(clc.current_server_info.gametype));

	/* the time is read only after the finish and only from the server */
	race->state = RACE::STATE_RUNNING;
	// The second integer is the sender: -1 is the server. The line itself is valid here, so only
	// the running state can make it ignored.
	receive(NETMSGTYPE_SV_CHAT, [] {
		msg_pack_int(0);
		msg_pack_int(-1);
		msg_pack_string("runner finished in: 0 minute(s) 9.000 second(s)", -1);
	});
	EXPECT_FLOAT_EQ(race->time, 0.0f);

	race->state = RACE::STATE_FINISHED;
	// The same text from client 2 must not set a time, or a player could fake a finish by typing
	// it.
	receive(NETMSGTYPE_SV_CHAT, [] {
		msg_pack_int(0);
		msg_pack_int(2);
		msg_pack_string("runner finished in: 0 minute(s) 9.000 second(s)", -1);
	});
	EXPECT_FLOAT_EQ(race->time, 0.0f);
	receive(NETMSGTYPE_SV_CHAT, [] {
		msg_pack_int(0);
		msg_pack_int(-1);
		msg_pack_string("runner finished in: 0 minute(s) 9.000 second(s)", -1);
	});
	EXPECT_FLOAT_EQ(race->time, 9.0f);

	/* a death after the finish keeps the run, one during the run loses it */
	auto kill = [] {
		// The second integer, 3, is the local id, so the local player is the one who dies.
		receive(NETMSGTYPE_SV_KILLMSG, [] {
			msg_pack_int(1);
			msg_pack_int(3);
			msg_pack_int(0);
			msg_pack_int(0);
		});
	};
	kill();
	EXPECT_EQ(race->state, RACE::STATE_FINISHED);
	race->state = RACE::STATE_RUNNING;
	kill();
	EXPECT_EQ(race->state, RACE::STATE_IDLE);
	EXPECT_FLOAT_EQ(race->time, 0.0f);
}

/* A frame sees the mox at two places: the start and finish lines between
   them count, unless a wall or a long way lies between (a spawn, a
   teleporter) */
TEST_F(RaceDemoTest, LinesPassedBetweenTwoFramesCount)
{
	/* start line at column 5, finish lines at 10 and 22, a wall at 18 */
	const std::vector<std::string> strip = {
		"#############################################",
		"#....b....e.......#...e.....................#",
		"#....b....e.......#...e.....................#",
		"#....b....e.......#...e.....................#",
		"#############################################",
	};
	map_unload();
	ASSERT_TRUE(test_map_write(test_file_name(), strip));
	DATAFILE_t *df = map_open(test_file_name());
	ASSERT_NE(df, nullptr);
	map_set(df);
	// The layers come first because collision is built on them; the && skips col_init when
	// layers_init fails.
	ASSERT_TRUE(layers_init() && col_init());
	str_copy(clc.current_map, "strip", sizeof(clc.current_map));
	config.cl_auto_record = 1;

	RACE *race = gameclient.race;
	// Tiles are 32 units wide: the start line covers x 160 to 191, the finish lines begin at 320
	// and 704, the wall at 576. So 250 to 400 crosses a finish, 250 to 310 stops short of it, and
	// 500 to 800 meets the wall before the second finish. 640 to 1310 also passes 704, but a 670
	// unit step is taken as a jump.
	struct CASE
	{
		const char *what;
		float from_x, to_x;
		int state, want;
	} cases[] = {
		{"over the finish", 250, 400, RACE::STATE_RUNNING, RACE::STATE_FINISHED},
		{"from the start over the finish", 100, 400, RACE::STATE_IDLE, RACE::STATE_FINISHED},
		{"through a wall", 500, 800, RACE::STATE_RUNNING, RACE::STATE_RUNNING},
		{"too far for a frame", 640, 1310, RACE::STATE_RUNNING, RACE::STATE_RUNNING},
		{"over the start", 100, 250, RACE::STATE_IDLE, RACE::STATE_RUNNING},
		{"before the finish", 250, 310, RACE::STATE_RUNNING, RACE::STATE_RUNNING},
	};
	for(const CASE &c : cases)
	{
		// The reset has to come before the state is set, as it would overwrite it. It also ends a
		// recording left by an earlier case, so the check below speaks for this case alone.
		race->on_reset();
		race->state = c.state;
		race->update_along(vec2(c.from_x, 80), vec2(c.to_x, 80), 100);
		EXPECT_EQ(race->state, c.want) << c.what;
		/* a run started on the way records */
		if(c.state == RACE::STATE_IDLE)
		{
			EXPECT_TRUE(demorec_isrecording()) << c.what;
		}
	}
	// Resetting stops the recording, so none runs on past the test.
	race->on_reset();
	EXPECT_FALSE(demorec_isrecording());
}
