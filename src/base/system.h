/* Platform layer: the one place that touches the operating system.
 *
 * Logging, guarded allocation, stdio files, threads and mutexes, the
 * microsecond clock, IPv4 UDP sockets, directories and bounded strings.
 * Everything above this layer calls these functions, never libc/POSIX
 * directly, so the two programs behave the same on every target.
 */
#ifndef BASE_SYSTEM_H
#define BASE_SYSTEM_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "detect.h"

#if defined(__GNUC__)
#define PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PRINTF_FORMAT(fmt, args)
#endif

/* ---- logging and assertions ---- */

typedef void (*DBG_LOGGER)(const char *line);

void dbg_msg(const char *sys, const char *fmt, ...) PRINTF_FORMAT(2, 3);
void dbg_msg_va(const char *sys, const char *fmt, va_list args);
void dbg_logger(DBG_LOGGER logger);
void dbg_logger_stdout();
void dbg_logger_debugger();
void dbg_logger_file(const char *filename);
void dbg_assert_imp(const char *filename, int line, int test, const char *msg);
[[noreturn]] void dbg_break();

#define dbg_assert(test, msg) dbg_assert_imp(__FILE__, __LINE__, (test) ? 1 : 0, msg)

/* ---- memory ---- */

enum { MEM_GUARD_VAL = (int)0xbaadc0de };

struct MEMORY_STATS
{
	int bytes_in_use;
	int blocks_in_use;
	int blocks_allocated;
};

void *mem_alloc_debug(const char *filename, int line, unsigned size, unsigned alignment);
#define mem_alloc(s, a) mem_alloc_debug(__FILE__, __LINE__, (s), (a))
void mem_free(void *block);
void mem_debug_dump();
int mem_check_imp();
const MEMORY_STATS *mem_stats();
void mem_copy(void *dest, const void *source, unsigned size);
void mem_move(void *dest, const void *source, unsigned size);
void mem_zero(void *block, unsigned size);
int mem_comp(const void *a, const void *b, int size);

/* ---- files ---- */

typedef struct FILE_HANDLE_OPAQUE *FILE_HANDLE;

enum
{
	FILE_READ = 1,
	FILE_WRITE = 2,

	SEEK_FROM_START = 0,
	SEEK_FROM_CURRENT = 1,
	SEEK_FROM_END = 2,
};

FILE_HANDLE io_open(const char *filename, int mode);
unsigned io_read(FILE_HANDLE io, void *buffer, unsigned size);
unsigned io_write(FILE_HANDLE io, const void *buffer, unsigned size);
unsigned io_skip(FILE_HANDLE io, int size);
int io_seek(FILE_HANDLE io, int offset, int origin);
long io_tell(FILE_HANDLE io);
long io_length(FILE_HANDLE io);
/* 0, or -1 when buffered output could not be written (a full disk) */
int io_flush(FILE_HANDLE io);
int io_close(FILE_HANDLE io);
FILE_HANDLE io_stdin();
FILE_HANDLE io_stdout();
FILE_HANDLE io_stderr();

/* ---- threads, locks and time ---- */

typedef struct THREAD_OPAQUE *THREAD;
typedef struct LOCK_OPAQUE *LOCK;
typedef struct SEMAPHORE_OPAQUE *SEMAPHORE;

THREAD thread_create(void (*threadfunc)(void *), void *user);
void thread_wait(THREAD thread);
void thread_destroy(THREAD thread);
void thread_detach(THREAD thread);
void thread_yield();
void thread_sleep(int milliseconds);

LOCK lock_create();
void lock_destroy(LOCK lock);
int lock_try(LOCK lock);
void lock_wait(LOCK lock);
void lock_release(LOCK lock);

/* A counting semaphore: a waiting thread sleeps until another signals. */
SEMAPHORE semaphore_create();
void semaphore_destroy(SEMAPHORE sem);
void semaphore_wait(SEMAPHORE sem);
void semaphore_signal(SEMAPHORE sem);

/* Monotonic microseconds: wall-clock steps must not burst or stall ticks. */
int64_t time_get();
int64_t time_freq();
/* Unix time in seconds, for log lines and records. */
unsigned time_timestamp();

/* ---- network ---- */

enum
{
	ADDRESS_NONE = 0,
	ADDRESS_IPV4 = 1,
	ADDRESS_IPV6 = 2,
};

struct NET_ADDRESS
{
	int type;
	unsigned char ip[16];
	unsigned short port;
};

struct SOCKET_STATS
{
	int packets_sent;
	int bytes_sent;
	int packets_received;
	int bytes_received;
};

typedef int NETSOCKET;
enum { NETSOCKET_INVALID = -1 };

int net_init();
int net_host_lookup(const char *hostname, NET_ADDRESS *addr, int types);
int net_addr_from_str(NET_ADDRESS *addr, const char *string);
int net_addr_comp(const NET_ADDRESS *a, const NET_ADDRESS *b);
void net_addr_str(const NET_ADDRESS *addr, char *string, int max_length);

NETSOCKET net_udp_create(NET_ADDRESS bindaddr);
int net_udp_send(NETSOCKET sock, const NET_ADDRESS *addr, const void *data, int size);
int net_udp_recv(NETSOCKET sock, NET_ADDRESS *addr, void *data, int maxsize);
int net_udp_close(NETSOCKET sock);
int net_socket_read_wait(NETSOCKET sock, int milliseconds);
void net_stats(SOCKET_STATS *stats);
int net_errno();
int net_would_block();

NETSOCKET net_tcp_create(NET_ADDRESS addr);
int net_tcp_set_non_blocking(NETSOCKET sock);
int net_tcp_set_blocking(NETSOCKET sock);
int net_tcp_listen(NETSOCKET sock, int backlog);
int net_tcp_accept(NETSOCKET sock, NETSOCKET *new_sock, NET_ADDRESS *addr);
int net_tcp_connect(NETSOCKET sock, const NET_ADDRESS *addr);
int net_tcp_connect_non_blocking(NETSOCKET sock, const NET_ADDRESS *addr);
int net_tcp_send(NETSOCKET sock, const void *data, int size);
int net_tcp_recv(NETSOCKET sock, void *data, int maxsize);
int net_tcp_close(NETSOCKET sock);

/* ---- directories and paths ---- */

typedef void (*FS_LISTDIR_CALLBACK)(const char *name, int is_dir, void *user);
int fs_listdir(const char *dir, FS_LISTDIR_CALLBACK cb, void *user);
int fs_storage_path(const char *appname, char *path, int max);
int fs_makedir(const char *path);
int fs_is_dir(const char *path);
int fs_chdir(const char *path);
/* Rename src over dst atomically (same file system); 0 on success. */
int fs_rename(const char *src, const char *dst);
int fs_remove(const char *path);

/* ---- strings and bytes ---- */

void str_copy(char *dst, const char *src, int dst_size);
void str_append(char *dst, const char *src, int dst_size);
/* Drops a multi-byte UTF-8 sequence that a cut left unfinished at the end. */
void str_utf8_trim_cut(char *str);
/* str_copy that never leaves half a UTF-8 character at the end. */
void str_utf8_copy(char *dst, const char *src, int dst_size);
void str_format(char *buffer, int buffer_size, const char *format, ...) PRINTF_FORMAT(3, 4);
void str_format_va(char *buffer, int buffer_size, const char *format, va_list args);
int str_length(const char *str);
void str_sanitize(char *str);
void str_sanitize_strong(char *str);
int str_comp_nocase(const char *a, const char *b);
int str_comp(const char *a, const char *b);
int str_comp_num(const char *a, const char *b, int num);
const char *str_find_nocase(const char *haystack, const char *needle);
const char *str_find(const char *haystack, const char *needle);
void str_hex(char *dst, int dst_size, const void *data, int data_size);
int str_isspace(char c);
int str_toint(const char *str);
float str_tofloat(const char *str);

void swap_endian(void *data, unsigned elem_size, unsigned num);
void gui_messagebox(const char *title, const char *message);

#endif
