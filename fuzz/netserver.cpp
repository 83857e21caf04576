// A server endpoint's receive path fed with arbitrary datagrams over real
// loopback sockets from three senders: connects, data for slots, closes,
// bans and the replies to refused hosts. Input: records of a sender byte, a
// two-byte length and the datagram.
#include <engine/network.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Plays each input as a series of datagrams against a freshly opened server. Every record is sent
// from one of three loopback sockets, after which the server's chunks are drained and checked and
// the server is updated, so later records meet the state earlier ones left. The sender sockets
// outlive the input, while the server is closed at its end.
enum
{
	NUM_SENDERS = 3,
};

static NETSOCKET senders[NUM_SENDERS];
static NET_ADDRESS server_addr;

static NET_ADDRESS loopback(int port)
{
	char text[32];
	str_format(text, sizeof(text), "127.0.0.1:%d", port);
	NET_ADDRESS addr;
	net_addr_from_str(&addr, text);
	return addr;
}

static NET_SERVER *open_server()
{
	// The port is kept between inputs and given up only when opening fails; the next attempt then
	// draws a new one from 20000 to 49999.
	static int port = 0;
	for(int attempt = 0; attempt < 200; attempt++)
	{
		if(!port)
			port = 20000 + rand() % 30000;
		server_addr = loopback(port);
		NET_SERVER *server = netserver_open(4, 0, server_addr);
		if(server)
			return server;
		port = 0;
	}
	abort();
}

// Serves as both client callbacks; its bound must match the 4 slots passed to netserver_open.
static int on_client(int cid, void *user)
{
	dbg_assert(cid >= 0 && cid < 4, "callback with a bad slot");
	return 0;
}

static void drain_chunks(NET_SERVER *server)
{
	NET_CHUNK chunk;
	unsigned sum = 0;
	while(netserver_recv(server, &chunk))
	{
		dbg_assert(chunk.client_id >= -1 && chunk.client_id < 4, "chunk with a bad client id");
		dbg_assert(chunk.data_size >= 0 && chunk.data_size <= NET_MAX_PAYLOAD, "chunk size out of range");
		// Reading each byte lets a memory checker notice a data_size larger than the buffer behind
		// it.
		for(int i = 0; i < chunk.data_size; i++)
			sum += ((const unsigned char *)chunk.data)[i];
		// Lets the input itself trigger a ban: a slot's chunk starting with 0xba bans its sender's
		// address.
		if(chunk.client_id >= 0 && chunk.data_size > 0 && ((const unsigned char *)chunk.data)[0] == 0xba)
			netserver_ban_add(server, 60, chunk.address);
	}
	(void)sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool initialised = false;
	if(!initialised)
	{
		netcommon_init();
		for(int i = 0; i < NUM_SENDERS; i++)
		{
			NET_ADDRESS bind = loopback(0);
			senders[i] = net_udp_create(bind);
			if(senders[i] == NETSOCKET_INVALID)
				abort();
		}
		initialised = true;
	}

	NET_SERVER *server = open_server();
	netserver_set_callbacks(server, on_client, on_client, nullptr);
	size_t pos = 0;
	while(pos + 3 <= size)
	{
		int sender = data[pos] % NUM_SENDERS;
		// The length is big-endian and wrapped below 1200: bytes 5 and 0 give 1280, so 80. A
		// record running past the input is cut to what is left.
		size_t length = (size_t)(data[pos + 1] << 8 | data[pos + 2]) % 1200;
		pos += 3;
		if(length > size - pos)
			length = size - pos;
		net_udp_send(senders[sender], &server_addr, data + pos, (int)length);
		pos += length;
		drain_chunks(server);
		netserver_update(server);
	}
	netserver_close(server);

	unsigned char reply[2048];
	NET_ADDRESS from;
	// Replies still queued would otherwise carry over into the next input, as these sockets stay
	// open.
	for(int i = 0; i < NUM_SENDERS; i++)
		while(net_udp_recv(senders[i], &from, reply, sizeof(reply)) >= 0)
		{
		}
	return 0;
}
