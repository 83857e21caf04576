/* Delta creation and application on the snapshot a 16-player game sends
   each client every tick: the game object, a character, player info and
   client info per player, pickups, flags, projectiles and a few events. */
#include <engine/compression.h>
#include <engine/snapshot.h>
#include <game/protocol.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times delta creation, delta unpacking and integer packing on two made-up snapshots that lie two
// ticks apart. build_world fills one static builder and returns the finished snapshot as its own
// vector, so the base for tick 1000 survives the building of tick 1002. Each benchmark registers
// the item sizes before it builds anything, and prepares its inputs and buffers outside the timed
// loop.
void register_sizes()
{
	for(int type = 0; type < NUM_NETOBJTYPES; type++)
		snap_set_staticsize(type, netobj_get_size(type));
}

// The size follows from the type, so callers must cast the returned pointer to the struct that
// belongs to the same type.
void *add(SNAP_BUILDER *builder, int type, int id)
{
	return snapbuild_new_item(builder, type, id, netobj_get_size(type));
}

/* The world at a tick: everyone runs, projectiles fly, events come and go. */
std::vector<int> build_world(int tick)
{
	// Shared by all calls and reset by snapbuild_init, so one snapshot must be finished before the
	// next is begun.
	static SNAP_BUILDER builder;
	snapbuild_init(&builder);

	NETOBJ_GAME *game = (NETOBJ_GAME *)add(&builder, NETOBJTYPE_GAME, 0);
	game->flags = GAMEFLAG_TEAMS | GAMEFLAG_FLAGS;
	game->score_limit = 500;
	game->round_start_tick = 100;

	for(int i = 0; i < 2; i++)
	{
		NETOBJ_FLAG *flag = (NETOBJ_FLAG *)add(&builder, NETOBJTYPE_FLAG, i);
		flag->team = i;
		flag->x = 1000 + i * 3000;
		flag->carried_by = FLAG_ATSTAND;
	}
	for(int i = 0; i < 24; i++)
	{
		NETOBJ_PICKUP *pickup = (NETOBJ_PICKUP *)add(&builder, NETOBJTYPE_PICKUP, 100 + i);
		pickup->x = i * 160;
		pickup->y = 320;
		pickup->type = i % 4;
	}
	for(int i = 0; i < 12; i++)
	{
		// The ids slide by one every ten ticks and wrap within 200 to 239. Ticks 1000 and 1002
		// both divide to 100, giving ids 220 to 231 in both snapshots, so only start_tick differs
		// between them.
		NETOBJ_PROJECTILE *projectile = (NETOBJ_PROJECTILE *)add(&builder, NETOBJTYPE_PROJECTILE, 200 + (tick / 10 + i) % 40);
		projectile->x = i * 100;
		projectile->vel_x = 2200;
		projectile->type = WEAPON_GUN;
		projectile->start_tick = tick - i;
	}
	for(int cid = 0; cid < PROTOCOL_MAX_CLIENTS; cid++)
	{
		NETOBJ_CHARACTER *character = (NETOBJ_CHARACTER *)add(&builder, NETOBJTYPE_CHARACTER, cid);
		character->tick = tick;
		// Between ticks 1000 and 1002 every x grows by 6. All y values are 500 at tick 1000, while
		// at tick 1002 player 5 is at 510.
		character->x = cid * 200 + tick * 3;
		character->y = 500 + (tick * cid) % 40;
		character->vel_x = 768;
		character->vel_y = (tick % 7) * 32;
		character->angle = tick * cid;
		character->direction = 1;
		character->hooked_player = -1;
		character->weapon = cid % NUM_WEAPONS;
		character->health = 10;

		// Nothing in the player and client info depends on the tick, so these items are identical
		// in both snapshots.
		NETOBJ_PLAYER_INFO *info = (NETOBJ_PLAYER_INFO *)add(&builder, NETOBJTYPE_PLAYER_INFO, cid);
		info->cid = cid;
		info->team = cid % 2;
		info->score = cid;
		info->latency = 40 + cid;

		NETOBJ_CLIENT_INFO *client = (NETOBJ_CLIENT_INFO *)add(&builder, NETOBJTYPE_CLIENT_INFO, cid);
		str_to_ints(client->name, 6, "nameless mox");
		str_to_ints(client->skin, 6, "default");
	}
	for(int i = 0; i < 3; i++)
	{
		// Tick 1000 uses ids 300 to 302 and tick 1002 uses 302 to 304, so the delta has to drop
		// two sounds, add two and change the shared one.
		NETOBJ_SOUNDWORLD *sound = (NETOBJ_SOUNDWORLD *)add(&builder, NETOBJTYPE_SOUNDWORLD, 300 + (tick + i) % 50);
		sound->x = i * 10;
		sound->soundid = i;
	}

	// Snapshot sizes are in bytes and the vector holds ints, hence the division by 4. The extra
	// int covers a maximum that is not a multiple of 4.
	std::vector<int> blob(SNAPSHOT_MAX_SIZE / 4 + 1);
	blob.resize(snapbuild_finish(&builder, blob.data()) / 4);
	return blob;
}

void BM_CreateDelta(benchmark::State &state)
{
	register_sizes();
	const std::vector<int> base = build_world(1000);
	const std::vector<int> next = build_world(1002);
	std::vector<int> delta(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1);
	int size = 0;
	for(auto _ : state)
	{
		size = snapshot_create_delta((const SNAPSHOT *)base.data(), (const SNAPSHOT *)next.data(), delta.data());
		benchmark::DoNotOptimize(size);
	}
	// The fixed items number 42 (1 game, 2 flags, 24 pickups, 12 projectiles, 3 sounds); three per
	// player bring 16 players to 90.
	state.counters["items"] = ((const SNAPSHOT *)next.data())->num_items;
	state.counters["delta_bytes"] = size;
}
BENCHMARK(BM_CreateDelta);

void BM_UnpackDelta(benchmark::State &state)
{
	register_sizes();
	const std::vector<int> base = build_world(1000);
	const std::vector<int> next = build_world(1002);
	std::vector<int> delta(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1);
	const int size = snapshot_create_delta((const SNAPSHOT *)base.data(), (const SNAPSHOT *)next.data(), delta.data());
	std::vector<int> rebuilt(SNAPSHOT_MAX_SIZE / 4 + 1);
	for(auto _ : state)
	{
		const int result = snapshot_unpack_delta((const SNAPSHOT *)base.data(), (SNAPSHOT *)rebuilt.data(), delta.data(), size);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_UnpackDelta);

/* What the server and client do around it: the delta's ints packed and
   unpacked again. */
void BM_DeltaIntpack(benchmark::State &state)
{
	register_sizes();
	const std::vector<int> base = build_world(1000);
	const std::vector<int> next = build_world(1002);
	std::vector<int> delta(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1);
	const int size = snapshot_create_delta((const SNAPSHOT *)base.data(), (const SNAPSHOT *)next.data(), delta.data());
	std::vector<unsigned char> packed(intpack_max_size(size));
	std::vector<int> unpacked(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1);
	int packed_size = 0;
	for(auto _ : state)
	{
		// Sizes go in and come out as bytes, though the buffers on the delta side hold ints.
		packed_size = intpack_compress(delta.data(), size, packed.data());
		const int result = intpack_decompress(packed.data(), packed_size, unpacked.data(), (int)unpacked.size() * 4);
		benchmark::DoNotOptimize(result);
	}
	state.counters["packed_bytes"] = packed_size;
}
BENCHMARK(BM_DeltaIntpack);

} // namespace
