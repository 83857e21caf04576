/* A dedicated server process for black-box tests and benchmarks.
 *
 * Each process runs in a fresh temporary directory that is both its working
 * directory and its HOME (so its save directory, masters.cfg and demos stay
 * apart from the user's and from other tests), listens on a free UDP port
 * on every interface and has its log (stdout and stderr) collected line by
 * line. Maps and config files can be dropped into the directory before the
 * start. Every wait is bounded.
 */
#ifndef TESTS_SUPPORT_SERVERPROC_H
#define TESTS_SUPPORT_SERVERPROC_H

#include <base/system.h>

#include <mutex>
#include <support/wholefile.h>

#include <string>
#include <thread>
#include <vector>

class SERVER_PROCESS
{
public:
	SERVER_PROCESS();
	~SERVER_PROCESS();

	/* The dedicated server (real game layer) and the engine test server
	 * (tests' own game behind the hooks). */
	static const char *server_binary();
	static const char *testserver_binary();

	const char *dir() const { return dir_.c_str(); }
	/* Writes a file below the process directory, creating directories. */
	bool write_file(const char *relpath, const void *data, int size);
	bool write_file(const char *relpath, const std::string &text);

	/* Starts the binary with the console lines as arguments, after
	 * "sv_port <port>" and "sv_register 0" (a later line may change
	 * either). Port 0 picks a free one. Waits until the server logs its
	 * version line; false when it exits or times out first. With
	 * wait_ready false it returns right after the start. */
	bool start(const char *binary, const std::vector<std::string> &lines, int port = 0, bool wait_ready = true);
	int port() const { return port_; }
	int pid() const;
	/* Nanoseconds the process has run on a CPU so far, -1 unknown. */
	int64_t cpu_time_ns();
	NET_ADDRESS address() const;

	/* Log lines so far. */
	std::vector<std::string> lines();
	size_t num_lines();
	/* Waits for a line containing text among the lines from index from on;
	 * the index of the line found, or -1 after the timeout. */
	int wait_line(const char *text, int timeout_ms, size_t from = 0);
	/* Lines containing text from index from on. */
	int count_lines(const char *text, size_t from = 0);
	/* Sanitizer reports in the log. */
	bool sanitizer_report();

	bool running();
	/* Exit status, or -1000 when it is still running after the timeout. */
	int wait_exit(int timeout_ms);
	void stop();

	static int free_udp_port();

	/* Starts any binary of the build (the client too) in the directory
	 * with exactly these arguments; does not wait. */
	bool launch(const char *binary, const std::vector<std::string> &args);

private:
	void reader_main(int fd);

	std::string dir_;
	int port_ = 0;
	int pid_ = -1;
	int status_ = 0;
	bool exited_ = false;
	std::thread reader_;
	std::mutex lock_;
	std::vector<std::string> lines_;
};

/* A UDP socket of the test's own, bound to an address (for example
 * 127.0.0.2 to look like another host): raw datagrams in and out, for
 * connectionless requests, forged packets and fake masters. */
class UDP_PEER
{
public:
	UDP_PEER() {}
	~UDP_PEER();
	bool open(const char *ip, int port = 0);
	void close();
	int port() const { return port_; }
	NET_ADDRESS address() const { return addr_; }
	bool send(const NET_ADDRESS &to, const void *data, int size);
	/* Sends a connectionless packet (six 0xff bytes, then data). */
	bool send_connless(const NET_ADDRESS &to, const void *data, int size);
	/* One datagram within the timeout: its size (-1 none), sender and
	 * bytes. */
	int recv(void *buffer, int max, NET_ADDRESS *from, int timeout_ms);
	/* The payload of a connectionless datagram (six 0xff bytes stripped),
	 * skipping other datagrams, until the timeout. */
	int recv_connless(void *buffer, int max, NET_ADDRESS *from, int timeout_ms);

private:
	NETSOCKET socket_ = NETSOCKET_INVALID;
	int port_ = 0;
	NET_ADDRESS addr_ = {};
};

/* Held while a test binds the masters' port 8300, which test programs
 * running at the same time share. */
class MASTER_PORT_LOCK
{
public:
	MASTER_PORT_LOCK();
	~MASTER_PORT_LOCK();

private:
	int fd_;
};

/* Bytes of a small but complete map of exactly total_size bytes (a padding
 * item filled from the seed makes up the size). Empty when the size is
 * below the smallest map. */
std::vector<unsigned char> testmap_build(int total_size, unsigned seed);

/* CRC-32 of bytes as datafile_crc computes it over a file. */
unsigned testmap_crc(const std::vector<unsigned char> &data);


#endif
