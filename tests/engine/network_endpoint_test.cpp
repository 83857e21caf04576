#include "network_harness.h"

#include <memory>

namespace {

/* A real client endpoint and server endpoint over UDP on 127.0.0.1, with a
 * relay between them that may lose datagrams. Both sides send numbered
 * vital and non-vital chunks; the receivers check what arrives. */
struct EXCHANGE
{
	NET_SERVER *server = nullptr;
	NET_CLIENT *client = nullptr;
	std::unique_ptr<LOSSY_RELAY> relay;
	int cid = -1;

	// what arrived, in arrival order: "v17" and "n17"
	std::vector<int> client_vital, client_plain, server_vital, server_plain;

	explicit EXCHANGE(double loss)
	{
		NET_ADDRESS server_addr;
		server = net_test_server(16, &server_addr);
		relay.reset(new LOSSY_RELAY(server_addr, loss));
		client = net_test_client();
		netserver_set_callbacks(server, on_new, nullptr, this);
		EXPECT_EQ(netclient_connect(client, &relay->client_side_addr), 0);
	}
	~EXCHANGE()
	{
		if(::testing::Test::HasFailure())
		{
			for(const std::string &line : test_capture().logged)
				printf("%s\n", line.c_str());
		}
		netclient_close(client);
		netserver_close(server);
	}

	static int on_new(int id, void *user)
	{
		((EXCHANGE *)user)->cid = id;
		return 0;
	}

	static void note(const NET_CHUNK &chunk, std::vector<int> &vital, std::vector<int> &plain)
	{
		std::string text((const char *)chunk.data, chunk.data_size);
		ASSERT_GE(text.size(), 2u);
		(text[0] == 'v' ? vital : plain).push_back(std::stoi(text.substr(1)));
	}

	void pump()
	{
		netclient_update(client);
		relay->pump();
		netserver_update(server);
		NET_CHUNK chunk;
		while(netserver_recv(server, &chunk))
		{
			EXPECT_EQ(chunk.client_id, cid);
			note(chunk, server_vital, server_plain);
		}
		relay->pump();
		while(netclient_recv(client, &chunk))
		{
			EXPECT_EQ(chunk.client_id, 0);
			note(chunk, client_vital, client_plain);
		}
	}

	void send_both(int i)
	{
		for(int vital = 0; vital < 2; vital++)
		{
			std::string text = (vital ? "v" : "n") + std::to_string(i) + std::string(i % 40, '.');
			// one packet per pass and direction, as the engines send
			int flags = vital ? NETSENDFLAG_VITAL | NETSENDFLAG_FLUSH : 0;
			NET_CHUNK chunk = {0, relay->client_side_addr, flags, (int)text.size(), text.data()};
			ASSERT_EQ(netclient_send(client, &chunk), 0);
			chunk.client_id = cid;
			ASSERT_EQ(netserver_send(server, &chunk), 0);
		}
	}

	// sends count chunks of each kind each way, a pass every pace_ms, and
	// pumps until every vital one arrived
	void run(int count, int pace_ms)
	{
		ASSERT_TRUE(net_test_until(
			[&] {
				pump();
				return netclient_state(client) == NETSTATE_ONLINE;
			},
			5000));
		// the first data packet takes the server's side online
		for(int i = 0; i < count; i++)
		{
			send_both(i);
			if(i == 0)
			{
				ASSERT_TRUE(net_test_until([&] {
					pump();
					return cid >= 0 && server->slots[cid].state == NET_CONNSTATE_ONLINE;
				}));
			}
			for(int k = 0; k < pace_ms; k++)
			{
				thread_sleep(1);
				pump();
			}
		}
		ASSERT_TRUE(net_test_until(
			[&] {
				pump();
				return (int)client_vital.size() >= count && (int)server_vital.size() >= count;
			},
			20000));
		// nothing arrives twice, even from resends still under way
		for(int k = 0; k < 50; k++)
		{
			thread_sleep(1);
			pump();
		}
		EXPECT_EQ(netclient_state(client), NETSTATE_ONLINE);
	}
};

std::vector<int> iota_vector(int count)
{
	std::vector<int> out(count);
	for(int i = 0; i < count; i++)
		out[i] = i;
	return out;
}

bool strictly_increasing(const std::vector<int> &v)
{
	for(size_t i = 1; i < v.size(); i++)
		if(v[i] <= v[i - 1])
			return false;
	return true;
}

} // namespace

TEST(NetEndpoints, ExchangeInOrder)
{
	const int COUNT = 300, PACE = 2;
	net_test_setup();
	EXCHANGE exchange(0.0);
	exchange.run(COUNT, PACE);
	EXPECT_EQ(exchange.client_vital, iota_vector(COUNT));
	EXPECT_EQ(exchange.server_vital, iota_vector(COUNT));
	EXPECT_EQ(exchange.client_plain, iota_vector(COUNT));
	EXPECT_EQ(exchange.server_plain, iota_vector(COUNT));
}

TEST(NetEndpoints, SurvivesLossWithVitalChunksExactlyOnce)
{
	// a vital chunk each way every 8 ms is still far more than a game sends;
	// repairs are whole-ring resends, at most one per 100 ms
	const int COUNT = 200, PACE = 8;
	net_test_setup();
	config.debug = 1;
	EXCHANGE exchange(0.2);
	exchange.run(COUNT, PACE);
	EXPECT_GT(exchange.relay->dropped, 40);
	EXPECT_EQ(exchange.client_vital, iota_vector(COUNT));
	EXPECT_EQ(exchange.server_vital, iota_vector(COUNT));
	// what is not vital may be lost but never comes twice or out of order
	EXPECT_TRUE(strictly_increasing(exchange.client_plain));
	EXPECT_TRUE(strictly_increasing(exchange.server_plain));
	EXPECT_GT(exchange.client_plain.size(), COUNT / 2u);
	EXPECT_GT(exchange.server_plain.size(), COUNT / 2u);
}
