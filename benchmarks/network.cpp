/* Huffman throughput on payloads shaped like game traffic (mostly small
   integers and zero bytes); the codec against zlib on the packets a live
   server sends 16 fighting bots; and a client and server endpoint pumping
   chunks to each other over loopback. */
#include <engine/huffman.h>
#include <engine/network.h>
#include <support/botfight.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string.h>
#include <vector>
#include <zlib.h>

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

typedef std::vector<unsigned char> BYTES;

/* The payloads (before compression) of every packet a server sent while 16
   bots fought on dm1 for two seconds, from the server's own packet dump;
   the map download and the joining before are left out. */
const std::vector<BYTES> &live_packets()
{
	static std::vector<BYTES> packets;
	static bool captured = false;
	if(captured)
		return packets;
	captured = true;
	BOT_FIGHT fight;
	if(!fight.start({"dbg_lognetwork"}) || !fight.add_bots(16))
		return packets;
	const std::string dump = std::string(fight.server.dir()) + "/.pellumbra/network_sent.dat";
	const size_t skip = read_whole_file(dump.c_str()).size();
	fight.fight_for(2000);
	fight.server.stop();
	const BYTES all = read_whole_file(dump.c_str());
	for(size_t at = skip; at + 8 <= all.size();)
	{
		int head[2];
		memcpy(head, &all[at], sizeof(head));
		at += sizeof(head);
		if(head[1] < 0 || at + (size_t)head[1] > all.size())
			break;
		if(head[0] == NET_DUMP_PAYLOAD && head[1] > 0)
			packets.emplace_back(all.begin() + at, all.begin() + at + head[1]);
		at += head[1];
	}
	return packets;
}

/* One packet through a reset deflate or inflate stream; the bytes out. */
int zlib_run(z_stream *stream, int (*reset)(z_stream *), int (*run)(z_stream *, int), const BYTES &in, unsigned char *out, int capacity)
{
	reset(stream);
	stream->next_in = (Bytef *)in.data();
	stream->avail_in = (uInt)in.size();
	stream->next_out = out;
	stream->avail_out = (uInt)capacity;
	run(stream, Z_FINISH);
	return (int)stream->total_out;
}

typedef std::chrono::steady_clock CLOCK;

double seconds_since(CLOCK::time_point start) { return std::chrono::duration<double>(CLOCK::now() - start).count(); }

/* Each iteration encodes and decodes every live packet with the codec and
   with raw deflate at level 1 (one stream, reset per packet: zlib at its
   fastest on small messages). Reported: the codec's speed as a multiple of
   zlib's (decode_vs_inflate, encode_vs_deflate1), the megabytes of payload
   a second of each, and the compressed sizes in percent of the payload. */
void BM_HuffmanVsZlibLivePackets(benchmark::State &bench)
{
	const std::vector<BYTES> &packets = live_packets();
	if(packets.empty())
	{
		bench.SkipWithError("no packets captured");
		return;
	}
	const int n = (int)packets.size();
	int64_t raw_bytes = 0;
	std::vector<BYTES> huff(n), zlib(n);
	z_stream def = {}, inf = {};
	deflateInit2(&def, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
	inflateInit2(&inf, -15);
	int64_t huff_bytes = 0, zlib_bytes = 0;
	for(int i = 0; i < n; i++)
	{
		raw_bytes += (int64_t)packets[i].size();
		huff[i].resize(NET_MAX_PACKETSIZE * 2);
		huff[i].resize(huffman_compress(&state(), packets[i].data(), (int)packets[i].size(), huff[i].data(), (int)huff[i].size()));
		zlib[i].resize(deflateBound(&def, packets[i].size()));
		zlib[i].resize(zlib_run(&def, deflateReset, deflate, packets[i], zlib[i].data(), (int)zlib[i].size()));
		huff_bytes += (int64_t)huff[i].size();
		zlib_bytes += (int64_t)zlib[i].size();
	}

	unsigned char out[NET_MAX_PACKETSIZE * 2];
	double t_huff_enc = 0, t_huff_dec = 0, t_deflate = 0, t_inflate = 0;
	int64_t check = 0;
	for(auto _ : bench)
	{
		CLOCK::time_point start = CLOCK::now();
		for(int i = 0; i < n; i++)
			check += huffman_compress(&state(), packets[i].data(), (int)packets[i].size(), out, sizeof(out));
		t_huff_enc += seconds_since(start);

		start = CLOCK::now();
		for(int i = 0; i < n; i++)
			check += huffman_decompress(&state(), huff[i].data(), (int)huff[i].size(), out, sizeof(out));
		t_huff_dec += seconds_since(start);

		start = CLOCK::now();
		for(int i = 0; i < n; i++)
			check += zlib_run(&def, deflateReset, deflate, packets[i], out, sizeof(out));
		t_deflate += seconds_since(start);

		start = CLOCK::now();
		for(int i = 0; i < n; i++)
			check += zlib_run(&inf, inflateReset, inflate, zlib[i], out, sizeof(out));
		t_inflate += seconds_since(start);
	}
	benchmark::DoNotOptimize(check);
	deflateEnd(&def);
	inflateEnd(&inf);

	/* the codec must give back what it was given */
	for(int i = 0; i < n; i++)
	{
		int size = huffman_decompress(&state(), huff[i].data(), (int)huff[i].size(), out, sizeof(out));
		if(size != (int)packets[i].size() || memcmp(out, packets[i].data(), (size_t)size) != 0)
		{
			bench.SkipWithError("the codec changed a packet");
			return;
		}
	}

	const double megabytes = (double)raw_bytes * (double)bench.iterations() / 1e6;
	bench.counters["packets"] = n;
	bench.counters["decode_vs_inflate"] = t_inflate / t_huff_dec;
	bench.counters["encode_vs_deflate1"] = t_deflate / t_huff_enc;
	bench.counters["huffman_decode_MBps"] = megabytes / t_huff_dec;
	bench.counters["inflate_MBps"] = megabytes / t_inflate;
	bench.counters["huffman_encode_MBps"] = megabytes / t_huff_enc;
	bench.counters["deflate1_MBps"] = megabytes / t_deflate;
	bench.counters["huffman_size_pct"] = 100.0 * (double)huff_bytes / (double)raw_bytes;
	bench.counters["deflate1_size_pct"] = 100.0 * (double)zlib_bytes / (double)raw_bytes;
}
BENCHMARK(BM_HuffmanVsZlibLivePackets)->Unit(benchmark::kMillisecond);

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
