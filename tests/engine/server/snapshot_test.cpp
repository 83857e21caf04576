/* Black-box tests of per-client snapshots and of input storage: rates,
 * delta bases, parts, and the timing answers. */
#include "blackbox.h"

#include <support/testgame.h>

#include <limits.h>
#include <signal.h>

/* Snapshots received from index from on. */
static std::vector<TESTCLIENT::SNAP_RECORD> snaps_from(const TESTCLIENT &client, size_t from)
{
	return std::vector<TESTCLIENT::SNAP_RECORD>(client.snaps.begin() + from, client.snaps.end());
}

TEST(ServerSnapshots, RateInitUntilAcknowledged)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"tg_items 5"}));
	TESTCLIENT client;
	client.ack_mode = TESTCLIENT::ACK_NONE;
	ASSERT_TRUE(connect_ingame(client, server));
	client.run_for(1500);
	ASSERT_GE(client.snaps.size(), 5u);
	for(auto &s : client.snaps)
	{
		EXPECT_EQ(s.tick % 10, 0) << s.tick;
		EXPECT_EQ(s.delta_tick, -1) << s.tick; /* a full snapshot every time */
		EXPECT_TRUE(s.crc_ok);
		EXPECT_EQ(s.num_items, 2 + 5);
	}
	EXPECT_LE(client.snaps.size(), 11u);
}

TEST(ServerSnapshots, RateFullAgainstTheAcknowledgedTick)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"tg_items 20"}));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	client.run_for(300);
	size_t from = client.snaps.size();
	client.run_for(1000);
	std::vector<TESTCLIENT::SNAP_RECORD> snaps = snaps_from(client, from);
	ASSERT_GE(snaps.size(), 20u);
	int previous_tick = -1;
	for(auto &s : snaps)
	{
		EXPECT_EQ(s.tick % 2, 0);
		EXPECT_EQ(s.msg, SYSMSG_SNAPSINGLE);
		EXPECT_GE(s.delta_tick, 0) << s.tick;
		EXPECT_LT(s.delta_tick, s.tick);
		EXPECT_GT(s.tick - s.delta_tick, 0);
		EXPECT_LT(s.tick - s.delta_tick, 50);
		if(previous_tick >= 0)
		{
			EXPECT_GT(s.tick, previous_tick);
		}
		previous_tick = s.tick;
		EXPECT_TRUE(s.crc_ok);
	}
	EXPECT_EQ(client.snap_crc_errors, 0);
	EXPECT_EQ(client.snap_missing_base, 0);
	EXPECT_EQ(client.snap_unpack_errors, 0);
}

TEST(ServerSnapshots, HighBandwidthSnapsEveryTick)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_high_bandwidth 1"}));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	client.run_for(300);
	size_t from = client.snaps.size();
	client.run_for(1000);
	std::vector<TESTCLIENT::SNAP_RECORD> snaps = snaps_from(client, from);
	int odd = 0;
	for(auto &s : snaps)
		odd += s.tick % 2;
	EXPECT_GE(snaps.size(), 40u);
	EXPECT_GE(odd, 15);
}

TEST(ServerSnapshots, EmptyDeltaAndParts)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"tg_changing 0", "sv_rcon_password admin"}));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	client.run_for(500);
	size_t from = client.snaps.size();
	client.run_for(500);
	std::vector<TESTCLIENT::SNAP_RECORD> snaps = snaps_from(client, from);
	ASSERT_GE(snaps.size(), 5u);
	for(auto &s : snaps)
	{
		EXPECT_EQ(s.msg, SYSMSG_SNAPEMPTY);
		EXPECT_GE(s.delta_tick, 0);
		EXPECT_EQ(s.num_items, 2);
	}

	/* a big world goes in several parts of 900 bytes */
	ASSERT_TRUE(rcon_login(client, "admin"));
	client.send_rcon("tg_changing 1");
	client.send_rcon("tg_items 600");
	ASSERT_TRUE(client.run_until([&] { return !client.snaps.empty() && client.snaps.back().num_items == 602; }, 3000));
	from = client.snaps.size();
	client.run_for(1000);
	snaps = snaps_from(client, from);
	ASSERT_GE(snaps.size(), 10u);
	for(auto &s : snaps)
	{
		EXPECT_EQ(s.msg, SYSMSG_SNAP);
		EXPECT_GT(s.num_parts, 1);
		EXPECT_EQ(s.num_parts, (s.compressed_size + 899) / 900);
		EXPECT_TRUE(s.crc_ok);
		EXPECT_EQ(s.num_items, 602);
	}
	const int *item = client.find_item(TG_ITEM_WORLD, 599, nullptr);
	ASSERT_NE(item, nullptr);
	EXPECT_EQ(item[0], 599 * 1000 + client.snapshot_tick());
	EXPECT_EQ(client.snap_crc_errors, 0);
}

TEST(ServerSnapshots, RecoverAfterTheAckLeftTheStorage)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	client.run_for(500);
	/* the client goes quiet: its last acknowledged tick ages */
	client.send_inputs = 0;
	int acked = client.last_sent_ack;
	ASSERT_GT(acked, 0);
	size_t from = client.snaps.size();
	client.run_for(6000);
	std::vector<TESTCLIENT::SNAP_RECORD> snaps = snaps_from(client, from);
	int against_ack = 0, recovering = 0;
	for(auto &s : snaps)
	{
		if(s.tick <= acked + 150)
		{
			EXPECT_EQ(s.delta_tick, acked) << s.tick;
			against_ack++;
		}
		else
		{
			/* the pass that finds the base gone sends a full snapshot at
			 * once, then one a second follows */
			if(recovering)
			{
				EXPECT_EQ(s.tick % 50, 0) << s.tick;
			}
			EXPECT_EQ(s.delta_tick, -1) << s.tick;
			recovering++;
		}
		EXPECT_TRUE(s.crc_ok);
	}
	EXPECT_GE(against_ack, 60);
	EXPECT_GE(recovering, 3);
	EXPECT_LE(recovering, 7);

	/* acknowledging again brings the full rate back */
	client.send_inputs = 1;
	from = client.snaps.size();
	client.run_for(1000);
	snaps = snaps_from(client, from);
	EXPECT_GE(snaps.size(), 15u);
}

TEST(ServerInput, StorageAndTiming)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	client.send_inputs = 0;
	ASSERT_TRUE(connect_ingame(client, server));
	ASSERT_TRUE(client.run_until([&] { return client.snapshot_tick() > 60; }, 3000));
	int tick = client.snapshot_tick();

	auto timing_for = [&](int target) -> const TESTCLIENT::TIMING_RECORD * {
		for(auto &t : client.timings)
		{
			if(t.tick == target)
				return &t;
		}
		return nullptr;
	};
	auto predicted = [&]() {
		const int *item = client.find_item(TG_ITEM_INPUT, 0);
		return item ? std::vector<int>(item, item + 3) : std::vector<int>();
	};

	/* a tick that already ran: stored for the next one, answered late */
	int late[10] = {777, 778};
	client.send_input(tick, tick - 20, 40, late);
	ASSERT_TRUE(client.run_until([&] { return timing_for(tick - 20) != nullptr; }, 2000));
	EXPECT_LT(timing_for(tick - 20)->time_left, -300);
	ASSERT_TRUE(client.run_until([&] { return predicted().size() == 3 && predicted()[1] == 777; }, 2000));
	EXPECT_GT(predicted()[0], tick);
	EXPECT_EQ(predicted()[2], 778);

	/* a tick ahead: answered early, applied at that tick */
	int target = client.snapshot_tick() + 25;
	int early[10] = {555, 556};
	client.send_input(client.snapshot_tick(), target, 40, early);
	ASSERT_TRUE(client.run_until([&] { return timing_for(target) != nullptr; }, 2000));
	EXPECT_GT(timing_for(target)->time_left, 200);
	EXPECT_LT(timing_for(target)->time_left, 600);
	ASSERT_TRUE(client.run_until([&] { return predicted().size() == 3 && predicted()[1] == 555; }, 2000));
	EXPECT_EQ(predicted()[0], target);

	/* an older target than the newest gets no timing answer */
	size_t timings = client.timings.size();
	client.send_input(client.snapshot_tick(), target - 5, 40, early);
	client.run_for(200);
	EXPECT_EQ(client.timings.size(), timings);

	/* a target at the end of the tick range: the answer saturates */
	client.send_input(client.snapshot_tick(), INT_MAX, 40, early);
	ASSERT_TRUE(client.run_until([&] { return timing_for(INT_MAX) != nullptr; }, 2000));
	EXPECT_EQ(timing_for(INT_MAX)->time_left, INT_MAX);
	EXPECT_TRUE(server.running());
	EXPECT_FALSE(server.sanitizer_report());
}

TEST(ServerInput, BadSizesKeepOnlyTheAck)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	client.ack_mode = TESTCLIENT::ACK_NONE;
	client.send_inputs = 0;
	ASSERT_TRUE(connect_ingame(client, server));
	/* still at rate init */
	client.run_for(400);
	for(auto &s : client.snaps)
		EXPECT_EQ(s.tick % 10, 0);

	int tick = client.snapshot_tick();
	int sizes[] = {-4, -2147483647 - 1, 513, 516, 4096};
	int target = tick + 1000;
	for(int size : sizes)
		client.send_input(tick, target++, size);
	/* inputs too big to carry: only their acknowledged tick counts, as the
	 * base of the next deltas; the rate stays init */
	size_t from = client.snaps.size();
	client.run_for(600);
	EXPECT_TRUE(client.timings.empty());
	std::vector<TESTCLIENT::SNAP_RECORD> snaps = snaps_from(client, from);
	int against_ack = 0;
	for(auto &s : snaps)
	{
		EXPECT_EQ(s.tick % 10, 0);
		against_ack += s.delta_tick == tick;
	}
	EXPECT_GE(against_ack, 2);
	EXPECT_EQ(snaps.back().delta_tick, tick);
	/* nothing reached the game */
	const int *own = client.find_item(TG_ITEM_OWN, 0);
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own[3], 0);

	/* the largest input that fits is taken */
	client.send_input(tick, target, 512);
	ASSERT_TRUE(client.run_until([&] { return !client.timings.empty(); }, 2000));
	ASSERT_TRUE(client.run_until(
		[&] { return client.find_item(TG_ITEM_OWN, 0) && client.find_item(TG_ITEM_OWN, 0)[3] == 1; }, 2000));
}

TEST(ServerLoop, MissedTicksRunBackToBackWithTheirInputs)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	client.send_inputs = 0;
	ASSERT_TRUE(connect_ingame(client, server));

	/* one input for each of 40 coming ticks, all stored before the stall */
	int tick = client.snapshot_tick();
	int first = tick + 10, last = tick + 49;
	for(int t = first; t <= last; t++)
	{
		int data[10] = {1000 + t, t};
		client.send_input(tick, t, 40, data);
	}
	ASSERT_TRUE(client.run_until([&] { return client.timings.size() == 40; }, 2000));
	int before = client.snapshot_tick();
	size_t from = client.snaps.size();

	/* the server stands still for 1.5 s (75 ticks) */
	struct RESUME
	{
		int pid;
		~RESUME() { kill(pid, SIGCONT); }
	} resume = {server.pid()};
	ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
	thread_sleep(1500);
	kill(server.pid(), SIGCONT);

	/* its first pass runs every missed tick before the next snapshot */
	ASSERT_TRUE(client.run_until([&] { return client.snaps.size() > from; }, 2000));
	EXPECT_GE(client.snaps[from].tick, before + 60);
	/* each of them with its own input */
	ASSERT_TRUE(client.run_until([&] { return client.snapshot_tick() > last; }, 2000));
	const int *own = client.find_item(TG_ITEM_OWN, 0);
	const int *input = client.find_item(TG_ITEM_INPUT, 0);
	ASSERT_NE(own, nullptr);
	ASSERT_NE(input, nullptr);
	EXPECT_EQ(own[2], 40);
	EXPECT_EQ(input[0], last);
	EXPECT_EQ(input[1], 1000 + last);
	EXPECT_EQ(input[2], last);
}
