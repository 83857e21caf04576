/*
 * Reads and writes containers of typed items and data blocks. Loading pulls the header and all
 * tables into one allocation, checks them, and keeps the file open so that a block is read, and in
 * version 4 inflated, only when it is first asked for. The item and block getters then rely on
 * those checks and test little more than the index. The writer works the other way round: items
 * and compressed blocks gather in memory, and nothing reaches the temporary file until
 * datafile_finish, which also frees the writer.
 */
#include "datafile.h"

#include <base/system.h>
#include <engine/engine.h>

#include <zlib.h>

enum
{
	// Must equal sizeof(DATAFILE_HEADER), nine 4-byte fields: the loader reads the struct by its
	// own size but computes file positions from this constant.
	HEADER_SIZE = 36,
	/* a deflate stream cannot expand more than about 1032:1 */
	MAX_INFLATE_RATIO = 1032,
	// Caps the inflated size a version 4 file may claim, which also keeps the extra byte added in
	// load_block from overflowing an int.
	MAX_BLOCK_SIZE = 64 * 1024 * 1024,
	// Keeps each position in an accepted file within an int, the type passed to io_seek.
	MAX_FILE_SIZE = 0x7fffffff,
};

struct DATAFILE_HEADER
{
	char id[4];
	int version;
	int size;
	int swaplen;
	int num_item_types;
	int num_items;
	int num_raw_data;
	int item_size;
	int data_size;
};

struct DATAFILE_ITEM_TYPE
{
	int type;
	int start;
	int num;
};

struct DATAFILE_ITEM
{
	int type_and_id;
	int size;
};

// The struct, the block pointers and the file's tables share one allocation, in that order. The
// table pointers below point into it and are not freed one by one; the blocks behind data_ptrs are
// allocated separately.
struct DATAFILE_t
{
	FILE_HANDLE file;
	DATAFILE_ITEM_TYPE *item_types;
	int *item_offsets;
	int *data_offsets;
	int *data_sizes; /* version 4 only */
	char *item_start;
	char *data_start;
	DATAFILE_HEADER header;
	long data_start_offset;
	// One slot per block, null until datafile_get_data loads it and null again after
	// datafile_unload_data.
	void **data_ptrs;
};

static FILE_HANDLE datafile_open_read(const char *filename)
{
	return engine_openfile(filename, FILE_READ);
}

/* ---- reader ---- */

static int64_t item_table_bytes(const DATAFILE_HEADER &h)
{
	// The sum is 64-bit because counts near 2^31 would wrap an int. For version 4 with 2 types, 3
	// items, 1 block and an item_size of 60 it is 24 + 12 + 4 + 4 + 60 = 104 bytes.
	int64_t size = (int64_t)h.num_item_types * (int64_t)sizeof(DATAFILE_ITEM_TYPE);
	size += (int64_t)h.num_items * 4;
	size += (int64_t)h.num_raw_data * 4;
	if(h.version == 4)
		size += (int64_t)h.num_raw_data * 4;
	return size + h.item_size;
}

// The file holds no stored length, so it is the gap to the next offset, or to the end of the data
// area for the last block. Offsets 0 and 100 with a data_size of 250 give 100 and 150. The index
// must be in range.
static int stored_size(const DATAFILE_t *df, int index)
{
	if(index == df->header.num_raw_data - 1)
		return df->header.data_size - df->data_offsets[index];
	return df->data_offsets[index + 1] - df->data_offsets[index];
}

// Has to pass before item_table_bytes is used, since one negative count could cancel out a large
// one in that sum.
static bool check_counts(const DATAFILE_HEADER &h)
{
	if(h.num_item_types < 0 || h.num_items < 0 || h.num_raw_data < 0 || h.item_size < 0 || h.data_size < 0)
	{
		dbg_msg("datafile", "negative count in header");
		return false;
	}
	return true;
}

// Confirms that the entries split the items into consecutive runs: after (type 0, start 0, num 1)
// the next entry must start at 1. It follows item_offsets to read each key, so check_items must
// have passed first.
static bool check_item_types(const DATAFILE_t *df)
{
	const DATAFILE_HEADER &h = df->header;
	/* Each type's items follow the previous type's, so every item is visited
	   at most once below: overlapping entries would make this quadratic. */
	int64_t running_start = 0;
	for(int i = 0; i < h.num_item_types; i++)
	{
		const DATAFILE_ITEM_TYPE &t = df->item_types[i];
		if(t.type < 0 || t.type > 0xffff || t.start != running_start || t.num < 0 || (int64_t)t.start + t.num > h.num_items)
		{
			dbg_msg("datafile", "bad item type entry %d (type=%d start=%d num=%d)", i, t.type, t.start, t.num);
			return false;
		}
		for(int k = t.start; k < t.start + t.num; k++)
		{
			const DATAFILE_ITEM *item = (const DATAFILE_ITEM *)(df->item_start + df->item_offsets[k]);
			if(((unsigned)item->type_and_id >> 16) != (unsigned)t.type)
			{
				dbg_msg("datafile", "item %d is not of its listed type %d", k, t.type);
				return false;
			}
		}
		running_start += t.num;
	}
	return true;
}

// Walks the item area and demands that each item starts where the previous one ended. A 12-byte
// payload at offset 0 takes 20 bytes with its 8-byte head, so the next offset must be 20.
static bool check_items(const DATAFILE_t *df)
{
	const DATAFILE_HEADER &h = df->header;
	int64_t prev_end = 0;
	for(int i = 0; i < h.num_items; i++)
	{
		int64_t offset = df->item_offsets[i];
		/* items are int records, packed back to back in order */
		if(offset != prev_end || offset + (int64_t)sizeof(DATAFILE_ITEM) > h.item_size)
		{
			dbg_msg("datafile", "bad item offset %d (offset=%lld)", i, (long long)offset);
			return false;
		}
		// The test above has put the whole 8-byte head inside the item area, so the size can be
		// read here before it is checked itself.
		const DATAFILE_ITEM *item = (const DATAFILE_ITEM *)(df->item_start + offset);
		int64_t end = offset + (int64_t)sizeof(DATAFILE_ITEM) + item->size;
		if(item->size < 0 || item->size % 4 != 0 || end > h.item_size)
		{
			dbg_msg("datafile", "bad item size %d (size=%d)", i, item->size);
			return false;
		}
		prev_end = end;
	}
	// Leftover bytes would be counted into the last item, because datafile_get_itemsize measures
	// that one up to item_size.
	if(prev_end != h.item_size)
	{
		dbg_msg("datafile", "item area size mismatch (items=%lld item_size=%d)", (long long)prev_end, h.item_size);
		return false;
	}
	return true;
}

static bool check_data(const DATAFILE_t *df)
{
	const DATAFILE_HEADER &h = df->header;
	int prev = 0;
	for(int i = 0; i < h.num_raw_data; i++)
	{
		int offset = df->data_offsets[i];
		// Equal neighbours are allowed and mean an empty block. A falling offset is refused
		// because stored_size would turn negative.
		if(offset < prev || offset > h.data_size)
		{
			dbg_msg("datafile", "bad data offset %d (offset=%d)", i, offset);
			return false;
		}
		prev = offset;
	}
	// Version 3 has no size table, so data_sizes is null and the loop does not run.
	for(int i = 0; i < h.num_raw_data && df->data_sizes; i++)
	{
		// A block of 10 stored bytes may claim at most 10 * 1032 + 64 = 10384 bytes. The 64 leaves
		// slack for tiny streams, and the 64-bit product cannot overflow.
		int64_t limit = (int64_t)stored_size(df, i) * MAX_INFLATE_RATIO + 64;
		int size = df->data_sizes[i];
		if(size < 0 || size > MAX_BLOCK_SIZE || size > limit)
		{
			dbg_msg("datafile", "bad uncompressed size %d (size=%d)", i, size);
			return false;
		}
	}
	return true;
}

DATAFILE_t *datafile_load(const char *filename)
{
	dbg_msg("datafile", "datafile loading. filename='%s'", filename);

	FILE_HANDLE file = datafile_open_read(filename);
	if(!file)
		return 0;

	int64_t file_length = io_length(file);
	DATAFILE_HEADER header;
	if(file_length < HEADER_SIZE || file_length > MAX_FILE_SIZE || io_read(file, &header, sizeof(header)) != sizeof(header))
	{
		dbg_msg("datafile", "couldn't load header");
		io_close(file);
		return 0;
	}
	// Both signatures lead to the same reading path; no bytes are swapped for either.
	if(!(header.id[0] == 'D' && header.id[1] == 'A' && header.id[2] == 'T' && header.id[3] == 'A') &&
		!(header.id[0] == 'A' && header.id[1] == 'T' && header.id[2] == 'A' && header.id[3] == 'D'))
	{
		dbg_msg("datafile", "wrong signature. %x %x %x %x", (unsigned char)header.id[0], (unsigned char)header.id[1],
			(unsigned char)header.id[2], (unsigned char)header.id[3]);
		io_close(file);
		return 0;
	}
	if(header.version != 3 && header.version != 4)
	{
		dbg_msg("datafile", "wrong version. version=%x", header.version);
		io_close(file);
		return 0;
	}
	if(!check_counts(header))
	{
		io_close(file);
		return 0;
	}
	/* nothing is allocated beyond what the file can fill */
	int64_t wanted = item_table_bytes(header);
	if(HEADER_SIZE + wanted > file_length)
	{
		dbg_msg("datafile", "couldn't load the whole thing, wanted=%d got=%d", wanted > MAX_FILE_SIZE ? MAX_FILE_SIZE : (int)wanted,
			(int)(file_length - HEADER_SIZE));
		io_close(file);
		return 0;
	}
	if(HEADER_SIZE + wanted + header.data_size > file_length)
	{
		dbg_msg("datafile", "data area runs past the end of the file, data_size=%d", header.data_size);
		io_close(file);
		return 0;
	}

	/* The block pointers are wider than the offsets the file holds for them,
	   so the sum can outgrow 32 bits even when the tables fit the file. */
	int64_t ptrs_bytes = (int64_t)header.num_raw_data * (int64_t)sizeof(void *);
	int64_t alloc_bytes = (int64_t)sizeof(DATAFILE_t) + ptrs_bytes + wanted;
	if(alloc_bytes > MAX_FILE_SIZE)
	{
		dbg_msg("datafile", "tables too large, num_raw_data=%d", header.num_raw_data);
		io_close(file);
		return 0;
	}
	// These casts lose nothing: each term is non-negative and the total was just held to
	// MAX_FILE_SIZE.
	unsigned readsize = (unsigned)wanted;
	unsigned ptrs_size = (unsigned)ptrs_bytes;
	unsigned alloc_size = (unsigned)alloc_bytes;
	DATAFILE_t *df = (DATAFILE_t *)mem_alloc(alloc_size, 8);
	if(!df)
	{
		io_close(file);
		return 0;
	}
	df->header = header;
	df->data_start_offset = HEADER_SIZE + readsize;
	df->data_ptrs = (void **)(df + 1);
	// Null marks a block as not loaded. Without this, datafile_get_data would hand out garbage
	// pointers and datafile_unload would free them.
	mem_zero(df->data_ptrs, ptrs_size);
	char *tables = (char *)df->data_ptrs + ptrs_size;

	unsigned got = io_read(file, tables, readsize);
	if(got != readsize)
	{
		dbg_msg("datafile", "couldn't load the whole thing, wanted=%d got=%d", (int)readsize, (int)got);
		mem_free(df);
		io_close(file);
		return 0;
	}

	// From here on df owns the file handle, so later failures go through datafile_unload, which
	// closes the file and frees the memory. The exits above had to do both by hand.
	df->file = file;
	df->item_types = (DATAFILE_ITEM_TYPE *)tables;
	df->item_offsets = (int *)&df->item_types[header.num_item_types];
	df->data_offsets = &df->item_offsets[header.num_items];
	df->data_sizes = header.version == 4 ? &df->data_offsets[header.num_raw_data] : 0;
	// Version 4 has two int arrays of num_raw_data entries before the item area, offsets and
	// sizes; version 3 has only the offsets.
	df->item_start = (char *)&df->data_offsets[header.num_raw_data * (header.version == 4 ? 2 : 1)];
	df->data_start = df->item_start + header.item_size;

	// The order matters: check_item_types dereferences offsets that check_items has to verify
	// first.
	if(!check_items(df) || !check_item_types(df) || !check_data(df))
	{
		datafile_unload(df);
		return 0;
	}

	return df;
}

// Ends the life of all pointers from datafile_get_item and datafile_get_data, as both point into
// memory freed here. Null is accepted.
void datafile_unload(DATAFILE_t *df)
{
	if(!df)
		return;
	for(int i = 0; i < df->header.num_raw_data; i++)
		mem_free(df->data_ptrs[i]);
	io_close(df->file);
	mem_free(df);
}

int datafile_num_items(DATAFILE_t *df)
{
	return df->header.num_items;
}

int datafile_num_data(DATAFILE_t *df)
{
	return df->header.num_raw_data;
}

// The result includes the 8-byte item head, so an item with a 12-byte payload reports 20. Subtract
// 8 before sizing a copy from the pointer datafile_get_item returns.
int datafile_get_itemsize(DATAFILE_t *df, int index)
{
	if(index < 0 || index >= df->header.num_items)
		return 0;
	/* the load check made the items tight, so this is payload size + 8 */
	if(index == df->header.num_items - 1)
		return df->header.item_size - df->item_offsets[index];
	return df->item_offsets[index + 1] - df->item_offsets[index];
}

// Returns a pointer to the payload inside the loaded tables, just past the head. It belongs to df
// and must not be freed. Either out parameter may be null.
void *datafile_get_item(DATAFILE_t *df, int index, int *type, int *id)
{
	if(index < 0 || index >= df->header.num_items)
	{
		if(type)
			*type = 0;
		if(id)
			*id = 0;
		return 0;
	}
	DATAFILE_ITEM *item = (DATAFILE_ITEM *)(df->item_start + df->item_offsets[index]);
	// The shift is unsigned so that types from 0x8000 up do not come out negative. Key 0x20005
	// splits into type 2 and id 5.
	if(type)
		*type = (int)((unsigned)item->type_and_id >> 16);
	if(id)
		*id = item->type_and_id & 0xffff;
	return item + 1;
}

// An absent type gives start 0 and num 0, so a loop over the range simply does nothing, as in
// datafile_find_item.
void datafile_get_type(DATAFILE_t *df, int type, int *start, int *num)
{
	for(int i = 0; i < df->header.num_item_types; i++)
	{
		if(df->item_types[i].type == type)
		{
			*start = df->item_types[i].start;
			*num = df->item_types[i].num;
			return;
		}
	}
	*start = 0;
	*num = 0;
}

// Searches only the run of items of that type, one after another, and returns the payload of the
// first match, or null when there is none.
void *datafile_find_item(DATAFILE_t *df, int type, int id)
{
	int start, num;
	datafile_get_type(df, type, &start, &num);
	for(int i = 0; i < num; i++)
	{
		int item_id;
		void *item = datafile_get_item(df, start + i, 0, &item_id);
		if(item_id == id)
			return item;
	}
	return 0;
}

int datafile_get_datasize(DATAFILE_t *df, int index)
{
	if(index < 0 || index >= df->header.num_raw_data)
		return -1;
	// Version 3 blocks are stored raw, so their stored size is also their final size.
	return df->data_sizes ? df->data_sizes[index] : stored_size(df, index);
}

// Fills dest with the block's bytes as they lie in the file. Each call moves the position of the
// one shared handle, hence the seek before every read.
static bool read_stored(DATAFILE_t *df, int index, void *dest, int size)
{
	// The load check kept the data area inside a file of at most MAX_FILE_SIZE bytes, so the sum
	// fits the int cast below.
	long offset = df->data_start_offset + df->data_offsets[index];
	if(io_seek(df->file, (int)offset, SEEK_FROM_START) != 0 || (int)io_read(df->file, dest, size) != size)
	{
		dbg_msg("datafile", "couldn't read data index=%d", index);
		return false;
	}
	return true;
}

// Returns a fresh allocation that datafile_get_data stores in data_ptrs, or null when memory,
// reading or inflating fails.
static void *load_block(DATAFILE_t *df, int index)
{
	int size = stored_size(df, index);
	if(!df->data_sizes)
	{
		dbg_msg("datafile", "loading data index=%d size=%d", index, size);
		// An empty block still asks for one byte, so that it gets a real pointer and is not
		// mistaken for a failed load.
		void *block = mem_alloc(size > 0 ? size : 1, 8);
		if(block && !read_stored(df, index, block, size))
		{
			mem_free(block);
			return 0;
		}
		return block;
	}

	int uncompressed = df->data_sizes[index];
	dbg_msg("datafile", "loading data index=%d size=%d uncompressed=%d", index, size, uncompressed);
	void *stored = mem_alloc(size > 0 ? size : 1, 8);
	/* one spare byte shows a stream that inflates to more than it claims */
	void *block = mem_alloc(uncompressed + 1, 8);
	if(!stored || !block || !read_stored(df, index, stored, size))
	{
		mem_free(stored);
		mem_free(block);
		return 0;
	}
	// Goes in as the buffer's capacity and comes back as the inflated length. With 100 bytes
	// claimed the capacity is 101: a stream yielding 101 bytes returns Z_OK but fails the length
	// test, and a longer one fails in zlib for lack of room.
	uLongf dest_len = (uLongf)uncompressed + 1;
	int result = uncompress((Bytef *)block, &dest_len, (const Bytef *)stored, (uLong)size);
	mem_free(stored);
	if(result != Z_OK || dest_len != (uLongf)uncompressed)
	{
		dbg_msg("datafile", "bad data index=%d (zlib result=%d, inflated=%lu, wanted=%d)", index, result,
			(unsigned long)dest_len, uncompressed);
		mem_free(block);
		return 0;
	}
	return block;
}

// Loads on first use and returns the same pointer afterwards, until the block or the file is
// unloaded. A failed load leaves the slot null, so the next call tries again.
void *datafile_get_data(DATAFILE_t *df, int index)
{
	if(index < 0 || index >= df->header.num_raw_data)
		return 0;
	if(!df->data_ptrs[index])
		df->data_ptrs[index] = load_block(df, index);
	return df->data_ptrs[index];
}

void *datafile_get_data_swapped(DATAFILE_t *df, int index)
{
	/* little-endian targets only: the blocks are already in host order */
	return datafile_get_data(df, index);
}

// Frees one block early. Pointers to it become invalid, and a later datafile_get_data reads it
// from the file again.
void datafile_unload_data(DATAFILE_t *df, int index)
{
	if(index < 0 || index >= df->header.num_raw_data)
		return;
	mem_free(df->data_ptrs[index]);
	df->data_ptrs[index] = 0;
}

unsigned datafile_crc(const char *filename)
{
	FILE_HANDLE file = datafile_open_read(filename);
	if(!file)
		return 0;
	// One static buffer serves all calls, so two threads must not run this function at once.
	static unsigned char buffer[64 * 1024];
	uLong crc = crc32(0L, Z_NULL, 0);
	while(true)
	{
		unsigned bytes = io_read(file, buffer, sizeof(buffer));
		if(bytes == 0)
			break;
		crc = crc32(crc, buffer, bytes);
	}
	io_close(file);
	return (unsigned)crc;
}

/* ---- writer ---- */

struct WRITER_ITEM_TYPE
{
	int num;
	// Head and tail of the type's chain, as indexes into items; -1 when the type has none.
	int first;
	int last;
};

struct WRITER_ITEM
{
	int type;
	int id;
	int size;
	// Links to the neighbouring items of the same type, in the order they were added; -1 at either
	// end.
	int next;
	int prev;
	void *data;
};

struct WRITER_DATA
{
	int uncompressed_size;
	int compressed_size;
	void *compressed_data;
};

// Collects everything until datafile_finish. item_types is indexed directly by type number and
// alone takes 65535 * 12 bytes, so the struct belongs on the heap, not on the stack.
struct DATAFILE_WRITER
{
	FILE_HANDLE file;
	char path[512];
	// A path of up to 511 characters plus ".tmp" and the terminator needs 516 bytes.
	char temp_path[520];
	// Once set it stays set: a single refused add or failed write makes datafile_finish give up
	// the save.
	bool failed;
	int num_items;
	int num_datas;
	int num_item_types;
	WRITER_ITEM_TYPE item_types[DATAFILE_MAX_TYPE + 1];
	WRITER_ITEM items[DATAFILE_MAX_ITEMS];
	WRITER_DATA datas[DATAFILE_MAX_DATA];
};

DATAFILE_WRITER *datafile_create_path(const char *path)
{
	// A longer name would be cut by the copy below, and the final rename would then hit a
	// different file.
	if(!path[0] || str_length(path) >= 512)
	{
		dbg_msg("datafile", "bad file name for writing '%s'", path);
		return 0;
	}
	DATAFILE_WRITER *df = (DATAFILE_WRITER *)mem_alloc(sizeof(DATAFILE_WRITER), 8);
	if(!df)
		return 0;
	mem_zero(df, sizeof(DATAFILE_WRITER));
	str_copy(df->path, path, sizeof(df->path));
	str_format(df->temp_path, sizeof(df->temp_path), "%s.tmp", path);
	df->file = io_open(df->temp_path, FILE_WRITE);
	if(!df->file)
	{
		dbg_msg("datafile", "couldn't open '%s' for writing", df->temp_path);
		mem_free(df);
		return 0;
	}
	// Zero is a valid item index, so after mem_zero the chain ends need an explicit -1.
	for(int i = 0; i <= DATAFILE_MAX_TYPE; i++)
	{
		df->item_types[i].first = -1;
		df->item_types[i].last = -1;
	}
	return df;
}

DATAFILE_WRITER *datafile_create(const char *filename)
{
	char path[512];
	engine_savepath(filename, path, sizeof(path));
	if(!path[0])
	{
		dbg_msg("datafile", "'%s' may not be written", filename);
		return 0;
	}
	return datafile_create_path(path);
}

// Copies the payload, so the caller's buffer may be reused at once. A refusal returns -1 and also
// dooms the whole save through the failed flag.
int datafile_add_item(DATAFILE_WRITER *df, int type, int id, int size, const void *data)
{
	/* the reader refuses payloads that are not whole ints, so the writer
	   never produces one */
	if(type < 0 || type > DATAFILE_MAX_TYPE || id < 0 || id > DATAFILE_MAX_ID || size < 0 || size % 4 != 0 ||
		(size > 0 && !data) || df->num_items >= DATAFILE_MAX_ITEMS)
	{
		dbg_msg("datafile", "item refused (type=%d id=%d size=%d count=%d)", type, id, size, df->num_items);
		df->failed = true;
		return -1;
	}
	WRITER_ITEM *item = &df->items[df->num_items];
	item->type = type;
	item->id = id;
	item->size = size;
	item->data = mem_alloc(size > 0 ? size : 1, 8);
	if(!item->data)
	{
		df->failed = true;
		return -1;
	}
	if(size > 0)
		mem_copy(item->data, data, size);

	// Appends the item to its type's chain. Adding types 5, 3, 5 as items 0, 1, 2 leaves type 5
	// with first 0, last 2 and items[0].next 2.
	WRITER_ITEM_TYPE *t = &df->item_types[type];
	if(t->num == 0)
		df->num_item_types++;
	item->prev = t->last;
	item->next = -1;
	if(t->last != -1)
		df->items[t->last].next = df->num_items;
	else
		t->first = df->num_items;
	t->last = df->num_items;
	t->num++;
	// This is the order of adding, not the index a reader will see: the file is sorted by type, so
	// in the 5, 3, 5 case item 1 is read back as index 0.
	return df->num_items++;
}

// Compresses at once and keeps only the result, so the caller's data is not needed afterwards.
// Unlike items, blocks are written in the order of adding, and the returned index is the one
// readers use.
int datafile_add_data(DATAFILE_WRITER *df, int size, const void *data)
{
	if(size < 0 || (size > 0 && !data) || df->num_datas >= DATAFILE_MAX_DATA)
	{
		dbg_msg("datafile", "data block refused (size=%d count=%d)", size, df->num_datas);
		df->failed = true;
		return -1;
	}
	WRITER_DATA *block = &df->datas[df->num_datas];
	// Holds the worst-case size for the allocation, then compress overwrites it with the real
	// length.
	uLongf bound = compressBound((uLong)size);
	block->compressed_data = mem_alloc((unsigned)bound, 8);
	if(!block->compressed_data)
	{
		df->failed = true;
		return -1;
	}
	int result = compress((Bytef *)block->compressed_data, &bound, (const Bytef *)data, (uLong)size);
	if(result != Z_OK)
	{
		dbg_msg("datafile", "compression error %d", result);
		mem_free(block->compressed_data);
		block->compressed_data = 0;
		df->failed = true;
		return -1;
	}
	block->uncompressed_size = size;
	block->compressed_size = (int)bound;
	return df->num_datas++;
}

int datafile_add_data_swapped(DATAFILE_WRITER *df, int size, const void *data)
{
	return datafile_add_data(df, size, data);
}

static void write_ints(DATAFILE_WRITER *df, const int *values, int count)
{
	unsigned bytes = (unsigned)count * 4;
	if(io_write(df->file, values, bytes) != bytes)
		df->failed = true;
}

static void write_int(DATAFILE_WRITER *df, int value)
{
	write_ints(df, &value, 1);
}

// Needs every size up front because the header comes first, then emits the sections in file order.
// Write errors only set the failed flag; datafile_finish acts on it.
static void write_file(DATAFILE_WRITER *df)
{
	int item_size = 0;
	for(int i = 0; i < df->num_items; i++)
		item_size += df->items[i].size + (int)sizeof(DATAFILE_ITEM);
	int data_size = 0;
	for(int i = 0; i < df->num_datas; i++)
		data_size += df->datas[i].compressed_size;

	// Leaves out the uncompressed-size table, as the format demands. One type, two items with
	// 4-byte payloads and one block give tables = 12 + 12 = 24 and item_size = 24, so swaplen = 36
	// + 24 + 24 - 16 = 68.
	int tables = df->num_item_types * (int)sizeof(DATAFILE_ITEM_TYPE) + (df->num_items + df->num_datas) * 4;
	int swaplen = HEADER_SIZE + tables + item_size - 16;

	DATAFILE_HEADER header;
	header.id[0] = 'D';
	header.id[1] = 'A';
	header.id[2] = 'T';
	header.id[3] = 'A';
	header.version = 4;
	header.size = swaplen + data_size;
	header.swaplen = swaplen;
	header.num_item_types = df->num_item_types;
	header.num_items = df->num_items;
	header.num_raw_data = df->num_datas;
	header.item_size = item_size;
	header.data_size = data_size;
	write_ints(df, (const int *)&header, sizeof(header) / 4);

	// Running start index of each type's items; the loader refuses entries that do not follow on
	// from each other.
	int count = 0;
	for(int t = 0; t <= DATAFILE_MAX_TYPE; t++)
	{
		if(!df->item_types[t].num)
			continue;
		int entry[3] = {t, count, df->item_types[t].num};
		write_ints(df, entry, 3);
		count += df->item_types[t].num;
	}

	// This walk over types and chains must match the one that writes the items further down, or
	// the offsets would point at the wrong items.
	int offset = 0;
	for(int t = 0; t <= DATAFILE_MAX_TYPE; t++)
		for(int k = df->item_types[t].first; k != -1; k = df->items[k].next)
		{
			write_int(df, offset);
			offset += df->items[k].size + (int)sizeof(DATAFILE_ITEM);
		}

	offset = 0;
	for(int i = 0; i < df->num_datas; i++)
	{
		write_int(df, offset);
		offset += df->datas[i].compressed_size;
	}
	for(int i = 0; i < df->num_datas; i++)
		write_int(df, df->datas[i].uncompressed_size);

	for(int t = 0; t <= DATAFILE_MAX_TYPE; t++)
		for(int k = df->item_types[t].first; k != -1; k = df->items[k].next)
		{
			const WRITER_ITEM &item = df->items[k];
			int head[2] = {(int)(((unsigned)item.type << 16) | (unsigned)item.id), item.size};
			write_ints(df, head, 2);
			if(item.size && io_write(df->file, item.data, item.size) != (unsigned)item.size)
				df->failed = true;
		}

	for(int i = 0; i < df->num_datas; i++)
	{
		const WRITER_DATA &block = df->datas[i];
		if(io_write(df->file, block.compressed_data, block.compressed_size) != (unsigned)block.compressed_size)
			df->failed = true;
	}
}

// Also the way to abandon a writer: after a failed add nothing is written, the temporary file is
// removed and -1 comes back. The pointer is invalid after the call in either case.
int datafile_finish(DATAFILE_WRITER *df)
{
	if(!df->failed)
		write_file(df);
	// Flushing before the close lets a late write error, such as a full disk, show up while the
	// rename can still be called off.
	if(io_flush(df->file) != 0)
		df->failed = true;
	io_close(df->file);

	bool ok = !df->failed;
	if(ok && fs_rename(df->temp_path, df->path) != 0)
	{
		dbg_msg("datafile", "couldn't rename '%s' to '%s'", df->temp_path, df->path);
		ok = false;
	}
	if(!ok)
	{
		dbg_msg("datafile", "saving '%s' failed, the old file is kept", df->path);
		fs_remove(df->temp_path);
	}

	for(int i = 0; i < df->num_items; i++)
		mem_free(df->items[i].data);
	for(int i = 0; i < df->num_datas; i++)
		mem_free(df->datas[i].compressed_data);
	mem_free(df);
	return ok ? 0 : -1;
}
