/* Draws hostile maps: every map the loader accepts goes through the skip
 * counts, the map images and both map passes at a few camera positions and
 * times, with the graphics device's batcher running without a window.
 *
 * Input as the other map targets (map_input.h) over a small seed map with
 * one image of each kind, a clipped parallax group, tiles with flags and
 * quads with colour and position envelopes; the last four bytes also pick
 * the camera, the envelope time and the detail and clip switches. */
#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/datafile.h>
#include <engine/engine.h>
#include <engine/map.h>
#include <game/client/components/mapimages.h>
#include <game/client/components/maplayers.h>
#include <game/client/render.h>
#include <game/layers.h>

#include "map_input.h"

#include <cstring>
#include <string>
#include <vector>

// Turns each input into a map file and draws it if map_open accepts it. The first call starts the
// graphics and builds a seed map as bytes in memory; both are kept for later calls. An input is
// then laid over that seed or taken whole, saved to a temporary path, opened, made the current map
// and prepared, and both render passes run from four camera positions. The map is unloaded at the
// end, before the next input sets its own.
static bool init()
{
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	config.dbg_stress = 1;
	config.snd_enable = 0;
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	return gfx_init() == 0;
}

// Data blocks are added before the items that refer to them, since datafile_add_data returns the
// index an item stores. Group 0 covers layers 0 and 1 and group 1 covers layers 2 and 3, so layer
// ids, start_layer and num_layers have to change together.
static std::vector<unsigned char> seed_map()
{
	std::string path = fuzz_temp_name("map_render", "seed");
	DATAFILE_WRITER *w = datafile_create_path(path.c_str());
	MAPITEM_VERSION version = {1};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	int name = datafile_add_data(w, 4, "sky");
	// The external image has a name but no pixel block, hence the -1; the 4 bytes stored for the
	// name include its terminating zero.
	MAPITEM_IMAGE external = {1, 256, 256, 1, name, -1};
	datafile_add_item(w, MAPITEMTYPE_IMAGE, 0, sizeof(external), &external);
	unsigned char pixels[4 * 4 * 4];
	memset(pixels, 200, sizeof(pixels));
	int embedded_name = datafile_add_data(w, 2, "e");
	MAPITEM_IMAGE embedded = {1, 4, 4, 0, embedded_name, datafile_add_data(w, sizeof(pixels), pixels)};
	datafile_add_item(w, MAPITEMTYPE_IMAGE, 1, sizeof(embedded), &embedded);

	TILE tiles[8 * 6] = {};
	// Fills the bottom row, indices 40 to 47, giving its tiles the flag values 0 to 7 in turn.
	for(int i = 0; i < 8; i++)
		tiles[5 * 8 + i] = TILE{TILE_SOLID, (unsigned char)(i & 7), 0, 0};
	int tile_data = datafile_add_data(w, sizeof(tiles), tiles);
	MAPITEM_LAYER_TILEMAP layer = {};
	layer.layer = MAPITEM_LAYER{1, LAYERTYPE_TILES, 0};
	layer.version = 2;
	layer.width = 8;
	layer.height = 6;
	layer.color = COLOR{255, 255, 255, 255};
	layer.color_env = -1;
	layer.image = 1;
	layer.data = tile_data;
	datafile_add_item(w, MAPITEMTYPE_LAYER, 0, sizeof(layer), &layer);
	QUAD quad = {};
	// The low two bits of i pick the corner: 3 gives (65536, 65536), while the fifth point, i = 4,
	// lands on (0, 0) again.
	for(int i = 0; i < 5; i++)
		quad.points[i] = POINT{(i & 1) * 64 * 1024, (i >> 1 & 1) * 64 * 1024};
	for(COLOR &c : quad.colors)
		c = COLOR{255, 255, 255, 128};
	quad.pos_env = 0;
	quad.color_env = 1;
	int quad_data = datafile_add_data(w, sizeof(quad), &quad);
	MAPITEM_LAYER_QUADS quads = {{1, LAYERTYPE_QUADS, LAYERFLAG_DETAIL}, 1, 1, quad_data, 0};
	datafile_add_item(w, MAPITEMTYPE_LAYER, 1, sizeof(quads), &quads);
	// The struct is reused with the same size and tile data, now without an image and flagged as
	// the game layer.
	layer.image = -1;
	layer.flags = TILESLAYERFLAG_GAME;
	datafile_add_item(w, MAPITEMTYPE_LAYER, 2, sizeof(layer), &layer);
	datafile_add_item(w, MAPITEMTYPE_LAYER, 3, sizeof(quads), &quads);

	MAPITEM_GROUP group = {};
	group.version = 2;
	group.parallax_x = group.parallax_y = 50;
	group.num_layers = 2;
	group.use_clipping = 1;
	group.clip_w = group.clip_h = 200;
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, sizeof(group), &group);
	group.parallax_x = group.parallax_y = 100;
	group.start_layer = 2;
	group.use_clipping = 0;
	datafile_add_item(w, MAPITEMTYPE_GROUP, 1, sizeof(group), &group);

	// Both envelopes share this array: the first takes points 0 and 1, the second points 2 and 3,
	// so the times start again at 0.
	ENVPOINT points[4] = {{0, CURVETYPE_SMOOTH, {0, 0, 0, 0}}, {1000, CURVETYPE_LINEAR, {1024, 0, 90 * 1024, 0}},
		{0, CURVETYPE_SLOW, {1024, 1024, 1024, 1024}}, {500, CURVETYPE_FAST, {0, 0, 1024, 512}}};
	datafile_add_item(w, MAPITEMTYPE_ENVPOINTS, 0, sizeof(points), points);
	MAPITEM_ENVELOPE env = {1, 3, 0, 2, -1};
	datafile_add_item(w, MAPITEMTYPE_ENVELOPE, 0, sizeof(env), &env);
	env = MAPITEM_ENVELOPE{1, 4, 2, 2, -1};
	datafile_add_item(w, MAPITEMTYPE_ENVELOPE, 1, sizeof(env), &env);
	datafile_finish(w);
	std::vector<unsigned char> bytes = read_whole_file(path.c_str());
	remove(path.c_str());
	return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool ready = init();
	static const std::vector<unsigned char> seed = seed_map();
	static MAPIMAGES images;
	// fuzz_map_input reads data[0] unconditionally, so an empty input has to stop here.
	if(!ready || size < 1)
		return 0;
	std::vector<unsigned char> file = fuzz_map_input(data, size, seed);
	std::string path = fuzz_temp_name("map_render", "input");
	if(!fuzz_write_file(path.c_str(), file))
		return 0;
	DATAFILE_t *df = map_open(path.c_str());
	// Removed before the result is checked, so a rejected map leaves no file behind either.
	remove(path.c_str());
	if(!df)
		return 0;
	map_set(df);
	// These steps are not handed df, so they have to follow map_set.
	layers_init();
	render_tilemap_generate_skip();
	images.on_mapload();

	// Shorter inputs keep 0: no noclip, no high detail, time 0. A pick of 0x00010003 sets both
	// switches, gives time 0.03 and puts the third camera at (65539, 256).
	int32_t pick = 0;
	if(size >= 5)
		memcpy(&pick, data + size - 4, 4);
	const vec2 centers[] = {vec2(0, 0), vec2(1000, 600), vec2((float)pick, (float)(pick >> 8)), vec2(-5000, 1e6f)};
	float time = (pick & 0xffff) / 100.0f;
	for(vec2 center : centers)
	{
		config.gfx_noclip = pick & 1;
		config.gfx_high_detail = (pick >> 1) & 1;
		MAPLAYERS::render_pass(MAPLAYERS::TYPE_BACKGROUND, center, &images, time);
		MAPLAYERS::render_pass(MAPLAYERS::TYPE_FOREGROUND, center, &images, time);
	}
	map_unload();
	return 0;
}
