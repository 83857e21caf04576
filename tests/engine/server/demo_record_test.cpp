/* The server's "record" command writes its own view of a real game into
 * the save directory, and the demo player reads it back tick for tick. */
#include "blackbox.h"

#include <engine/datafile.h>
#include <engine/demo.h>
#include <engine/network.h>
#include <engine/snapshot.h>

namespace {

// The playback callbacks get no user pointer, so their results are collected in these globals.
int snapshots_seen = 0;
int invalid_snapshots = 0;
int last_tick = -1;
int tick_order_errors = 0;

void on_snapshot(const void *data, int size)
{
	snapshots_seen++;
	if(snapshot_validate((const SNAPSHOT *)data, size) != 0)
		invalid_snapshots++;
	int tick = demorec_playback_info()->current_tick;
	// Ticks must rise strictly, so a repeated tick counts as an error too. Starting last_tick at
	// -1 lets a first tick of 0 pass.
	if(tick <= last_tick)
		tick_order_errors++;
	last_tick = tick;
}

void on_message(const void *, int) {}

TEST(ServerDemo, RecordWritesAGameThePlayerReadsBack)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1", "sv_rcon_password admin"}));
	TESTCLIENT admin, player;
	admin.name = "admin";
	player.name = "player";
	ASSERT_TRUE(admin.open());
	ASSERT_TRUE(player.open());
	ASSERT_TRUE(connect_ingame(admin, server));
	ASSERT_TRUE(connect_ingame(player, server));
	ASSERT_TRUE(rcon_login(admin, "admin"));

	ASSERT_TRUE(rcon_expect(admin, "record match", "Recording to 'demos/match.demo'"));
	// The condition is never true, so both clients simply play for the full 2000 ms while the
	// server records.
	TESTCLIENT::run_all({&admin, &player}, [] { return false; }, 2000);
	ASSERT_TRUE(rcon_expect(admin, "stoprecord", "Stopped recording"));

	std::string path = std::string(server.dir()) + "/.pellumbra/demos/match.demo";
	netcommon_init();
	demorec_playback_registercallbacks(on_snapshot, on_message);
	ASSERT_EQ(demorec_playback_load(path.c_str()), 0);
	const DEMOREC_PLAYBACK *info = demorec_playback_info();
	EXPECT_STREQ(info->header.type, "server");
	EXPECT_STREQ(info->header.map, "dm1");

	// The checksum in the demo's header must match the map file the server played on.
	EXPECT_EQ(demorec_header_crc(&info->header), datafile_crc(DM1_PATH));

	// about two seconds at 50 ticks a second, a snapshot every second tick
	EXPECT_GE(info->last_tick - info->first_tick, 80);
	EXPECT_GE(info->seekable_points, 1);
	// The loop ends when playback stops or pauses. The guard keeps a demo that does neither from
	// hanging the test, and the check after the loop reports it.
	int guard = 0;
	while(demorec_isplaying() && !info->paused && guard++ < 1000)
		demorec_playback_nextframe();
	EXPECT_LT(guard, 1000);
	// Two seconds give about 100 ticks and 50 snapshots; asking for 80 and 40 leaves room for
	// timing.
	EXPECT_GE(snapshots_seen, 40);
	EXPECT_EQ(invalid_snapshots, 0);
	EXPECT_EQ(tick_order_errors, 0);
	demorec_playback_stop();
}

} // namespace
