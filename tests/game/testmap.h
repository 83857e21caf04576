/* Test maps written through our own container writer, from ASCII rows:
 * '.' air, '#' solid, 'x' death, 'n' solid without hook hold, 'b' race
 * start, 'e' race finish, 'S' spawn; anything else is air. */
#ifndef TESTS_GAME_TESTMAP_H
#define TESTS_GAME_TESTMAP_H

#include <gtest/gtest.h>

#include <engine/datafile.h>
#include <game/mapitems.h>
#include <support/wholefile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline unsigned char test_map_tile(char c)
{
	switch(c)
	{
	case '#': return TILE_SOLID;
	case 'x': return TILE_DEATH;
	case 'n': return TILE_NOHOOK;
	case 'b': return TILE_BEGIN;
	case 'e': return TILE_END;
	case 'S': return ENTITY_OFFSET + ENTITY_SPAWN;
	default: return TILE_AIR;
	}
}

inline std::vector<TILE> test_map_tiles(const std::vector<std::string> &rows)
{
	std::vector<TILE> tiles;
	for(const std::string &row : rows)
		for(char c : row)
			tiles.push_back(TILE{test_map_tile(c), 0, 0, 0});
	return tiles;
}

inline MAPITEM_LAYER_TILEMAP test_map_tilemap(int width, int height, int data, int flags)
{
	MAPITEM_LAYER_TILEMAP t = {};
	t.layer.version = 1;
	t.layer.type = LAYERTYPE_TILES;
	t.version = 2;
	t.width = width;
	t.height = height;
	t.flags = flags;
	t.color = COLOR{255, 255, 255, 255};
	t.color_env = -1;
	t.image = -1;
	t.data = data;
	return t;
}

inline MAPITEM_GROUP test_map_group(int start_layer, int num_layers)
{
	MAPITEM_GROUP g = {};
	g.version = MAPITEM_GROUP::CURRENT_VERSION;
	g.parallax_x = 100;
	g.parallax_y = 100;
	g.start_layer = start_layer;
	g.num_layers = num_layers;
	return g;
}

/* Version item, one group holding a game layer of width x height tiles. */
inline bool test_map_write_tiles(const char *path, int width, int height, const std::vector<TILE> &tiles)
{
	DATAFILE_WRITER *w = datafile_create_path(path);
	if(!w)
		return false;
	MAPITEM_VERSION version = {1};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	int data = datafile_add_data(w, (int)(tiles.size() * sizeof(TILE)), tiles.data());
	MAPITEM_LAYER_TILEMAP game = test_map_tilemap(width, height, data, TILESLAYERFLAG_GAME);
	datafile_add_item(w, MAPITEMTYPE_LAYER, 0, sizeof(game), &game);
	MAPITEM_GROUP group = test_map_group(0, 1);
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, sizeof(group), &group);
	return datafile_finish(w) == 0;
}

/* Rows must be equally long. */
inline bool test_map_write(const char *path, const std::vector<std::string> &rows)
{
	return test_map_write_tiles(path, (int)rows[0].size(), (int)rows.size(), test_map_tiles(rows));
}

/* ctest runs every case in its own process at once: one file per case */
inline const char *test_file_name()
{
	static std::string name;
	const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
	name = std::string(info->test_suite_name()) + "_" + info->name() + ".tmp_map";
	return name.c_str();
}

inline void test_file_write(const char *path, const std::vector<unsigned char> &bytes)
{
	FILE *f = fopen(path, "wb");
	if(!bytes.empty())
		fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

inline int test_file_int(const std::vector<unsigned char> &bytes, size_t offset)
{
	int v;
	memcpy(&v, &bytes[offset], 4);
	return v;
}

inline void test_file_set_int(std::vector<unsigned char> &bytes, size_t offset, int v)
{
	memcpy(&bytes[offset], &v, 4);
}

#endif
