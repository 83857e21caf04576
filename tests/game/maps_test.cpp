/*
 * Loads the maps dm1, dm2, ctf1 and race1 through the engine and checks each as level data. The
 * fixture makes the map current, finds its game layer and tallies the tile indices, then sets up
 * collision. The tests read that tally, the raw tiles or the col_ functions, and one lets real
 * character cores fall from the spawns. Each test case opens the map anew and unloads it
 * afterwards, so none relies on what another left behind.
 */
#include <gtest/gtest.h>

#include <engine/map.h>
#include <game/collision.h>
#include <game/gamecore.h>
#include <game/layers.h>

#include <map>
#include <string>
#include <vector>

namespace {

/* The project's maps as the build made them: loadable, closed, with what
   their game types need, and every spawn a place a character can stand. */
class ProjectMap : public ::testing::TestWithParam<const char *>
{
protected:
	std::map<int, int> counts; /* raw game-layer index -> tiles */
	MAPITEM_LAYER_TILEMAP *game = nullptr;
	TILE *tiles = nullptr;

	void SetUp() override
	{
		std::string path = std::string(PELLUMBRA_DATA_DIR) + "/maps/" + GetParam() + ".map";
		DATAFILE_t *df = map_open(path.c_str());
		ASSERT_TRUE(df) << path;
		map_set(df);
		ASSERT_EQ(layers_init(), 1);
		game = layers_game_layer();
		tiles = (TILE *)map_get_data(game->data);
		// Counted before col_init() runs, so the tally does not depend on anything the collision
		// setup does with the tiles.
		for(int i = 0; i < game->width * game->height; i++)
			counts[tiles[i].index]++;
		ASSERT_EQ(col_init(), 1);
	}
	void TearDown() override { map_unload(); }

	// An entity the map lacks reads as 0, since operator[] inserts a zero for a missing key. That
	// insertion is also why this cannot be const.
	int entities(int e) { return counts[ENTITY_OFFSET + e]; }
};

TEST_P(ProjectMap, ClosedAndDrawnFromTheSharedImages)
{
	for(int x = 0; x < col_width(); x++)
		EXPECT_TRUE(col_is_solid(x * 32, 0) && col_is_solid(x * 32, (col_height() - 1) * 32)) << x;
	for(int y = 0; y < col_height(); y++)
		EXPECT_TRUE(col_is_solid(0, y * 32) && col_is_solid((col_width() - 1) * 32, y * 32)) << y;

	int start, num;
	map_get_type(MAPITEMTYPE_IMAGE, &start, &num);
	ASSERT_EQ(num, 2);
	const char *names[2] = {"grass_main", "sky"};
	for(int i = 0; i < num; i++)
	{
		MAPITEM_IMAGE *img = (MAPITEM_IMAGE *)map_get_item(start + i, 0, 0);
		EXPECT_EQ(img->external, 1);
		EXPECT_STREQ((const char *)map_get_data(img->image_name), names[i]);
	}
	EXPECT_GT(counts[TILE_SOLID], 0);
	EXPECT_GT(counts[TILE_DEATH], 0);
	EXPECT_GT(counts[TILE_NOHOOK], 0);
}

TEST_P(ProjectMap, EverySpawnIsAPlaceToStand)
{
	WORLD_CORE world;
	for(int i = 0; i < game->width * game->height; i++)
	{
		int e = tiles[i].index - ENTITY_OFFSET;
		// The test is a range, so it relies on the ids of all spawn kinds lying between these two.
		if(e < ENTITY_SPAWN || e > ENTITY_SPAWN_BLUE)
			continue;
		CHARACTER_CORE core;
		core.world = &world;
		// Tile index to the centre of the tile: in a map 50 wide, i = 103 is column 3, row 2,
		// which gives x 112, y 80.
		core.pos = vec2((i % game->width) * 32 + 16.0f, (i / game->width) * 32 + 16.0f);
		ASSERT_FALSE(test_box(core.pos, vec2(28, 28))) << "spawn in a wall at tile " << i;
		for(int t = 0; t < 200; t++)
		{
			core.tick(false);
			core.move();
			core.quantize();
		}
		EXPECT_EQ(core.vel, vec2(0, 0)) << "spawn at tile " << i << " never comes to rest";
		// 14 is half of the 28 unit box, so these are the four corners of the character where it
		// came to rest.
		for(int dx : {-14, 14})
			for(int dy : {-14, 14})
				EXPECT_EQ(col_get(round(core.pos.x) + dx, round(core.pos.y) + dy) & COL_DEATH, 0)
					<< "spawn at tile " << i << " lands on death";
	}
}

TEST_P(ProjectMap, EverythingLiesInOneOpenRegion)
{
	/* 4-connected tiles a character can pass (not solid, not death), filled
	   from the first spawn: a sealed room would strand its spawns, flags or
	   pickups. */
	const int w = game->width, h = game->height;
	// Any collision flag at all closes a tile, so death tiles block the fill just as walls do.
	auto open = [&](int i) { return col_get((i % w) * 32, (i / w) * 32) == 0; };
	std::vector<char> reached(w * h, 0);
	std::vector<int> todo;
	for(int i = 0; i < w * h && todo.empty(); i++)
		if(tiles[i].index == ENTITY_OFFSET + ENTITY_SPAWN || tiles[i].index == ENTITY_OFFSET + ENTITY_SPAWN_RED)
			todo.push_back(i);
	ASSERT_FALSE(todo.empty());
	reached[todo[0]] = 1;
	while(!todo.empty())
	{
		int i = todo.back();
		todo.pop_back();
		int x = i % w, y = i / w;
		const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
		for(const auto &n : next)
		{
			int k = n[1] * w + n[0];
			// The column has to be checked as well as the row: left of column 0, k would name the
			// last tile of the row above. The tests on n come first, so reached[k] is not read for
			// a tile outside the map.
			if(n[0] >= 0 && n[1] >= 0 && n[0] < w && n[1] < h && !reached[k] && open(k))
			{
				// Marked when pushed, not when popped, so a tile with several open neighbours
				// enters the list only once and the loop ends.
				reached[k] = 1;
				todo.push_back(k);
			}
		}
	}
	for(int i = 0; i < w * h; i++)
	{
		int index = tiles[i].index;
		bool content = index > ENTITY_OFFSET || (index >= TILE_SPEEDUP_LEFT && index <= TILE_RACE_NUMBERED_LAST);
		if(content)
		{
			EXPECT_TRUE(reached[i]) << "tile " << index << " at (" << i % w << ", " << i / w << ") is sealed off";
		}
	}
}

}

TEST_P(ProjectMap, WhatItsGameTypeNeeds)
{
	// A std::string, so that == below compares the text and not two pointers. A name without a
	// branch here passes unchecked.
	std::string name = GetParam();
	if(name == "dm1")
	{
		EXPECT_GE(entities(ENTITY_SPAWN), 16);
		for(int e : {ENTITY_ARMOR_1, ENTITY_HEALTH_1, ENTITY_WEAPON_SHOTGUN, ENTITY_WEAPON_GRENADE,
			    ENTITY_POWERUP_NINJA, ENTITY_WEAPON_RIFLE})
			EXPECT_GT(entities(e), 0) << e;
	}
	else if(name == "dm2")
	{
		EXPECT_GE(entities(ENTITY_SPAWN), 12);
		EXPECT_GT(entities(ENTITY_SPAWN_RED), 0);
		EXPECT_GT(entities(ENTITY_SPAWN_BLUE), 0);
	}
	else if(name == "ctf1")
	{
		EXPECT_EQ(entities(ENTITY_FLAGSTAND_RED), 1);
		EXPECT_EQ(entities(ENTITY_FLAGSTAND_BLUE), 1);
		EXPECT_GE(entities(ENTITY_SPAWN_RED), 8);
		EXPECT_GE(entities(ENTITY_SPAWN_BLUE), 8);
	}
	else if(name == "race1")
	{
		for(int index : {TILE_SPEEDUP_LEFT, TILE_SPEEDUP_RIGHT, TILE_SPEEDUP_BOTH, TILE_JUMPER, TILE_BEGIN, TILE_END})
			EXPECT_GT(counts[index], 0) << index;
		/* teleporter 17 (36) with its destination (35); checkpoints 18 to 20 */
		EXPECT_GT(counts[36], 0);
		EXPECT_GT(counts[35], 0);
		// Number n owns the indices 2n + 1 and 2n + 2: 17 has 35 and 36, 18 has 37 and 38. A
		// checkpoint uses just the first of its pair, so 38, 40 and 42 must not occur.
		for(int index : {37, 39, 41})
		{
			EXPECT_GT(counts[index], 0) << index;
			EXPECT_EQ(counts[index + 1], 0) << index;
		}
		EXPECT_GT(entities(ENTITY_SPAWN), 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Maps, ProjectMap, ::testing::Values("dm1", "dm2", "ctf1", "race1"));
