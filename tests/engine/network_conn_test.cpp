#include "network_harness.h"

#include <memory>

namespace {

// One side of a connection between two plain sockets, fed the way an
// endpoint feeds it.
struct SIDE
{
	NETSOCKET sock;
	NET_ADDRESS addr;
	NET_CONNECTION conn;
	NET_RECVINFO recv;
	std::vector<std::string> delivered;
	int drop_next = 0; // datagrams to lose before feeding
	int datagrams = 0;

	SIDE()
	{
		sock = net_test_socket(&addr);
		conn_init(&conn, sock);
		memset(&recv, 0, sizeof(recv));
	}
	~SIDE() { net_udp_close(sock); }

	void pump()
	{
		unsigned char buffer[NET_MAX_PACKETSIZE + 1];
		NET_ADDRESS from;
		int bytes;
		while((bytes = net_udp_recv(sock, &from, buffer, sizeof(buffer))) >= 0)
		{
			datagrams++;
			if(drop_next > 0)
			{
				drop_next--;
				continue;
			}
			if(unpack_packet(buffer, bytes, &recv.data) != 0)
				continue;
			if(conn_feed(&conn, &recv.data, &from))
				recvinfo_start(&recv, &from, &conn, 0);
			NET_CHUNK chunk;
			while(recvinfo_fetch_chunk(&recv, &chunk))
				delivered.push_back(std::string((const char *)chunk.data, chunk.data_size));
		}
	}
};

struct NetConnection : ::testing::Test
{
	std::unique_ptr<SIDE> a, b;

	void SetUp() override
	{
		net_test_setup();
		a.reset(new SIDE);
		b.reset(new SIDE);
	}

	void pump_both()
	{
		thread_sleep(1);
		a->pump();
		b->pump();
	}

	// a connects to b and both go online
	void connect()
	{
		ASSERT_EQ(conn_connect(&a->conn, &b->addr), 0);
		pump_both();
		pump_both();
		ASSERT_EQ(a->conn.state, NET_CONNSTATE_ONLINE);
		ASSERT_EQ(b->conn.state, NET_CONNSTATE_PENDING);
		send(a.get(), 0, "hello");
		ASSERT_EQ(b->conn.state, NET_CONNSTATE_ONLINE);
		b->delivered.clear();
	}

	void send(SIDE *from, int flags, const std::string &text)
	{
		ASSERT_EQ(conn_queue_chunk(&from->conn, flags, (int)text.size(), text.data()), 0);
		conn_flush(&from->conn);
		pump_both();
	}

	static int resend_entries(NET_CONNECTION *conn)
	{
		int count = 0;
		for(void *item = ringbuf_first(conn->buffer); item; item = ringbuf_next(conn->buffer, item))
			count++;
		return count;
	}
};

} // namespace

TEST_F(NetConnection, HandshakeAcceptorGoesOnlineOnData)
{
	ASSERT_EQ(conn_connect(&a->conn, &b->addr), 0);
	EXPECT_EQ(a->conn.state, NET_CONNSTATE_CONNECT);
	EXPECT_EQ(conn_connect(&a->conn, &b->addr), -1);

	b->pump(); // connect arrives, connect-accept goes back
	EXPECT_EQ(b->conn.state, NET_CONNSTATE_PENDING);
	EXPECT_TRUE(netaddr_equal(&b->conn.peeraddr, &a->addr));
	thread_sleep(1);
	a->pump(); // connect-accept arrives, accept goes back
	EXPECT_EQ(a->conn.state, NET_CONNSTATE_ONLINE);
	thread_sleep(1);
	b->pump(); // an accept is no data packet
	EXPECT_EQ(b->conn.state, NET_CONNSTATE_PENDING);

	send(a.get(), NET_CHUNKFLAG_VITAL, "first");
	EXPECT_EQ(b->conn.state, NET_CONNSTATE_ONLINE);
	EXPECT_EQ(b->delivered, std::vector<std::string>{"first"});
}

TEST_F(NetConnection, SequenceNumbersAndCumulativeAck)
{
	connect();
	ASSERT_EQ(conn_queue_chunk(&a->conn, NET_CHUNKFLAG_VITAL, 1, "x"), 0);
	NET_CHUNKHEADER header;
	unpack_chunk_header(a->conn.construct.chunk_data, &header);
	EXPECT_EQ(header.sequence, 1); // the first vital chunk after a connect
	conn_flush(&a->conn);
	pump_both();
	EXPECT_EQ(resend_entries(&a->conn), 1);
	// every packet carries the ack: the peer's next one empties our ring
	send(b.get(), 0, "ack");
	EXPECT_EQ(resend_entries(&a->conn), 0);

	a->conn.sequence = 1022;
	b->conn.ack = 1022; // as if 1021 more had been exchanged
	for(const char *text : {"y", "z"})
		conn_queue_chunk(&a->conn, NET_CHUNKFLAG_VITAL, 1, text);
	EXPECT_EQ(a->conn.sequence, 0); // 1023, then 0
	conn_flush(&a->conn);
	pump_both();
	EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), b->delivered);
	EXPECT_EQ(b->conn.ack, 0);
	EXPECT_EQ(resend_entries(&a->conn), 2);
	send(b.get(), 0, "ack");
	EXPECT_EQ(resend_entries(&a->conn), 0);
}

TEST_F(NetConnection, LossIsRepairedOnRequest)
{
	connect();
	b->drop_next = 1;
	send(a.get(), NET_CHUNKFLAG_VITAL, "lost");
	send(a.get(), NET_CHUNKFLAG_VITAL, "behind");
	EXPECT_TRUE(b->delivered.empty());
	EXPECT_TRUE(b->conn.construct.flags & NET_PACKETFLAG_RESEND);

	conn_flush(&b->conn); // the request alone goes out as an empty packet
	pump_both();
	EXPECT_TRUE(a->conn.construct.num_chunks == 2);
	conn_flush(&a->conn);
	pump_both();
	EXPECT_EQ((std::vector<std::string>{"lost", "behind"}), b->delivered);

	// the ack came first, so nothing more is resent; and two requests within
	// 100 ms resend at most once
	a->conn.last_resend_time = 0;
	conn_queue_chunk(&a->conn, NET_CHUNKFLAG_VITAL, 1, "q");
	int datagrams_before = a->datagrams;
	for(int i = 0; i < 2; i++)
	{
		conn_want_resend(&b->conn);
		conn_flush(&b->conn);
		pump_both();
	}
	EXPECT_EQ(a->datagrams - datagrams_before, 2);
	EXPECT_EQ(a->conn.construct.num_chunks, 2); // "q" and its one resend
	a->conn.last_resend_time -= time_freq() / 10;
	conn_want_resend(&b->conn);
	conn_flush(&b->conn);
	pump_both();
	EXPECT_EQ(a->conn.construct.num_chunks, 3);
}

TEST_F(NetConnection, Timers)
{
	connect();
	int64_t second = time_freq();
	NET_CONNECTION *conn = &a->conn;

	// a non-vital chunk waits for the half-second flush
	conn_queue_chunk(conn, 0, 4, "flsh");
	conn_update(conn);
	EXPECT_EQ(conn->construct.num_chunks, 1);
	conn->last_send_time -= second * 6 / 10;
	conn_update(conn);
	EXPECT_EQ(conn->construct.num_chunks, 0);
	pump_both();
	EXPECT_EQ(b->delivered, std::vector<std::string>{"flsh"});

	// nothing to send: a keep-alive each second
	int before = b->datagrams;
	conn->last_send_time -= second * 11 / 10;
	conn_update(conn);
	pump_both();
	EXPECT_EQ(b->datagrams - before, 1);

	// the oldest unacked entry goes again after a second
	conn_queue_chunk(conn, NET_CHUNKFLAG_VITAL, 1, "v");
	conn_flush(conn);
	NET_RESENDENTRY *oldest = (NET_RESENDENTRY *)ringbuf_first(conn->buffer);
	oldest->last_send_time -= second * 11 / 10;
	conn_update(conn);
	ASSERT_EQ(conn->construct.num_chunks, 1);
	NET_CHUNKHEADER header;
	unpack_chunk_header(conn->construct.chunk_data, &header);
	EXPECT_EQ(header.flags, NET_CHUNKFLAG_VITAL | NET_CHUNKFLAG_RESEND);

	oldest->first_send_time -= second * 11;
	conn_update(conn);
	EXPECT_EQ(conn->state, NET_CONNSTATE_ERROR);
	EXPECT_STREQ(conn_error(conn), "too weak connection (not acked for 10 seconds)");

	b->conn.last_recv_time -= second * 11;
	conn_update(&b->conn);
	EXPECT_EQ(b->conn.state, NET_CONNSTATE_ERROR);
	EXPECT_STREQ(conn_error(&b->conn), "timeout");
}

// A lost packet with nothing vital behind it: nobody asks for a resend, so
// the timer must bring all of it, not one chunk a second until the 10 s limit.
TEST_F(NetConnection, TailLossRecoversOnTheTimer)
{
	connect();
	b->drop_next = 1;
	for(int i = 0; i < 12; i++)
		conn_queue_chunk(&a->conn, NET_CHUNKFLAG_VITAL, 1, std::string(1, (char)('a' + i)).data());
	conn_flush(&a->conn);
	pump_both();
	EXPECT_TRUE(b->delivered.empty());

	for(void *item = ringbuf_first(a->conn.buffer); item; item = ringbuf_next(a->conn.buffer, item))
		((NET_RESENDENTRY *)item)->last_send_time -= time_freq() * 11 / 10;
	conn_update(&a->conn);
	conn_flush(&a->conn);
	pump_both();
	ASSERT_EQ(b->delivered.size(), 12u);
	EXPECT_EQ(b->delivered.front(), "a");
	EXPECT_EQ(b->delivered.back(), "l");
}

TEST_F(NetConnection, HandshakeRetriesForEver)
{
	int64_t second = time_freq();
	ASSERT_EQ(conn_connect(&a->conn, &b->addr), 0);
	b->drop_next = 1;
	b->pump();
	a->conn.last_send_time -= second * 100;
	conn_update(&a->conn); // no time-out while connecting, just another connect
	EXPECT_EQ(a->conn.state, NET_CONNSTATE_CONNECT);
	b->drop_next = 0;
	a->drop_next = 1;
	thread_sleep(1);
	b->pump();
	EXPECT_EQ(b->conn.state, NET_CONNSTATE_PENDING);

	b->conn.last_send_time -= second * 6 / 10;
	conn_update(&b->conn); // connect-accept again
	thread_sleep(1);
	a->pump();
	EXPECT_EQ(a->conn.state, NET_CONNSTATE_ONLINE);
}

TEST_F(NetConnection, CloseReasons)
{
	struct CASE
	{
		const char *sent;
		std::string received;
	};
	const std::string long_reason(300, 'k');
	const CASE cases[] = {
		{"kicked", "kicked"},
		{nullptr, "no reason given"},
		{"", "no reason given"},
		{"bad\x01\x1b[31mcolour", "bad  [31mcolour"},
		{long_reason.c_str(), std::string(127, 'k')},
	};
	for(const CASE &c : cases)
	{
		a.reset(new SIDE);
		b.reset(new SIDE);
		connect();
		conn_disconnect(&a->conn, c.sent);
		EXPECT_EQ(a->conn.state, NET_CONNSTATE_OFFLINE);
		EXPECT_EQ(std::string(conn_error(&a->conn)), std::string(c.sent ? c.sent : "").substr(0, 255));
		pump_both();
		EXPECT_EQ(b->conn.state, NET_CONNSTATE_ERROR);
		EXPECT_EQ(b->conn.remote_closed, 1);
		EXPECT_EQ(conn_error(&b->conn), c.received);

		// the peer closed first: disconnecting sends nothing and keeps its text
		int before = a->datagrams;
		conn_disconnect(&b->conn, conn_error(&b->conn));
		pump_both();
		EXPECT_EQ(a->datagrams, before);
		EXPECT_EQ(conn_error(&b->conn), c.received);
	}
}

TEST_F(NetConnection, OwnErrorTextAsReason)
{
	connect();
	b->conn.last_recv_time -= time_freq() * 11;
	conn_update(&b->conn);
	ASSERT_STREQ(conn_error(&b->conn), "timeout");
	conn_disconnect(&b->conn, b->conn.error_string);
	EXPECT_STREQ(conn_error(&b->conn), "timeout");
	pump_both();
	EXPECT_STREQ(conn_error(&a->conn), "timeout");
}

TEST_F(NetConnection, FullResendBufferCloses)
{
	connect();
	std::string big(1000, 'b');
	int queued = 0;
	while(conn_queue_chunk(&a->conn, NET_CHUNKFLAG_VITAL, (int)big.size(), big.data()) == 0)
	{
		ASSERT_LT(++queued, 100);
		pump_both();
	}
	EXPECT_EQ(a->conn.state, NET_CONNSTATE_OFFLINE);
	EXPECT_STREQ(conn_error(&a->conn), "too weak connection (out of buffer)");
	pump_both();
	EXPECT_STREQ(conn_error(&b->conn), "too weak connection (out of buffer)");
}

TEST_F(NetConnection, ManySmallChunksSplitIntoPackets)
{
	connect();
	for(int i = 0; i < 600; i++)
		conn_queue_chunk(&a->conn, 0, 0, "");
	EXPECT_LE(a->conn.construct.num_chunks, NET_MAX_CHUNKS);
	conn_flush(&a->conn);
	pump_both();
	EXPECT_EQ(b->delivered.size(), 600u);
	EXPECT_EQ(b->datagrams, 3 + 3); // handshake and hello, then 255 + 255 + 90
}
