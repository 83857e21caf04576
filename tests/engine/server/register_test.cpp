/* Master registration against fake masters on 127.0.0.N:8300, named in the
 * server's masters.cfg. Tests that hold port 8300 take MASTER_PORT_LOCK first,
 * as other test programs may run at the same time. */
#include "blackbox.h"

#include <engine/mastersrv.h>
#include <engine/serverbrowse.h>

#include <string.h>
#include <unistd.h>

namespace {

/* masters.cfg naming the given addresses (numeric names resolve at once);
 * the rest of the four entries stay unusable. */
std::string masters_cfg(const std::vector<std::string> &ips)
{
	std::string text;
	for(size_t i = 0; i < 4; i++)
	{
		std::string ip = i < ips.size() ? ips[i] : "0.0.0.0";
		text += ip + " " + ip + "\n";
	}
	return text;
}

/* The next connectionless packet with that head, within the timeout. */
int expect_packet(UDP_PEER &master, const unsigned char *head, unsigned char *data, int max, NET_ADDRESS *from,
	int timeout_ms)
{
	int64_t end = time_get() + time_freq() * timeout_ms / 1000;
	while(time_get() < end)
	{
		int left = (int)((end - time_get()) * 1000 / time_freq());
		int size = master.recv_connless(data, max, from, left > 0 ? left : 1);
		if(size >= 8 && memcmp(data, head, 8) == 0)
			return size;
	}
	return -1;
}

void send_count(UDP_PEER &master, const NET_ADDRESS &server, int count)
{
	unsigned char data[10];
	memcpy(data, SERVERBROWSE_COUNT, 8);
	data[8] = (unsigned char)(count >> 8);
	data[9] = (unsigned char)count;
	master.send_connless(server, data, sizeof(data));
}

} // namespace

TEST(ServerRegister, HeartbeatsFirewallCheckAndRenewal)
{
	MASTER_PORT_LOCK lock;
	UDP_PEER master, stranger;
	ASSERT_TRUE(master.open("127.0.0.1", MASTERSERVER_PORT));
	ASSERT_TRUE(stranger.open("127.0.0.9"));
	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("masters.cfg", masters_cfg({"127.0.0.1"})));
	ASSERT_TRUE(start_testserver(server, {"sv_register 1", "sv_external_port 8303"}));

	unsigned char data[64];
	NET_ADDRESS from;
	ASSERT_EQ(expect_packet(master, SERVERBROWSE_GETCOUNT, data, sizeof(data), &from, 5000), 8);
	EXPECT_EQ(from.port, server.port());
	EXPECT_GE(server.wait_line("[register]: refreshing ip addresses", 100), 0);
	EXPECT_GE(server.wait_line("[register]: fetching server counts", 100), 0);
	send_count(master, server.address(), 5);

	ASSERT_EQ(expect_packet(master, SERVERBROWSE_HEARTBEAT, data, sizeof(data), &from, 5000), 10);
	int64_t first_beat = time_get();
	/* the external port, high byte first: 8303 is 0x20 0x6f */
	EXPECT_EQ(data[8], 0x20);
	EXPECT_EQ(data[9], 0x6f);
	EXPECT_GE(server.wait_line("choosen '127.0.0.1' as master, sending heartbeats", 1000), 0);

	master.send_connless(server.address(), SERVERBROWSE_FWCHECK, 8);
	ASSERT_EQ(expect_packet(master, SERVERBROWSE_FWRESPONSE, data, sizeof(data), &from, 2000), 8);

	/* a confirmation from a host that is not a master counts for nothing */
	stranger.send_connless(server.address(), SERVERBROWSE_FWOK, 8);
	EXPECT_EQ(server.wait_line("no firewall/nat problems detected", 500), -1);
	master.send_connless(server.address(), SERVERBROWSE_FWOK, 8);
	EXPECT_GE(server.wait_line("[register]: no firewall/nat problems detected", 2000), 0);
	EXPECT_GE(server.wait_line("[register]: server registered", 2000), 0);

	/* registered: the next heartbeat follows 15 seconds after the first */
	ASSERT_EQ(expect_packet(master, SERVERBROWSE_HEARTBEAT, data, sizeof(data), &from, 20000), 10);
	double interval = (double)(time_get() - first_beat) / time_freq();
	EXPECT_GT(interval, 14.5);
	EXPECT_LT(interval, 16.5);
	master.send_connless(server.address(), SERVERBROWSE_FWOK, 8);
	server.wait_line("no firewall", 500, server.num_lines());
	EXPECT_EQ(server.count_lines("server registered"), 1);

	/* the master reports the server unreachable */
	master.send_connless(server.address(), SERVERBROWSE_FWERROR, 8);
	EXPECT_GE(server.wait_line("ERROR: the master server reports that clients can not connect to this server.", 2000), 0);
	std::string advice = "ERROR: configure your firewall/nat to let through udp on port " + std::to_string(server.port()) + ".";
	EXPECT_GE(server.wait_line(advice.c_str(), 100), 0);
	EXPECT_FALSE(server.sanitizer_report());
}

TEST(ServerRegister, ChoosesTheMasterWithFewestServers)
{
	MASTER_PORT_LOCK lock;
	const char *ips[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
	UDP_PEER masters[4], wrong_port;
	for(int i = 0; i < 4; i++)
		ASSERT_TRUE(masters[i].open(ips[i], MASTERSERVER_PORT));
	ASSERT_TRUE(wrong_port.open("127.0.0.4"));
	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("masters.cfg", masters_cfg({ips[0], ips[1], ips[2], ips[3]})));
	ASSERT_TRUE(start_testserver(server, {"sv_register 1"}));

	unsigned char data[64];
	NET_ADDRESS from;
	for(int i = 0; i < 4; i++)
		ASSERT_EQ(expect_packet(masters[i], SERVERBROWSE_GETCOUNT, data, sizeof(data), &from, 5000), 8) << i;
	int64_t asked = time_get();
	/* the fourth master's address but another port: it matches no master,
	 * so the fourth stays unanswered (a match would make it the choice) */
	send_count(wrong_port, server.address(), 0);
	send_count(masters[0], server.address(), 5);
	send_count(masters[1], server.address(), 3);
	send_count(masters[2], server.address(), 3);
	/* the unanswered master is asked again each second */
	EXPECT_EQ(expect_packet(masters[3], SERVERBROWSE_GETCOUNT, data, sizeof(data), &from, 2000), 8);

	/* after 3 seconds the fewest among the answers wins, the lower index
	 * on a tie */
	ASSERT_EQ(expect_packet(masters[1], SERVERBROWSE_HEARTBEAT, data, sizeof(data), &from, 5000), 10);
	EXPECT_GT((double)(time_get() - asked) / time_freq(), 2.5);
	EXPECT_EQ((data[8] << 8) | data[9], server.port());
	EXPECT_GE(server.wait_line("choosen '127.0.0.2' as master", 1000), 0);
	for(int i : {0, 2, 3})
		EXPECT_EQ(expect_packet(masters[i], SERVERBROWSE_HEARTBEAT, data, sizeof(data), &from, 300), -1) << i;
}
