/* The scoreboard held with sixteen players in one table (moxes, scores,
 * names and pings) drawn under Mesa's software GL in a private Xvfb at
 * 1024 x 768, each frame cleared and swapped; /0 is the cleared and
 * swapped frame alone, so the difference is the board's. Reported beside
 * the time: the share of a 60 Hz frame (1000/60 ms) and the draw calls of
 * a frame. */
#include <game/client/game_content.h>
#include <game/client/snapfeed.h>

#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <engine/console.h>
#include <game/client/components/scoreboard.h>
#include <game/client/gameclient.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

static SCOREBOARD *find_scoreboard()
{
	for(int i = 0; i < gameclient.all.num; i++)
		if(SCOREBOARD *board = dynamic_cast<SCOREBOARD *>(gameclient.all.components[i]))
			return board;
	return nullptr;
}

static void BM_ScoreboardSixteenPlayers(benchmark::State &state)
{
	if(!snapfeed_setup(PELLUMBRA_DATA_DIR "/maps/dm1.map"))
	{
		state.SkipWithError("dm1 does not load");
		return;
	}
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	if(const char *none = open_benchmark_window())
	{
		state.SkipWithError(none);
		return;
	}
	std::unique_ptr<FONT_SET> fonts(new FONT_SET());
	font_set_load(fonts.get(), "fonts/default_font%d.tfnt", "fonts/default_font%d.png", "fonts/default_font%d_b.png",
		14, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36);
	gfx_text_set_default_font(fonts.get());

	/* the players in two snapshots, all alive, scores apart */
	SNAPFEED feed;
	for(int s = 0; s < 2; s++)
	{
		feed.add<NETOBJ_GAME>(NETOBJTYPE_GAME, 0)->score_limit = 20;
		for(int cid = 0; cid < PROTOCOL_MAX_CLIENTS; cid++)
		{
			char name[16];
			str_format(name, sizeof(name), "runner %d", cid);
			feed.client_info(cid, name, "default");
			NETOBJ_PLAYER_INFO *info = feed.player_info(cid, TEAM_RED, cid == 0);
			info->score = (cid * 7) % 13;
			info->latency = 20 + cid * 3;
			feed.character(cid, 99 + s, 400 + cid * 70, 300);
		}
		feed.show(99 + s);
	}

	SCOREBOARD *board = find_scoreboard();
	const bool drawn = state.range(0) != 0;
	console_execute_line_stroked(drawn ? 1 : 0, "+scoreboard");
	const int calls_before = gfx_num_draw_calls();
	const auto start = std::chrono::steady_clock::now();
	for(auto _ : state)
	{
		gfx_clear(0.3f, 0.4f, 0.6f);
		if(drawn && board)
			board->on_render();
		gfx_swap();
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["frame_share"] = seconds / (double)state.iterations() * 60.0;
	state.counters["draw_calls"] = (double)(gfx_num_draw_calls() - calls_before) / state.iterations();
	console_execute_line_stroked(0, "+scoreboard");
	gfx_text_set_default_font(nullptr);
	clc_reset();
	map_unload();
	gfx_shutdown();
}

BENCHMARK(BM_ScoreboardSixteenPlayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
