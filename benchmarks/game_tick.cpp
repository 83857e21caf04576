/* The game under fire: 16 bots fight on "dm1" (run at the nearest enemy,
 * aim, shoot, jump, hook, change weapons) for a second per iteration.
 * Reported: the server process's CPU time per tick, and the kills and
 * snapshot bytes the fight produces, so a slower tick can be told apart
 * from a busier game. */
#include <support/bot.h>
#include <support/serverproc.h>

#include <benchmark/benchmark.h>

#include <memory>

static void BM_GameTick16BotsFightingDm1(benchmark::State &state)
{
	SERVER_PROCESS server;
	if(!server.start(SERVER_PROCESS::server_binary(), {"sv_max_clients 16", "sv_scorelimit 0"}))
	{
		state.SkipWithError("server did not start");
		return;
	}
	std::vector<std::unique_ptr<BOT>> owned;
	std::vector<BOT *> bots;
	for(int i = 0; i < 16; i++)
	{
		owned.emplace_back(new BOT("fighter"));
		bots.push_back(owned.back().get());
		bots.back()->seed = 7 + i;
		bots.back()->connect(server.address());
	}
	bool ready = run_bots(bots,
		[&] {
			for(BOT *bot : bots)
				if(bot->state != TESTCLIENT::STATE_INGAME || !bot->snapshot())
					return false;
			return true;
		},
		20000);
	if(!ready)
	{
		state.SkipWithError("bots did not enter the game");
		return;
	}

	auto fight_for = [&](int ms) {
		int64_t end = time_get() + time_freq() * ms / 1000;
		while(time_get() < end)
		{
			run_bots_for(bots, 2);
			for(BOT *bot : bots)
				bot->fight();
		}
	};
	/* let the fight get going first */
	fight_for(2000);

	double cpu_per_tick = 0, kills_per_s = 0, bytes_per_bot = 0;
	int rounds = 0;
	for(auto _ : state)
	{
		int64_t cpu_before = server.cpu_time_ns();
		int tick_before = bots[0]->snapshot_tick();
		size_t kills_before = bots[0]->kills.size();
		int64_t bytes_before = 0;
		for(BOT *bot : bots)
			bytes_before += bot->bytes_received;
		int64_t start = time_get();
		fight_for(1000);
		double seconds = (double)(time_get() - start) / time_freq();
		int ticks = bots[0]->snapshot_tick() - tick_before;
		if(ticks > 0 && cpu_before >= 0)
			cpu_per_tick += (double)(server.cpu_time_ns() - cpu_before) / 1000.0 / ticks;
		kills_per_s += (bots[0]->kills.size() - kills_before) / seconds;
		int64_t bytes = 0;
		for(BOT *bot : bots)
			bytes += bot->bytes_received;
		bytes_per_bot += (bytes - bytes_before) / 16.0 / seconds;
		rounds++;
	}
	if(rounds)
	{
		state.counters["server_cpu_us_per_tick"] = cpu_per_tick / rounds;
		state.counters["kills_per_s"] = kills_per_s / rounds;
		state.counters["bytes_per_bot_per_s"] = bytes_per_bot / rounds;
	}
}
BENCHMARK(BM_GameTick16BotsFightingDm1)->Iterations(3)->Unit(benchmark::kMillisecond);
