/* Drawing the map: dm1 at 1024 x 768 under Mesa's software GL in a private
 * Xvfb, both map passes and the buffer swap each frame, the camera sweeping
 * across the map. Reported: frames a second and the draw calls (GL batches)
 * per frame. The second run adds sixteen players in view between the
 * passes, each with its weapon, hands and hook, as the players component
 * draws them from their snapshot objects. */
#include <game/client/game_content.h>
#include <support/xvfb.h>

#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/map.h>
#include <game/client/components/mapimages.h>
#include <game/client/components/maplayers.h>
#include <game/client/components/players.h>
#include <game/client/components/skins.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/client/render.h>
#include <game/layers.h>

#include <benchmark/benchmark.h>

#include <cmath>

static void map_frames(benchmark::State &state, int num_players)
{
	if(!XVFB::available() || !XVFB::start())
	{
		state.SkipWithError("no Xvfb");
		return;
	}
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	xvfb_window_settings(1024, 768);
	config.gfx_finish = 1;
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	if(gfx_init() != 0 || !map_load("dm1"))
	{
		state.SkipWithError("no window or no dm1");
		return;
	}
	layers_init();
	col_init();
	render_tilemap_generate_skip();
	MAPIMAGES images;
	images.on_mapload();
	load_game_content();
	PLAYERS players;
	NETOBJ_CHARACTER characters[PROTOCOL_MAX_CLIENTS] = {};
	NETOBJ_PLAYER_INFO infos[PROTOCOL_MAX_CLIENTS] = {};
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
	{
		MOX_RENDER_INFO &info = gameclient.clients[i].render_info;
		info.texture = gameclient.skins->get(i)->color_texture;
		info.color_body = SKINS::get_color(i * 16 << 16 | 255 << 8);
		info.color_feet = info.color_body;
		NETOBJ_CHARACTER &c = characters[i];
		c.health = 10;
		c.hooked_player = -1;
		c.weapon = i % NUM_WEAPONS;
		c.angle = i * 100;
		c.hook_state = i % 3 == 0 ? HOOK_STATE_GRABBED : HOOK_STATE_IDLE;
		infos[i].cid = i;
	}

	const MAPITEM_LAYER_TILEMAP *game = layers_game_layer();
	float width = game->width * 32.0f, height = game->height * 32.0f;
	int frame = 0;
	int calls_before = gfx_num_draw_calls();
	for(auto _ : state)
	{
		float phase = frame++ * 0.01f;
		vec2 center(width / 2 + sinf(phase) * width / 3, height / 2 + cosf(phase * 0.7f) * height / 4);
		gfx_clear(0, 0, 0);
		MAPLAYERS::render_pass(MAPLAYERS::TYPE_BACKGROUND, center, &images, phase);
		for(int i = 0; i < num_players; i++)
		{
			NETOBJ_CHARACTER &c = characters[i];
			c.x = (int)(center.x - 480 + (i % 8) * 128);
			c.y = (int)(center.y - 120 + (i / 8) * 200);
			c.hook_x = c.x + 150;
			c.hook_y = c.y - 200;
			players.render_player(&c, &c, &infos[i]);
		}
		MAPLAYERS::render_pass(MAPLAYERS::TYPE_FOREGROUND, center, &images, phase);
		gfx_swap();
	}
	state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.counters["draw_calls"] = (double)(gfx_num_draw_calls() - calls_before) / state.iterations();
	map_unload();
	gfx_shutdown();
}

static void BM_MapFrameDm1(benchmark::State &state) { map_frames(state, 0); }
static void BM_MapFrameDm1SixteenPlayers(benchmark::State &state) { map_frames(state, PROTOCOL_MAX_CLIENTS); }

BENCHMARK(BM_MapFrameDm1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFrameDm1SixteenPlayers)->Unit(benchmark::kMillisecond)->UseRealTime();
