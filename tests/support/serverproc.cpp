/*
 * Runs a server binary as a child process and collects its output for tests. A reader thread
 * drains the pipe into lines_, which the waiting and counting methods search under lock_, while
 * running() reaps the child and keeps its status for wait_exit and stop. Joining the reader after
 * the exit is what makes the log complete. The rest gives tests a raw UDP socket with bounded
 * receives, maps built to an exact byte size and a lock shared between test programs.
 */
#include "serverproc.h"

#include <engine/network.h>

#include <engine/datafile.h>
#include <game/mapitems.h>
#include <game/testmap.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>

static int64_t now_ms()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

// Makes the parents only: "/a/b/c" creates "/a" and "/a/b". The scan starts at 1 to pass over a
// leading slash, and mkdir's result is ignored because the directories may exist already; a real
// failure shows when the caller opens the file.
static void make_dirs_for(const std::string &path)
{
	for(size_t i = 1; i < path.size(); i++)
	{
		if(path[i] == '/')
			mkdir(path.substr(0, i).c_str(), 0755);
	}
}

static void remove_tree(const std::string &path)
{
	// Only a path with the prefix given to mkdtemp reaches rm -rf. This also covers dir_ being
	// empty after mkdtemp failed.
	if(path.empty() || path.find("/pellumbra-test-") == std::string::npos)
		return;
	std::string cmd = "rm -rf '" + path + "'";
	if(system(cmd.c_str()) != 0)
		fprintf(stderr, "could not remove %s\n", path.c_str());
}

SERVER_PROCESS::SERVER_PROCESS()
{
	const char *tmp = getenv("TMPDIR");
	std::string templ = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/pellumbra-test-XXXXXX";
	// mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
	std::vector<char> buffer(templ.begin(), templ.end());
	buffer.push_back(0);
	if(mkdtemp(buffer.data()))
		dir_ = buffer.data();
}

SERVER_PROCESS::~SERVER_PROCESS()
{
	// Must come first: it ends the reader thread, so lines_ can be read below without the lock,
	// and the server is stopped before its directory goes.
	stop();
	/* PELLUMBRA_SERVER_LOG=1 shows what the server said */
	const char *show = getenv("PELLUMBRA_SERVER_LOG");
	if(show && show[0] == '1')
	{
		for(const std::string &line : lines_)
			fprintf(stderr, "server %d: %s\n", port_, line.c_str());
	}
	remove_tree(dir_);
}

const char *SERVER_PROCESS::server_binary()
{
	const char *bin = getenv("PELLUMBRA_SERVER_BIN");
	return bin && bin[0] ? bin : PELLUMBRA_BINARY_DIR "/pellumbra-server";
}

const char *SERVER_PROCESS::testserver_binary()
{
	const char *bin = getenv("PELLUMBRA_TESTSERVER_BIN");
	return bin && bin[0] ? bin : PELLUMBRA_BINARY_DIR "/pellumbra-testserver";
}

bool SERVER_PROCESS::write_file(const char *relpath, const void *data, int size)
{
	std::string path = dir_ + "/" + relpath;
	make_dirs_for(path);
	FILE *f = fopen(path.c_str(), "wb");
	if(!f)
		return false;
	bool ok = fwrite(data, 1, size, f) == (size_t)size;
	// fclose writes out what is still buffered, so its result counts too. It stands first in the
	// condition so that the file is closed even after a short write.
	return fclose(f) == 0 && ok;
}

bool SERVER_PROCESS::write_file(const char *relpath, const std::string &text)
{
	return write_file(relpath, text.data(), (int)text.size());
}

int SERVER_PROCESS::free_udp_port()
{
	int sock = socket(AF_INET, SOCK_DGRAM, 0);
	if(sock < 0)
		return 0;
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_ANY);
	// Port 0 lets the system choose, and getsockname reads the choice back. The socket is closed
	// again before returning, so the port is not reserved; start() retries when someone else got
	// it first.
	addr.sin_port = 0;
	int port = 0;
	socklen_t len = sizeof(addr);
	if(bind(sock, (sockaddr *)&addr, sizeof(addr)) == 0 && getsockname(sock, (sockaddr *)&addr, &len) == 0)
		port = ntohs(addr.sin_port);
	::close(sock);
	return port;
}

void SERVER_PROCESS::reader_main(int fd)
{
	std::string pending;
	char buffer[4096];
	while(1)
	{
		ssize_t got = read(fd, buffer, sizeof(buffer));
		// A signal can interrupt the read without the pipe being at its end.
		if(got < 0 && errno == EINTR)
			continue;
		// Zero means every write end of the pipe is closed, normally because the server has
		// exited.
		if(got <= 0)
			break;
		// A read may stop in the middle of a line. The tail waits in pending for the next read,
		// and is stored as a last line if the output ends without a newline.
		pending.append(buffer, got);
		size_t pos;
		while((pos = pending.find('\n')) != std::string::npos)
		{
			std::lock_guard<std::mutex> guard(lock_);
			lines_.push_back(pending.substr(0, pos));
			pending.erase(0, pos + 1);
		}
	}
	if(!pending.empty())
	{
		std::lock_guard<std::mutex> guard(lock_);
		lines_.push_back(pending);
	}
	::close(fd);
}

bool SERVER_PROCESS::launch(const char *binary, const std::vector<std::string> &args)
{
	int fds[2];
	if(pipe(fds) != 0)
		return false;
	pid_t pid = fork();
	if(pid < 0)
	{
		::close(fds[0]);
		::close(fds[1]);
		return false;
	}
	if(pid == 0)
	{
		dup2(fds[1], 1);
		dup2(fds[1], 2);
		/* nothing of the test's own (sockets, locks) lives on in the server */
		long max_fd = sysconf(_SC_OPEN_MAX);
		// The upper bound keeps the loop short where the descriptor limit is huge: a limit of
		// 1048576 closes 3 to 4095, a limit of 1024 closes 3 to 1023. Both original pipe ends go
		// here as well, leaving only the copies on 1 and 2.
		for(int fd = 3; fd < (max_fd > 0 && max_fd < 65536 ? max_fd : 4096); fd++)
			::close(fd);
		if(chdir(dir_.c_str()) != 0)
			_exit(126);
		setenv("HOME", dir_.c_str(), 1);
		/* The window system's libraries under the client (D-Bus, SDL, a GL
		   driver unloaded before the check) keep blocks to the end, which the
		   sanitizer build's leak check reports; the client's exit status stays
		   its own, and sanitizer_report() looks at what the report names. */
		const char *name = strrchr(binary, '/');
		if(strcmp(name ? name + 1 : binary, "pellumbra") == 0)
		{
			const char *lsan = getenv("LSAN_OPTIONS");
			// Added at the end so that it overrides an earlier exitcode: "verbosity=1" becomes
			// "verbosity=1:exitcode=0".
			std::string options = std::string(lsan && *lsan ? std::string(lsan) + ":" : "") + "exitcode=0";
			setenv("LSAN_OPTIONS", options.c_str(), 1);
		}
		std::vector<char *> argv;
		argv.push_back((char *)binary);
		for(const std::string &a : args)
			argv.push_back((char *)a.c_str());
		argv.push_back(nullptr);
		execv(binary, argv.data());
		// Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied
		// from the test process, and the parent sees status 127.
		_exit(127);
	}
	::close(fds[1]);
	pid_ = pid;
	exited_ = false;
	// The parent's write end had to be closed first, or the reader would never see the end of the
	// pipe. The thread now owns fds[0] and closes it.
	reader_ = std::thread(&SERVER_PROCESS::reader_main, this, fds[0]);
	return true;
}

bool SERVER_PROCESS::start(const char *binary, const std::vector<std::string> &lines, int port, bool wait_ready)
{
	for(int attempt = 0; attempt < 5; attempt++)
	{
		port_ = port ? port : free_udp_port();
		std::vector<std::string> args;
		args.push_back("sv_port " + std::to_string(port_));
		args.push_back("sv_register 0");
		args.insert(args.end(), lines.begin(), lines.end());
		// Lines from an earlier attempt or launch stay in lines_, so the searches below begin at
		// this index.
		size_t from = num_lines();
		if(!launch(binary, args))
			return false;
		if(!wait_ready)
			return true;
		int64_t end = now_ms() + 20000;
		while(now_ms() < end)
		{
			// Waiting in 50 ms slices lets running() notice an early exit long before the 20
			// seconds are over.
			if(wait_line("[server]: version ", 50, from) >= 0)
				return true;
			if(!running())
				break;
		}
		bool port_taken = count_lines("port might already be in use", from) > 0;
		stop();
		// Another try helps only when the port was picked here and turned out to be taken; a port
		// fixed by the caller would fail the same way again.
		if(!port_taken || port)
			return false;
	}
	return false;
}

NET_ADDRESS SERVER_PROCESS::address() const
{
	NET_ADDRESS addr = {};
	addr.type = ADDRESS_IPV4;
	addr.ip[0] = 127;
	addr.ip[3] = 1;
	addr.port = (unsigned short)port_;
	return addr;
}

std::vector<std::string> SERVER_PROCESS::lines()
{
	std::lock_guard<std::mutex> guard(lock_);
	return lines_;
}

size_t SERVER_PROCESS::num_lines()
{
	std::lock_guard<std::mutex> guard(lock_);
	return lines_.size();
}

int SERVER_PROCESS::wait_line(const char *text, int timeout_ms, size_t from)
{
	int64_t end = now_ms() + timeout_ms;
	// Kept across the polls so that no line is searched twice. The search runs before the deadline
	// check, so a timeout of 0 still looks once, and the lock is released before sleeping so the
	// reader can append.
	size_t checked = from;
	while(1)
	{
		{
			std::lock_guard<std::mutex> guard(lock_);
			for(; checked < lines_.size(); checked++)
			{
				if(lines_[checked].find(text) != std::string::npos)
					return (int)checked;
			}
		}
		if(now_ms() >= end)
			return -1;
		usleep(2000);
	}
}

int SERVER_PROCESS::count_lines(const char *text, size_t from)
{
	std::lock_guard<std::mutex> guard(lock_);
	int count = 0;
	for(size_t i = from; i < lines_.size(); i++)
	{
		if(lines_[i].find(text) != std::string::npos)
			count++;
	}
	return count;
}

// Undefined behaviour and address errors count at once. A leak counts only after its "#1" frame
// has been checked, so in_leak carries the state from the "leak of" line to that frame.
bool SERVER_PROCESS::sanitizer_report()
{
	std::lock_guard<std::mutex> guard(lock_);
	bool in_leak = false;
	for(size_t i = 0; i < lines_.size(); i++)
	{
		const std::string &line = lines_[i];
		if(line.find("runtime error:") != std::string::npos || line.find("UndefinedBehaviorSanitizer") != std::string::npos)
			return true;
		if(line.find("ERROR: AddressSanitizer") != std::string::npos)
			return true;
		if(line.find("leak of") != std::string::npos)
			in_leak = true;
		/* a leak is the program's own when the block was allocated in the
		   project's code: its first frame after the allocator's */
		else if(in_leak && line.find("    #1 ") == 0)
		{
			if(line.find("/src/") != std::string::npos && line.find("libsanitizer") == std::string::npos)
				return true;
			// This leak began outside the project's code, so the scan goes on to the next "leak
			// of" line.
			in_leak = false;
		}
	}
	return false;
}

bool SERVER_PROCESS::running()
{
	if(pid_ < 0 || exited_)
		return false;
	int status;
	pid_t got = waitpid(pid_, &status, WNOHANG);
	if(got == pid_)
	{
		exited_ = true;
		// waitpid hands out the status only once, so it is kept here. A normal exit gives its own
		// code, and death by signal 9 gives 128 + 9 = 137.
		status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		return false;
	}
	return true;
}

int SERVER_PROCESS::wait_exit(int timeout_ms)
{
	int64_t end = now_ms() + timeout_ms;
	while(running())
	{
		if(now_ms() >= end)
			return -1000;
		usleep(5000);
	}
	// The process is gone, so the reader runs to the end of the pipe; after the join the log holds
	// the last lines too. On a timeout the reader is left running.
	if(reader_.joinable())
		reader_.join();
	return pid_ < 0 ? -1000 : status_;
}

void SERVER_PROCESS::stop()
{
	if(pid_ >= 0 && running())
	{
		kill(pid_, SIGTERM);
		if(wait_exit(3000) == -1000)
		{
			kill(pid_, SIGKILL);
			wait_exit(3000);
		}
	}
	// Needed when the process had already exited and wait_exit was skipped above. Destroying or
	// reassigning a joinable std::thread would terminate the test program.
	if(reader_.joinable())
		reader_.join();
}

int SERVER_PROCESS::pid() const { return pid_; }

int64_t SERVER_PROCESS::cpu_time_ns()
{
	if(pid_ < 0)
		return -1;
	std::string path = "/proc/" + std::to_string(pid_) + "/schedstat";
	FILE *f = fopen(path.c_str(), "r");
	if(!f)
		return -1;
	long long ns = -1;
	if(fscanf(f, "%lld", &ns) != 1)
		ns = -1;
	fclose(f);
	return ns;
}

/* ---- UDP_PEER ---- */

UDP_PEER::~UDP_PEER() { close(); }

bool UDP_PEER::open(const char *ip, int port)
{
	close();
	NET_ADDRESS bind = {};
	if(net_addr_from_str(&bind, ip) != 0)
		return false;
	bind.port = (unsigned short)port;
	socket_ = net_udp_create(bind);
	if(socket_ == NETSOCKET_INVALID)
		return false;
	sockaddr_in addr = {};
	socklen_t len = sizeof(addr);
	// Reads back the actual port, which matters when the caller passed 0.
	getsockname(socket_, (sockaddr *)&addr, &len);
	port_ = ntohs(addr.sin_port);
	addr_ = bind;
	addr_.port = (unsigned short)port_;
	return true;
}

void UDP_PEER::close()
{
	if(socket_ != NETSOCKET_INVALID)
		net_udp_close(socket_);
	socket_ = NETSOCKET_INVALID;
}

bool UDP_PEER::send(const NET_ADDRESS &to, const void *data, int size)
{
	return net_udp_send(socket_, &to, data, size) == size;
}

bool UDP_PEER::send_connless(const NET_ADDRESS &to, const void *data, int size)
{
	unsigned char buffer[NET_MAX_PACKETSIZE + 6];
	if(size < 0 || size > NET_MAX_PACKETSIZE)
		return false;
	memset(buffer, 0xff, 6);
	memcpy(buffer + 6, data, size);
	return send(to, buffer, size + 6);
}

int UDP_PEER::recv(void *buffer, int max, NET_ADDRESS *from, int timeout_ms)
{
	int64_t end = now_ms() + timeout_ms;
	while(1)
	{
		NET_ADDRESS addr;
		// Tried before the deadline is checked, so a datagram already queued is returned even with
		// a timeout of 0.
		int got = net_udp_recv(socket_, &addr, buffer, max);
		if(got >= 0)
		{
			if(from)
				*from = addr;
			return got;
		}
		int64_t left = end - now_ms();
		if(left <= 0)
			return -1;
		net_socket_read_wait(socket_, left > 50 ? 50 : (int)left);
	}
}

int UDP_PEER::recv_connless(void *buffer, int max, NET_ADDRESS *from, int timeout_ms)
{
	// One deadline covers all skipped datagrams, and each recv gets only what is left of it.
	// Unlike recv, a timeout of 0 returns -1 without looking at the socket.
	int64_t end = now_ms() + timeout_ms;
	unsigned char data[2048];
	while(1)
	{
		int64_t left = end - now_ms();
		if(left <= 0)
			return -1;
		int got = recv(data, sizeof(data), from, (int)left);
		if(got < 6)
			continue;
		if(memcmp(data, "\xff\xff\xff\xff\xff\xff", 6) != 0)
			continue;
		// A payload longer than max is cut to max, and the cut size is returned.
		int size = got - 6 < max ? got - 6 : max;
		memcpy(buffer, data + 6, size);
		return size;
	}
}

/* ---- maps ---- */

static bool testmap_write_padded(const char *path, int padding, int variant, unsigned seed)
{
	/* a small room with spawns: enough for any game to run on */
	std::vector<std::string> rows = {
		"##########",
		"#S......S#",
		"#........#",
		"##########",
	};
	DATAFILE_WRITER *w = datafile_create_path(path);
	if(!w)
		return false;
	MAPITEM_VERSION version = {1};
	datafile_add_item(w, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	std::vector<TILE> tiles = test_map_tiles(rows);
	int data = datafile_add_data(w, (int)(tiles.size() * sizeof(TILE)), tiles.data());
	MAPITEM_LAYER_TILEMAP game = test_map_tilemap((int)rows[0].size(), (int)rows.size(), data, TILESLAYERFLAG_GAME);
	datafile_add_item(w, MAPITEMTYPE_LAYER, 0, sizeof(game), &game);
	MAPITEM_GROUP group = test_map_group(0, 1);
	datafile_add_item(w, MAPITEMTYPE_GROUP, 0, sizeof(group), &group);
	/* items are stored raw: a padding item of an unused type sets the
	 * file size to the byte */
	std::vector<unsigned char> pad(padding);
	unsigned state = seed * 2654435761u + 1;
	for(unsigned char &c : pad)
	{
		// The bytes depend only on the seed, so equal arguments repeat the same padding while
		// another seed changes the content at the same size.
		state = state * 1103515245u + 12345u;
		c = (unsigned char)(state >> 16);
	}
	datafile_add_item(w, 0x7777, 0, padding, pad.data());
	/* item payloads are whole ints, but compressed blocks are any length:
	 * a spare block of some size makes the rest line up */
	std::vector<unsigned char> spare(variant, (unsigned char)variant);
	datafile_add_data(w, variant, spare.data());
	return datafile_finish(w) == 0;
}

std::vector<unsigned char> testmap_build(int total_size, unsigned seed)
{
	std::string path = std::string(P_tmpdir) + "/pellumbra-testmap-" + std::to_string(getpid()) + ".map";
	std::vector<unsigned char> data;
	for(int variant = 1; variant < 64 && data.empty(); variant++)
	{
		if(!testmap_write_padded(path.c_str(), 0, variant, seed))
			break;
		// The first write has no padding and measures the base size. For a total of 4096, a base
		// of 701 leaves 3395, not a multiple of 4, so the next variant is tried; a base of 700
		// leaves 3396, which fits.
		int padding = total_size - (int)read_whole_file(path.c_str()).size();
		if(padding < 0 || padding % 4 != 0 || !testmap_write_padded(path.c_str(), padding, variant, seed))
			continue;
		data = read_whole_file(path.c_str());
	}
	unlink(path.c_str());
	if((int)data.size() != total_size)
		data.clear();
	return data;
}

unsigned testmap_crc(const std::vector<unsigned char> &data)
{
	return (unsigned)crc32(0, data.data(), (uInt)data.size());
}

MASTER_PORT_LOCK::MASTER_PORT_LOCK()
{
	fd_ = open("/tmp/pellumbra-masterport.lock", O_CREAT | O_RDWR, 0666);
	// Blocks until the program holding the lock releases it.
	if(fd_ >= 0)
		flock(fd_, LOCK_EX);
}

MASTER_PORT_LOCK::~MASTER_PORT_LOCK()
{
	// Closing the descriptor releases the lock. flock locks are shared with forked children, which
	// is one reason launch() closes inherited descriptors in the server.
	if(fd_ >= 0)
		close(fd_);
}
