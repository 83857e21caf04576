/* The LAN list inside two network namespaces the test makes and removes: the
 * browser in one, the servers in the other, joined by a veth pair with its
 * own addresses (198.18.18.0/24) and routes, so that the broadcast never
 * leaves them. Skipped, with the reason, where namespaces cannot be made. */
#include "browser_rig.h"

#include <sched.h>
#include <stdlib.h>

namespace {

class NETNS_PAIR
{
public:
	std::string client, servers, error;

	bool create()
	{
		std::string id = std::to_string(getpid());
		client = "pbbc" + id;
		servers = "pbbs" + id;
		const std::vector<std::string> steps = {
			"ip netns add " + client,
			"ip netns add " + servers,
			"ip link add " + client + " type veth peer name " + servers,
			"ip link set " + client + " netns " + client,
			"ip link set " + servers + " netns " + servers,
			"ip -n " + client + " addr add 198.18.18.1/24 dev " + client,
			"ip -n " + servers + " addr add 198.18.18.2/24 dev " + servers,
			"ip -n " + client + " link set " + client + " up",
			"ip -n " + servers + " link set " + servers + " up",
			"ip -n " + client + " link set lo up",
			"ip -n " + servers + " link set lo up",
			/* the limited broadcast goes where the default route points */
			"ip -n " + client + " route add default dev " + client,
			"ip -n " + servers + " route add default dev " + servers,
		};
		made = true;
		for(const std::string &step : steps)
		{
			if(system((step + " 2>/dev/null").c_str()) != 0)
			{
				error = "'" + step + "' failed";
				return false;
			}
		}
		return true;
	}

	~NETNS_PAIR()
	{
		if(!made)
			return;
		/* removing a namespace removes its end of the veth pair too */
		if(system(("ip netns del " + client + " 2>/dev/null").c_str()) != 0)
			fprintf(stderr, "namespace %s was not removed\n", client.c_str());
		if(system(("ip netns del " + servers + " 2>/dev/null").c_str()) != 0)
			fprintf(stderr, "namespace %s was not removed\n", servers.c_str());
	}

private:
	bool made = false;
};

/* Runs what the namespace should own (sockets, child processes) inside it;
 * the thread returns to its own namespace afterwards. */
bool in_netns(const std::string &name, const std::function<bool()> &what)
{
	int own = open("/proc/self/ns/net", O_RDONLY);
	int target = open(("/var/run/netns/" + name).c_str(), O_RDONLY);
	bool ok = own >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
	if(ok)
	{
		ok = what();
		if(setns(own, CLONE_NEWNET) != 0)
			abort(); /* the rest of the test must not run in there */
	}
	if(own >= 0)
		close(own);
	if(target >= 0)
		close(target);
	return ok;
}

/* A server answers before its first tick with an empty game type: ask it
 * (from inside its namespace) until the game runs. */
bool wait_game_running(UDP_PEER &probe, int port)
{
	NET_ADDRESS addr = browse_addr("127.0.0.1", port);
	for(int attempt = 0; attempt < 50; attempt++)
	{
		probe.send_connless(addr, SERVERBROWSE_OLD_GETINFO, SERVERBROWSE_HEAD_SIZE);
		unsigned char data[2048];
		NET_ADDRESS from;
		SERVER_INFO info;
		int token;
		int size = probe.recv_connless(data, sizeof(data), &from, 100);
		if(size > 0 && client_serverbrowse_parse_info(data, size, &from, &info, &token) == 0 && info.gametype[0])
			return true;
		usleep(20000);
	}
	return false;
}

} // namespace

TEST_F(BrowserTest, LanBroadcastInNetworkNamespaces)
{
	if(geteuid() != 0)
		GTEST_SKIP() << "making network namespaces needs root";
	NETNS_PAIR ns;
	if(!ns.create())
		GTEST_SKIP() << "no network namespaces here: " << ns.error;

	NET_CLIENT *lan_net = nullptr;
	ASSERT_TRUE(in_netns(ns.client, [&] { return (lan_net = netclient_open(browse_addr("0.0.0.0", 0), 0)); }));
	client_serverbrowse_init(lan_net, GAME_NETVERSION);

	SERVER_PROCESS first, second;
	const int listeners[] = {8304, 8305, 8307, 8308, 8309, 8310};
	UDP_PEER peers[6];
	ASSERT_TRUE(in_netns(ns.servers, [&] {
		bool ok = first.start(SERVER_PROCESS::server_binary(), {"sv_name \"lan one\""}, 8303) &&
			  second.start(SERVER_PROCESS::server_binary(), {"sv_name \"lan two\"", "sv_map ctf1", "sv_gametype ctf"}, 8306);
		for(int i = 0; i < 6; i++)
			ok = ok && peers[i].open("0.0.0.0", listeners[i]);
		UDP_PEER probe;
		return ok && probe.open("127.0.0.1") && wait_game_running(probe, 8303) && wait_game_running(probe, 8306);
	}));

	client_serverbrowse_refresh(BROWSETYPE_LAN);
	EXPECT_TRUE(client_serverbrowse_lan());
	/* one 9-byte request with the token on every port of the range */
	int token = -1;
	for(int i = 0; i < 6; i++)
	{
		unsigned char data[64];
		NET_ADDRESS from;
		int size = peers[i].recv_connless(data, sizeof(data), &from, 2000);
		ASSERT_EQ(size, SERVERBROWSE_HEAD_SIZE + 1) << listeners[i];
		EXPECT_EQ(memcmp(data, SERVERBROWSE_GETINFO, SERVERBROWSE_HEAD_SIZE), 0);
		if(token == -1)
			token = data[SERVERBROWSE_HEAD_SIZE];
		EXPECT_EQ(data[SERVERBROWSE_HEAD_SIZE], token);
		EXPECT_EQ(peers[i].recv_connless(data, sizeof(data), &from, 50), -1) << "a second request";
		/* an answer for the previous refresh is not taken */
		if(i == 0)
		{
			std::vector<unsigned char> stale = info_reply("stale", (token + 255) & 0xff);
			peers[i].send_connless(from, stale.data(), (int)stale.size());
		}
	}

	/* the servers answer the broadcast by themselves */
	std::swap(net, lan_net);
	int64_t end = time_get() + 3 * time_freq();
	while(time_get() < end && client_serverbrowse_num() < 2)
	{
		frame();
		usleep(2000);
	}
	for(int i = 0; i < 20; i++)
	{
		frame();
		usleep(2000);
	}
	std::swap(net, lan_net);
	config.b_sort = BROWSESORT_NAME;
	ASSERT_EQ(client_serverbrowse_sorted_num(), 2);
	const SERVER_INFO *one = client_serverbrowse_sorted_get(0);
	const SERVER_INFO *two = client_serverbrowse_sorted_get(1);
	EXPECT_STREQ(one->name, "lan one");
	EXPECT_STREQ(one->address_text, "198.18.18.2:8303");
	EXPECT_STREQ(two->name, "lan two");
	EXPECT_STREQ(two->gametype, "CTF");
	EXPECT_STREQ(two->map, "ctf1");
	EXPECT_LT(one->latency, 999);
	EXPECT_EQ(client_serverbrowse_num_requests(), 0);

	client_serverbrowse_shutdown();
	netclient_close(lan_net);
}
