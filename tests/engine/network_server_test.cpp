/*
 * Runs a server endpoint on loopback against real clients and bare sockets, all in one process and
 * one thread. The fixture records slot callbacks and received chunks as strings, and the tests
 * compare them with what slots, bans, refusals and size limits should produce. A test opens the
 * server with its own slot count before it adds clients, because connects go to the address found
 * by that open. Little moves on its own: a handshake, a refusal or a delivery needs repeated
 * pumping of both ends. Some tests also read or change the server's own fields, such as ban
 * expiry, instead of waiting for real time to pass.
 */
#include "network_harness.h"

namespace {

struct NetServer : ::testing::Test
{
	// Stays null until open(). Whoever closes it early must null or replace it, since TearDown
	// closes whatever it holds.
	NET_SERVER *server = nullptr;
	NET_ADDRESS server_addr;
	// In order of joining, which equals the slot number only while nobody has been dropped or
	// refused. TearDown closes these.
	std::vector<NET_CLIENT *> clients;
	std::vector<std::string> events; // "+slot" and "-slot" from the callbacks
	// One "slot:payload" entry per chunk, such as "0:hi".
	std::vector<std::string> received;

	// Static because the server takes a plain function pointer; the fixture comes back through
	// user, as passed in open().
	static int on_new(int cid, void *user)
	{
		((NetServer *)user)->events.push_back("+" + std::to_string(cid));
		return 0;
	}
	static int on_del(int cid, void *user)
	{
		((NetServer *)user)->events.push_back("-" + std::to_string(cid));
		return 0;
	}

	void SetUp() override { net_test_setup(); }
	// BanTexts also calls this by hand between its rounds, so it must work in the middle of a
	// test.
	void TearDown() override
	{
		for(NET_CLIENT *client : clients)
			netclient_close(client);
		netserver_close(server);
	}

	void open(int max_clients)
	{
		server = net_test_server(max_clients, &server_addr);
		ASSERT_TRUE(server);
		netserver_set_callbacks(server, on_new, on_del, this);
	}

	NET_CLIENT *add_client()
	{
		// The client is listed before it connects, so TearDown closes it even when the connect
		// fails. Only the handshake's start happens here; the caller has to pump.
		NET_CLIENT *client = net_test_client();
		clients.push_back(client);
		EXPECT_EQ(netclient_connect(client, &server_addr), 0);
		return client;
	}

	// One round: clients first, then the server, so an answer the server gives now is seen by a
	// client in the next round. Chunks that reach clients are thrown away, so a test that checks
	// them needs its own loop.
	void pump()
	{
		for(NET_CLIENT *client : clients)
		{
			netclient_update(client);
			NET_CHUNK chunk;
			while(netclient_recv(client, &chunk))
			{
			}
		}
		netserver_update(server);
		NET_CHUNK chunk;
		while(netserver_recv(server, &chunk))
			received.push_back(std::to_string(chunk.client_id) + ":" + std::string((const char *)chunk.data, chunk.data_size));
	}

	// Tests the condition after each pump, about once a millisecond, and gives up with false after
	// some three seconds.
	bool pump_until(const std::function<bool()> &done)
	{
		return net_test_until([&] {
			pump();
			return done();
		});
	}

	// connects and sends one chunk so that the server's side goes online too
	NET_CLIENT *add_online_client()
	{
		NET_CLIENT *client = add_client();
		EXPECT_TRUE(pump_until([&] { return netclient_state(client) == NETSTATE_ONLINE; }));
		NET_CHUNK chunk = {0, server_addr, NETSENDFLAG_VITAL | NETSENDFLAG_FLUSH, 2, "hi"};
		EXPECT_EQ(netclient_send(client, &chunk), 0);
		// Taken after the send but still before any pump, so the new chunk cannot be counted yet.
		size_t before = received.size();
		EXPECT_TRUE(pump_until([&] { return received.size() > before; }));
		return client;
	}

	// the client's error text once its connection has ended
	std::string refusal(NET_CLIENT *client)
	{
		// The error text is the reason the server gave, so it is read only after the close has
		// arrived.
		EXPECT_TRUE(pump_until([&] { return netclient_state(client) == NETSTATE_OFFLINE; }));
		return netclient_error_string(client);
	}

	// Clears the record of recent refusals, so that the next refused connect is answered again at
	// once.
	void forget_replies() { memset(server->reply_limit, 0, sizeof(server->reply_limit)); }

	NET_ADDRESS slot_addr(int cid)
	{
		NET_ADDRESS addr;
		EXPECT_EQ(netserver_client_addr(server, cid, &addr), 1);
		return addr;
	}
};

// Starts from a loopback address to get the type and the zeroed remainder, then replaces the four
// bytes. Port 0 suits bans on a whole host.
NET_ADDRESS ipv4(int a, int b, int c, int d, int port = 0)
{
	NET_ADDRESS addr = net_test_addr(port);
	addr.ip[0] = (unsigned char)a;
	addr.ip[1] = (unsigned char)b;
	addr.ip[2] = (unsigned char)c;
	addr.ip[3] = (unsigned char)d;
	return addr;
}

} // namespace

TEST_F(NetServer, SlotsAndServerFull)
{
	open(4);
	EXPECT_EQ(netserver_max_clients(server), 4);
	// Each client is fully online before the next one starts, which fixes the slot order as 0, 1,
	// 2, 3.
	for(int i = 0; i < 4; i++)
		add_online_client();
	EXPECT_EQ(events, (std::vector<std::string>{"+0", "+1", "+2", "+3"}));

	NET_CLIENT *fifth = add_client();
	// All four peers have answered, so none gives way. The event list below has no "+4" because a
	// refused connect never reaches the callbacks.
	EXPECT_EQ(refusal(fifth), "server is full");

	// the lowest free slot goes to the next one
	netserver_drop(server, 1, "make room");
	EXPECT_TRUE(test_capture().logged_contains("[net_server]: client dropped. cid=1 ip=127.0.0.1 reason=\"make room\""));
	EXPECT_EQ(refusal(clients[1]), "make room");
	add_online_client();
	EXPECT_EQ(events, (std::vector<std::string>{"+0", "+1", "+2", "+3", "-1", "+1"}));
}

TEST_F(NetServer, RepeatedConnectIsIgnored)
{
	open(16);
	NET_ADDRESS raw_addr;
	// A bare socket has no connection logic, so it can repeat a connect from one and the same
	// address.
	NETSOCKET raw = net_test_socket(&raw_addr);
	for(int i = 0; i < 3; i++)
		send_controlmsg(raw, &server_addr, 0, NET_CTRLMSG_CONNECT, nullptr, 0);
	// Lets all three datagrams arrive, since a single pump has to take them together.
	thread_sleep(5);
	pump();
	EXPECT_EQ(events, std::vector<std::string>{"+0"});
	EXPECT_TRUE(netaddr_equal(&raw_addr, &server->slots[0].peeraddr));
	unsigned char buffer[NET_MAX_PACKETSIZE];
	// Three header bytes and the message byte make 4.
	EXPECT_EQ(net_test_recv(raw, buffer, sizeof(buffer)), 4); // one connect-accept
	EXPECT_EQ(net_test_recv(raw, buffer, sizeof(buffer), nullptr, 20), -1);
	net_udp_close(raw);

	// a second client on the same host has another port and its own slot
	add_online_client();
	EXPECT_EQ(events, (std::vector<std::string>{"+0", "+1"}));
}

// Forged connects take slots that no peer ever answers for: a real
// connect gets the oldest of them; slots whose peer answered stay.
TEST_F(NetServer, UnansweredConnectsGiveWayToNewOnes)
{
	open(3);
	NET_ADDRESS forged_addr[2];
	NETSOCKET forged[2];
	for(int i = 0; i < 2; i++)
	{
		// A sleep and a pump per connect give the two slots different ages, so slot 0 is clearly
		// the oldest.
		forged[i] = net_test_socket(&forged_addr[i]);
		send_controlmsg(forged[i], &server_addr, 0, NET_CTRLMSG_CONNECT, nullptr, 0);
		thread_sleep(2);
		pump();
	}
	// a real client still handshaking, and the last free slot
	NET_CLIENT *waiting = add_client();
	// This client never sends a chunk, yet its slot has to survive the takeovers below.
	ASSERT_TRUE(pump_until([&] { return netclient_state(waiting) == NETSTATE_ONLINE; }));
	EXPECT_EQ(events, (std::vector<std::string>{"+0", "+1", "+2"}));

	NET_CLIENT *first = add_online_client();
	// The old holder's "-0" comes before the new "+0", so the callbacks never see one slot held
	// twice.
	EXPECT_EQ(events, (std::vector<std::string>{"+0", "+1", "+2", "-0", "+0"}));
	EXPECT_TRUE(test_capture().logged_contains("[net_server]: slot given to a new connect. cid=0 ip=127.0.0.1 never answered"));
	unsigned char buffer[NET_MAX_PACKETSIZE];
	EXPECT_EQ(net_test_recv(forged[0], buffer, sizeof(buffer)), 4); // its connect-accept
	int size = net_test_recv(forged[0], buffer, sizeof(buffer));
	// The displaced peer reads the same text as a refused one, queued behind its connect-accept.
	EXPECT_EQ(net_test_close_reason(buffer, size), "server is full");

	NET_CLIENT *second = add_online_client();
	EXPECT_EQ(events.back(), "+1");

	// nobody left to make way: the next connect, forged or real, is refused
	forget_replies();
	send_controlmsg(forged[0], &server_addr, 0, NET_CTRLMSG_CONNECT, nullptr, 0);
	NET_CLIENT *late = add_client();
	EXPECT_EQ(refusal(late), "server is full");
	// Three joins, then "-0", "+0", "-1" and "+1" make seven; the two refused connects add
	// nothing.
	EXPECT_EQ(events.size(), 7u);
	for(NET_CLIENT *c : {waiting, first, second})
		EXPECT_EQ(netclient_state(c), NETSTATE_ONLINE);
	for(NETSOCKET s : forged)
		net_udp_close(s);
}

TEST_F(NetServer, SeventeenthClientIsRefused)
{
	open(16);
	for(int i = 0; i < MAX_CLIENTS; i++)
		add_client();
	// The handshakes run side by side here, so nothing may be assumed about which client got which
	// slot.
	ASSERT_TRUE(pump_until([&] {
		return std::all_of(clients.begin(), clients.end(), [](NET_CLIENT *c) { return netclient_state(c) == NETSTATE_ONLINE; });
	}));
	NET_CLIENT *last = add_client();
	EXPECT_EQ(refusal(last), "server is full");
	EXPECT_EQ(events.size(), 16u);
	for(int i = 0; i < MAX_CLIENTS; i++)
		EXPECT_EQ(netclient_state(clients[i]), NETSTATE_ONLINE);
}

// The two texts round differently: 90 seconds is 1 whole minute in the drop text but 2 minutes,
// rounded up, in the reply to a later connect.
TEST_F(NetServer, BanTexts)
{
	struct CASE
	{
		// 0 stands for a ban without end.
		int seconds;
		const char *drop_text;
		const char *reply_text;
	};
	const CASE cases[] = {
		{90, "you have been banned for 1 minutes", "banned for 2 minutes"},
		{600, "you have been banned for 10 minutes", "banned for 10 minutes"},
		{0, "you have been banned for life", "banned for life"},
	};
	for(const CASE &c : cases)
	{
		// Each round needs a new server, as the ban from the round before would refuse its client.
		open(16);
		NET_CLIENT *client = add_online_client();
		ASSERT_EQ(netserver_ban_add(server, c.seconds, slot_addr(0)), 0);
		// Checked without a pump in between: adding the ban drops the client within the call.
		EXPECT_EQ(events, (std::vector<std::string>{"+0", "-0"}));
		EXPECT_EQ(refusal(client), c.drop_text);

		ASSERT_EQ(netclient_connect(client, &server_addr), 0);
		EXPECT_EQ(refusal(client), c.reply_text);
		// The banned reconnect is turned away before it gets a slot, so the count stays at 2.
		EXPECT_EQ(events.size(), 2u);

		TearDown();
		// These clients are closed already; left in the list they would be closed again.
		clients.clear();
		events.clear();
	}
	// The last round's server is closed too, and the fixture's own TearDown still follows.
	server = nullptr;
}

TEST_F(NetServer, BanInTheLastMinuteAndExpiry)
{
	open(16);
	// Not made by add_client, because the ban has to be in place before the connect.
	NET_CLIENT *client = net_test_client();
	clients.push_back(client);
	ASSERT_EQ(netserver_ban_add(server, 90, net_test_addr(0)), 0);
	// another ban on the same address only changes its expiry
	ASSERT_EQ(netserver_ban_add(server, 30, net_test_addr(5555)), 0);
	EXPECT_EQ(netserver_ban_num(server), 1);

	ASSERT_EQ(netclient_connect(client, &server_addr), 0);
	// Under 30 seconds remain, which rounds up to one minute.
	EXPECT_EQ(refusal(client), "banned for 1 minute");

	// expired since the last update: never "banned for 71582788 minutes"
	server->banpool_firstused->info.expires = time_timestamp() - 1;
	forget_replies();
	ASSERT_EQ(netclient_connect(client, &server_addr), 0);
	EXPECT_TRUE(pump_until([&] { return netclient_state(client) == NETSTATE_ONLINE; }));
	EXPECT_EQ(netserver_ban_num(server), 0);
	EXPECT_TRUE(test_capture().logged_contains("[netserver]: removing ban on 127.0.0.1"));

	// Nobody connects from this address, so the update alone has to remove the expired ban. The
	// table was empty before, which makes the first used entry this one.
	ASSERT_EQ(netserver_ban_add(server, 60, ipv4(10, 0, 0, 1)), 0);
	server->banpool_firstused->info.expires = time_timestamp() - 1;
	netserver_update(server);
	EXPECT_EQ(netserver_ban_num(server), 0);
}

TEST_F(NetServer, BanTable)
{
	open(16);
	// 10.0.0.1 and 10.0.1.0 share a hash chain
	ASSERT_EQ(netserver_ban_add(server, 600, ipv4(10, 0, 0, 1)), 0);
	ASSERT_EQ(netserver_ban_add(server, 0, ipv4(10, 0, 1, 0)), 0);
	ASSERT_EQ(netserver_ban_add(server, 60, ipv4(10, 0, 0, 2)), 0);
	ASSERT_EQ(netserver_ban_add(server, 600, ipv4(10, 0, 0, 3)), 0);

	// ordered by expiry, equal expiries by age, life bans last
	NET_BAN_INFO info;
	// Last address bytes: .2 has 60 seconds, .1 and .3 have 600 each with .1 added first. If the
	// clock ticks between those two adds, the order is the same.
	const int order[] = {2, 1, 3};
	for(int i = 0; i < 3; i++)
	{
		ASSERT_EQ(netserver_ban_get(server, i, &info), 1);
		EXPECT_EQ(info.addr.ip[3], order[i]);
		EXPECT_EQ(info.addr.port, 0);
	}
	ASSERT_EQ(netserver_ban_get(server, 3, &info), 1);
	EXPECT_EQ(info.expires, NET_BAN_LIFE);
	// One past the end and a negative index both return 0.
	EXPECT_EQ(netserver_ban_get(server, 4, &info), 0);
	EXPECT_EQ(netserver_ban_get(server, -1, &info), 0);

	// removal matches exactly, port included
	EXPECT_EQ(netserver_ban_remove(server, ipv4(10, 0, 0, 1, 8303)), -1);
	EXPECT_EQ(netserver_ban_remove(server, ipv4(10, 0, 0, 1)), 0);
	EXPECT_EQ(netserver_ban_remove(server, ipv4(10, 0, 0, 1)), -1);
	EXPECT_EQ(netserver_ban_num(server), 3);
	EXPECT_EQ(netserver_ban_remove(server, ipv4(10, 0, 1, 0)), 0);
	EXPECT_EQ(netserver_ban_num(server), 2);

	// the pool holds 1024 bans
	for(int i = 2; i < NET_BAN_POOLSIZE; i++)
		ASSERT_EQ(netserver_ban_add(server, 600, ipv4(11, 0, i >> 8, i & 0xff)), 0);
	// Two bans were left, and i from 2 to 1023 adds 1022 more, making 1024. The last two bytes
	// carry i, so 300 becomes 11.0.1.44.
	EXPECT_EQ(netserver_ban_num(server), NET_BAN_POOLSIZE);
	EXPECT_EQ(netserver_ban_add(server, 600, ipv4(12, 0, 0, 0)), -1);
	// An address already in the table needs no new entry, so this works even with the pool full.
	EXPECT_EQ(netserver_ban_add(server, 900, ipv4(10, 0, 0, 2)), 0);
	EXPECT_EQ(netserver_ban_add(server, -5, ipv4(12, 0, 0, 0)), -1);
	EXPECT_TRUE(events.empty());
}

TEST_F(NetServer, RefusalRepliesAreRateLimited)
{
	open(16);
	// Port 0 bans the whole host, so it also covers the raw socket's random port.
	ASSERT_EQ(netserver_ban_add(server, 0, net_test_addr(0)), 0);
	NET_ADDRESS raw_addr;
	NETSOCKET raw = net_test_socket(&raw_addr);
	for(int i = 0; i < 20; i++)
	{
		send_controlmsg(raw, &server_addr, 0, NET_CTRLMSG_CONNECT, nullptr, 0);
		// A bare three-byte header that asks for a resend, with the flags in the high half of the
		// first byte. Together with the connects, 40 datagrams wait for one pump.
		unsigned char resend_request[] = {NET_PACKETFLAG_RESEND << 4, 0, 0};
		net_udp_send(raw, &server_addr, resend_request, 3);
	}
	thread_sleep(5);
	pump();
	unsigned char buffer[NET_MAX_PACKETSIZE];
	int bytes = net_test_recv(raw, buffer, sizeof(buffer));
	EXPECT_EQ(net_test_close_reason(buffer, bytes), "banned for life");
	EXPECT_EQ(net_test_recv(raw, buffer, sizeof(buffer), nullptr, 20), -1);
	net_udp_close(raw);
	// the operator reads who was refused, once for the whole burst
	EXPECT_EQ(test_capture().count_logged("[netserver]: refused 127.0.0.1:"), 1);
	EXPECT_TRUE(test_capture().logged_contains(": banned for life"));
}

TEST_F(NetServer, ChunkLimitsAndBadDatagrams)
{
	open(16);
	NET_CLIENT *client = add_online_client();
	// Backs every size tried below, up to NET_MAX_PAYLOAD itself.
	std::string big(NET_MAX_PAYLOAD, 'c');

	NET_CHUNK chunk = {0, server_addr, NETSENDFLAG_VITAL | NETSENDFLAG_FLUSH, NET_MAX_CHUNKSIZE, big.data()};
	EXPECT_EQ(netserver_send(server, &chunk), 0);
	chunk.data_size = NET_MAX_CHUNKSIZE + 1;
	EXPECT_EQ(netserver_send(server, &chunk), -1);
	EXPECT_TRUE(test_capture().logged_contains("[netserver]: packet payload too big. 1024. dropping packet"));
	EXPECT_EQ(netclient_send(client, &chunk), -1);
	EXPECT_TRUE(test_capture().logged_contains("[netclient]: chunk payload too big. 1024. dropping chunk"));

	NET_CHUNK connless = {-1, server_addr, NETSENDFLAG_CONNLESS, NET_MAX_CONNLESS_SIZE, big.data()};
	EXPECT_EQ(netclient_send(client, &connless), 0);
	connless.data_size = NET_MAX_PAYLOAD;
	EXPECT_EQ(netclient_send(client, &connless), -1);
	EXPECT_EQ(netserver_send(server, &connless), -1);

	// sends to a slot nobody holds fail
	chunk.client_id = 5;
	// Back to a legal size, so that the empty slot is what makes the send fail.
	chunk.data_size = 1;
	EXPECT_EQ(netserver_send(server, &chunk), -1);

	// a datagram longer than any packet is dropped, not cut and taken
	NET_ADDRESS raw_addr;
	NETSOCKET raw = net_test_socket(&raw_addr);
	// Read as 1057 bytes, one more than the largest packet, which is how the excess shows in the
	// log.
	std::vector<unsigned char> huge(1200, 0xff);
	net_udp_send(raw, &server_addr, huge.data(), (int)huge.size());
	net_udp_close(raw);

	// the client gets the 1023-byte chunk, the server the connectionless one
	int sizes_seen = 0;
	// Bit 1 marks the client's chunk and bit 2 the server's, so 3 means both came. pump() would
	// have discarded the first.
	ASSERT_TRUE(net_test_until([&] {
		netclient_update(client);
		NET_CHUNK in;
		while(netclient_recv(client, &in))
			sizes_seen |= in.data_size == NET_MAX_CHUNKSIZE ? 1 : 0;
		while(netserver_recv(server, &in))
			sizes_seen |= in.client_id == -1 && in.data_size == NET_MAX_CONNLESS_SIZE ? 2 : 0;
		return sizes_seen == 3;
	}));
	EXPECT_TRUE(test_capture().logged_contains("[]: packet too small, 1057"));
	EXPECT_TRUE(test_capture().logged_contains("[netserver]: dropped packet from 127.0.0.1:"));
	EXPECT_TRUE(test_capture().logged_contains(": packet too big"));
}

TEST_F(NetServer, FullResendBufferDropsTheClient)
{
	open(16);
	NET_CLIENT *client = add_online_client();
	std::string big(1000, 'x');
	NET_CHUNK chunk = {0, server_addr, NETSENDFLAG_VITAL | NETSENDFLAG_FLUSH, (int)big.size(), big.data()};
	int sent = 0;
	// Nothing is pumped, so the client acknowledges nothing and unacknowledged chunks pile up
	// until a send fails. The limit of 100 keeps the loop finite.
	while(netserver_send(server, &chunk) == 0)
		ASSERT_LT(++sent, 100);
	// The failing send itself dropped the client; no update ran in between.
	EXPECT_EQ(events, (std::vector<std::string>{"+0", "-0"}));
	EXPECT_TRUE(test_capture().logged_contains("client dropped. cid=0 ip=127.0.0.1 reason=\"error sending data\""));
	// The client is told something else than the server logs for the same drop.
	EXPECT_EQ(refusal(client), "too weak connection (out of buffer)");
	EXPECT_EQ(netserver_send(server, &chunk), -1);
}

TEST_F(NetServer, ChunksOfADroppedClientStopAtTheDrop)
{
	open(16);
	NET_CLIENT *client = add_online_client();
	// Sent without the flush flag, so the three wait for the flush below and travel together.
	for(const char *text : {"one", "two", "three"})
	{
		NET_CHUNK chunk = {0, server_addr, NETSENDFLAG_VITAL, 3, text};
		ASSERT_EQ(netclient_send(client, &chunk), 0);
	}
	netclient_flush(client);

	NET_CHUNK in;
	// Stops at the first chunk, leaving "two" and "three" still to be fetched.
	ASSERT_TRUE(net_test_until([&] { return netserver_recv(server, &in) == 1; }));
	EXPECT_EQ(std::string((const char *)in.data, in.data_size), "one");
	netserver_drop(server, 0, "bad message");
	// The pending chunks belong to a connection that has ended and must not reach the caller.
	EXPECT_EQ(netserver_recv(server, &in), 0);
}
