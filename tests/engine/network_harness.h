/* Helpers of the network tests: sockets on free loopback ports, endpoints,
 * a lossy relay between two endpoints, and bounded pump loops. */
#ifndef TESTS_ENGINE_NETWORK_HARNESS_H
#define TESTS_ENGINE_NETWORK_HARNESS_H

#include "engine_test_util.h"

#include <engine/network.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

inline void net_test_setup()
{
	test_console_setup();
	static bool initialised = false;
	if(!initialised)
	{
		netcommon_init();
		initialised = true;
	}
}

inline NET_ADDRESS net_test_addr(int port)
{
	NET_ADDRESS addr;
	mem_zero(&addr, sizeof(addr));
	addr.type = ADDRESS_IPV4;
	addr.ip[0] = 127;
	addr.ip[3] = 1;
	addr.port = (unsigned short)port;
	return addr;
}

// Tests run in parallel processes: try ports from a random start.
inline int net_test_random_port()
{
	static std::mt19937 rng(std::random_device{}());
	return 20000 + (int)(rng() % 30000);
}

// A plain socket on a known free port.
inline NETSOCKET net_test_socket(NET_ADDRESS *addr)
{
	for(int attempt = 0; attempt < 100; attempt++)
	{
		*addr = net_test_addr(net_test_random_port());
		NETSOCKET sock = net_udp_create(*addr);
		if(sock != NETSOCKET_INVALID)
			return sock;
	}
	ADD_FAILURE() << "no free port";
	return NETSOCKET_INVALID;
}

inline NET_SERVER *net_test_server(int max_clients, NET_ADDRESS *addr)
{
	for(int attempt = 0; attempt < 100; attempt++)
	{
		*addr = net_test_addr(net_test_random_port());
		NET_SERVER *server = netserver_open(max_clients, 0, *addr);
		if(server)
			return server;
	}
	ADD_FAILURE() << "no free port";
	return nullptr;
}

inline NET_CLIENT *net_test_client() { return netclient_open(net_test_addr(0), 0); }

// Waits for a datagram on a plain socket; its size, or -1 after timeout_ms.
inline int net_test_recv(NETSOCKET sock, unsigned char *buffer, int size, NET_ADDRESS *from = nullptr, int timeout_ms = 500)
{
	NET_ADDRESS addr;
	for(int waited = 0; waited <= timeout_ms; waited++)
	{
		int bytes = net_udp_recv(sock, from ? from : &addr, buffer, size);
		if(bytes >= 0)
			return bytes;
		thread_sleep(1);
	}
	return -1;
}

inline void net_test_drain(NETSOCKET sock)
{
	unsigned char buffer[2048];
	NET_ADDRESS addr;
	while(net_udp_recv(sock, &addr, buffer, sizeof(buffer)) >= 0)
	{
	}
}

// Runs step once a millisecond until it returns true; false after timeout_ms.
inline bool net_test_until(const std::function<bool()> &step, int timeout_ms = 3000)
{
	for(int waited = 0; waited < timeout_ms; waited++)
	{
		if(step())
			return true;
		thread_sleep(1);
	}
	return step();
}

// The text of the close message in a received datagram, or "" for none.
inline std::string net_test_close_reason(const unsigned char *datagram, int size)
{
	NET_PACKET packet;
	if(unpack_packet(datagram, size, &packet) != 0 || !(packet.flags & NET_PACKETFLAG_CONTROL) ||
		packet.chunk_data[0] != NET_CTRLMSG_CLOSE || packet.data_size < 2)
		return "";
	return std::string((const char *)&packet.chunk_data[1], strnlen((const char *)&packet.chunk_data[1], packet.data_size - 1));
}

/* Relays datagrams between one client and a server and drops a share of
 * them in both directions. The client talks to client_side, the server
 * sees server_side's address. */
struct LOSSY_RELAY
{
	NETSOCKET client_side = NETSOCKET_INVALID;
	NETSOCKET server_side = NETSOCKET_INVALID;
	NET_ADDRESS client_side_addr;
	NET_ADDRESS server_side_addr;
	NET_ADDRESS server_addr;
	NET_ADDRESS client_addr;
	bool have_client = false;
	double loss = 0;
	std::mt19937 rng{4242};
	int forwarded = 0;
	int dropped = 0;
	/* sees each datagram on its way to the server, lost or not */
	std::function<void(const unsigned char *data, int size)> to_server;

	LOSSY_RELAY(const NET_ADDRESS &server, double loss_share) : server_addr(server), loss(loss_share)
	{
		client_side = net_test_socket(&client_side_addr);
		server_side = net_test_socket(&server_side_addr);
	}
	~LOSSY_RELAY()
	{
		net_udp_close(client_side);
		net_udp_close(server_side);
	}

	bool lose() { return std::uniform_real_distribution<double>(0, 1)(rng) < loss; }

	void pump()
	{
		unsigned char buffer[2048];
		NET_ADDRESS from;
		int bytes;
		while((bytes = net_udp_recv(client_side, &from, buffer, sizeof(buffer))) >= 0)
		{
			client_addr = from;
			have_client = true;
			if(to_server)
				to_server(buffer, bytes);
			if(lose())
				dropped++;
			else
			{
				net_udp_send(server_side, &server_addr, buffer, bytes);
				forwarded++;
			}
		}
		while((bytes = net_udp_recv(server_side, &from, buffer, sizeof(buffer))) >= 0)
		{
			if(!have_client)
				continue;
			if(lose())
				dropped++;
			else
			{
				net_udp_send(client_side, &client_addr, buffer, bytes);
				forwarded++;
			}
		}
	}
};

#endif
