/* The browser with 5,000 servers from a fake master: the whole refresh (the
   master's list in full datagrams, then every server's info reply), and the
   filter-and-sort pass by each order the browser page offers. The counters
   say what one sort costs and what one listed server occupies. */
#include <base/system.h>
#include <engine/client/serverbrowser.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/mastersrv.h>
#include <engine/network.h>
#include <support/browsepackets.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string>
#include <vector>

namespace {

const int NUM_SERVERS = 5000;
const int RECORDS_PER_DATAGRAM = 171;
const NET_ADDRESS MASTER = browse_addr("127.0.0.5", MASTERSERVER_PORT);

void setup_once()
{
	static bool done = false;
	if(done)
		return;
	char dir[] = "/tmp/pellumbra-bench-browser-XXXXXX";
	if(!mkdtemp(dir) || setenv("HOME", dir, 1) != 0 || engine_init_savedir("Pellumbra") != 0)
		abort();
	FILE_HANDLE file = engine_openfile("masters.cfg", FILE_WRITE);
	const char line[] = "benchmaster 127.0.0.5\n";
	io_write(file, line, sizeof(line) - 1);
	io_close(file);
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	mastersrv_load();
	/* no endpoint: the requests are counted by the browser but go nowhere */
	client_serverbrowse_init(nullptr, "0.5 bench");
	done = true;
}

struct TRAFFIC
{
	std::vector<std::vector<unsigned char>> lists;
	std::vector<NET_ADDRESS> servers;
	std::vector<std::vector<unsigned char>> infos;
};

/* Servers on made-up addresses (nothing is sent to them), with names, maps,
   game types and player counts spread like a real list's. */
const TRAFFIC &traffic()
{
	static TRAFFIC t;
	if(!t.servers.empty())
		return t;
	static const char *const maps[] = {"dm1", "dm2", "dm6", "ctf1", "ctf2", "race1", "mymap"};
	static const char *const types[] = {"DM", "TDM", "CTF", "1", "race"};
	for(int i = 0; i < NUM_SERVERS; i++)
	{
		NET_ADDRESS addr = {};
		addr.type = ADDRESS_IPV4;
		unsigned h = (unsigned)i * 2654435761u;
		addr.ip[0] = (unsigned char)(1 + h % 223);
		addr.ip[1] = (unsigned char)(h >> 8);
		addr.ip[2] = (unsigned char)(h >> 16);
		addr.ip[3] = (unsigned char)i;
		addr.port = (unsigned short)(8303 + i % 8);
		t.servers.push_back(addr);

		BROWSE_FAKE_INFO info;
		info.name = "server " + std::to_string(h % 100000) + " of the bench";
		info.map = maps[h % 7];
		info.gametype = types[(h >> 3) % 5];
		info.progression = (int)(h % 101);
		info.max_players = 16;
		int players = (int)((h >> 5) % 17);
		for(int p = 0; p < players; p++)
			info.players.push_back({"player " + std::to_string((h >> p) % 1000), (int)((h >> p) % 50)});
		t.infos.push_back(browse_info_packet(info));
	}
	for(int first = 0; first < NUM_SERVERS; first += RECORDS_PER_DATAGRAM)
	{
		int last = first + RECORDS_PER_DATAGRAM < NUM_SERVERS ? first + RECORDS_PER_DATAGRAM : NUM_SERVERS;
		t.lists.push_back(browse_list_packet(std::vector<NET_ADDRESS>(t.servers.begin() + first, t.servers.begin() + last)));
	}
	return t;
}

void receive(const NET_ADDRESS &from, const std::vector<unsigned char> &bytes, int64_t now)
{
	NET_CHUNK chunk = netchunk_make_connless(&from, bytes.data(), (int)bytes.size());
	client_serverbrowse_process_packet_at(&chunk, now);
}

/* A refresh as the player sees it: the list, the requests paced frame by
   frame, each answer shortly after its request. */
void refresh_all(const TRAFFIC &t)
{
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	int64_t now = 1000 * time_freq();
	for(const auto &list : t.lists)
		receive(MASTER, list, now);
	config.b_max_requests = 25;
	for(int i = 0; i < NUM_SERVERS; i += 25)
	{
		client_serverbrowse_update_at(now);
		now += time_freq() / 100;
		for(int k = i; k < i + 25 && k < NUM_SERVERS; k++)
			receive(t.servers[k], t.infos[k], now);
	}
	client_serverbrowse_update_at(now);
}

void BM_BrowserRefresh5000(benchmark::State &state)
{
	setup_once();
	const TRAFFIC &t = traffic();
	int before = mem_stats()->bytes_in_use;
	int after = before;
	for(auto _ : state)
	{
		client_serverbrowse_refresh(BROWSETYPE_INTERNET);
		before = mem_stats()->bytes_in_use;
		refresh_all(t);
		after = mem_stats()->bytes_in_use;
		benchmark::DoNotOptimize(client_serverbrowse_sorted_num());
	}
	if(client_serverbrowse_num() != NUM_SERVERS)
		state.SkipWithError("not every server was listed");
	state.counters["servers"] = client_serverbrowse_num();
	state.counters["shown"] = client_serverbrowse_sorted_num();
	state.counters["bytes_per_entry"] = (double)(after - before) / NUM_SERVERS;
}
BENCHMARK(BM_BrowserRefresh5000)->Unit(benchmark::kMillisecond);

/* One filter-and-sort pass over the answered list, per b_sort. */
void BM_BrowserSort5000(benchmark::State &state)
{
	setup_once();
	refresh_all(traffic());
	config.b_filter_pure = 0;
	config.b_filter_pure_map = 0;
	config.b_filter_compatversion = 0;
	config.b_sort = (int)state.range(0);
	config.b_sort_order = 0;
	str_copy(config.b_filter_string, state.range(1) ? "ay" : "", sizeof(config.b_filter_string));
	for(auto _ : state)
	{
		client_serverbrowse_sort();
		benchmark::DoNotOptimize(client_serverbrowse_sorted_get(0));
	}
	state.counters["shown"] = client_serverbrowse_sorted_num();
	config.b_filter_string[0] = 0;
}
BENCHMARK(BM_BrowserSort5000)
	->ArgNames({"sort", "search"})
	->Args({0, 0})
	->Args({1, 0})
	->Args({2, 0})
	->Args({3, 0})
	->Args({4, 0})
	->Args({5, 0})
	->Args({0, 1})
	->Unit(benchmark::kMicrosecond);

} // namespace
