/* Black-box tests of the remote console and the server's console
 * commands. Clients bound to 127.0.0.2 and 127.0.0.3 stand for two other
 * hosts. */
#include "blackbox.h"

#include <game/testmap.h>

#include <sys/stat.h>

// Each test starts its own server process, connects scripted clients and judges the server from
// outside: by the console lines a client receives, the reason it is dropped with, the lines the
// server logs and the files it writes. Console and log lines pile up during a test, so a check
// that must ignore earlier output first notes the current count and searches from there. Clients
// that issue commands join the game first and then log in with rcon_login, except where the
// refusal itself is tested.
TEST(ServerRcon, NoPasswordSet)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));
	client.send_rcon_auth("anything");
	ASSERT_TRUE(client.run_until([&] { return !client.rcon_lines.empty(); }, 2000));
	EXPECT_EQ(client.rcon_lines[0],
		"No rcon password set on server. Set sv_rcon_password to enable the remote console.");
	/* commands of a client that is not logged in do nothing */
	client.send_rcon("shutdown");
	// A refused shutdown gives no reply to wait for, so the server gets 300 ms to act on it before
	// the process is checked.
	client.run_for(300);
	EXPECT_TRUE(server.running());
	EXPECT_EQ(client.rcon_authed, 0);
}

TEST(ServerRcon, LoginCommandsAndMasking)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password admin"}));
	TESTCLIENT client;
	ASSERT_TRUE(connect_ingame(client, server));

	// A comparison limited to the length of what was sent would accept this beginning of the real
	// password.
	client.send_rcon_auth("admi");
	ASSERT_TRUE(client.run_until([&] { return client.has_rcon_line("Wrong password."); }, 2000));
	EXPECT_EQ(client.rcon_authed, 0);
	ASSERT_TRUE(rcon_login(client, "admin"));
	EXPECT_TRUE(client.has_rcon_line("Authentication successful. Remote console access granted."));
	// wait_line gives -1 when the line does not show up in time, so zero or more means it was
	// found.
	EXPECT_GE(server.wait_line("cid=0 authed", 1000), 0);

	EXPECT_TRUE(rcon_expect(client, "echo hello there", "hello there"));
	EXPECT_GE(server.wait_line("cid=0 rcon='echo hello there'", 1000), 0);
	/* every log line reaches the logged-in console */
	EXPECT_TRUE(rcon_expect(client, "sv_name", "Value: unnamed server"));

	/* passwords set through the remote console stay out of the log */
	size_t mark = server.num_lines();
	// Two commands in one line: masking must replace only the argument before the semicolon and
	// leave "echo done" readable, as the log check below demands.
	EXPECT_TRUE(rcon_expect(client, "sv_reserved_slots_pass topsecret1; echo done", "done"));
	EXPECT_TRUE(rcon_expect(client, "password topsecret2", "password ***"));
	EXPECT_TRUE(rcon_expect(client, "sv_rcon_password topsecret3", "sv_rcon_password ***"));
	EXPECT_GE(server.wait_line("rcon='sv_reserved_slots_pass ***; echo done'", 1000, mark), 0);
	// The three secrets share the stem "topsecret", so one search covers them all, here in the log
	// since the mark and below in everything the client received.
	EXPECT_EQ(server.count_lines("topsecret", mark), 0);
	for(const std::string &line : client.rcon_lines)
		EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;

	/* the new password holds for the next login */
	TESTCLIENT other;
	// The "password" command above changed what a client needs to join, so the newcomer must carry
	// it before it can try the console password.
	other.password = "topsecret2";
	ASSERT_TRUE(connect_ingame(other, server));
	EXPECT_TRUE(rcon_login(other, "topsecret3"));
}

/* Password variables asked for their value answer in the clear on the
   console, but not in the packet dumps of either side. */
TEST(ServerRcon, PacketDumpsHoldNoPassword)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password topsecret3", "password topsecret2",
						 "sv_reserved_slots_pass topsecret1", "dbg_lognetwork"}));
	TESTCLIENT client;
	client.password = "topsecret2";
	ASSERT_TRUE(connect_ingame(client, server));
	ASSERT_TRUE(rcon_login(client, "topsecret3"));
	// Together with the join and the login, these queries use all three passwords on the
	// connection, so the dumps have something to keep out.
	EXPECT_TRUE(rcon_expect(client, "sv_rcon_password", "Value: topsecret3"));
	EXPECT_TRUE(rcon_expect(client, "password", "Value: topsecret2"));
	EXPECT_TRUE(rcon_expect(client, "sv_reserved_slots_pass", "Value: topsecret1"));
	EXPECT_TRUE(rcon_expect(client, "echo done", "done"));

	for(const char *name : {"network_sent.dat", "network_recv.dat"})
	{
		std::vector<unsigned char> dump = read_whole_file((std::string(server.dir()) + "/.pellumbra/" + name).c_str());
		// A nearly empty dump would pass the search below without proving anything.
		EXPECT_GT(dump.size(), 1000u) << name;
		// A std::string holds zero bytes like any others, so find covers the whole dump instead of
		// stopping at the first zero.
		std::string bytes(dump.begin(), dump.end());
		EXPECT_EQ(bytes.find("topsecret"), std::string::npos) << name;
	}
}

// Notes the line count before guessing, so that the answer to an earlier guess cannot satisfy the
// wait. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
static void wrong_login(TESTCLIENT &client)
{
	size_t from = client.rcon_lines.size();
	client.send_rcon_auth("guess");
	ASSERT_TRUE(client.run_until([&] { return client.has_rcon_line("Wrong password.", from); }, 2000));
}

/* Failures count per address, whatever connection they come over: a
   reconnect buys no new guesses. */
TEST(ServerRcon, ThreeFailuresFromOneAddressBanIt)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password admin"}));
	TESTCLIENT neighbour;
	ASSERT_TRUE(neighbour.open("127.0.0.3"));
	ASSERT_TRUE(connect_ingame(neighbour, server));
	wrong_login(neighbour);

	for(int i = 0; i < 2; i++)
	{
		TESTCLIENT guesser;
		ASSERT_TRUE(guesser.open("127.0.0.2"));
		ASSERT_TRUE(connect_ingame(guesser, server));
		wrong_login(guesser);
		EXPECT_EQ(guesser.state, TESTCLIENT::STATE_INGAME);
		guesser.disconnect();
	}
	TESTCLIENT guesser;
	ASSERT_TRUE(guesser.open("127.0.0.2"));
	ASSERT_TRUE(connect_ingame(guesser, server));
	guesser.send_rcon_auth("guess");
	EXPECT_EQ(dropped_reason(guesser), "you have been banned for 5 minutes");
	EXPECT_GE(server.wait_line("failed the rcon login 3 times, banning 127.0.0.2 for 5 minutes", 1000), 0);

	TESTCLIENT again;
	ASSERT_TRUE(again.open("127.0.0.2"));
	// Plain connect, since a banned address never gets into the game. The reason is worded for a
	// newcomer, without the "you have been" sent to the client that caused the ban.
	ASSERT_TRUE(again.connect(server.address()));
	EXPECT_EQ(dropped_reason(again), "banned for 5 minutes");

	/* the other address keeps its one failure and the right password */
	neighbour.run_for(200);
	EXPECT_EQ(neighbour.state, TESTCLIENT::STATE_INGAME);
	EXPECT_TRUE(rcon_login(neighbour, "admin"));
}

/* Long answers are paced by the acknowledgements: the admin gets every
   line and stays. */
TEST(ServerRcon, LongOutputReachesTheAdminWhole)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password admin"}));
	TESTCLIENT admin;
	ASSERT_TRUE(connect_ingame(admin, server));
	ASSERT_TRUE(rcon_login(admin, "admin"));

	/* one line of many commands, many lines of output */
	const int bans = 400;
	for(int first = 0; first < bans; first += 10)
	{
		std::string line;
		for(int i = first; i < first + 10; i++)
			line += "ban 10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1) + " 5;";
		admin.send_rcon(line.c_str());
	}
	size_t from = admin.rcon_lines.size();
	admin.send_rcon("bans");
	ASSERT_TRUE(admin.run_until([&] { return admin.has_rcon_line("]: 400 ban(s)", from); }, 15000));
	// Replies to the ban commands may still arrive after the mark, so only lines in the form of
	// the listing count, with "#" and a number before the address.
	std::regex listing("#[0-9]+ 10\\.0\\.[0-9]+\\.[0-9]+ for ");
	int listed = 0;
	for(size_t i = from; i < admin.rcon_lines.size(); i++)
		listed += std::regex_search(admin.rcon_lines[i], listing);
	EXPECT_EQ(listed, bans);
	EXPECT_EQ(admin.state, TESTCLIENT::STATE_INGAME);
	EXPECT_EQ(server.count_lines("too weak connection"), 0);
}

TEST(ServerCommands, StatusKickAndBans)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password admin"}));
	TESTCLIENT admin, two, three, loading;
	admin.name = "admin";
	ASSERT_TRUE(two.open("127.0.0.2"));
	ASSERT_TRUE(three.open("127.0.0.3"));
	// The order of joining matters, because the commands below name clients by id: admin is 0, two
	// is 1, three is 2 and loading is 3.
	ASSERT_TRUE(connect_ingame(admin, server));
	ASSERT_TRUE(rcon_login(admin, "admin"));
	ASSERT_TRUE(connect_ingame(two, server));
	ASSERT_TRUE(connect_ingame(three, server));
	// With auto_download off the client stays in the loading state and holds id 3 without being in
	// the game.
	loading.auto_download = 0;
	ASSERT_TRUE(loading.connect(server.address()));
	ASSERT_TRUE(wait_state(loading, TESTCLIENT::STATE_LOADING));

	/* status lists the clients in the game only */
	size_t from = admin.rcon_lines.size();
	EXPECT_TRUE(rcon_expect(admin, "status", "id=2 addr=127.0.0.3:"));
	// The client's port is not known here, so any number without a leading zero will do; the $
	// makes the score end the line.
	EXPECT_TRUE(has_rcon_match(admin, "\\]: id=0 addr=127\\.0\\.0\\.1:[1-9][0-9]* name='admin' score=0$", from));
	EXPECT_TRUE(has_rcon_match(admin, "\\]: id=1 addr=127\\.0\\.0\\.2:[1-9][0-9]* name='test mox' score=0$", from));
	EXPECT_FALSE(admin.has_rcon_line("id=3", from));

	EXPECT_TRUE(rcon_expect(admin, "kick 9", "invalid client id"));
	EXPECT_TRUE(rcon_expect(admin, "kick -1", "invalid client id"));
	// Kick also reaches a client that status leaves out.
	admin.send_rcon("kick 3");
	EXPECT_EQ(dropped_reason(loading), "kicked by console");

	/* a ban by client id takes that client's address, not its port */
	EXPECT_TRUE(rcon_expect(admin, "ban 1", "banned 127.0.0.2:0 for 30 minutes"));
	EXPECT_EQ(dropped_reason(two), "you have been banned for 30 minutes");
	TESTCLIENT two_again;
	ASSERT_TRUE(two_again.open("127.0.0.2"));
	ASSERT_TRUE(two_again.connect(server.address()));
	EXPECT_EQ(dropped_reason(two_again), "banned for 30 minutes");
	three.run_for(200);
	EXPECT_EQ(three.state, TESTCLIENT::STATE_INGAME);

	EXPECT_TRUE(rcon_expect(admin, "ban 1.2.3.4:8303 10", "banned 1.2.3.4:0 for 10 minutes"));
	EXPECT_TRUE(rcon_expect(admin, "ban 5.6.7.8 0", "banned 5.6.7.8:0 for life"));
	// A bare number is taken as a client id, not as an address. The huge one below must fail the
	// same way instead of wrapping round to some valid id.
	EXPECT_TRUE(rcon_expect(admin, "ban 17", "invalid client id"));
	EXPECT_TRUE(rcon_expect(admin, "ban 99999999999999", "invalid client id"));
	EXPECT_TRUE(rcon_expect(admin, "ban 9.9.9.9 -3", "invalid ban time -3"));
	size_t mark = admin.rcon_lines.size();
	admin.send_rcon("ban nonsense");
	EXPECT_TRUE(rcon_expect(admin, "bans", "3 ban(s)"));
	EXPECT_FALSE(admin.has_rcon_line("banned", mark));
	/* soonest expiry first, the time left in whole minutes and seconds */
	EXPECT_TRUE(has_rcon_match(admin, "\\]: #0 1\\.2\\.3\\.4 for (9 minutes and [1-5]?[0-9]|10 minutes and 0) seconds$", mark));
	// Listed two seconds after the ban, 30 minutes read "29 minutes and 58"; listed at once, they
	// may still read "30 minutes and 0".
	EXPECT_TRUE(has_rcon_match(admin, "\\]: #1 127\\.0\\.0\\.2 for (29 minutes and [1-5]?[0-9]|30 minutes and 0) seconds$", mark));
	EXPECT_TRUE(has_rcon_match(admin, "\\]: #2 5\\.6\\.7\\.8 for life$", mark));
	EXPECT_TRUE(has_rcon_match(admin, "\\]: 3 ban\\(s\\)$", mark));

	/* unban ignores the port like ban, and says when nothing matched */
	EXPECT_TRUE(rcon_expect(admin, "unban 1.2.3.4:8303", "removing ban on 1.2.3.4"));
	EXPECT_TRUE(rcon_expect(admin, "unban 1.2.3.4", "1.2.3.4 is not banned"));
	EXPECT_TRUE(rcon_expect(admin, "unban 1.2.3", "invalid network address"));
	EXPECT_TRUE(rcon_expect(admin, "unban 127.0.0.2", "removing ban on 127.0.0.2"));
	EXPECT_TRUE(rcon_expect(admin, "bans", "1 ban(s)"));
	TESTCLIENT two_back;
	ASSERT_TRUE(two_back.open("127.0.0.2"));
	EXPECT_TRUE(connect_ingame(two_back, server));
}

TEST(ServerCommands, RecordAndShutdown)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_rcon_password admin", "tg_items 3"}));
	TESTCLIENT admin;
	ASSERT_TRUE(connect_ingame(admin, server));
	ASSERT_TRUE(rcon_login(admin, "admin"));

	EXPECT_TRUE(rcon_expect(admin, "record ../escape", "refusing demo name '../escape'"));
	EXPECT_TRUE(rcon_expect(admin, "record a/b", "refusing demo name 'a/b'"));
	// The C++ literal stands for a single backslash, so both kinds of path separator are tried.
	EXPECT_TRUE(rcon_expect(admin, "record a\\b", "refusing demo name 'a\\b'"));
	EXPECT_TRUE(rcon_expect(admin, "record match", "Recording to"));
	admin.run_for(500);
	EXPECT_TRUE(rcon_expect(admin, "stoprecord", "Stopped recording"));
	std::string demo = std::string(server.dir()) + "/.pellumbra/demos/match.demo";
	std::vector<unsigned char> data = read_whole_file(demo.c_str());
	// The checks below read up to offset 146, where the zero after "server" lies, so a shorter
	// file must end the test here.
	ASSERT_GT(data.size(), 148u);
	// memcmp, because the eight bytes contain a zero at which a string comparison would stop.
	EXPECT_EQ(memcmp(data.data(), "PLDEMO\0\1", 8), 0);
	EXPECT_EQ(std::string((const char *)data.data() + 72), "dm1");
	EXPECT_EQ(std::string((const char *)data.data() + 140), "server");
	struct stat st;
	// From the demos directory, "../escape" would have landed here.
	EXPECT_NE(stat((std::string(server.dir()) + "/.pellumbra/escape.demo").c_str(), &st), 0);

	admin.send_rcon("shutdown");
	EXPECT_EQ(dropped_reason(admin), "server shutdown");
	EXPECT_EQ(server.wait_exit(5000), 0);
	EXPECT_GE(server.wait_line("[testgame]: shutdown", 100), 0);
	EXPECT_FALSE(server.sanitizer_report());
}
