/* In-process tests of the server engine's pure parts: names, the masking of
 * logged remote-console lines, password comparison, the snapshot id pool
 * and the browser-reply limits. */
#include <engine/packer.h>
#include <engine/server/es_server.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

static std::string trimmed(const char *name)
{
	char out[64];
	server_trim_name(name, out, sizeof(out));
	return out;
}

TEST(ServerNames, Trim)
{
	struct
	{
		const char *in;
		const char *out;
	} cases[] = {
		{"mox", "mox"},
		{"   mox  ", "mox"},
		{"\t\x01mox\x02", "mox"},
		{"\xc3\xa9mox\xc3\xa9", "mox"}, /* bytes from 128 up count as blanks at the ends */
		{"m\xc3\xa9x", "m\xc3\xa9x"}, /* but stay inside */
		{"a b", "a b"},
		{"123456789012345678901234567890", "123456789012345678901234"},
		{"12345678901234567890123   x", "12345678901234567890123"},
		{"", ""},
		{"    ", ""},
	};
	for(auto &c : cases)
		EXPECT_EQ(trimmed(c.in), c.out) << "input '" << c.in << "'";
}

class ServerSlots : public ::testing::Test
{
protected:
	void SetUp() override { server_state_reset(); }
	void TearDown() override { server_state_reset(); }
};

TEST_F(ServerSlots, UniqueNames)
{
	for(int i = 0; i < 4; i++)
		server_slot_set_up(i, i == 3 ? SRVCLIENT_STATE_CONNECTING : SRVCLIENT_STATE_INGAME, "");
	server_setclientname(0, "mox");
	server_setclientname(1, "mox");
	server_setclientname(2, "mox");
	EXPECT_STREQ(server_clientname(0), "mox");
	EXPECT_STREQ(server_clientname(1), "(1)mox");
	EXPECT_STREQ(server_clientname(2), "(2)mox");

	/* a slot that is not ready gets no name and is not asked for one */
	server_setclientname(3, "mox");
	EXPECT_STREQ(server_clientname(3), "(invalid client)");
	EXPECT_STREQ(srv.run.clients[3].name, "");

	/* renaming to one's own name keeps it */
	server_setclientname(1, "(1)mox");
	EXPECT_STREQ(server_clientname(1), "(1)mox");
	/* the number goes in front of the name as wanted, before trimming */
	server_setclientname(1, " mox ");
	EXPECT_STREQ(server_clientname(1), "(1) mox");

	/* nothing left after trimming: the bare number */
	server_setclientname(0, "   ");
	EXPECT_STREQ(server_clientname(0), "(1)");
	server_setclientname(1, "");
	EXPECT_STREQ(server_clientname(1), "(2)");
	server_setclientname(0, nullptr);
	EXPECT_STREQ(server_clientname(0), "(1)");
}

TEST_F(ServerSlots, ClientIdsAreChecked)
{
	server_slot_set_up(5, SRVCLIENT_STATE_CONNECTING, "");
	char ip[32] = "untouched";
	server_getip(5, ip);
	EXPECT_STREQ(ip, "");
	for(int id : {-1, 16, 1000, -100000})
	{
		EXPECT_STREQ(server_clientname(id), "(invalid client)");
		EXPECT_EQ(server_latestinput(id), nullptr);
		str_copy(ip, "untouched", sizeof(ip));
		server_getip(id, ip);
		EXPECT_STREQ(ip, "");
		server_setclientname(id, "x");
		server_setclientscore(id, 5);
		server_kick(id, "x");
	}
	EXPECT_EQ(server_latestinput(5), nullptr);
}

TEST_F(ServerSlots, SendNeedsAFinishedMessage)
{
	msg_pack_start_system(SYSMSG_PING, 0);
	EXPECT_EQ(server_send_msg(-1), -1); /* started, not finished */
	msg_pack_end();
	EXPECT_EQ(server_send_msg(-1), 0); /* nobody in the game to send it to */
	EXPECT_EQ(server_send_msg(3), -1); /* not a connected slot */
	EXPECT_EQ(server_send_msg(16), -1);
}

TEST(ServerBrowseInfo, ProgressionClamped)
{
	struct
	{
		int in, out;
	} cases[] = {{-5, -1}, {-1, -1}, {0, 0}, {100, 100}, {101, 100}, {1 << 30, 100}};
	for(auto &c : cases)
	{
		server_setbrowseinfo("a game type longer than sixteen", c.in);
		EXPECT_EQ(srv.run.browse_progression, c.out);
		EXPECT_STREQ(srv.run.browse_gametype, "a game type lon");
	}
}

static std::string masked(const char *line)
{
	char out[2048];
	server_mask_rcon_line(line, out, sizeof(out));
	return out;
}

TEST(ServerRcon, LoggedLineMasksPasswords)
{
	struct
	{
		const char *in;
		const char *out;
	} cases[] = {
		{"status", "status"},
		{"sv_rcon_password secret", "sv_rcon_password ***"},
		{"sv_rcon_password", "sv_rcon_password"},
		{"  password   \"a b;c\"", "  password ***"},
		{"echo hi;sv_reserved_slots_pass vip; kick 3", "echo hi;sv_reserved_slots_pass ***; kick 3"},
		{"echo \"x;password y\"", "echo \"x;password y\""},
		{"password a # password b", "password *** # password b"},
		{"password \"a\\\";b\";echo c", "password ***;echo c"},
		{"sv_rcon_password2 x", "sv_rcon_password2 x"},
		{"Password x", "Password x"}, /* command lookup is case-sensitive */
	};
	for(auto &c : cases)
		EXPECT_EQ(masked(c.in), c.out) << "line '" << c.in << "'";
}

TEST(ServerRcon, PasswordCompare)
{
	EXPECT_TRUE(server_password_equal("secret", "secret"));
	EXPECT_FALSE(server_password_equal("secreT", "secret"));
	EXPECT_FALSE(server_password_equal("secret2", "secret"));
	EXPECT_FALSE(server_password_equal("secre", "secret"));
	EXPECT_FALSE(server_password_equal("", "secret"));
	EXPECT_FALSE(server_password_equal("x", ""));
	EXPECT_TRUE(server_password_equal("", ""));
	/* the wanted text repeated must not pass */
	EXPECT_FALSE(server_password_equal("abab", "ab"));
}

TEST(ServerRcon, OutputQueueKeepsOrderAndEndsWithOneCutLine)
{
	static SERVER_RCON_OUTPUT out;
	server_rcon_output_clear(&out);
	EXPECT_EQ(server_rcon_output_front(&out), nullptr);

	/* lines come out in order, across the compaction of the buffer */
	const std::string long_line(MAX_RCON_LINE + 100, 'x');
	int queued = 0;
	for(int round = 0; round < 3; round++)
	{
		for(int i = 0; i < 100; i++)
			queued += server_rcon_output_push(&out, (std::to_string(round * 100 + i) + long_line).c_str());
		for(int i = 0; i < 100; i++)
		{
			ASSERT_TRUE(server_rcon_output_front(&out));
			std::string line = server_rcon_output_front(&out);
			EXPECT_EQ(line.size(), (size_t)MAX_RCON_LINE) << "cut to what a line carries";
			EXPECT_EQ(line.substr(0, std::to_string(round * 100 + i).size()), std::to_string(round * 100 + i));
			server_rcon_output_pop(&out);
		}
	}
	EXPECT_EQ(queued, 300);
	EXPECT_EQ(server_rcon_output_front(&out), nullptr);

	/* past its room the queue takes nothing more but one line saying so */
	int taken = 0;
	while(server_rcon_output_push(&out, long_line.c_str()))
		taken++;
	EXPECT_GE(taken, SERVER_RCON_QUEUE_SIZE / (MAX_RCON_LINE + 1) - 1);
	EXPECT_EQ(server_rcon_output_push(&out, "short"), 0);
	int lines = 0;
	std::string last;
	for(; server_rcon_output_front(&out); server_rcon_output_pop(&out), lines++)
		last = server_rcon_output_front(&out);
	EXPECT_EQ(lines, taken + 1);
	EXPECT_NE(last.find("output cut"), std::string::npos) << last;

	/* sent out, it takes lines again */
	EXPECT_EQ(server_rcon_output_push(&out, "short"), 1);
	EXPECT_STREQ(server_rcon_output_front(&out), "short");
}

TEST_F(ServerSlots, RconFailuresCountPerAddressAndFade)
{
	NET_ADDRESS a = {}, b = {};
	net_addr_from_str(&a, "10.1.2.3:8303");
	net_addr_from_str(&b, "10.1.2.4:8303");
	NET_ADDRESS a_other_port = a;
	a_other_port.port = 9999;
	const int64_t t0 = 1000 * time_freq();
	const int64_t forgive = SERVER_RCON_FORGIVE_SECONDS * time_freq();
	struct
	{
		const NET_ADDRESS *addr;
		int64_t at;
		int failures;
	} steps[] = {
		{&a, t0, 1},
		{&b, t0 + 1, 1}, /* another address counts apart */
		{&a_other_port, t0 + 2, 2}, /* another connection of the same host does not */
		{&a, t0 + forgive + 3, 2}, /* one forgiven after a period, then one more */
		{&a, t0 + 3 * forgive + 4, 1}, /* both forgiven after two more */
		{&b, t0 + forgive, 2}, /* b's first not quite forgiven yet */
		{&b, t0 + 2 * forgive + 1, 1}, /* and now both */
	};
	for(auto &step : steps)
		EXPECT_EQ(server_rcon_failure_at(step.addr, step.at), step.failures) << (step.at - t0) / time_freq();
	server_rcon_forget(&a);
	EXPECT_EQ(server_rcon_failure_at(&a, t0 + 3 * forgive + 5), 1);

	/* a full table gives the stalest address's place to a new one */
	for(int i = 0; i < SERVER_RCON_GUESSERS + 1; i++)
	{
		NET_ADDRESS guesser = {};
		net_addr_from_str(&guesser, ("10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)).c_str());
		EXPECT_EQ(server_rcon_failure_at(&guesser, t0 + 3 * forgive + 10 + i), 1);
	}
	EXPECT_EQ(server_rcon_failure_at(&a, t0 + 3 * forgive + 100), 1) << "a's entry made way";
}

TEST(SnapIds, ReuseDelay)
{
	int64_t t = 1000 * time_freq();
	snap_init_id();
	int a = snap_new_id_at(t);
	int b = snap_new_id_at(t);
	EXPECT_EQ(a, 0);
	EXPECT_EQ(b, 1);
	snap_free_id_at(a, t);
	/* a is waiting: the next free one is handed out */
	EXPECT_EQ(snap_new_id_at(t + 4 * time_freq()), 2);
	/* after 5 seconds the freed id comes first */
	EXPECT_EQ(snap_new_id_at(t + 5 * time_freq() + 1), a);
	EXPECT_EQ(snap_new_id_at(t + 5 * time_freq() + 1), 3);

	/* freed ids come back in the order they were freed */
	snap_free_id_at(b, t + 10 * time_freq());
	snap_free_id_at(3, t + 10 * time_freq());
	snap_timeout_ids();
	int first = snap_new_id_at(t + 10 * time_freq());
	int second = snap_new_id_at(t + 10 * time_freq());
	EXPECT_EQ(first, 3);
	EXPECT_EQ(second, b);
}

static void log_to_stderr(const char *line) { fprintf(stderr, "%s\n", line); }

TEST(SnapIdsDeathTest, Exhausted)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	static bool logging = false;
	if(!logging)
		dbg_logger(log_to_stderr);
	logging = true;
	int64_t t = 1000 * time_freq();
	EXPECT_DEATH(
		{
			snap_init_id();
			for(int i = 0; i < 16384; i++)
				snap_new_id_at(t);
			snap_free_id_at(7, t);
			snap_new_id_at(t + time_freq()); /* 7 still waits */
		},
		"id error");
	EXPECT_DEATH(
		{
			snap_init_id();
			snap_free_id_at(3, t);
		},
		"id is not alloced");
	EXPECT_DEATH(
		{
			snap_init_id();
			snap_free_id_at(-1, t);
		},
		"id is not alloced");
}

TEST(ServerBrowse, RateLimits)
{
	server_browse_reset_limits();
	int64_t t = 5000 * time_freq();
	NET_ADDRESS a = {}, b = {};
	net_addr_from_str(&a, "10.0.0.1:1234");
	net_addr_from_str(&b, "10.0.0.2:1234");

	int allowed = 0;
	for(int i = 0; i < 100; i++)
		allowed += server_browse_allow(&a, t);
	EXPECT_EQ(allowed, 20); /* the burst, then nothing */
	/* another port of the same host shares the limit */
	a.port = 999;
	EXPECT_EQ(server_browse_allow(&a, t), 0);
	/* another host is unaffected */
	EXPECT_EQ(server_browse_allow(&b, t), 1);
	/* refills at 10 a second */
	allowed = 0;
	for(int i = 0; i < 100; i++)
		allowed += server_browse_allow(&a, t + time_freq());
	EXPECT_EQ(allowed, 10);

	/* forged sources from many hosts hit the total limit */
	server_browse_reset_limits();
	allowed = 0;
	for(int i = 0; i < 5000; i++)
	{
		NET_ADDRESS forged = {};
		forged.type = ADDRESS_IPV4;
		forged.ip[0] = 11;
		forged.ip[1] = (unsigned char)(i >> 8);
		forged.ip[2] = (unsigned char)i;
		allowed += server_browse_allow(&forged, t);
	}
	EXPECT_EQ(allowed, 200);
	/* a long idle time neither overflows nor exceeds the burst */
	allowed = 0;
	for(int i = 0; i < 100; i++)
		allowed += server_browse_allow(&b, t + 1000000 * time_freq());
	EXPECT_EQ(allowed, 20);
}
