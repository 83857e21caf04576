/* Snapshots: the visible game state of one tick as a flat blob of items.
 *
 * SNAPSHOT (ints in host byte order):
 *
 *   data size    bytes of the item area, keys included
 *   item count
 *   offsets      one per item: byte offset of the item in the item area
 *   item area    per item a key (type << 16 | id), then its data ints
 *
 * An item's data size is the distance to the next offset (or to the end of
 * the item area) minus the key. A snapshot holds at most 2047 items and an
 * item area below 65536 bytes; item types are 0-63.
 *
 * SNAPSHOT_DELTA (ints, before intpack_compress):
 *
 *   deleted count, updated count, temporary count (always 0, ignored)
 *   deleted keys  one int each
 *   updated items type, id, [size in ints: only for a type without a static
 *                 size], then the data ints
 *
 * An updated item whose key is in the receiver's base (and whose base copy
 * is at least as long) carries new minus base for each int, wrapping; any
 * other carries its data as is. An item that changes its size is also
 * listed among the deleted keys, so the receiver never keeps the old copy.
 */
#ifndef ENGINE_SNAPSHOT_H
#define ENGINE_SNAPSHOT_H

#include <stdint.h>

enum
{
	SNAPSHOT_MAX_ITEMS = 2047,
	SNAPSHOT_MAX_DATA_SIZE = 65535,
	SNAPSHOT_MAX_TYPES = 64,
	/* The largest snapshot and the largest delta the limits allow. */
	SNAPSHOT_MAX_SIZE = 8 + 4 * SNAPSHOT_MAX_ITEMS + SNAPSHOT_MAX_DATA_SIZE,
	SNAPSHOT_DELTA_MAX_SIZE = 12 + 4 * SNAPSHOT_MAX_ITEMS + 8 * SNAPSHOT_MAX_ITEMS + SNAPSHOT_MAX_DATA_SIZE,
};

struct SNAPSHOT_ITEM
{
	int type_and_id;
};

struct SNAPSHOT
{
	int data_size;
	int num_items;
};

struct SNAPSHOT_DELTA
{
	int num_deleted_items;
	int num_update_items;
	int num_temp_items;
};

/* What the game sees of an item. */
struct SNAP_ITEM
{
	int type;
	int id;
	int datasize;
};

int snapitem_key(const SNAPSHOT_ITEM *item);
int snapitem_type(const SNAPSHOT_ITEM *item);
int snapitem_id(const SNAPSHOT_ITEM *item);
int *snapitem_data(SNAPSHOT_ITEM *item);

int *snapshot_offsets(const SNAPSHOT *snap);
char *snapshot_datastart(const SNAPSHOT *snap);
SNAPSHOT_ITEM *snapshot_get_item(const SNAPSHOT *snap, int index);
int snapshot_get_item_datasize(const SNAPSHOT *snap, int index);
/* First item with that key by linear search, or -1. */
int snapshot_get_item_index(const SNAPSHOT *snap, int key);
/* Sum of every data int (keys excluded), wrapping. */
unsigned snapshot_crc(const SNAPSHOT *snap);
/* 0 when size bytes hold a well-formed snapshot within the limits, else -1.
   For snapshots that come from outside whole (demo files). */
int snapshot_validate(const SNAPSHOT *snap, int size);

/* Fixed data size in bytes of an item type (0: the size travels). */
void snap_set_staticsize(int type, int size);

/* All counts 0: the delta against which a client without base rebuilds. */
extern const SNAPSHOT_DELTA snapshot_empty_delta;

/* Writes the delta from `from` to `to` into dst, which must hold
   SNAPSHOT_DELTA_MAX_SIZE bytes; returns its size, or 0 when nothing was
   deleted or updated (dst then holds zero counts). */
int snapshot_create_delta(const SNAPSHOT *from, const SNAPSHOT *to, void *dst);

/* Rebuilds the new snapshot from base `from` and a received delta into
   `to`, which must hold SNAPSHOT_MAX_SIZE bytes; returns its size, or
   -1 counts missing or out of range, deleted keys or an item's type and
      id cut off,
   -2 an item's size missing,
   -3 an item's data cut off, its size, type or id out of range, its key
      already rebuilt with another size, or the snapshot over the limits. */
int snapshot_unpack_delta(const SNAPSHOT *from, SNAPSHOT *to, const void *data, int data_size);

/* Received-data statistics per item type, for the client's debug view. */
extern int snapshot_data_rate[0xffff];
extern int snapshot_data_updates[0xffff];
extern int snapshot_current;

/* ---- builder ---- */

struct SNAP_BUILDER
{
	int data[(SNAPSHOT_MAX_DATA_SIZE + 1) / 4];
	int data_size;
	int offsets[SNAPSHOT_MAX_ITEMS + 1];
	int num_items;
};

void snapbuild_init(SNAP_BUILDER *sb);
/* Zeroed data of a new item; stops the program when the game exceeds the
   limits ("too much data", "too many items"). */
void *snapbuild_new_item(SNAP_BUILDER *sb, int type, int id, int size);
SNAPSHOT_ITEM *snapbuild_get_item(SNAP_BUILDER *sb, int index);
int *snapbuild_get_item_data(SNAP_BUILDER *sb, int key);
/* Writes the snapshot (SNAPSHOT_MAX_SIZE bytes at most); returns its size. */
int snapbuild_finish(SNAP_BUILDER *sb, void *snapdata);

/* ---- storage by tick ---- */

/* The holder, the snapshot and its alternative copy are one allocation. */
struct SNAP_HOLDER
{
	SNAP_HOLDER *prev;
	SNAP_HOLDER *next;
	int64_t tagtime;
	int tick;
	int snap_size;
	SNAPSHOT *snap;
	SNAPSHOT *alt_snap; /* a copy the game may change, or null */
};

struct SNAP_STORAGE
{
	SNAP_HOLDER *first;
	SNAP_HOLDER *last;
};

void snapstorage_init(SNAP_STORAGE *ss);
void snapstorage_purge_all(SNAP_STORAGE *ss);
/* Frees holders from the front while their tick is below tick. */
void snapstorage_purge_until(SNAP_STORAGE *ss, int tick);
void snapstorage_add(SNAP_STORAGE *ss, int tick, int64_t tagtime, int data_size, const void *data, int create_alt);
/* Fills the non-null outputs from the first holder with that tick and
   returns the snapshot's size, or -1. Holders are added in tick order, so
   the search starts at the newest. */
int snapstorage_get(SNAP_STORAGE *ss, int tick, int64_t *tagtime, SNAPSHOT **data, SNAPSHOT **altdata);

#endif
