/* Container file: typed, numbered items plus lazily inflated data blocks.
 *
 * All numbers are 32-bit little-endian. Layout, in order:
 *
 *   header (36 bytes)
 *     0 "DATA" (readers also take "ATAD")    20 num_items
 *     4 version (4 written, 3 and 4 read)    24 num_raw_data
 *     8 size    = everything below less 16   28 item_size
 *    12 swaplen = size - data_size           32 data_size
 *    16 num_item_types
 *   type table     num_item_types x (type, start, num), ascending type
 *   item offsets   num_items x offset into the item area
 *   data offsets   num_raw_data x offset into the data area
 *   uncompressed   num_raw_data x size after inflation (version 4 only,
 *                  and counted in neither size nor swaplen)
 *   item area      per item: key (type << 16 | id), payload size, payload
 *   data area      version 4: one zlib stream per block; version 3: raw
 *
 * Maps arrive from servers, so the reader trusts nothing: every count,
 * offset and size is checked against the file length before anything is
 * allocated, and a block must inflate to exactly its stated size.
 * datafile_get_data therefore returns null for a broken block; callers check.
 */
#ifndef ENGINE_DATAFILE_H
#define ENGINE_DATAFILE_H

struct DATAFILE_t;
struct DATAFILE_WRITER;

enum
{
	DATAFILE_MAX_ITEMS = 1024,
	DATAFILE_MAX_DATA = 1024,
	DATAFILE_MAX_TYPE = 65534,
	DATAFILE_MAX_ID = 65535,
};

/* reader: the name goes through the engine's search order */
DATAFILE_t *datafile_load(const char *filename);
void datafile_unload(DATAFILE_t *df);

int datafile_num_items(DATAFILE_t *df);
int datafile_num_data(DATAFILE_t *df);
/* null (type and id 0) for an index out of range */
void *datafile_get_item(DATAFILE_t *df, int index, int *type, int *id);
int datafile_get_itemsize(DATAFILE_t *df, int index);
void datafile_get_type(DATAFILE_t *df, int type, int *start, int *num);
void *datafile_find_item(DATAFILE_t *df, int type, int id);
/* uncompressed size of a block, -1 for an index out of range */
int datafile_get_datasize(DATAFILE_t *df, int index);
void *datafile_get_data(DATAFILE_t *df, int index);
void *datafile_get_data_swapped(DATAFILE_t *df, int index);
void datafile_unload_data(DATAFILE_t *df, int index);

/* zlib CRC-32 of the whole file, 0 when it cannot be opened */
unsigned datafile_crc(const char *filename);

/* writer: the file goes into the save directory */
DATAFILE_WRITER *datafile_create(const char *filename);
/* writer to exactly this path (build tools, tests) */
DATAFILE_WRITER *datafile_create_path(const char *path);
/* the item or block index, -1 when a limit is exceeded */
int datafile_add_item(DATAFILE_WRITER *df, int type, int id, int size, const void *data);
int datafile_add_data(DATAFILE_WRITER *df, int size, const void *data);
int datafile_add_data_swapped(DATAFILE_WRITER *df, int size, const void *data);
/* Writes a temporary file and renames it over the target, so a failed save
   keeps the old file. 0 on success, -1 on any failure (also an earlier
   refused add). Frees the writer either way. */
int datafile_finish(DATAFILE_WRITER *df);

#endif
