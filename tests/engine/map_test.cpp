/*
 * Writes small map files, most of them with one record spoiled, and checks which ones map_open
 * accepts and what the loaded map then holds. Each test starts from default_parts, changes what it
 * needs, and has write_map turn the parts into a file before opening it. The count of memory
 * blocks in use shows whether refused, replaced and unloaded maps give everything back.
 */
#include <gtest/gtest.h>

#include <base/system.h>
#include <engine/map.h>

#include "game/testmap.h"

namespace {

#define MAP_NAME test_file_name()

/* A map with one image, one envelope with two points, a quad layer and the
   game layer; `patch` changes the records before they are written. */
struct MAP_PARTS
{
	MAPITEM_IMAGE image;
	MAPITEM_ENVELOPE envelope;
	MAPITEM_GROUP group;
	// Bytes written for the group, kept apart from its version so that a record can be shorter
	// than its version calls for.
	int group_size;
	MAPITEM_LAYER_TILEMAP game;
	MAPITEM_LAYER_QUADS quads;
	int version;
	int num_points;
	// Block sizes are stored apart from the dimensions in the records, so a case can make the two
	// disagree.
	int tiles_bytes;
	int pixels_bytes;
	bool with_game_flag;
	int name_len;
};

MAP_PARTS default_parts()
{
	MAP_PARTS p;
	// The records point at data blocks by index, in the order write_map adds them: 0 the image
	// name, 1 the pixels, 2 the tiles, 3 the quad.
	p.image = MAPITEM_IMAGE{1, 2, 2, 0, 0, 1};
	p.envelope = MAPITEM_ENVELOPE{1, 3, 0, 2, -1};
	p.group = test_map_group(0, 2);
	p.group_size = sizeof(MAPITEM_GROUP);
	p.game = test_map_tilemap(4, 3, 2, TILESLAYERFLAG_GAME);
	p.quads = MAPITEM_LAYER_QUADS{{1, LAYERTYPE_QUADS, 0}, 1, 1, 3, 0};
	p.version = 1;
	p.num_points = 2;
	// 4 x 3 tiles of four bytes, 48 in all. With the height patched to 4 the layer would need 64.
	p.tiles_bytes = 4 * 3 * 4;
	p.pixels_bytes = 2 * 2 * 4;
	p.with_game_flag = true;
	// "grass" and its terminating zero; a length of 5 leaves the zero out.
	p.name_len = 6;
	return p;
}

void write_map(const MAP_PARTS &p)
{
	DATAFILE_WRITER *w = datafile_create_path(MAP_NAME);
	ASSERT_TRUE(w);
	MAPITEM_VERSION version = {p.version};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	// Adding a data block before or between these shifts the indices set in default_parts.
	datafile_add_data(w, p.name_len, "grass");
	std::vector<unsigned char> pixels(p.pixels_bytes, 0xff);
	datafile_add_data(w, (int)pixels.size(), pixels.data());
	std::vector<unsigned char> tiles(p.tiles_bytes, 0);
	datafile_add_data(w, (int)tiles.size(), tiles.data());
	QUAD quad = {};
	datafile_add_data(w, sizeof(quad), &quad);
	datafile_add_item(w, MAPITEMTYPE_IMAGE, 0, sizeof(p.image), &p.image);
	datafile_add_item(w, MAPITEMTYPE_ENVELOPE, 0, sizeof(p.envelope), &p.envelope);
	std::vector<ENVPOINT> points(p.num_points, ENVPOINT{0, CURVETYPE_LINEAR, {0, 0, 0, 0}});
	datafile_add_item(w, MAPITEMTYPE_ENVPOINTS, 0, (int)(points.size() * sizeof(ENVPOINT)), points.data());
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, p.group_size, &p.group);
	// The quad layer is layer 0 and the game layer is layer 1, so a group of one layer leaves the
	// game layer out.
	datafile_add_item(w, MAPITEMTYPE_LAYER, 0, sizeof(p.quads), &p.quads);
	MAPITEM_LAYER_TILEMAP game = p.game;
	if(!p.with_game_flag)
		game.flags = 0;
	datafile_add_item(w, MAPITEMTYPE_LAYER, 1, sizeof(game), &game);
	ASSERT_EQ(datafile_finish(w), 0);
}

TEST(Map, ChecksRecordsAtLoad)
{
	// Each case spoils one thing, so a refusal points to one check. The huge sizes are picked to
	// wrap: 0x40000000 * 4 and 0x10000 * 0x10000 are both 2^32, which is 0 in 32 bits and would
	// seem to fit a small block.
	struct CASE
	{
		const char *what;
		void (*patch)(MAP_PARTS &);
		bool loads;
	} cases[] = {
		{"good map", [](MAP_PARTS &) {}, true},
		{"version-1 group without clip fields", [](MAP_PARTS &p) { p.group.version = 1; p.group_size = sizeof(MAPITEM_GROUP_v1); }, true},
		{"version-2 group cut short", [](MAP_PARTS &p) { p.group_size = sizeof(MAPITEM_GROUP_v1); }, false},
		{"group version 3", [](MAP_PARTS &p) { p.group.version = 3; }, false},
		{"map version 2", [](MAP_PARTS &p) { p.version = 2; }, false},
		{"group layers past the end", [](MAP_PARTS &p) { p.group.num_layers = 3; }, false},
		{"group start negative", [](MAP_PARTS &p) { p.group.start_layer = -1; }, false},
		{"no game layer", [](MAP_PARTS &p) { p.with_game_flag = false; }, false},
		{"game layer in no group", [](MAP_PARTS &p) { p.group.num_layers = 1; }, false},
		{"game layer larger than its tiles", [](MAP_PARTS &p) { p.game.height = 4; }, false},
		{"game layer size overflowing", [](MAP_PARTS &p) { p.game.width = 0x40000000; p.game.height = 4; }, false},
		{"game layer zero wide", [](MAP_PARTS &p) { p.game.width = 0; p.tiles_bytes = 0; }, false},
		{"game layer data index bad", [](MAP_PARTS &p) { p.game.data = 9; }, false},
		{"quads beyond their data", [](MAP_PARTS &p) { p.quads.num_quads = 2; }, false},
		{"envelope points out of range", [](MAP_PARTS &p) { p.num_points = 1; }, false},
		{"envelope start negative", [](MAP_PARTS &p) { p.envelope.start_point = -1; }, false},
		{"embedded image size wrong", [](MAP_PARTS &p) { p.image.width = 3; }, false},
		{"embedded image huge", [](MAP_PARTS &p) { p.image.width = 0x10000; p.image.height = 0x10000; }, false},
		{"image name unterminated", [](MAP_PARTS &p) { p.name_len = 5; }, false},
		{"image name block bad", [](MAP_PARTS &p) { p.image.image_name = 7; }, false},
		{"external image needs no pixels", [](MAP_PARTS &p) { p.image.external = 1; p.image.image_data = -1; }, true},
	};
	for(const CASE &c : cases)
	{
		MAP_PARTS p = default_parts();
		c.patch(p);
		write_map(p);
		// Counted after the file is written, so only what map_open keeps can change it.
		int blocks_before = mem_stats()->blocks_in_use;
		DATAFILE_t *df = map_open(MAP_NAME);
		EXPECT_EQ(df != nullptr, c.loads) << c.what;
		// A refused map leaves `df` null, and it is passed on all the same.
		datafile_unload(df);
		EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before) << c.what;
	}
}

TEST(Map, OutOfRangeImageIndexDrawsWithoutImage)
{
	MAP_PARTS p = default_parts();
	// The map's one image has index 0, so 1 is just past the end and -2 is below the -1 that
	// stands for no image.
	p.quads.image = 1;
	p.game.image = -2;
	write_map(p);
	DATAFILE_t *df = map_open(MAP_NAME);
	ASSERT_TRUE(df);
	map_set(df);
	EXPECT_EQ(((MAPITEM_LAYER_QUADS *)map_find_item(MAPITEMTYPE_LAYER, 0))->image, -1);
	EXPECT_EQ(((MAPITEM_LAYER_TILEMAP *)map_find_item(MAPITEMTYPE_LAYER, 1))->image, -1);
	map_unload();
}

TEST(Map, SetReplacesAndUnloads)
{
	write_map(default_parts());
	int blocks_before = mem_stats()->blocks_in_use;
	DATAFILE_t *first = map_open(MAP_NAME);
	DATAFILE_t *second = map_open(MAP_NAME);
	ASSERT_TRUE(first && second);
	map_set(first);
	int with_two = mem_stats()->blocks_in_use;
	// The map set before is freed here, with no unload by the caller; `first` must not be used
	// afterwards.
	map_set(second);
	EXPECT_LT(mem_stats()->blocks_in_use, with_two);
	EXPECT_EQ(map_is_loaded(), 1);
	// Version, image, envelope, envelope points, group and two layers.
	EXPECT_EQ(map_num_items(), 7);
	int start, num;
	map_get_type(MAPITEMTYPE_LAYER, &start, &num);
	EXPECT_EQ(num, 2);
	EXPECT_TRUE(map_get_data(2));
	map_unload();
	EXPECT_EQ(map_is_loaded(), 0);
	// With no map loaded, lookups return null.
	EXPECT_EQ(map_get_item(0, 0, 0), nullptr);
	EXPECT_EQ(map_find_item(MAPITEMTYPE_VERSION, 0), nullptr);
	EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before);
}

}
