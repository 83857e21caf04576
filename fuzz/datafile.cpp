/* Feeds hostile bytes to the container reader and the map loader.
 *
 * Input byte 0 picks the mode: even takes the rest as a whole file; odd
 * takes it as patches (4-byte offset, 4-byte value) over a sound map built
 * here with our own writer, which reaches the map checks and collision far
 * more often than random files do. */
#include <base/system.h>
#include <engine/datafile.h>
#include <engine/map.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/mapitems.h>

#include "map_input.h"

#include <cstring>
#include <string>
#include <vector>

// Runs each input through the container reader and then the map loader, reading back the items,
// data blocks and collision results they give. good_map writes a seed map once and keeps its
// bytes, which fuzz_map_input receives along with the input. The resulting file goes to a scratch
// path that both exercises open in turn, each unloading what it opened before it returns.
static const std::vector<unsigned char> &good_map()
{
	static std::vector<unsigned char> bytes;
	if(!bytes.empty())
		return bytes;
	std::string path = fuzz_temp_name("datafile", "seed");
	DATAFILE_WRITER *w = datafile_create_path(path.c_str());
	MAPITEM_VERSION version = {1};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	// The size of 11 counts the ten characters of the name and its terminating null.
	int name = datafile_add_data(w, 11, "grass_main");
	MAPITEM_IMAGE image = {1, 1024, 1024, 1, name, -1};
	datafile_add_item(w, MAPITEMTYPE_IMAGE, 0, sizeof(image), &image);
	TILE tiles[8 * 6] = {};
	// The last row of the 8 by 6 grid becomes floor. The row above it gets one no-hook and one
	// death cell, so collision queries meet more than one kind of tile.
	for(int i = 0; i < 8; i++)
		tiles[5 * 8 + i].index = TILE_SOLID;
	tiles[4 * 8 + 3].index = TILE_NOHOOK;
	tiles[4 * 8 + 4].index = TILE_DEATH;
	int data = datafile_add_data(w, sizeof(tiles), tiles);
	MAPITEM_LAYER_TILEMAP game = {};
	game.layer = MAPITEM_LAYER{1, LAYERTYPE_TILES, 0};
	game.version = 2;
	game.width = 8;
	game.height = 6;
	game.flags = TILESLAYERFLAG_GAME;
	game.color = COLOR{255, 255, 255, 255};
	game.color_env = -1;
	game.image = -1;
	game.data = data;
	datafile_add_item(w, MAPITEMTYPE_LAYER, 0, sizeof(game), &game);
	QUAD quad = {};
	int quads = datafile_add_data(w, sizeof(quad), &quad);
	MAPITEM_LAYER_QUADS qlayer = {{1, LAYERTYPE_QUADS, 0}, 1, 1, quads, 0};
	datafile_add_item(w, MAPITEMTYPE_LAYER, 1, sizeof(qlayer), &qlayer);
	MAPITEM_GROUP group = {};
	group.version = 2;
	group.parallax_x = 100;
	group.parallax_y = 100;
	// Must match the two layer items added above; start_layer stays 0 from the initialiser, so the
	// group spans both.
	group.num_layers = 2;
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, sizeof(group), &group);
	ENVPOINT points[2] = {{0, CURVETYPE_LINEAR, {0, 0, 0, 0}}, {1000, CURVETYPE_SMOOTH, {1024, 0, 0, 0}}};
	datafile_add_item(w, MAPITEMTYPE_ENVPOINTS, 0, sizeof(points), points);
	MAPITEM_ENVELOPE env = {1, 3, 0, 2, -1};
	datafile_add_item(w, MAPITEMTYPE_ENVELOPE, 0, sizeof(env), &env);
	datafile_finish(w);
	bytes = read_whole_file(path.c_str());
	remove(path.c_str());
	return bytes;
}

static void exercise_datafile(const char *path)
{
	DATAFILE_t *df = datafile_load(path);
	if(!df)
		return;
	for(int i = 0; i < datafile_num_items(df); i++)
	{
		int type, id;
		datafile_get_item(df, i, &type, &id);
		datafile_get_itemsize(df, i);
		datafile_find_item(df, type, id);
	}
	for(int i = 0; i < datafile_num_data(df); i++)
	{
		unsigned char *block = (unsigned char *)datafile_get_data(df, i);
		int size = datafile_get_datasize(df, i);
		// Being volatile, the sum forces the reads to happen. The compiler could otherwise drop
		// the loop, and a size larger than the block would go unnoticed by a sanitizer.
		volatile unsigned sum = 0;
		for(int k = 0; block && k < size; k++)
			sum = sum + block[k];
		(void)sum;
		datafile_unload_data(df, i);
	}
	datafile_unload(df);
}

static void exercise_map(const char *path)
{
	DATAFILE_t *df = map_open(path);
	if(!df)
		return;
	map_set(df);
	if(layers_init() && col_init())
	{
		// The scan starts 40 units outside the map, more than one 32-unit cell, to query beyond
		// the edges too. A step of 13 shares no factor with 32, so the samples land at varying
		// offsets within the cells.
		for(int y = -40; y < col_height() * 32 + 40; y += 13)
			for(int x = -40; x < col_width() * 32 + 40; x += 13)
			{
				col_get(x, y);
				col_is_begin(x, y);
			}
		col_intersect_line(vec2(-100, -100), vec2(1000, 1000), 0, 0);
	}
	// This stands outside the condition above, so groups and layers are walked even when
	// layers_init or col_init has refused the map.
	for(int g = 0; g < layers_num_groups(); g++)
	{
		MAPITEM_GROUP *group = layers_get_group(g);
		for(int l = 0; group && l < group->num_layers; l++)
			layers_get_layer(group->start_layer + l);
	}
	map_unload();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if(size < 1)
		return 0;
	std::vector<unsigned char> file = fuzz_map_input(data, size, good_map());
	static std::string path = fuzz_temp_name("datafile", "input");
	if(!fuzz_write_file(path.c_str(), file))
		return 0;

	exercise_datafile(path.c_str());
	exercise_map(path.c_str());
	return 0;
}
