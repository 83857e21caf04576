/*
 * Wraps Linux and libc calls behind small functions with opaque handles. Log text passes through
 * dbg_msg_va, which builds one bounded line and hands it to the registered loggers; a failed
 * assertion reports there before it aborts. Blocks from mem_alloc_debug sit in one linked list
 * with a header in front and guard bytes behind, and locks and semaphores are allocated the same
 * way. Socket calls translate between NET_ADDRESS, which holds the port in host order, and
 * sockaddr_in through two helpers. The logger table, block list and traffic counters are state
 * shared by the callers.
 */
#include "system.h"

#include <arpa/inet.h>
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* ---- logging ---- */

enum { MAX_LOGGERS = 16, LOG_LINE_SIZE = 4096 };

static DBG_LOGGER loggers[MAX_LOGGERS];
static int num_loggers = 0;
static FILE *logfile = nullptr;

void dbg_logger(DBG_LOGGER logger)
{
	/* A logger registered twice would print every line twice: the programs
	 * register stdout before engine start-up to show "starting...". */
	for(int i = 0; i < num_loggers; i++)
	{
		if(loggers[i] == logger)
			return;
	}
	// A full table drops the new logger silently; the sixteen already registered keep working.
	if(num_loggers >= MAX_LOGGERS)
		return;
	loggers[num_loggers++] = logger;
}

void dbg_msg_va(const char *sys, const char *fmt, va_list args)
{
	char line[LOG_LINE_SIZE];
	int len;
	snprintf(line, sizeof(line), "[%08x][%s]: ", (unsigned)time(nullptr), sys);
	len = (int)strlen(line);
	// The prefix may already fill the buffer when sys is very long, and then the message itself is
	// left out. Otherwise it gets the remaining space, so a line holds at most 4095 characters and
	// longer text is cut.
	if(len < (int)sizeof(line) - 1)
		vsnprintf(line + len, sizeof(line) - len, fmt, args);
	line[sizeof(line) - 1] = 0;
	for(int i = 0; i < num_loggers; i++)
		loggers[i](line);
}

void dbg_msg(const char *sys, const char *fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	dbg_msg_va(sys, fmt, args);
	va_end(args);
}

static void logger_stdout(const char *line)
{
	printf("%s\n", line);
	fflush(stdout);
}

static void logger_debugger(const char *line) {}

static void logger_file(const char *line)
{
	if(!logfile)
		return;
	fputs(line, logfile);
	fputs("\n", logfile);
	fflush(logfile);
}

void dbg_logger_stdout() { dbg_logger(logger_stdout); }
void dbg_logger_debugger() { dbg_logger(logger_debugger); }

void dbg_logger_file(const char *filename)
{
	FILE_HANDLE f = io_open(filename, FILE_WRITE);
	if(!f)
	{
		dbg_msg("dbg/logger", "failed to open '%s' for logging", filename);
		return;
	}
	// logger_file reads this variable on each line, so it has to be set before registration. A
	// later call with another name redirects the output, since registering the same logger again
	// does nothing.
	logfile = (FILE *)f;
	dbg_logger(logger_file);
}

void dbg_break()
{
	fflush(stdout);
	// A handler installed for SIGABRT may return from raise; abort then still ends the process,
	// which the noreturn declaration depends on.
	raise(SIGABRT);
	abort();
}

void dbg_assert_imp(const char *filename, int line, int test, const char *msg)
{
	if(test)
		return;
	dbg_msg("assert", "%s(%d): %s", filename, line, msg);
	dbg_break();
}

/* ---- memory ---- */

struct MEMORY_BLOCK_HEADER
{
	// Only the pointer is stored, so the name must outlive the block; string literals such as
	// __FILE__ do.
	const char *filename;
	int line;
	// Bytes the caller asked for, without header and guard. guard_ok uses it to find the guard,
	// and mem_free to lower the usage counter.
	int size;
	MEMORY_BLOCK_HEADER *prev;
	MEMORY_BLOCK_HEADER *next;
};

/* Pad the header so the user area keeps the system allocator's alignment. */
enum { HEADER_SIZE = (sizeof(MEMORY_BLOCK_HEADER) + 15) & ~15u };

static MEMORY_BLOCK_HEADER *first = nullptr;
static MEMORY_STATS memory_stats = {0, 0, 0};

void *mem_alloc_debug(const char *filename, int line, unsigned size, unsigned alignment)
{
	(void)alignment;
	/* The size field is signed 32-bit: refuse what it cannot hold. */
	if(size > 0x7fffffffu - HEADER_SIZE - 4)
	{
		dbg_msg("mem", "allocation of %u bytes refused at %s(%d)", size, filename, line);
		return nullptr;
	}
	// The layout is header, user bytes, then a four-byte guard. The header takes 32 bytes, so a
	// request for 100 bytes allocates 136: the caller's pointer is raw + 32 and the guard starts
	// at raw + 132.
	unsigned char *raw = (unsigned char *)malloc((size_t)HEADER_SIZE + size + 4);
	if(!raw)
	{
		dbg_msg("mem", "out of memory allocating %u bytes at %s(%d)", size, filename, line);
		return nullptr;
	}
	MEMORY_BLOCK_HEADER *header = (MEMORY_BLOCK_HEADER *)raw;
	header->filename = filename;
	header->line = line;
	header->size = (int)size;
	memory_stats.bytes_in_use += (int)size;
	memory_stats.blocks_allocated++;
	memory_stats.blocks_in_use++;
	const unsigned guard = (unsigned)MEM_GUARD_VAL;
	unsigned char g[4] = {(unsigned char)(guard & 0xff), (unsigned char)((guard >> 8) & 0xff),
		(unsigned char)((guard >> 16) & 0xff), (unsigned char)(guard >> 24)};
	// The guard is copied as bytes because its address follows the requested size and need not be
	// aligned for an int.
	memcpy(raw + HEADER_SIZE + size, g, 4);
	// New blocks go to the head of the list, so a dump shows the latest allocation first.
	header->prev = nullptr;
	header->next = first;
	if(first)
		first->prev = header;
	first = header;
	return raw + HEADER_SIZE;
}

static int guard_ok(const MEMORY_BLOCK_HEADER *header)
{
	// Rebuilds the value in the low-byte-first order in which mem_alloc_debug stored it. A
	// mismatch means that something wrote past the end of the user area, or that the size in the
	// header changed.
	const unsigned char *p = (const unsigned char *)header + HEADER_SIZE + header->size;
	unsigned v = (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
	return v == (unsigned)MEM_GUARD_VAL;
}

void mem_free(void *p)
{
	if(!p)
		return;
	// The header is found by stepping back a fixed distance, so p must be exactly a pointer that
	// mem_alloc_debug returned. Memory from plain malloc, such as the THREAD_START record, must go
	// to free instead.
	MEMORY_BLOCK_HEADER *header = (MEMORY_BLOCK_HEADER *)((unsigned char *)p - HEADER_SIZE);
	// A damaged guard is only logged; the block is still unlinked and released.
	if(!guard_ok(header))
		dbg_msg("mem", "!! %p", p);
	memory_stats.bytes_in_use -= header->size;
	memory_stats.blocks_in_use--;
	if(header->prev)
		header->prev->next = header->next;
	else
		first = header->next;
	if(header->next)
		header->next->prev = header->prev;
	free(header);
}

void mem_debug_dump()
{
	FILE_HANDLE f = io_open("memory.txt", FILE_WRITE);
	if(!f)
		return;
	char buf[1024];
	for(MEMORY_BLOCK_HEADER *h = first; h; h = h->next)
	{
		str_format(buf, sizeof(buf), "%s(%d): %d\n", h->filename, h->line, h->size);
		io_write(f, buf, str_length(buf));
	}
	io_close(f);
}

int mem_check_imp()
{
	// Walks the live blocks and stops at the first damaged one, so a single call reports at most
	// one block. Returns 1 when each guard is intact, also for an empty list.
	for(MEMORY_BLOCK_HEADER *h = first; h; h = h->next)
	{
		if(!guard_ok(h))
		{
			dbg_msg("mem", "Memory check failed at %s(%d): %d", h->filename, h->line, h->size);
			return 0;
		}
	}
	return 1;
}

// The pointer refers to the live counters, so the values behind it change with later allocations.
// blocks_allocated only counts up, while the other two fall again in mem_free.
const MEMORY_STATS *mem_stats() { return &memory_stats; }
/* an empty copy may come with a null source (an empty message's payload) */
void mem_copy(void *dest, const void *source, unsigned size)
{
	if(size)
		memcpy(dest, source, size);
}
void mem_move(void *dest, const void *source, unsigned size)
{
	if(size)
		memmove(dest, source, size);
}
void mem_zero(void *block, unsigned size) { memset(block, 0, size); }
int mem_comp(const void *a, const void *b, int size) { return memcmp(a, b, size); }

/* ---- files ---- */

FILE_HANDLE io_open(const char *filename, int mode)
{
	// The mode is compared as a whole, not as flags: FILE_READ | FILE_WRITE matches neither case
	// and gives a null handle. Writing truncates an existing file.
	if(mode == FILE_READ)
		return (FILE_HANDLE)fopen(filename, "rb");
	if(mode == FILE_WRITE)
		return (FILE_HANDLE)fopen(filename, "wb");
	return nullptr;
}

unsigned io_read(FILE_HANDLE io, void *buffer, unsigned size) { return (unsigned)fread(buffer, 1, size, (FILE *)io); }
unsigned io_write(FILE_HANDLE io, const void *buffer, unsigned size) { return (unsigned)fwrite(buffer, 1, size, (FILE *)io); }

unsigned io_skip(FILE_HANDLE io, int size)
{
	fseek((FILE *)io, size, SEEK_CUR);
	return size;
}

int io_seek(FILE_HANDLE io, int offset, int origin)
{
	int real_origin;
	switch(origin)
	{
	case SEEK_FROM_START: real_origin = SEEK_SET; break;
	case SEEK_FROM_CURRENT: real_origin = SEEK_CUR; break;
	case SEEK_FROM_END: real_origin = SEEK_END; break;
	default: return -1;
	}
	return fseek((FILE *)io, offset, real_origin);
}

long io_tell(FILE_HANDLE io) { return ftell((FILE *)io); }

long io_length(FILE_HANDLE io)
{
	long length;
	// Measures by seeking to the end, and leaves the position at the start of the file whatever it
	// was before. Call it before reading, or save the position with io_tell first.
	io_seek(io, 0, SEEK_FROM_END);
	length = io_tell(io);
	io_seek(io, 0, SEEK_FROM_START);
	return length;
}

int io_flush(FILE_HANDLE io)
{
	/* Writers that replace a file must learn that its tail never arrived. */
	return fflush((FILE *)io) == 0 ? 0 : -1;
}

int io_close(FILE_HANDLE io)
{
	fclose((FILE *)io);
	return 1;
}

FILE_HANDLE io_stdin() { return (FILE_HANDLE)stdin; }
FILE_HANDLE io_stdout() { return (FILE_HANDLE)stdout; }
FILE_HANDLE io_stderr() { return (FILE_HANDLE)stderr; }

/* ---- threads and locks ---- */

struct THREAD_START
{
	void (*func)(void *);
	void *user;
};

static void *thread_trampoline(void *arg)
{
	// Copies the record before freeing it, because the thread function may run for the whole life
	// of the program and this thread is the record's last owner.
	THREAD_START start = *(THREAD_START *)arg;
	free(arg);
	start.func(start.user);
	return nullptr;
}

THREAD thread_create(void (*threadfunc)(void *), void *user)
{
	THREAD_START *start = (THREAD_START *)malloc(sizeof(THREAD_START));
	if(!start)
		return nullptr;
	start->func = threadfunc;
	start->user = user;
	pthread_t id;
	// On success the new thread owns start and frees it; only when no thread was created does it
	// have to be released here.
	if(pthread_create(&id, nullptr, thread_trampoline, start) != 0)
	{
		free(start);
		return nullptr;
	}
	static_assert(sizeof(pthread_t) <= sizeof(void *), "thread handle must fit a pointer");
	return (THREAD)id;
}

void thread_wait(THREAD thread)
{
	if(thread)
		pthread_join((pthread_t)thread, nullptr);
}

// Destroying joins the thread, so it blocks until the thread function returns. A handle may be
// given up only once: by waiting, destroying or detaching, not by two of them.
void thread_destroy(THREAD thread) { thread_wait(thread); }

void thread_detach(THREAD thread)
{
	if(thread)
		pthread_detach((pthread_t)thread);
}

void thread_yield() { sched_yield(); }

void thread_sleep(int milliseconds)
{
	if(milliseconds <= 0)
		return;
	struct timespec ts;
	ts.tv_sec = milliseconds / 1000;
	ts.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
	// nanosleep writes the unslept time back into ts, so a signal resumes the remainder instead of
	// starting over. A wait of 1500 ms begins as 1 s and 500000000 ns.
	while(nanosleep(&ts, &ts) != 0 && errno == EINTR)
	{
	}
}

LOCK lock_create()
{
	// The mutex lives in a guarded block, so it counts in the memory statistics and shows up in
	// the dump until lock_destroy releases it.
	pthread_mutex_t *lock = (pthread_mutex_t *)mem_alloc_debug("src/base/system.c", 0, sizeof(pthread_mutex_t), 4);
	if(!lock)
		return nullptr;
	pthread_mutex_init(lock, nullptr);
	return (LOCK)lock;
}

void lock_destroy(LOCK lock)
{
	pthread_mutex_destroy((pthread_mutex_t *)lock);
	mem_free(lock);
}

// Returns 0 when the lock was taken and a nonzero error code when it was not, for example because
// it is already held; a plain truth test reads the wrong way round.
int lock_try(LOCK lock) { return pthread_mutex_trylock((pthread_mutex_t *)lock); }
void lock_wait(LOCK lock) { pthread_mutex_lock((pthread_mutex_t *)lock); }
void lock_release(LOCK lock) { pthread_mutex_unlock((pthread_mutex_t *)lock); }

SEMAPHORE semaphore_create()
{
	sem_t *sem = (sem_t *)mem_alloc_debug("src/base/system.c", 0, sizeof(sem_t), 8);
	if(!sem)
		return nullptr;
	// The second argument keeps the semaphore private to this process. The count starts at zero,
	// so the first wait sleeps until a signal arrives, and signals sent earlier are remembered.
	if(sem_init(sem, 0, 0) != 0)
	{
		mem_free(sem);
		return nullptr;
	}
	return (SEMAPHORE)sem;
}

void semaphore_destroy(SEMAPHORE sem)
{
	sem_destroy((sem_t *)sem);
	mem_free(sem);
}

void semaphore_wait(SEMAPHORE sem)
{
	/* a signal handler run on this thread interrupts the wait */
	while(sem_wait((sem_t *)sem) != 0 && errno == EINTR)
	{
	}
}

void semaphore_signal(SEMAPHORE sem) { sem_post((sem_t *)sem); }

/* ---- time ---- */

int64_t time_get()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	// Seconds and nanoseconds are both brought to the microsecond unit that time_freq reports: 2 s
	// and 5000 ns give 2000005. The starting point is arbitrary, so only differences mean
	// anything.
	return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

int64_t time_freq() { return 1000000; }
unsigned time_timestamp() { return (unsigned)time(nullptr); }

/* ---- network ---- */

static SOCKET_STATS network_stats = {0, 0, 0, 0};

static void netaddr_to_sockaddr(const NET_ADDRESS *src, struct sockaddr_in *dest)
{
	// Clears the padding too. The IPv4 address is already in network byte order in ip, so only the
	// port needs converting.
	memset(dest, 0, sizeof(*dest));
	dest->sin_family = AF_INET;
	dest->sin_port = htons(src->port);
	memcpy(&dest->sin_addr.s_addr, src->ip, 4);
}

static void sockaddr_to_netaddr(const struct sockaddr_in *src, NET_ADDRESS *dst)
{
	// Zeroing the twelve unused ip bytes matters, because net_addr_comp compares all sixteen even
	// for IPv4.
	memset(dst, 0, sizeof(*dst));
	dst->type = ADDRESS_IPV4;
	dst->port = ntohs(src->sin_port);
	memcpy(dst->ip, &src->sin_addr.s_addr, 4);
}

int net_init() { return 0; }

int net_host_lookup(const char *hostname, NET_ADDRESS *addr, int types)
{
	(void)types;
	struct addrinfo hints;
	struct addrinfo *result = nullptr;
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_INET;
	if(getaddrinfo(hostname, nullptr, &hints, &result) != 0 || !result)
		return -1;
	int found = -1;
	for(struct addrinfo *r = result; r; r = r->ai_next)
	{
		if(r->ai_family == AF_INET && r->ai_addr)
		{
			sockaddr_to_netaddr((struct sockaddr_in *)r->ai_addr, addr);
			// A lookup yields no port, so the caller sets it afterwards. On failure addr is left
			// untouched.
			addr->port = 0;
			found = 0;
			break;
		}
	}
	freeaddrinfo(result);
	return found;
}

/* One decimal number of at least one digit, at most max. */
static int parse_number(const char **p, int max, int *out)
{
	const char *s = *p;
	if(*s < '0' || *s > '9')
		return -1;
	long value = 0;
	while(*s >= '0' && *s <= '9')
	{
		value = value * 10 + (*s - '0');
		// Checking after each digit rejects long input before value can overflow: with max 255,
		// "256" passes 2 and 25 and fails at 256. The caller's pointer moves only on success.
		if(value > max)
			return -1;
		s++;
	}
	*out = (int)value;
	*p = s;
	return 0;
}

int net_addr_from_str(NET_ADDRESS *addr, const char *string)
{
	memset(addr, 0, sizeof(*addr));
	if(string[0] == '[')
		return -1; /* no IPv6: never report a zero address as parsed */
	const char *p = string;
	for(int i = 0; i < 4; i++)
	{
		int value;
		if(parse_number(&p, 255, &value) != 0)
			return -1;
		addr->ip[i] = (unsigned char)value;
		if(i < 3)
		{
			if(*p != '.')
				return -1;
			p++;
		}
	}
	if(*p == ':')
	{
		p++;
		int port;
		if(parse_number(&p, 65535, &port) != 0)
			return -1;
		addr->port = (unsigned short)port;
	}
	// Set last, so text that fails to parse leaves the type at ADDRESS_NONE, even if some ip bytes
	// were already filled in.
	addr->type = ADDRESS_IPV4;
	return 0;
}

/* Field by field: the record's padding bytes are not part of the address. */
int net_addr_comp(const NET_ADDRESS *a, const NET_ADDRESS *b)
{
	// Gives a consistent order by type, then address bytes, then port; 0 means equal in all three.
	// Code that wants to match a host on any port has to compare the other fields itself.
	if(a->type != b->type)
		return a->type < b->type ? -1 : 1;
	int ip = memcmp(a->ip, b->ip, sizeof(a->ip));
	if(ip != 0)
		return ip;
	if(a->port != b->port)
		return a->port < b->port ? -1 : 1;
	return 0;
}

void net_addr_str(const NET_ADDRESS *addr, char *string, int max_length)
{
	if(addr->type == ADDRESS_IPV4)
		str_format(string, max_length, "%d.%d.%d.%d:%d", addr->ip[0], addr->ip[1], addr->ip[2], addr->ip[3], addr->port);
	else if(addr->type == ADDRESS_IPV6)
	{
		str_format(string, max_length, "[%x:%x:%x:%x:%x:%x:%x:%x]:%d",
			(addr->ip[0] << 8) | addr->ip[1], (addr->ip[2] << 8) | addr->ip[3],
			(addr->ip[4] << 8) | addr->ip[5], (addr->ip[6] << 8) | addr->ip[7],
			(addr->ip[8] << 8) | addr->ip[9], (addr->ip[10] << 8) | addr->ip[11],
			(addr->ip[12] << 8) | addr->ip[13], (addr->ip[14] << 8) | addr->ip[15], addr->port);
	}
	else
		str_format(string, max_length, "unknown type %d", addr->type);
}

NETSOCKET net_udp_create(NET_ADDRESS bindaddr)
{
	int sock = socket(AF_INET, SOCK_DGRAM, 0);
	if(sock < 0)
		return NETSOCKET_INVALID;
	struct sockaddr_in addr;
	netaddr_to_sockaddr(&bindaddr, &addr);
	if(bind(sock, (struct sockaddr *)&addr, sizeof(addr)) != 0)
	{
		close(sock);
		return NETSOCKET_INVALID;
	}
	// Non-blocking mode makes net_udp_recv return at once when nothing is queued;
	// net_socket_read_wait is the call that waits.
	unsigned long mode = 1;
	ioctl(sock, FIONBIO, &mode);
	int broadcast = 1;
	setsockopt(sock, SOL_SOCKET, SO_BROADCAST, (const char *)&broadcast, sizeof(broadcast));
	return sock;
}

int net_udp_send(NETSOCKET sock, const NET_ADDRESS *addr, const void *data, int size)
{
	struct sockaddr_in sa;
	netaddr_to_sockaddr(addr, &sa);
	int d = (int)sendto(sock, data, size, 0, (struct sockaddr *)&sa, sizeof(sa));
	network_stats.packets_sent++;
	network_stats.bytes_sent += size;
	return d;
}

int net_udp_recv(NETSOCKET sock, NET_ADDRESS *addr, void *data, int maxsize)
{
	struct sockaddr_in from;
	socklen_t fromlen = sizeof(from);
	int bytes = (int)recvfrom(sock, data, maxsize, 0, (struct sockaddr *)&from, &fromlen);
	if(bytes > 0)
	{
		sockaddr_to_netaddr(&from, addr);
		network_stats.packets_received++;
		network_stats.bytes_received += bytes;
		return bytes;
	}
	// An empty datagram is valid in UDP: the sender is still reported, but the counters stay as
	// they are. The -1 below also covers an empty queue, which net_would_block tells apart if
	// asked before another call changes errno.
	if(bytes == 0)
	{
		sockaddr_to_netaddr(&from, addr);
		return 0;
	}
	return -1;
}

int net_udp_close(NETSOCKET sock)
{
	close(sock);
	return 0;
}

int net_socket_read_wait(NETSOCKET sock, int milliseconds)
{
	// An fd_set has room only for descriptors below FD_SETSIZE; FD_SET with a larger or negative
	// one would write outside it.
	if(sock < 0 || sock >= FD_SETSIZE)
		return 0;
	struct timeval tv;
	fd_set readfds;
	tv.tv_sec = milliseconds / 1000;
	tv.tv_usec = (milliseconds % 1000) * 1000;
	FD_ZERO(&readfds);
	FD_SET(sock, &readfds);
	select(sock + 1, &readfds, nullptr, nullptr, &tv);
	return FD_ISSET(sock, &readfds) ? 1 : 0;
}

void net_stats(SOCKET_STATS *stats) { *stats = network_stats; }
int net_errno() { return errno; }
int net_would_block() { return net_errno() == EAGAIN; }

NETSOCKET net_tcp_create(NET_ADDRESS a)
{
	int sock = socket(AF_INET, SOCK_STREAM, 0);
	if(sock < 0)
		return NETSOCKET_INVALID;
	struct sockaddr_in addr;
	netaddr_to_sockaddr(&a, &addr);
	if(bind(sock, (struct sockaddr *)&addr, sizeof(addr)) != 0)
	{
		/* the bind result is not part of the contract */
	}
	return sock;
}

int net_tcp_set_non_blocking(NETSOCKET sock)
{
	unsigned long mode = 1;
	return ioctl(sock, FIONBIO, &mode);
}

int net_tcp_set_blocking(NETSOCKET sock)
{
	unsigned long mode = 0;
	return ioctl(sock, FIONBIO, &mode);
}

int net_tcp_listen(NETSOCKET sock, int backlog) { return listen(sock, backlog); }

int net_tcp_accept(NETSOCKET sock, NETSOCKET *new_sock, NET_ADDRESS *a)
{
	struct sockaddr_in addr;
	socklen_t len = sizeof(addr);
	int s = accept(sock, (struct sockaddr *)&addr, &len);
	if(s < 0)
		return -1;
	sockaddr_to_netaddr(&addr, a);
	*new_sock = s;
	return s;
}

int net_tcp_connect(NETSOCKET sock, const NET_ADDRESS *a)
{
	struct sockaddr_in addr;
	netaddr_to_sockaddr(a, &addr);
	return connect(sock, (struct sockaddr *)&addr, sizeof(addr));
}

int net_tcp_connect_non_blocking(NETSOCKET sock, const NET_ADDRESS *a)
{
	// The socket is non-blocking only during connect, so the call need not wait for the handshake;
	// later sends and receives on it block again.
	net_tcp_set_non_blocking(sock);
	int res = net_tcp_connect(sock, a);
	net_tcp_set_blocking(sock);
	return res;
}

int net_tcp_send(NETSOCKET sock, const void *data, int size) { return (int)send(sock, data, size, 0); }
int net_tcp_recv(NETSOCKET sock, void *data, int maxsize) { return (int)recv(sock, data, maxsize, 0); }

int net_tcp_close(NETSOCKET sock)
{
	close(sock);
	return 0;
}

/* ---- directories ---- */

int fs_listdir(const char *dir, FS_LISTDIR_CALLBACK cb, void *user)
{
	DIR *d = opendir(dir);
	if(!d)
		return 0;
	char path[1024];
	struct dirent *entry;
	while((entry = readdir(d)) != nullptr)
	{
		// The full path is needed only for the directory test; the callback gets the bare name.
		// Entries arrive in the order of the file system and include "." and "..".
		str_format(path, sizeof(path), "%s/%s", dir, entry->d_name);
		cb(entry->d_name, fs_is_dir(path), user);
	}
	closedir(d);
	return 0;
}

int fs_storage_path(const char *appname, char *path, int max)
{
	const char *home = getenv("HOME");
	if(!home || !home[0])
		return -1;
	str_format(path, max, "%s/.%s", home, appname);
	// Skips the home directory, the slash and the dot, so only the application name is lowercased.
	// For "/home/u" the length is 7 and the name starts at index 9. The check against max covers a
	// path that was cut.
	int start = str_length(home) + 2;
	for(int i = start; i < max && path[i]; i++)
		path[i] = (char)tolower((unsigned char)path[i]);
	return 0;
}

int fs_makedir(const char *path)
{
	if(mkdir(path, 0755) == 0)
		return 0;
	// An existing entry counts as success, so start-up code can call this each time. Only the last
	// path component is created; its parents must exist.
	if(errno == EEXIST)
		return 0;
	return -1;
}

int fs_is_dir(const char *path)
{
	struct stat sb;
	if(stat(path, &sb) == 0 && S_ISDIR(sb.st_mode))
		return 1;
	return 0;
}

int fs_chdir(const char *path)
{
	if(fs_is_dir(path))
	{
		if(chdir(path) != 0)
			return 1;
		return 0;
	}
	return 1;
}

int fs_rename(const char *src, const char *dst) { return rename(src, dst) == 0 ? 0 : -1; }
int fs_remove(const char *path) { return remove(path) == 0 ? 0 : -1; }

/* ---- strings ---- */

void str_copy(char *dst, const char *src, int dst_size)
{
	if(dst_size <= 0)
		return;
	// strncpy leaves no terminator when src fills the buffer, so the last byte is set by hand.
	// Shorter text has the rest of dst filled with zeros.
	strncpy(dst, src, dst_size);
	dst[dst_size - 1] = 0;
}

void str_utf8_trim_cut(char *str)
{
	int len = str_length(str);
	/* walk back over continuation bytes to the sequence's lead byte */
	int i = len;
	while(i > 0 && len - i < 4 && ((unsigned char)str[i - 1] & 0xc0) == 0x80)
		i--;
	if(i == 0)
		return;
	const unsigned char lead = (unsigned char)str[i - 1];
	int need = 1;
	if((lead & 0xe0) == 0xc0)
		need = 2;
	else if((lead & 0xf0) == 0xe0)
		need = 3;
	else if((lead & 0xf8) == 0xf0)
		need = 4;
	// Cuts only at a lead byte with too few bytes after it; plain ASCII and finished sequences
	// stay. If "ab" is followed by the lone byte 0xC3, len is 3 and i is 3: one byte is there, two
	// are needed, and the string becomes "ab".
	if(lead >= 0xc0 && len - (i - 1) < need)
		str[i - 1] = 0;
}

void str_utf8_copy(char *dst, const char *src, int dst_size)
{
	if(dst_size <= 0)
		return;
	str_copy(dst, src, dst_size);
	// Trims only when src did not fit, so text that was copied whole is left as it came, even if
	// it ends in a broken sequence.
	if(str_length(src) >= dst_size)
		str_utf8_trim_cut(dst);
}

void str_append(char *dst, const char *src, int dst_size)
{
	if(dst_size <= 0)
		return;
	// The bounded length keeps the scan inside dst when it has no terminator; nothing is appended
	// then, and the last byte is made the terminator.
	int s = (int)strnlen(dst, dst_size);
	int i = 0;
	while(s < dst_size && src[i])
	{
		dst[s] = src[i];
		s++;
		i++;
	}
	if(s < dst_size)
		dst[s] = 0;
	dst[dst_size - 1] = 0;
}

void str_format_va(char *buffer, int buffer_size, const char *format, va_list args)
{
	if(buffer_size <= 0)
		return;
	vsnprintf(buffer, buffer_size, format, args);
	buffer[buffer_size - 1] = 0;
}

void str_format(char *buffer, int buffer_size, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	str_format_va(buffer, buffer_size, format, args);
	va_end(args);
}

int str_length(const char *str) { return (int)strlen(str); }

void str_sanitize(char *str)
{
	unsigned char *s = (unsigned char *)str;
	for(; *s; s++)
	{
		if(*s < 32 && *s != '\t' && *s != '\n' && *s != '\r')
			*s = ' ';
	}
}

void str_sanitize_strong(char *str)
{
	unsigned char *s = (unsigned char *)str;
	for(; *s; s++)
	{
		*s &= 0x7f;
		// Tested after the high bit is cleared, since masking can create control characters: 0x80
		// becomes 0 and then a space, so the string does not end early. Tabs and line breaks also
		// become spaces here, unlike in str_sanitize.
		if(*s < 32)
			*s = ' ';
	}
}

int str_comp_nocase(const char *a, const char *b) { return strcasecmp(a, b); }
int str_comp(const char *a, const char *b) { return strcmp(a, b); }
int str_comp_num(const char *a, const char *b, int num) { return strncmp(a, b, num); }

const char *str_find_nocase(const char *haystack, const char *needle)
{
	while(*haystack)
	{
		const char *a = haystack;
		const char *b = needle;
		while(*a && *b && tolower((unsigned char)*a) == tolower((unsigned char)*b))
		{
			a++;
			b++;
		}
		// The whole needle matched at this position. An empty needle matches at once, but an empty
		// haystack never enters the loop and gives null.
		if(!(*b))
			return haystack;
		haystack++;
	}
	return nullptr;
}

const char *str_find(const char *haystack, const char *needle) { return strstr(haystack, needle); }

void str_hex(char *dst, int dst_size, const void *data, int data_size)
{
	static const char hex[] = "0123456789ABCDEF";
	const unsigned char *d = (const unsigned char *)data;
	if(dst_size <= 0)
		return;
	int b;
	dst[0] = 0;
	// Each byte takes three characters, and the limit stays well below the buffer size: 32
	// characters hold 4 bytes, ending with the terminator at index 12. At 19 or fewer the result
	// is an empty string.
	for(b = 0; b < data_size && b < dst_size / 4 - 4; b++)
	{
		dst[b * 3] = hex[d[b] >> 4];
		dst[b * 3 + 1] = hex[d[b] & 0xf];
		dst[b * 3 + 2] = ' ';
		dst[b * 3 + 3] = 0;
	}
}

int str_isspace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
int str_toint(const char *str) { return atoi(str); }
float str_tofloat(const char *str) { return (float)atof(str); }

void swap_endian(void *data, unsigned elem_size, unsigned num)
{
	unsigned char *d = (unsigned char *)data;
	for(unsigned n = 0; n < num; n++, d += elem_size)
	{
		// Swaps mirrored bytes up to the middle, so a 4-byte element 01 02 03 04 becomes 04 03 02
		// 01 in two swaps; elements of one byte stay unchanged.
		for(unsigned i = 0; i < elem_size / 2; i++)
		{
			unsigned char t = d[i];
			d[i] = d[elem_size - 1 - i];
			d[elem_size - 1 - i] = t;
		}
	}
}

void gui_messagebox(const char *title, const char *message)
{
	/* Arguments go straight to exec: no shell ever sees the texts. */
	pid_t pid = fork();
	if(pid == 0)
	{
		execlp("xmessage", "xmessage", "-center", "-title", title, message, (char *)nullptr);
		// Reached only if xmessage could not be started. _exit ends the child without flushing
		// stdio buffers copied from the parent, which would print their content twice.
		_exit(127);
	}
	if(pid > 0)
	{
		int status;
		// Blocks the caller until the window is closed, and collects the child so that no zombie
		// remains.
		waitpid(pid, &status, 0);
	}
}
