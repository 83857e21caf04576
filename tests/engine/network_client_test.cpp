/*
 * Runs a NET_CLIENT against a real NET_SERVER over UDP sockets, to check its states, its error
 * text and which senders it listens to. The fixture opens both ends, and pump() moves traffic
 * through them by hand, so nothing advances unless a test pumps. Tests shift the connection's
 * timestamps back instead of waiting for time to pass.
 */
#include "network_harness.h"

namespace {

struct NetClient : ::testing::Test
{
	NET_SERVER *server = nullptr;
	NET_ADDRESS server_addr;
	NET_CLIENT *client = nullptr;
	std::vector<std::string> client_got;

	void SetUp() override
	{
		net_test_setup();
		server = net_test_server(16, &server_addr);
		ASSERT_TRUE(server);
		client = net_test_client();
	}
	void TearDown() override
	{
		netclient_close(client);
		netserver_close(server);
	}

	void pump()
	{
		netclient_update(client);
		NET_CHUNK chunk;
		while(netclient_recv(client, &chunk))
			client_got.push_back(std::string((const char *)chunk.data, chunk.data_size));
		netserver_update(server);
		// Drained and dropped: the tests look only at what the client receives.
		while(netserver_recv(server, &chunk))
		{
		}
	}

	void connect()
	{
		ASSERT_EQ(netclient_connect(client, &server_addr), 0);
		// The handshake takes several packets each way, so one pump may not be enough.
		ASSERT_TRUE(net_test_until([&] {
			pump();
			return netclient_state(client) == NETSTATE_ONLINE;
		}));
	}
};

} // namespace

TEST_F(NetClient, ConnectAndSendNeedTheRightState)
{
	NET_CHUNK chunk = {0, server_addr, NETSENDFLAG_VITAL, 3, "abc"};
	EXPECT_EQ(netclient_send(client, &chunk), -1); // nothing to send on
	EXPECT_EQ(netclient_state(client), NETSTATE_OFFLINE);

	ASSERT_EQ(netclient_connect(client, &server_addr), 0);
	EXPECT_EQ(netclient_state(client), NETSTATE_CONNECTING);
	// A second connect is refused, both while connecting and once online.
	EXPECT_EQ(netclient_connect(client, &server_addr), -1);
	ASSERT_TRUE(net_test_until([&] {
		pump();
		return netclient_state(client) == NETSTATE_ONLINE;
	}));
	EXPECT_EQ(netclient_connect(client, &server_addr), -1);
	EXPECT_EQ(netclient_gotproblems(client), 0);
	// Makes the last packet look two seconds older, enough to report problems but not to end the
	// connection.
	client->conn.last_recv_time -= time_freq() * 2;
	EXPECT_EQ(netclient_gotproblems(client), 1);

	netclient_disconnect(client, "bye");
	EXPECT_TRUE(test_capture().logged_contains("[netclient]: disconnected. reason=\"bye\""));
	EXPECT_EQ(netclient_state(client), NETSTATE_OFFLINE);
	EXPECT_STREQ(netclient_error_string(client), "bye");
	netclient_error_string_reset(client);
	EXPECT_STREQ(netclient_error_string(client), "");
	EXPECT_EQ(netclient_send(client, &chunk), -1);
}

TEST_F(NetClient, ErrorEndsTheConnectionWithItsText)
{
	connect();
	// Eleven seconds of silence; the next update alone must end the connection.
	client->conn.last_recv_time -= time_freq() * 11;
	netclient_update(client);
	EXPECT_EQ(netclient_state(client), NETSTATE_OFFLINE);
	EXPECT_STREQ(netclient_error_string(client), "timeout");
	EXPECT_TRUE(test_capture().logged_contains("[netclient]: disconnected. reason=\"timeout\""));
}

TEST_F(NetClient, StrangersNeverReachTheConnection)
{
	connect();
	NET_ADDRESS client_addr;
	ASSERT_EQ(netserver_client_addr(server, 0, &client_addr), 1);

	// The stranger sends well-formed packets to the client's real address, so the sender's address
	// is what sets them apart.
	NET_ADDRESS stranger_addr;
	NETSOCKET stranger = net_test_socket(&stranger_addr);
	const char reason[] = "spoofed";
	send_controlmsg(stranger, &client_addr, 0, NET_CTRLMSG_CLOSE, reason, sizeof(reason));
	NET_PACKET packet;
	memset(&packet, 0, sizeof(packet));
	// Sequence 1 is the one the client expects next, so the chunk cannot be turned down for its
	// number.
	unsigned char *dst = pack_chunk_header(packet.chunk_data, NET_CHUNKFLAG_VITAL, 4, 1);
	memcpy(dst, "evil", 4);
	// Three bytes of vital chunk header and four of data.
	packet.data_size = 7;
	packet.num_chunks = 1;
	send_packet(stranger, &client_addr, &packet);
	// connectionless traffic is welcome from anyone
	send_packet_connless(stranger, &client_addr, "info", 4);
	net_udp_close(stranger);

	// "info" was sent last, so waiting for it gives the two packets before it time to arrive.
	ASSERT_TRUE(net_test_until([&] {
		pump();
		return !client_got.empty();
	}));
	EXPECT_EQ(client_got, std::vector<std::string>{"info"});
	EXPECT_EQ(netclient_state(client), NETSTATE_ONLINE);
	// Taking the stranger's chunk would have moved the ack to 1.
	EXPECT_EQ(client->conn.ack, 0);
}

TEST_F(NetClient, ConnectionlessChunks)
{
	NET_ADDRESS peer_addr;
	NETSOCKET peer = net_test_socket(&peer_addr);
	NET_CHUNK chunk = {-1, peer_addr, NETSENDFLAG_CONNLESS, 4, "gie3"};
	// Connectionless chunks need no connection: this client is still offline.
	EXPECT_EQ(netclient_send(client, &chunk), 0);
	unsigned char buffer[NET_MAX_PACKETSIZE];
	NET_ADDRESS from;
	// Six bytes of header, then the four of "gie3". `from` receives the client's address, which
	// the reply below needs.
	ASSERT_EQ(net_test_recv(peer, buffer, sizeof(buffer), &from), 10);
	EXPECT_EQ(memcmp(buffer + 6, "gie3", 4), 0);

	send_packet_connless(peer, &from, "inf3", 4);
	NET_CHUNK in;
	ASSERT_TRUE(net_test_until([&] { return netclient_recv(client, &in) == 1; }));
	EXPECT_EQ(in.client_id, -1);
	EXPECT_EQ(in.flags, NETSENDFLAG_CONNLESS);
	EXPECT_TRUE(netaddr_equal(&in.address, &peer_addr));
	ASSERT_EQ(in.data_size, 4);
	EXPECT_EQ(memcmp(in.data, "inf3", 4), 0);
	net_udp_close(peer);
}
