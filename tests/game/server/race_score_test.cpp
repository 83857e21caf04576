/*
 * Checks SCORE, the ranking of one map, together with its record file. A SCORE loads the file when
 * it is constructed, and add_run then updates the list, sorts it by time and queues a save. Tests
 * therefore prepare the file before they construct the store and call recordfile_wait() before
 * they read what a live store has saved. Ranks are positions in the current list counted from 1,
 * and sv_score_ip decides whether an address can identify a player.
 */
#include <game/server/race_score.h>

#include <engine/engine_test_util.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// For runs where checkpoints do not matter; a time of 0 counts as a missing checkpoint.
static const float no_checkpoints[RECORD_NUM_CHECKPOINTS] = {0};

class RaceScore : public ::testing::Test
{
protected:
	void SetUp() override
	{
		test_console_setup(CFGTABLE_SERVER);
		// A path without an ending, since the store appends "_record.dtb" to it.
		map = dir.file("race1");
	}
	void TearDown() override { recordfile_wait(); }

	std::string file() const { return dir.read("race1_record.dtb"); }

	TEMP_DIR dir;
	std::string map;
};

TEST_F(RaceScore, FileIsNamedAfterTheMapAtConstruction)
{
	SCORE score(map.c_str());
	EXPECT_EQ(map + "_record.dtb", score.file_name());
	/* a map change asked for meanwhile must not redirect this map's saves */
	str_copy(config.sv_map, "dm1", sizeof(config.sv_map));
	score.add_run("a", "1.1.1.1", 12.5f, no_checkpoints);
	recordfile_wait();
	EXPECT_EQ("a\n12.5\n1.1.1.1\n", file());
}

TEST_F(RaceScore, LoadKeepsFileOrderUntilTheNextFinish)
{
	dir.write("race1_record.dtb", "slow\n50\n1.1.1.1\nfast\n10\n2.2.2.2\n");
	SCORE score(map.c_str());
	ASSERT_EQ(2u, score.records().size());
	EXPECT_STREQ("slow", score.records()[0].name);

	// The new run sorts the loaded records too, so the file changes from slow, fast to fast, mid,
	// slow.
	score.add_run("mid", "3.3.3.3", 20, no_checkpoints);
	ASSERT_EQ(3u, score.records().size());
	EXPECT_STREQ("fast", score.records()[0].name);
	EXPECT_STREQ("mid", score.records()[1].name);
	EXPECT_STREQ("slow", score.records()[2].name);
	recordfile_wait();
	EXPECT_EQ("fast\n10\n2.2.2.2\nmid\n20\n3.3.3.3\nslow\n50\n1.1.1.1\n", file());
}

TEST_F(RaceScore, ANewStoreSeesTheSavedRecords)
{
	{
		SCORE score(map.c_str());
		score.add_run("a", "1.1.1.1", 30, no_checkpoints);
		score.add_run("b", "2.2.2.2", 20, no_checkpoints);
	}
	// Another map has its own list and file, so its run must not show up among the records of the
	// first.
	SCORE other(dir.file("race2").c_str());
	EXPECT_TRUE(other.records().empty());
	other.add_run("c", "3.3.3.3", 5, no_checkpoints);
	recordfile_wait();
	EXPECT_EQ("c\n5\n3.3.3.3\n", dir.read("race2_record.dtb"));

	SCORE again(map.c_str());
	ASSERT_EQ(2u, again.records().size());
	// b needed 20 and a 30, so b was already ahead when the list was saved.
	EXPECT_STREQ("b", again.records()[0].name);
}

TEST_F(RaceScore, SearchByName)
{
	dir.write("race1_record.dtb", "xab\n10\nip\nabc\n20\nip\nAbcd\n30\nip\nsolo\n40\nip\n");
	SCORE score(map.c_str());
	struct CASE
	{
		const char *name;
		bool partial;
		const char *found;
		// Also tells why nothing was found: 0 when no name contains the text, -1 when several do,
		// as "ab" is in xab, abc and Abcd. A full match wins over names that merely contain the
		// text, so "abc" gives 2 despite Abcd. Containing ignores case, the full match does not.
		int rank;
	} cases[] = {
		{"ab", true, nullptr, -1},
		{"abc", true, "abc", 2},
		{"abc", false, "abc", 2},
		{"sol", true, "solo", 4},
		{"SOLO", true, "solo", 4},
		{"SOLO", false, nullptr, 4}, /* containing records still leave their rank */
		{"nobody", true, nullptr, 0},
	};
	for(const CASE &c : cases)
	{
		// Reset for each case, so that a rank left by the case before cannot pass for a result.
		int rank = 0;
		const PLAYER_SCORE *found = score.search_name(c.name, &rank, c.partial);
		EXPECT_STREQ(c.found, found ? found->name : nullptr) << c.name;
		EXPECT_EQ(c.rank, rank) << c.name;
	}
}

TEST_F(RaceScore, SearchByAddressFirstWhenScoreIpIsSet)
{
	dir.write("race1_record.dtb", "old name\n10\n5.5.5.5\nnew name\n20\n6.6.6.6\n");
	SCORE score(map.c_str());
	int rank = 0;
	config.sv_score_ip = 1;
	EXPECT_STREQ("old name", score.search_score("new name", "5.5.5.5", true, &rank)->name);
	EXPECT_EQ(1, rank);
	EXPECT_STREQ("new name", score.search_score("new name", "5.5.5.5", false, &rank)->name);
	EXPECT_STREQ("new name", score.search_score("new name", "7.7.7.7", true, &rank)->name);
	config.sv_score_ip = 0;
	EXPECT_STREQ("new name", score.search_score("new name", "5.5.5.5", true, &rank)->name);
	EXPECT_EQ(2, rank);
	// Part of a name is not enough here, unlike in a partial search_name.
	EXPECT_EQ(nullptr, score.search_score("new", "5.5.5.5", true, &rank));
}

TEST_F(RaceScore, RunsUpdateRecords)
{
	config.sv_score_ip = 1;
	SCORE score(map.c_str());
	float cps[RECORD_NUM_CHECKPOINTS] = {0};
	cps[17] = 3;
	score.add_run("racer", "9.9.9.9", 40, cps);

	/* slower: fills the missing checkpoints only */
	float slow[RECORD_NUM_CHECKPOINTS] = {0};
	slow[17] = 5;
	slow[18] = 8;
	// The address finds the record although the name differs. 45 is slower than 40, so name and
	// time stay; slot 17 keeps its 3, and only the empty slot 18 takes the 8.
	score.add_run("renamed", "9.9.9.9", 45, slow);
	ASSERT_EQ(1u, score.records().size());
	// Used only until the next add_run, which changes and sorts the list this refers to.
	const PLAYER_SCORE &r = score.records()[0];
	EXPECT_STREQ("racer", r.name);
	EXPECT_FLOAT_EQ(40, r.time);
	EXPECT_FLOAT_EQ(3, r.checkpoint_times[17]);
	EXPECT_FLOAT_EQ(8, r.checkpoint_times[18]);

	/* faster from the same address: new time, new name, all checkpoints */
	float fast[RECORD_NUM_CHECKPOINTS] = {0};
	fast[17] = 2;
	score.add_run("renamed", "9.9.9.9", 35, fast);
	ASSERT_EQ(1u, score.records().size());
	EXPECT_STREQ("renamed", score.records()[0].name);
	EXPECT_FLOAT_EQ(35, score.records()[0].time);
	EXPECT_FLOAT_EQ(2, score.records()[0].checkpoint_times[17]);
	// A faster run replaces the whole set of checkpoints, so the 8 filled in before is gone and
	// not mixed with times of another run.
	EXPECT_EQ(0.0f, score.records()[0].checkpoint_times[18]);

	/* the address is only taken by a name that owns a record */
	score.init_record("nobody", "1.1.1.1");
	score.init_record("renamed", "8.8.8.8");
	EXPECT_STREQ("8.8.8.8", score.records()[0].address);
	score.add_run("other", "1.1.1.1", 50, fast);
	EXPECT_EQ(2u, score.records().size());

	/* not a run: no record */
	score.add_run("", "1.1.1.1", 10, fast);
	score.add_run("zero", "1.1.1.1", 0, fast);
	EXPECT_EQ(2u, score.records().size());
}

TEST_F(RaceScore, CheckpointTimesGoToTheFileWhenAsked)
{
	// Set before the store exists, because loading and saving must agree on the fourth line of
	// each record.
	config.sv_checkpoint_save = 1;
	float cps[RECORD_NUM_CHECKPOINTS] = {0};
	cps[17] = 1.5f;
	{
		SCORE score(map.c_str());
		score.add_run("a", "ip", 9, cps);
	}
	std::string line = "1.5 ";
	for(int i = 18; i <= 41; i++)
		line += "0 ";
	// Read without recordfile_wait(), so the queued save has to be finished by the time the SCORE
	// is gone.
	EXPECT_EQ("a\n9\nip\n" + line + "\n", file());
	SCORE again(map.c_str());
	ASSERT_EQ(1u, again.records().size());
	EXPECT_FLOAT_EQ(1.5f, again.records()[0].checkpoint_times[17]);
}

TEST_F(RaceScore, RankLineAndTop5)
{
	PLAYER_SCORE r = {};
	str_copy(r.name, "mox", sizeof(r.name));
	// 75.5 splits into 1 minute and 15.500 seconds; the seconds keep three decimals.
	r.time = 75.5f;
	char line[128];
	score_rank_line(line, sizeof(line), 3, &r);
	EXPECT_STREQ("3. mox Time: 1 minute(s) 15.500 second(s)", line);

	std::string text;
	for(int i = 1; i <= 7; i++)
		text += "p" + std::to_string(i) + "\n" + std::to_string(i * 10) + "\nip\n";
	dir.write("race1_record.dtb", text);
	SCORE score(map.c_str());

	const std::string head = "----------- Top 5 -----------";
	const std::string tail = "-----------------------------";
	struct CASE
	{
		// The first rank to show. 0, 1 and negative values all begin at the top, 6 leaves just p6
		// and p7, and a start past the end gives the frame alone. INT_MAX checks that working out
		// the last rank does not overflow.
		int start;
		std::vector<std::string> lines;
	} cases[] = {
		{0, {head, "1. p1 Time: 0 minute(s) 10.000 second(s)", "2. p2 Time: 0 minute(s) 20.000 second(s)",
			    "3. p3 Time: 0 minute(s) 30.000 second(s)", "4. p4 Time: 0 minute(s) 40.000 second(s)",
			    "5. p5 Time: 0 minute(s) 50.000 second(s)", tail}},
		{6, {head, "6. p6 Time: 1 minute(s) 0.000 second(s)", "7. p7 Time: 1 minute(s) 10.000 second(s)", tail}},
		{8, {head, tail}},
		{INT_MAX, {head, tail}},
		{-5, {}},
	};
	// The entry for -5 expects the same lines as 0. The index depends on the order of the table.
	cases[4].lines = cases[0].lines;
	std::vector<std::string> one;
	score.top5_lines(1, &one);
	EXPECT_EQ(cases[0].lines, one);
	for(const CASE &c : cases)
	{
		std::vector<std::string> lines;
		score.top5_lines(c.start, &lines);
		EXPECT_EQ(c.lines, lines) << c.start;
	}
}
