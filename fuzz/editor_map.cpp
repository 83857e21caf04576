/* Feeds hostile map files to the editor's loader: load, append and the
 * work a save does on what was read (opaque-cell analysis, tile flags,
 * envelope evaluation).
 *
 * Input byte 0 picks the mode: bit 0 clear takes the rest as a whole file;
 * set, the rest are patches (4-byte offset, 4-byte value) over a seed map
 * made here with our own writer, in the current layout or, with bit 1, in
 * the layout before map versions. */
#include <base/system.h>
#include <engine/datafile.h>
#include <game/editor/ed_editor.h>
#include <game/mapitems.h>

#include "map_input.h"

#include <cstring>
#include <string>
#include <vector>

// Loads each input into the global editor, first as a replacement and then appended, and does the
// work of drawing and saving on the result. seed builds either of two seed maps on first use and
// keeps its bytes, which fuzz_map_input receives along with the input. The editor is reset before
// and after, so an input does not start from the map its predecessor left.
static void current_seed(DATAFILE_WRITER *w)
{
	MAPITEM_VERSION version = {1};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	unsigned char pixels[16 * 16 * 4];
	memset(pixels, 255, sizeof(pixels));
	int name = datafile_add_data(w, 6, "rocks");
	// datafile_add_data returns the index by which an item refers to its data, so the pixels must
	// be added before the image item is.
	MAPITEM_IMAGE image = {1, 16, 16, 0, name, datafile_add_data(w, sizeof(pixels), pixels)};
	datafile_add_item(w, MAPITEMTYPE_IMAGE, 0, sizeof(image), &image);
	TILE tiles[6 * 4] = {};
	tiles[5].index = 1;
	// With a width of 6, tile 5 ends the first row and tile 7 is the second cell of the second
	// row. Both layers below store this grid.
	tiles[7].index = 192;
	for(int l = 0; l < 2; l++)
	{
		MAPITEM_LAYER_TILEMAP t = {};
		t.layer = MAPITEM_LAYER{1, LAYERTYPE_TILES, l};
		t.version = l ? TILEMAP_VERSION_OLD_ENTITIES : 2;
		t.width = 6;
		t.height = 4;
		t.flags = l ? TILESLAYERFLAG_GAME : 0;
		t.color = COLOR{255, 255, 255, 255};
		t.color_env = -1;
		t.image = l ? -1 : 0;
		t.data = datafile_add_data(w, sizeof(tiles), tiles);
		datafile_add_item(w, MAPITEMTYPE_LAYER, l, sizeof(t), &t);
	}
	QUAD quads[2] = {};
	// These are indexes into the two envelopes added below. Fields left at zero also mean envelope
	// 0, so quad 1 uses it for position and quad 0 for colour.
	quads[0].pos_env = 0;
	quads[1].color_env = 1;
	MAPITEM_LAYER_QUADS q = {{1, LAYERTYPE_QUADS, 0}, 1, 2, datafile_add_data(w, sizeof(quads), quads), 0};
	datafile_add_item(w, MAPITEMTYPE_LAYER, 2, sizeof(q), &q);
	MAPITEM_GROUP group = {};
	group.version = 2;
	group.parallax_x = group.parallax_y = 100;
	group.num_layers = 2;
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, sizeof(group), &group);
	// The struct is reused for a second group that holds only layer 2, the quads. It is stored at
	// the shorter v1 size, so the loader meets both item lengths.
	group.start_layer = 2;
	group.num_layers = 1;
	datafile_add_item(w, MAPITEMTYPE_GROUP, 1, sizeof(MAPITEM_GROUP_v1), &group);
	ENVPOINT points[3] = {{0, CURVETYPE_LINEAR, {0, 0, 0, 0}}, {1000, CURVETYPE_SMOOTH, {1024, 0, 90 * 1024, 0}},
		{500, CURVETYPE_STEP, {1024, 1024, 1024, 1024}}};
	datafile_add_item(w, MAPITEMTYPE_ENVPOINTS, 0, sizeof(points), points);
	// Both envelopes draw on the one points item: the first takes points 0 and 1, the second
	// starts at point 2 and takes one. That is why time 500 can follow 1000 in the array.
	MAPITEM_ENVELOPE env[2] = {{1, 3, 0, 2, -1}, {1, 4, 2, 1, -1}};
	for(int e = 0; e < 2; e++)
		datafile_add_item(w, MAPITEMTYPE_ENVELOPE, e, sizeof(env[e]), &env[e]);
}

static void old_seed(DATAFILE_WRITER *w)
{
	unsigned char tiles[8 * 4 * 2] = {};
	// Cells take two bytes in this layout, so offset 2 is the first byte of the second cell.
	tiles[2] = 3;
	int layer[8] = {0, 8, 4, 0, 0, 0, datafile_add_data(w, sizeof(tiles), tiles), 1};
	datafile_add_item(w, 0x8002, 0, sizeof(layer), layer);
	unsigned char pixels[16 * 16 * 4] = {};
	int image[3] = {16, 16, datafile_add_data(w, sizeof(pixels), pixels)};
	datafile_add_item(w, 0x8001, 0, sizeof(image), image);
	int spawn[2] = {40, 40};
	datafile_add_item(w, 1, 0, sizeof(spawn), spawn);
	int pickup[3] = {100, 70, 0x10002};
	datafile_add_item(w, 2, 0, sizeof(pickup), pickup);
}

static const std::vector<unsigned char> &seed(bool old)
{
	static std::vector<unsigned char> bytes[2];
	std::vector<unsigned char> &b = bytes[old ? 1 : 0];
	if(!b.empty())
		return b;
	std::string path = fuzz_temp_name("editor_map", "seed");
	DATAFILE_WRITER *w = datafile_create_path(path.c_str());
	if(old)
		old_seed(w);
	else
		current_seed(w);
	datafile_finish(w);
	b = read_whole_file(path.c_str());
	remove(path.c_str());
	return b;
}

/* what drawing and saving do with a loaded map, without a window or file */
static void exercise(MAP *map)
{
	for(int i = 0; i < map->images.len(); i++)
	{
		// Widening comes first so that the tile flag analysis works on RGBA pixels.
		map->images[i]->widen_to_rgba();
		map->images[i]->analyse_tileflags();
	}
	for(int g = 0; g < map->groups.len(); g++)
	{
		LAYERGROUP *group = map->groups[g];
		for(int l = 0; l < group->layers.len(); l++)
		{
			LAYER *layer = group->layers[l];
			float w, h;
			layer->get_size(&w, &h);
			if(layer->type == LAYERTYPE_TILES)
				((LAYER_TILES *)layer)->prepare_for_save(map);
			if(layer->type == LAYERTYPE_QUADS)
			{
				LAYER_QUADS *quads = (LAYER_QUADS *)layer;
				for(int q = 0; q < quads->quads.len(); q++)
				{
					float out[4];
					// Offsets are scaled by 1000 before evaluation, so 500 is evaluated at 0.5.
					envelope_eval(quads->quads[q].pos_env_offset / 1000.0f, quads->quads[q].pos_env, out, map);
					envelope_eval(quads->quads[q].color_env_offset / 1000.0f, quads->quads[q].color_env, out, map);
				}
			}
		}
	}
	for(int e = 0; e < map->envelopes.len(); e++)
	{
		// Times read from a patched file may be out of order, so the points are sorted before the
		// end time is asked for.
		map->envelopes[e]->resort();
		map->envelopes[e]->end_time();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if(size < 1)
		return 0;
	std::vector<unsigned char> file = fuzz_map_input(data, size, seed(data[0] & 2));
	static std::string path = fuzz_temp_name("editor_map", "input");
	if(!fuzz_write_file(path.c_str(), file))
		return 0;

	editor.reset(true);
	if(editor.load(path.c_str()))
		exercise(&editor.map);
	// Runs whether or not the load succeeded, so appending is tried both on a filled map and on
	// what a failed load leaves.
	editor.append(path.c_str());
	exercise(&editor.map);
	editor.reset(true);
	return 0;
}
