/* The registration state machine in-process, on a driven clock: its long
 * timers (3 s count wait, 15 s heartbeats, 60 s give-ups, 120 renewals)
 * run in an instant. Packets travel for real, through a server endpoint on
 * a free port and fake masters on 127.0.0.N:8300. */
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/mastersrv.h>
#include <engine/network.h>
#include <engine/serverbrowse.h>
#include <engine/server/es_register.h>
#include <engine/server/es_server.h>
#include <support/serverproc.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> logged;
void capture(const char *line) { logged.push_back(line); }

int count_logged(const char *text)
{
	int n = 0;
	for(const std::string &line : logged)
		n += line.find(text) != std::string::npos;
	return n;
}

class REGISTER_RIG
{
public:
	NET_SERVER *server = nullptr;
	UDP_PEER masters[4];
	int64_t now = 0;
	int lock_fd = -1;
	char old_dir[1024] = {0};
	SERVER_PROCESS scratch; /* only for its temporary directory */

	bool setup(const std::vector<const char *> &ips)
	{
		lock_fd = open("/tmp/pellumbra-masterport.lock", O_CREAT | O_RDWR, 0666);
		if(lock_fd >= 0)
			flock(lock_fd, LOCK_EX);
		static bool once = false;
		if(!once)
		{
			dbg_logger(capture);
			net_init();
			netcommon_init();
			jobs_initpool(&hostlookuppool, 1);
			once = true;
		}
		std::string cfg;
		for(int i = 0; i < 4; i++)
		{
			const char *ip = i < (int)ips.size() ? ips[i] : "0.0.0.0";
			cfg += std::string(ip) + " " + ip + "\n";
			if(i < (int)ips.size() && !masters[i].open(ip, MASTERSERVER_PORT))
			{
				ADD_FAILURE() << "fake master on " << ip << ":8300";
				return false;
			}
		}
		if(!getcwd(old_dir, sizeof(old_dir)) || !scratch.write_file("masters.cfg", cfg) || chdir(scratch.dir()) != 0)
		{
			ADD_FAILURE() << "working directory " << scratch.dir();
			return false;
		}
		mastersrv_default();
		mastersrv_load();

		NET_ADDRESS bind = {};
		bind.type = ADDRESS_IPV4;
		bind.port = (unsigned short)SERVER_PROCESS::free_udp_port();
		server = netserver_open(1, 0, bind);
		if(!server)
		{
			ADD_FAILURE() << "server endpoint on port " << bind.port;
			return false;
		}
		config.sv_register = 1;
		config.sv_port = bind.port;
		config.sv_external_port = 0;
		server_browse_reset_limits();
		register_init(server);
		register_new_state(REGISTERSTATE_START);
		now = 1000 * time_freq();
		logged.clear();
		return true;
	}

	~REGISTER_RIG()
	{
		register_init(nullptr);
		if(server)
			netserver_close(server);
		if(old_dir[0] && chdir(old_dir) != 0)
			perror("chdir");
		/* port 8300 is free again before the next test may take it */
		for(UDP_PEER &m : masters)
			m.close();
		if(lock_fd >= 0)
			close(lock_fd);
	}

	NET_ADDRESS server_address() const
	{
		NET_ADDRESS addr = {};
		net_addr_from_str(&addr, "127.0.0.1");
		addr.port = (unsigned short)config.sv_port;
		return addr;
	}

	/* One main-loop pass at the driven time: packets, then the update. */
	void pass(int64_t advance_ms = 0)
	{
		now += time_freq() * advance_ms / 1000;
		net_socket_read_wait(netserver_socket(server), 2);
		NET_CHUNK chunk;
		while(netserver_recv(server, &chunk))
		{
			if(chunk.client_id == -1)
				register_process_packet_at(&chunk, now);
		}
		register_update_at(now);
	}

	/* Passes until the state is reached, the clock standing still (lookups
	 * run on the worker thread in real time). */
	bool reach(int state, int real_ms = 3000)
	{
		int64_t end = time_get() + time_freq() * real_ms / 1000;
		while(time_get() < end)
		{
			pass();
			if(register_state() == state)
				return true;
		}
		return false;
	}

	/* Packets with that head waiting at a master, counted and drained. */
	int drain(int master, const unsigned char *head, unsigned char *last = nullptr)
	{
		unsigned char data[64];
		NET_ADDRESS from;
		int n = 0, size;
		while((size = masters[master].recv_connless(data, sizeof(data), &from, 20)) >= 0)
		{
			if(size >= 8 && memcmp(data, head, 8) == 0)
			{
				n++;
				if(last)
					memcpy(last, data, size < 64 ? size : 64);
			}
		}
		return n;
	}

	void send(int master, const unsigned char *head, int count = -1)
	{
		unsigned char data[10];
		memcpy(data, head, 8);
		data[8] = (unsigned char)(count >> 8);
		data[9] = (unsigned char)count;
		masters[master].send_connless(server_address(), data, count >= 0 ? 10 : 8);
		thread_sleep(5);
	}
};

} // namespace

TEST(Register, ChoiceHeartbeatsAndRenewals)
{
	REGISTER_RIG rig;
	ASSERT_TRUE(rig.setup({"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}));
	ASSERT_TRUE(rig.reach(REGISTERSTATE_QUERY_COUNT));
	rig.pass();
	for(int i = 0; i < 4; i++)
		EXPECT_EQ(rig.drain(i, SERVERBROWSE_GETCOUNT), 1) << i;
	/* unanswered masters are asked again once a second */
	rig.pass(500);
	EXPECT_EQ(rig.drain(0, SERVERBROWSE_GETCOUNT), 0);
	rig.pass(600);
	EXPECT_EQ(rig.drain(0, SERVERBROWSE_GETCOUNT), 1);

	int counts[] = {5, 3, 3, 9};
	for(int i = 0; i < 4; i++)
		rig.send(i, SERVERBROWSE_COUNT, counts[i]);
	rig.pass();
	ASSERT_EQ(register_state(), REGISTERSTATE_HEARTBEAT);
	EXPECT_EQ(register_chosen_master(), 1);
	EXPECT_EQ(count_logged("choosen '127.0.0.2' as master, sending heartbeats"), 1);

	/* the first heartbeat at once, then one each 15 seconds */
	rig.pass();
	unsigned char beat[64];
	EXPECT_EQ(rig.drain(1, SERVERBROWSE_HEARTBEAT, beat), 1);
	EXPECT_EQ((beat[8] << 8) | beat[9], config.sv_port);
	rig.pass(15000);
	EXPECT_EQ(rig.drain(1, SERVERBROWSE_HEARTBEAT), 0);
	rig.pass(100);
	EXPECT_EQ(rig.drain(1, SERVERBROWSE_HEARTBEAT), 1);
	EXPECT_EQ(rig.drain(0, SERVERBROWSE_HEARTBEAT), 0);

	/* the firewall check is answered, the confirmation registers */
	rig.send(1, SERVERBROWSE_FWCHECK);
	rig.pass();
	EXPECT_EQ(rig.drain(1, SERVERBROWSE_FWRESPONSE), 1);
	rig.send(1, SERVERBROWSE_FWOK);
	rig.pass();
	EXPECT_EQ(register_state(), REGISTERSTATE_REGISTERED);
	EXPECT_EQ(count_logged("no firewall/nat problems detected"), 1);
	EXPECT_EQ(count_logged("server registered"), 1);
	rig.pass(1100);
	EXPECT_EQ(register_state(), REGISTERSTATE_HEARTBEAT);

	/* renewals: the two lines only the first time, a new choice after 120 */
	for(int i = 1; i < 120; i++)
	{
		rig.send(1, SERVERBROWSE_FWOK);
		rig.pass();
		ASSERT_EQ(register_state(), REGISTERSTATE_REGISTERED) << i;
		rig.pass(1100);
		ASSERT_EQ(register_state(), REGISTERSTATE_HEARTBEAT) << i;
	}
	EXPECT_EQ(count_logged("no firewall/nat problems detected"), 1);
	EXPECT_EQ(count_logged("server registered"), 1);
	rig.send(1, SERVERBROWSE_FWOK);
	rig.pass();
	rig.pass(1100);
	EXPECT_EQ(register_state(), REGISTERSTATE_START);
	rig.pass();
	EXPECT_EQ(register_state(), REGISTERSTATE_UPDATE_ADDRS);
}

TEST(Register, GiveUpsAndStrangers)
{
	REGISTER_RIG rig;
	ASSERT_TRUE(rig.setup({"127.0.0.1", "127.0.0.2"}));
	ASSERT_TRUE(rig.reach(REGISTERSTATE_QUERY_COUNT));

	/* a count from a master's address but another port matches nothing */
	UDP_PEER other_port, stranger;
	ASSERT_TRUE(other_port.open("127.0.0.1"));
	ASSERT_TRUE(stranger.open("127.0.0.9"));
	unsigned char count[10];
	memcpy(count, SERVERBROWSE_COUNT, 8);
	count[8] = count[9] = 0;
	other_port.send_connless(rig.server_address(), count, sizeof(count));
	thread_sleep(5);
	rig.pass(3000);
	EXPECT_EQ(register_state(), REGISTERSTATE_QUERY_COUNT);
	/* no answer within 3 seconds: wait a minute, then start over */
	rig.pass(100);
	EXPECT_EQ(register_state(), REGISTERSTATE_ERROR);
	EXPECT_EQ(count_logged("WARNING: No master servers. Retrying in 60 seconds"), 1);
	rig.pass(59000);
	EXPECT_EQ(register_state(), REGISTERSTATE_ERROR);
	rig.pass(1100);
	EXPECT_EQ(register_state(), REGISTERSTATE_START);

	/* a master that never confirms is given up after a minute */
	ASSERT_TRUE(rig.reach(REGISTERSTATE_QUERY_COUNT));
	rig.send(0, SERVERBROWSE_COUNT, 7);
	rig.pass();
	rig.pass(3100);
	ASSERT_EQ(register_state(), REGISTERSTATE_HEARTBEAT);
	EXPECT_EQ(register_chosen_master(), 0);
	/* confirmations and errors from other hosts are not taken */
	for(const unsigned char *head : {SERVERBROWSE_FWOK, SERVERBROWSE_FWERROR})
	{
		stranger.send_connless(rig.server_address(), head, 8);
		thread_sleep(5);
		rig.pass();
		EXPECT_EQ(register_state(), REGISTERSTATE_HEARTBEAT);
	}
	rig.pass(60100);
	EXPECT_EQ(register_state(), REGISTERSTATE_START);
	EXPECT_EQ(count_logged("WARNING: Master server is not responding, switching master"), 1);

	/* the master's error report: the advice, then a minute's wait */
	rig.send(1, SERVERBROWSE_FWERROR);
	rig.pass();
	EXPECT_EQ(register_state(), REGISTERSTATE_ERROR);
	EXPECT_EQ(count_logged("ERROR: the master server reports that clients can not connect to this server."), 1);
	char advice[128];
	str_format(advice, sizeof(advice), "ERROR: configure your firewall/nat to let through udp on port %d.", config.sv_port);
	EXPECT_EQ(count_logged(advice), 1);

	/* with sv_register 0 the machine stands still */
	config.sv_register = 0;
	rig.pass(120000);
	EXPECT_EQ(register_state(), REGISTERSTATE_ERROR);
	config.sv_register = 1;
}

TEST(Register, ConfirmationBeforeAnyChoice)
{
	REGISTER_RIG rig;
	ASSERT_TRUE(rig.setup({"127.0.0.1"}));
	ASSERT_TRUE(rig.reach(REGISTERSTATE_QUERY_COUNT));
	ASSERT_EQ(register_chosen_master(), -1);
	/* a late confirmation (a master given up on, or a forged one) before
	 * any master is chosen: registered, then heartbeats to nobody would
	 * follow; the choice is made anew instead */
	rig.send(0, SERVERBROWSE_FWOK);
	rig.pass();
	EXPECT_EQ(register_state(), REGISTERSTATE_REGISTERED);
	rig.pass(1100);
	rig.pass();
	EXPECT_NE(register_state(), REGISTERSTATE_HEARTBEAT);
	ASSERT_TRUE(rig.reach(REGISTERSTATE_QUERY_COUNT));
	rig.send(0, SERVERBROWSE_COUNT, 4);
	rig.pass();
	ASSERT_EQ(register_state(), REGISTERSTATE_HEARTBEAT);
	EXPECT_EQ(register_chosen_master(), 0);
	rig.pass();
	EXPECT_EQ(rig.drain(0, SERVERBROWSE_HEARTBEAT), 1);
}

TEST(Register, NoUsableMasters)
{
	REGISTER_RIG rig;
	ASSERT_TRUE(rig.setup({}));
	ASSERT_TRUE(rig.reach(REGISTERSTATE_ERROR));
	EXPECT_EQ(count_logged("WARNING: No master servers. Retrying in 60 seconds"), 1);
}
