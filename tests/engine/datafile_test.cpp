/*
 * Writes small data files, checks them byte by byte, and loads them again whole, patched or cut
 * short. Most tests start from write_small, whose 90-byte file gives the fixed offsets that later
 * tests patch. Loading checks the tables and item headers at once, while a block is read and
 * unpacked at its first use, so damage inside a block shows up later than damage in a table.
 * Several tests also compare the count of memory blocks in use, to prove that a refused file
 * leaves nothing allocated.
 */
#include <gtest/gtest.h>

#include <base/system.h>
#include <engine/datafile.h>

#include "engine_test_util.h"
#include "game/testmap.h"

#include <unistd.h>
#include <zlib.h>

namespace {

// Calls test_file_name() at each use; the tests count on getting the same name throughout one
// test.
#define FILE_NAME test_file_name()

/* header fields by byte offset */
enum { H_VERSION = 4, H_SIZE = 8, H_SWAPLEN = 12, H_TYPES = 16, H_ITEMS = 20, H_DATA = 24, H_ITEMSIZE = 28, H_DATASIZE = 32 };

/* One 4-byte item and one 10-byte block: the smallest file with every table. */
void write_small(const char *path)
{
	DATAFILE_WRITER *w = datafile_create_path(path);
	ASSERT_TRUE(w);
	int payload = 0x12345678;
	EXPECT_EQ(datafile_add_item(w, 7, 3, 4, &payload), 0);
	EXPECT_EQ(datafile_add_data(w, 10, "0123456789"), 0);
	ASSERT_EQ(datafile_finish(w), 0);
}

TEST(Datafile, SmallFileLayoutByteForByte)
{
	write_small(FILE_NAME);
	std::vector<unsigned char> f = read_whole_file(FILE_NAME);
	/* the block must compress to 18 bytes for the figures below */
	uLongf clen = compressBound(10);
	// compressBound gives the largest possible output size, and compress then lowers clen to the
	// real one.
	std::vector<unsigned char> c(clen);
	compress(c.data(), &clen, (const Bytef *)"0123456789", 10);
	ASSERT_EQ(clen, 18u);

	// The 90 bytes are 36 of header, 12 of type table, three 4-byte tables, 12 of item and 18 of
	// compressed block. The size field is 20 less than the file, 70, and the swap length is that
	// without the block, 52. The item size of 12 counts an 8-byte item header before the 4-byte
	// payload.
	ASSERT_EQ(f.size(), 90u);
	EXPECT_EQ(memcmp(f.data(), "DATA", 4), 0);
	EXPECT_EQ(test_file_int(f, H_VERSION), 4);
	EXPECT_EQ(test_file_int(f, H_SIZE), 70);
	EXPECT_EQ(test_file_int(f, H_SWAPLEN), 52);
	EXPECT_EQ(test_file_int(f, H_TYPES), 1);
	EXPECT_EQ(test_file_int(f, H_ITEMS), 1);
	EXPECT_EQ(test_file_int(f, H_DATA), 1);
	EXPECT_EQ(test_file_int(f, H_ITEMSIZE), 12);
	EXPECT_EQ(test_file_int(f, H_DATASIZE), 18);
	/* type table, item offset, data offset, uncompressed size */
	EXPECT_EQ(test_file_int(f, 36), 7);
	EXPECT_EQ(test_file_int(f, 40), 0);
	EXPECT_EQ(test_file_int(f, 44), 1);
	EXPECT_EQ(test_file_int(f, 48), 0);
	EXPECT_EQ(test_file_int(f, 52), 0);
	EXPECT_EQ(test_file_int(f, 56), 10);
	EXPECT_EQ((unsigned)test_file_int(f, 60), (7u << 16) | 3u);
	EXPECT_EQ(test_file_int(f, 64), 4);
	EXPECT_EQ(test_file_int(f, 68), 0x12345678);
	EXPECT_EQ(memcmp(&f[72], c.data(), 18), 0);

	EXPECT_EQ(datafile_crc(FILE_NAME), (unsigned)crc32(0, f.data(), (uInt)f.size()));
	EXPECT_EQ(datafile_crc("no_such_file.map"), 0u);
}

TEST(Datafile, ItemsGroupedByTypeAndFound)
{
	DATAFILE_WRITER *w = datafile_create_path(FILE_NAME);
	ASSERT_TRUE(w);
	// Items are added with types 5, 2, 5 but stored by ascending type. The add calls return the
	// order of adding, so the item holding 50 gets 0 there and yet has index 1 in the loaded file.
	int a = 50, b = 20, c = 51;
	EXPECT_EQ(datafile_add_item(w, 5, 0, 4, &a), 0);
	EXPECT_EQ(datafile_add_item(w, 2, 0, 4, &b), 1);
	EXPECT_EQ(datafile_add_item(w, 5, 1, 4, &c), 2);
	ASSERT_EQ(datafile_finish(w), 0);

	std::vector<unsigned char> f = read_whole_file(FILE_NAME);
	int table[6];
	memcpy(table, &f[36], sizeof(table));
	// Each entry is type, first item, item count: type 2 has one item from index 0, type 5 has two
	// from index 1.
	const int expected[6] = {2, 0, 1, 5, 1, 2};
	EXPECT_EQ(memcmp(table, expected, sizeof(table)), 0);

	DATAFILE_t *df = datafile_load(FILE_NAME);
	ASSERT_TRUE(df);
	EXPECT_EQ(datafile_num_items(df), 3);
	int type, id;
	EXPECT_EQ(*(int *)datafile_get_item(df, 0, &type, &id), 20);
	EXPECT_EQ(type, 2);
	EXPECT_EQ(*(int *)datafile_get_item(df, 2, &type, &id), 51);
	EXPECT_EQ(id, 1);
	EXPECT_EQ(datafile_get_itemsize(df, 1), 12);
	EXPECT_EQ(datafile_get_item(df, 3, &type, &id), nullptr);
	EXPECT_EQ(*(int *)datafile_find_item(df, 5, 1), 51);
	// Started at -1 so that the zeros below prove both outputs are written for a missing type too.
	int start = -1, num = -1;
	datafile_get_type(df, 9, &start, &num);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(num, 0);
	EXPECT_EQ(datafile_find_item(df, 9, 0), nullptr);
	EXPECT_EQ(datafile_get_data(df, 0), nullptr);
	datafile_unload(df);

	/* Entries that list the same items twice are refused: overlapping
	   entries would make the load check quadratic in the file size. */
	test_file_set_int(f, 36, 5);
	// Together with the line above, this makes both entries read 5, 1, 2.
	test_file_set_int(f, 40, 1);
	test_file_set_int(f, 44, 2);
	test_file_write(FILE_NAME, f);
	EXPECT_EQ(datafile_load(FILE_NAME), nullptr);
}

/* Tables that fit the file but whose block pointers would not fit 32 bits
   are refused before anything is allocated or read. */
TEST(Datafile, RefusesTablesTooLargeToHold)
{
	// The offsets take 0x18000000 * 4 = 1610612736 bytes, which still fits a signed 32-bit int;
	// pointers of 8 bytes would take 3221225472, which does not.
	const int num_raw_data = 0x18000000;
	std::vector<unsigned char> header(36, 0);
	memcpy(&header[0], "DATA", 4);
	// Version 3 has no table of uncompressed sizes, so the data offsets are all that has to follow
	// the header.
	test_file_set_int(header, H_VERSION, 3);
	test_file_set_int(header, H_DATA, num_raw_data);
	test_file_write(FILE_NAME, header);
	// Growing the file with truncate fills it with zeros without writing 1.5 GB from memory.
	ASSERT_EQ(truncate(FILE_NAME, 36 + (off_t)num_raw_data * 4), 0);
	int blocks_before = mem_stats()->blocks_in_use;
	EXPECT_EQ(datafile_load(FILE_NAME), nullptr);
	EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before);
	remove(FILE_NAME);
}

TEST(Datafile, BlocksLoadLazilyAndReload)
{
	write_small(FILE_NAME);
	test_console_setup();
	DATAFILE_t *df = datafile_load(FILE_NAME);
	ASSERT_TRUE(df);
	// The log holds just the load message, so no block has been read yet.
	EXPECT_EQ(test_capture().logged, std::vector<std::string>{"[datafile]: datafile loading. filename='" + std::string(FILE_NAME) + "'"});
	EXPECT_EQ(datafile_num_data(df), 1);
	EXPECT_EQ(datafile_get_datasize(df, 0), 10);
	void *first = datafile_get_data(df, 0);
	ASSERT_TRUE(first);
	EXPECT_EQ(test_capture().logged.back(), "[datafile]: loading data index=0 size=18 uncompressed=10");
	EXPECT_EQ(memcmp(first, "0123456789", 10), 0);
	// A loaded block is kept, so asking again returns the same pointer until it is unloaded.
	EXPECT_EQ(datafile_get_data(df, 0), first);
	EXPECT_EQ(datafile_get_data_swapped(df, 0), first);
	datafile_unload_data(df, 0);
	datafile_unload_data(df, -1);
	// After the unload first must not be read any more, so the contents are compared and not the
	// pointers.
	void *again = datafile_get_data(df, 0);
	ASSERT_TRUE(again);
	EXPECT_EQ(memcmp(again, "0123456789", 10), 0);
	EXPECT_EQ(datafile_get_data(df, 1), nullptr);
	datafile_unload(df);
}

TEST(Datafile, ReversedSignatureAndVersion3)
{
	write_small(FILE_NAME);
	std::vector<unsigned char> f = read_whole_file(FILE_NAME);
	memcpy(&f[0], "ATAD", 4);
	test_file_write(FILE_NAME, f);
	DATAFILE_t *df = datafile_load(FILE_NAME);
	ASSERT_TRUE(df);
	datafile_unload(df);

	/* version 3: no uncompressed-size table, the block stored raw */
	std::vector<unsigned char> v3(f.begin(), f.begin() + 56);
	// The copy ends at byte 56, right before the uncompressed size. The item from bytes 60 to 71
	// and the ten raw bytes follow, so the data size becomes 10. The size and swap length fields
	// keep their version 4 values, and the file loads all the same.
	test_file_set_int(v3, H_VERSION, 3);
	test_file_set_int(v3, H_DATASIZE, 10);
	v3.insert(v3.end(), f.begin() + 60, f.begin() + 72);
	v3.insert(v3.end(), (const unsigned char *)"0123456789", (const unsigned char *)"0123456789" + 10);
	test_file_write(FILE_NAME, v3);
	df = datafile_load(FILE_NAME);
	ASSERT_TRUE(df);
	EXPECT_EQ(*(int *)datafile_find_item(df, 7, 3), 0x12345678);
	test_console_setup();
	void *block = datafile_get_data(df, 0);
	ASSERT_TRUE(block);
	EXPECT_EQ(test_capture().logged, std::vector<std::string>{"[datafile]: loading data index=0 size=10"});
	EXPECT_EQ(memcmp(block, "0123456789", 10), 0);
	datafile_unload(df);
}

/* Every patched file is refused at load, or its block at first use. */
TEST(Datafile, RefusesInconsistentFiles)
{
	// Offsets refer to the layout of write_small. Cut to 66 bytes, the file has 30 left after the
	// header where 24 of tables and 12 of items are wanted. Uncompressed sizes of 9 and 11 look
	// plausible at load and fail once the block turns out to hold 10 bytes. Offset 74 lies just
	// past the 2-byte zlib header, so the damage hits the compressed stream itself.
	struct PATCH
	{
		const char *what;
		size_t offset; /* -1: truncate to value */
		int value;
		bool load_fails;
		const char *log = nullptr; /* the reason logged, where checked */
	} patches[] = {
		{"signature", 0, 0x41544144 + 1, true, "[datafile]: wrong signature. 45 41 54 41"},
		{"version 5", H_VERSION, 5, true, "[datafile]: wrong version. version=5"},
		{"negative item count", H_ITEMS, -1, true},
		{"huge item count", H_ITEMS, 0x10000000, true},
		{"huge type count", H_TYPES, 0x7fffffff, true},
		{"item size beyond file", H_ITEMSIZE, 1000, true},
		{"data size beyond file", H_DATASIZE, 19, true},
		{"type table start", 40, 1, true},
		{"type table count", 44, 2, true},
		{"item offset misplaced", 48, 4, true},
		{"data offset beyond area", 52, 19, true},
		{"uncompressed size huge", 56, 0x7fffffff, true},
		{"uncompressed size negative", 56, -1, true},
		{"item payload size", 64, 8, true},
		{"item type not the listed one", 60, (9 << 16) | 3, true},
		{"truncated in item area", (size_t)-1, 66, true, "[datafile]: couldn't load the whole thing, wanted=36 got=30"},
		{"truncated in data area", (size_t)-1, 85, true},
		{"uncompressed size too small", 56, 9, false},
		{"uncompressed size too large", 56, 11, false},
		{"corrupt stream", 74, 0x7f7f7f7f, false},
	};
	for(const PATCH &p : patches)
	{
		test_console_setup();
		write_small(FILE_NAME);
		std::vector<unsigned char> f = read_whole_file(FILE_NAME);
		if(p.offset == (size_t)-1)
			f.resize(p.value);
		else
			test_file_set_int(f, p.offset, p.value);
		test_file_write(FILE_NAME, f);
		// Taken right before the load, so that the comparison at the end covers the load, the
		// block access and the unload.
		int blocks_before = mem_stats()->blocks_in_use;
		DATAFILE_t *df = datafile_load(FILE_NAME);
		if(p.log)
		{
			EXPECT_EQ(test_capture().logged.back(), p.log) << p.what;
		}
		if(p.load_fails)
		{
			EXPECT_EQ(df, nullptr) << p.what;
			// The pointer is null here, and unloading null has to be harmless.
			datafile_unload(df);
		}
		else
		{
			ASSERT_TRUE(df) << p.what;
			EXPECT_EQ(datafile_get_data(df, 0), nullptr) << p.what;
			datafile_unload(df);
		}
		EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before) << p.what;
	}
}

TEST(Datafile, WriterLimitsKeepTheOldFile)
{
	write_small(FILE_NAME);
	std::vector<unsigned char> old = read_whole_file(FILE_NAME);
	int v = 1;

	// Type and id share one 32-bit word, 16 bits each, so 65536 cannot be an id. Sizes must be
	// multiples of four and not negative, which rules out 3, 6 and -4.
	struct { int type, id, size; } refused[] = {{65535, 0, 4}, {-1, 0, 4}, {1, 65536, 4}, {1, -1, 4}, {1, 0, -4}, {1, 0, 3}, {1, 0, 6}};
	for(auto &r : refused)
	{
		DATAFILE_WRITER *w = datafile_create_path(FILE_NAME);
		ASSERT_TRUE(w);
		EXPECT_EQ(datafile_add_item(w, 1, 0, 4, &v), 0);
		EXPECT_EQ(datafile_add_item(w, r.type, r.id, r.size, &v), -1);
		// One refused item spoils the whole file, although the valid item before it was accepted.
		EXPECT_EQ(datafile_finish(w), -1);
		EXPECT_EQ(read_whole_file(FILE_NAME), old);
	}

	DATAFILE_WRITER *w = datafile_create_path(FILE_NAME);
	for(int i = 0; i < DATAFILE_MAX_ITEMS; i++)
		ASSERT_EQ(datafile_add_item(w, 1, i, 4, &v), i);
	// The failure is remembered but does not block later calls: data blocks are still numbered
	// from 0, and finish is what reports it.
	EXPECT_EQ(datafile_add_item(w, 1, 0, 4, &v), -1);
	for(int i = 0; i < DATAFILE_MAX_DATA; i++)
		ASSERT_EQ(datafile_add_data(w, 4, &v), i);
	EXPECT_EQ(datafile_add_data(w, 4, &v), -1);
	EXPECT_EQ(datafile_finish(w), -1);
	EXPECT_EQ(read_whole_file(FILE_NAME), old);

	EXPECT_EQ(datafile_create_path("no_such_dir/x.map"), nullptr);

	/* a disk that takes only part of the file: the write fails, the old
	   file stays */
	w = datafile_create_path(FILE_NAME);
	ASSERT_TRUE(w);
	EXPECT_EQ(datafile_add_item(w, 1, 0, 4, &v), 0);
	EXPECT_EQ(datafile_add_data(w, 10, "9876543210"), 0);
	{
		// Header, tables and item alone take 72 bytes, so 50 cannot hold the new file.
		FILE_SIZE_LIMIT limit(50);
		EXPECT_EQ(datafile_finish(w), -1);
	}
	EXPECT_EQ(read_whole_file(FILE_NAME), old);

	/* the limits themselves are fine */
	w = datafile_create_path(FILE_NAME);
	// A size of zero with a null payload is valid, and the item is still found after loading.
	EXPECT_EQ(datafile_add_item(w, DATAFILE_MAX_TYPE, DATAFILE_MAX_ID, 0, 0), 0);
	EXPECT_EQ(datafile_finish(w), 0);
	DATAFILE_t *df = datafile_load(FILE_NAME);
	ASSERT_TRUE(df);
	EXPECT_TRUE(datafile_find_item(df, DATAFILE_MAX_TYPE, DATAFILE_MAX_ID));
	datafile_unload(df);
}

}
