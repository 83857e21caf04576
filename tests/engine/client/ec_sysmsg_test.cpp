/* Finding and downloading the server's map, against the real server and
 * against a scripted server that sends what a correct one never would;
 * and the version check against a local stand-in for the version server. */
#include "client_harness.h"

#include <support/serverproc.h>

#include <engine/datafile.h>
#include <engine/packer.h>
#include <game/testmap.h>

#include <SDL.h>
#include <dirent.h>
#include <zlib.h>

#include <algorithm>

#include <functional>
#include <set>
#include <vector>

namespace
{

/* A map of noisy tiles, several download chunks long. */
std::vector<unsigned char> noisy_map(const std::string &dir, unsigned seed)
{
	std::vector<std::string> rows(120, std::string(120, '.'));
	unsigned x = seed;
	// The first and the last row stay plain; only the 118 rows between them are filled with noise.
	for(size_t r = 1; r + 1 < rows.size(); r++)
		for(size_t c = 0; c < rows[r].size(); c++)
		{
			// The same seed gives the same map on every run. Unsigned arithmetic wraps by
			// definition, so the overflow is harmless, and noise keeps the file long even where
			// its data is compressed.
			x = x * 1103515245u + 12345u;
			// Takes bits 16 and 17, since the lowest bits of such a generator repeat after a few
			// steps. With seed 7 the first x is 3429651764, which shifts to 52332, and 52332 & 3 =
			// 0 picks '.'.
			rows[r][c] = ".#xn"[(x >> 16) & 3];
		}
	rows[0][5] = 'S';
	std::string path = dir + "/noisy.map";
	EXPECT_TRUE(test_map_write(path.c_str(), rows));
	std::string bytes = test_read_file(path);
	// The file was only a way to get the bytes; the tests hand these out themselves.
	remove(path.c_str());
	return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The CRC-32 of the whole file: the number a map change announces, and the one that appears as
// eight hex digits in the name of the downloaded file.
unsigned crc_of(const std::vector<unsigned char> &bytes)
{
	return (unsigned)crc32(0L, bytes.data(), (uInt)bytes.size());
}

// A directory that cannot be opened gives the same empty set as an empty one, so the checks also
// hold before anything was downloaded. Every name with a leading dot is left out, not just the two
// directory links.
std::set<std::string> dir_entries(const std::string &path)
{
	std::set<std::string> names;
	DIR *d = opendir(path.c_str());
	if(!d)
		return names;
	while(dirent *e = readdir(d))
		if(e->d_name[0] != '.')
			names.insert(e->d_name);
	closedir(d);
	return names;
}

/* A server of the test's own, built from the engine's endpoint: it answers
 * the client's info with whatever the test scripts. */
struct FAKE_SERVER
{
	// Owned: null until open succeeds, closed by the destructor.
	NET_SERVER *net = nullptr;
	int port = 0;
	bool got_info = false;
	bool got_ready = false;
	std::vector<int> requests; /* map chunk indices asked for */
	// Set by the drop callback and never cleared here, so a test that reconnects has to reset it.
	bool dropped = false;

	// Binds to 127.0.0.1. Another process can take the free port between the lookup and the bind,
	// so up to 20 ports are tried. The callback keeps a pointer to this object, which therefore
	// must not move once it is open.
	bool open()
	{
		for(int attempt = 0; attempt < 20 && !net; attempt++)
		{
			port = SERVER_PROCESS::free_udp_port();
			NET_ADDRESS bind = {};
			bind.type = ADDRESS_IPV4;
			bind.ip[0] = 127;
			bind.ip[3] = 1;
			bind.port = (unsigned short)port;
			net = netserver_open(1, 0, bind);
		}
		if(net)
			netserver_set_callbacks(net, nullptr, [](int, void *user) { ((FAKE_SERVER *)user)->dropped = true; return 0; }, this);
		return net != nullptr;
	}
	~FAKE_SERVER()
	{
		if(net)
			netserver_close(net);
	}

	// Handles everything that has arrived and returns without waiting. It only takes notes; the
	// answers are sent by the tests.
	void pump()
	{
		netserver_update(net);
		NET_CHUNK chunk;
		while(netserver_recv(net, &chunk))
		{
			// Packets from outside a connection have no client slot.
			if(chunk.client_id < 0)
				continue;
			int sys;
			// The unpacker keeps its own position, so the chunk index below has to be read before
			// another message is started.
			int msg = msg_unpack_start(chunk.data, chunk.data_size, &sys);
			// Game messages are numbered separately, so their numbers could be mistaken for the
			// system ones compared below.
			if(!sys)
				continue;
			if(msg == SYSMSG_INFO)
				got_info = true;
			else if(msg == SYSMSG_READY)
				got_ready = true;
			else if(msg == SYSMSG_REQUEST_MAP_DATA)
				requests.push_back(msg_unpack_int());
		}
	}

	// Sends to slot 0, the test's one client. Vital messages are repeated until acknowledged and
	// arrive in order, and the flush sends them without waiting for more data. fill runs before
	// this returns, so it may capture the caller's locals by reference.
	void send(int msg, const std::function<void()> &fill)
	{
		msg_pack_start_system(msg, MSGFLAG_VITAL | MSGFLAG_FLUSH);
		fill();
		msg_pack_end();
		NET_CHUNK chunk;
		netchunk_from_msg(&chunk, 0, msg_get_info());
		netserver_send(net, &chunk);
	}

	void map_change(const std::string &name, unsigned crc)
	{
		send(SYSMSG_MAP_CHANGE, [&] {
			msg_pack_string(name.c_str(), 0);
			msg_pack_int((int)crc);
		});
	}

	// The fields go out as given, even when they contradict each other, which the broken downloads
	// rely on. data must have size readable bytes.
	void map_data(int last, int total, const unsigned char *data, int size)
	{
		send(SYSMSG_MAP_DATA, [&] {
			msg_pack_int(last);
			msg_pack_int(total);
			msg_pack_int(size);
			msg_pack_raw(data, size);
		});
	}
};

class ClientDownload : public ClientHarness
{
protected:
	FAKE_SERVER fake;

	void SetUp() override
	{
		ClientHarness::SetUp();
		// A skip or a failed ASSERT in the base SetUp returns only from that function, so it has
		// to be checked here before going on.
		if(IsSkipped() || HasFatalFailure())
			return;
		ASSERT_TRUE(fake.open());
	}

	// The scripted server has no thread of its own: it is served each time the condition is
	// checked. With plain frames_until the client would wait for a server that never answers.
	bool frames_with_fake(const std::function<bool()> &cond, int timeout_ms)
	{
		return frames_until(
			[&] {
				fake.pump();
				return cond();
			},
			timeout_ms);
	}

	// got_info must be false beforehand, or the wait ends at once on the info of an earlier
	// connection.
	void connect_fake()
	{
		exec("connect 127.0.0.1:" + std::to_string(fake.port));
		ASSERT_TRUE(frames_with_fake([&] { return fake.got_info; }, 5000));
	}

	std::string downloads() const { return save_path("downloadedmaps"); }
};

} // namespace

TEST_F(ClientDownload, MissingMapDownloadsOnceAndMatchesTheServersFile)
{
	std::vector<unsigned char> map = noisy_map(home, 7);
	ASSERT_GT(map.size(), 4u * MAP_CHUNK_SIZE);
	SERVER_PROCESS server;
	// Written before the start, and to the server's files only, so the client has to download the
	// map.
	ASSERT_TRUE(server.write_file("maps/faraway.map", map.data(), (int)map.size()));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map faraway"}));

	exec("connect 127.0.0.1:" + std::to_string(server.port()));
	ASSERT_TRUE(frames_until([] { return client_state() == CLIENTSTATE_ONLINE; }, 20000));
	char name[64];
	str_format(name, sizeof(name), "faraway_%08x.map", crc_of(map));
	// Comparing the whole set also shows that no temporary file is left beside the map.
	EXPECT_EQ(dir_entries(downloads()), std::set<std::string>{name});
	// Compared inside EXPECT_TRUE, so a mismatch does not print two whole binary files.
	EXPECT_TRUE(read_file(downloads() + "/" + name) == std::string(map.begin(), map.end()));
	EXPECT_EQ(log_count("starting to download map to 'downloadedmaps/" + std::string(name) + "'"), 1);
	EXPECT_EQ(client_mapdownload_totalsize(), -1);

	/* the second visit loads the downloaded copy */
	exec("disconnect");
	exec("connect 127.0.0.1:" + std::to_string(server.port()));
	ASSERT_TRUE(frames_until([] { return client_state() == CLIENTSTATE_ONLINE; }, 20000));
	// The log was not cleared, so the one line counted is that of the first visit.
	EXPECT_EQ(log_count("starting to download"), 1);
	EXPECT_TRUE(client_test_logged("loaded map 'downloadedmaps/" + std::string(name) + "'"));
}

TEST_F(ClientDownload, StrangeMapNamesAreRefusedBeforeAnyPath)
{
	// Separators are not the only ground for refusal: a leading dot, two dots inside a name and a
	// name of 300 characters end with the same reason.
	const std::string names[] = {"../escape", "sub/dir", "back\\slash", ".hidden", "", std::string(300, 'm'),
		"two..dots"};
	for(const std::string &name : names)
	{
		fake.got_info = false;
		connect_fake();
		fake.map_change(name, 0x1234);
		ASSERT_TRUE(frames_with_fake([] { return client_state() == CLIENTSTATE_OFFLINE; }, 5000)) << name;
		EXPECT_STREQ(client_error_string(), "strange character in map name") << name;
		EXPECT_TRUE(dir_entries(downloads()).empty()) << name;
		EXPECT_TRUE(fake.requests.empty()) << name;
		// Lets the server notice the drop before the next name connects, so that a late one is not
		// taken for the next connection's.
		frames_with_fake([&] { return fake.dropped; }, 2000);
		fake.dropped = false;
	}
}

TEST_F(ClientDownload, BrokenDownloadsLeaveNothingAtTheMapsName)
{
	std::vector<unsigned char> map = noisy_map(home, 11);
	// With more than two chunks, chunk 1 is a full one and not the last, so the cases below can
	// send it whole without reading past the map.
	ASSERT_GT(map.size(), 2u * MAP_CHUNK_SIZE);
	int total = (int)map.size();
	unsigned crc = crc_of(map);

	/* what the server answers to each chunk request */
	struct CASE
	{
		const char *what;
		std::function<void(FAKE_SERVER &, int chunk)> answer;
		const char *reason;
	};
	std::vector<unsigned char> corrupt = map;
	// An XOR with a nonzero value always changes the byte, and the size stays the same, so only
	// the checksum can tell the difference.
	corrupt[total / 2] ^= 0x55;
	// Several cases go wrong only at chunk 1. The changing total grows by one there; the chunk
	// past the total would end at two chunk sizes where one plus 10 bytes was announced; and the
	// short download marks chunk 1 as the last although more is to come. The total over the cap is
	// already wrong in chunk 0.
	const CASE cases[] = {
		{"a byte changed on the way",
			[&](FAKE_SERVER &f, int c) {
				int off = c * MAP_CHUNK_SIZE;
				// The last chunk carries just the rest. For a map of two and a half chunks, chunk
				// 2 is half a chunk long and is the one for which off + size == total.
				int size = std::min((int)MAP_CHUNK_SIZE, total - off);
				f.map_data(off + size == total, total, &corrupt[off], size);
			},
			"map differs from the server"},
		{"the total changes",
			[&](FAKE_SERVER &f, int c) { f.map_data(0, total + c, &map[c * MAP_CHUNK_SIZE], MAP_CHUNK_SIZE); },
			"map download failed"},
		{"a chunk past the total",
			[&](FAKE_SERVER &f, int c) { f.map_data(0, MAP_CHUNK_SIZE + 10, &map[0], MAP_CHUNK_SIZE); },
			"map download failed"},
		{"the last chunk short of the total",
			[&](FAKE_SERVER &f, int c) { f.map_data(c == 1, total, &map[c * MAP_CHUNK_SIZE], MAP_CHUNK_SIZE); },
			"map download failed"},
		{"a total over the cap",
			[&](FAKE_SERVER &f, int c) { f.map_data(0, CLIENT_MAX_MAP_DOWNLOAD + 1, &map[0], MAP_CHUNK_SIZE); },
			"map download failed"},
	};
	for(const CASE &c : cases)
	{
		fake.got_info = false;
		fake.requests.clear();
		connect_fake();
		fake.map_change("brokenmap", crc);
		size_t answered = 0;
		bool offline = frames_with_fake(
			[&] {
				// answered counts the requests already served, so each is answered once and in
				// order, even if several arrive in one frame.
				while(answered < fake.requests.size())
					c.answer(fake, fake.requests[answered++]);
				return client_state() == CLIENTSTATE_OFFLINE;
			},
			10000);
		ASSERT_TRUE(offline) << c.what;
		EXPECT_EQ(fake.requests[0], 0) << c.what;
		EXPECT_NE(std::string(client_error_string()).find(c.reason), std::string::npos)
			<< c.what << ": " << client_error_string();
		// Neither the finished name nor a temporary file may remain.
		EXPECT_TRUE(dir_entries(downloads()).empty()) << c.what;
		EXPECT_EQ(client_mapdownload_totalsize(), -1) << c.what;
		frames_with_fake([&] { return fake.dropped; }, 2000);
		fake.dropped = false;
	}
}

TEST_F(ClientDownload, EmptyChunksNewMapsAndCutsEndTheRunningDownload)
{
	std::vector<unsigned char> map = noisy_map(home, 11);
	int total = (int)map.size();
	connect_fake();
	fake.map_change("firstmap", crc_of(map));
	ASSERT_TRUE(frames_with_fake([&] { return fake.requests.size() == 1; }, 5000));

	/* sizes of 0 write and ask for nothing */
	fake.map_data(0, total, &map[0], 0);
	fake.map_data(0, 0, &map[0], 16);
	// The condition is never true, so the full 300 ms pass and a wrong request has time to arrive.
	frames_with_fake([] { return false; }, 300);
	EXPECT_EQ(fake.requests.size(), 1u);
	EXPECT_EQ(client_mapdownload_amount(), 0);

	fake.map_data(0, total, &map[0], MAP_CHUNK_SIZE);
	ASSERT_TRUE(frames_with_fake([&] { return fake.requests.size() == 2; }, 5000));
	EXPECT_EQ(fake.requests[1], 1);
	EXPECT_EQ(client_mapdownload_amount(), MAP_CHUNK_SIZE);
	EXPECT_EQ(client_mapdownload_totalsize(), total);

	/* a new map ends the first download and its file */
	fake.map_change("secondmap", crc_of(map));
	ASSERT_TRUE(frames_with_fake([&] { return fake.requests.size() == 3; }, 5000));
	// The list goes on from the first map, so the third request is the new map's first, and it
	// starts again at chunk 0.
	EXPECT_EQ(fake.requests[2], 0);
	char second[64];
	// A running download is written under a .tmp name. As the only entry, it also shows that the
	// first map's temporary file is gone.
	str_format(second, sizeof(second), "secondmap_%08x.map.tmp", crc_of(map));
	EXPECT_EQ(dir_entries(downloads()), std::set<std::string>{second});

	/* the server going away ends it too */
	netserver_drop(fake.net, 0, "gone");
	ASSERT_TRUE(frames_with_fake([] { return client_state() == CLIENTSTATE_OFFLINE; }, 5000));
	EXPECT_TRUE(dir_entries(downloads()).empty());
	EXPECT_EQ(client_mapdownload_amount(), 0);

	/* and so does closing the window */
	fake.got_info = false;
	fake.requests.clear();
	frames_with_fake([&] { return fake.dropped; }, 2000);
	connect_fake();
	fake.map_change("thirdmap", crc_of(map));
	ASSERT_TRUE(frames_with_fake([&] { return fake.requests.size() == 1; }, 5000));
	// Shows that there is a file to remove; without it the last check could pass on a download
	// that never began.
	EXPECT_EQ(dir_entries(downloads()).size(), 1u);
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	EXPECT_FALSE(frames_with_fake([] { return false; }, 2000));
	EXPECT_EQ(client_state(), CLIENTSTATE_QUITTING);
	shutdown_now();
	EXPECT_TRUE(dir_entries(downloads()).empty());
}

/* ---- version check ---- */

namespace
{

/* The version server's stand-in on a loopback address of its own, port 8302. */
struct VERSION_STUB
{
	NETSOCKET sock = NETSOCKET_INVALID;
	NET_ADDRESS addr = {};
	// The port is fixed, so stubs that exist at the same time need different last bytes.
	bool open(int last_byte)
	{
		addr.type = ADDRESS_IPV4;
		addr.ip[0] = 127;
		addr.ip[1] = 83;
		addr.ip[2] = 2;
		addr.ip[3] = (unsigned char)last_byte;
		addr.port = VERSIONSRV_PORT;
		sock = net_udp_create(addr);
		return sock != NETSOCKET_INVALID;
	}
	~VERSION_STUB()
	{
		if(sock != NETSOCKET_INVALID)
			net_udp_close(sock);
	}
};

} // namespace

// Drives the version check and the packet loop by hand instead of running whole frames. Each row
// is a fresh client that sends its query to one stub and gets a reply from that stub or from
// another.
TEST(ClientVersion, OneQueryAndTheReplyOnlyFromTheVersionServer)
{
	client_test_setup(client_test_name().c_str());
	client_harness_register_once();
	client_test_setup(client_test_name().c_str());

	struct CASE
	{
		std::vector<unsigned char> reply;
		bool from_other;
		const char *log; /* null: ignored */
		// the latest version known afterwards; it stays "0" unless a different one was accepted
		const char *version;
	};
	auto reply = [](std::vector<unsigned char> tail) {
		std::vector<unsigned char> r(VERSIONSRV_VERSION, VERSIONSRV_VERSION + 8);
		r.insert(r.end(), tail.begin(), tail.end());
		return r;
	};
	// The last three bytes of the tail make the version: 0, 0, 6, 0 reads as 0.6.0. A tail of
	// three or five bytes is ignored, and so is a correct reply that comes from the other stub.
	const CASE cases[] = {
		{reply({0, 0, 5, 1}), false, "version does match (0.5.1)", "0"},
		{reply({0, 0, 6, 0}), false, "version does NOT match (0.6.0)", "0.6.0"},
		{reply({0, 0, 6}), false, nullptr, "0"},
		{reply({0, 0, 6, 0, 0}), false, nullptr, "0"},
		{reply({0, 0, 6, 0}), true, nullptr, "0"},
	};
	int n = 0;
	for(const CASE &c : cases)
	{
		SCOPED_TRACE(n);
		VERSION_STUB stub, other;
		// The last bytes run from 10 to 14 and from 100 to 104, so the two stubs never share an
		// address.
		ASSERT_TRUE(stub.open(10 + n));
		ASSERT_TRUE(other.open(100 + n));
		n++;
		client_test_log().clear();
		// The query is sent once per state, so each row has to start from a fresh one.
		cls_reset();
		NET_ADDRESS any = {};
		any.type = ADDRESS_IPV4;
		cls.net = netclient_open(any, 0);
		ASSERT_NE(cls.net, nullptr);
		char host[32];
		// The text ends in a port, which is cut off at the last colon because the setting takes a
		// host alone.
		net_addr_str(&stub.addr, host, sizeof(host));
		*strrchr(host, ':') = 0;
		str_copy(config.cl_version_server, host, sizeof(config.cl_version_server));

		/* the query goes out once */
		unsigned char buf[64];
		NET_ADDRESS from;
		int got = 0;
		// The name is looked up first, so the query may need many updates before it goes out.
		for(int i = 0; i < 2000 && got <= 0; i++)
		{
			client_versionupdate();
			got = net_udp_recv(stub.sock, &from, buf, sizeof(buf));
			thread_sleep(1);
		}
		/* the connectionless packet head, then the query */
		ASSERT_EQ(got, NET_PACKETHEADERSIZE_CONNLESS + 8);
		EXPECT_EQ(memcmp(buf + NET_PACKETHEADERSIZE_CONNLESS, VERSIONSRV_GETVERSION, 8), 0);
		for(int i = 0; i < 20; i++)
			client_versionupdate();
		// Gives a second query time to arrive before the socket is found empty.
		thread_sleep(20);
		EXPECT_LE(net_udp_recv(stub.sock, &from, buf, sizeof(buf)), 0);

		send_packet_connless(c.from_other ? other.sock : stub.sock, &from, c.reply.data(), (int)c.reply.size());
		// Runs all 200 rounds without an early end, so a reply that must be ignored has had its
		// chance to be accepted.
		for(int i = 0; i < 200; i++)
		{
			netclient_update(cls.net);
			NET_CHUNK chunk;
			while(netclient_recv(cls.net, &chunk))
				client_process_packet(&chunk, time_get());
			thread_sleep(1);
		}
		if(c.log)
			EXPECT_TRUE(client_test_logged(c.log));
		else
			EXPECT_FALSE(client_test_logged("version does"));
		// "version does" begins both messages, so the check above rules out either of them.
		EXPECT_STREQ(client_latestversion(), c.version);
		netclient_close(cls.net);
		// The closed client must not stay reachable through cls when the next reset comes.
		cls.net = nullptr;
	}

	/* a name that does not resolve sends nothing */
	cls_reset();
	str_copy(config.cl_version_server, "version.invalid", sizeof(config.cl_version_server));
	for(int i = 0; i < 3000 && cls.version_state != VERSION_QUERY_FAILED; i++)
	{
		client_versionupdate();
		thread_sleep(1);
	}
	EXPECT_EQ(cls.version_state, VERSION_QUERY_FAILED);
	EXPECT_TRUE(client_test_logged("could not find the address of version.invalid"));
}
