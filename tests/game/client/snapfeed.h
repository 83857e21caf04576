/* Snapshots for the game client without a server: items are built with the
 * engine's snapshot builder, stored in the client engine's storage by tick
 * and shown as the current snapshot (the one stored before it becomes the
 * previous), and the game client reads them as it reads received ones.
 * For the tests, the fuzz target and the benchmark. */
#ifndef TESTS_GAME_CLIENT_SNAPFEED_H
#define TESTS_GAME_CLIENT_SNAPFEED_H

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/ec_client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/map.h>
#include <engine/snapshot.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/client/gameclient.h>
#include <game/protocol.h>

/* The client's configuration, the game's commands and components, and a
   map for the physics; the engine as after entering a game. For a program
   of its own (the fuzz target, the benchmark): registers once. */
inline bool snapfeed_setup(const char *map_path)
{
	static bool registered = false;
	if(!registered)
	{
		config_set_table(CFGTABLE_CLIENT);
		console_init();
		config_reset();
		modc_console_init();
		registered = true;
	}
	DATAFILE_t *df = map_open(map_path);
	if(!df)
		return false;
	map_set(df);
	if(!layers_init() || !col_init())
		return false;
	cls_reset();
	clc_reset();
	cls.state = CLIENTSTATE_ONLINE;
	gameclient.on_reset();
	return true;
}

class SNAPFEED
{
public:
	SNAP_BUILDER builder;

	SNAPFEED() { snapbuild_init(&builder); }

	/* Zeroed item data of any type, id and size (sizes are not checked). */
	void *add(int type, int id, int size) { return snapbuild_new_item(&builder, type, id, size); }
	template<typename T>
	T *add(int type, int id)
	{
		return (T *)add(type, id, (int)sizeof(T));
	}

	NETOBJ_CHARACTER *character(int id, int tick, int x, int y)
	{
		NETOBJ_CHARACTER *c = add<NETOBJ_CHARACTER>(NETOBJTYPE_CHARACTER, id);
		c->tick = tick;
		c->x = x;
		c->y = y;
		c->hooked_player = -1;
		c->health = 10;
		return c;
	}

	NETOBJ_PLAYER_INFO *player_info(int id, int team, bool local)
	{
		NETOBJ_PLAYER_INFO *p = add<NETOBJ_PLAYER_INFO>(NETOBJTYPE_PLAYER_INFO, id);
		p->cid = id;
		p->team = team;
		p->local = local ? 1 : 0;
		return p;
	}

	NETOBJ_CLIENT_INFO *client_info(int id, const char *name, const char *skin)
	{
		NETOBJ_CLIENT_INFO *c = add<NETOBJ_CLIENT_INFO>(NETOBJTYPE_CLIENT_INFO, id);
		str_to_ints(c->name, 6, name);
		str_to_ints(c->skin, 6, skin);
		return c;
	}

	/* Stores what was added under the tick and starts the next snapshot. */
	void store(int tick)
	{
		static char data[SNAPSHOT_MAX_SIZE];
		const int size = snapbuild_finish(&builder, data);
		snapstorage_add(&clc.snapshot_storage, tick, time_get(), size, data, 1);
		snapbuild_init(&builder);
	}

	/* Stores the snapshot and makes it the current one, the snapshot
	   stored last before it the previous one, then lets the game read it. */
	void show(int tick)
	{
		store(tick);
		SNAP_HOLDER *cur = clc.snapshot_storage.last;
		clc.snapshots[SNAP_CURRENT] = cur;
		clc.snapshots[SNAP_PREV] = cur->prev ? cur->prev : cur;
		clc.current_tick = cur->tick;
		clc.prev_tick = clc.snapshots[SNAP_PREV]->tick;
		gameclient.on_snapshot();
	}

	/* The input sent for a tick, as the engine's ring keeps it. */
	static void sent_input(int tick, const NETOBJ_PLAYER_INPUT &input)
	{
		SENT_INPUT &slot = clc.inputs[clc.current_input];
		mem_zero(slot.data, sizeof(slot.data));
		mem_copy(slot.data, &input, sizeof(input));
		slot.tick = tick;
		clc.current_input = (clc.current_input + 1) % CLIENT_INPUT_RING;
	}

	static void forget_inputs()
	{
		for(SENT_INPUT &slot : clc.inputs)
			slot.tick = -1;
		clc.current_input = 0;
	}
};

#endif
