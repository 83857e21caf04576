/* The console: a 200-character line printed into a backlog that is full,
 * so that every line drops the oldest (allocations per line reported: the
 * rings live in the component, so 0), and one frame drawing the open
 * panel over a full backlog under Mesa's software GL in a private Xvfb at
 * 1024 x 768; only the rows that fit are drawn. Reported beside the time:
 * the share of a 60 Hz frame (1000/60 ms) and the draw calls a frame. */
#include <game/client/game_content.h>
#include <support/xvfb.h>

#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <game/client/components/console.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

static CONSOLE console;

static void fill_backlog(int lines)
{
	const std::string line(200, 'm');
	for(int i = 0; i < lines; i++)
		console.print_line(CONSOLE::CONSOLETYPE_LOCAL, line.c_str());
}

static void BM_ConsolePrintLineIntoFullBacklog(benchmark::State &state)
{
	fill_backlog(2000);
	const std::string line(200, 'q');
	const int blocks = mem_stats()->blocks_allocated;
	for(auto _ : state)
		console.print_line(CONSOLE::CONSOLETYPE_LOCAL, line.c_str());
	state.counters["allocations_per_line"] = (double)(mem_stats()->blocks_allocated - blocks) / state.iterations();
	state.SetItemsProcessed(state.iterations());
}

static void BM_ConsoleRenderOpenOverFullBacklog(benchmark::State &state)
{
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	if(const char *none = open_benchmark_window())
	{
		state.SkipWithError(none);
		return;
	}
	font_set_load(&default_font, "fonts/default_font%d.tfnt", "fonts/default_font%d.png", "fonts/default_font%d_b.png",
		14, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36);
	gfx_text_set_default_font(&default_font);

	fill_backlog(2000);
	console.local_console.input.set("ech");
	str_copy(console.local_console.completion_buffer, "ech", sizeof(console.local_console.completion_buffer));
	console.toggle_at(CONSOLE::CONSOLETYPE_LOCAL, CONSOLE::time_now() - 1.0f);

	const int calls_before = gfx_num_draw_calls();
	const auto start = std::chrono::steady_clock::now();
	for(auto _ : state)
	{
		gfx_clear(0, 0, 0);
		console.on_render();
		gfx_swap();
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["frame_share"] = seconds / (double)state.iterations() * 60.0;
	state.counters["draw_calls"] = (double)(gfx_num_draw_calls() - calls_before) / state.iterations();
	gfx_shutdown();
}

BENCHMARK(BM_ConsolePrintLineIntoFullBacklog);
BENCHMARK(BM_ConsoleRenderOpenOverFullBacklog)->Unit(benchmark::kMillisecond)->UseRealTime();
