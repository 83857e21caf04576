/*
 * Checks how the numbers in a map's game layer become teleporters, destinations and checkpoints.
 * The small maps are loaded through race_test_map_load and queried by pixel position, and the last
 * test loads the project's own race map step by step. The tables behind the queries are built for
 * the current map, so a map is loaded before each check and unloaded after it. Teleporter n has
 * the even tile 2n + 2 and its destinations the odd tile 2n + 1; an odd tile without its even
 * partner is checkpoint n.
 */
#include "race_testmap.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class RaceCollision : public ::testing::Test
{
protected:
	void TearDown() override { map_unload(); }
};

/* pixel centre of a tile */
int at(int tile) { return tile * 32 + 16; }

TEST_F(RaceCollision, TeleporterTakesTheOddTileOfItsNumber)
{
	/* 36 is teleporter 17, so both 35 tiles are its destinations; 37 has no
	   38 and stays checkpoint 18; 84 is teleporter 41 without destination */
	ASSERT_TRUE(race_test_map_load({
		{35, 0, 36, 0, 37},
		{0, 0, 0, 0, 84},
		{35, 0, 33, 34, 1},
	}));
	EXPECT_EQ(17, col_is_teleport(at(2), at(0)));
	EXPECT_EQ(41, col_is_teleport(at(4), at(1)));
	EXPECT_EQ(0, col_is_teleport(at(0), at(0)));
	// 37 would be the destination of teleporter 18, but no tile 38 is on the map, so it is a
	// checkpoint and not part of a teleporter.
	EXPECT_EQ(0, col_is_teleport(at(4), at(0)));
	EXPECT_EQ(0, col_is_checkpoint(at(0), at(0)));
	EXPECT_EQ(0, col_is_checkpoint(at(0), at(2)));
	EXPECT_EQ(18, col_is_checkpoint(at(4), at(0)));
	EXPECT_EQ(0, col_is_checkpoint(at(2), at(0)));
	EXPECT_EQ(TILE_BEGIN, col_get_index(at(2), at(2)));

	EXPECT_EQ(2, col_num_teleport_destinations(17));
	std::set<std::pair<float, float>> seen;
	// A destination is picked anew on each call. 200 calls make it practically certain that both
	// are seen, and the set also shows any position that is neither.
	for(int i = 0; i < 200; i++)
	{
		vec2 pos(-1, -1);
		ASSERT_TRUE(teleport(17, &pos));
		seen.insert({pos.x, pos.y});
	}
	// The centres of tiles (0, 0) and (0, 2).
	std::set<std::pair<float, float>> both = {{16.0f, 16.0f}, {16.0f, 80.0f}};
	EXPECT_EQ(both, seen);

	// 41 has no destination, and -1 and 42 lie outside the numbers. All three calls must fail and
	// leave the position as it was.
	vec2 stay(123, 456);
	EXPECT_FALSE(teleport(41, &stay));
	EXPECT_FALSE(teleport(-1, &stay));
	EXPECT_FALSE(teleport(42, &stay));
	EXPECT_EQ(123.0f, stay.x);
	EXPECT_EQ(456.0f, stay.y);
}

TEST_F(RaceCollision, NumberedTilesAtTheEnds)
{
	ASSERT_TRUE(race_test_map_load({
		{35, 83, 84, 36},
		{34, 85, 28, 29},
	}));
	/* 83 pairs with 84 (41), 35 with 36 (17) */
	EXPECT_EQ(41, col_is_teleport(at(2), at(0)));
	EXPECT_EQ(17, col_is_teleport(at(3), at(0)));
	EXPECT_EQ(0, col_is_checkpoint(at(1), at(0)));
	EXPECT_EQ(1, col_num_teleport_destinations(41));
	/* 85 and 28 are no race numbers */
	EXPECT_EQ(0, col_is_teleport(at(1), at(1)) + col_is_checkpoint(at(1), at(1)));
	EXPECT_EQ(0, col_is_teleport(at(2), at(1)) + col_is_checkpoint(at(2), at(1)));
}

TEST_F(RaceCollision, NothingOutsideTheMap)
{
	ASSERT_TRUE(race_test_map_load({
		{37, 40},
		{0, 0},
	}));
	EXPECT_EQ(18, col_is_checkpoint(at(0), at(0)));
	EXPECT_EQ(19, col_is_teleport(at(1), at(0)));
	/* x / 32 truncates towards zero, so -20 is still column 0 */
	EXPECT_EQ(18, col_is_checkpoint(-20, at(0)));
	// -40 / 32 is -1, the first column that is really outside.
	EXPECT_EQ(0, col_is_checkpoint(-40, at(0)));
	EXPECT_EQ(0, col_is_teleport(at(1), -1));
	// The map is two tiles wide, so its pixels end at 63 and 64 is the first one past it.
	EXPECT_EQ(0, col_is_teleport(64, at(0)));
	EXPECT_EQ(0, col_is_teleport(at(1), 64));
}

TEST_F(RaceCollision, TablesFollowTheMap)
{
	ASSERT_TRUE(race_test_map_load({{35, 36}}));
	EXPECT_EQ(1, col_num_teleport_destinations(17));
	map_unload();
	ASSERT_TRUE(race_test_map_load({{35, 0}}));
	// On the first map 35 was a destination. Without a 36 it has to become checkpoint 17, which
	// fails if anything of the old tables is left.
	EXPECT_EQ(17, col_is_checkpoint(at(0), at(0)));
}

} // namespace

namespace {

/* What the race tests with bots rely on in the project's race map. */
TEST(RaceCollisionMap, Race1HasAPairedTeleporterAndCheckpoints)
{
	std::string path = std::string(PELLUMBRA_DATA_DIR) + "/maps/race1.map";
	DATAFILE_t *df = map_open(path.c_str());
	ASSERT_TRUE(df) << path;
	map_set(df);
	ASSERT_EQ(1, layers_init());
	ASSERT_EQ(1, col_init());
	// The race tables are read from the collision layer, so this comes after col_init.
	col_race_init();
	std::set<int> teleporters, checkpoints;
	int starts = 0, finishes = 0;
	for(int y = 0; y < col_height(); y++)
	{
		for(int x = 0; x < col_width(); x++)
		{
			if(int n = col_is_teleport(at(x), at(y)))
				teleporters.insert(n);
			if(int n = col_is_checkpoint(at(x), at(y)))
				checkpoints.insert(n);
			// The comparison counts as 1 or 0, so this adds up the start tiles.
			starts += col_get_index(at(x), at(y)) == TILE_BEGIN;
			finishes += col_get_index(at(x), at(y)) == TILE_END;
		}
	}
	EXPECT_GT(starts, 0);
	EXPECT_GT(finishes, 0);
	ASSERT_FALSE(teleporters.empty());
	// The bots' route goes through a teleporter, so none on this map may be without a destination.
	for(int n : teleporters)
		EXPECT_GT(col_num_teleport_destinations(n), 0) << n;
	EXPECT_FALSE(checkpoints.empty());
	map_unload();
}

} // namespace
