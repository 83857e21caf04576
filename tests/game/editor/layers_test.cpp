/*
 * Exercises tile, game and quad layers by calling them directly and comparing the stored tiles and
 * points. Tile rectangles come in pixels at 32 to a tile, while quad points are fixed point at
 * 1024 to a pixel. A grab copies part of a layer into a new layer of the shared brush; the quad
 * test then places that layer back at an offset. Tests that use the global brush or the editor's
 * map call editor_test_setup() before touching them.
 */
#include "editor_test.h"

#include <cmath>

/* a layer whose tile at (x, y) has index y * width + x + 1 */
static LAYER_TILES *numbered(int w, int h)
{
	// The caller deletes the layer. Indices are bytes, so layers of more than 255 tiles wrap: the
	// 256th tile gets 0.
	LAYER_TILES *layer = new LAYER_TILES(w, h);
	for(int i = 0; i < w * h; i++)
		layer->tiles[i].index = (unsigned char)(i + 1);
	return layer;
}

TEST(EditorTiles, ConvertTruncatesTowardZeroAndWidens)
{
	struct CASE
	{
		// Pixels in, tiles out. A start of -10 gives tile 0, where rounding down would give -1. A
		// partly covered tile counts whole: pixels 33 to 34 give tile 1 with width 1.
		RECT rect;
		int x, y, w, h;
	} cases[] = {
		{{0, 0, 64, 32}, 0, 0, 2, 1},
		{{-10, 5, 20, 20}, 0, 0, 1, 1},
		{{-40, -40, 10, 10}, -1, -1, 1, 1},
		{{33, 33, 1, 1}, 1, 1, 1, 1},
	};
	for(const CASE &c : cases)
	{
		int r[4];
		LAYER_TILES::convert(c.rect, r);
		EXPECT_EQ(r[0], c.x) << c.rect.x;
		EXPECT_EQ(r[1], c.y) << c.rect.y;
		EXPECT_EQ(r[2], c.w) << c.rect.x;
		EXPECT_EQ(r[3], c.h) << c.rect.y;
	}
}

TEST(EditorTiles, GrabClampsToTheLayer)
{
	editor_test_setup();
	LAYER_TILES *layer = numbered(4, 4);
	/* starts one tile left of the layer: narrower by that column */
	EXPECT_EQ(layer->brush_grab(&brush, RECT{-32, 32, 96, 32}), 1);
	ASSERT_EQ(brush.layers.len(), 1);
	LAYER_TILES *b = (LAYER_TILES *)brush.layers[0];
	EXPECT_EQ(b->width, 2);
	EXPECT_EQ(b->height, 1);
	// The grab begins at column 0 of row 1, so its first index is 1 * 4 + 0 + 1 = 5.
	EXPECT_EQ(b->tiles[0].index, 5);
	EXPECT_EQ(b->tiles[1].index, 6);
	brush.clear();
	// The layer spans 128 pixels. One rectangle starts beyond that and the other ends at -136, so
	// neither overlaps it, and a grab of nothing must add no layer to the brush.
	EXPECT_EQ(layer->brush_grab(&brush, RECT{200, 0, 64, 64}), 0);
	EXPECT_EQ(layer->brush_grab(&brush, RECT{-200, -200, 64, 64}), 0);
	EXPECT_TRUE(brush.is_empty());
	delete layer;
}

TEST(EditorTiles, PaintOnlyInsideAndNeverOnThePicker)
{
	editor_test_setup();
	LAYER_TILES *brush_layer = numbered(3, 3);
	LAYER_TILES layer(5, 5);
	// Painting at tile (3, 3) leaves room for only 2 by 2 of the brush's 9 tiles. Its tile (1, 1),
	// index 1 * 3 + 1 + 1 = 5, lands in the last corner.
	layer.brush_draw(brush_layer, 3 * 32, 3 * 32);
	int changed = 0;
	for(int i = 0; i < 25; i++)
		changed += layer.tiles[i].index != 0;
	EXPECT_EQ(changed, 4);
	EXPECT_EQ(layer.tiles[3 * 5 + 3].index, 1);
	EXPECT_EQ(layer.tiles[4 * 5 + 4].index, 5);

	LAYER_TILES picker(16, 16);
	picker.make_palette();
	// The palette holds index i at tile i, while the brush starts at 1, so a single painted tile
	// would show up in the loop below.
	picker.readonly = true;
	picker.brush_draw(brush_layer, 0, 0);
	for(int i = 0; i < 256; i++)
		ASSERT_EQ(picker.tiles[i].index, i);
	delete brush_layer;
}

TEST(EditorTiles, FlipsMirrorTilesAndFlags)
{
	LAYER_TILES *layer = numbered(3, 2);
	layer->tiles[0].flags = TILEFLAG_OPAQUE;
	layer->brush_flip_x();
	EXPECT_EQ(layer->tiles[0].index, 3);
	EXPECT_EQ(layer->tiles[2].index, 1);
	// The flags travel with the tile from column 0 to column 2, and mirroring in x adds
	// TILEFLAG_VFLIP, not HFLIP.
	EXPECT_EQ(layer->tiles[2].flags, TILEFLAG_OPAQUE | TILEFLAG_VFLIP);
	// A second flip has to toggle the flag off again, not just set it, to restore the original
	// tile.
	layer->brush_flip_x();
	for(int i = 0; i < 6; i++)
		EXPECT_EQ(layer->tiles[i].index, i + 1);
	EXPECT_EQ(layer->tiles[0].flags, TILEFLAG_OPAQUE);
	layer->brush_flip_y();
	// With rows of 3, the tile at 0 trades places with the one at 3, which held index 4.
	EXPECT_EQ(layer->tiles[0].index, 4);
	EXPECT_EQ(layer->tiles[3].index, 1);
	EXPECT_EQ(layer->tiles[3].flags, TILEFLAG_OPAQUE | TILEFLAG_HFLIP);
	/* tile brushes do not rotate */
	layer->brush_rotate(1.0f);
	EXPECT_EQ(layer->tiles[0].index, 4);
	delete layer;
}

TEST(EditorTiles, ResizeKeepsTheTopLeftAndRefusesBadSizes)
{
	LAYER_TILES *layer = numbered(50, 50);
	ASSERT_TRUE(layer->resize(30, 60));
	EXPECT_EQ(layer->width, 30);
	// The row stride changes from 50 to 30, so tiles must be copied row by row. The old tile (29,
	// 49) was numbered 2480, stored as 176 in a byte. Row 50 is new and starts out empty.
	EXPECT_EQ(layer->tiles[49 * 30 + 29].index, (unsigned char)(49 * 50 + 29 + 1));
	EXPECT_EQ(layer->tiles[50 * 30].index, 0);
	// Covers zero, negative, one past the limit, and a width whose product with 10 exceeds a
	// 32-bit int. A refusal leaves the old size in place.
	for(int w : {0, -3, MAP_MAX_DIMENSION + 1, 1000000000})
		EXPECT_FALSE(layer->resize(w, 10)) << w;
	EXPECT_EQ(layer->width, 30);
	/* the sheet's rows apply from 2 on */
	layer->set_width(1);
	layer->set_height(1);
	EXPECT_EQ(layer->width, 30);
	EXPECT_EQ(layer->height, 60);
	layer->set_width(2);
	EXPECT_EQ(layer->width, 2);
	delete layer;
}

TEST(EditorTiles, ImageRowWrapsAndTheGameLayerKeepsNone)
{
	LAYER_TILES tiles(2, 2);
	LAYER_GAME game(2, 2);
	LAYER_QUADS quads;
	struct CASE
	{
		// Values wrap by the image count, 4 of 3 giving 1. Negative values mean no image and do
		// not wrap, and with no images at all the result is -1 too.
		int value, num_images, image;
	} cases[] = {{1, 3, 1}, {4, 3, 1}, {-1, 3, -1}, {-7, 3, -1}, {2, 0, -1}};
	for(const CASE &c : cases)
	{
		tiles.set_image(c.value, c.num_images);
		quads.set_image(c.value, c.num_images);
		game.set_image(c.value, c.num_images);
		EXPECT_EQ(tiles.image, c.image) << c.value;
		EXPECT_EQ(quads.image, c.image) << c.value;
		EXPECT_EQ(game.image, -1) << c.value;
	}
}

TEST(EditorTiles, CollisionFromADrawnLayer)
{
	editor_test_setup();
	MAP &map = editor.map;
	LAYER_GAME *game = map.game_layer;
	// The 3 by 3 layer is narrower than this and one row taller, so both overlaps are tested:
	// column 3 is not covered, and the drawn row 2 has no game row under it.
	game->resize(4, 2);
	/* game row 0: air, solid, death, spawn; row 1: solid everywhere */
	const int row0[] = {TILE_AIR, TILE_SOLID, TILE_DEATH, ENTITY_OFFSET + ENTITY_SPAWN};
	for(int x = 0; x < 4; x++)
	{
		game->tiles[x].index = (unsigned char)row0[x];
		game->tiles[4 + x].index = TILE_SOLID;
	}
	/* a 3 by 3 layer: filled in row 0, empty below */
	LAYER_TILES *drawn = new LAYER_TILES(3, 3);
	for(int x = 0; x < 3; x++)
		drawn->tiles[x].index = 7;
	map.game_group->add_layer(drawn);

	EXPECT_FALSE(game->collision_enabled(&map));
	EXPECT_FALSE(game->make_collision(&map));
	// This layer was never added to a group, so it has no place in the map to make collision from.
	LAYER_TILES outside(3, 3);
	EXPECT_FALSE(outside.make_collision(&map));

	ASSERT_TRUE(drawn->make_collision(&map));
	// Filled tiles turn air into solid and empty ones turn solid into air, but death and spawn
	// stay. Column 3 keeps its spawn and its solid because the drawn layer does not reach it.
	const int made[] = {TILE_SOLID, TILE_SOLID, TILE_DEATH, ENTITY_OFFSET + ENTITY_SPAWN, TILE_AIR, TILE_AIR, TILE_AIR, TILE_SOLID};
	for(int i = 0; i < 8; i++)
		EXPECT_EQ(game->tiles[i].index, made[i]) << i;

	// Solid under an empty drawn tile: clearing must leave it, as it removes solid only beneath
	// filled tiles.
	game->tiles[4].index = TILE_SOLID;
	ASSERT_TRUE(drawn->clear_collision(&map));
	const int cleared[] = {TILE_AIR, TILE_AIR, TILE_DEATH, ENTITY_OFFSET + ENTITY_SPAWN, TILE_SOLID, TILE_AIR, TILE_AIR, TILE_SOLID};
	for(int i = 0; i < 8; i++)
		EXPECT_EQ(game->tiles[i].index, cleared[i]) << i;
}

static QUAD *quad_at(LAYER_QUADS *layer, int px, int py)
{
	// A new quad has its pivot, point 4, at (32, 32). Moving all five points by the same distance
	// puts the pivot at (px, py) and keeps the shape.
	QUAD *q = layer->new_quad();
	for(int p = 0; p < 5; p++)
	{
		q->points[p].x += (px - 32) * 1024;
		q->points[p].y += (py - 32) * 1024;
	}
	return q;
}

TEST(EditorQuads, NewQuadDefaults)
{
	LAYER_QUADS layer;
	QUAD *q = layer.new_quad();
	EXPECT_EQ(q->points[3].x, 64 * 1024);
	EXPECT_EQ(q->points[4].y, 32 * 1024);
	EXPECT_EQ(q->texcoords[3].x, 1024);
	EXPECT_EQ(q->texcoords[1].y, 0);
	EXPECT_EQ(q->colors[2].a, 255);
	EXPECT_EQ(q->pos_env, -1);
	EXPECT_EQ(q->color_env, -1);
	EXPECT_EQ(q->color_env_offset, 0);
}

TEST(EditorQuads, GrabByPivotStrictlyInsideThenPlace)
{
	editor_test_setup();
	LAYER_QUADS layer;
	quad_at(&layer, 100, 100);
	quad_at(&layer, 150, 100); /* on the right edge */
	quad_at(&layer, 300, 300);
	EXPECT_EQ(layer.brush_grab(&brush, RECT{50, 50, 100, 100}), 1);
	ASSERT_EQ(brush.layers.len(), 1);
	LAYER_QUADS *b = (LAYER_QUADS *)brush.layers[0];
	ASSERT_EQ(b->quads.len(), 1);
	// Grabbed points become relative to the rectangle's corner: 100 - 50 = 50. Placing adds the
	// target position, so x becomes 50 + 1000 and y becomes 50 - 20.
	EXPECT_EQ(b->quads[0].points[4].x, 50 * 1024);
	EXPECT_EQ(count_logged("grabbed one"), 1);

	layer.brush_place(b, 1000, -20);
	ASSERT_EQ(layer.quads.len(), 4);
	EXPECT_EQ(layer.quads[3].points[4].x, 1050 * 1024);
	EXPECT_EQ(layer.quads[3].points[4].y, 30 * 1024);

	/* nothing inside: the empty brush layer stays for the caller to clear */
	brush.clear();
	EXPECT_EQ(layer.brush_grab(&brush, RECT{2000, 2000, 10, 10}), 0);
	EXPECT_EQ(brush.layers.len(), 1);
}

TEST(EditorQuads, RotationAboutTheBrushCentre)
{
	LAYER_QUADS layer;
	layer.new_quad();
	// A copy, since the rotation changes the points in place.
	QUAD before = layer.quads[0];
	layer.brush_rotate((float)M_PI / 2);
	/* about (32, 32): the top-left corner goes to the top-right */
	EXPECT_NEAR(layer.quads[0].points[0].x, 64 * 1024, 2);
	EXPECT_NEAR(layer.quads[0].points[0].y, 0, 2);
	// Completes a full turn. The tolerance is in 1/1024 pixel and doubles here because two
	// rotations each round.
	layer.brush_rotate((float)M_PI * 3 / 2);
	for(int p = 0; p < 5; p++)
	{
		EXPECT_NEAR(layer.quads[0].points[p].x, before.points[p].x, 4) << p;
		EXPECT_NEAR(layer.quads[0].points[p].y, before.points[p].y, 4) << p;
	}
	/* quad brushes do not flip */
	layer.brush_flip_x();
	layer.brush_flip_y();
	EXPECT_NEAR(layer.quads[0].points[0].x, 0, 4);
}

TEST(EditorQuads, EnvelopeIndicesShift)
{
	LAYER_QUADS layer;
	QUAD *q = layer.new_quad();
	q->pos_env = 1;
	// modify_add reads its amount from this global, so it must be set before the call. Index 1
	// becomes 4, while -1, no envelope, must not become 2.
	modify_add_amount = 3;
	layer.modify_envelope_index(modify_add);
	EXPECT_EQ(layer.quads[0].pos_env, 4);
	EXPECT_EQ(layer.quads[0].color_env, -1);
}
