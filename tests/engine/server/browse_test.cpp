/* Black-box tests of the server-browser replies. */
#include "blackbox.h"

#include <engine/serverbrowse.h>

#include <string.h>

/* The texts of an info reply after its 8-byte head. */
static std::vector<std::string> reply_fields(const unsigned char *data, int size)
{
	std::vector<std::string> fields;
	std::string current;
	for(int i = SERVERBROWSE_HEAD_SIZE; i < size; i++)
	{
		if(data[i] == 0)
		{
			fields.push_back(current);
			current.clear();
		}
		else
			current += (char)data[i];
	}
	return fields;
}

static std::vector<unsigned char> getinfo(int token)
{
	std::vector<unsigned char> request(SERVERBROWSE_GETINFO, SERVERBROWSE_GETINFO + 8);
	request.push_back((unsigned char)token);
	return request;
}

TEST(ServerBrowse, InfoReplies)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server, {"sv_name \"browse me\"", "sv_max_clients 8", "sv_reserved_slots 2",
						     "sv_rcon_password admin"}));
	TESTCLIENT admin, loading;
	admin.name = "first";
	loading.name = "second";
	loading.auto_download = 0;
	ASSERT_TRUE(connect_ingame(admin, server));
	ASSERT_TRUE(loading.connect(server.address()));
	ASSERT_TRUE(wait_state(loading, TESTCLIENT::STATE_LOADING));
	ASSERT_TRUE(rcon_login(admin, "admin"));
	admin.send_rcon("tg_score 0 -9999");
	admin.run_for(200);

	UDP_PEER browser;
	ASSERT_TRUE(browser.open("127.0.0.2"));
	unsigned char reply[2048];
	NET_ADDRESS from;

	std::vector<unsigned char> request = getinfo(201);
	ASSERT_TRUE(browser.send_connless(server.address(), request.data(), (int)request.size()));
	int size = browser.recv_connless(reply, sizeof(reply), &from, 2000);
	ASSERT_GT(size, 8);
	EXPECT_EQ(memcmp(reply, SERVERBROWSE_INFO, 8), 0);
	EXPECT_EQ(from.port, server.port());
	/* token, version, name, map, game type, password, progression, players,
	 * max players, then a name and a score per client, loading ones too */
	std::vector<std::string> expected = {"201", "0.5.2", "browse me", "dm1", "test", "0", "50", "2", "6",
		"first", "-9999", "second", "0"};
	EXPECT_EQ(reply_fields(reply, size), expected);

	/* the old form has no token */
	ASSERT_TRUE(browser.send_connless(server.address(), SERVERBROWSE_OLD_GETINFO, 8));
	size = browser.recv_connless(reply, sizeof(reply), &from, 2000);
	ASSERT_GT(size, 8);
	EXPECT_EQ(memcmp(reply, SERVERBROWSE_OLD_INFO, 8), 0);
	std::vector<std::string> old(expected.begin() + 1, expected.end());
	EXPECT_EQ(reply_fields(reply, size), old);

	/* requests of the wrong length get nothing */
	request.push_back(0);
	browser.send_connless(server.address(), request.data(), (int)request.size());
	browser.send_connless(server.address(), request.data(), 7);
	browser.send_connless(server.address(), SERVERBROWSE_OLD_GETINFO, 7);
	EXPECT_EQ(browser.recv_connless(reply, sizeof(reply), &from, 500), -1);

	/* a password, the game's browse info and a full server */
	admin.send_rcon("password door");
	admin.send_rcon("tg_browseinfo ctf 300");
	admin.send_rcon("sv_reserved_slots 7");
	admin.run_for(300);
	request = getinfo(0);
	browser.send_connless(server.address(), request.data(), (int)request.size());
	size = browser.recv_connless(reply, sizeof(reply), &from, 2000);
	std::vector<std::string> fields = reply_fields(reply, size);
	ASSERT_GE(fields.size(), 9u);
	EXPECT_EQ(fields[0], "0");
	EXPECT_EQ(fields[4], "ctf");
	EXPECT_EQ(fields[5], "1");
	EXPECT_EQ(fields[6], "100");
	EXPECT_EQ(fields[7], "2");
	EXPECT_EQ(fields[8], "2"); /* never fewer than the players */
}

TEST(ServerBrowse, RepliesAreRateLimited)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_testserver(server));
	UDP_PEER flooder, browser;
	ASSERT_TRUE(flooder.open("127.0.0.4"));
	ASSERT_TRUE(browser.open("127.0.0.5"));
	std::vector<unsigned char> request = getinfo(1);
	for(int i = 0; i < 100; i++)
		flooder.send_connless(server.address(), request.data(), (int)request.size());
	unsigned char reply[2048];
	NET_ADDRESS from;
	int answered = 0;
	while(flooder.recv_connless(reply, sizeof(reply), &from, 500) > 0)
		answered++;
	EXPECT_GE(answered, 20);
	EXPECT_LE(answered, 30);

	/* another host browses as usual */
	browser.send_connless(server.address(), request.data(), (int)request.size());
	EXPECT_GT(browser.recv_connless(reply, sizeof(reply), &from, 2000), 8);
	/* and the flooder is answered again after a pause */
	thread_sleep(1000);
	flooder.send_connless(server.address(), request.data(), (int)request.size());
	EXPECT_GT(flooder.recv_connless(reply, sizeof(reply), &from, 2000), 8);
}
