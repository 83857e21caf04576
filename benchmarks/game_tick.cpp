/* The game under fire: bots fight on "dm1" (run at the nearest enemy, aim,
 * shoot, jump, hook, change weapons), first 8, then 16 in the same server.
 * Reported: the server process's CPU time per tick at each size, the ratio
 * between the two (2 or less: the cost grows no faster than the players),
 * the share of the 20 ms tick at 16, and the kills and snapshot bytes the
 * fight produces, so a slower tick can be told apart from a busier game. */
#include <support/botfight.h>

#include <benchmark/benchmark.h>

static void BM_GameTickBotsFightingDm1(benchmark::State &state)
{
	BOT_FIGHT fight;
	if(!fight.start())
	{
		state.SkipWithError("server did not start");
		return;
	}

	const int sizes[] = {8, 16};
	BOT_FIGHT::MEASURE at[2];
	for(auto _ : state)
	{
		for(int i = 0; i < 2; i++)
		{
			if(!fight.add_bots(sizes[i] - (int)fight.bots.size()))
			{
				state.SkipWithError("bots did not enter the game");
				return;
			}
			/* let the fight get going first */
			fight.fight_for(1000);
			at[i] = fight.measure(1500);
			if(!at[i].ticks)
			{
				state.SkipWithError("no ticks measured");
				return;
			}
		}
	}
	state.counters["cpu_us_per_tick_8"] = at[0].server_cpu_us_per_tick;
	state.counters["cpu_us_per_tick_16"] = at[1].server_cpu_us_per_tick;
	state.counters["ratio_16_to_8"] = at[1].server_cpu_us_per_tick / at[0].server_cpu_us_per_tick;
	state.counters["tick_pct_16"] = at[1].server_cpu_us_per_tick / 20000.0 * 100.0;
	state.counters["kills_per_s_16"] = at[1].kills_per_s;
	state.counters["bytes_per_bot_per_s_16"] = at[1].bytes_per_bot_per_s;
}
BENCHMARK(BM_GameTickBotsFightingDm1)->Iterations(1)->Unit(benchmark::kMillisecond);
