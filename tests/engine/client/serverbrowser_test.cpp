/* The server browser in-process on a driven clock: master lists and info
 * replies are handed in as received chunks, and the requests it sends land
 * on the tests' own UDP sockets on 127.0.0.1. */
#include "browser_rig.h"

#include <engine/client/ec_client.h>
#include <engine/console.h>

#include <climits>
#include <functional>

TEST(BrowserParse, InfoReplies)
{
	// The parser is handed the sender separately; info.address and address_text are built from it,
	// not from the packet.
	NET_ADDRESS from = browse_addr("127.0.0.9", 8305);
	SERVER_INFO info;
	int token;

	BROWSE_FAKE_INFO good;
	good.token = 77;
	good.name = "north hall";
	good.map = "ctf2";
	good.gametype = "CTF";
	good.flags = 1;
	good.progression = 40;
	good.max_players = 12;
	// The scores are given out of order on purpose, so that the checks below can see the parser
	// sort them.
	good.players = {{"low", -3}, {"high", 20}, {"mid", 5}};
	std::vector<unsigned char> packet = browse_info_packet(good);
	ASSERT_EQ(client_serverbrowse_parse_info(packet.data(), (int)packet.size(), &from, &info, &token), 0);
	EXPECT_EQ(token, 77);
	EXPECT_STREQ(info.version, "0.5.2");
	EXPECT_STREQ(info.name, "north hall");
	EXPECT_STREQ(info.map, "ctf2");
	EXPECT_STREQ(info.gametype, "CTF");
	EXPECT_EQ(info.flags, 1);
	EXPECT_EQ(info.progression, 40);
	EXPECT_EQ(info.num_players, 3);
	EXPECT_EQ(info.max_players, 12);
	EXPECT_STREQ(info.address_text, "127.0.0.9:8305");
	EXPECT_TRUE(netaddr_equal(&info.address, &from));
	/* highest score first */
	EXPECT_STREQ(info.players[0].name, "high");
	EXPECT_STREQ(info.players[1].name, "mid");
	EXPECT_EQ(info.players[2].score, -3);

	// 100 characters is longer than any text field of SERVER_INFO that the cases below fill with
	// it.
	std::string long_name(100, 'n');
	std::vector<std::string> seventeen_players;
	// Each player adds two texts, a name and then a score equal to the index: "p0", "0" up to
	// "p16", "16".
	for(int i = 0; i < 17; i++)
		seventeen_players.insert(seventeen_players.end(), {"p" + std::to_string(i), std::to_string(i)});

	// texts holds the reply's fields in wire order, numbers included, since these travel as text
	// too. with_token says whether the first of them is a token. check is null for the cases that
	// must be refused.
	struct CASE
	{
		const char *what;
		bool with_token;
		std::vector<std::string> texts;
		int result;
		std::function<void(const SERVER_INFO &, int)> check;
	};
	// The smallest complete reply: version, name, map, game type, flags, progression, player count
	// and maximum, with no player entries after them.
	std::vector<std::string> base = {"0.5.2", "name", "dm1", "DM", "0", "0", "0", "8"};
	// Puts other fields before or after a base list, as in {"257"} followed by base for a reply
	// with a token.
	auto texts = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
		std::vector<std::string> all = head;
		all.insert(all.end(), tail.begin(), tail.end());
		return all;
	};
	std::vector<CASE> cases = {
		{"numbers clamped", false, {"0.5.2", "n", "dm1", "DM", "-4", "99999999999999", "-2", "-1"}, 0,
			[](const SERVER_INFO &i, int t) {
				// Negative numbers become 0 and a number too large for an int stops at INT_MAX
				// instead of wrapping. The reply form without a token reports -1, which no
				// byte-sized token can equal.
				EXPECT_EQ(i.flags, 0);
				EXPECT_EQ(i.progression, INT_MAX);
				EXPECT_EQ(i.num_players, 0);
				EXPECT_EQ(i.max_players, 0);
				EXPECT_EQ(t, -1);
			}},
		{"token beyond a byte stays as it is", true, texts({"257"}, base), 0,
			[](const SERVER_INFO &, int t) { EXPECT_EQ(t, 257); }},
		{"texts cut to their fields", false, {"0.5.2-and-a-very-long-version-tail", long_name, long_name, long_name, "0", "0", "0", "8"}, 0,
			[](const SERVER_INFO &i, int) {
				// Each limit is the field's size less one for the NUL, so a version of 32 bytes
				// keeps 31 characters.
				EXPECT_EQ(strlen(i.version), 31u);
				EXPECT_EQ(strlen(i.name), 63u);
				EXPECT_EQ(strlen(i.map), 31u);
				EXPECT_EQ(strlen(i.gametype), 15u);
			}},
		{"a cut keeps whole UTF-8 characters", false,
			{"0.5.2", std::string(62, 'a') + "\xc3\xa9\xc3\xa9", "dm1", "DM", "0", "0", "0", "8"}, 0,
			[](const SERVER_INFO &i, int) { EXPECT_EQ(std::string(i.name), std::string(62, 'a')); }},
		{"control characters replaced", false, {"0.5.2", "a\tb\nc\x1b" "d\x7f", "dm1", "DM", "0", "0", "1", "8", "x\ry", "1"}, 0,
			[](const SERVER_INFO &i, int) {
				// Tab, newline, escape and 0x7f each turn into one space, so the length stays the
				// same. The literal is split after \x1b because the following d would otherwise be
				// read as another hex digit.
				EXPECT_STREQ(i.name, "a b c d ");
				EXPECT_STREQ(i.players[0].name, "x y");
			}},
		{"more than 16 players keeps 16", false, texts({"0.5.2", "n", "dm1", "DM", "0", "0", "17", "20"}, seventeen_players), 0,
			[](const SERVER_INFO &i, int) {
				// The cut comes before the sort: entries p0 to p15 are kept in packet order and
				// only then ranked by score. So p15 leads, although p16 had the highest score in
				// the packet.
				EXPECT_EQ(i.num_players, 16);
				EXPECT_STREQ(i.players[0].name, "p15");
			}},
		{"player count beyond the entries", false, {"0.5.2", "n", "dm1", "DM", "0", "0", "2", "8", "only", "1"}, -1, nullptr},
		{"score missing", false, {"0.5.2", "n", "dm1", "DM", "0", "0", "1", "8", "only"}, -1, nullptr},
		{"max players missing", false, {"0.5.2", "n", "dm1", "DM", "0", "0", "0"}, -1, nullptr},
		{"token alone", true, {"5"}, -1, nullptr},
		{"nothing after the head", false, {}, -1, nullptr},
	};
	for(const CASE &c : cases)
	{
		SCOPED_TRACE(c.what);
		std::vector<unsigned char> bytes = browse_info_packet(c.with_token, c.texts);
		EXPECT_EQ(client_serverbrowse_parse_info(bytes.data(), (int)bytes.size(), &from, &info, &token), c.result);
		// After a refusal info may hold values from an earlier case, so the fields are looked at
		// only when the parse succeeded.
		if(c.check && c.result == 0)
			c.check(info, token);
	}

	/* a last text without its NUL, and heads that are not info replies */
	std::vector<unsigned char> cut = browse_info_packet(false, base);
	// Drops the NUL that ends the "8" of the maximum, leaving a final text that runs into the end
	// of the packet.
	cut.pop_back();
	EXPECT_EQ(client_serverbrowse_parse_info(cut.data(), (int)cut.size(), &from, &info, &token), -1);
	// A head of the right length but of another packet kind.
	std::vector<unsigned char> list(SERVERBROWSE_LIST, SERVERBROWSE_LIST + 8);
	EXPECT_EQ(client_serverbrowse_parse_info(list.data(), 8, &from, &info, &token), -1);
	// One byte short of the head, although the packet behind the pointer is a good one.
	EXPECT_EQ(client_serverbrowse_parse_info(packet.data(), 7, &from, &info, &token), -1);
}

TEST_F(BrowserTest, MasterListPacingAndTimeouts)
{
	FAKE_SERVERS servers;
	ASSERT_TRUE(servers.open(12));
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	// The 4 asks for stray bytes after the last whole record, too few to make another address.
	std::vector<unsigned char> list = browse_list_packet(servers.addresses(), 4);

	/* lists from anywhere but a master's address are dropped */
	EXPECT_EQ(feed(browse_addr("127.0.0.6", MASTERSERVER_PORT), list, now), 1);
	// The first list had the right port and a wrong address, this one the reverse: both must match
	// a known master.
	EXPECT_EQ(feed(browse_addr("127.0.0.5", MASTERSERVER_PORT + 1), list, now), 1);
	EXPECT_EQ(client_serverbrowse_num(), 0);
	EXPECT_TRUE(client_test_logged("server list from 127.0.0.6:8300, which is no master server, dropped"));

	/* 8 + 12 x 6 + 4 bytes: twelve servers, the partial record ignored */
	feed(master, list, now);
	ASSERT_EQ(client_serverbrowse_num(), 12);
	// Servers count as requests from the moment they are listed, before anything has been sent to
	// them.
	EXPECT_EQ(client_serverbrowse_num_requests(), 12);
	// Until a server answers, its entry shows a 0xad byte followed by its address as the name, and
	// a latency of 999. Later tests recognise unanswered servers by that first byte.
	SERVER_INFO *first = client_serverbrowse_get(0);
	EXPECT_EQ(first->latency, 999);
	EXPECT_EQ(std::string(first->name), "\xad" + std::string(first->address_text));
	EXPECT_EQ(first->server_index, 0);
	/* listed twice, kept once */
	feed(master, list, now);
	EXPECT_EQ(client_serverbrowse_num(), 12);

	// A window of zero sends nothing but leaves the twelve waiting, so the next setting can pick
	// them up.
	config.b_max_requests = 0;
	client_serverbrowse_update_at(now);
	EXPECT_TRUE(servers.asked().empty());

	// At most five requests may be in flight, and they go out in list order. The five sent here
	// carry the time `now`, from which both latency and timeout are measured.
	config.b_max_requests = 5;
	client_serverbrowse_update_at(now);
	EXPECT_EQ(servers.asked(), std::vector<int>({0, 1, 2, 3, 4}));
	// Ten milliseconds later all five are still in flight, so there is no room for a sixth.
	client_serverbrowse_update_at(ms(10));
	EXPECT_TRUE(servers.asked().empty());

	/* two answers after 50 ms free two places in the window */
	feed(servers.peers[0]->address(), info_reply("zero"), ms(50));
	feed(servers.peers[1]->address(), info_reply("one"), ms(50));
	EXPECT_EQ(client_serverbrowse_num_requests(), 10);
	EXPECT_STREQ(find(servers.peers[0]->address())->name, "zero");
	EXPECT_EQ(find(servers.peers[0]->address())->latency, 50);
	EXPECT_EQ(find(servers.peers[0]->address())->server_index, 0);
	// Three are still in flight, so two places are open and servers 5 and 6 are stamped with 50
	// ms.
	client_serverbrowse_update_at(ms(50));
	EXPECT_EQ(servers.asked(), std::vector<int>({5, 6}));

	/* after one second 2-4 time out, 5 and 6 are still waiting */
	client_serverbrowse_update_at(ms(1001));
	EXPECT_EQ(client_serverbrowse_num_requests(), 7);
	EXPECT_EQ(servers.asked(), std::vector<int>({7, 8, 9}));
	// Now 5 and 6 reach 1001 ms and make room for the last two servers.
	client_serverbrowse_update_at(ms(1051));
	EXPECT_EQ(servers.asked(), std::vector<int>({10, 11}));
	// Servers 7 to 9 were asked at 1001 ms and 10 and 11 at 1051 ms, so every one has expired by
	// 2100 ms. The second update gives the browser a chance to ask again, which the empty asked()
	// below rules out for both.
	client_serverbrowse_update_at(ms(2100));
	client_serverbrowse_update_at(ms(3200));
	EXPECT_EQ(client_serverbrowse_num_requests(), 0);
	/* the silent ones are never asked again and keep their placeholder */
	EXPECT_TRUE(servers.asked().empty());
	SERVER_INFO *silent = find(servers.peers[2]->address());
	EXPECT_EQ(silent->latency, 999);
	EXPECT_EQ(silent->name[0], '\xad');
}

TEST_F(BrowserTest, TokensAndUnaskedSenders)
{
	FAKE_SERVERS servers;
	ASSERT_TRUE(servers.open(3));
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	feed(master, browse_list_packet(servers.addresses()), now);
	const NET_ADDRESS a = servers.peers[0]->address();
	const NET_ADDRESS b = servers.peers[1]->address();

	/* the token is the browser's own; find it the way a server would */
	int token = -1;
	// Replies with each possible byte are tried until one replaces the placeholder; the wrong
	// guesses before it must leave the entry alone. No request has gone out yet, so what counts is
	// that the sender is listed and the token fits.
	for(int t = 0; t < 256 && token < 0; t++)
	{
		feed(a, info_reply("a", t), now);
		if(strcmp(find(a)->name, "a") == 0)
			token = t;
	}
	ASSERT_GE(token, 0);

	// The first two equal the token in their low eight bits, so they catch a comparison that
	// narrows the received number to a byte. The third is the neighbouring value, wrapped from 255
	// to 0.
	for(int wrong : {token + 256, token - 256, (token + 1) & 0xff})
	{
		feed(b, info_reply("b", wrong), now);
		EXPECT_EQ(find(b)->name[0], '\xad') << wrong;
	}
	feed(b, info_reply("b", token), now);
	EXPECT_STREQ(find(b)->name, "b");

	/* unlisted senders: neither form adds a server to the internet list */
	feed(browse_addr("127.0.0.7", 8303), info_reply("stranger", token), now);
	feed(browse_addr("127.0.0.7", 8304), info_reply("stranger"), now);
	EXPECT_EQ(client_serverbrowse_num(), 3);

	/* a reply to the previous refresh's request */
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	feed(master, browse_list_packet(servers.addresses()), now);
	feed(a, info_reply("old", token), now);
	EXPECT_EQ(find(a)->name[0], '\xad');
	feed(a, info_reply("new", (token + 1) & 0xff), now);
	EXPECT_STREQ(find(a)->name, "new");

	/* results of another list's kind change nothing */
	client_serverbrowse_set(&b, BROWSESET_FAV_ADD, -1, nullptr);
	EXPECT_EQ(client_serverbrowse_num(), 3);
}

TEST_F(BrowserTest, RequestForOneAddress)
{
	FAKE_SERVERS servers;
	ASSERT_TRUE(servers.open(1));
	const NET_ADDRESS addr = servers.peers[0]->address();
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	feed(master, browse_list_packet(servers.addresses()), now);
	// This sends at once, without waiting for an update and its window, as the request found on
	// the socket right after it shows.
	client_serverbrowse_request(&addr);
	EXPECT_EQ(servers.asked(), std::vector<int>({0}));
	EXPECT_EQ(client_serverbrowse_num_requests(), 1);
	/* the answer to a request the list never stamped measures nothing */
	feed(addr, info_reply("connected"), ms(30));
	// The reply still fills in the entry and ends its wait; only the latency stays at the
	// placeholder's 999, although 30 ms have passed.
	EXPECT_STREQ(find(addr)->name, "connected");
	EXPECT_EQ(find(addr)->latency, 999);
	EXPECT_EQ(client_serverbrowse_num_requests(), 0);
}

TEST_F(BrowserTest, ListCapAndUnusableAddresses)
{
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	// A network of zero, the limited broadcast address, a multicast address and port 0 are all
	// left out. The last record is the one that can be listed.
	std::vector<NET_ADDRESS> odd = {browse_addr("0.1.2.3", 8303), browse_addr("255.255.255.255", 8303),
		browse_addr("224.0.0.1", 8303), browse_addr("127.0.0.1", 0), browse_addr("127.0.0.1", 8303)};
	feed(master, browse_list_packet(odd), now);
	EXPECT_EQ(client_serverbrowse_num(), 1);
	EXPECT_TRUE(client_test_logged("master server 127.0.0.5:8300 listed 4 unusable addresses, left out"));

	/* 171 records fill one datagram */
	int total = 0;
	// The total is tested only between packets, so the last one runs past the cap: 59 packets of
	// 171 make 10089 addresses. With the one listed above that is 10090, and the last 90 must be
	// left out.
	for(int packet = 0; total <= SERVERBROWSE_MAX_SERVERS; packet++)
	{
		std::vector<NET_ADDRESS> batch;
		// Packet number and record number form the last two octets, so no address repeats and none
		// is dropped as a duplicate.
		for(int i = 0; i < 171; i++, total++)
			batch.push_back(browse_addr(("127.1." + std::to_string(packet) + "." + std::to_string(i + 1)).c_str(), 8303));
		feed(master, browse_list_packet(batch), now);
	}
	EXPECT_EQ(client_serverbrowse_num(), SERVERBROWSE_MAX_SERVERS);
	EXPECT_TRUE(client_test_logged("server list is full (10000 servers), further servers are left out"));
	// With no window the update can sort and filter the full list without sending thousands of
	// requests.
	config.b_max_requests = 0;
	client_serverbrowse_update_at(now);
	EXPECT_EQ(client_serverbrowse_sorted_num(), SERVERBROWSE_MAX_SERVERS);
}

TEST_F(BrowserTest, FiltersAndSortOrders)
{
	FAKE_SERVERS servers;
	ASSERT_TRUE(servers.open(6));
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	feed(master, browse_list_packet(servers.addresses()), now);
	// A window larger than the six servers has all of them asked at `now`, so each reply's arrival
	// time below becomes its latency.
	config.b_max_requests = 10;
	client_serverbrowse_update_at(now);

	struct SERVER
	{
		const char *name, *map, *gametype, *version;
		int flags, progression, max_players, latency;
		std::vector<std::pair<std::string, int>> players;
	};
	// Each row is made to fail particular filters: delta has a password, no players, an unusual
	// game type and map and an old version, while echo is full and slow. The two highest-numbered
	// versions must count as compatible with each other.
	const SERVER table[] = {
		{"alpha", "dm2", "CTF", "0.5.2", 0, 10, 8, 40, {{"Zed", 1}, {"Kara", 2}, {"Mo", 3}}},
		{"bravo", "ctf1", "DM", "0.5.1", 0, 30, 8, 20, {{"Ann", 0}}},
		{"charlie", "dm1", "1", "0.5.2", 0, 20, 8, 30, {{"Bo", 0}, {"Cy", 0}}},
		{"delta", "marsh", "race", "0.4.1", 1, 0, 8, 60, {}},
		{"echo", "dm6", "DM", "0.5.2", 0, 0, 4, 500, {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}},
	};
	for(int i = 0; i < 5; i++)
	{
		BROWSE_FAKE_INFO info;
		info.name = table[i].name;
		info.map = table[i].map;
		info.gametype = table[i].gametype;
		info.version = table[i].version;
		info.flags = table[i].flags;
		info.progression = table[i].progression;
		info.max_players = table[i].max_players;
		info.players = table[i].players;
		// The arrival times are not in ascending order, which does no harm because each latency is
		// worked out from that server's own request.
		feed(servers.peers[i]->address(), browse_info_packet(info), ms(table[i].latency));
	}
	/* server 5 never answers: placeholder name, 0 of 0 players, 999 */
	EXPECT_STREQ(find(servers.peers[2]->address())->gametype, "TDM");

	const std::string silent = "\xad" + std::string(find(servers.peers[5]->address())->address_text);
	struct FILTER
	{
		const char *what;
		std::function<void()> set;
		std::vector<std::string> shown; /* by name */
	};
	// The expected names follow the table, which is alphabetical as well, with the unanswered
	// server last. That server has 0 of 0 players and 999 ms, so it fails the empty, full and ping
	// filters but passes the password one. The game type filter finds "dm" inside "TDM" too, and
	// "AR" matches charlie, the player Kara and the map marsh, whatever the case.
	const std::vector<FILTER> filters = {
		{"none", [] {}, {"alpha", "bravo", "charlie", "delta", "echo", silent}},
		{"empty", [] { config.b_filter_empty = 1; }, {"alpha", "bravo", "charlie", "echo"}},
		{"full", [] { config.b_filter_full = 1; }, {"alpha", "bravo", "charlie", "delta"}},
		{"password", [] { config.b_filter_pw = 1; }, {"alpha", "bravo", "charlie", "echo", silent}},
		{"pure game types, \"1\" read as TDM", [] { config.b_filter_pure = 1; }, {"alpha", "bravo", "charlie", "echo"}},
		{"pure maps", [] { config.b_filter_pure_map = 1; }, {"alpha", "bravo", "charlie", "echo"}},
		{"ping", [] { config.b_filter_ping = 100; }, {"alpha", "bravo", "charlie", "delta"}},
		{"compatible version", [] { config.b_filter_compatversion = 1; }, {"alpha", "bravo", "charlie", "echo"}},
		{"game type", [] { str_copy(config.b_filter_gametype, "dm", sizeof(config.b_filter_gametype)); },
			{"bravo", "charlie", "echo"}},
		{"quick search", [] { str_copy(config.b_filter_string, "AR", sizeof(config.b_filter_string)); },
			{"alpha", "charlie", "delta"}},
	};
	for(const FILTER &f : filters)
	{
		SCOPED_TRACE(f.what);
		// Every setting goes back to neutral before a row applies its own, so no row depends on
		// the one before. A ping limit of 999 still lets the unanswered server through.
		config.b_filter_empty = config.b_filter_full = config.b_filter_pw = 0;
		config.b_filter_pure = config.b_filter_pure_map = config.b_filter_compatversion = 0;
		config.b_filter_ping = 999;
		config.b_filter_string[0] = config.b_filter_gametype[0] = 0;
		config.b_sort = 0;
		config.b_sort_order = 0;
		f.set();
		/* a changed setting is seen by the next frame */
		client_serverbrowse_update_at(ms(5000));
		EXPECT_EQ(sorted_names(), f.shown);
	}
	/* the quick search says where it hit: name, a player's name, map */
	EXPECT_EQ(find(servers.peers[2]->address())->quicksearch_hit, BROWSEQUICK_SERVERNAME);
	EXPECT_EQ(find(servers.peers[0]->address())->quicksearch_hit, BROWSEQUICK_PLAYERNAME);
	EXPECT_EQ(find(servers.peers[3]->address())->quicksearch_hit, BROWSEQUICK_MAPNAME);

	config.b_filter_string[0] = 0;
	// The empty filter drops delta and the silent server, the ping limit drops echo with its 500
	// ms, and three servers remain to be ordered.
	config.b_filter_empty = 1; /* the keys below are unique among the rest */
	config.b_filter_ping = 100;
	struct ORDER
	{
		int sort, reversed;
		std::vector<std::string> names;
	};
	// Worked from the table: pings of 20, 30 and 40 ms give bravo, charlie, alpha, and maps in
	// reverse give dm2, dm1, ctf1, so alpha, charlie, bravo. Sort number 9 is no known order; it
	// must still give a steady list that can be reversed.
	const std::vector<ORDER> orders = {
		{BROWSESORT_NAME, 0, {"alpha", "bravo", "charlie"}},
		{BROWSESORT_NAME, 1, {"charlie", "bravo", "alpha"}},
		{BROWSESORT_PING, 0, {"bravo", "charlie", "alpha"}},
		{BROWSESORT_MAP, 1, {"alpha", "charlie", "bravo"}},
		{BROWSESORT_GAMETYPE, 0, {"alpha", "bravo", "charlie"}},
		{BROWSESORT_PROGRESSION, 0, {"alpha", "charlie", "bravo"}},
		{BROWSESORT_NUMPLAYERS, 0, {"bravo", "charlie", "alpha"}},
		{9, 0, {"alpha", "bravo", "charlie"}},
		{9, 1, {"charlie", "bravo", "alpha"}},
	};
	for(const ORDER &o : orders)
	{
		// The trace packs both settings into one number: 91 is sort 9 reversed.
		SCOPED_TRACE(o.sort * 10 + o.reversed);
		config.b_sort = o.sort;
		config.b_sort_order = o.reversed;
		client_serverbrowse_update_at(ms(5000));
		EXPECT_EQ(sorted_names(), o.names);
		// Each entry also stores its own place in the sorted view, which has to be renewed with
		// every new order.
		for(int i = 0; i < client_serverbrowse_sorted_num(); i++)
			EXPECT_EQ(client_serverbrowse_sorted_get(i)->sorted_index, i);
	}
	// Three servers are shown, so index 3 is the first one past the end of the sorted view. The
	// plain get below ignores the filters and ends at six.
	EXPECT_EQ(client_serverbrowse_sorted_get(3), nullptr);
	EXPECT_EQ(client_serverbrowse_sorted_get(-1), nullptr);
	EXPECT_EQ(client_serverbrowse_get(6), nullptr);

	/* a name sort puts the unanswered placeholder after every name */
	config.b_filter_empty = 0;
	config.b_filter_ping = 999;
	config.b_sort = BROWSESORT_NAME;
	config.b_sort_order = 0;
	// The 0xad byte that starts the placeholder, taken as unsigned, is higher than the ASCII
	// letters that start the answered names.
	EXPECT_EQ(sorted_names().back(), silent);
}

TEST_F(BrowserTest, Favorites)
{
	FAKE_SERVERS servers;
	ASSERT_TRUE(servers.open(3));
	std::vector<NET_ADDRESS> addrs = servers.addresses();

	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	feed(master, browse_list_packet({addrs[0]}), now);
	client_serverbrowse_addfavorite(&addrs[0]);
	EXPECT_EQ(find(addrs[0])->favorite, 1);
	/* a favourite's mark survives its info */
	feed(addrs[0], info_reply("kept"), now);
	EXPECT_EQ(find(addrs[0])->favorite, 1);
	// Addresses that are not on the current list can be favourites too. The repeated add changes
	// nothing, hence three and not four.
	client_serverbrowse_addfavorite(&addrs[1]);
	client_serverbrowse_addfavorite(&addrs[2]);
	client_serverbrowse_addfavorite(&addrs[1]);
	EXPECT_EQ(client_serverbrowse_num_favorites(), 3);

	/* removing the first keeps the others in order */
	client_serverbrowse_removefavorite(&addrs[0]);
	EXPECT_EQ(find(addrs[0])->favorite, 0);
	EXPECT_FALSE(client_serverbrowse_isfavorite(&addrs[0]));
	EXPECT_TRUE(client_serverbrowse_isfavorite(&addrs[1]));
	// Added again, the first address goes to the end, so the order is now 1, 2, 0. The indexes,
	// the requests and the saved lines below all depend on it.
	client_serverbrowse_addfavorite(&addrs[0]);

	/* the favourites list asks each of them, paced like any list */
	client_serverbrowse_refresh(BROWSETYPE_FAVORITES);
	EXPECT_EQ(client_serverbrowse_num(), 3);
	EXPECT_EQ(client_serverbrowse_num_requests(), 3);
	EXPECT_TRUE(netaddr_equal(&client_serverbrowse_get(0)->address, &addrs[1]));
	EXPECT_EQ(client_serverbrowse_get(2)->favorite, 1);
	// A master's list arriving while the favourites are shown must not mix its servers in.
	feed(master, browse_list_packet({browse_addr("127.0.0.8", 8303)}), now);
	EXPECT_EQ(client_serverbrowse_num(), 3);
	// Two places for three favourites: those in front, addresses 1 and 2, are asked first.
	config.b_max_requests = 2;
	client_serverbrowse_update_at(now);
	EXPECT_EQ(servers.asked(), std::vector<int>({1, 2}));
	feed(addrs[1], info_reply("favourite one"), ms(15));
	EXPECT_EQ(find(addrs[1])->latency, 15);

	/* saved as console lines, in order */
	ASSERT_EQ(engine_config_write_start(), 0);
	client_serverbrowse_save();
	engine_config_write_stop();
	std::vector<unsigned char> saved = read_whole_file((std::string(engine_savedir()) + "/settings.cfg").c_str());
	char expected[256];
	char a[3][32];
	for(int i = 0; i < 3; i++)
		net_addr_str(&addrs[i], a[i], sizeof(a[i]));
	str_format(expected, sizeof(expected), "add_favorite %s\nadd_favorite %s\nadd_favorite %s\n", a[1], a[2], a[0]);
	// The whole file is compared, so anything written besides the three favourites would fail here
	// too.
	EXPECT_EQ(std::string(saved.begin(), saved.end()), expected);

	/* at most 256 */
	for(int i = 0; i < 300; i++)
	{
		NET_ADDRESS extra = browse_addr("127.1.0.1", 20000 + i);
		client_serverbrowse_addfavorite(&extra);
	}
	EXPECT_EQ(client_serverbrowse_num_favorites(), 256);
	NET_ADDRESS last = browse_addr("127.1.0.1", 20000 + 252);
	NET_ADDRESS over = browse_addr("127.1.0.1", 20000 + 253);
	EXPECT_TRUE(client_serverbrowse_isfavorite(&last));
	EXPECT_FALSE(client_serverbrowse_isfavorite(&over));
}

TEST_F(BrowserTest, ClientEngineHandsOverRepliesAndFavorites)
{
	static bool registered = false;
	// The flag outlives one run of the test, so a repeat in the same process does not register the
	// commands twice.
	if(!registered)
	{
		console_init();
		client_register_commands();
		registered = true;
	}

	/* favourites come back from settings.cfg through the console command */
	console_execute_line("add_favorite 127.0.0.1:8305");
	console_execute_line("add_favorite 127.0.0.2");
	console_execute_line("add_favorite not.an.address");
	console_execute_line("add_favorite 127.0.0.1:8305");
	ASSERT_EQ(client_serverbrowse_num_favorites(), 2);
	EXPECT_TRUE(client_test_logged("'not.an.address' is not a server address"));
	ASSERT_EQ(engine_config_write_start(), 0);
	client_serverbrowse_save();
	engine_config_write_stop();
	// Cleared first, so that the two favourites found afterwards can only have come from the file.
	client_serverbrowse_clear_favorites();
	console_execute_file("settings.cfg");
	EXPECT_EQ(client_serverbrowse_num_favorites(), 2);
	NET_ADDRESS favorite = browse_addr("127.0.0.1", 8305);
	EXPECT_TRUE(client_serverbrowse_isfavorite(&favorite));

	/* the connected server's reply is the connection's too, the others only
	 * the browser's */
	FAKE_SERVERS servers;
	ASSERT_TRUE(servers.open(2));
	client_serverbrowse_refresh(BROWSETYPE_INTERNET);
	feed(master, browse_list_packet(servers.addresses()), now);
	// A connection is imitated by setting the globals directly, with no handshake. The reset has
	// to come first, or it would wipe the address set below it.
	clc_reset();
	cls.state = CLIENTSTATE_ONLINE;
	clc.server_address = servers.peers[0]->address();
	clc.has_server_address = 1;
	// Zero stands for a request that is under way; taking in the connected server's reply sets it
	// back to -1.
	clc.current_server_info_requesttime = 0;
	std::vector<unsigned char> own = info_reply("connected hall");
	std::vector<unsigned char> other = info_reply("other hall");
	// Both replies go in through client_process_packet rather than feed, so the client's own
	// routing by sender address is tested as well.
	NET_CHUNK chunk = netchunk_make_connless(&clc.server_address, own.data(), (int)own.size());
	client_process_packet(&chunk, now);
	EXPECT_STREQ(clc.current_server_info.name, "connected hall");
	EXPECT_TRUE(netaddr_equal(&clc.current_server_info.address, &clc.server_address));
	EXPECT_EQ(clc.current_server_info_requesttime, -1);
	NET_ADDRESS other_addr = servers.peers[1]->address();
	chunk = netchunk_make_connless(&other_addr, other.data(), (int)other.size());
	client_process_packet(&chunk, now);
	EXPECT_STREQ(find(other_addr)->name, "other hall");
	// The second reply reached the browser's entry, while the info kept for the connection still
	// belongs to the first server.
	EXPECT_STREQ(clc.current_server_info.name, "connected hall");
	// cls and clc are global, so they are put back to keep later tests in this process from
	// starting out online.
	cls.state = CLIENTSTATE_OFFLINE;
	clc_reset();
}
