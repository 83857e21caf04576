/*
 * Checks the collision queries against small maps drawn as rows of characters, one per tile of 32
 * by 32 units. A map is written to a file, opened and made the current one; then layers_init finds
 * its game layer and col_init prepares the tiles, in that order, before anything is queried. The
 * current map is global, so it is unloaded after each test. The last test builds its file item by
 * item, to get two game layers.
 */
#include <gtest/gtest.h>

#include <engine/map.h>
#include <game/collision.h>
#include <game/layers.h>

#include "testmap.h"

namespace {

#define MAP_NAME test_file_name()

class Collision : public ::testing::Test
{
protected:
	// Returns void because the ASSERT macros can only be used in such a function.
	void load(const std::vector<std::string> &rows)
	{
		ASSERT_TRUE(test_map_write(MAP_NAME, rows));
		DATAFILE_t *df = map_open(MAP_NAME);
		ASSERT_TRUE(df);
		map_set(df);
		ASSERT_EQ(layers_init(), 1);
		ASSERT_EQ(col_init(), 1);
	}
	void TearDown() override { map_unload(); }
};

TEST_F(Collision, FlagsAndRewrite)
{
	load({
		"#xn.",
		"b..e",
		"S..#",
	});
	EXPECT_EQ(col_width(), 4);
	EXPECT_EQ(col_height(), 3);
	struct { int x, y, flags; } cases[] = {
		{16, 16, COL_SOLID}, {40, 10, COL_DEATH}, {70, 10, COL_SOLID | COL_NOHOOK}, {100, 10, 0},
		{16, 40, 0} /* race start is air */, {16, 70, 0} /* entity is air */,
		{-40, 10, COL_SOLID}, {-20, 10, COL_SOLID}, {500, 500, COL_SOLID}, {127, 95, COL_SOLID}, {128, 10, 0},
	};
	// Points outside the map take the nearest edge tile: 500 / 32 is 15 and clamps to the corner
	// at column 3, row 2, which is solid, while 128 is column 4 and clamps to the air at the end
	// of the top row.
	for(auto &c : cases)
		EXPECT_EQ(col_get(c.x, c.y), c.flags) << c.x << "," << c.y;
	EXPECT_TRUE(col_is_solid(70, 10));
	EXPECT_FALSE(col_is_solid(40, 10));
	EXPECT_TRUE(col_check_point(15.6f, 15.4f));
	EXPECT_FALSE(col_check_point(vec2(31.6f, 40.0f)));

	/* a second set-up on the same map changes nothing */
	ASSERT_EQ(col_init(), 1);
	EXPECT_EQ(col_get(70, 10), COL_SOLID | COL_NOHOOK);
}

TEST_F(Collision, RaceStartAndFinishDoNotClamp)
{
	load({
		"b..e",
		"....",
	});
	EXPECT_TRUE(col_is_begin(10, 10));
	EXPECT_TRUE(col_is_begin(-20, 10)); /* x / 32 is 0 */
	EXPECT_FALSE(col_is_begin(-40, 10));
	// Unlike x, a small negative y does not count as the first row, although -5 / 32 is 0 as well.
	EXPECT_FALSE(col_is_begin(10, -5));
	EXPECT_TRUE(col_is_end(100, 31));
	EXPECT_FALSE(col_is_end(128, 10));
	EXPECT_FALSE(col_is_end(100, 64));
	EXPECT_EQ(col_get_index(100, 10), TILE_END);
	EXPECT_EQ(col_get_index(100, 100), 0);
}

TEST_F(Collision, IntersectLine)
{
	load({
		"....",
		"....",
		"####",
	});
	vec2 hit, before;
	// The wall's top row begins at 2 * 32 = 64. The hit is the first solid sample, and the other
	// output is the last free one, a unit earlier.
	EXPECT_EQ(col_intersect_line(vec2(16, 16), vec2(16, 80), &hit, &before), COL_SOLID);
	EXPECT_EQ(hit, vec2(16, 64));
	EXPECT_EQ(before, vec2(16, 63));

	/* the end point itself is never sampled */
	EXPECT_EQ(col_intersect_line(vec2(16, 16), vec2(16, 63.6f), &hit, &before), 0);
	EXPECT_EQ(col_intersect_line(vec2(16, 16), vec2(16, 64), &hit, nullptr), 0);
	// With nothing hit, the output is the end of the line. Either output may be null.
	EXPECT_EQ(hit, vec2(16, 64));
	/* a zero-length segment samples nothing, even inside a wall */
	EXPECT_EQ(col_intersect_line(vec2(16, 70), vec2(16, 70), nullptr, &before), 0);
	EXPECT_EQ(before, vec2(16, 70));
	/* an absurd length ends after a bounded walk */
	EXPECT_EQ(col_intersect_line(vec2(16, 16), vec2(16, -1e9f), &hit, &before), 0);
	EXPECT_EQ(col_intersect_line(vec2(16, 16), vec2(16, 1e9f), &hit, &before), COL_SOLID);
}

TEST(CollisionMap, LaterGameLayerWins)
{
	DATAFILE_WRITER *w = datafile_create_path(MAP_NAME);
	ASSERT_TRUE(w);
	MAPITEM_VERSION version = {1};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	std::vector<TILE> solid = test_map_tiles({"##", "##"});
	std::vector<TILE> air = test_map_tiles({"..", ".."});
	// The layers refer to their tiles by the index returned here, so the data is added first. 16
	// bytes are the four tiles of a 2 by 2 layer.
	int first = datafile_add_data(w, 16, solid.data());
	int second = datafile_add_data(w, 16, air.data());
	MAPITEM_LAYER_TILEMAP a = test_map_tilemap(2, 2, first, TILESLAYERFLAG_GAME);
	MAPITEM_LAYER_TILEMAP b = test_map_tilemap(2, 2, second, TILESLAYERFLAG_GAME);
	datafile_add_item(w, MAPITEMTYPE_LAYER, 0, sizeof(a), &a);
	datafile_add_item(w, MAPITEMTYPE_LAYER, 1, sizeof(b), &b);
	MAPITEM_GROUP g0 = test_map_group(0, 1), g1 = test_map_group(1, 1);
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, sizeof(g0), &g0);
	datafile_add_item(w, MAPITEMTYPE_GROUP, 1, sizeof(g1), &g1);
	ASSERT_EQ(datafile_finish(w), 0);

	map_set(map_open(MAP_NAME));
	ASSERT_EQ(layers_init(), 1);
	EXPECT_EQ(layers_num_groups(), 2);
	EXPECT_EQ(layers_game_group(), layers_get_group(1));
	EXPECT_EQ(layers_get_group(2), nullptr);
	ASSERT_EQ(col_init(), 1);
	// The first layer is solid at this point, so 0 can only come from the second.
	EXPECT_EQ(col_get(10, 10), 0);

	map_unload();
	// With no map loaded both set-ups report failure, and a query still answers with air.
	EXPECT_EQ(layers_init(), 0);
	EXPECT_EQ(col_init(), 0);
	EXPECT_EQ(col_get(10, 10), 0);
}

}
