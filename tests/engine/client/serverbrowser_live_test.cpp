/* The browser against the real dedicated server on 127.0.0.1, found through
 * a fake master on 127.0.0.5:8300, with the test client's players on it. */
#include "browser_rig.h"

#include <support/testclient.h>

#include <algorithm>

namespace {

/* Pumps the browser, the players and the fake master (which answers each
 * "reqt" with the listed servers) until cond holds. */
bool run_browser(BrowserTest *rig, UDP_PEER *master, const std::vector<NET_ADDRESS> &listed,
	const std::vector<TESTCLIENT *> &players, const std::function<bool()> &cond, int timeout_ms, int *list_requests)
{
	// Multiplying before dividing keeps timeouts under a second from rounding down to nothing.
	int64_t end = time_get() + time_freq() * timeout_ms / 1000;
	while(time_get() < end)
	{
		rig->frame();
		unsigned char data[64];
		NET_ADDRESS from;
		// A null master skips this block through the short circuit, so list_requests may then be
		// left as it was. The exact size comparison comes before memcmp and keeps it from reading
		// bytes that were not received.
		if(master && master->recv_connless(data, sizeof(data), &from, 1) == SERVERBROWSE_HEAD_SIZE &&
			memcmp(data, SERVERBROWSE_GETLIST, SERVERBROWSE_HEAD_SIZE) == 0)
		{
			std::vector<unsigned char> list = browse_list_packet(listed);
			master->send_connless(from, list.data(), (int)list.size());
			(*list_requests)++;
		}
		// The condition never holds, so this is a short slice of service that keeps the players'
		// connections running while the browser waits.
		TESTCLIENT::run_all(players, [] { return false; }, 2);
		if(cond())
			return true;
	}
	return false;
}

} // namespace

// The empty subclass gives the live test a suite name of its own while it inherits the whole
// fixture.
class BrowserLiveTest : public BrowserTest
{
};

TEST_F(BrowserLiveTest, ListsTheRealServerAndItsPlayers)
{
	// Declared before master_peer, so it is destroyed after that socket on every way out of the
	// test.
	MASTER_PORT_LOCK lock;
	UDP_PEER master_peer;
	ASSERT_TRUE(master_peer.open("127.0.0.5", MASTERSERVER_PORT));
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(),
		{"sv_name \"browser test hall\"", "sv_map dm2", "sv_max_clients 6"}));
	TESTCLIENT ama, bex;
	ama.name = "Ama";
	bex.name = "Bex";
	ASSERT_TRUE(ama.open() && bex.open());
	ASSERT_TRUE(ama.connect(server.address()) && bex.connect(server.address()));
	std::vector<TESTCLIENT *> players = {&ama, &bex};
	// Both players need a snapshot before the refresh, otherwise the server could still answer
	// with fewer than two.
	ASSERT_TRUE(TESTCLIENT::run_all(players,
		[&] { return ama.snapshot() && bex.snapshot(); }, 10000));

	/* the filters a player starts with */
	config.b_filter_pure = config.b_filter_pure_map = config.b_filter_compatversion = 1;
	const NET_ADDRESS addr = server.address();
	int list_requests = 0;
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	// The pure filter hides an unanswered entry, which has no game type yet, so one shown server
	// means that its info has arrived and passed all three filters.
	ASSERT_TRUE(run_browser(this, &master_peer, {addr}, players,
		[] { return client_serverbrowse_sorted_num() == 1 && client_serverbrowse_num_requests() == 0; }, 5000,
		&list_requests))
		<< "listed " << client_serverbrowse_num() << ", shown " << client_serverbrowse_sorted_num() << ", waiting "
		<< client_serverbrowse_num_requests() << ", list requests " << list_requests;
	EXPECT_EQ(list_requests, 1);
	const SERVER_INFO *info = client_serverbrowse_sorted_get(0);
	EXPECT_STREQ(info->name, "browser test hall");
	EXPECT_STREQ(info->map, "dm2");
	EXPECT_STREQ(info->gametype, "DM");
	EXPECT_STREQ(info->version, GAME_VERSION);
	EXPECT_EQ(info->num_players, 2);
	EXPECT_EQ(info->max_players, 6);
	EXPECT_EQ(info->flags, 0);
	EXPECT_GE(info->latency, 0);
	EXPECT_LT(info->latency, 999);
	// Replies are ordered by score, which fixes no order between these two, so the names are
	// sorted first.
	std::vector<std::string> names = {info->players[0].name, info->players[1].name};
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, std::vector<std::string>({"Ama", "Bex"}));

	/* as a favourite it is asked again, on its own list */
	client_serverbrowse_addfavorite(&addr);
	bex.disconnect();
	// Waiting for the server's own log line keeps the next reply from still counting Bex.
	ASSERT_GE(server.wait_line("leave player='1:Bex'", 5000), 0);
	client_serverbrowse_refresh(BROWSETYPE_FAVORITES);
	// No master is pumped here: the address must come from the favourites alone. A latency below
	// 999 tells an answer from the placeholder.
	ASSERT_TRUE(run_browser(this, nullptr, {}, {&ama},
		[&] { return client_serverbrowse_num() == 1 && client_serverbrowse_get(0)->latency < 999; }, 5000,
		&list_requests));
	info = client_serverbrowse_get(0);
	EXPECT_EQ(info->favorite, 1);
	EXPECT_EQ(info->num_players, 1);
	EXPECT_STREQ(info->players[0].name, "Ama");
	EXPECT_FALSE(server.sanitizer_report());
}
