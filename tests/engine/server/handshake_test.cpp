/* Black-box tests of start-up, the connection handshake and the map
 * download against real server processes. */
#include "blackbox.h"

#include <engine/packer.h>
#include <game/protocol.h>

TEST(ServerStart, PlaysDm1WithTheRealServer)
{
	std::vector<unsigned char> dm1 = read_whole_file(DM1_PATH);
	ASSERT_FALSE(dm1.empty()) << DM1_PATH;

	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_name \"black box\""}));
	EXPECT_GE(server.wait_line("server name is 'black box'", 1000), 0);

	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	EXPECT_EQ(client.map_name, "dm1");
	EXPECT_EQ(client.map_crc, testmap_crc(dm1));
	EXPECT_EQ(client.map_total_size, (int)dm1.size());
	EXPECT_TRUE(client.map_data == dm1);
	ASSERT_FALSE(client.map_chunk_sizes.empty());
	for(size_t i = 0; i + 1 < client.map_chunk_sizes.size(); i++)
		EXPECT_EQ(client.map_chunk_sizes[i], 896);
	EXPECT_EQ(client.map_chunk_sizes.size(), (dm1.size() + 895) / 896);
	EXPECT_GE(server.wait_line("player is ready. cid=0 ip=127.0.0.1", 1000), 0);
	EXPECT_GE(server.wait_line("player has entered the game. cid=0 ip=127.0.0.1", 1000), 0);

	/* 50 ticks a second, a snapshot on every second tick */
	int first_tick = client.snapshot_tick();
	int64_t start = time_get();
	size_t first_snap = client.snaps.size();
	client.run_for(2000);
	double seconds = (double)(time_get() - start) / time_freq();
	double rate = (client.snapshot_tick() - first_tick) / seconds;
	EXPECT_NEAR(rate, 50.0, 6.0);
	ASSERT_GT(client.snaps.size(), first_snap + 30);
	for(size_t i = first_snap; i < client.snaps.size(); i++)
	{
		EXPECT_EQ(client.snaps[i].tick % 2, 0);
		EXPECT_TRUE(client.snaps[i].crc_ok);
	}
	EXPECT_EQ(client.snap_crc_errors, 0);
	EXPECT_EQ(client.state, TESTCLIENT::STATE_INGAME);

	/* start info is answered with "ready to enter" */
	client.send_game(NETMSGTYPE_CL_STARTINFO, MSGFLAG_VITAL | MSGFLAG_FLUSH, [](PACKER *p) {
		packer_add_string(p, "mox", 0);
		packer_add_string(p, "default", 0);
		packer_add_int(p, 0);
		packer_add_int(p, 0);
		packer_add_int(p, 0);
	});
	EXPECT_TRUE(client.run_until(
		[&] { return !client.game_messages.empty() && client.game_messages.back().id == NETMSGTYPE_SV_READYTOENTER; },
		2000));
	EXPECT_FALSE(server.sanitizer_report());
}

TEST(ServerStart, RefusesToStart)
{
	SERVER_PROCESS first;
	ASSERT_TRUE(first.start(SERVER_PROCESS::server_binary(), {}));

	struct
	{
		std::vector<std::string> lines;
		int port;
		const char *log;
	} cases[] = {
		{{"sv_map nosuchmap"}, 0, "failed to load map. mapname='nosuchmap'"},
		{{"sv_map ../maps/dm1"}, 0, "refusing map name '../maps/dm1'"},
		{{"sv_map maps/dm1"}, 0, "failed to load map. mapname='maps/dm1'"},
		{{"sv_map maps\\dm1"}, 0, "refusing map name 'maps\\dm1'"},
		{{"sv_map " + std::string(70, 'a')}, 0, "refusing map name"},
		{{"sv_bindaddr no-such-host.invalid"}, 0, "couldn't resolve bind address 'no-such-host.invalid'"},
		{{}, first.port(), "couldn't open socket. port might already be in use"},
	};
	for(auto &c : cases)
	{
		SERVER_PROCESS server;
		ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), c.lines, c.port, false));
		int status = server.wait_exit(20000);
		EXPECT_NE(status, 0) << c.log;
		EXPECT_NE(status, -1000) << c.log;
		EXPECT_GE(server.wait_line(c.log, 100), 0) << c.log;
		EXPECT_EQ(server.count_lines("[server]: version "), 0) << c.log;
	}
	EXPECT_TRUE(first.running());
}

TEST(ServerHandshake, RefusedInfo)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"password door", "sv_max_clients 4", "sv_reserved_slots 2",
						     "sv_reserved_slots_pass vip"}));

	TESTCLIENT bad_version;
	bad_version.version = "0.4 deadbeef";
	bad_version.password = "door";
	ASSERT_TRUE(bad_version.connect(server.address()));
	EXPECT_EQ(dropped_reason(bad_version),
		"wrong version. server is running '0.5 b67d1f1a1eea234e' and client '0.4 deadbeef'.");

	TESTCLIENT no_password;
	ASSERT_TRUE(no_password.connect(server.address()));
	EXPECT_EQ(dropped_reason(no_password), "wrong password");
	TESTCLIENT wrong_password;
	wrong_password.password = "doo";
	ASSERT_TRUE(wrong_password.connect(server.address()));
	EXPECT_EQ(dropped_reason(wrong_password), "wrong password");

	/* slots 0 and 1 open with the server password, 2 and 3 need the
	 * reserved one (the server password still counts first) */
	TESTCLIENT a, b, c, d, e;
	a.password = b.password = c.password = "door";
	d.password = e.password = "vip";
	ASSERT_TRUE(connect_ingame(a, server));
	ASSERT_TRUE(connect_ingame(b, server));
	ASSERT_TRUE(c.connect(server.address()));
	EXPECT_EQ(dropped_reason(c), "server is full");
	ASSERT_TRUE(d.connect(server.address()));
	EXPECT_EQ(dropped_reason(d), "wrong password");
	EXPECT_GE(server.wait_line("client dropped. cid=2", 1000), 0);

	TESTCLIENT vip;
	vip.password = "door";
	ASSERT_TRUE(vip.connect(server.address()));
	EXPECT_EQ(dropped_reason(vip), "server is full");
	EXPECT_EQ(a.state, TESTCLIENT::STATE_INGAME);
	EXPECT_EQ(b.state, TESTCLIENT::STATE_INGAME);
}

/* Four-byte connects from addresses nobody answers for fill the free
   slots; a real player still gets in, and the one playing stays. */
TEST(ServerHandshake, ForgedConnectsDoNotLockPlayersOut)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_max_clients 3"}));
	TESTCLIENT playing;
	ASSERT_TRUE(connect_ingame(playing, server));
	const unsigned char connect[4] = {NET_PACKETFLAG_CONTROL << 4, 0, 0, NET_CTRLMSG_CONNECT};
	UDP_PEER forged[4];
	for(UDP_PEER &peer : forged)
	{
		ASSERT_TRUE(peer.open("127.0.0.2"));
		ASSERT_TRUE(peer.send(server.address(), connect, sizeof(connect)));
	}
	EXPECT_GE(server.wait_line("slot given to a new connect", 2000), 0);

	TESTCLIENT late;
	ASSERT_TRUE(connect_ingame(late, server));
	EXPECT_EQ(playing.state, TESTCLIENT::STATE_INGAME);
	TESTCLIENT::run_all({&playing, &late}, nullptr, 300);
	EXPECT_EQ(playing.state, TESTCLIENT::STATE_INGAME);
	EXPECT_EQ(late.state, TESTCLIENT::STATE_INGAME);
}

TEST(ServerHandshake, ReservedSlotsOpenWithoutTheirPassword)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_max_clients 2", "sv_reserved_slots 1", "sv_reserved_slots_pass vip"}));
	TESTCLIENT a, b, c;
	ASSERT_TRUE(connect_ingame(a, server));
	ASSERT_TRUE(b.connect(server.address()));
	EXPECT_EQ(dropped_reason(b), "server is full");
	c.password = "vip";
	ASSERT_TRUE(connect_ingame(c, server));

	/* with no reserved password the reserved slots are open to all */
	SERVER_PROCESS open;
	ASSERT_TRUE(start_testserver(open, {"sv_max_clients 2", "sv_reserved_slots 1"}));
	TESTCLIENT x, y;
	ASSERT_TRUE(connect_ingame(x, open));
	ASSERT_TRUE(connect_ingame(y, open));
}

TEST(ServerHandshake, MapDownloadRequests)
{
	/* a map of exactly 3 chunks */
	std::vector<unsigned char> map = testmap_build(3 * 896, 7);
	ASSERT_EQ(map.size(), 3u * 896);
	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/exact.map", map.data(), (int)map.size()));
	ASSERT_TRUE(start_testserver(server, {"sv_map exact", "debug 1"}));

	TESTCLIENT client;
	client.auto_download = 0;
	ASSERT_TRUE(client.connect(server.address()));
	ASSERT_TRUE(wait_state(client, TESTCLIENT::STATE_LOADING));
	EXPECT_EQ(client.map_name, "exact");
	EXPECT_EQ(client.map_crc, testmap_crc(map));

	auto request = [&](int index) {
		size_t before = client.map_chunk_sizes.size();
		client.request_map_chunk(index);
		return client.run_until([&] { return client.map_chunk_sizes.size() > before; }, 1000);
	};
	/* out-of-range indices get nothing, also one that would wrap when
	 * multiplied by the chunk size */
	for(int index : {-1, 4, 4793491, 2147483647, -2147483647 - 1})
		EXPECT_FALSE(request(index)) << index;
	for(int index = 0; index < 3; index++)
		ASSERT_TRUE(request(index));
	EXPECT_EQ(client.map_chunk_sizes, (std::vector<int>{896, 896, 896}));
	EXPECT_TRUE(client.map_data == map);
	/* the chunk behind a map of whole chunks is an empty last one */
	ASSERT_TRUE(request(3));
	EXPECT_EQ(client.map_chunk_sizes.back(), 0);
	EXPECT_GE(server.wait_line("sending chunk 2 with size 896", 1000), 0);

	/* only a client that is downloading is answered */
	client.send_ready();
	client.send_entergame();
	ASSERT_TRUE(client.run_until([&] { return client.snapshot() != nullptr; }, 3000));
	EXPECT_FALSE(request(0));
	EXPECT_EQ(client.state, TESTCLIENT::STATE_INGAME);
	EXPECT_TRUE(server.running());
}

TEST(ServerHandshake, OrderOfStates)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	client.auto_download = 0;
	ASSERT_TRUE(client.connect(server.address()));
	ASSERT_TRUE(wait_state(client, TESTCLIENT::STATE_LOADING));

	/* enter before ready, game messages before ready: ignored */
	client.send_entergame();
	client.send_game(15, MSGFLAG_VITAL | MSGFLAG_FLUSH, [](PACKER *p) {
		packer_add_int(p, 0);
		packer_add_string(p, "early", 0);
	});
	client.run_for(300);
	EXPECT_EQ(server.count_lines("has entered the game"), 0);
	EXPECT_EQ(server.count_lines("[testgame]: message"), 0);
	EXPECT_TRUE(client.snaps.empty());

	client.send_ready();
	ASSERT_GE(server.wait_line("[testgame]: connected cid=0", 2000), 0);
	client.send_game(15, MSGFLAG_VITAL | MSGFLAG_FLUSH, [](PACKER *p) {
		packer_add_int(p, 0);
		packer_add_string(p, "now", 0);
	});
	EXPECT_GE(server.wait_line("[testgame]: message 15 cid=0", 2000), 0);
	EXPECT_TRUE(client.run_until([&] { return !client.game_messages.empty(); }, 2000));
	/* ready twice: the game hears it once */
	client.send_ready();
	client.send_entergame();
	client.send_entergame();
	ASSERT_TRUE(client.run_until([&] { return client.snapshot() != nullptr; }, 3000));
	EXPECT_EQ(server.count_lines("[testgame]: connected cid=0"), 1);
	EXPECT_EQ(server.count_lines("[testgame]: enter cid=0"), 1);

	client.disconnect();
	EXPECT_GE(server.wait_line("[testgame]: drop cid=0", 3000), 0);
}

TEST(ServerHandshake, MapChange)
{
	std::vector<unsigned char> other = testmap_build(5000, 3);
	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/other.map", other.data(), (int)other.size()));
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password admin"}));

	TESTCLIENT admin, waiting;
	ASSERT_TRUE(connect_ingame(admin, server));
	ASSERT_TRUE(rcon_login(admin, "admin"));
	/* a client still in auth: connected, its info not yet sent */
	waiting.auto_info = 0;
	ASSERT_TRUE(waiting.connect(server.address()));
	ASSERT_TRUE(waiting.run_until([&] { return waiting.connected(); }, 3000));

	/* the same map again: everyone past the info starts over at tick 0,
	 * and the new ticks are taken though they are below the old ones */
	ASSERT_TRUE(TESTCLIENT::run_all({&admin, &waiting}, [&] { return admin.snapshot_tick() > 150; }, 5000));
	int before = admin.sysmsg_counts[SYSMSG_MAP_CHANGE];
	admin.send_rcon("sv_map_reload 1");
	ASSERT_TRUE(TESTCLIENT::run_all({&admin, &waiting},
		[&] { return admin.sysmsg_counts[SYSMSG_MAP_CHANGE] > before && admin.state == TESTCLIENT::STATE_INGAME; },
		5000));
	size_t reloaded = admin.snaps.size();
	ASSERT_TRUE(admin.run_until([&] { return admin.snapshot_tick() >= 0 && admin.snapshot_tick() < 50; }, 3000));
	admin.run_for(500);
	ASSERT_GT(admin.snaps.size(), reloaded + 5);
	for(size_t i = reloaded; i < admin.snaps.size(); i++)
	{
		EXPECT_LT(admin.snaps[i].tick, 150);
		EXPECT_TRUE(admin.snaps[i].crc_ok);
	}
	EXPECT_EQ(admin.snap_missing_base, 0);
	/* acknowledged again: deltas against the new ticks */
	EXPECT_GE(admin.snaps.back().delta_tick, 0);
	EXPECT_EQ(waiting.sysmsg_counts[SYSMSG_MAP_CHANGE], 0);
	EXPECT_GE(server.wait_line("[testgame]: shutdown", 100), 0);

	/* a failed change keeps the map and sv_map */
	EXPECT_TRUE(rcon_expect(admin, "sv_map nosuchmap", "failed to load map. mapname='nosuchmap'"));
	EXPECT_TRUE(rcon_expect(admin, "sv_map", "Value: dm1"));
	EXPECT_TRUE(rcon_expect(admin, "sv_map ../other", "refusing map name '../other'"));
	EXPECT_TRUE(rcon_expect(admin, "sv_map", "Value: dm1"));

	/* an info taken in the same pass as a change that will fail is told
	 * the map that runs, not the one asked for */
	TESTCLIENT late;
	late.auto_info = 0;
	ASSERT_TRUE(late.connect(server.address()));
	ASSERT_TRUE(late.run_until([&] { return late.connected(); }, 3000));
	admin.send_rcon("sv_map nosuchmap");
	late.send_info();
	ASSERT_TRUE(TESTCLIENT::run_all({&admin, &late}, [&] { return late.state == TESTCLIENT::STATE_INGAME; }, 5000));
	EXPECT_EQ(late.map_name, "dm1");
	EXPECT_TRUE(late.map_ok);
	late.disconnect();

	/* a real change: the new map downloads */
	admin.send_rcon("sv_map other");
	ASSERT_TRUE(admin.run_until([&] { return admin.map_name == "other" && admin.state == TESTCLIENT::STATE_INGAME; },
		5000));
	EXPECT_TRUE(admin.map_data == other);
	EXPECT_TRUE(admin.map_ok);

	/* the waiting client gets the new map once its info passes */
	waiting.send_info();
	ASSERT_TRUE(waiting.run_until([&] { return waiting.state == TESTCLIENT::STATE_INGAME; }, 5000));
	EXPECT_EQ(waiting.map_name, "other");
	EXPECT_EQ(waiting.sysmsg_counts[SYSMSG_MAP_CHANGE], 1);
}

TEST(ServerHandshake, PingAndStrangeMessages)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	client.send_sys(SYSMSG_PING, 0);
	EXPECT_TRUE(client.run_until([&] { return client.ping_replies == 1; }, 2000));

	/* a flood of unknown system messages: a few report lines, not one each */
	for(int i = 0; i < 200; i++)
		client.send_sys(30 + i % 3, MSGFLAG_VITAL, [](PACKER *p) { packer_add_raw(p, "\x01\xab", 2); });
	client.send_sys(SYSMSG_PING, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	ASSERT_TRUE(client.run_until([&] { return client.ping_replies == 2; }, 3000));
	EXPECT_GE(server.wait_line("strange message cid=0 msg=30 data_size=3", 1000), 0);
	EXPECT_GE(server.wait_line("3D 01 AB ", 1000), 0);
	EXPECT_LE(server.count_lines("strange message cid=0"), 3);
	/* a second later the next one reports what was held back */
	client.run_for(1100);
	client.send_sys(33, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	EXPECT_GE(server.wait_line("strange messages of cid=0 were not logged", 2000), 0);
	EXPECT_EQ(client.state, TESTCLIENT::STATE_INGAME);
}
