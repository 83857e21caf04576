/* One world tick of 16 characters running, jumping and hooking each other
   on a closed arena, the way the server and the prediction drive the core. */
#include <benchmark/benchmark.h>

#include <engine/datafile.h>
#include <engine/map.h>
#include <game/collision.h>
#include <game/gamecore.h>
#include <game/layers.h>

#include <cstdio>
#include <string>
#include <vector>

// Builds a small walled map on disk, installs it as the current map and times the movement of 16
// characters in it. load_arena must succeed before a core runs, because map_set, layers_init and
// col_init put in place the map the cores move in. Each timed iteration is one tick: inputs are
// derived from the tick number, all cores tick, and only then does each one move and quantize.
static bool load_arena()
{
	const int w = 60, h = 30;
	std::vector<TILE> tiles(w * h, TILE{0, 0, 0, 0});
	// Row 0, row 29 and the left half of row 22 become solid: x / 2 covers columns 0 to 29,
	// writing each twice.
	for(int x = 0; x < w; x++)
		tiles[x].index = tiles[(h - 1) * w + x].index = tiles[(h - 8) * w + x / 2].index = TILE_SOLID;
	for(int y = 0; y < h; y++)
		tiles[y * w].index = tiles[y * w + w - 1].index = TILE_SOLID;
	const char *path = "bench_gamecore.map";
	DATAFILE_WRITER *df = datafile_create_path(path);
	if(!df)
		return false;
	MAPITEM_VERSION version = {1};
	datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	MAPITEM_LAYER_TILEMAP game = {};
	game.layer = MAPITEM_LAYER{1, LAYERTYPE_TILES, 0};
	game.version = 2;
	game.width = w;
	game.height = h;
	game.flags = TILESLAYERFLAG_GAME;
	game.image = -1;
	game.color_env = -1;
	game.data = datafile_add_data(df, (int)(tiles.size() * sizeof(TILE)), tiles.data());
	datafile_add_item(df, MAPITEMTYPE_LAYER, 0, sizeof(game), &game);
	MAPITEM_GROUP group = {};
	group.version = 2;
	group.num_layers = 1;
	datafile_add_item(df, MAPITEMTYPE_GROUP, 0, sizeof(group), &group);
	if(datafile_finish(df) != 0)
		return false;
	DATAFILE_t *map = map_open(path);
	remove(path);
	if(!map)
		return false;
	map_set(map);
	return layers_init() && col_init();
}

static void BM_WorldTick16(benchmark::State &state)
{
	if(!load_arena())
	{
		state.SkipWithError("arena map");
		return;
	}
	WORLD_CORE world;
	CHARACTER_CORE cores[16];
	for(int i = 0; i < 16; i++)
	{
		cores[i].world = &world;
		cores[i].pos = vec2(100.0f + i * 100.0f, 800.0f);
		world.characters[i] = &cores[i];
	}
	int tick = 0;
	for(auto _ : state)
	{
		for(int i = 0; i < 16; i++)
		{
			NETOBJ_PLAYER_INPUT &in = cores[i].input;
			// The direction cycles through -1, 0 and 1, changing every 40 ticks. Jump is held for
			// 3 ticks in 30 and hook for 30 in 50, with offsets by i so that the characters don't
			// act in step.
			in.direction = ((tick / 40 + i) % 3) - 1;
			in.jump = (tick + i * 7) % 30 < 3;
			in.hook = (tick + i * 11) % 50 < 30;
			in.target_x = (i % 2) ? 100 : -100;
			in.target_y = -60 + i * 5;
		}
		for(CHARACTER_CORE &c : cores)
			c.tick(true);
		for(CHARACTER_CORE &c : cores)
		{
			c.move();
			c.quantize();
		}
		tick++;
	}
	benchmark::DoNotOptimize(cores[0].pos);
	map_unload();
}
BENCHMARK(BM_WorldTick16);
