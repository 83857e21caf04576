/* The client engine against the real dedicated server: joining, the
 * remote console, recording and playing a demo, disconnect reasons, and
 * the console commands of the client engine. */
#include "client_harness.h"

#include <support/serverproc.h>

#include <engine/demo.h>

#include <SDL.h>

// Drives the client engine by typing console lines and stepping frames, then judges the result by
// the client's state, its log and the files it saves. Three of the tests run a real server process
// and also read that server's output, so both ends of a join or a drop are checked; the offline
// one needs no server. Console lines act at once, but their effects on the network show only after
// more frames, which is why most steps end in a wait with a time limit. The log gathers lines over
// a whole test, so it is cleared wherever an earlier line could satisfy a later check.
TEST_F(ClientHarness, JoinsTheRealServerRecordsAndPlaysBack)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(),
		{"sv_map dm1", "sv_rcon_password admin", "password door", "sv_name \"harness\""}));

	exec("player_name \"frame tester\"");
	exec("password door");
	exec("connect 127.0.0.1:" + std::to_string(server.port()));
	ASSERT_TRUE(frames_until([] { return client_state() == CLIENTSTATE_ONLINE; }, 15000));
	EXPECT_GE(server.wait_line("player has entered the game", 5000), 0);
	EXPECT_GE(server.wait_line("frame tester", 100), 0);
	/* dm1 is among the data's maps: loaded by its CRC, nothing downloaded */
	EXPECT_TRUE(client_test_logged("loaded map 'maps/dm1.map'"));
	EXPECT_FALSE(client_test_logged("starting to download"));
	EXPECT_TRUE(client_test_logged("state change. last=1 current=2"));
	EXPECT_TRUE(client_test_logged("state change. last=2 current=3"));

	/* snapshots keep coming and inputs acknowledge them */
	int first_tick = client_tick();
	ASSERT_TRUE(frames_until([&] { return client_tick() > first_tick + 20; }, 5000));
	// The prediction runs ahead of the snapshots because an input has to reach the server before
	// the tick it is meant for.
	EXPECT_GT(client_predtick(), client_tick());
	EXPECT_NE(snap_num_items(SNAP_CURRENT), 0);

	exec("ping");
	EXPECT_TRUE(frames_until([] { return client_test_logged("latency "); }, 3000));

	exec("rcon_auth admin");
	ASSERT_TRUE(frames_until([] { return client_rcon_authed() == 1; }, 3000));
	// The line count is taken before the command, so only output that follows it can match.
	size_t from = server.num_lines();
	exec("rcon echo hello from the harness");
	EXPECT_TRUE(frames_until([&] { return server.count_lines("hello from the harness", from) > 0; }, 3000));

	exec("record joined");
	ASSERT_TRUE(demorec_isrecording());
	/* a second record ends the first one properly */
	exec("record joined2");
	// The recording has to span more than 40 ticks for the check after the playback.
	frames_for(1500);
	exec("disconnect");
	// Nothing stopped the second recording by hand, so the disconnect has to.
	EXPECT_FALSE(demorec_isrecording());
	EXPECT_EQ(client_state(), CLIENTSTATE_OFFLINE);
	EXPECT_GE(server.wait_line("client dropped", 3000), 0);
	std::string demo = read_file(save_path("demos/joined2.demo"));
	ASSERT_GT(demo.size(), (size_t)DEMO_HEADER_SIZE);
	// The explicit length of 4 keeps the terminating zero in the comparison: a map name such as
	// "dm10" would fail at byte 75.
	EXPECT_EQ(demo.compare(72, 4, std::string("dm1\0", 4)), 0);
	EXPECT_NE(read_file(save_path("demos/joined.demo")), "<missing>");

	client_test_log().clear();
	exec("play demos/joined2.demo");
	ASSERT_EQ(client_state(), CLIENTSTATE_DEMOPLAYBACK);
	// Playback passes through state 2, the one a join leaves when it goes online, instead of
	// jumping straight from offline.
	EXPECT_TRUE(client_test_logged("state change. last=2 current=4"));
	/* the player pauses at the end; the game saw the snapshots */
	ASSERT_TRUE(frames_until([] { return client_demoplayer_getinfo()->paused; }, 8000));
	EXPECT_GT(client_tick(), 0);
	EXPECT_NE(snap_num_items(SNAP_CURRENT), 0);
	const DEMOPLAYBACK_INFO *info = client_demoplayer_getinfo();
	EXPECT_EQ(info->current_tick, info->last_tick);
	EXPECT_GT(info->last_tick, info->first_tick + 40);
	exec("disconnect");
	EXPECT_EQ(client_state(), CLIENTSTATE_OFFLINE);
}

TEST_F(ClientHarness, DisconnectReasonsReachTheClient)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1", "password door"}));

	/* a wrong password: the server's reason ends the connection */
	str_copy(config.ui_server_address, "box.invalid:8303", sizeof(config.ui_server_address));
	exec("password wrong");
	exec("connect 127.0.0.1:" + std::to_string(server.port()));
	// Waits for the log line and not for the offline state: the client is still offline until the
	// next frame takes up the connect, so a wait on the state would end at once.
	ASSERT_TRUE(frames_until([] { return client_test_logged("offline error="); }, 10000));
	EXPECT_EQ(client_state(), CLIENTSTATE_OFFLINE);
	EXPECT_NE(std::string(client_error_string()).find("password"), std::string::npos) << client_error_string();

	/* the password popup's "Try again" (Enter) joins the server the
	   console named, not what the address box held before */
	exec("password door");
	frames_for(200);
	press_key(SDLK_RETURN, 13);
	ASSERT_TRUE(frames_until([] { return client_state() == CLIENTSTATE_ONLINE; }, 15000));
	// The refused password has already logged "offline error="; without the clear, the last check
	// would pass on that old line.
	client_test_log().clear();
	server.stop();
	ASSERT_TRUE(frames_until([] { return client_state() == CLIENTSTATE_OFFLINE; }, 20000));
	EXPECT_TRUE(client_test_logged("offline error="));
}

TEST_F(ClientHarness, ConsoleCommandsOffline)
{
	exec("kick 3");
	EXPECT_TRUE(client_test_logged("[client]: this command is not available on the client"));
	for(const char *line : {"ban 1.2.3.4 5", "unban 1.2.3.4", "bans", "status", "shutdown"})
	{
		// Cleared on each turn, so that every command has to log its own refusal.
		client_test_log().clear();
		exec(line);
		EXPECT_TRUE(client_test_logged("this command is not available on the client")) << line;
	}

	exec("record offline");
	EXPECT_TRUE(client_test_logged("[demorec/record]: client is not online"));
	EXPECT_FALSE(file_exists(save_path("demos/offline.demo")));

	/* connect takes effect in the next frame, port 8303 unless given */
	struct CASE
	{
		const char *address;
		int port; /* 0: refused, the client stays offline */
		// null: the log is not checked
		const char *log;
	};
	// The bad ports sit at the edges: 0 is just below the range, 65536 just above it and would
	// wrap to 0 in 16 bits, and 80a would pass for 80 if parsing stopped at the first non-digit.
	const CASE cases[] = {
		{"127.0.0.1", 8303, "connecting to '127.0.0.1'"},
		{"127.0.0.1:8305", 8305, nullptr},
		{"localhost:8306", 8306, nullptr},
		{"127.0.0.1:0", 0, "is not a port from 1 to 65535"},
		{"127.0.0.1:65536", 0, "is not a port from 1 to 65535"},
		{"127.0.0.1:80a", 0, "is not a port from 1 to 65535"},
		{"no-such-host.invalid:8303", 0, "could not find the address of no-such-host.invalid"},
	};
	for(const CASE &c : cases)
	{
		client_test_log().clear();
		// Put back on each turn, because an accepted address replaces it and the refused rows
		// compare against it.
		str_copy(config.ui_server_address, "box.invalid:8303", sizeof(config.ui_server_address));
		exec(std::string("connect ") + c.address);
		EXPECT_EQ(client_state(), CLIENTSTATE_OFFLINE) << "not before the next frame: " << c.address;
		client_frame();
		if(c.log)
		{
			EXPECT_TRUE(client_test_logged(c.log)) << c.address;
		}
		if(c.port)
		{
			EXPECT_EQ(client_state(), CLIENTSTATE_CONNECTING) << c.address;
			EXPECT_EQ(clc.server_address.port, c.port) << c.address;
			// Only the first byte is compared, which is enough to show that localhost resolved to
			// a loopback address.
			EXPECT_EQ(clc.server_address.ip[0], 127) << c.address;
			/* the menus' address box holds the server being joined */
			EXPECT_STREQ(config.ui_server_address, c.address);
		}
		else
		{
			EXPECT_EQ(client_state(), CLIENTSTATE_OFFLINE) << c.address;
			EXPECT_FALSE(clc.has_server_address) << c.address;
			EXPECT_STREQ(config.ui_server_address, "box.invalid:8303") << "a refused address stays out of the box";
		}
		// Back to offline, which the next row expects to find right after its connect.
		exec("disconnect");
	}

	exec("play demos/none.demo");
	EXPECT_EQ(client_state(), CLIENTSTATE_OFFLINE);

	exec("quit");
	EXPECT_EQ(client_state(), CLIENTSTATE_QUITTING);
	EXPECT_EQ(client_frame(), 0);
}

TEST_F(ClientHarness, ClosingTheWindowEndsTheRecordingAndQuits)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1"}));
	exec("player_name \"leaving player\"");
	exec("connect 127.0.0.1:" + std::to_string(server.port()));
	ASSERT_TRUE(frames_until([] { return client_state() == CLIENTSTATE_ONLINE; }, 15000));
	exec("record leaving");
	ASSERT_TRUE(demorec_isrecording());
	frames_for(500);

	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	// The condition is never true, so the result is false whether the frames end early or the time
	// runs out; the state below tells whether the client quit.
	EXPECT_FALSE(frames_until([] { return false; }, 2000));
	EXPECT_EQ(client_state(), CLIENTSTATE_QUITTING);
	shutdown_now();
	EXPECT_FALSE(demorec_isrecording());
	EXPECT_GT(read_file(save_path("demos/leaving.demo")).size(), (size_t)DEMO_HEADER_SIZE);
	// No disconnect was typed, so the drop comes from quitting itself.
	EXPECT_GE(server.wait_line("client dropped", 3000), 0);

	client_write_settings();
	// The name holds a space, so it must be written in quotes to be read back as one argument.
	EXPECT_NE(read_file(save_path("settings.cfg")).find("player_name \"leaving player\""), std::string::npos);
}
