/*
 * Runs a server process and a growing crowd of bots against it. start() comes first, then
 * add_bots() for each batch; measure() takes counters before and after fight_for() and turns the
 * differences into rates.
 */
#include "botfight.h"

bool BOT_FIGHT::start(const std::vector<std::string> &lines)
{
	std::vector<std::string> all = {"sv_max_clients 16", "sv_scorelimit 0"};
	all.insert(all.end(), lines.begin(), lines.end());
	return server.start(SERVER_PROCESS::server_binary(), all);
}

bool BOT_FIGHT::add_bots(int n, int timeout_ms)
{
	for(int i = 0; i < n; i++)
	{
		owned.emplace_back(new BOT("fighter"));
		BOT *bot = owned.back().get();
		// Counts on across batches, 7, 8, 9, so bots do not all draw the same numbers.
		bot->seed = 7 + (unsigned)bots.size();
		bot->connect(server.address());
		bots.push_back(bot);
	}
	return run_bots(bots,
		[&] {
			for(BOT *bot : bots)
				if(bot->state != TESTCLIENT::STATE_INGAME || !bot->snapshot())
					return false;
			return true;
		},
		timeout_ms);
}

void BOT_FIGHT::fight_for(int ms)
{
	int64_t end = time_get() + time_freq() * ms / 1000;
	while(time_get() < end)
	{
		// Short slices let fight() see each new snapshot soon; repeated calls on the same one do
		// nothing for a living bot.
		run_bots_for(bots, 2);
		for(BOT *bot : bots)
			bot->fight();
	}
}

BOT_FIGHT::MEASURE BOT_FIGHT::measure(int ms)
{
	MEASURE m;
	if(bots.empty())
		return m;
	int64_t cpu_before = server.cpu_time_ns();
	int tick_before = bots[0]->snapshot_tick();
	size_t kills_before = bots[0]->kills.size();
	int64_t bytes_before = 0;
	for(BOT *bot : bots)
		bytes_before += bot->bytes_received;
	int64_t start = time_get();

	fight_for(ms);

	double seconds = (double)(time_get() - start) / time_freq();
	int64_t cpu_after = server.cpu_time_ns();
	int ticks = bots[0]->snapshot_tick() - tick_before;
	// Without progress or a CPU reading the zeroed result goes back, which also avoids dividing by
	// zero ticks.
	if(ticks <= 0 || cpu_before < 0 || cpu_after < 0)
		return m;
	int64_t bytes = 0;
	for(BOT *bot : bots)
		bytes += bot->bytes_received;
	m.ticks = ticks;
	// Nanoseconds to microseconds per tick: 50000000 ns over 500 ticks give 100.
	m.server_cpu_us_per_tick = (double)(cpu_after - cpu_before) / 1000.0 / ticks;
	m.kills_per_s = (double)(bots[0]->kills.size() - kills_before) / seconds;
	m.bytes_per_bot_per_s = (double)(bytes - bytes_before) / (double)bots.size() / seconds;
	return m;
}
