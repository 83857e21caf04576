/* The server browser's test rig: a client endpoint on 127.0.0.1 the browser
 * sends through, masters named in masters.cfg, received chunks handed in on
 * a driven clock, and fake game servers that count their info requests. */
#ifndef TESTS_ENGINE_CLIENT_BROWSER_RIG_H
#define TESTS_ENGINE_CLIENT_BROWSER_RIG_H

#include "client_test_env.h"

#include <engine/client/serverbrowser.h>
#include <engine/mastersrv.h>
#include <engine/network.h>
#include <engine/serverbrowse.h>
#include <game/protocol_data.h>
#include <support/browsepackets.h>
#include <support/serverproc.h>

#include <memory>
#include <string>
#include <vector>


class BrowserTest : public ::testing::Test
{
public:
	NET_CLIENT *net = nullptr;
	int64_t now = 0;
	const NET_ADDRESS master = browse_addr("127.0.0.5", MASTERSERVER_PORT);

	void SetUp() override
	{
		client_test_setup(client_test_name().c_str());
		static bool once = false;
		if(!once)
		{
			net_init();
			netcommon_init();
			once = true;
		}
		net = netclient_open(browse_addr("127.0.0.1", 0), 0);
		ASSERT_TRUE(net);
		client_serverbrowse_clear_favorites();
		client_serverbrowse_init(net, GAME_NETVERSION);
		use_masters({"127.0.0.5"});
		/* every filter off: each test turns on what it looks at */
		config.b_filter_pure = 0;
		config.b_filter_pure_map = 0;
		config.b_filter_compatversion = 0;
		now = 1000 * time_freq();
	}

	void TearDown() override
	{
		client_serverbrowse_shutdown();
		if(net)
			netclient_close(net);
	}

	static void use_masters(const std::vector<std::string> &ips)
	{
		std::string cfg;
		for(size_t i = 0; i < 4; i++)
		{
			std::string ip = i < ips.size() ? ips[i] : "0.0.0.0";
			cfg += ip + " " + ip + "\n";
		}
		std::string path = std::string(engine_savedir()) + "/masters.cfg";
		FILE *f = fopen(path.c_str(), "w");
		ASSERT_TRUE(f);
		fputs(cfg.c_str(), f);
		fclose(f);
		mastersrv_default();
		ASSERT_EQ(mastersrv_load(), 0);
	}

	int64_t ms(int milliseconds) const { return now + time_freq() * milliseconds / 1000; }

	int feed(const NET_ADDRESS &from, const std::vector<unsigned char> &bytes, int64_t at)
	{
		NET_CHUNK chunk = netchunk_make_connless(&from, bytes.data(), (int)bytes.size());
		return client_serverbrowse_process_packet_at(&chunk, at);
	}

	/* On the real clock: what the endpoint received into the browser, then
	 * the browser's frame. */
	void frame()
	{
		netclient_update(net);
		NET_CHUNK chunk;
		while(netclient_recv(net, &chunk))
		{
			if(chunk.client_id == -1)
				client_serverbrowse_process_packet(&chunk);
		}
		client_serverbrowse_update();
	}

	SERVER_INFO *find(const NET_ADDRESS &addr)
	{
		for(int i = 0; i < client_serverbrowse_num(); i++)
		{
			SERVER_INFO *info = client_serverbrowse_get(i);
			if(netaddr_equal(&info->address, &addr))
				return info;
		}
		return nullptr;
	}

	std::vector<std::string> sorted_names()
	{
		std::vector<std::string> names;
		for(int i = 0; i < client_serverbrowse_sorted_num(); i++)
			names.push_back(client_serverbrowse_sorted_get(i)->name);
		return names;
	}
};

/* Fake game servers: sockets that count the info requests they get. */
struct FAKE_SERVERS
{
	std::vector<std::unique_ptr<UDP_PEER>> peers;

	bool open(int count)
	{
		for(int i = 0; i < count; i++)
		{
			peers.emplace_back(new UDP_PEER);
			if(!peers.back()->open("127.0.0.1"))
				return false;
		}
		return true;
	}
	std::vector<NET_ADDRESS> addresses() const
	{
		std::vector<NET_ADDRESS> list;
		for(const auto &peer : peers)
			list.push_back(peer->address());
		return list;
	}
	/* Which peers got a "gief" since the last call. */
	std::vector<int> asked()
	{
		sleep_ms(30);
		std::vector<int> who;
		for(size_t i = 0; i < peers.size(); i++)
		{
			unsigned char data[64];
			NET_ADDRESS from;
			int size;
			while((size = peers[i]->recv_connless(data, sizeof(data), &from, 1)) >= 0)
			{
				if(size == SERVERBROWSE_HEAD_SIZE && memcmp(data, SERVERBROWSE_OLD_GETINFO, 8) == 0)
					who.push_back((int)i);
			}
		}
		return who;
	}
	static void sleep_ms(int ms) { usleep(ms * 1000); }
};

inline std::vector<unsigned char> info_reply(const char *name, int token = -1)
{
	BROWSE_FAKE_INFO info;
	info.name = name;
	info.token = token;
	return browse_info_packet(info);
}


#endif
