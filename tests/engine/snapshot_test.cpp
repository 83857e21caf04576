/*
 * Builds snapshots from lists of items, turns pairs of them into deltas and applies those deltas
 * to get the second snapshot back. Items are matched by key, type << 16 | id, because a rebuilt
 * snapshot may hold them in another order. Hand-written deltas and corrupted blobs must come back
 * as negative results, while overfilling the builder must end the process. The fixture's tests
 * share the table of static sizes, set before and cleared after each test, and two scratch buffers
 * that the next create or unpack overwrites. The storage test stands apart and follows snapshots
 * kept by tick until all their memory is freed.
 */
#include <engine/compression.h>
#include <engine/snapshot.h>

#include <base/system.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

/* Types 1 and 2 have static sizes, as every net object has in the game;
   types 5 and 6 carry their size in the delta. */
enum
{
	TYPE_SMALL = 1, /* 8 bytes */
	TYPE_BIG = 2, /* 40 bytes */
	TYPE_FREE = 5,
	TYPE_FREE2 = 6,
};

// One item to build. The payload is whole ints, so its byte size is a multiple of four, and an
// empty vector makes an item of size 0.
struct ITEM_DESC
{
	int type;
	int id;
	std::vector<int> data;
};

typedef std::vector<int> BLOB;

// Feeds the items to a builder in the given order and returns the finished snapshot cut to its
// exact size, so that blob.size() * 4 is the snapshot's size in bytes. The static builder is
// shared by all calls and is therefore initialised anew each time.
BLOB build(const std::vector<ITEM_DESC> &items)
{
	static SNAP_BUILDER builder;
	snapbuild_init(&builder);
	for(const ITEM_DESC &item : items)
	{
		int *data = (int *)snapbuild_new_item(&builder, item.type, item.id, (int)item.data.size() * 4);
		for(size_t i = 0; i < item.data.size(); i++)
			data[i] = item.data[i];
	}
	// The size is known only after finishing, so the buffer starts at the maximum; the extra int
	// makes up for the division rounding down.
	BLOB blob(SNAPSHOT_MAX_SIZE / 4 + 1);
	const int size = snapbuild_finish(&builder, blob.data());
	blob.resize(size / 4);
	return blob;
}

// The pointer looks into the vector's own memory: it holds only while the blob lives and is not
// resized.
const SNAPSHOT *snap(const BLOB &blob)
{
	return (const SNAPSHOT *)blob.data();
}

class Snapshot : public ::testing::Test
{
protected:
	BLOB delta = BLOB(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1);
	BLOB rebuilt = BLOB(SNAPSHOT_MAX_SIZE / 4 + 1);

	void SetUp() override
	{
		// These sizes must agree with the items the tests build: a delta carries no size for such
		// types, so both ends take it from this table.
		snap_set_staticsize(TYPE_SMALL, 8);
		snap_set_staticsize(TYPE_BIG, 40);
	}
	void TearDown() override
	{
		// The table outlives the fixture, so the sizes go back to 0 for whatever test runs next.
		snap_set_staticsize(TYPE_SMALL, 0);
		snap_set_staticsize(TYPE_BIG, 0);
	}

	// Writes the delta into the shared buffer and returns its size in bytes, 0 when nothing
	// changed. Take the ints out with delta_ints before the next call.
	int create(const BLOB &from, const BLOB &to)
	{
		return snapshot_create_delta(snap(from), snap(to), delta.data());
	}

	// The size is in bytes, as create returns it: 28 gives the first 7 ints.
	BLOB delta_ints(int size) const
	{
		return BLOB(delta.begin(), delta.begin() + size / 4);
	}

	// Rebuilds into the shared buffer and returns the new snapshot's size in bytes, or a negative
	// number for a refused delta.
	int unpack(const BLOB &from, const BLOB &delta_data)
	{
		return snapshot_unpack_delta(snap(from), (SNAPSHOT *)rebuilt.data(), delta_data.data(),
			(int)delta_data.size() * 4);
	}

	/* Applies a fresh delta and expects the new snapshot's items back.
	   New items follow the kept ones, so the order may differ. */
	void expect_round_trip(const BLOB &from, const BLOB &to)
	{
		const int size = create(from, to);
		// A size of 0 means there is nothing to send, so a header of three zero counts stands in
		// for the delta.
		BLOB sent = size ? delta_ints(size) : BLOB(3, 0);
		const int rebuilt_size = unpack(from, sent);
		ASSERT_EQ(rebuilt_size, (int)to.size() * 4);
		expect_same_items(snap(rebuilt), snap(to));
	}

	// Looks up each wanted key in the other snapshot. With equal item counts and distinct keys,
	// finding them all also rules out extra items.
	static void expect_same_items(const SNAPSHOT *got, const SNAPSHOT *want)
	{
		ASSERT_EQ(got->num_items, want->num_items);
		for(int i = 0; i < want->num_items; i++)
		{
			SNAPSHOT_ITEM *item = snapshot_get_item(want, i);
			const int index = snapshot_get_item_index(got, snapitem_key(item));
			ASSERT_NE(index, -1) << "item " << i;
			const int size = snapshot_get_item_datasize(want, i);
			ASSERT_EQ(snapshot_get_item_datasize(got, index), size) << "item " << i;
			ASSERT_EQ(memcmp(snapitem_data(snapshot_get_item(got, index)), snapitem_data(item), size), 0)
				<< "item " << i;
		}
		// Both sums must agree although the items may lie in a different order.
		EXPECT_EQ(snapshot_crc(got), snapshot_crc(want));
	}
};

TEST_F(Snapshot, BlobLayoutAndAccess)
{
	const BLOB blob = build({{TYPE_SMALL, 3, {1, -1}}, {TYPE_FREE, 65535, {}}, {TYPE_FREE, 2, {-1, 1, 7, -7}}});
	const SNAPSHOT *s = snap(blob);
	ASSERT_EQ(s->num_items, 3);
	// Each item takes 4 bytes for its key plus its data: 4 + 8, 4 + 0 and 4 + 16, 36 bytes in all.
	// The second item therefore starts at offset 12.
	EXPECT_EQ(s->data_size, 12 + 4 + 20);
	// The whole blob is an 8-byte header, one 4-byte offset per item and the item area: 8 + 12 +
	// 36 = 56 bytes.
	EXPECT_EQ((int)blob.size() * 4, 8 + 3 * 4 + s->data_size);
	EXPECT_EQ(snapshot_offsets(s)[1], 12);
	EXPECT_EQ(snapshot_get_item_datasize(s, 0), 8);
	EXPECT_EQ(snapshot_get_item_datasize(s, 1), 0);
	EXPECT_EQ(snapshot_get_item_datasize(s, 2), 16);
	EXPECT_EQ(snapitem_type(snapshot_get_item(s, 1)), TYPE_FREE);
	// 65535 is the largest id that fits the key's low 16 bits.
	EXPECT_EQ(snapitem_id(snapshot_get_item(s, 1)), 65535);
	EXPECT_EQ(snapshot_get_item_index(s, TYPE_FREE << 16 | 2), 2);
	EXPECT_EQ(snapshot_get_item_index(s, TYPE_FREE << 16 | 3), -1);
	EXPECT_EQ(snapitem_data(snapshot_get_item(s, 2))[2], 7);
	/* Only data ints count, never keys: 1, -1 and 7, -7 cancel out. */
	EXPECT_EQ(snapshot_crc(s), 0u);
	EXPECT_EQ(snapshot_validate(s, (int)blob.size() * 4), 0);

	SNAP_BUILDER builder;
	snapbuild_init(&builder);
	snapbuild_new_item(&builder, TYPE_FREE, 9, 8);
	int *data = (int *)snapbuild_new_item(&builder, TYPE_SMALL, 4, 8);
	data[1] = 42;
	// The lookup by key must return the very address handed out when the item was made.
	EXPECT_EQ(snapbuild_get_item_data(&builder, TYPE_SMALL << 16 | 4), data);
	EXPECT_EQ(snapbuild_get_item_data(&builder, TYPE_SMALL << 16 | 5), nullptr);
	EXPECT_EQ(snapitem_id(snapbuild_get_item(&builder, 0)), 9);
}

// A death test matches its pattern against the dying process's stderr, so the builder's last
// message has to be logged there.
void log_to_stderr(const char *line)
{
	fprintf(stderr, "%s\n", line);
}

TEST_F(Snapshot, BuilderStopsAtItsLimits)
{
	static SNAP_BUILDER builder;
	snapbuild_init(&builder);
	for(int i = 0; i < SNAPSHOT_MAX_ITEMS; i++)
		snapbuild_new_item(&builder, TYPE_FREE, i, 0);
	// The statement runs in a child process. Neither the logger set here nor the failed call
	// changes anything in this one.
	EXPECT_DEATH(
		{
			dbg_logger(log_to_stderr);
			snapbuild_new_item(&builder, TYPE_FREE, 9999, 0);
		},
		"too many items");

	// This process still holds the full builder, so it starts over for the data limit.
	snapbuild_init(&builder);
	snapbuild_new_item(&builder, TYPE_FREE, 0, SNAPSHOT_MAX_DATA_SIZE - 3 - 4);
	// The item fills the area up to 3 bytes below the limit: 65528 bytes of data and 4 of key.
	// Even an item without data needs 4 bytes more, which is one too many.
	EXPECT_EQ(builder.data_size, 65532);
	EXPECT_DEATH(
		{
			dbg_logger(log_to_stderr);
			snapbuild_new_item(&builder, TYPE_FREE, 1, 0);
		},
		"too much data");
}

TEST_F(Snapshot, DeltaFormat)
{
	const BLOB base = build({{TYPE_SMALL, 1, {10, 20}}, {TYPE_FREE, 2, {5}}, {TYPE_SMALL, 3, {0, 0}}});

	/* Identical snapshots: no delta at all. */
	EXPECT_EQ(create(base, base), 0);
	EXPECT_EQ(delta_ints(12), (BLOB{0, 0, 0}));

	/* One field moved by one unit. */
	const BLOB moved = build({{TYPE_SMALL, 1, {10, 21}}, {TYPE_FREE, 2, {5}}, {TYPE_SMALL, 3, {0, 0}}});
	int size = create(base, moved);
	// Three counts come first: removed items, updated items and one the reader ignores. Then
	// follow type, id and the differences 10 - 10 = 0 and 21 - 20 = 1, with no size since the type
	// has a static one.
	EXPECT_EQ(delta_ints(size), (BLOB{0, 1, 0, TYPE_SMALL, 1, 0, 1}));
	expect_round_trip(base, moved);

	/* A removed key is listed once; a new item without static size carries
	   its size and its data as is. */
	const BLOB changed = build({{TYPE_SMALL, 1, {10, 20}}, {TYPE_SMALL, 3, {0, 0}}, {TYPE_FREE, 7, {-3, 4}}});
	size = create(base, changed);
	// One removed key, then one new item: type, id, its size as 2 ints and the plain values.
	EXPECT_EQ(delta_ints(size), (BLOB{1, 1, 0, TYPE_FREE << 16 | 2, TYPE_FREE, 7, 2, -3, 4}));
	expect_round_trip(base, changed);
	/* Kept items in base order, then the new ones in delta order. */
	ASSERT_EQ(unpack(base, delta_ints(size)), (int)changed.size() * 4);
	EXPECT_EQ(BLOB(rebuilt.begin(), rebuilt.begin() + changed.size()), changed);
	EXPECT_EQ(snapshot_get_item_index(snap(rebuilt), TYPE_FREE << 16 | 2), -1);

	/* Differences wrap around. */
	const BLOB wrapped = build({{TYPE_SMALL, 1, {-2147483647 - 1, 20}}, {TYPE_FREE, 2, {2147483647}},
		{TYPE_SMALL, 3, {0, 0}}});
	// Going from 10 to the smallest int gives a difference of -2147483658, which wraps to
	// 2147483638; adding it to 10 must wrap back. The way back overflows in the other direction.
	expect_round_trip(base, wrapped);
	expect_round_trip(wrapped, base);
}

TEST_F(Snapshot, EmptyDeltaReproducesTheBase)
{
	const BLOB base = build({{TYPE_BIG, 0, BLOB(10, 3)}, {TYPE_FREE, 1, {1, 2, 3}}, {TYPE_SMALL, 9, {4, 5}}});
	const int size = snapshot_unpack_delta(snap(base), (SNAPSHOT *)rebuilt.data(), &snapshot_empty_delta,
		sizeof(snapshot_empty_delta));
	ASSERT_EQ(size, (int)base.size() * 4);
	// Every item is kept in base order, so the result equals the base int for int, not just item
	// for item.
	EXPECT_EQ(BLOB(rebuilt.begin(), rebuilt.begin() + size / 4), base);
	EXPECT_EQ(snapshot_crc(snap(rebuilt)), snapshot_crc(snap(base)));
}

TEST_F(Snapshot, ItemsThatChangeSize)
{
	const BLOB base = build({{TYPE_FREE, 1, {1, 2}}, {TYPE_FREE, 2, {1, 2, 3, 4}}, {TYPE_FREE2, 3, {9}}});
	/* Grown (base shorter: sent as fresh), shrunk (differences over the new
	   size), and shrunk to identical leading ints. */
	const BLOB resized = build({{TYPE_FREE, 1, {1, 2, 3}}, {TYPE_FREE, 2, {1, 5}}, {TYPE_FREE2, 3, {}}});
	expect_round_trip(base, resized);
	expect_round_trip(resized, base);
	// Item 1 only loses its second int and its remaining difference is 0, so a check of the
	// differences alone would miss the change.
	const BLOB same_start = build({{TYPE_FREE, 1, {1}}, {TYPE_FREE, 2, {1, 2, 3, 4}}, {TYPE_FREE2, 3, {9}}});
	expect_round_trip(base, same_start);
}

TEST_F(Snapshot, CrowdedHashBucketStaysExact)
{
	/* Ids that differ only in bits 4-11 all land in one bucket. */
	std::vector<ITEM_DESC> items;
	// Neighbours share an id but differ in type, which keeps the keys distinct: i = 4 gives
	// TYPE_SMALL, id 32, {4, -4} and i = 5 gives TYPE_FREE, id 32, {5, 1}.
	for(int i = 0; i < 1500; i++)
		items.push_back({TYPE_SMALL + i % 2 * (TYPE_FREE - TYPE_SMALL), (i / 2) << 4, {i, i % 2 ? 1 : -i}});
	const BLOB base = build(items);
	EXPECT_EQ(create(base, base), 0);

	std::vector<ITEM_DESC> changed_items = items;
	changed_items[1499].data[0]++;
	changed_items[700].data[1] = 0;
	// Erased after the two edits, since it shifts the items behind it and would make index 1499
	// mean another one.
	changed_items.erase(changed_items.begin() + 1200);
	changed_items.push_back({TYPE_FREE2, 4080, {1}});
	const BLOB changed = build(changed_items);
	const int size = create(base, changed);
	EXPECT_EQ(delta_ints(12), (BLOB{1, 3, 0}));
	// In ints: the header, one removed key, item 700 with its static size, item 1499 with a size
	// field, and the new item with one value. That is 3 + 1 + 4 + 5 + 4 = 17, or 68 bytes.
	EXPECT_EQ(size, (3 + 1 + (2 + 2) + (3 + 2) + (3 + 1)) * 4);
	expect_round_trip(base, changed);
	expect_round_trip(changed, base);
}

TEST_F(Snapshot, RandomRoundTripsUpToTheLimits)
{
	// The fixed seed gives the same numbers on each run, so a failing round can be repeated.
	std::mt19937 rng(1234);
	auto random_item = [&](int type, int id) {
		int ints = type == TYPE_SMALL ? 2 : type == TYPE_BIG ? 10 : (int)(rng() % 12);
		ITEM_DESC item{type, id, {}};
		// Three values in four are small, from -100 to 99; the rest span the full int range, so
		// differences also wrap.
		for(int i = 0; i < ints; i++)
			item.data.push_back(rng() % 4 ? (int)(rng() % 200) - 100 : (int)rng());
		return item;
	};
	const int types[] = {TYPE_SMALL, TYPE_BIG, TYPE_FREE, TYPE_FREE2};
	auto data_size = [](const std::map<int, ITEM_DESC> &items) {
		int size = 0;
		for(const auto &entry : items)
			size += 4 + (int)entry.second.data.size() * 4;
		return size;
	};
	// Both snapshots are shuffled on their own, so the same item sits at different indexes and
	// must be found by its key.
	auto to_blob = [](const std::map<int, ITEM_DESC> &items, std::mt19937 &order) {
		std::vector<ITEM_DESC> list;
		for(const auto &entry : items)
			list.push_back(entry.second);
		std::shuffle(list.begin(), list.end(), order);
		return build(list);
	};

	for(int round = 0; round < 60; round++)
	{
		/* Every 10th round fills the item count, every 10th the item area. */
		const int target_items = round % 10 == 3 ? SNAPSHOT_MAX_ITEMS : (int)(rng() % 300);
		const bool fill_data = round % 10 == 7;

		std::map<int, ITEM_DESC> base_items;
		while((int)base_items.size() < target_items)
		{
			const int type = types[rng() % 4];
			// Even rounds draw from 512 ids and hit the same key more often; a repeated key
			// replaces the item and does not raise the count.
			const int id = (int)(rng() % (round % 2 ? 65536 : 512));
			ITEM_DESC item = random_item(type, id);
			if(type != TYPE_SMALL && type != TYPE_BIG && target_items == SNAPSHOT_MAX_ITEMS)
				item.data.resize(std::min<size_t>(item.data.size(), 2));
			base_items[type << 16 | id] = item;
			// An item takes at most 48 bytes, so one that is rejected here leaves the area within
			// 200 bytes of the limit. The next check then ends the loop, which could otherwise go
			// on without reaching its item count.
			if(data_size(base_items) > SNAPSHOT_MAX_DATA_SIZE - 64)
				base_items.erase(type << 16 | id);
			if(data_size(base_items) > SNAPSHOT_MAX_DATA_SIZE - 200)
				break;
		}
		if(fill_data)
		{
			// Sized so that the filler's key and data bring the area to 3 bytes below the limit.
			// With no other items that is (65535 - 3 - 4) / 4 = 16382 ints.
			ITEM_DESC filler{TYPE_FREE, 70000 % 65536, BLOB((SNAPSHOT_MAX_DATA_SIZE - 3 - data_size(base_items) - 4) / 4, 0)};
			for(int &v : filler.data)
				v = (int)rng();
			base_items[filler.type << 16 | filler.id] = filler;
		}

		std::map<int, ITEM_DESC> new_items = base_items;
		for(auto it = new_items.begin(); it != new_items.end();)
		{
			// One item in ten is removed, three get one value shifted by -2 to 2, one may be
			// resized if its type allows it, and the other half stay as they are.
			const unsigned action = rng() % 10;
			if(action == 0)
				it = new_items.erase(it);
			else
			{
				if(action < 4 && !it->second.data.empty())
					it->second.data[rng() % it->second.data.size()] += (int)(rng() % 5) - 2;
				else if(action == 4 && it->second.type >= TYPE_FREE && !fill_data && target_items < SNAPSHOT_MAX_ITEMS)
					it->second.data.resize(rng() % 12, (int)rng());
				++it;
			}
		}
		/* Half the full rounds are full on both sides. */
		const bool refill = target_items == SNAPSHOT_MAX_ITEMS && round % 20 == 3;
		// Outside the refill rounds another item follows with a chance of 3 in 4, three on
		// average.
		while((refill || rng() % 4) && (int)new_items.size() < SNAPSHOT_MAX_ITEMS &&
			data_size(new_items) < SNAPSHOT_MAX_DATA_SIZE - 200)
		{
			const int type = types[rng() % 4];
			ITEM_DESC item = random_item(type, (int)(rng() % 65536));
			if(refill && type >= TYPE_FREE)
				item.data.resize(std::min<size_t>(item.data.size(), 2));
			new_items.emplace(type << 16 | item.id, item);
		}
		// Building such a set would end the test process with the builder's "too much data".
		if(data_size(new_items) > SNAPSHOT_MAX_DATA_SIZE)
			continue;

		const BLOB base = to_blob(base_items, rng);
		const BLOB next = to_blob(new_items, rng);
		ASSERT_EQ(snapshot_validate(snap(base), (int)base.size() * 4), 0);

		/* The real road: ints packed, unpacked, then applied. */
		const int size = create(base, next);
		BLOB packed(intpack_max_size(size) / 4 + 1);
		const int packed_size = intpack_compress(delta.data(), size, packed.data());
		BLOB received(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1);
		// Equal snapshots produce no delta to pack, so the empty delta of 12 bytes takes its
		// place.
		const int received_size = size ? intpack_decompress(packed.data(), packed_size, received.data(),
						      (int)received.size() * 4)
						: (int)sizeof(snapshot_empty_delta);
		if(!size)
			memcpy(received.data(), &snapshot_empty_delta, sizeof(snapshot_empty_delta));
		ASSERT_EQ(received_size, size ? size : 12);

		const int rebuilt_size = snapshot_unpack_delta(snap(base), (SNAPSHOT *)rebuilt.data(), received.data(), received_size);
		ASSERT_GT(rebuilt_size, 0) << "round " << round;
		expect_same_items(snap(rebuilt), snap(next));
		EXPECT_EQ(snapshot_validate(snap(rebuilt), rebuilt_size), 0);
	}
}

TEST_F(Snapshot, MalformedDeltasAreRefused)
{
	const BLOB base = build({{TYPE_SMALL, 1, {10, 20}}, {TYPE_FREE, 2, {5, 6}}});
	// By the expected results, -1 answers counts that are negative or promise more ints than
	// follow, -2 a missing size field, and -3 an item whose type, id, size or data cannot be used.
	// The count 0x40000000 is there because four times it wraps to 0 in 32 bits.
	const struct
	{
		BLOB delta;
		int result;
	} cases[] = {
		{{0, 0}, -1},
		{{2, 0, 0, 1}, -1},
		{{-1, 0, 0}, -1},
		{{0, -1, 0}, -1},
		{{0, 1, 0, TYPE_SMALL}, -1},
		{{0, 2, 0, TYPE_SMALL, 1, 0, 1, TYPE_SMALL}, -1},
		{{0, 0x40000000, 0, 1, 2}, -1},
		{{0, 1, 0, TYPE_FREE, 9}, -2},
		{{0, 1, 0, TYPE_SMALL, 1, 0}, -3},
		{{0, 1, 0, TYPE_FREE, 9, 3, 1, 2}, -3},
		{{0, 1, 0, TYPE_FREE, 9, -1}, -3},
		{{0, 1, 0, TYPE_FREE, 9, 0x7fffffff, 1}, -3},
		{{0, 1, 0, 64, 1, 0}, -3},
		{{0, 1, 0, -1, 1, 0}, -3},
		{{0, 1, 0, TYPE_FREE, 65536, 0}, -3},
		{{0, 1, 0, TYPE_FREE, -1, 0}, -3},
		/* The kept base item has 2 ints; an update of it with 3 would overrun. */
		{{0, 1, 0, TYPE_FREE, 2, 3, 1, 1, 1}, -3},
		{{0, 2, 0, TYPE_FREE, 8, 1, 1, TYPE_FREE, 8, 2, 1, 1}, -3},
	};
	for(const auto &c : cases)
	{
		EXPECT_EQ(unpack(base, c.delta), c.result) << ::testing::PrintToString(c.delta);
	}

	/* Past the builder's item limit. */
	BLOB many = {0, SNAPSHOT_MAX_ITEMS, 0};
	// The ids start at 100 to stay clear of the base's 1 and 2. Both base items are kept, so the
	// result would have two items too many.
	for(int i = 0; i < SNAPSHOT_MAX_ITEMS; i++)
		many.insert(many.end(), {TYPE_FREE, 100 + i, 0});
	EXPECT_EQ(unpack(base, many), -3);
	/* Past its data limit. */
	BLOB huge = {0, 1, 0, TYPE_FREE, 3, SNAPSHOT_MAX_DATA_SIZE / 4};
	// 65535 / 4 gives 16383 ints, or 65532 bytes; with the 4-byte key that is 65536, one past the
	// limit even before the kept items.
	huge.resize(huge.size() + SNAPSHOT_MAX_DATA_SIZE / 4, 0);
	EXPECT_EQ(unpack(base, huge), -3);
	/* Ignored temporary count and trailing bytes are fine. */
	EXPECT_EQ(unpack(base, {0, 0, 99}), (int)base.size() * 4);
}

TEST_F(Snapshot, ValidateRejectsCorruptBlobs)
{
	BLOB blob = build({{TYPE_SMALL, 1, {10, 20}}, {TYPE_FREE, 2, {}}});
	const int size = (int)blob.size() * 4;
	EXPECT_EQ(snapshot_validate(snap(blob), size), 0);
	EXPECT_EQ(snapshot_validate(snap(blob), size - 4), -1);
	EXPECT_EQ(snapshot_validate(snap(blob), 4), -1);

	// The intact blob starts with 16 bytes of item area, 2 items and the offsets 0 and 12. Each
	// entry overwrites one of these four ints, for example with an area longer than the blob, a
	// first offset other than 0, or an offset that is not a multiple of four.
	const struct
	{
		int index;
		int value;
	} corruptions[] = {{0, -4}, {0, 28}, {1, 3}, {1, -1}, {1, SNAPSHOT_MAX_ITEMS + 1}, {2, 4}, {3, 24},
		{3, 10}, {3, 2}};
	for(const auto &c : corruptions)
	{
		BLOB bad = blob;
		bad[c.index] = c.value;
		EXPECT_EQ(snapshot_validate(snap(bad), size), -1) << c.index << " " << c.value;
	}
	// No items at all is valid: the header's 8 bytes are the whole snapshot.
	const BLOB empty = build({});
	EXPECT_EQ(snapshot_validate(snap(empty), 8), 0);
}

TEST(SnapStorage, KeepsSnapshotsByTick)
{
	// Compared again at the end, to show that purging gives back each block the storage took.
	const int before = mem_stats()->blocks_in_use;
	SNAP_STORAGE storage;
	snapstorage_init(&storage);
	// A snapshot written by hand: 8 bytes of item area, one item at offset 0, its key and one
	// value.
	const int blob[] = {8, 1, 0, 1 << 16 | 3, 42};
	// Ticks 10 to 14; the last argument asks for a second copy, which only the odd ticks 11 and 13
	// get.
	for(int tick = 10; tick < 15; tick++)
		snapstorage_add(&storage, tick, tick * 1000, sizeof(blob), blob, tick % 2);

	int64_t tagtime = 0;
	SNAPSHOT *data = nullptr, *alt = nullptr;
	EXPECT_EQ(snapstorage_get(&storage, 11, &tagtime, &data, &alt), (int)sizeof(blob));
	EXPECT_EQ(tagtime, 11000);
	ASSERT_NE(alt, nullptr);
	EXPECT_NE(alt, data);
	EXPECT_EQ(memcmp(alt, blob, sizeof(blob)), 0);
	/* The game changes its copy; the base for later deltas stays intact. */
	snapitem_data(snapshot_get_item(alt, 0))[0] = 7;
	EXPECT_EQ(snapitem_data(snapshot_get_item(data, 0))[0], 42);
	EXPECT_EQ(snapstorage_get(&storage, 12, nullptr, &data, &alt), (int)sizeof(blob));
	// The pointer still held tick 11's copy, so the call has to clear it for a tick stored without
	// one.
	EXPECT_EQ(alt, nullptr);
	EXPECT_EQ(snapstorage_get(&storage, 20, nullptr, nullptr, nullptr), -1);
	/* A tick stored twice (a snapshot completed again) finds its first copy,
	   wherever the search starts. */
	snapstorage_add(&storage, 14, 99, sizeof(blob), blob, 0);
	snapstorage_add(&storage, 14, 98, sizeof(blob), blob, 0);
	for(int tick : {10, 14})
	{
		EXPECT_EQ(snapstorage_get(&storage, tick, &tagtime, nullptr, nullptr), (int)sizeof(blob));
		EXPECT_EQ(tagtime, tick * 1000);
	}

	snapstorage_purge_until(&storage, 13);
	EXPECT_EQ(snapstorage_get(&storage, 12, nullptr, nullptr, nullptr), -1);
	// The given tick itself is kept: 10, 11 and 12 go and 13 becomes the head.
	EXPECT_EQ(storage.first->tick, 13);
	EXPECT_EQ(storage.first->prev, nullptr);

	/* Purging stops at the first holder that is not older. */
	snapstorage_add(&storage, 5, 0, sizeof(blob), blob, 0);
	// Tick 5 was added last and so lies behind the 14s. All are older than 100, so the list ends
	// up empty.
	snapstorage_purge_until(&storage, 100);
	EXPECT_EQ(storage.first, nullptr);
	EXPECT_EQ(storage.last, nullptr);

	snapstorage_add(&storage, 1, 0, sizeof(blob), blob, 1);
	snapstorage_add(&storage, 2, 0, sizeof(blob), blob, 1);
	snapstorage_purge_all(&storage);
	EXPECT_EQ(storage.first, nullptr);
	EXPECT_EQ(mem_stats()->blocks_in_use, before);
}

} // namespace
