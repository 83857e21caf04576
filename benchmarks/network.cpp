/* Huffman throughput on payloads shaped like game traffic (mostly small
   integers and zero bytes), and a client and server endpoint pumping chunks
   to each other over loopback. */
#include <engine/huffman.h>
#include <engine/network.h>

#include <benchmark/benchmark.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

const HUFFMAN_STATE &state()
{
	static HUFFMAN_STATE s;
	static bool built = false;
	if(!built)
	{
		huffman_init(&s, freq_table);
		built = true;
	}
	return s;
}

std::vector<unsigned char> game_like_payload(int size)
{
	std::mt19937 rng(99);
	std::vector<unsigned char> data(size);
	for(auto &b : data)
		b = (unsigned char)(rng() % 4 == 0 ? rng() % 64 : 0);
	return data;
}

void BM_HuffmanCompress(benchmark::State &bench)
{
	std::vector<unsigned char> in = game_like_payload(NET_MAX_PAYLOAD);
	unsigned char out[NET_MAX_PACKETSIZE * 2];
	for(auto _ : bench)
		benchmark::DoNotOptimize(huffman_compress(&state(), in.data(), (int)in.size(), out, sizeof(out)));
	bench.SetBytesProcessed(bench.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_HuffmanCompress);

void BM_HuffmanDecompress(benchmark::State &bench)
{
	std::vector<unsigned char> in = game_like_payload(NET_MAX_PAYLOAD);
	unsigned char packed[NET_MAX_PACKETSIZE * 2];
	int packed_size = huffman_compress(&state(), in.data(), (int)in.size(), packed, sizeof(packed));
	unsigned char out[NET_MAX_PAYLOAD];
	for(auto _ : bench)
		benchmark::DoNotOptimize(huffman_decompress(&state(), packed, packed_size, out, sizeof(out)));
	bench.SetBytesProcessed(bench.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_HuffmanDecompress);

NET_ADDRESS loopback(int port)
{
	char text[32];
	str_format(text, sizeof(text), "127.0.0.1:%d", port);
	NET_ADDRESS addr;
	net_addr_from_str(&addr, text);
	return addr;
}

// Each iteration: a vital and a 400-byte non-vital chunk each way, flushed,
// and both endpoints drained.
void BM_EndpointPair(benchmark::State &bench)
{
	netcommon_init();
	std::mt19937 rng(std::random_device{}());
	NET_SERVER *server = nullptr;
	NET_ADDRESS server_addr;
	for(int attempt = 0; !server && attempt < 100; attempt++)
	{
		server_addr = loopback(20000 + (int)(rng() % 30000));
		server = netserver_open(16, 0, server_addr);
	}
	if(!server)
	{
		bench.SkipWithError("no free port");
		return;
	}
	NET_CLIENT *client = netclient_open(loopback(0), 0);
	netclient_connect(client, &server_addr);
	NET_CHUNK chunk;
	for(int i = 0; i < 2000 && netclient_state(client) != NETSTATE_ONLINE; i++)
	{
		netclient_update(client);
		while(netclient_recv(client, &chunk))
		{
		}
		while(netserver_recv(server, &chunk))
		{
		}
		thread_sleep(1);
	}

	std::vector<unsigned char> payload = game_like_payload(400);
	int64_t chunks = 0;
	for(auto _ : bench)
	{
		NET_CHUNK vital = {0, server_addr, NETSENDFLAG_VITAL, 24, payload.data()};
		NET_CHUNK plain = {0, server_addr, NETSENDFLAG_FLUSH, (int)payload.size(), payload.data()};
		netclient_send(client, &vital);
		netclient_send(client, &plain);
		netserver_send(server, &vital);
		netserver_send(server, &plain);
		while(netserver_recv(server, &chunk))
			chunks++;
		while(netclient_recv(client, &chunk))
			chunks++;
		netclient_update(client);
		netserver_update(server);
	}
	bench.counters["chunks"] = benchmark::Counter((double)chunks, benchmark::Counter::kIsRate);
	netclient_close(client);
	netserver_close(server);
}
BENCHMARK(BM_EndpointPair);

} // namespace
