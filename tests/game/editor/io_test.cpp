/*
 * Exercises saving, loading and appending of maps through the global editor, looking both at the
 * items in the written file and at the map in memory. Each test calls editor_test_setup first,
 * which gives it a fresh save directory and the default map. The saving and round-trip tests fill
 * that map with build_sample, while the tests of old, damaged or odd files write containers item
 * by item with write_container, often through write_layers. The editor and the captured log are
 * shared state, so the log is cleared before a step whose messages are checked.
 */
#include "editor_test.h"
#include "engine/engine_test_util.h"
#include "game/testmap.h"
#include "support/serverproc.h"

#include <engine/map.h>

#include <cstring>

/* ---- fixtures ---- */

static EDITOR_IMAGE *embedded_image(const char *name, int w, int h, unsigned char alpha)
{
	EDITOR_IMAGE *img = new EDITOR_IMAGE;
	str_copy(img->name, name, sizeof(img->name));
	img->width = w;
	img->height = h;
	img->format = IMG_RGBA;
	img->data = mem_alloc(w * h * 4, 1);
	// The value fills all four channels, not just alpha: 255 gives opaque white and 0 gives
	// transparent black.
	memset(img->data, alpha, w * h * 4);
	return img;
}

/* The default map plus: an embedded 32x32 image, fully opaque but for cell
   1, and the external "sky" (both after the images already there); a group with offset, parallax and clipping
   holding a detail tile layer on image 0, an empty quad layer and a quad
   layer of two quads on envelopes; two envelopes. */
static void build_sample(MAP &map)
{
	// Index of the first image added here. Layer references are built from it, so they stay right
	// when the caller has already added images: with two present, "rocks" is 2 and "sky" is 3.
	int base = map.images.len();
	// An atlas has 16 by 16 cells, so at 32 pixels a cell is 2 pixels wide and pixel (2, 0) is the
	// first of cell 1. Its alpha is byte 2 * 4 + 3 = 11 of the data.
	EDITOR_IMAGE *img = embedded_image("rocks", 32, 32, 255);
	((unsigned char *)img->data)[(0 * 32 + 2) * 4 + 3] = 10; /* pixel (2, 0): cell 1 */
	map.images.add(img);
	EDITOR_IMAGE *sky = new EDITOR_IMAGE;
	str_copy(sky->name, "sky", sizeof(sky->name));
	sky->external = 1;
	map.images.add(sky);

	// Arbitrary positions holding one plain tile and one entity; the round-trip test reads the
	// same two back.
	map.game_layer->tiles[3].index = TILE_SOLID;
	map.game_layer->tiles[60].index = ENTITY_OFFSET + ENTITY_SPAWN;

	LAYERGROUP *group = map.new_group();
	group->offset_x = -7;
	group->offset_y = 9;
	group->parallax_x = 50;
	group->parallax_y = 80;
	group->use_clipping = 1;
	group->clip_x = 1;
	group->clip_y = 2;
	group->clip_w = 300;
	group->clip_h = 400;
	LAYER_TILES *tiles = new LAYER_TILES(4, 3);
	tiles->image = base;
	tiles->flags = LAYERFLAG_DETAIL;
	tiles->tiles[0] = TILE{0, TILEFLAG_HFLIP, 7, 0}; /* a stale skip count */
	tiles->tiles[1] = TILE{1, TILEFLAG_OPAQUE | TILEFLAG_VFLIP, 0, 0}; /* cell 1 is not opaque */
	tiles->tiles[2] = TILE{2, 0, 0, 0};
	group->add_layer(tiles);
	// Left without quads on purpose: saving drops it, so the quad layer after it moves from place
	// 2 to place 1 in the file.
	group->add_layer(new LAYER_QUADS);
	LAYER_QUADS *quads = new LAYER_QUADS;
	quads->image = base + 1;
	// Sets the position envelope only. The colour envelope keeps its default of -1, which the
	// append test relies on.
	quads->new_quad()->pos_env = 0;
	QUAD *second = quads->new_quad();
	second->color_env = 1;
	second->color_env_offset = 250;
	group->add_layer(quads);

	// The quads above refer to envelopes 0 and 1, so this needs a map without envelopes. The first
	// envelope has two points and the second has one, which puts the second one's start at 2 in
	// the file's common point list.
	ENVELOPE *pos = map.new_envelope(3);
	pos->add_point(0, 0, 0, 0, 0);
	pos->add_point(1000, f2fx(64), 0, f2fx(90), 0);
	ENVELOPE *color = map.new_envelope(4);
	color->add_point(500, 1024, 512, 256, 1024);
}

static std::vector<std::string> editor_lines()
{
	// Keeps the lines that begin with the editor's prefix and cuts off its 10 characters.
	// Searching backwards from position 0 can match only at the very start, so the prefix further
	// inside a line does not count.
	std::vector<std::string> lines;
	for(const std::string &l : client_test_log())
		if(l.rfind("[editor]: ", 0) == 0)
			lines.push_back(l.substr(10));
	return lines;
}

/* ---- saving ---- */

TEST(EditorSave, ItemsInOrderAcceptedByTheServerLoader)
{
	editor_test_setup();
	build_sample(editor.map);
	client_test_log().clear();
	ASSERT_EQ(editor.save("maps/sample.map"), 1);
	// Two quad layers are announced although only one is written, since the empty one is logged
	// before it is dropped.
	EXPECT_EQ(editor_lines(), (std::vector<std::string>{"saving to 'maps/sample.map'...", "saving tiles layer", "saving tiles layer",
					  "saving quads layer", "saving quads layer", "done"}));

	DATAFILE_t *df = map_open(save_path("maps/sample.map").c_str());
	ASSERT_NE(df, nullptr);
	int start, num;
	datafile_get_type(df, MAPITEMTYPE_LAYER, &start, &num);
	EXPECT_EQ(num, 3); /* the empty quad layer is not written */
	MAPITEM_GROUP *g1 = (MAPITEM_GROUP *)datafile_find_item(df, MAPITEMTYPE_GROUP, 1);
	ASSERT_NE(g1, nullptr);
	EXPECT_EQ(g1->version, 2);
	// Layer 0 is the game layer of group 0, so this group starts at 1. It counts 2 layers, not the
	// 3 it had in the editor.
	EXPECT_EQ(g1->start_layer, 1);
	EXPECT_EQ(g1->num_layers, 2);
	EXPECT_EQ(g1->clip_h, 400);
	MAPITEM_LAYER_TILEMAP *game = (MAPITEM_LAYER_TILEMAP *)datafile_find_item(df, MAPITEMTYPE_LAYER, 0);
	EXPECT_EQ(game->flags, TILESLAYERFLAG_GAME);
	EXPECT_EQ(game->version, 2);
	EXPECT_EQ(game->image, -1);
	MAPITEM_LAYER_TILEMAP *tl = (MAPITEM_LAYER_TILEMAP *)datafile_find_item(df, MAPITEMTYPE_LAYER, 1);
	// There are two flag fields: the detail bit belongs in the common layer header, while the
	// tilemap's own flags only tell a game layer from an ordinary one here and stay 0.
	EXPECT_EQ(tl->layer.flags, LAYERFLAG_DETAIL);
	EXPECT_EQ(tl->flags, 0);
	EXPECT_EQ(tl->color.a, 255);
	EXPECT_EQ(tl->color_env, -1);
	/* opaque exactly where the atlas cell is; mirror bits kept; no skip */
	const TILE *t = (const TILE *)datafile_get_data(df, tl->data);
	// The opaque bit is worked out anew from the image, whatever the tile held. Tile 0 gains it,
	// tile 1 loses the one it was given because its cell has a pixel of alpha 10, and tile 2 gains
	// it.
	EXPECT_EQ(t[0].flags, TILEFLAG_HFLIP | TILEFLAG_OPAQUE);
	EXPECT_EQ(t[0].skip, 0);
	EXPECT_EQ(t[1].flags, TILEFLAG_VFLIP);
	EXPECT_EQ(t[2].flags, TILEFLAG_OPAQUE);
	MAPITEM_IMAGE *sky = (MAPITEM_IMAGE *)datafile_find_item(df, MAPITEMTYPE_IMAGE, 1);
	EXPECT_EQ(sky->external, 1);
	// An external image is stored by name alone, so its pixel block index is -1.
	EXPECT_EQ(sky->image_data, -1);
	EXPECT_STREQ((const char *)datafile_get_data(df, sky->image_name), "sky");
	MAPITEM_ENVELOPE *env = (MAPITEM_ENVELOPE *)datafile_find_item(df, MAPITEMTYPE_ENVELOPE, 1);
	EXPECT_EQ(env->channels, 4);
	EXPECT_EQ(env->start_point, 2);
	EXPECT_EQ(env->num_points, 1);
	EXPECT_EQ(env->name, -1);
	datafile_get_type(df, MAPITEMTYPE_ENVPOINTS, &start, &num);
	ASSERT_EQ(num, 1);
	// The reported size includes 8 bytes that are not payload. What is left is the three points of
	// both envelopes, kept in one item.
	EXPECT_EQ(datafile_get_itemsize(df, start) - 8, 3 * (int)sizeof(ENVPOINT));
	datafile_unload(df);

	/* saving again writes the same file */
	ASSERT_EQ(editor.save("maps/again.map"), 1);
	// Byte equality also shows that the first save left nothing behind in the map that changes the
	// next one.
	EXPECT_EQ(read_whole_file(save_path("maps/sample.map").c_str()), read_whole_file(save_path("maps/again.map").c_str()));

	/* the default map: no envelopes, still a points item of 0 bytes */
	editor.reset(true);
	ASSERT_EQ(editor.save("maps/empty.map"), 1);
	df = datafile_load(save_path("maps/empty.map").c_str());
	datafile_get_type(df, MAPITEMTYPE_ENVPOINTS, &start, &num);
	ASSERT_EQ(num, 1);
	EXPECT_EQ(datafile_get_itemsize(df, start) - 8, 0);
	datafile_unload(df);
}

TEST(EditorSave, ReloadAfterASuccessfulSaveOnlyWhileLoggedIn)
{
	editor_test_setup();
	// Static, so that the lambdas below can use both variables without capturing anything. They
	// outlive a single run of the test, hence the clear.
	static int authed;
	static std::vector<std::string> sent;
	sent.clear();
	editor.remote.authed = [] { return authed; };
	editor.remote.send = [](const char *line) { sent.push_back(line); };

	authed = 0;
	// Saving works without a login; only the reload command is held back.
	ASSERT_EQ(editor.save("maps/a.map"), 1);
	EXPECT_TRUE(sent.empty());
	authed = 1;
	ASSERT_EQ(editor.save("maps/a.map"), 1);
	EXPECT_EQ(sent, (std::vector<std::string>{"sv_map_reload 1"}));
	/* a save that fails sends nothing */
	EXPECT_EQ(editor.save("../outside.map"), 0);
	EXPECT_EQ(editor.save("maps/no/such/folder.map"), 0);
	// Still logged in at this point, so the missing second command is due to the failed saves and
	// not to the login state.
	EXPECT_EQ(sent.size(), 1u);
}

TEST(EditorSave, FailuresKeepTheOldFile)
{
	editor_test_setup();
	// Puts a good file in place first, whose bytes every failed save below must leave as they are.
	ASSERT_EQ(editor.save("maps/kept.map"), 1);
	std::vector<unsigned char> before = read_whole_file(save_path("maps/kept.map").c_str());

	/* more groups than a map file holds items: refused before writing */
	for(int i = 0; i < DATAFILE_MAX_ITEMS; i++)
		editor.map.new_group();
	// The first save logged "done", which would make the check for its absence fail.
	client_test_log().clear();
	EXPECT_EQ(editor.save("maps/kept.map"), 0);
	EXPECT_TRUE(client_test_logged("not saved"));
	EXPECT_FALSE(client_test_logged("done"));
	EXPECT_EQ(read_whole_file(save_path("maps/kept.map").c_str()), before);

	/* a disk that fills up while writing */
	editor.reset(true);
	// Filled with scrambled bytes below, so that the 262144 bytes of pixels stay far above the
	// 2000 byte limit even when packed. A flat image could shrink under it and the save would
	// succeed.
	editor.map.images.add(embedded_image("noise", 256, 256, 0));
	for(int i = 0; i < 256 * 256 * 4; i++)
		((unsigned char *)editor.map.images[0]->data)[i] = (unsigned char)(i * 2654435761u >> 13);
	{
		// The block bounds the lifetime of the limit, so it covers the failing save and not the
		// comparison after it.
		FILE_SIZE_LIMIT limit(2000);
		client_test_log().clear();
		EXPECT_EQ(editor.save("maps/kept.map"), 0);
	}
	EXPECT_FALSE(client_test_logged("done"));
	EXPECT_EQ(read_whole_file(save_path("maps/kept.map").c_str()), before);
}

/* ---- loading ---- */

TEST(EditorLoad, RoundTripRestoresTheMap)
{
	editor_test_setup();
	build_sample(editor.map);
	ASSERT_EQ(editor.save("maps/sample.map"), 1);
	editor.selected_group = 1;
	editor.reset(true);
	// The reset in between discards the sample, so what is checked from here on can come only from
	// the file.
	ASSERT_EQ(editor.load("maps/sample.map"), 1);
	EXPECT_EQ(editor.selected_group, 0);

	MAP &map = editor.map;
	ASSERT_EQ(map.groups.len(), 2);
	ASSERT_NE(map.game_layer, nullptr);
	EXPECT_EQ(map.game_group, map.groups[0]);
	EXPECT_STREQ(map.groups[0]->name, "Game");
	EXPECT_EQ(map.game_layer->tiles[3].index, TILE_SOLID);
	EXPECT_EQ(map.game_layer->tiles[60].index, ENTITY_OFFSET + ENTITY_SPAWN);

	LAYERGROUP *g = map.groups[1];
	EXPECT_EQ(g->offset_x, -7);
	EXPECT_EQ(g->parallax_y, 80);
	EXPECT_EQ(g->clip_w, 300);
	ASSERT_EQ(g->layers.len(), 2); /* the empty quad layer is gone */
	LAYER_TILES *tiles = (LAYER_TILES *)g->layers[0];
	ASSERT_EQ(tiles->type, LAYERTYPE_TILES);
	EXPECT_EQ(tiles->flags, LAYERFLAG_DETAIL);
	// The default map had no images, so "rocks" is 0 and "sky" is 1.
	EXPECT_EQ(tiles->image, 0);
	EXPECT_EQ(tiles->width, 4);
	EXPECT_EQ(tiles->tiles[2].index, 2);
	LAYER_QUADS *quads = (LAYER_QUADS *)g->layers[1];
	ASSERT_EQ(quads->type, LAYERTYPE_QUADS);
	ASSERT_EQ(quads->quads.len(), 2);
	EXPECT_EQ(quads->image, 1);
	EXPECT_EQ(quads->quads[1].color_env_offset, 250);

	ASSERT_EQ(map.images.len(), 2);
	EXPECT_STREQ(map.images[0]->name, "rocks");
	EXPECT_EQ(map.images[0]->width, 32);
	EXPECT_EQ(map.images[0]->format, IMG_RGBA);
	EXPECT_EQ(((unsigned char *)map.images[0]->data)[2 * 4 + 3], 10);
	/* the external image comes from the data directory's mapres */
	EXPECT_EQ(map.images[1]->external, 1);
	// The sample never set a size for "sky"; 256 is the width of the sky.png in the data
	// directory, so the picture was really read.
	EXPECT_EQ(map.images[1]->width, 256);
	EXPECT_NE(map.images[1]->data, nullptr);

	ASSERT_EQ(map.envelopes.len(), 2);
	EXPECT_EQ(map.envelopes[0]->channels, 3);
	ASSERT_EQ(map.envelopes[0]->points.len(), 2);
	EXPECT_EQ(map.envelopes[0]->points[1].values[2], f2fx(90));
	EXPECT_EQ(map.envelopes[1]->points[0].time, 500);
}

/* a current-layout map: version, one group of the given layers */
static void write_layers(DATAFILE_WRITER *df, const std::function<int(DATAFILE_WRITER *)> &layers)
{
	MAPITEM_VERSION v = {1};
	datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(v), &v);
	// Runs before the group is built because the group needs the number of layers. The callback
	// must return exactly as many layers as it added, with item ids from 0 up, or the group would
	// span the wrong ones.
	int n = layers(df);
	MAPITEM_GROUP g = test_map_group(0, n);
	datafile_add_item(df, MAPITEMTYPE_GROUP, 0, sizeof(g), &g);
}

TEST(EditorLoad, OldGameLayerEntitiesMoveUp)
{
	editor_test_setup();
	ASSERT_TRUE(write_container("maps/oldgame.map", [](DATAFILE_WRITER *df) {
		write_layers(df, [](DATAFILE_WRITER *df) {
			TILE tiles[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {192, 0, 0, 0}};
			MAPITEM_LAYER_TILEMAP t = test_map_tilemap(3, 1, datafile_add_data(df, sizeof(tiles), tiles), TILESLAYERFLAG_GAME);
			// Marks the tile indices as the old numbering. Entities move up by 191: 1 becomes 192,
			// and 192 becomes 383, which is 127 modulo 256. Index 0 is empty and stays 0.
			t.version = TILEMAP_VERSION_OLD_ENTITIES;
			t.image = 5; /* no such image */
			datafile_add_item(df, MAPITEMTYPE_LAYER, 0, sizeof(t), &t);
			return 1;
		});
	}));
	ASSERT_EQ(editor.load("maps/oldgame.map"), 1);
	ASSERT_NE(editor.map.game_layer, nullptr);
	EXPECT_EQ(editor.map.game_layer->tiles[0].index, 0);
	EXPECT_EQ(editor.map.game_layer->tiles[1].index, 192);
	EXPECT_EQ(editor.map.game_layer->tiles[2].index, 127);
	EXPECT_EQ(editor.map.game_layer->image, -1);
}

TEST(EditorLoad, LayoutBeforeVersions)
{
	editor_test_setup();
	ASSERT_TRUE(write_container("maps/prehistory.map", [](DATAFILE_WRITER *df) {
		/* a background layer, then the main layer of 10 by 5 */
		unsigned char back[2 * 2 * 2] = {3, 1, 0, 0, 0, 0, 0, 0};
		// Field 0 is the image, fields 1 and 2 the size, field 6 the data block and the last field
		// 1 for the main layer. Tiles of this layout take two bytes, index then flags, so the 3
		// and 1 above are one tile.
		int item[8] = {0, 2, 2, 0, 0, 0, datafile_add_data(df, sizeof(back), back), 0};
		datafile_add_item(df, 0x8002, 0, sizeof(item), item);
		unsigned char main_tiles[10 * 5 * 2] = {};
		main_tiles[0] = 9;
		int main_item[8] = {7, 10, 5, 0, 0, 0, datafile_add_data(df, sizeof(main_tiles), main_tiles), 1};
		datafile_add_item(df, 0x8002, 1, sizeof(main_item), main_item);
		unsigned char pixels[16 * 16 * 4] = {};
		int image[3] = {16, 16, datafile_add_data(df, sizeof(pixels), pixels)};
		datafile_add_item(df, 0x8001, 0, sizeof(image), image);
		// Entities are placed in pixels on cells of 32: 100 / 32 = 3 and 40 / 32 = 1, so this one
		// is expected at tiles[1 * 10 + 3].
		int spawn[2] = {100, 40};
		datafile_add_item(df, 1, 0, sizeof(spawn), spawn);
		int ninja[3] = {-20, 40, 0x40001}; /* column 0 after truncation */
		datafile_add_item(df, 2, 0, sizeof(ninja), ninja);
		// Falls on column 2, row 2. A type with no counterpart must leave that tile at 0 without
		// failing the load.
		int unknown[3] = {64, 64, 0x55555};
		datafile_add_item(df, 2, 1, sizeof(unknown), unknown);
		// Column 100000 / 32 = 3125 of a map 10 wide; the entity has to be skipped, not written.
		int outside[2] = {100000, 40};
		datafile_add_item(df, 5, 0, sizeof(outside), outside);
	}));
	ASSERT_EQ(editor.load("maps/prehistory.map"), 1);
	MAP &map = editor.map;
	ASSERT_EQ(map.groups.len(), 1);
	LAYERGROUP *g = map.groups[0];
	// The file holds two layers. The third is the game layer, which the loader makes itself and
	// fills from the entity items.
	ASSERT_EQ(g->layers.len(), 3);
	EXPECT_EQ(g->layers[1], map.game_layer); /* directly before the main layer */
	LAYER_TILES *main_layer = (LAYER_TILES *)g->layers[2];
	EXPECT_EQ(main_layer->tiles[0].index, 9);
	EXPECT_EQ(main_layer->image, -1); /* image 7 does not exist */
	EXPECT_EQ(((LAYER_TILES *)g->layers[0])->tiles[0].flags, 1);
	EXPECT_EQ(((LAYER_TILES *)g->layers[0])->image, 0);
	// The size comes from the main layer, not from the 2 by 2 background that precedes it.
	EXPECT_EQ(map.game_layer->width, 10);
	EXPECT_EQ(map.game_layer->height, 5);
	EXPECT_EQ(map.game_layer->tiles[1 * 10 + 3].index, 192);
	EXPECT_EQ(map.game_layer->tiles[1 * 10 + 0].index, ENTITY_OFFSET + ENTITY_POWERUP_NINJA);
	EXPECT_EQ(map.game_layer->tiles[2 * 10 + 2].index, 0);
	ASSERT_EQ(map.images.len(), 1);
	EXPECT_EQ(map.images[0]->external, 0);
	EXPECT_STREQ(map.images[0]->name, "");
}

TEST(EditorLoad, AppendShiftsIndicesAndDropsTheGameGroup)
{
	editor_test_setup();
	// Two images ahead of the sample make its references non-zero in the file, so a shift that
	// ignored the stored index would show.
	for(int i = 0; i < 2; i++)
		editor.map.images.add(embedded_image("mine", 16, 16, 255));
	build_sample(editor.map); /* images 2 and 3, envelopes 0 and 1 */
	ASSERT_EQ(editor.save("maps/other.map"), 1);

	editor.reset(true);
	for(int i = 0; i < 3; i++)
		editor.map.images.add(embedded_image("mine", 16, 16, 255));
	editor.map.new_envelope(4);
	editor.selected_group = 0;
	editor.selected_layer = 0;
	// Kept to prove that appending leaves this very layer object in place and does not swap in the
	// one from the file.
	LAYER_GAME *game = editor.map.game_layer;
	ASSERT_EQ(editor.append("maps/other.map"), 1);

	MAP &map = editor.map;
	EXPECT_EQ(map.game_layer, game);
	// Three images of its own plus four from the file.
	EXPECT_EQ(map.images.len(), 7);
	EXPECT_EQ(map.envelopes.len(), 3);
	// The default group plus one: of the two groups in the file, the one with the game layer is
	// left out.
	ASSERT_EQ(map.groups.len(), 2);
	LAYERGROUP *g = map.groups[1];
	EXPECT_EQ(((LAYER_TILES *)g->layers[0])->image, 2 + 3);
	LAYER_QUADS *quads = (LAYER_QUADS *)g->layers[1];
	EXPECT_EQ(quads->image, 3 + 3);
	// One envelope was there already, so 0 becomes 1 and 1 becomes 2. The -1 of a quad without a
	// colour envelope must not be shifted, or it would turn into a reference to envelope 0.
	EXPECT_EQ(quads->quads[0].pos_env, 1);
	EXPECT_EQ(quads->quads[0].color_env, -1);
	EXPECT_EQ(quads->quads[1].color_env, 2);
	EXPECT_EQ(editor.selected_group, 0);

	/* appending what cannot be read changes nothing */
	EXPECT_EQ(editor.append("maps/none.map"), 0);
	EXPECT_EQ(map.groups.len(), 2);
}

/* Each fixture is a current-layout map broken in one way. */
struct BROKEN
{
	// Printed with a failed check, to tell which fixture it was.
	const char *what;
	std::function<void(DATAFILE_WRITER *)> fill;
};

static void game_layer_only(DATAFILE_WRITER *df)
{
	// A well-formed 2 by 2 game layer, so that a fixture using it is refused for its own fault and
	// not for lacking this layer. It takes layer id 0; further layers start at 1.
	TILE tiles[4] = {};
	MAPITEM_LAYER_TILEMAP t = test_map_tilemap(2, 2, datafile_add_data(df, sizeof(tiles), tiles), TILESLAYERFLAG_GAME);
	datafile_add_item(df, MAPITEMTYPE_LAYER, 0, sizeof(t), &t);
}

static const BROKEN broken_maps[] = {
	{"version 2", [](DATAFILE_WRITER *df) {
		 MAPITEM_VERSION v = {2};
		 datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(v), &v);
	 }},
	{"tiles shorter than the layer", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 // Three tiles where 2 * 2 = 4 are needed.
			 TILE tiles[3] = {};
			 MAPITEM_LAYER_TILEMAP t = test_map_tilemap(2, 2, datafile_add_data(df, sizeof(tiles), tiles), TILESLAYERFLAG_GAME);
			 datafile_add_item(df, MAPITEMTYPE_LAYER, 0, sizeof(t), &t);
			 return 1;
		 });
	 }},
	{"a layer too wide for a block", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 TILE tiles[4] = {};
			 // The product 0x40000001 * 4 is 0x100000004, which cut to 32 bits is 4, exactly the
			 // number of tiles supplied. A size check done in 32 bits would let this layer
			 // through.
			 MAPITEM_LAYER_TILEMAP t = test_map_tilemap(0x40000001, 4, datafile_add_data(df, sizeof(tiles), tiles), 0);
			 datafile_add_item(df, MAPITEMTYPE_LAYER, 0, sizeof(t), &t);
			 return 1;
		 });
	 }},
	{"a tile layer item cut short", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 MAPITEM_LAYER_TILEMAP t = test_map_tilemap(2, 2, 0, 0);
			 // Only the first 20 bytes of the structure are stored, so the loader has to look at
			 // the item's size before it reads the later fields.
			 datafile_add_item(df, MAPITEMTYPE_LAYER, 0, 20, &t);
			 return 1;
		 });
	 }},
	{"more quads than data", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 game_layer_only(df);
			 QUAD quad = {};
			 // Claims 2 quads over a block that holds one.
			 MAPITEM_LAYER_QUADS q = {{1, LAYERTYPE_QUADS, 0}, 1, 2, datafile_add_data(df, sizeof(quad), &quad), -1};
			 datafile_add_item(df, MAPITEMTYPE_LAYER, 1, sizeof(q), &q);
			 return 2;
		 });
	 }},
	{"a quad count that overflows", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 QUAD quad = {};
			 // The count is 28256363. With more than 76 bytes per quad, count times size goes
			 // beyond a signed 32-bit int, so the comparison with the block size must not be made
			 // in one.
			 MAPITEM_LAYER_QUADS q = {{1, LAYERTYPE_QUADS, 0}, 1, 0x7fffffff / 76, datafile_add_data(df, sizeof(quad), &quad), -1};
			 datafile_add_item(df, MAPITEMTYPE_LAYER, 0, sizeof(q), &q);
			 return 1;
		 });
	 }},
	{"envelope points past the end", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 game_layer_only(df);
			 return 1;
		 });
		 // Starts at point 1 and wants 2, so it needs points 1 and 2, while the item below holds
		 // only 0 and 1.
		 MAPITEM_ENVELOPE e = {1, 4, 1, 2, -1};
		 datafile_add_item(df, MAPITEMTYPE_ENVELOPE, 0, sizeof(e), &e);
		 ENVPOINT p[2] = {};
		 datafile_add_item(df, MAPITEMTYPE_ENVPOINTS, 0, sizeof(p), p);
	 }},
	{"envelope points without a points item", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 game_layer_only(df);
			 return 1;
		 });
		 MAPITEM_ENVELOPE e = {1, 4, 0, 1, -1};
		 datafile_add_item(df, MAPITEMTYPE_ENVELOPE, 0, sizeof(e), &e);
	 }},
	{"an envelope of 9 channels", [](DATAFILE_WRITER *df) {
		 write_layers(df, [](DATAFILE_WRITER *df) {
			 game_layer_only(df);
			 return 1;
		 });
		 // Its single point exists, which leaves the channel count as the only fault.
		 MAPITEM_ENVELOPE e = {1, 9, 0, 1, -1};
		 datafile_add_item(df, MAPITEMTYPE_ENVELOPE, 0, sizeof(e), &e);
		 ENVPOINT p = {};
		 datafile_add_item(df, MAPITEMTYPE_ENVPOINTS, 0, sizeof(p), &p);
	 }},
	{"pixels that do not match the image", [](DATAFILE_WRITER *df) {
		 MAPITEM_VERSION v = {1};
		 datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(v), &v);
		 // One row short: 15 * 16 * 4 = 960 bytes instead of 1024.
		 unsigned char pixels[15 * 16 * 4] = {};
		 MAPITEM_IMAGE img = {1, 16, 16, 0, datafile_add_data(df, 2, "x"), datafile_add_data(df, sizeof(pixels), pixels)};
		 datafile_add_item(df, MAPITEMTYPE_IMAGE, 0, sizeof(img), &img);
	 }},
	{"an image name without its end", [](DATAFILE_WRITER *df) {
		 MAPITEM_VERSION v = {1};
		 datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(v), &v);
		 // Stores 3 bytes and so leaves off the terminating zero; the "x" in the fixture above is
		 // stored with 2 bytes to include it.
		 MAPITEM_IMAGE img = {1, 0, 0, 1, datafile_add_data(df, 3, "abc"), -1};
		 datafile_add_item(df, MAPITEMTYPE_IMAGE, 0, sizeof(img), &img);
	 }},
	{"a group item cut short", [](DATAFILE_WRITER *df) {
		 MAPITEM_VERSION v = {1};
		 datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(v), &v);
		 MAPITEM_GROUP g = {};
		 g.version = 2;
		 // Says version 2 but has only the length of the version 1 structure, so the newer fields
		 // are not there to read.
		 datafile_add_item(df, MAPITEMTYPE_GROUP, 0, sizeof(MAPITEM_GROUP_v1), &g);
	 }},
	{"an old layer whose tiles do not match", [](DATAFILE_WRITER *df) {
		 unsigned char tiles[5] = {};
		 // At two bytes per tile a 2 by 2 layer needs 8 bytes, and 5 are given.
		 int item[8] = {0, 2, 2, 0, 0, 0, datafile_add_data(df, sizeof(tiles), tiles), 1};
		 datafile_add_item(df, 0x8002, 0, sizeof(item), item);
	 }},
};

TEST(EditorLoad, BadFilesKeepTheMapBeingEdited)
{
	editor_test_setup();
	// The marked tile, the second group and the selection make this map differ from a fresh
	// default one, so a load that resets the editor before failing is noticed.
	editor.map.game_layer->tiles[0].index = 42;
	editor.map.new_group();
	editor.selected_group = 1;

	// The ASSERT leaves only this lambda, which protects the tile read after it; the loops that
	// call it go on.
	auto unchanged = [](const std::string &what) {
		EXPECT_EQ(editor.map.groups.len(), 2) << what;
		ASSERT_NE(editor.map.game_layer, nullptr) << what;
		EXPECT_EQ(editor.map.game_layer->tiles[0].index, 42) << what;
		EXPECT_EQ(editor.selected_group, 1) << what;
	};
	for(const char *name : {"", "maps/missing.map"})
	{
		EXPECT_EQ(editor.load(name), 0) << name;
		unchanged(name);
	}
	for(const BROKEN &b : broken_maps)
	{
		ASSERT_TRUE(write_container("maps/broken.map", b.fill)) << b.what;
		// Without this, the refusal logged for one fixture would also satisfy the check of the
		// next.
		client_test_log().clear();
		EXPECT_EQ(editor.load("maps/broken.map"), 0) << b.what;
		EXPECT_TRUE(client_test_logged("refusing map")) << b.what;
		unchanged(b.what);
	}

	/* a file cut anywhere */
	build_sample(editor.map);
	ASSERT_EQ(editor.save("maps/whole.map"), 1);
	std::vector<unsigned char> whole = read_whole_file(save_path("maps/whole.map").c_str());
	int groups = editor.map.groups.len();
	// Covers an empty file, a cut at 30 bytes, one halfway and the loss of just the final byte,
	// which must be refused too.
	for(size_t cut : {(size_t)0, (size_t)30, whole.size() / 2, whole.size() - 1})
	{
		FILE *f = fopen(save_path("maps/cut.map").c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(whole.data(), 1, cut, f);
		fclose(f);
		EXPECT_EQ(editor.load("maps/cut.map"), 0) << cut;
		EXPECT_EQ(editor.map.groups.len(), groups) << cut;
	}
}

TEST(EditorLoad, ImageNamesAreNotPaths)
{
	editor_test_setup();
	ASSERT_TRUE(write_container("maps/names.map", [](DATAFILE_WRITER *df) {
		write_layers(df, [](DATAFILE_WRITER *df) {
			game_layer_only(df);
			return 1;
		});
		// The first three contain a folder or are a parent reference, and only the plain "sky" may
		// be looked up. The first two would lead to a real picture if they were joined to a path
		// as they stand.
		const char *names[] = {"../mapres/sky", "mapres/sky", "..", "sky"};
		for(int i = 0; i < 4; i++)
		{
			MAPITEM_IMAGE img = {1, 1, 1, 1, datafile_add_data(df, str_length(names[i]) + 1, names[i]), -1};
			datafile_add_item(df, MAPITEMTYPE_IMAGE, i, sizeof(img), &img);
		}
		// 299 letters and a terminator, so the block is well formed and only the length is
		// unusual; the loaded name is cut to 127 characters.
		char longname[300];
		memset(longname, 'a', sizeof(longname));
		longname[299] = 0;
		MAPITEM_IMAGE img = {1, 1, 1, 1, datafile_add_data(df, sizeof(longname), longname), -1};
		datafile_add_item(df, MAPITEMTYPE_IMAGE, 4, sizeof(img), &img);
	}));
	ASSERT_EQ(editor.load("maps/names.map"), 1);
	ASSERT_EQ(editor.map.images.len(), 5);
	// A name that is not looked up does not fail the load: the image stays in its slot, external
	// and without pixels, so the indices of later images hold.
	for(int i = 0; i < 3; i++)
	{
		EXPECT_EQ(editor.map.images[i]->data, nullptr) << editor.map.images[i]->name;
		EXPECT_EQ(editor.map.images[i]->external, 1);
	}
	// The stored name is kept unaltered even though no picture was read for it.
	EXPECT_STREQ(editor.map.images[0]->name, "../mapres/sky");
	EXPECT_NE(editor.map.images[3]->data, nullptr);
	EXPECT_EQ(str_length(editor.map.images[4]->name), 127);
}
