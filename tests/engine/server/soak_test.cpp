/* Soak: a full server of 16 playing clients for a minute while other
 * loopback hosts flood its port with garbage datagrams, forged connects and
 * browser requests. Nobody legitimate may be dropped, every client keeps
 * getting verified snapshots, and the server neither crashes nor trips a
 * sanitizer. PELLUMBRA_SOAK_SECONDS shortens or lengthens the run. */
#include "blackbox.h"

#include <engine/serverbrowse.h>

#include <stdlib.h>

namespace {

struct RANDOM
{
	unsigned state;
	unsigned next()
	{
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return state;
	}
};

void flood(UDP_PEER &peer, const NET_ADDRESS &server, RANDOM &random)
{
	unsigned char data[1200];
	unsigned kind = random.next() % 10;
	int size;
	if(kind < 5)
	{
		/* bytes of any kind and size, also too short and too long ones */
		size = (int)(random.next() % sizeof(data));
		for(int i = 0; i < size; i++)
			data[i] = (unsigned char)random.next();
	}
	else if(kind < 7)
	{
		/* a forged connect: control packet, control message 1 */
		data[0] = 0x10;
		data[1] = 0;
		data[2] = 0;
		data[3] = 1;
		size = 4;
	}
	else if(kind < 8)
	{
		/* a connection packet with garbage chunks */
		size = 3 + (int)(random.next() % 200);
		for(int i = 0; i < size; i++)
			data[i] = (unsigned char)random.next();
		data[0] &= 0x9f; /* neither control nor connectionless */
	}
	else if(kind < 9)
	{
		/* browser and master packets, right and wrong sizes */
		memcpy(data, (random.next() & 1) ? SERVERBROWSE_GETINFO : SERVERBROWSE_FWCHECK, 8);
		size = 8 + (int)(random.next() % 3);
		data[8] = data[9] = (unsigned char)random.next();
		peer.send_connless(server, data, size);
		return;
	}
	else
	{
		/* connectionless garbage */
		size = (int)(random.next() % 1100);
		for(int i = 0; i < size; i++)
			data[i] = (unsigned char)random.next();
		peer.send_connless(server, data, size);
		return;
	}
	peer.send(server, data, size);
}

} // namespace

TEST(ServerSoak, SixteenClientsUnderFlood)
{
	int seconds = 60;
	if(getenv("PELLUMBRA_SOAK_SECONDS"))
		seconds = atoi(getenv("PELLUMBRA_SOAK_SECONDS"));

	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_max_clients 16", "tg_items 40"}));

	std::vector<TESTCLIENT *> clients;
	for(int i = 0; i < 16; i++)
	{
		TESTCLIENT *c = new TESTCLIENT();
		c->name = "soak " + std::to_string(i);
		clients.push_back(c);
		ASSERT_TRUE(c->connect(server.address()));
	}
	ASSERT_TRUE(TESTCLIENT::run_all(clients,
		[&] {
			for(TESTCLIENT *c : clients)
			{
				if(c->state != TESTCLIENT::STATE_INGAME || !c->snapshot())
					return false;
			}
			return true;
		},
		15000));

	std::vector<UDP_PEER> peers(5);
	for(size_t i = 0; i < peers.size(); i++)
		ASSERT_TRUE(peers[i].open(("127.0.0." + std::to_string(10 + i)).c_str()));
	RANDOM random = {0x2545f491u};
	NET_ADDRESS target = server.address();

	int64_t end = time_get() + time_freq() * seconds;
	int64_t next_check = time_get() + time_freq();
	std::vector<int> ticks_seen(clients.size(), -1);
	int sent = 0;
	while(time_get() < end)
	{
		for(int i = 0; i < 4; i++, sent++)
			flood(peers[random.next() % peers.size()], target, random);
		for(TESTCLIENT *c : clients)
			c->update();
		/* drain what the server answers the flooders */
		unsigned char buffer[2048];
		for(UDP_PEER &p : peers)
			while(p.recv(buffer, sizeof(buffer), nullptr, 0) >= 0)
				;
		if(time_get() >= next_check)
		{
			next_check += time_freq();
			for(size_t i = 0; i < clients.size(); i++)
			{
				ASSERT_EQ(clients[i]->state, TESTCLIENT::STATE_INGAME) << clients[i]->drop_reason;
				EXPECT_GT(clients[i]->snapshot_tick(), ticks_seen[i]) << "client " << i << " got no snapshot";
				ticks_seen[i] = clients[i]->snapshot_tick();
			}
			ASSERT_TRUE(server.running());
		}
		thread_sleep(1);
	}

	for(TESTCLIENT *c : clients)
	{
		EXPECT_EQ(c->state, TESTCLIENT::STATE_INGAME);
		EXPECT_EQ(c->snap_crc_errors, 0);
		EXPECT_EQ(c->snap_unpack_errors, 0);
		EXPECT_GT(c->snaps.size(), (size_t)(seconds * 20));
	}
	EXPECT_GT(sent, seconds * 1000);
	EXPECT_TRUE(server.running());
	EXPECT_EQ(server.count_lines("client dropped"), 0);
	EXPECT_FALSE(server.sanitizer_report());
	for(TESTCLIENT *c : clients)
		delete c;
}
