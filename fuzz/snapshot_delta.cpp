// Hostile snapshot deltas applied to a fixed base (a game's snapshot) or to
// a base built from the input. Whatever applies must be a well-formed
// snapshot, and a delta made from it must rebuild it exactly.
#include <engine/snapshot.h>
#include <game/protocol.h>

#include <base/system.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

static SNAP_BUILDER builder;
static int fixed_base[SNAPSHOT_MAX_SIZE / 4 + 1];
static int input_base[SNAPSHOT_MAX_SIZE / 4 + 1];
static int delta[SNAPSHOT_DELTA_MAX_SIZE / 4 + 1];
static int rebuilt[SNAPSHOT_MAX_SIZE / 4 + 1];
static int second_delta[SNAPSHOT_DELTA_MAX_SIZE / 4 + 1];
static int second_rebuilt[SNAPSHOT_MAX_SIZE / 4 + 1];

static void build_fixed_base()
{
	// Every net object type has its static size, as in the game; types
	// 30-63 carry their size in the delta.
	for(int type = 0; type < NUM_NETOBJTYPES; type++)
		snap_set_staticsize(type, netobj_get_size(type));
	snapbuild_init(&builder);
	for(int type = 1; type < NUM_NETOBJTYPES; type++)
	{
		for(int id = 0; id < 3; id++)
		{
			int *item = (int *)snapbuild_new_item(&builder, type, id, netobj_get_size(type));
			for(int i = 0; i < netobj_get_size(type) / 4; i++)
				item[i] = type * 100 + id * 10 + i;
		}
	}
	snapbuild_new_item(&builder, 40, 7, 12);
	snapbuild_finish(&builder, fixed_base);
}

// Items from the input: type, id and a size of up to 7 ints each.
static const uint8_t *build_input_base(const uint8_t *data, const uint8_t *end)
{
	snapbuild_init(&builder);
	const int count = data < end ? *data++ % 64 : 0;
	for(int i = 0; i < count && end - data >= 3; i++, data += 3)
	{
		const int type = data[0] % SNAPSHOT_MAX_TYPES;
		const int id = data[1] | (data[0] & 0xc0) << 2;
		const int size = netobj_get_size(type) ? netobj_get_size(type) : (data[2] % 8) * 4;
		if(snapbuild_get_item_data(&builder, type << 16 | id))
			continue;
		int *item = (int *)snapbuild_new_item(&builder, type, id, size);
		for(int b = 0; b < size / 4; b++)
			item[b] = data[2] * (b + 1);
	}
	snapbuild_finish(&builder, input_base);
	return data;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool ready = false;
	if(!ready)
	{
		build_fixed_base();
		ready = true;
	}
	if(size < 1 || size > 65536)
		return 0;

	const uint8_t *end = data + size;
	const SNAPSHOT *base = (const SNAPSHOT *)fixed_base;
	if(*data++ & 1)
	{
		data = build_input_base(data, end);
		base = (const SNAPSHOT *)input_base;
	}
	const int delta_size = (int)(end - data);
	memcpy(delta, data, delta_size);

	const int result = snapshot_unpack_delta(base, (SNAPSHOT *)rebuilt, delta, delta_size);
	dbg_assert(result >= -3 && result != 0, "unexpected result");
	if(result < 0)
		return 0;
	const SNAPSHOT *snap = (const SNAPSHOT *)rebuilt;
	dbg_assert(result <= SNAPSHOT_MAX_SIZE, "rebuilt snapshot too large");
	dbg_assert(snapshot_validate(snap, result) == 0, "rebuilt snapshot malformed");

	// A receiver that took the snapshot as its base stays exact.
	const int size2 = snapshot_create_delta(base, snap, second_delta);
	const SNAPSHOT_DELTA *empty = &snapshot_empty_delta;
	const int result2 = snapshot_unpack_delta(base, (SNAPSHOT *)second_rebuilt, size2 ? (const void *)second_delta : empty,
		size2 ? size2 : (int)sizeof(*empty));
	dbg_assert(result2 == result, "second rebuild differs in size");
	const SNAPSHOT *snap2 = (const SNAPSHOT *)second_rebuilt;
	dbg_assert(snapshot_crc(snap2) == snapshot_crc(snap), "second rebuild differs in checksum");
	for(int i = 0; i < snap->num_items; i++)
	{
		SNAPSHOT_ITEM *item = snapshot_get_item(snap, i);
		const int index = snapshot_get_item_index(snap2, snapitem_key(item));
		dbg_assert(index != -1, "item lost");
		const int item_size = snapshot_get_item_datasize(snap, i);
		dbg_assert(snapshot_get_item_datasize(snap2, index) == item_size, "item size changed");
		dbg_assert(memcmp(snapitem_data(snapshot_get_item(snap2, index)), snapitem_data(item), item_size) == 0,
			"item data changed");
	}
	return 0;
}
