/* The dedicated server under a full house: 16 scripted clients play on
 * "dm1" for a second per iteration. Reported: the server process's CPU
 * time per tick and the bytes it sends each client per second (counted at
 * the clients' sockets). The engine test server with a world of 200 items
 * shows the cost of bigger snapshots. */
#include <support/serverproc.h>
#include <support/testclient.h>

#include <benchmark/benchmark.h>

#include <memory>

static void run_full_house(benchmark::State &state, const char *binary, const std::vector<std::string> &lines)
{
	SERVER_PROCESS server;
	std::vector<std::string> all = {"sv_max_clients 16"};
	all.insert(all.end(), lines.begin(), lines.end());
	if(!server.start(binary, all))
	{
		state.SkipWithError("server did not start");
		return;
	}
	std::vector<std::unique_ptr<TESTCLIENT>> owned;
	std::vector<TESTCLIENT *> clients;
	for(int i = 0; i < 16; i++)
	{
		owned.emplace_back(new TESTCLIENT());
		clients.push_back(owned.back().get());
		clients.back()->connect(server.address());
	}
	bool ready = TESTCLIENT::run_all(clients,
		[&] {
			for(TESTCLIENT *c : clients)
				if(c->state != TESTCLIENT::STATE_INGAME || !c->snapshot())
					return false;
			return true;
		},
		20000);
	if(!ready)
	{
		state.SkipWithError("clients did not enter the game");
		return;
	}
	TESTCLIENT::run_all(clients, nullptr, 500);

	double cpu_per_tick = 0, bytes_per_client = 0;
	int rounds = 0;
	for(auto _ : state)
	{
		SOCKET_STATS before, after;
		net_stats(&before);
		int64_t cpu_before = server.cpu_time_ns();
		int tick_before = clients[0]->snapshot_tick();
		int64_t start = time_get();
		TESTCLIENT::run_all(clients, nullptr, 1000);
		double seconds = (double)(time_get() - start) / time_freq();
		int ticks = clients[0]->snapshot_tick() - tick_before;
		net_stats(&after);
		if(ticks > 0 && cpu_before >= 0)
			cpu_per_tick += (double)(server.cpu_time_ns() - cpu_before) / 1000.0 / ticks;
		bytes_per_client += (after.bytes_received - before.bytes_received) / 16.0 / seconds;
		rounds++;
	}
	if(rounds)
	{
		state.counters["server_cpu_us_per_tick"] = cpu_per_tick / rounds;
		state.counters["bytes_per_client_per_s"] = bytes_per_client / rounds;
	}
}

static void BM_ServerDm1(benchmark::State &state)
{
	run_full_house(state, SERVER_PROCESS::server_binary(), {});
}
BENCHMARK(BM_ServerDm1)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_TestServerDm1Items200(benchmark::State &state)
{
	run_full_house(state, SERVER_PROCESS::testserver_binary(), {"tg_items 200"});
}
BENCHMARK(BM_TestServerDm1Items200)->Iterations(3)->Unit(benchmark::kMillisecond);
