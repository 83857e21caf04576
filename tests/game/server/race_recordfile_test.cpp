/*
 * Checks the text form of race records and the way saves reach the disk. The first tests stay in
 * memory: format() and parse() wrap the library calls so that a case can compare whole strings or
 * count errors. The RaceRecordFileDisk tests load and save in a temporary directory. A save is
 * only queued there, so its result is looked at after recordfile_wait(), and holding the queue
 * lets a test look at saves that still wait.
 */
#include <game/server/race_recordfile.h>

#include <engine/engine_test_util.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

static PLAYER_SCORE record(const char *name, float time, const char *address = "1.2.3.4")
{
	PLAYER_SCORE r;
	// Zeroes the checkpoint times too, so a test sets only the ones it is about and the others are
	// written as 0.
	mem_zero(&r, sizeof(r));
	str_copy(r.name, name, sizeof(r.name));
	str_copy(r.address, address, sizeof(r.address));
	r.time = time;
	return r;
}

static std::string format(const std::vector<PLAYER_SCORE> &records, bool checkpoints)
{
	std::string text;
	recordfile_format(records, checkpoints, &text);
	return text;
}

// Returns the records that were kept. The error count is stored only when the caller passes a
// place for it.
static std::vector<PLAYER_SCORE> parse(const std::string &text, bool checkpoints, int *errors = nullptr)
{
	std::vector<PLAYER_SCORE> out;
	int e = recordfile_parse(text.data(), (int)text.size(), checkpoints, &out);
	if(errors)
		*errors = e;
	return out;
}

TEST(RaceRecordFile, Name)
{
	char name[64];
	recordfile_name(name, sizeof(name), "race1");
	EXPECT_STREQ("race1_record.dtb", name);
}

TEST(RaceRecordFile, ThreeLinesARecordWithTimesInGeneralNotation)
{
	// Times keep six significant digits: 123.4567 becomes 123.457 and 1234567 becomes 1.23457e+06.
	// An empty address still takes up its line, or the next name would be read as the address, so
	// the text ends in two line feeds.
	std::vector<PLAYER_SCORE> records = {record("fast", 65.3125f, "10.0.0.1"), record("slow", 123.4567f, "10.0.0.2"), record("long", 1234567.0f, "")};
	EXPECT_EQ("fast\n65.3125\n10.0.0.1\nslow\n123.457\n10.0.0.2\nlong\n1.23457e+06\n\n", format(records, false));
}

TEST(RaceRecordFile, FourthLineCarriesCheckpoints17To41)
{
	PLAYER_SCORE r = record("cp", 30.5f);
	r.checkpoint_times[17] = 1.25f;
	r.checkpoint_times[18] = 7.0f;
	r.checkpoint_times[41] = 29.98f;
	r.checkpoint_times[16] = 99.0f; /* never written */
	// A space follows each value, the last one included. The loop adds 22 zeros for 19 to 40,
	// which makes 25 values together with 17, 18 and 41.
	std::string cps = "1.25 7 ";
	for(int i = 19; i < 41; i++)
		cps += "0 ";
	cps += "29.98 \n";
	EXPECT_EQ("cp\n30.5\n1.2.3.4\n" + cps, format({r}, true));

	int errors;
	std::vector<PLAYER_SCORE> back = parse(format({r}, true), true, &errors);
	ASSERT_EQ(1u, back.size());
	EXPECT_EQ(0, errors);
	EXPECT_FLOAT_EQ(1.25f, back[0].checkpoint_times[17]);
	EXPECT_FLOAT_EQ(29.98f, back[0].checkpoint_times[41]);
	// Slot 16 held 99 before formatting. The line has no place for it, so it comes back as 0.
	EXPECT_EQ(0.0f, back[0].checkpoint_times[16]);
}

TEST(RaceRecordFile, ReadKeepsFileOrderAndTolerantLineEnds)
{
	int errors;
	// Empty lines before a name are skipped, "\r\n" ends a line as "\n" does, and the last line
	// needs no end. The times 20, 10.5 and 5 show that reading does not sort.
	std::vector<PLAYER_SCORE> out = parse("b\n20\n1.1.1.1\n\n\na\r\n10.5\r\n2.2.2.2\r\nc\n5\n3.3.3.3", false, &errors);
	EXPECT_EQ(0, errors);
	ASSERT_EQ(3u, out.size());
	EXPECT_STREQ("b", out[0].name);
	EXPECT_STREQ("a", out[1].name);
	EXPECT_FLOAT_EQ(10.5f, out[1].time);
	EXPECT_STREQ("2.2.2.2", out[1].address);
	EXPECT_STREQ("c", out[2].name);
	EXPECT_STREQ("3.3.3.3", out[2].address);
}

TEST(RaceRecordFile, LongFieldsAreCutAndControlBytesBlanked)
{
	// Oversized fields are cut, not rejected: 40 characters of name become 31 and 19 of address
	// become 15. The excess does not spill into the next field, so the second record is still read
	// from its own first line.
	std::vector<PLAYER_SCORE> out = parse(std::string(40, 'n') + "\n12\n" + "123.123.123.1234567\nta\tb\n3\n\n", false);
	ASSERT_EQ(2u, out.size());
	EXPECT_EQ(std::string(31, 'n'), out[0].name);
	EXPECT_STREQ("123.123.123.123", out[0].address);
	EXPECT_STREQ("ta b", out[1].name);
	EXPECT_STREQ("", out[1].address);
}

TEST(RaceRecordFile, BadRecordsAreSkipped)
{
	struct CASE
	{
		const char *text;
		bool checkpoints;
		int kept;
		// Counts dropped records and unreadable checkpoint values alike, so kept and errors need
		// not add up to the records in the text. A bad time drops its record, but the address line
		// is still consumed: after "a", "abc", "ip" the reader goes on at "b" and keeps it.
		int errors;
	} cases[] = {
		{"a\nabc\nip\nb\n2\nip\n", false, 1, 1},
		{"a\n-1\nip\nb\n2\nip\n", false, 1, 1},
		{"a\n0\nip\n", false, 0, 1},
		{"a\ninf\nip\n", false, 0, 1},
		{"a\nnan\nip\n", false, 0, 1},
		{"a\n1e30\nip\n", false, 0, 1},
		{"a\n12abc\nip\n", false, 0, 1},
		{"a\n12\n", false, 0, 1},
		{"a\n", false, 0, 1},
		/* an unreadable checkpoint value costs only that checkpoint */
		{"a\n1\nip\n1 x 3\nb\n2\nip\n4\n", true, 2, 1},
		{"a\n1\nip\n1 -2\n", true, 1, 1},
		{"a\n1\nip\n", true, 0, 1},
		/* a three-line file read as a four-line one: the first record with
		   no checkpoints, the rest cut short */
		{"a\n1\nip\nb\n2\nip\n", true, 1, 2},
		/* more than 25 checkpoint values: the rest is ignored, even junk */
		{"a\n1\nip\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 junk\n", true, 1, 0},
		{"a\n1\nip\n\n", true, 1, 0},
		{"a\n 7.5 \nip\n  1   2\t3 \n", true, 1, 0},
	};
	for(const CASE &c : cases)
	{
		int errors;
		std::vector<PLAYER_SCORE> out = parse(c.text, c.checkpoints, &errors);
		EXPECT_EQ(c.kept, (int)out.size()) << c.text;
		EXPECT_EQ(c.errors, errors) << c.text;
	}

	// A run of spaces and tabs separates like a single space. The values fill the slots from 17
	// up, and a short line leaves the remaining slots at 0.
	std::vector<PLAYER_SCORE> out = parse("a\n1\nip\n  1   2\t3 \n", true);
	ASSERT_EQ(1u, out.size());
	EXPECT_FLOAT_EQ(2.0f, out[0].checkpoint_times[18]);
	EXPECT_FLOAT_EQ(3.0f, out[0].checkpoint_times[19]);
	EXPECT_EQ(0.0f, out[0].checkpoint_times[20]);

	// An unreadable value still uses up its slot: "nan" leaves 18 at 0 and the 3 goes to 19. Were
	// it skipped, the later checkpoints would all shift down by one.
	out = parse("a\n1.5\nip\n1 nan 3\n", true);
	ASSERT_EQ(1u, out.size());
	EXPECT_FLOAT_EQ(1.5f, out[0].time);
	EXPECT_FLOAT_EQ(1.0f, out[0].checkpoint_times[17]);
	EXPECT_EQ(0.0f, out[0].checkpoint_times[18]);
	EXPECT_FLOAT_EQ(3.0f, out[0].checkpoint_times[19]);
}

TEST(RaceRecordFile, WrittenTextReadsBackAsItself)
{
	// The texts are compared and not the records, because writing rounds: 99999.98 becomes 100000,
	// and only from then on does it stay the same. The space at the end of the first name has to
	// survive as well.
	PLAYER_SCORE a = record("spaced name ", 0.02f, "");
	PLAYER_SCORE b = record("x", 99999.98f);
	b.checkpoint_times[30] = 12.34f;
	for(bool checkpoints : {false, true})
	{
		std::string text = format({a, b}, checkpoints);
		int errors;
		std::vector<PLAYER_SCORE> back = parse(text, checkpoints, &errors);
		EXPECT_EQ(0, errors);
		EXPECT_EQ(text, format(back, checkpoints));
	}
}

class RaceRecordFileDisk : public ::testing::Test
{
protected:
	void SetUp() override
	{
		test_console_setup(CFGTABLE_SERVER);
		file = dir.file("race1_record.dtb");
	}
	// Runs before dir is destroyed, so no queued save is still at work on the directory by then.
	void TearDown() override { recordfile_wait(); }

	TEMP_DIR dir;
	std::string file;
};

TEST_F(RaceRecordFileDisk, MissingFileGivesAnEmptyList)
{
	// The stale entry proves that loading empties the list first. A missing file is no error, as a
	// map without finishes has none.
	std::vector<PLAYER_SCORE> out = {record("stale", 1)};
	EXPECT_EQ(0, recordfile_load(file.c_str(), false, &out));
	EXPECT_TRUE(out.empty());
}

TEST_F(RaceRecordFileDisk, SaveReplacesTheFileThroughATemporaryOne)
{
	dir.write("race1_record.dtb", "old\n1\nip\n");
	recordfile_save(file.c_str(), {record("new", 2.5f)}, false);
	recordfile_wait();
	EXPECT_EQ("new\n2.5\n1.2.3.4\n", dir.read("race1_record.dtb"));
	// Nothing but the new file remains. The old one was not loaded with errors, so no backup is
	// made of it.
	EXPECT_EQ("<missing>", dir.read("race1_record.dtb.tmp"));
	EXPECT_EQ("<missing>", dir.read("race1_record.dtb.bak"));

	std::vector<PLAYER_SCORE> out;
	EXPECT_EQ(0, recordfile_load(file.c_str(), false, &out));
	ASSERT_EQ(1u, out.size());
	EXPECT_STREQ("new", out[0].name);
}

TEST_F(RaceRecordFileDisk, FileThatLoadedWithErrorsIsBackedUpOnce)
{
	const std::string damaged = "good\n1\nip\nbad\nxyz\nip\n";
	dir.write("race1_record.dtb", damaged);
	std::vector<PLAYER_SCORE> out;
	// The one error is the time "xyz". Loading alone leaves the disk as it is; the backup waits
	// for the first save that would overwrite the damaged text.
	EXPECT_EQ(1, recordfile_load(file.c_str(), false, &out));
	EXPECT_EQ(1u, out.size());
	EXPECT_EQ("<missing>", dir.read("race1_record.dtb.bak"));

	recordfile_save(file.c_str(), out, false);
	recordfile_wait();
	EXPECT_EQ(damaged, dir.read("race1_record.dtb.bak"));
	EXPECT_EQ("good\n1\nip\n", dir.read("race1_record.dtb"));

	/* later saves leave the copy of the damaged file alone */
	out.push_back(record("more", 3));
	recordfile_save(file.c_str(), out, false);
	recordfile_wait();
	// A second backup would hold the text already reduced to its good records and destroy the only
	// copy of the bad one.
	EXPECT_EQ(damaged, dir.read("race1_record.dtb.bak"));
	EXPECT_EQ("good\n1\nip\nmore\n3\n1.2.3.4\n", dir.read("race1_record.dtb"));
}

TEST_F(RaceRecordFileDisk, UnreadableCheckpointIsZeroAndLogged)
{
	// "2.5.6" starts like a number but is not one as a whole, so it counts as unreadable. The
	// record is kept although the load returns 1. The log names the checkpoint by its array index
	// and counts lines from 1.
	dir.write("race1_record.dtb", "runner\n12.5\nip\n1 2.5.6 3 \n");
	std::vector<PLAYER_SCORE> out;
	EXPECT_EQ(1, recordfile_load(file.c_str(), true, &out));
	ASSERT_EQ(1u, out.size());
	EXPECT_STREQ("runner", out[0].name);
	EXPECT_FLOAT_EQ(12.5f, out[0].time);
	EXPECT_FLOAT_EQ(1.0f, out[0].checkpoint_times[17]);
	EXPECT_EQ(0.0f, out[0].checkpoint_times[18]);
	EXPECT_FLOAT_EQ(3.0f, out[0].checkpoint_times[19]);
	EXPECT_TRUE(test_capture().logged_contains("checkpoint 18 at line 4 cannot be read, set to 0"));
}

TEST_F(RaceRecordFileDisk, QueuedSavesOfOneFileCoalesce)
{
	std::string other = dir.file("race2_record.dtb");
	// Earlier tests may have written files already, so only the difference to this count is
	// compared.
	int written = recordfile_num_written();
	// With the queue held, all four saves are sure to meet in it. Otherwise the first could be on
	// disk before the second is queued, and the number of writes would depend on timing.
	recordfile_hold(true);
	recordfile_save(file.c_str(), {record("first", 1)}, false);
	recordfile_save(other.c_str(), {record("other", 7)}, false);
	recordfile_save(file.c_str(), {record("second", 2)}, false);
	recordfile_save(file.c_str(), {record("third", 3)}, false);
	// A save replaces one that still waits for the same file, so "first" and "second" are dropped
	// and one entry for each path is left.
	EXPECT_EQ(2, recordfile_pending());
	EXPECT_EQ("<missing>", dir.read("race1_record.dtb"));

	recordfile_hold(false);
	recordfile_wait();
	EXPECT_EQ(0, recordfile_pending());
	EXPECT_EQ(written + 2, recordfile_num_written());
	EXPECT_EQ("third\n3\n1.2.3.4\n", dir.read("race1_record.dtb"));
	EXPECT_EQ("other\n7\n1.2.3.4\n", dir.read("race2_record.dtb"));
}

TEST_F(RaceRecordFileDisk, ManySavesEndWithTheNewestState)
{
	std::vector<PLAYER_SCORE> records;
	// Each save carries the whole list, so any earlier one may be skipped as long as the one with
	// 200 records is written last.
	for(int i = 1; i <= 200; i++)
	{
		records.push_back(record("p", (float)i));
		recordfile_save(file.c_str(), records, false);
	}
	recordfile_wait();
	std::vector<PLAYER_SCORE> out;
	EXPECT_EQ(0, recordfile_load(file.c_str(), false, &out));
	EXPECT_EQ(200u, out.size());
}

TEST_F(RaceRecordFileDisk, FailedSaveIsLogged)
{
	// The directories do not exist, so the file cannot be created. The queued save fails after the
	// call and shows it in the log, while recordfile_write tells its caller by returning 0.
	std::string nowhere = dir.file("missing/dir/race1_record.dtb");
	recordfile_save(nowhere.c_str(), {record("a", 1)}, false);
	recordfile_wait();
	EXPECT_TRUE(test_capture().logged_contains("could not save records to '" + nowhere + "'"));
	EXPECT_EQ(0, recordfile_write(nowhere.c_str(), {record("a", 1)}, false));
}
