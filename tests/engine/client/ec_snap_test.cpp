/* Snapshot reception, the smoothed clocks and the input ring, on a fake
 * clock: messages are packed as a server packs them and handed to the
 * client's packet handler with an explicit time. */
#include "client_test_env.h"

#include <engine/client/ec_client.h>
#include <engine/compression.h>
#include <engine/packer.h>

#include <functional>
#include <vector>

namespace
{

/* The game client's commands and components exist once per process; its
 * hooks run on every state change and snapshot. */
void game_console_init_once()
{
	static bool done = false;
	if(!done)
	{
		modc_console_init();
		done = true;
	}
}

class ClientSnap : public ::testing::Test
{
public:
	void SetUp() override
	{
		client_test_setup(client_test_name().c_str());
		game_console_init_once();
		cls_reset();
		clc_reset();
		cls.state = CLIENTSTATE_LOADING;
	}
	void TearDown() override
	{
		clc_reset();
		cls_reset();
	}

	/* One system message through client_process_packet. */
	void deliver(int msg, const std::function<void()> &fill, int64_t now)
	{
		msg_pack_start_system(msg, 0);
		fill();
		msg_pack_end();
		const MSG_INFO *info = msg_get_info();
		ASSERT_NE(info, nullptr);
		std::vector<unsigned char> bytes(info->data, info->data + info->size);
		NET_CHUNK chunk = {};
		chunk.client_id = 0;
		chunk.data = bytes.data();
		chunk.data_size = (int)bytes.size();
		client_process_packet(&chunk, now);
	}

	/* A snapshot of count items with noisy data, packed as a delta against
	 * the empty snapshot: its compressed bytes and crc. */
	static std::vector<unsigned char> make_snapshot(int count, unsigned *crc, int seed = 1)
	{
		static SNAP_BUILDER builder;
		snapbuild_init(&builder);
		unsigned x = (unsigned)seed * 2654435761u;
		for(int i = 0; i < count; i++)
		{
			int *data = (int *)snapbuild_new_item(&builder, 30, i, 40);
			for(int k = 0; k < 10; k++)
			{
				x = x * 1103515245u + 12345u;
				data[k] = (int)(x >> 1);
			}
		}
		static unsigned char snap[SNAPSHOT_MAX_SIZE];
		snapbuild_finish(&builder, snap);
		*crc = snapshot_crc((SNAPSHOT *)snap);
		static SNAPSHOT empty = {0, 0};
		static unsigned char delta[SNAPSHOT_DELTA_MAX_SIZE];
		int delta_size = snapshot_create_delta(&empty, (SNAPSHOT *)snap, delta);
		std::vector<unsigned char> packed(intpack_max_size(delta_size));
		packed.resize(intpack_compress(delta, delta_size, packed.data()));
		return packed;
	}

	void send_part(int tick, int delta_tick, int num_parts, int part, unsigned crc, const unsigned char *data,
		int size, int64_t now)
	{
		deliver(
			SYSMSG_SNAP,
			[&] {
				msg_pack_int(tick);
				msg_pack_int(tick - delta_tick);
				msg_pack_int(num_parts);
				msg_pack_int(part);
				msg_pack_int((int)crc);
				msg_pack_int(size);
				msg_pack_raw(data, size);
			},
			now);
	}

	void send_single(int tick, int delta_tick, unsigned crc, const std::vector<unsigned char> &data, int64_t now)
	{
		deliver(
			SYSMSG_SNAPSINGLE,
			[&] {
				msg_pack_int(tick);
				msg_pack_int(tick - delta_tick);
				msg_pack_int((int)crc);
				msg_pack_int((int)data.size());
				msg_pack_raw(data.data(), (int)data.size());
			},
			now);
	}

	void send_empty(int tick, int delta_tick, int64_t now)
	{
		deliver(
			SYSMSG_SNAPEMPTY,
			[&] {
				msg_pack_int(tick);
				msg_pack_int(tick - delta_tick);
			},
			now);
	}

	static bool stored(int tick) { return snapstorage_get(&clc.snapshot_storage, tick, nullptr, nullptr, nullptr) >= 0; }

	static int num_stored()
	{
		int n = 0;
		for(SNAP_HOLDER *h = clc.snapshot_storage.first; h; h = h->next)
			n++;
		return n;
	}

	int64_t ms(int64_t m) { return m * time_freq() / 1000; }
};

} // namespace

TEST_F(ClientSnap, SmoothClockSpikesAreIgnoredUntilTheyAreATrend)
{
	SMOOTHTIME st;
	GRAPH graph;
	graph_init(&graph, -150, 150);
	int64_t now = 1000 * time_freq();
	st_init(&st, now, now);

	/* three answers 60 ms late: two spikes pass, the third is a trend */
	int64_t target = now + ms(60);
	st_update(&st, &graph, target, -60, 1, now);
	EXPECT_EQ(st.spikecounter, 5);
	EXPECT_EQ(st.target, now);
	EXPECT_FLOAT_EQ(graph.colors[graph.index][1], 1.0f); /* yellow */
	st_update(&st, &graph, target, -60, 1, now);
	EXPECT_EQ(st.spikecounter, 10);
	EXPECT_EQ(st.target, now);
	st_update(&st, &graph, target, -60, 1, now);
	EXPECT_EQ(st.spikecounter, 15);
	EXPECT_EQ(st.target, target);
	EXPECT_FLOAT_EQ(st.adjustspeed[1], 0.6f);
	EXPECT_FLOAT_EQ(st.adjustspeed[0], 0.3f);
	EXPECT_FLOAT_EQ(graph.colors[graph.index][1], 0.0f); /* red */

	/* a slightly late answer is no spike and doubles the chosen speed */
	st_update(&st, &graph, target, -20, 0, now);
	EXPECT_EQ(st.spikecounter, 15);
	EXPECT_FLOAT_EQ(st.adjustspeed[0], 0.6f);

	/* on time: the counter drops, the speed decays to its floor of 2 */
	st.adjustspeed[1] = 2.0f;
	st_update(&st, &graph, target, 5, 1, now);
	EXPECT_EQ(st.spikecounter, 14);
	EXPECT_FLOAT_EQ(st.adjustspeed[1], 2.0f);
	st.adjustspeed[1] = 10.0f;
	st_update(&st, &graph, target, 0, 1, now);
	EXPECT_FLOAT_EQ(st.adjustspeed[1], 9.5f);

	/* doubling stops at 30 */
	st.adjustspeed[0] = 40.0f;
	st_update(&st, &graph, target, -10, 0, now);
	EXPECT_FLOAT_EQ(st.adjustspeed[0], 40.0f);
	st.spikecounter = 48;
	st_update(&st, &graph, target, -100, 0, now);
	EXPECT_EQ(st.spikecounter, 50);
}

TEST_F(ClientSnap, SmoothClockSlidesTowardsItsTargetWithTheSpeedOfItsDirection)
{
	SMOOTHTIME st;
	int64_t now = 5000 * time_freq();
	st_init(&st, now, now);
	st.adjustspeed[0] = 1.0f; /* target behind */
	st.adjustspeed[1] = 4.0f; /* target ahead */

	struct CASE
	{
		int64_t target_offset_ms;
		int64_t elapsed_ms;
		int64_t expected_offset_ms; /* from now + elapsed */
	};
	const CASE cases[] = {
		{100, 0, 0},      /* nothing elapsed: still the old value */
		{100, 125, 50},   /* ahead, speed 4: half way after 1/8 s */
		{100, 250, 100},  /* ahead: reached after 1/4 s, never passed */
		{100, 2000, 100},
		{-100, 500, -50}, /* behind, speed 1: half way after 1/2 s */
		{-100, 1000, -100},
	};
	for(const CASE &c : cases)
	{
		SMOOTHTIME clock = st;
		st_update_int(&clock, now + ms(c.target_offset_ms), now);
		int64_t at = now + ms(c.elapsed_ms);
		int64_t got = st_get(&clock, at) - at;
		EXPECT_NEAR((double)got, (double)ms(c.expected_offset_ms), (double)ms(1))
			<< "target " << c.target_offset_ms << " ms, after " << c.elapsed_ms << " ms";
	}

	/* far into the run the ticks stay exact: no float rounding of the base */
	int64_t late = (int64_t)1 << 50;
	st_init(&st, late, late);
	EXPECT_EQ(st_get(&st, late + 12345), late + 12345);
}

TEST_F(ClientSnap, InputTimingMovesThePredictionTarget)
{
	int64_t now = 100 * time_freq();
	st_init(&clc.predicted_time, now, now);
	clc.inputs[7].tick = 100;
	clc.inputs[7].predicted_time = now;
	clc.inputs[7].time = now;

	/* 40 ms early: the target moves back by 40 - 10 (the margin) = 30 ms */
	deliver(
		SYSMSG_INPUTTIMING,
		[] {
			msg_pack_int(100);
			msg_pack_int(40);
		},
		now);
	EXPECT_NEAR((double)clc.predicted_time.target, (double)(now - ms(30)), 2.0);

	/* an answer for a tick never sent changes nothing */
	int64_t before = clc.predicted_time.target;
	deliver(
		SYSMSG_INPUTTIMING,
		[] {
			msg_pack_int(555);
			msg_pack_int(-200);
		},
		now);
	EXPECT_EQ(clc.predicted_time.target, before);
}

TEST_F(ClientSnap, PartsAssembleInAnyOrderAndANewerTickEndsAnIncompleteOne)
{
	unsigned crc;
	std::vector<unsigned char> data = make_snapshot(45, &crc);
	ASSERT_GT(data.size(), 2u * SNAP_PART_SIZE);
	ASSERT_LE(data.size(), 3u * SNAP_PART_SIZE);
	int last = (int)data.size() - 2 * SNAP_PART_SIZE;
	int64_t now = time_freq();

	send_part(10, -1, 3, 2, crc, &data[2 * SNAP_PART_SIZE], last, now);
	send_part(10, -1, 3, 0, crc, &data[0], SNAP_PART_SIZE, now);
	EXPECT_FALSE(stored(10));
	send_part(10, -1, 3, 1, crc, &data[SNAP_PART_SIZE], SNAP_PART_SIZE, now);
	EXPECT_TRUE(stored(10));
	EXPECT_EQ(clc.ack_game_tick, 10);
	EXPECT_EQ(clc.recived_snapshots, 1);

	/* tick 12 is cut short by tick 13; its missing part comes too late */
	send_part(12, -1, 3, 0, crc, &data[0], SNAP_PART_SIZE, now);
	send_part(12, -1, 3, 1, crc, &data[SNAP_PART_SIZE], SNAP_PART_SIZE, now);
	send_part(13, -1, 3, 0, crc, &data[0], SNAP_PART_SIZE, now);
	send_part(12, -1, 3, 2, crc, &data[2 * SNAP_PART_SIZE], last, now);
	EXPECT_FALSE(stored(12));
	send_part(13, -1, 3, 2, crc, &data[2 * SNAP_PART_SIZE], last, now);
	send_part(13, -1, 3, 1, crc, &data[SNAP_PART_SIZE], SNAP_PART_SIZE, now);
	EXPECT_TRUE(stored(13));

	/* the second snapshot starts the clocks and the online state */
	EXPECT_EQ(cls.state, CLIENTSTATE_ONLINE);
	EXPECT_FLOAT_EQ(clc.predicted_time.adjustspeed[1], 1000.0f);
	EXPECT_EQ(clc.snapshots[SNAP_PREV]->tick, 10);
	EXPECT_EQ(clc.snapshots[SNAP_CURRENT]->tick, 13);
	EXPECT_EQ(snap_num_items(SNAP_CURRENT), 45);
	SNAP_ITEM item;
	snap_get_item(SNAP_CURRENT, 5, &item);
	EXPECT_EQ(item.type, 30);
	EXPECT_EQ(item.id, 5);
	EXPECT_EQ(item.datasize, 40);
	EXPECT_NE(snap_find_item(SNAP_PREV, 30, 44), nullptr);
	EXPECT_EQ(snap_find_item(SNAP_PREV, 30, 45), nullptr);

	/* the game's copy may change; the delta base stays */
	snap_invalidate_item(SNAP_CURRENT, 0);
	EXPECT_EQ(snap_find_item(SNAP_CURRENT, 30, 0), nullptr);
	SNAPSHOT *base;
	snapstorage_get(&clc.snapshot_storage, 13, nullptr, &base, nullptr);
	EXPECT_EQ(snapshot_get_item_index(base, (30 << 16) | 0), 0);
}

TEST_F(ClientSnap, MalformedPartsDropTheTick)
{
	unsigned crc;
	std::vector<unsigned char> data = make_snapshot(45, &crc);
	int last = (int)data.size() - 2 * SNAP_PART_SIZE;
	int64_t now = time_freq();
	const unsigned char *p0 = &data[0], *p1 = &data[SNAP_PART_SIZE], *p2 = &data[2 * SNAP_PART_SIZE];

	struct CASE
	{
		const char *what;
		std::function<void(ClientSnap *, int tick)> send;
	};
	const CASE cases[] = {
		{"part count 0", [&](ClientSnap *t, int tick) { t->send_part(tick, -1, 0, 0, crc, p0, SNAP_PART_SIZE, now); }},
		{"part count 32",
			[&](ClientSnap *t, int tick) {
				for(int i = 0; i < 32; i++)
					t->send_part(tick, -1, 32, i, crc, p0, i == 31 ? 10 : SNAP_PART_SIZE, now);
			}},
		{"index past the count",
			[&](ClientSnap *t, int tick) {
				t->send_part(tick, -1, 3, 0, crc, p0, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 1, crc, p1, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 3, crc, p2, last, now);
			}},
		{"a short part before the last",
			[&](ClientSnap *t, int tick) {
				t->send_part(tick, -1, 3, 0, crc, p0, SNAP_PART_SIZE - 1, now);
				t->send_part(tick, -1, 3, 1, crc, p1, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 2, crc, p2, last, now);
			}},
		{"a last part over 900 bytes",
			[&](ClientSnap *t, int tick) {
				std::vector<unsigned char> big(SNAP_PART_SIZE + 1, 0);
				t->send_part(tick, -1, 3, 0, crc, p0, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 1, crc, p1, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 2, crc, big.data(), (int)big.size(), now);
			}},
		{"parts that disagree on the count",
			[&](ClientSnap *t, int tick) {
				t->send_part(tick, -1, 3, 0, crc, p0, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 4, 1, crc, p1, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 2, crc, p2, last, now);
			}},
		{"parts that disagree on the crc",
			[&](ClientSnap *t, int tick) {
				t->send_part(tick, -1, 3, 0, crc, p0, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 1, crc + 1, p1, SNAP_PART_SIZE, now);
				t->send_part(tick, -1, 3, 2, crc, p2, last, now);
			}},
		{"a size past the bytes sent",
			[&](ClientSnap *t, int tick) {
				t->deliver(
					SYSMSG_SNAPSINGLE,
					[&] {
						msg_pack_int(tick);
						msg_pack_int(tick + 1);
						msg_pack_int((int)crc);
						msg_pack_int(500);
						msg_pack_raw(p0, 20);
					},
					now);
			}},
		{"a delta distance that overflows",
			[&](ClientSnap *t, int tick) {
				t->deliver(
					SYSMSG_SNAPEMPTY,
					[&] {
						msg_pack_int(tick);
						msg_pack_int(-2147483647 - 1);
					},
					now);
			}},
	};
	int tick = 100;
	for(const CASE &c : cases)
	{
		tick += 10;
		c.send(this, tick);
		EXPECT_FALSE(stored(tick)) << c.what;
		EXPECT_EQ(clc.recived_snapshots, 0) << c.what;
	}

	/* nothing is taken while connecting */
	cls.state = CLIENTSTATE_CONNECTING;
	send_single(500, -1, 0, {}, now);
	EXPECT_FALSE(stored(500));
}

TEST_F(ClientSnap, ChecksumFailuresAndMissingBasesAskForAFullSnapshot)
{
	unsigned crc;
	std::vector<unsigned char> data = make_snapshot(5, &crc);
	int64_t now = time_freq();
	send_single(10, -1, crc, data, now);
	ASSERT_EQ(clc.ack_game_tick, 10);

	/* ten failures keep the acknowledged tick, the eleventh asks anew */
	for(int i = 1; i <= 10; i++)
		send_single(10 + i, -1, crc + 1, data, now);
	EXPECT_EQ(clc.snapcrcerrors, 10);
	EXPECT_EQ(clc.ack_game_tick, 10);
	send_single(21, -1, crc + 1, data, now);
	EXPECT_EQ(clc.snapcrcerrors, 0);
	EXPECT_EQ(clc.ack_game_tick, -1);
	EXPECT_FALSE(stored(21));

	/* a good one counts down again; SNAPEMPTY carries no checksum */
	clc.snapcrcerrors = 3;
	send_single(30, -1, crc, data, now);
	EXPECT_EQ(clc.snapcrcerrors, 2);
	send_empty(31, 30, now);
	EXPECT_TRUE(stored(31));
	EXPECT_EQ(clc.ack_game_tick, 31);

	/* a base the client does not have */
	send_empty(40, 35, now);
	EXPECT_FALSE(stored(40));
	EXPECT_EQ(clc.ack_game_tick, -1);
}

TEST_F(ClientSnap, StorageStaysBoundedWhenTheServerNamesAnAncientBase)
{
	unsigned crc;
	std::vector<unsigned char> data = make_snapshot(3, &crc);
	int64_t now = time_freq();
	send_single(1, -1, crc, data, now);
	/* every later snapshot names tick 1 as its base, as long as it exists */
	for(int tick = 2; tick < 600; tick++)
	{
		now += time_freq() / SERVER_TICK_SPEED;
		if(stored(1))
			send_empty(tick, 1, now);
		else
			send_single(tick, -1, crc, data, now);
		if(clc.recived_snapshots > 2)
			client_update_ticks(now);
	}
	/* the two shown snapshots stay; the rest is bounded by the window */
	EXPECT_LE(num_stored(), CLIENT_SNAP_STORAGE_TICKS + 3);
	EXPECT_NE(clc.snapshots[SNAP_CURRENT], nullptr);
	EXPECT_TRUE(stored(clc.snapshots[SNAP_PREV]->tick));
}

TEST_F(ClientSnap, SnapshotsOfTheGameBeforeTheSecondArrival)
{
	EXPECT_EQ(snap_num_items(SNAP_PREV), 0);
	EXPECT_EQ(snap_find_item(SNAP_PREV, 30, 0), nullptr);
	SNAP_ITEM item;
	EXPECT_DEATH(snap_get_item(2, 0, &item), "invalid snapid");
}

TEST_F(ClientSnap, SentInputForATickIsTheNewestNotAfterIt)
{
	const int ticks[] = {98, 99, 101};
	for(int i = 0; i < 3; i++)
	{
		clc.inputs[i].tick = ticks[i];
		clc.inputs[i].data[0] = ticks[i];
	}
	ASSERT_NE(client_get_input(100), nullptr);
	EXPECT_EQ(client_get_input(100)[0], 99);
	EXPECT_EQ(client_get_input(101)[0], 101);
	EXPECT_EQ(client_get_input(97), nullptr);

	/* entering the game empties the ring and asks for a full snapshot */
	clc.ack_game_tick = 1234;
	client_on_enter_game();
	EXPECT_EQ(client_get_input(1000), nullptr);
	EXPECT_EQ(clc.ack_game_tick, -1);
}

TEST_F(ClientSnap, FrameSwitchesSnapshotsAsTheGameClockPassesThem)
{
	unsigned crc;
	std::vector<unsigned char> data = make_snapshot(3, &crc);
	int64_t now = 1000 * time_freq();
	/* snapshots of ticks 100..104 arrive at once */
	for(int tick = 100; tick <= 104; tick++)
		send_single(tick, -1, crc, data, now);
	ASSERT_EQ(clc.recived_snapshots, 5);
	ASSERT_EQ(clc.current_tick, 101);

	/* the game clock starts one tick before the second: 100 */
	int64_t later = now + ms(50);
	client_update_ticks(later);
	EXPECT_GE(clc.current_tick, 102);
	EXPECT_EQ(clc.prev_tick, clc.current_tick - 1);
	EXPECT_GE(clc.intratick, 0.0f);
	EXPECT_LE(clc.intratick, 1.0f);
	/* the prediction clock started at tick 101: the input is for after it */
	EXPECT_GT(clc.current_predtick, 101);
	EXPECT_LT(clc.current_predtick, 101 + SERVER_TICK_SPEED);

	/* a prediction clock far from the snapshots is reset */
	st_init(&clc.predicted_time, client_tick_start(5000), later);
	client_update_ticks(later);
	EXPECT_TRUE(client_test_logged("prediction time reset!"));
	EXPECT_LT(clc.current_predtick, 5000);
}
