/* Particles with the pool full (8192): one update of every particle
 * against dm1's collision, and one frame drawing the three groups under
 * Mesa's software GL in a private Xvfb at 1024 x 768, the game's view over
 * all of them, each particle at a random point of its shrinking life.
 * Reported beside the time: the share of a 60 Hz frame (1000/60 ms) each
 * takes. */
#include <game/client/game_content.h>
#include <support/xvfb.h>

#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/map.h>
#include <game/client/components/particles.h>
#include <game/client/render.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/mathutil.h>

#include <benchmark/benchmark.h>

#include <chrono>

static PARTICLES pool;

/* long-lived particles spread over the middle of the map, all moving */
static void fill_pool(float width, float height)
{
	pool.on_reset();
	for(int i = 0; i < PARTICLES::MAX_PARTICLES; i++)
	{
		PARTICLE p;
		p.set_default();
		p.position = vec2(width * (0.25f + 0.5f * frandom()), height * (0.25f + 0.5f * frandom()));
		p.velocity = vec2(frandom() - 0.5f, frandom() - 0.5f) * 800.0f;
		p.sprite = SPRITE_PART_SMOKE + i % 3;
		p.life_span = 1e9f;
		p.gravity = 500;
		p.friction = 0.9f;
		p.start_size = 32;
		p.end_size = 0;
		p.rotation_speed = 3;
		pool.add(i % PARTICLES::NUM_GROUPS, &p);
	}
}

/* the wall time of one iteration over the 1/60 s of a frame */
static void frame_share(benchmark::State &state, std::chrono::steady_clock::time_point start)
{
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["frame_share"] = seconds / (double)state.iterations() * 60.0;
}

static bool load_dm1()
{
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	if(!map_load("dm1"))
		return false;
	layers_init();
	col_init();
	return true;
}

static void BM_ParticlesUpdateFullPool(benchmark::State &state)
{
	if(!load_dm1())
	{
		state.SkipWithError("no dm1");
		return;
	}
	fill_pool(col_width() * 32.0f, col_height() * 32.0f);
	const auto start = std::chrono::steady_clock::now();
	for(auto _ : state)
		pool.update(1.0f / 60.0f);
	frame_share(state, start);
	map_unload();
}

static void BM_ParticlesRenderFullPool(benchmark::State &state)
{
	if(!load_dm1())
	{
		state.SkipWithError("no dm1");
		return;
	}
	if(const char *none = open_benchmark_window())
	{
		state.SkipWithError(none);
		return;
	}
	const float width = col_width() * 32.0f, height = col_height() * 32.0f;
	fill_pool(width, height);
	/* the sizes of play: each particle somewhere in its shrinking life */
	for(PARTICLE &p : pool.pool)
	{
		p.life_span = 1.0f;
		p.age = frandom();
	}
	/* the game's view over the middle of the map, where all of them are */
	float view_w, view_h;
	calc_screen_params(1150000, 1500, 1050, 1024 / 768.0f, &view_w, &view_h);
	gfx_mapscreen((width - view_w) / 2, (height - view_h) / 2, (width + view_w) / 2, (height + view_h) / 2);
	const int calls_before = gfx_num_draw_calls();
	const auto start = std::chrono::steady_clock::now();
	for(auto _ : state)
	{
		gfx_clear(0, 0, 0);
		for(int g = 0; g < PARTICLES::NUM_GROUPS; g++)
			pool.render_group(g);
		gfx_swap();
	}
	frame_share(state, start);
	state.counters["draw_calls"] = (double)(gfx_num_draw_calls() - calls_before) / state.iterations();
	map_unload();
	gfx_shutdown();
}

BENCHMARK(BM_ParticlesUpdateFullPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticlesRenderFullPool)->Unit(benchmark::kMillisecond)->UseRealTime();
