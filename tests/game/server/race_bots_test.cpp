/* Black-box tests of the race rules: bots racing on the project's race map
 * against the dedicated server, chat commands and the record file. */
#include "gametest.h"

#include <game/mapitems.h>
#include <game/server/race_score.h>
#include <support/race1.h>
#include <support/racebot.h>

#include <cmath>

namespace {


// The centre of tile (68, 25), which is pixel (2192, 816).
const vec2 RACE1_TELEPORT_DESTINATION(68 * 32 + 16, 25 * 32 + 16);

// Builds a ranking line the way the server words it. It shares score_split_time with the server's
// score code; 75.5 seconds, for example, end as "1 minute(s) 15.500 second(s)".
std::string time_line(const char *format_head, float time)
{
	int minutes;
	float seconds;
	score_split_time(time, &minutes, &seconds);
	char line[256];
	str_format(line, sizeof(line), "%s Time: %d minute(s) %5.3f second(s)", format_head, minutes, seconds);
	return line;
}

std::string file_text(SERVER_PROCESS &server, const char *name)
{
	std::vector<unsigned char> bytes = read_whole_file((std::string(server.dir()) + "/" + name).c_str());
	return std::string(bytes.begin(), bytes.end());
}

/* Server chat lines to the bot from index from on. */
std::vector<std::string> server_lines(const BOT &bot, size_t from)
{
	std::vector<std::string> lines;
	for(size_t i = from; i < bot.chat.size(); i++)
	{
		// A sender of -1 marks a line from the server and not from a player.
		if(bot.chat[i].cid == -1)
			lines.push_back(bot.chat[i].text);
	}
	return lines;
}

// Compares whole lines, so a line with extra text before or after does not count.
bool said(const BOT &bot, const std::string &text, size_t from = 0)
{
	for(const std::string &line : server_lines(bot, from))
	{
		if(line == text)
			return true;
	}
	return false;
}

class RaceBots : public ::testing::Test
{
protected:
	SERVER_PROCESS server;

	/* Runs the route from the spawn to the finish; the time the finish
	   tile saw, in ticks between the tiles. */
	int run(RACEBOT &bot, int pause_ticks)
	{
		// The pilot must not steer while the bot dies and waits for its respawn; the new route is
		// set only once the character stands at the spawn.
		bot.steering = false;
		bot.self_kill();
		CHARACTER_CORE core;
		// After a first run the old character still stands near the finish. Asking for x below 200
		// therefore waits for the new one at the spawn, and the 5 seconds leave room for the
		// 3-second hold after a self kill.
		bool spawned = run_bots({&bot}, [&] { return own_core(bot, &core) && core.pos.x < 200; }, 5000);
		EXPECT_TRUE(spawned);
		if(!spawned)
			return -1;
		// Tiles touched before this tick belong to an earlier run and must not be counted in this
		// one.
		int from_tick = bot.snapshot_tick();
		race1_route(&bot.pilot, pause_ticks);
		bot.steering = true;
		bool finished = run_bots({&bot}, [&] { return bot.pilot.done(); }, 90000);
		EXPECT_TRUE(finished) << "stuck at step " << bot.pilot.step << " at " << core.pos.x << "," << core.pos.y;
		bot.steering = false;
		int finish = bot.first_tick_on(TILE_END, from_tick);
		// The start tile restarts the run on each tick the character is on it, so the time counts
		// from the last tick on it before the finish and not from the first.
		int start = bot.last_tick_on(TILE_BEGIN, finish);
		EXPECT_GE(finish, 0);
		EXPECT_GE(start, from_tick);
		return finish - start;
	}
};

TEST_F(RaceBots, RunsAreTimedRecordedRankedAndKept)
{
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), race1_lines()));
	RACEBOT bot("runner");
	// The bot predicts its own movement, so it needs the same jumper strength as the server.
	bot.jumper_add = RACE1_JUMPER_ADD;
	ASSERT_TRUE(join(bot, server));
	ASSERT_TRUE(bot.load_collision());
	int me = bot.local_id();
	// -9999 is the score of a player without a time.
	EXPECT_EQ(-9999, bot.player_info(me)->score);

	/* a slow first run: two seconds of rest after the start */
	size_t chat_from = bot.chat.size();
	// 100 ticks are the two seconds of rest at 50 ticks a second. They make sure that the second
	// run, without a pause, can beat this one.
	int ticks1 = run(bot, 100);
	ASSERT_GT(ticks1, 0);
	float t1 = (float)ticks1 / 50.0f;
	int minutes;
	float seconds;
	score_split_time(t1, &minutes, &seconds);
	char line[256];
	str_format(line, sizeof(line), "runner finished in: %d minute(s) %5.3f second(s)", minutes, seconds);
	ASSERT_TRUE(run_bots({&bot}, [&] { return said(bot, line, chat_from); }, 3000)) << line;
	// With no earlier record to beat, the first finish must not speak of a new one.
	for(const std::string &said_line : server_lines(bot, chat_from))
		EXPECT_EQ(std::string::npos, said_line.find("New record")) << said_line;

	/* the teleporter took the bot from the platform to its destination */
	int on_teleporter = bot.first_tick_on(36);
	ASSERT_GE(on_teleporter, 0);
	vec2 after = bot.positions[on_teleporter + 1];
	// One tick after the teleporter the bot has already moved on a little, so 24 pixels, less than
	// a tile, are allowed.
	EXPECT_LT(distance(after, RACE1_TELEPORT_DESTINATION), 24.0f) << after.x << "," << after.y;

	/* the second run is faster: a new record, shown at the checkpoints too */
	chat_from = bot.chat.size();
	size_t broadcasts_from = bot.broadcasts.size();
	int ticks2 = run(bot, 0);
	ASSERT_GT(ticks2, 0);
	ASSERT_LT(ticks2, ticks1);
	float t2 = (float)ticks2 / 50.0f;
	score_split_time(t2, &minutes, &seconds);
	str_format(line, sizeof(line), "runner finished in: %d minute(s) %5.3f second(s)", minutes, seconds);
	char better[128];
	// The gain is the difference between the two times as the server counts them, both worked out
	// from ticks.
	str_format(better, sizeof(better), "New record: %5.3f second(s) better", t1 - t2);
	ASSERT_TRUE(run_bots({&bot}, [&] { return said(bot, line, chat_from) && said(bot, better, chat_from); }, 3000)) << line << " / " << better;
	bool timer = false, diff = false;
	for(size_t i = broadcasts_from; i < bot.broadcasts.size(); i++)
	{
		// A result of 0 from find means that the broadcast begins with the timer text.
		timer = timer || bot.broadcasts[i].find("Current time: 0 min 1 sec") == 0;
		// The minus sign shows that the bot was ahead of its record at the checkpoint.
		diff = diff || bot.broadcasts[i].find("\nCheckpoint | Diff : -") != std::string::npos;
	}
	EXPECT_TRUE(timer);
	EXPECT_TRUE(diff);
	// The score is the time in whole seconds, cut off and negated, so that a shorter time ranks
	// higher: 73.24 seconds give -73.
	ASSERT_TRUE(run_bots({&bot}, [&] { return bot.player_info(me) && bot.player_info(me)->score == -(int)t2; }, 3000));

	/* the record file holds the faster run */
	char number[32];
	str_format(number, sizeof(number), "%g", (double)t2);
	// A record takes three lines: name, time in seconds and the player's address.
	std::string record = std::string("runner\n") + number + "\n127.0.0.1\n";
	// The file is read again until it matches, because the save need not be finished when the chat
	// line arrives.
	ASSERT_TRUE(run_bots({&bot}, [&] { return file_text(server, "race1_record.dtb") == record; }, 3000))
		<< file_text(server, "race1_record.dtb");

	chat_from = bot.chat.size();
	bot.say("/top5");
	bot.say("/rank");
	std::vector<std::string> want = {"----------- Top 5 -----------", time_line("1. runner", t2), "-----------------------------",
		time_line("1. runner", t2)};
	ASSERT_TRUE(run_bots({&bot}, [&] { return server_lines(bot, chat_from).size() >= want.size(); }, 3000));
	// Compares the complete answers, so an extra line or a swapped order fails too.
	EXPECT_EQ(want, server_lines(bot, chat_from));

	/* a world reset puts the score back to unknown */
	bot.send_rcon_auth("secret");
	ASSERT_TRUE(run_bots({&bot}, [&] { return bot.rcon_authed == 1; }, 3000));
	bot.send_rcon("restart");
	ASSERT_TRUE(run_bots({&bot}, [&] { return bot.player_info(me) && bot.player_info(me)->score == -9999; }, 3000));

	/* a restart of the server keeps the record */
	bot.send_rcon("shutdown");
	ASSERT_NE(-1000, server.wait_exit(10000));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), race1_lines()));
	// This bot has a different name and no run of its own, so the rank it is told can only come
	// from the file.
	RACEBOT other("other");
	ASSERT_TRUE(join(other, server));
	chat_from = other.chat.size();
	other.say("/rank runner");
	// An answer about another player goes to everyone and ends with the name of the one who asked.
	std::string rank = time_line("1. runner", t2) + " (other)";
	ASSERT_TRUE(run_bots({&other}, [&] { return said(other, rank, chat_from); }, 3000)) << rank;
	// A player without a record joins and asks without changing the file.
	EXPECT_EQ(record, file_text(server, "race1_record.dtb"));
}

/* Seven records, fastest first, for the chat commands. */
const char *SEVEN_RECORDS =
	"p1\n10\n1.1.1.1\n"
	"p2\n20\n1.1.1.2\n"
	"abc\n30\n1.1.1.3\n"
	"xab\n40\n1.1.1.4\n"
	"p5\n50\n1.1.1.5\n"
	"p6\n60\n1.1.1.6\n"
	"p7\n75.5\n1.1.1.7\n";

TEST(RaceChat, CommandsAnswerTheAskerOrEveryone)
{
	SERVER_PROCESS server;
	// The records have to be there before the server starts, because it loads them then.
	ASSERT_TRUE(server.write_file("race1_record.dtb", SEVEN_RECORDS));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), race1_lines()));
	BOT asker("asker"), other("other");
	ASSERT_TRUE(join(asker, server));
	ASSERT_TRUE(join(other, server, {&asker}));
	std::vector<BOT *> both = {&asker, &other};
	// Lets the messages of both joins arrive before the cases begin to count chat lines.
	run_bots_for(both, 200);

	struct CASE
	{
		// The number after "/top5" is the rank to start from: with seven records, 6 lists only
		// ranks 6 and 7, and a number too large for an int gives an empty list. "/rank" also
		// accepts part of a name: "ab" is found in both abc and xab and is refused, while "xa"
		// fits xab alone.
		const char *say;
		std::vector<std::string> to_asker;
		// Only a rank that was found for a given name goes to everyone; lists, errors and the
		// asker's own missing rank stay private.
		bool to_all;
	} cases[] = {
		{"/cmdlist",
			{"---Command List---", "\"/info\" information about the mod", "\"/mods\" shows the used mods", "\"/rank\" shows your rank",
				"\"/rank NAME\" shows the rank of a specific player", "\"/top5 X\" shows the top 5"},
			false},
		{"/nothing", {"Wrong command.", "Say \"/cmdlist\" for list of command available."}, false},
		{"/top5 6",
			{"----------- Top 5 -----------", "6. p6 Time: 1 minute(s) 0.000 second(s)", "7. p7 Time: 1 minute(s) 15.500 second(s)",
				"-----------------------------"},
			false},
		{"/top5", {"----------- Top 5 -----------", "1. p1 Time: 0 minute(s) 10.000 second(s)", "2. p2 Time: 0 minute(s) 20.000 second(s)",
			"3. abc Time: 0 minute(s) 30.000 second(s)", "4. xab Time: 0 minute(s) 40.000 second(s)",
			"5. p5 Time: 0 minute(s) 50.000 second(s)", "-----------------------------"}, false},
		{"/top5 99999999999999999999", {"----------- Top 5 -----------", "-----------------------------"}, false},
		{"/rank ab", {"Several players were found."}, false},
		{"/rank zzz", {"zzz is not ranked"}, false},
		{"/rank", {"asker is not ranked"}, false},
		{"/rank abc", {"3. abc Time: 0 minute(s) 30.000 second(s) (asker)"}, true},
		{"/rank xa", {"4. xab Time: 0 minute(s) 40.000 second(s) (asker)"}, true},
	};
	for(const CASE &c : cases)
	{
		size_t asker_from = asker.chat.size();
		size_t other_from = other.chat.size();
		asker.say(c.say);
		ASSERT_TRUE(run_bots(both, [&] { return server_lines(asker, asker_from).size() >= c.to_asker.size(); }, 3000)) << c.say;
		// The wait above ends as soon as enough lines are there. This extra time lets a surplus
		// line, or one that wrongly reaches the other bot, arrive before the comparison.
		run_bots_for(both, 100);
		EXPECT_EQ(c.to_asker, server_lines(asker, asker_from)) << c.say;
		EXPECT_EQ(c.to_all ? c.to_asker : std::vector<std::string>(), server_lines(other, other_from)) << c.say;
	}

	/* the two texts of our own wording: the version and the asker's name */
	size_t from = asker.chat.size();
	asker.say("/info");
	asker.say("/mods");
	ASSERT_TRUE(run_bots(both, [&] { return server_lines(asker, from).size() >= 2; }, 3000));
	std::vector<std::string> lines = server_lines(asker, from);
	EXPECT_NE(std::string::npos, lines[0].find("2.3"));
	EXPECT_NE(std::string::npos, lines[0].find("/mods"));
	for(const std::string &line : lines)
		EXPECT_EQ(line.size() - 7, line.rfind("(asker)")) << line;

	/* ordinary chat stays chat */
	from = other.chat.size();
	asker.say("hello");
	ASSERT_TRUE(run_bots(both, [&] { return has_chat(other, 0, asker.local_id(), "hello", from); }, 3000));
}

TEST(RaceChat, RaceCommandsAreWrongInOtherGames)
{
	SERVER_PROCESS server;
	// Without the race settings the server runs another game type. The spam protection is off
	// because the second command follows the first at once and would otherwise be dropped.
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_spamprotection 0"}));
	BOT bot("asker");
	ASSERT_TRUE(join(bot, server));
	size_t from = bot.chat.size();
	bot.say("/top5");
	bot.say("/rank");
	std::vector<std::string> want = {"Wrong command.", "Say \"/cmdlist\" for list of command available.", "Wrong command.",
		"Say \"/cmdlist\" for list of command available."};
	ASSERT_TRUE(run_bots({&bot}, [&] { return server_lines(bot, from).size() >= want.size(); }, 3000));
	EXPECT_EQ(want, server_lines(bot, from));
}

TEST(RaceRecords, DamagedFileIsKeptAsBackupBeforeTheFirstSave)
{
	SERVER_PROCESS server;
	// Holds one good record and two errors: the time "xyz" is no number, and "short" lacks the two
	// lines that should follow it.
	const char *damaged = "asker\n12.5\n1.1.1.1\nbroken\nxyz\nip\nshort\n";
	ASSERT_TRUE(server.write_file("race1_record.dtb", damaged));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), race1_lines()));
	EXPECT_GE(server.wait_line("loaded with 2 errors", 3000), 0);
	/* entering with a recorded name takes the new address and saves */
	BOT bot("asker");
	ASSERT_TRUE(join(bot, server));
	// The save writes only what was loaded, so the broken entries are gone and the address is the
	// one the bot joined from.
	ASSERT_TRUE(run_bots({&bot}, [&] { return file_text(server, "race1_record.dtb") == "asker\n12.5\n127.0.0.1\n"; }, 3000))
		<< file_text(server, "race1_record.dtb");
	// The backup has to match the damaged file byte for byte, so what could not be read is not
	// lost.
	EXPECT_EQ(damaged, file_text(server, "race1_record.dtb.bak"));
}

} // namespace
