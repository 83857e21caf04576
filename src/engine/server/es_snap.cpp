/* Per-client snapshots and the snapshot item id pool.
 *
 * After the ticks of a loop pass, every client in the game gets a snapshot
 * built from the game's view for it, stored under the tick and sent as a
 * delta against the snapshot it last acknowledged: SNAPEMPTY when nothing
 * changed, SNAPSINGLE when the packed delta fits one 900-byte part, else
 * SNAP parts. None is vital; a lost part costs one snapshot. A client that
 * has acknowledged nothing yet (rate init) gets one every 10th tick, one
 * whose acknowledged snapshot left the 150-tick storage (rate recover) one
 * every 50th tick, the others (rate full) one every pass.
 */
#include "es_server.h"

#include <engine/compression.h>
#include <engine/demo.h>
#include <engine/packer.h>

enum
{
	MAX_IDS = 16384,
	SNAP_ID_FREE = 0,
	SNAP_ID_ALLOCATED = 1,
	SNAP_ID_TIMED = 2,
	/* seconds before a freed id is handed out again */
	SNAP_ID_REUSE_DELAY = 5,
};

struct SNAP_ID
{
	short next;
	short state;
	int64_t timeout;
};

static SNAP_ID snap_ids[MAX_IDS];
static int snap_first_free = -1;
static int snap_first_timed = -1;
static int snap_last_timed = -1;
static int snap_ids_initialised = 0;

static SNAP_BUILDER builder;
/* one snapshot, its delta and the packed delta at a time, for every client
 * in turn; sized for the largest snapshot a builder can make */
static int snap_data[SNAPSHOT_MAX_SIZE / 4 + 1];
static int delta_data[SNAPSHOT_DELTA_MAX_SIZE / 4 + 1];
static unsigned char compressed_data[(SNAPSHOT_DELTA_MAX_SIZE / 4 + 1) * VINT_MAX_SIZE];
static SNAPSHOT empty_snapshot;

void snap_init_id()
{
	for(int i = 0; i < MAX_IDS; i++)
	{
		snap_ids[i].next = (short)(i + 1);
		snap_ids[i].state = SNAP_ID_FREE;
		snap_ids[i].timeout = 0;
	}
	snap_ids[MAX_IDS - 1].next = -1;
	snap_first_free = 0;
	snap_first_timed = -1;
	snap_last_timed = -1;
	snap_ids_initialised = 1;
}

/* Moves timed ids to the front of the free list in the order they were
 * freed, those whose delay ran out, or all of them. */
static void snap_release_timed(int64_t now, int all)
{
	while(snap_first_timed != -1 && (all || snap_ids[snap_first_timed].timeout < now))
	{
		int id = snap_first_timed;
		snap_first_timed = snap_ids[id].next;
		if(snap_first_timed == -1)
			snap_last_timed = -1;
		snap_ids[id].state = SNAP_ID_FREE;
		snap_ids[id].next = (short)snap_first_free;
		snap_first_free = id;
	}
}

void snap_timeout_ids()
{
	if(snap_ids_initialised)
		snap_release_timed(0, 1);
}

int snap_new_id_at(int64_t now)
{
	if(!snap_ids_initialised)
		snap_init_id();
	snap_release_timed(now, 0);
	int id = snap_first_free;
	dbg_assert(id != -1, "id error");
	snap_first_free = snap_ids[id].next;
	snap_ids[id].state = SNAP_ID_ALLOCATED;
	snap_ids[id].next = -1;
	return id;
}

void snap_free_id_at(int id, int64_t now)
{
	dbg_assert(snap_ids_initialised && id >= 0 && id < MAX_IDS && snap_ids[id].state == SNAP_ID_ALLOCATED,
		"id is not alloced");
	snap_ids[id].state = SNAP_ID_TIMED;
	snap_ids[id].timeout = now + time_freq() * SNAP_ID_REUSE_DELAY;
	snap_ids[id].next = -1;
	if(snap_last_timed != -1)
		snap_ids[snap_last_timed].next = (short)id;
	else
		snap_first_timed = id;
	snap_last_timed = id;
}

int snap_new_id() { return snap_new_id_at(time_get()); }
void snap_free_id(int id) { snap_free_id_at(id, time_get()); }

void *snap_new_item(int type, int id, int size)
{
	dbg_assert(type >= 0 && type <= 0xffff, "incorrect type");
	dbg_assert(id >= 0 && id <= 0xffff, "incorrect id");
	return snapbuild_new_item(&builder, type, id, size);
}

/* ---- sending ---- */

static void server_send_snap_parts(int client_id, int delta_tick, unsigned crc, int size)
{
	int num_parts = (size + SNAP_PART_SIZE - 1) / SNAP_PART_SIZE;
	for(int n = 0; n < num_parts; n++)
	{
		int chunk = size - n * SNAP_PART_SIZE;
		if(chunk > SNAP_PART_SIZE)
			chunk = SNAP_PART_SIZE;
		if(num_parts == 1)
		{
			msg_pack_start_system(SYSMSG_SNAPSINGLE, MSGFLAG_FLUSH);
			msg_pack_int(srv.map.tick);
			msg_pack_int(srv.map.tick - delta_tick);
		}
		else
		{
			msg_pack_start_system(SYSMSG_SNAP, MSGFLAG_FLUSH);
			msg_pack_int(srv.map.tick);
			msg_pack_int(srv.map.tick - delta_tick);
			msg_pack_int(num_parts);
			msg_pack_int(n);
		}
		msg_pack_int((int)crc);
		msg_pack_int(chunk);
		msg_pack_raw(&compressed_data[n * SNAP_PART_SIZE], chunk);
		msg_pack_end();
		server_send_msg(client_id);
	}
}

static void server_snap_client(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];

	snapbuild_init(&builder);
	mods_snap(client_id);
	SNAPSHOT *snap = (SNAPSHOT *)snap_data;
	int snap_size = snapbuild_finish(&builder, snap);
	unsigned crc = snapshot_crc(snap);

	snapstorage_purge_until(&c->snapshots, srv.map.tick - SERVER_SNAP_STORAGE_TICKS);
	snapstorage_add(&c->snapshots, srv.map.tick, time_get(), snap_size, snap, 0);

	SNAPSHOT *base = nullptr;
	int delta_tick = -1;
	if(snapstorage_get(&c->snapshots, c->last_acked_snapshot, nullptr, &base, nullptr) >= 0)
		delta_tick = c->last_acked_snapshot;
	else
	{
		base = &empty_snapshot;
		if(c->snap_rate == SRVCLIENT_SNAPRATE_FULL)
			c->snap_rate = SRVCLIENT_SNAPRATE_RECOVER;
	}

	int delta_size = snapshot_create_delta(base, snap, delta_data);
	if(delta_size == 0)
	{
		msg_pack_start_system(SYSMSG_SNAPEMPTY, MSGFLAG_FLUSH);
		msg_pack_int(srv.map.tick);
		msg_pack_int(srv.map.tick - delta_tick);
		msg_pack_end();
		server_send_msg(client_id);
		return;
	}

	int size = intpack_compress(delta_data, delta_size, compressed_data);
	server_send_snap_parts(client_id, delta_tick, crc, size);
}

void server_do_snap()
{
	mods_presnap();

	if(demorec_isrecording())
	{
		snapbuild_init(&builder);
		mods_snap(-1);
		SNAPSHOT *snap = (SNAPSHOT *)snap_data;
		int snap_size = snapbuild_finish(&builder, snap);
		demorec_record_snapshot(srv.map.tick, snap, snap_size);
	}

	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		SERVER_CLIENT *c = &srv.run.clients[i];
		if(c->state != SRVCLIENT_STATE_INGAME)
			continue;
		if(c->snap_rate == SRVCLIENT_SNAPRATE_RECOVER && (srv.map.tick % 50) != 0)
			continue;
		if(c->snap_rate == SRVCLIENT_SNAPRATE_INIT && (srv.map.tick % 10) != 0)
			continue;
		server_snap_client(i);
	}

	mods_postsnap();
}
