/*
 * Records demos into a scratch save directory, plays them back and compares what comes out with
 * what went in. Playback hands data to two callbacks, which append it to one global store together
 * with the playback tick; the fixture empties that store before each test. The save directory and
 * the network layer are set up once for the whole suite. Tests stop a recording before loading its
 * file, then step through frames or seek, and some read or rewrite the raw file in between.
 */
#include <engine/demo.h>
#include <engine/engine.h>
#include <engine/network.h>
#include <engine/packer.h>
#include <engine/snapshot.h>
#include <gtest/gtest.h>
#include <support/wholefile.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Delivered
{
	std::vector<std::pair<int, std::string>> snapshots; // (tick, bytes)
	std::vector<std::pair<int, std::string>> messages;
};
// Global because the playback callbacks are plain functions with no user pointer, so a test has no
// other way to receive their data.
Delivered delivered;

// Copies the bytes, so the comparisons made after playback do not depend on how long the buffer
// passed in stays valid. The tick is read from the playback state during the call.
void on_snapshot(const void *data, int size)
{
	delivered.snapshots.emplace_back(demorec_playback_info()->current_tick, std::string((const char *)data, size));
}

void on_message(const void *data, int size)
{
	delivered.messages.emplace_back(demorec_playback_info()->current_tick, std::string((const char *)data, size));
}

class DemoTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		static char home[256];
		// The process id keeps test programs that run at the same time out of each other's demo
		// files.
		str_format(home, sizeof(home), "/tmp/pellumbra_demo_test_%d", (int)getpid());
		fs_makedir(home);
		// HOME has to be set before engine_init_savedir, which derives the save directory from it
		// and fails without it.
		setenv("HOME", home, 1);
		engine_init_savedir("Pellumbra");
		netcommon_init();
	}

	void SetUp() override
	{
		delivered = Delivered();
		demorec_playback_registercallbacks(on_snapshot, on_message);
	}

	// Runs after failed assertions too, so a recording or playback left open by one test can not
	// make the next one's start fail. The results are ignored because both calls return -1 when
	// there is nothing to stop.
	void TearDown() override
	{
		demorec_record_stop();
		demorec_playback_stop();
	}

	std::string savefile(const char *name)
	{
		char path[512];
		engine_savepath(name, path, sizeof(path));
		return path;
	}

	std::string read_file(const char *name)
	{
		std::vector<unsigned char> bytes = read_whole_file(savefile(name).c_str());
		return std::string(bytes.begin(), bytes.end());
	}
};

// A 50-item snapshot whose contents drift with the tick; some ticks repeat.
std::string make_snapshot(int tick)
{
	static SNAP_BUILDER builder;
	snapbuild_init(&builder);
	// Ticks 99 to 101 all give phase 33, and tick 102 gives 34.
	int phase = tick / 3; // three ticks in a row share contents: empty deltas
	for(int i = 0; i < 50; i++)
	{
		// Sizes run from 4 to 24 bytes, one to six ints. Only items whose index is a multiple of 4
		// change with the phase; the others stay constant.
		int size = 4 * (1 + i % 6);
		int *data = (int *)snapbuild_new_item(&builder, 1 + i % 10, i, size);
		for(int k = 0; k < size / 4; k++)
			data[k] = (i % 4 == 0) ? phase * 7 + k : i * 100 + k;
	}
	// items come and go
	if(phase % 5 == 0)
		*(int *)snapbuild_new_item(&builder, 12, 999, 4) = phase;
	// The static buffer is overwritten by the next call, so the result is returned as a string
	// that owns its copy.
	static char out[SNAPSHOT_MAX_SIZE];
	int size = snapbuild_finish(&builder, out);
	return std::string(out, size);
}

TEST_F(DemoTest, RoundTripDeliversEverySnapshotAndMessageInItsTick)
{
	ASSERT_EQ(demorec_record_start("demos/roundtrip.demo", "0.5 test", "dm1", 0x12345678u, "client"), 0);
	std::map<int, std::string> expected_snap;
	std::vector<std::pair<int, std::string>> expected_msgs;
	int tick = 100;
	for(int n = 0; n < 600; n++)
	{
		std::string snap = make_snapshot(tick);
		demorec_record_snapshot(tick, snap.data(), (int)snap.size());
		expected_snap[tick] = snap;
		if(n % 7 == 0)
		{
			// Lengths are multiples of 4, from 4 to 200 bytes, so no padding is added and the
			// messages can be compared whole.
			std::string msg(4 * (1 + n % 50), (char)(n & 0x7f));
			// A message carries no tick of its own. It is expected at the tick of the snapshot
			// recorded just before it, so the snapshot must go first.
			demorec_record_message(msg.data(), (int)msg.size());
			expected_msgs.emplace_back(tick, msg);
		}
		// mostly consecutive ticks, some short gaps and a long one
		tick += (n % 97 == 96) ? 70 : (n % 13 == 12 ? 2 : 1);
	}
	ASSERT_EQ(demorec_record_stop(), 0);

	ASSERT_EQ(demorec_playback_load("demos/roundtrip.demo"), 0);
	const DEMOREC_PLAYBACK *info = demorec_playback_info();
	EXPECT_STREQ(info->header.map, "dm1");
	EXPECT_STREQ(info->header.netversion, "0.5 test");
	EXPECT_STREQ(info->header.type, "client");
	EXPECT_EQ(demorec_header_crc(&info->header), 0x12345678u);
	EXPECT_EQ(info->first_tick, 100);
	EXPECT_EQ(info->last_tick, expected_snap.rbegin()->first);
	// The division is integral: 600 / 251 + 1 is 3. It is a lower bound, since the gaps stretch
	// the recording well past 600 ticks.
	EXPECT_GE(info->seekable_points, 600 / 251 + 1);

	while(!demorec_playback_info()->paused && demorec_playback_nextframe())
	{
	}
	ASSERT_EQ(delivered.snapshots.size(), expected_snap.size());
	for(auto &[t, bytes] : delivered.snapshots)
	{
		ASSERT_TRUE(expected_snap.count(t)) << t;
		EXPECT_EQ(bytes, expected_snap[t]) << "tick " << t;
	}
	EXPECT_EQ(delivered.messages, expected_msgs);
}

// A message chunk holds the message padded with zeros to whole ints, so it
// plays back at the next multiple of 4, its own bytes first; the padding
// reads as nothing more to a message's unpacker.
TEST_F(DemoTest, MessagesOfEverySizeRoundTrip)
{
	// Covers the empty message and lengths on both sides of multiples of 4.
	const int sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 29, 30, 255, 256, 1023};
	std::vector<std::string> recorded;
	ASSERT_EQ(demorec_record_start("demos/sizes.demo", "v", "dm1", 0, "client"), 0);
	std::string snap = make_snapshot(0);
	demorec_record_snapshot(10, snap.data(), (int)snap.size());
	for(int size : sizes)
	{
		std::string msg;
		for(int i = 0; i < size; i++)
			msg += (char)(size * 7 + i * 13 + 1);
		demorec_record_message(msg.data(), size);
		recorded.push_back(msg);
	}
	// a game message as packed for the network: id 5, one int, two bytes
	msg_pack_start(5, MSGFLAG_VITAL);
	msg_pack_int(21);
	msg_pack_end();
	ASSERT_EQ(msg_get_info()->size, 2);
	demorec_record_message(msg_get_info()->data, msg_get_info()->size);
	demorec_record_snapshot(11, snap.data(), (int)snap.size());
	ASSERT_EQ(demorec_record_stop(), 0);

	ASSERT_EQ(demorec_playback_load("demos/sizes.demo"), 0);
	while(!demorec_playback_info()->paused && demorec_playback_nextframe())
	{
	}
	ASSERT_EQ(delivered.messages.size(), recorded.size() + 1);
	for(size_t i = 0; i < recorded.size(); i++)
	{
		const std::string &got = delivered.messages[i].second;
		const std::string &want = recorded[i];
		EXPECT_EQ(delivered.messages[i].first, 10);
		// Rounds up to a multiple of 4: 5 bytes become 8, 1023 become 1024, and 0 stays 0.
		ASSERT_EQ(got.size(), (want.size() + 3) & ~(size_t)3) << "message of " << want.size() << " bytes";
		EXPECT_EQ(got.substr(0, want.size()), want) << "message of " << want.size() << " bytes";
		EXPECT_EQ(got.substr(want.size()), std::string(got.size() - want.size(), '\0'));
	}
	const std::string &game = delivered.messages.back().second;
	// Starts at -1 so that the 0 expected below must have been written by the unpacker.
	int sys = -1;
	EXPECT_EQ(msg_unpack_start(game.data(), (int)game.size(), &sys), 5);
	EXPECT_EQ(sys, 0);
	EXPECT_EQ(msg_unpack_int(), 21);
	EXPECT_FALSE(msg_unpack_error());
	ASSERT_EQ(delivered.snapshots.size(), 2u);
	EXPECT_EQ(delivered.snapshots[1].second, snap);
}

TEST_F(DemoTest, TickMarkersAndKeyframeInterval)
{
	ASSERT_EQ(demorec_record_start("demos/markers.demo", "v", "dm1", 0, "server"), 0);
	std::string snap = make_snapshot(0);
	for(int t : {100, 101, 103})
		demorec_record_snapshot(t, snap.data(), (int)snap.size());
	demorec_record_stop();

	std::string file = read_file("demos/markers.demo");
	ASSERT_GT(file.size(), 148u + 5);
	// The explicit length keeps the zero byte inside the literal; without it the string would end
	// after "PLDEMO".
	EXPECT_EQ(file.substr(0, 8), std::string("PLDEMO\0\1", 8));
	EXPECT_EQ(file.substr(140, 8), std::string("server\0\0", 8));
	const unsigned char *p = (const unsigned char *)file.data() + 148;
	EXPECT_EQ(p[0], 0xC0); // long keyframe marker
	// The tick follows the marker with its highest byte first: 0, 0, 0, 100.
	EXPECT_EQ((p[1] << 24) | (p[2] << 16) | (p[3] << 8) | p[4], 100);
	// identical snapshots: nothing but the short markers follows the keyframe
	EXPECT_EQ((unsigned char)file[file.size() - 2], 0x81);
	EXPECT_EQ((unsigned char)file[file.size() - 1], 0x82);

	// 250 ticks after a keyframe is a delta, 251 a keyframe
	ASSERT_EQ(demorec_record_start("demos/keyframes.demo", "v", "dm1", 0, "client"), 0);
	for(int t : {0, 250, 501})
	{
		std::string s = make_snapshot(t);
		demorec_record_snapshot(t, s.data(), (int)s.size());
	}
	demorec_record_stop();
	ASSERT_EQ(demorec_playback_load("demos/keyframes.demo"), 0);
	// The two points are ticks 0 and 501. A keyframe at 250 as well would have made three.
	EXPECT_EQ(demorec_playback_info()->seekable_points, 2);
}

TEST_F(DemoTest, SeekingAndClock)
{
	ASSERT_EQ(demorec_record_start("demos/seek.demo", "v", "dm1", 0, "client"), 0);
	for(int t = 0; t < 1000; t++)
	{
		std::string s = make_snapshot(t);
		demorec_record_snapshot(t, s.data(), (int)s.size());
	}
	demorec_record_stop();

	ASSERT_EQ(demorec_playback_load("demos/seek.demo"), 0);
	EXPECT_EQ(demorec_playback_set(1.0f), -1);
	ASSERT_EQ(demorec_playback_set(0.0f), 0);
	EXPECT_EQ(demorec_playback_info()->previous_tick, 0);

	ASSERT_EQ(demorec_playback_set(0.5f), 0);
	// The pointer is kept across the calls below, which relies on it referring to the live
	// playback state and not to a copy.
	const DEMOREC_PLAYBACK *info = demorec_playback_info();
	EXPECT_GE(info->previous_tick, 499 - 5);
	// Half of the last tick, 999, is 499.5, so 499 is the upper limit; landing up to five ticks
	// early is accepted.
	EXPECT_LE(info->previous_tick, 499);
	// the snapshot handed over last is the one of the tick we stand on
	ASSERT_FALSE(delivered.snapshots.empty());
	EXPECT_EQ(delivered.snapshots.back().second, make_snapshot(delivered.snapshots.back().first));

	demorec_playback_setspeed(4.0f);
	int before = info->current_tick;
	thread_sleep(100);
	demorec_playback_update();
	// Only a lower bound, because a sleep may last longer than asked.
	EXPECT_GT(info->current_tick, before + 10); // 400 ms of demo at speed 4
	EXPECT_GE(info->intratick, 0.0f);
	EXPECT_LE(info->intratick, 1.0f);

	demorec_playback_pause();
	before = info->current_tick;
	thread_sleep(50);
	demorec_playback_update();
	EXPECT_EQ(info->current_tick, before);

	// seeking a paused demo moves it and leaves it paused
	ASSERT_EQ(demorec_playback_set(0.25f), 0);
	EXPECT_EQ(info->paused, 1);
	// A quarter of 999 is 249.75, hence at most 249.
	EXPECT_LE(info->previous_tick, 249);
	before = info->current_tick;
	thread_sleep(50);
	demorec_playback_update();
	EXPECT_EQ(info->current_tick, before);
	demorec_playback_unpause();
	ASSERT_EQ(demorec_playback_set(0.5f), 0);
	EXPECT_EQ(info->paused, 0);
}

TEST_F(DemoTest, RefusesFilesThatAreNotDemos)
{
	FILE *f = fopen(savefile("demos/bogus.demo").c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fputs("this is not a demo file at all", f);
	fclose(f);
	EXPECT_EQ(demorec_playback_load("demos/bogus.demo"), -1);
	EXPECT_FALSE(demorec_isplaying());
	EXPECT_EQ(demorec_playback_load("demos/missing.demo"), -1);

	// a header naming a map with a path is refused
	ASSERT_EQ(demorec_record_start("demos/badmap.demo", "v", "../../etc/passwd", 0, "client"), 0);
	demorec_record_stop();
	EXPECT_EQ(demorec_playback_load("demos/badmap.demo"), -1);
	EXPECT_FALSE(demorec_isplaying());

	// a keyframe whose item has a type outside 0-63 is never handed over
	{
		SNAP_BUILDER builder;
		snapbuild_init(&builder);
		*(int *)snapbuild_new_item(&builder, 5, 1, 4) = 1;
		char bad[256];
		int size = snapbuild_finish(&builder, bad);
		SNAPSHOT *snap = (SNAPSHOT *)bad;
		// The type sits in the upper 16 bits and the id in the lower ones, so this turns type 5
		// into 70 and keeps id 1.
		snapshot_get_item(snap, 0)->type_and_id = (70 << 16) | 1;
		ASSERT_EQ(demorec_record_start("demos/badtype.demo", "v", "dm1", 0, "client"), 0);
		demorec_record_snapshot(10, bad, size);
		demorec_record_stop();
		// Loading succeeds because the header is valid; the item is only rejected when its frame
		// is played.
		ASSERT_EQ(demorec_playback_load("demos/badtype.demo"), 0);
		demorec_playback_nextframe();
		demorec_playback_nextframe();
		EXPECT_TRUE(delivered.snapshots.empty());
		demorec_playback_stop();
	}

	// a truncated demo plays what it has and stops
	ASSERT_EQ(demorec_record_start("demos/cut.demo", "v", "dm1", 0, "client"), 0);
	for(int t = 0; t < 20; t++)
	{
		// Steps of 5 change the phase each time, so no snapshot shrinks to a bare marker and the
		// cut falls into real data.
		std::string s = make_snapshot(t * 5);
		demorec_record_snapshot(t, s.data(), (int)s.size());
	}
	demorec_record_stop();
	std::string whole = read_file("demos/cut.demo");
	f = fopen(savefile("demos/cut.demo").c_str(), "wb");
	fwrite(whole.data(), 1, whole.size() - 7, f);
	fclose(f);
	ASSERT_EQ(demorec_playback_load("demos/cut.demo"), 0);
	int guard = 0;
	// The guard turns an endless playback into a failed check instead of a hanging test.
	while(demorec_isplaying() && !demorec_playback_info()->paused && guard++ < 100)
		demorec_playback_nextframe();
	EXPECT_LT(guard, 100);
	EXPECT_GT(delivered.snapshots.size(), 10u);
}

TEST_F(DemoTest, RecorderRefusesSecondStartAndStopWithoutStart)
{
	EXPECT_EQ(demorec_record_stop(), -1);
	ASSERT_EQ(demorec_record_start("demos/a.demo", "v", "dm1", 0, "client"), 0);
	EXPECT_EQ(demorec_record_start("demos/b.demo", "v", "dm1", 0, "client"), -1);
	EXPECT_EQ(demorec_record_start("/abs/path.demo", "v", "dm1", 0, "client"), -1);
	// Nothing has been loaded here; the recording still running does not count as playback and is
	// ended by TearDown.
	EXPECT_EQ(demorec_playback_stop(), -1);
}

} // namespace
