/*
 * Packs game items into flat snapshots, encodes the difference between two of them, rebuilds a
 * snapshot from such a delta, and keeps snapshots in a list by tick. Items go through a
 * SNAP_BUILDER, whose finish step writes the header, the offsets and the item area in one piece.
 * The delta writer and reader must choose between differences and raw data by the same size test,
 * and must agree on the static sizes set beforehand. The delta index, the unpack builder and the
 * statistics are file-wide state, so two deltas cannot be created, or two unpacked, at the same
 * time.
 */
#include "snapshot.h"

#include "compression.h"
#include "profiler.h"

#include <base/system.h>

/* ---- items and blobs ---- */

static int snap_make_key(int type, int id)
{
	// Type 3 with id 5 gives 0x30005. The id is masked so that one above 0xffff cannot spill into
	// the type bits.
	return (int)(((unsigned)type << 16) | ((unsigned)id & 0xffff));
}

int snapitem_key(const SNAPSHOT_ITEM *item)
{
	return item->type_and_id;
}

// Shifts as unsigned, so a key with its top bit set gives a large type instead of a negative one.
int snapitem_type(const SNAPSHOT_ITEM *item)
{
	return (int)((unsigned)item->type_and_id >> 16);
}

int snapitem_id(const SNAPSHOT_ITEM *item)
{
	return item->type_and_id & 0xffff;
}

int *snapitem_data(SNAPSHOT_ITEM *item)
{
	return (int *)(item + 1);
}

int *snapshot_offsets(const SNAPSHOT *snap)
{
	return (int *)(snap + 1);
}

// The item area starts right behind the offsets, so its position depends on num_items: that count
// must be set before this is called.
char *snapshot_datastart(const SNAPSHOT *snap)
{
	return (char *)(snapshot_offsets(snap) + snap->num_items);
}

SNAPSHOT_ITEM *snapshot_get_item(const SNAPSHOT *snap, int index)
{
	return (SNAPSHOT_ITEM *)(snapshot_datastart(snap) + snapshot_offsets(snap)[index]);
}

// Nothing stores the size; it is the gap to the next item minus the key. With offsets 0 and 12 and
// a data size of 20, item 0 has 12 - 0 - 4 = 8 bytes and item 1 has 20 - 12 - 4 = 4. The index
// must be below num_items.
int snapshot_get_item_datasize(const SNAPSHOT *snap, int index)
{
	const int *offsets = snapshot_offsets(snap);
	const int end = index == snap->num_items - 1 ? snap->data_size : offsets[index + 1];
	return end - offsets[index] - (int)sizeof(SNAPSHOT_ITEM);
}

int snapshot_get_item_index(const SNAPSHOT *snap, int key)
{
	for(int i = 0; i < snap->num_items; i++)
	{
		if(snapitem_key(snapshot_get_item(snap, i)) == key)
			return i;
	}
	return -1;
}

// A plain sum does not depend on item order. That matters because snapshot_unpack_delta keeps the
// base's order and appends new items, so a rebuilt snapshot can be ordered differently from the
// sender's.
unsigned snapshot_crc(const SNAPSHOT *snap)
{
	unsigned crc = 0;
	for(int i = 0; i < snap->num_items; i++)
	{
		const int *data = snapitem_data(snapshot_get_item(snap, i));
		const int num_ints = snapshot_get_item_datasize(snap, i) / 4;
		for(int b = 0; b < num_ints; b++)
			crc += (unsigned)data[b];
	}
	return crc;
}

int snapshot_validate(const SNAPSHOT *snap, int size)
{
	// The header itself must fit before its two counts may be read.
	if(size < (int)sizeof(SNAPSHOT))
		return -1;
	const int num_items = snap->num_items;
	const int data_size = snap->data_size;
	if(num_items < 0 || num_items > SNAPSHOT_MAX_ITEMS || data_size < 0 || data_size > SNAPSHOT_MAX_DATA_SIZE ||
		data_size % 4 != 0)
		return -1;
	// The size must match exactly: 2 items with 20 data bytes need 8 + 8 + 20 = 36. The limits
	// tested above keep this sum from overflowing.
	if((int)sizeof(SNAPSHOT) + num_items * 4 + data_size != size)
		return -1;
	// Without items there is no first offset to look at, so this case ends here.
	if(num_items == 0)
		return data_size == 0 ? 0 : -1;

	/* Items start at 0, follow each other in order and each holds its key. */
	const int *offsets = snapshot_offsets(snap);
	if(offsets[0] != 0)
		return -1;
	for(int i = 0; i < num_items; i++)
	{
		const int end = i == num_items - 1 ? data_size : offsets[i + 1];
		if(offsets[i] % 4 != 0 || end - offsets[i] < (int)sizeof(SNAPSHOT_ITEM))
			return -1;
		const int type = snapitem_type(snapshot_get_item(snap, i));
		if(type < 0 || type >= SNAPSHOT_MAX_TYPES)
			return -1;
	}
	return 0;
}

/* ---- static sizes and statistics ---- */

static int item_sizes[SNAPSHOT_MAX_TYPES] = {0};

// Received bits per item type. Only slots 0-63 are written here, because snapshot_unpack_delta
// refuses other types before it counts.
int snapshot_data_rate[0xffff] = {0};
int snapshot_data_updates[0xffff] = {0};
// Type of the updated item that snapshot_unpack_delta handled last, also when it then failed on
// it.
int snapshot_current = 0;

// Sender and receiver need the same sizes: for a type with a static size the writer leaves the
// size out, and a reader without that entry would take the first data int for it.
void snap_set_staticsize(int type, int size)
{
	if(type < 0 || type >= SNAPSHOT_MAX_TYPES)
	{
		dbg_msg("snapshot", "static size for type %d ignored: types are 0-%d", type, SNAPSHOT_MAX_TYPES - 1);
		return;
	}
	item_sizes[type] = size;
}

/* Types outside 0-63 cannot travel; treating them as sized keeps the
   writer in bounds, and the receiver refuses them. */
static int static_size(int type)
{
	if(type < 0 || type >= SNAPSHOT_MAX_TYPES)
		return 0;
	return item_sizes[type];
}

/* ---- the delta index ---- */

/* 256 buckets by the id's bits 0-3 and 12-15. A full bucket remembers that
   it overflowed, and a lookup there falls back to a search, so an index
   never loses an item however the ids fall. */
enum
{
	HASH_NUM_BUCKETS = 256,
	HASH_BUCKET_SIZE = 64,
};

/* A bucket counts only when it was filled for the current index: making a
   new index clears nothing, so a delta touches just the buckets it uses. */
struct HASH_BUCKET
{
	// Stamp of the index that filled this bucket. Static buckets start at 0 and the first index
	// uses 1, so untouched buckets count as empty.
	unsigned generation;
	int num;
	int overflowed;
	int keys[HASH_BUCKET_SIZE];
	int index[HASH_BUCKET_SIZE];
};

static HASH_BUCKET sorted[HASH_NUM_BUCKETS];
static unsigned hash_generation = 0;
// Snapshot behind the current index. It must stay alive and unchanged while lookups run, since an
// overflowed bucket searches it directly.
static const SNAPSHOT *hashed_snapshot = nullptr;
static int base_index[SNAPSHOT_MAX_ITEMS];

// Key 0x51234 gives 0x4 | 0x10 = 0x14, bucket 20. The type takes no part, so items of different
// types with the same id share a bucket.
static int hash_bucket(int key)
{
	return (key & 0xf) | ((key >> 8) & 0xf0);
}

static void snapshot_generate_hash(const SNAPSHOT *snap)
{
	/* after a wrap of the counter old stamps could pass for new ones */
	if(++hash_generation == 0)
	{
		for(HASH_BUCKET &bucket : sorted)
			bucket.generation = 0;
		// 0 stays reserved for buckets that no index has filled.
		hash_generation = 1;
	}
	hashed_snapshot = snap;
	for(int i = 0; i < snap->num_items; i++)
	{
		const int key = snapitem_key(snapshot_get_item(snap, i));
		HASH_BUCKET &bucket = sorted[hash_bucket(key)];
		if(bucket.generation != hash_generation)
		{
			bucket.generation = hash_generation;
			bucket.num = 0;
			bucket.overflowed = 0;
		}
		// Ids 0, 16, 32 and so on up to 4080 all fall into bucket 0, so 64 places can run out. The
		// item is then left out here and found by the linear search.
		if(bucket.num == HASH_BUCKET_SIZE)
		{
			bucket.overflowed = 1;
			continue;
		}
		bucket.keys[bucket.num] = key;
		bucket.index[bucket.num] = i;
		bucket.num++;
	}
}

// Like the linear search, this finds the first item when a key occurs twice: buckets are filled in
// item order and scanned from the front.
static int get_item_index_hashed(int key)
{
	const HASH_BUCKET &bucket = sorted[hash_bucket(key)];
	// An old stamp means that no item of the current snapshot fell into this bucket, so no search
	// is needed.
	if(bucket.generation != hash_generation)
		return -1;
	for(int i = 0; i < bucket.num; i++)
	{
		if(bucket.keys[i] == key)
			return bucket.index[i];
	}
	if(bucket.overflowed)
		return snapshot_get_item_index(hashed_snapshot, key);
	return -1;
}

/* ---- delta creation ---- */

const SNAPSHOT_DELTA snapshot_empty_delta = {0, 0, 0};

/* Delta creation runs per client and snapshot; its parts show in the profile. */
static PERF_ENTRY perf_hash = {"hash", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY perf_deleted = {"find deleted", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY perf_base = {"find base", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY perf_diff = {"diff", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};

/* new minus past into out, wrapping; returns the number of changed ints. */
static int diff_item(const int *past, const int *current, int *out, int num_ints)
{
	int needed = 0;
	for(int i = 0; i < num_ints; i++)
	{
		out[i] = (int)((unsigned)current[i] - (unsigned)past[i]);
		needed |= out[i];
	}
	// Gives 1 when at least one int differs and 0 when none does; it is a flag, not a count.
	return needed != 0;
}

// Works in two passes over one index: `to` is indexed to find what left, then `from` to find each
// new item's base. The deleted keys are all written before the first update, because the reader
// expects them in one block behind the counts.
int snapshot_create_delta(const SNAPSHOT *from, const SNAPSHOT *to, void *dst)
{
	// base_index has room for just this many entries.
	dbg_assert(to->num_items <= SNAPSHOT_MAX_ITEMS, "too many items");
	SNAPSHOT_DELTA *delta = (SNAPSHOT_DELTA *)dst;
	int *data = (int *)(delta + 1);
	delta->num_deleted_items = 0;
	delta->num_update_items = 0;
	delta->num_temp_items = 0;

	perf_start(&perf_hash);
	snapshot_generate_hash(to);
	perf_end();

	/* A key that left, or whose item changed its size, is deleted. */
	perf_start(&perf_deleted);
	for(int i = 0; i < from->num_items; i++)
	{
		const int key = snapitem_key(snapshot_get_item(from, i));
		const int index = get_item_index_hashed(key);
		if(index == -1 || snapshot_get_item_datasize(to, index) != snapshot_get_item_datasize(from, i))
		{
			*data++ = key;
			delta->num_deleted_items++;
		}
	}

	perf_end();

	perf_start(&perf_hash);
	// Replaces the index of `to`, so the search for deleted keys must be finished by now.
	snapshot_generate_hash(from);
	perf_end();

	perf_start(&perf_base);
	for(int i = 0; i < to->num_items; i++)
		base_index[i] = get_item_index_hashed(snapitem_key(snapshot_get_item(to, i)));
	perf_end();

	perf_start(&perf_diff);
	for(int i = 0; i < to->num_items; i++)
	{
		SNAPSHOT_ITEM *item = snapshot_get_item(to, i);
		const int size = snapshot_get_item_datasize(to, i);
		const int num_ints = size / 4;
		const int type = snapitem_type(item);
		const int header = static_size(type) ? 2 : 3;
		// -1 when the key is new; such an item is sent even if its data is all zero.
		const int past_index = base_index[i];

		int *out = data + header;
		// Must mirror the test in snapshot_unpack_delta. A base of 12 bytes and a new size of 8
		// sends two differences; a base of 8 and a new size of 12 sends three raw ints.
		if(past_index != -1 && snapshot_get_item_datasize(from, past_index) >= size)
		{
			/* The difference is computed in place and dropped when it is
			   all zero; a resized item was deleted and must be resent. */
			const int resized = snapshot_get_item_datasize(from, past_index) != size;
			SNAPSHOT_ITEM *past = snapshot_get_item(from, past_index);
			// diff_item comes first because it also fills out, which a resized item needs too. On
			// continue, data has not moved, so the next item overwrites these ints.
			if(!diff_item(snapitem_data(past), snapitem_data(item), out, num_ints) && !resized)
				continue;
		}
		else
			mem_copy(out, snapitem_data(item), (unsigned)num_ints * 4);

		data[0] = type;
		data[1] = snapitem_id(item);
		if(header == 3)
			data[2] = num_ints;
		data = out + num_ints;
		delta->num_update_items++;
	}
	perf_end();

	// Items that only changed their order also end here, since they are compared by key.
	if(!delta->num_deleted_items && !delta->num_update_items)
		return 0;
	return (int)((char *)data - (char *)dst);
}

/* ---- delta application ---- */

static SNAP_BUILDER unpack_builder;

static void *snapbuild_add_item(SNAP_BUILDER *sb, int type, int id, int size);
static int snapbuild_get_item_index(const SNAP_BUILDER *sb, int key);
static int snapbuild_get_item_datasize(const SNAP_BUILDER *sb, int index);

/* The counters run for the whole session and wrap rather than overflow. */
static void add_data_rate(int type, int bits)
{
	snapshot_data_rate[type] = (int)((unsigned)snapshot_data_rate[type] + (unsigned)bits);
}

static int key_deleted(int key, const int *deleted, int num_deleted)
{
	for(int i = 0; i < num_deleted; i++)
	{
		if(deleted[i] == key)
			return 1;
	}
	return 0;
}

// Copies the base items that were not deleted into the builder, applies the updates in order and
// writes the result at the very end. On an error `to` is therefore untouched, though the
// statistics may already have counted some items.
int snapshot_unpack_delta(const SNAPSHOT *from, SNAPSHOT *to, const void *srcdata, int data_size)
{
	/* Everything below comes from the peer: every count and size is checked
	   against what is left before it is used. */
	const int *data = (const int *)srcdata;
	// Trailing bytes that do not fill an int are ignored: 14 bytes count as 3 ints.
	const int *end = data + (data_size > 0 ? data_size / 4 : 0);
	if(end - data < 3)
		return -1;
	const int num_deleted = data[0];
	const int num_updated = data[1];
	data += 3;
	if(num_deleted < 0 || num_deleted > end - data)
		return -1;
	const int *deleted = data;
	data += num_deleted;
	// An update takes at least two ints, type and id, which bounds the count before the loop
	// starts.
	if(num_updated < 0 || num_updated > (end - data) / 2)
		return -1;

	SNAP_BUILDER *builder = &unpack_builder;
	snapbuild_init(builder);
	for(int i = 0; i < from->num_items; i++)
	{
		SNAPSHOT_ITEM *item = snapshot_get_item(from, i);
		if(key_deleted(snapitem_key(item), deleted, num_deleted))
			continue;
		const int size = snapshot_get_item_datasize(from, i);
		void *copy = snapbuild_add_item(builder, snapitem_type(item), snapitem_id(item), size);
		if(!copy)
			return -3;
		mem_copy(copy, snapitem_data(item), (unsigned)size);
	}

	for(int i = 0; i < num_updated; i++)
	{
		if(end - data < 2)
			return -1;
		const int type = data[0];
		const int id = data[1];
		data += 2;
		if(type < 0 || type >= SNAPSHOT_MAX_TYPES || id < 0 || id > 0xffff)
			return -3;

		int num_ints = static_size(type) / 4;
		if(!static_size(type))
		{
			if(data >= end)
				return -2;
			num_ints = *data++;
		}
		if(num_ints < 0 || num_ints > end - data)
			return -3;
		const int size = num_ints * 4;

		snapshot_current = type;
		const int key = snap_make_key(type, id);
		int *newdata;
		const int built = snapbuild_get_item_index(builder, key);
		// The key is present when its base item was kept or when this delta already updated it.
		// Items lie back to back in the builder, so the size cannot change any more.
		if(built != -1)
		{
			if(snapbuild_get_item_datasize(builder, built) != size)
				return -3;
			newdata = snapitem_data(snapbuild_get_item(builder, built));
		}
		else
		{
			newdata = (int *)snapbuild_add_item(builder, type, id, size);
			if(!newdata)
				return -3;
		}

		// Looks in the base rather than the builder: a resized item was deleted from the builder,
		// yet its differences still refer to the old copy. A second update of one key also starts
		// from the base again.
		const int from_index = snapshot_get_item_index(from, key);
		if(from_index != -1 && snapshot_get_item_datasize(from, from_index) >= size)
		{
			const int *past = snapitem_data(snapshot_get_item(from, from_index));
			for(int b = 0; b < num_ints; b++)
			{
				newdata[b] = (int)((unsigned)past[b] + (unsigned)data[b]);
				// An unchanged int is counted as one bit, others by their vint_size in whole
				// bytes.
				add_data_rate(type, data[b] ? vint_size(data[b]) * 8 : 1);
			}
		}
		else
		{
			mem_copy(newdata, data, (unsigned)size);
			add_data_rate(type, size * 8);
		}
		snapshot_data_updates[type]++;
		data += num_ints;
	}

	return snapbuild_finish(builder, to);
}

/* ---- builder ---- */

void snapbuild_init(SNAP_BUILDER *sb)
{
	// Old data and offsets stay in place; the counts hide them, and snapbuild_add_item zeroes each
	// new item's data.
	sb->data_size = 0;
	sb->num_items = 0;
}

static int snapbuild_get_item_datasize(const SNAP_BUILDER *sb, int index)
{
	const int end = index == sb->num_items - 1 ? sb->data_size : sb->offsets[index + 1];
	return end - sb->offsets[index] - (int)sizeof(SNAPSHOT_ITEM);
}

// The pointer stays good while more items are added, as items never move within the builder.
SNAPSHOT_ITEM *snapbuild_get_item(SNAP_BUILDER *sb, int index)
{
	return (SNAPSHOT_ITEM *)((char *)sb->data + sb->offsets[index]);
}

static int snapbuild_get_item_index(const SNAP_BUILDER *sb, int key)
{
	for(int i = 0; i < sb->num_items; i++)
	{
		if(((const SNAPSHOT_ITEM *)((const char *)sb->data + sb->offsets[i]))->type_and_id == key)
			return i;
	}
	return -1;
}

int *snapbuild_get_item_data(SNAP_BUILDER *sb, int key)
{
	const int index = snapbuild_get_item_index(sb, key);
	if(index == -1)
		return nullptr;
	return snapitem_data(snapbuild_get_item(sb, index));
}

static int snapbuild_fits(const SNAP_BUILDER *sb, int size)
{
	// With 65520 bytes used, 8 more data bytes give 65532 and fit; 12 would give 65536, one above
	// the limit.
	return sb->data_size + (int)sizeof(SNAPSHOT_ITEM) + size <= SNAPSHOT_MAX_DATA_SIZE;
}

/* Null when the item would break the limits. */
static void *snapbuild_add_item(SNAP_BUILDER *sb, int type, int id, int size)
{
	if(size < 0 || size % 4 != 0 || !snapbuild_fits(sb, size) || sb->num_items >= SNAPSHOT_MAX_ITEMS)
		return nullptr;
	SNAPSHOT_ITEM *item = (SNAPSHOT_ITEM *)((char *)sb->data + sb->data_size);
	item->type_and_id = snap_make_key(type, id);
	// The offset is taken before data_size grows past the new item.
	sb->offsets[sb->num_items] = sb->data_size;
	sb->data_size += (int)sizeof(SNAPSHOT_ITEM) + size;
	sb->num_items++;
	mem_zero(snapitem_data(item), (unsigned)size);
	return snapitem_data(item);
}

// Asserts the same limits that snapbuild_add_item tests, so the game is stopped with a message
// where snapshot_unpack_delta would get null and return an error.
void *snapbuild_new_item(SNAP_BUILDER *sb, int type, int id, int size)
{
	dbg_assert(size >= 0 && size % 4 == 0, "invalid item size");
	dbg_assert(snapbuild_fits(sb, size), "too much data");
	dbg_assert(sb->num_items < SNAPSHOT_MAX_ITEMS, "too many items");
	return snapbuild_add_item(sb, type, id, size);
}

int snapbuild_finish(SNAP_BUILDER *sb, void *snapdata)
{
	SNAPSHOT *snap = (SNAPSHOT *)snapdata;
	snap->data_size = sb->data_size;
	// Must be set before the copies below, because snapshot_datastart derives its position from
	// it.
	snap->num_items = sb->num_items;
	const int offset_size = (int)sizeof(int) * sb->num_items;
	mem_copy(snapshot_offsets(snap), sb->offsets, (unsigned)offset_size);
	mem_copy(snapshot_datastart(snap), sb->data, (unsigned)sb->data_size);
	return (int)sizeof(SNAPSHOT) + offset_size + sb->data_size;
}

/* ---- storage ---- */

void snapstorage_init(SNAP_STORAGE *ss)
{
	ss->first = nullptr;
	ss->last = nullptr;
}

// Also invalidates the pointers that snapstorage_get handed out, since the snapshots live inside
// the freed holders. The list is empty and usable again afterwards.
void snapstorage_purge_all(SNAP_STORAGE *ss)
{
	SNAP_HOLDER *holder = ss->first;
	while(holder)
	{
		SNAP_HOLDER *next = holder->next;
		mem_free(holder);
		holder = next;
	}
	snapstorage_init(ss);
}

// Stops at the first holder that is new enough, so it relies on tick order: with ticks 5, 6 and 8,
// purging until 7 frees 5 and 6.
void snapstorage_purge_until(SNAP_STORAGE *ss, int tick)
{
	while(ss->first && ss->first->tick < tick)
	{
		SNAP_HOLDER *next = ss->first->next;
		mem_free(ss->first);
		ss->first = next;
		if(next)
			next->prev = nullptr;
		else
			ss->last = nullptr;
	}
}

// Appends without checking the tick, so callers must add in tick order. A snapshot that could not
// be stored is only logged; the caller notices when snapstorage_get returns -1 for that tick.
void snapstorage_add(SNAP_STORAGE *ss, int tick, int64_t tagtime, int data_size, const void *data, int create_alt)
{
	if(data_size < 0 || data_size > SNAPSHOT_MAX_SIZE)
	{
		dbg_msg("snapshot", "not storing a snapshot of %d bytes", data_size);
		return;
	}
	/* Copies start on 8-byte boundaries behind the holder. */
	const unsigned copy_size = ((unsigned)data_size + 7) & ~7u;
	// A snapshot of 20 bytes takes 24 here, or 48 with the alternative copy.
	const unsigned total = (unsigned)sizeof(SNAP_HOLDER) + copy_size * (create_alt ? 2 : 1);
	SNAP_HOLDER *holder = (SNAP_HOLDER *)mem_alloc(total, 8);
	if(!holder)
	{
		dbg_msg("snapshot", "out of memory storing the snapshot of tick %d", tick);
		return;
	}
	holder->tick = tick;
	holder->tagtime = tagtime;
	holder->snap_size = data_size;
	holder->snap = (SNAPSHOT *)(holder + 1);
	mem_copy(holder->snap, data, (unsigned)data_size);
	holder->alt_snap = nullptr;
	if(create_alt)
	{
		// A separate copy, so changes made to it leave snap as it was stored.
		holder->alt_snap = (SNAPSHOT *)((char *)holder->snap + copy_size);
		mem_copy(holder->alt_snap, data, (unsigned)data_size);
	}

	holder->next = nullptr;
	holder->prev = ss->last;
	if(ss->last)
		ss->last->next = holder;
	else
		ss->first = holder;
	ss->last = holder;
}

/* Inputs and snapshots ask for recent ticks, and holders are added in tick
   order: search from the newest end, then step back over equal ticks so the
   first holder of the tick is the one found. */
static SNAP_HOLDER *snapstorage_find(SNAP_STORAGE *ss, int tick)
{
	for(SNAP_HOLDER *holder = ss->last; holder; holder = holder->prev)
	{
		if(holder->tick != tick)
			continue;
		while(holder->prev && holder->prev->tick == tick)
			holder = holder->prev;
		return holder;
	}
	return nullptr;
}

// The returned pointers lead into the holder and last until it is purged. altdata receives null
// when the snapshot was added without an alternative copy, and with a result of -1 no output is
// written.
int snapstorage_get(SNAP_STORAGE *ss, int tick, int64_t *tagtime, SNAPSHOT **data, SNAPSHOT **altdata)
{
	SNAP_HOLDER *holder = snapstorage_find(ss, tick);
	if(holder)
	{
		if(tagtime)
			*tagtime = holder->tagtime;
		if(data)
			*data = holder->snap;
		if(altdata)
			*altdata = holder->alt_snap;
		return holder->snap_size;
	}
	return -1;
}
