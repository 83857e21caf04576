/* A dedicated server on "dm1" with fighting bots, for the benchmarks and
 * for profiling the server under a full house. Bots join in batches, so one
 * run can measure the server at several sizes; every measurement is the
 * server process's own CPU time (user and system) over the ticks it ran.
 */
#ifndef TESTS_SUPPORT_BOTFIGHT_H
#define TESTS_SUPPORT_BOTFIGHT_H

#include "bot.h"
#include "serverproc.h"

#include <memory>
#include <string>
#include <vector>

class BOT_FIGHT
{
public:
	struct MEASURE
	{
		double server_cpu_us_per_tick = 0;
		double kills_per_s = 0;
		double bytes_per_bot_per_s = 0;
		int ticks = 0;
	};

	SERVER_PROCESS server;
	std::vector<std::unique_ptr<BOT>> owned;
	std::vector<BOT *> bots;

	/* The real server for 16 players without a score limit, then lines. */
	bool start(const std::vector<std::string> &lines = {});
	/* n more bots connect; true once every bot is in the game with a
	   snapshot. */
	bool add_bots(int n, int timeout_ms = 20000);
	void fight_for(int ms);
	/* Fights for ms and measures; ticks is 0 when nothing was measured. */
	MEASURE measure(int ms);
};

#endif
