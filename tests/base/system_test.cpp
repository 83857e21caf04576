/*
 * Checks the base system layer against exact results: log lines, memory counters, bounded strings,
 * addresses, sockets, files, the storage path and the clock. The log and memory tests read
 * messages from one shared vector, which ensure_capture hooks up on first use and empties for each
 * of them.
 */
#include <base/system.h>
#include <gtest/gtest.h>

#include <string>
#include <string.h>
#include <unistd.h>
#include <stdlib.h>
#include <vector>

static std::vector<std::string> captured;
static void capture_logger(const char *line) { captured.push_back(line); }

static void ensure_capture()
{
	// Static, so the logger is registered once per process; the exact line counts below need each
	// message to arrive once.
	static bool registered = false;
	if(!registered)
	{
		dbg_logger(capture_logger);
		registered = true;
	}
	captured.clear();
}

TEST(Log, PrefixAndTruncation)
{
	ensure_capture();
	dbg_msg("test", "hello %d", 5);
	ASSERT_EQ(captured.size(), 1u);
	const std::string &line = captured[0];
	ASSERT_GE(line.size(), 12u);
	EXPECT_EQ(line[0], '[');
	EXPECT_EQ(line[9], ']');
	EXPECT_EQ(line.substr(10), "[test]: hello 5");
	unsigned stamp = std::stoul(line.substr(1, 8), nullptr, 16);
	EXPECT_LE(time_timestamp() - stamp, 2u);

	std::string big(10000, 'x');
	captured.clear();
	dbg_msg("test", "%s", big.c_str());
	ASSERT_EQ(captured.size(), 1u);
	// The limit covers the whole line, so the stamp and prefix use up part of the 4095 characters.
	EXPECT_EQ(captured[0].size(), 4095u);
}

TEST(Memory, StatsGuardAndDump)
{
	ensure_capture();
	// A copy, since the counters move on; comparing differences keeps earlier allocations out of
	// the result.
	MEMORY_STATS before = *mem_stats();
	void *a = mem_alloc(10, 1);
	void *b = mem_alloc(20, 1);
	mem_free(a);
	EXPECT_EQ(mem_stats()->bytes_in_use - before.bytes_in_use, 20);
	EXPECT_EQ(mem_stats()->blocks_in_use - before.blocks_in_use, 1);
	// This counter does not go down on a free, so it shows both blocks while only b is in use.
	EXPECT_EQ(mem_stats()->blocks_allocated - before.blocks_allocated, 2);
	EXPECT_EQ(mem_check_imp(), 1);

	((unsigned char *)b)[20] = 0; // trample the guard
	EXPECT_EQ(mem_check_imp(), 0);
	captured.clear();
	// Freeing the damaged block must log the damage and still take its 20 bytes off the counters.
	mem_free(b);
	bool reported = false;
	for(auto &l : captured)
		reported |= l.find("[mem]: !! ") != std::string::npos;
	EXPECT_TRUE(reported);
	EXPECT_EQ(mem_stats()->bytes_in_use, before.bytes_in_use);
	EXPECT_EQ(mem_stats()->blocks_in_use, before.blocks_in_use);
	mem_free(nullptr);

	// A guard added to this size would overflow 32 bits; the result must be null, not a tiny
	// block.
	EXPECT_EQ(mem_alloc(0xffffffffu, 1), nullptr);
}

TEST(Strings, Utf8CopyCutsOnlyAtCharacterBoundaries)
{
	/* "\xc3\xa9" is two bytes, "\xe2\x82\xac" three, "\xf0\x9f\x98\x80" four */
	struct CASE
	{
		const char *src;
		// Counts the terminator: size 4 leaves three bytes, which hold "ab" and half of the
		// two-byte character, so the copy steps back to "ab".
		int size;
		const char *want;
	} cases[] = {
		{"ab\xc3\xa9", 4, "ab"}, /* the lead byte alone would remain */
		{"ab\xc3\xa9", 5, "ab\xc3\xa9"},
		{"a\xe2\x82\xac", 4, "a"}, /* two of three bytes */
		{"a\xe2\x82\xac", 3, "a"},
		{"\xf0\x9f\x98\x80x", 5, "\xf0\x9f\x98\x80"},
		{"\xf0\x9f\x98\x80x", 4, ""},
		{"abcdef", 4, "abc"},
	};
	for(const CASE &c : cases)
	{
		char buf[16];
		str_utf8_copy(buf, c.src, c.size);
		EXPECT_STREQ(buf, c.want) << c.src << " into " << c.size;
	}
}

TEST(Strings, BoundedCopyFormatSanitize)
{
	char buf[8];
	str_copy(buf, "abcdef", 4);
	EXPECT_STREQ(buf, "abc");
	str_copy(buf, "abcdef", 1);
	EXPECT_STREQ(buf, "");
	str_format(buf, 8, "%s", "01234567890123456789");
	EXPECT_STREQ(buf, "0123456");

	char s[] = "a\tb\nc\rd\x01\x85";
	str_sanitize(s);
	EXPECT_STREQ(s, "a\tb\nc\rd \x85");
	// The strong form also clears the top bit, 0xc1 becoming 0x41 or 'A', and turns the tab into a
	// space.
	char t[] = "\xc1\t";
	str_sanitize_strong(t);
	EXPECT_STREQ(t, "A ");

	const char *hay = "Hello World";
	EXPECT_EQ(str_find_nocase(hay, "WORLD"), hay + 6);
	EXPECT_EQ(str_find_nocase(hay, ""), hay);
	EXPECT_EQ(str_find_nocase("", "a"), nullptr);
	EXPECT_EQ(str_comp_nocase("ABC", "abc"), 0);
}

TEST(Net, AddressParsing)
{
	struct Case
	{
		const char *text;
		int result;
		unsigned char ip[4];
		int port;
	};
	const Case cases[] = {
		{"10.0.0.1:8303", 0, {10, 0, 0, 1}, 8303},
		{"10.0.0.1", 0, {10, 0, 0, 1}, 0},
		{"10.0.0.1 trailing", 0, {10, 0, 0, 1}, 0},
		{"255.255.255.255:65535", 0, {255, 255, 255, 255}, 65535},
		{"10.0.0.256", -1, {}, 0},
		{"10.0.0", -1, {}, 0},
		{"10.0.0.1:", -1, {}, 0},
		{"10.0.0.1:65536", -1, {}, 0},
		{"[::1]:8303", -1, {}, 0},
		{"12345", -1, {}, 0},
		{"", -1, {}, 0},
		{"a.b.c.d", -1, {}, 0},
	};
	for(const Case &c : cases)
	{
		NET_ADDRESS addr;
		// Junk first, so a field the parser fails to write shows up; without a port in the text,
		// port must become 0.
		memset(&addr, 0x55, sizeof(addr));
		EXPECT_EQ(net_addr_from_str(&addr, c.text), c.result) << c.text;
		if(c.result == 0)
		{
			EXPECT_EQ(addr.type, ADDRESS_IPV4);
			EXPECT_EQ(memcmp(addr.ip, c.ip, 4), 0) << c.text;
			EXPECT_EQ(addr.port, c.port) << c.text;
		}
	}

	NET_ADDRESS a, b;
	net_addr_from_str(&a, "10.0.0.1:8303");
	char buf[64];
	net_addr_str(&a, buf, sizeof(buf));
	EXPECT_STREQ(buf, "10.0.0.1:8303");
	b = a;
	b.port = 8304;
	EXPECT_NE(net_addr_comp(&a, &b), 0);
	/* the record's padding is no part of the address */
	NET_ADDRESS c, d;
	memset(&c, 0xaa, sizeof(c));
	memset(&d, 0x55, sizeof(d));
	c.type = d.type = ADDRESS_IPV4;
	memset(c.ip, 0, sizeof(c.ip));
	memset(d.ip, 0, sizeof(d.ip));
	c.ip[0] = d.ip[0] = 10;
	c.port = d.port = 8303;
	EXPECT_EQ(net_addr_comp(&c, &d), 0);
	// The last address byte counts even for IPv4, where only the first four carry the address.
	d.ip[15] = 1;
	EXPECT_NE(net_addr_comp(&c, &d), 0);
	NET_ADDRESS none;
	memset(&none, 0, sizeof(none));
	net_addr_str(&none, buf, sizeof(buf));
	EXPECT_STREQ(buf, "unknown type 0");
}

TEST(Net, UdpLoopback)
{
	NET_ADDRESS bind_addr;
	net_addr_from_str(&bind_addr, "127.0.0.1:0");
	NETSOCKET s = net_udp_create(bind_addr);
	ASSERT_GE(s, 0);
	NET_ADDRESS from;
	char buf[64];
	// Nothing was sent, so this must return -1 at once; a blocking receive would hang the test.
	EXPECT_EQ(net_udp_recv(s, &from, buf, sizeof(buf)), -1);
	EXPECT_EQ(net_socket_read_wait(s, 1), 0);
	net_udp_close(s);
}

TEST(Files, OpenModesAndDirectories)
{
	EXPECT_EQ(io_open("/tmp/whatever", 3), nullptr);
	char dir[256];
	str_format(dir, sizeof(dir), "/tmp/pellumbra_sys_test_%d", (int)getpid());
	EXPECT_EQ(fs_makedir(dir), 0);
	EXPECT_EQ(fs_makedir(dir), 0);
	char sub[300];
	str_format(sub, sizeof(sub), "%s/missing/child", dir);
	// Only the last path component is created, so a missing parent is an error.
	EXPECT_EQ(fs_makedir(sub), -1);
	str_format(sub, sizeof(sub), "%s/d", dir);
	fs_makedir(sub);
	str_format(sub, sizeof(sub), "%s/f", dir);
	FILE_HANDLE f = io_open(sub, FILE_WRITE);
	ASSERT_NE(f, nullptr);
	io_write(f, "hello", 5);
	io_close(f);
	f = io_open(sub, FILE_READ);
	EXPECT_EQ(io_length(f), 5);
	io_close(f);

	struct Seen
	{
		int dirs = 0, files = 0;
	} seen;
	fs_listdir(dir, [](const char *name, int is_dir, void *user) {
		Seen *s = (Seen *)user;
		// Skips the "." and ".." entries, so the counts hold whether or not the listing reports
		// them.
		if(name[0] == '.')
			return;
		if(is_dir)
			s->dirs++;
		else
			s->files++;
	}, &seen);
	EXPECT_EQ(seen.dirs, 1);
	EXPECT_EQ(seen.files, 1);
	int calls = 0;
	EXPECT_EQ(fs_listdir("/nonexistent/dir", [](const char *, int, void *u) { (*(int *)u)++; }, &calls), 0);
	EXPECT_EQ(calls, 0);
}

TEST(Paths, StoragePath)
{
	const char *old = getenv("HOME");
	// Copied because changing the environment may invalidate the pointer from getenv.
	std::string saved = old ? old : "";
	setenv("HOME", "/home/Ann", 1);
	char buf[128];
	EXPECT_EQ(fs_storage_path("Pellumbra", buf, sizeof(buf)), 0);
	EXPECT_STREQ(buf, "/home/Ann/.pellumbra");
	unsetenv("HOME");
	str_copy(buf, "untouched", sizeof(buf));
	EXPECT_EQ(fs_storage_path("Pellumbra", buf, sizeof(buf)), -1);
	EXPECT_STREQ(buf, "untouched");
	if(old)
		setenv("HOME", saved.c_str(), 1);
}

TEST(Time, MonotonicMicroseconds)
{
	EXPECT_EQ(time_freq(), 1000000);
	int64_t a = time_get();
	thread_sleep(2);
	// At a million ticks a second, 2 ms of sleep is at least 2000 ticks.
	EXPECT_GE(time_get() - a, 2000);
}
