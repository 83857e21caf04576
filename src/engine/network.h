/* Network transport: packets, chunks, connections and the two endpoints.
 *
 * Connection packet (one UDP datagram, 3 to 1056 bytes):
 *
 *   byte 0    bits 7-4 packet flags (1 control, 2 connectionless,
 *             4 resend request, 8 compressed), bits 3-0 ack >> 8
 *   byte 1    ack & 0xff (the sender's last in-order vital sequence)
 *   byte 2    chunk count
 *   byte 3..  payload, Huffman-compressed when flag 8 is set (and only
 *             when that makes it smaller); at most 1040 bytes unpacked
 *
 * A control packet (flag 1) carries no chunks: payload byte 0 is the control
 * message (0 keep-alive, 1 connect, 2 connect-accept, 3 accept, 4 close),
 * a close is followed by its reason text and NUL.
 *
 * Connectionless datagram: six 0xff bytes, then at most 1039 bytes of data,
 * never compressed. Any datagram whose flags have bit 2 is connectionless.
 *
 * Chunk header, in front of each chunk's data in the payload:
 *
 *   byte 0    bits 7-6 chunk flags (1 vital, 2 resend), bits 5-0 size >> 4
 *   byte 1    bits 7-4 sequence bits 9-6 (vital only), bits 3-0 size & 0xf
 *   byte 2    sequence & 0xff (vital only)
 *
 * Sizes and sequence numbers have 10 bits: chunks carry at most 1023 bytes
 * and vital chunks are numbered modulo 1024. A receiver takes exactly the
 * next sequence number; the 512 behind its ack are old duplicates, anything
 * else means a loss and makes it ask for a resend of everything unacked.
 */
#ifndef ENGINE_NETWORK_H
#define ENGINE_NETWORK_H

#include <base/system.h>
#include <engine/clients.h>
#include <engine/ringbuffer.h>

enum
{
	NET_MAX_PACKETSIZE = 1056,
	NET_PACKETHEADERSIZE = 3,
	NET_PACKETHEADERSIZE_CONNLESS = 6,
	NET_MAX_PAYLOAD = 1040,
	NET_MAX_CHUNKSIZE = 1023,
	NET_MAX_CONNLESS_SIZE = NET_MAX_PAYLOAD - 1,
	NET_MAX_CHUNKS = 255,
	NET_MAX_CHUNKHEADERSIZE = 5,
	NET_CONN_BUFFERSIZE = 16 * 1024,
	NET_BAN_POOLSIZE = 1024,
	NET_BAN_HASHSIZE = 256,

	NET_MAX_SEQUENCE = 1 << 10,
	NET_SEQUENCE_MASK = NET_MAX_SEQUENCE - 1,
	NET_BACKROOM = NET_MAX_SEQUENCE / 2,

	NET_PACKETFLAG_CONTROL = 1,
	NET_PACKETFLAG_CONNLESS = 2,
	NET_PACKETFLAG_RESEND = 4,
	NET_PACKETFLAG_COMPRESSION = 8,

	NET_CHUNKFLAG_VITAL = 1,
	NET_CHUNKFLAG_RESEND = 2,

	NET_CTRLMSG_KEEPALIVE = 0,
	NET_CTRLMSG_CONNECT = 1,
	NET_CTRLMSG_CONNECTACCEPT = 2,
	NET_CTRLMSG_ACCEPT = 3,
	NET_CTRLMSG_CLOSE = 4,

	NETSENDFLAG_VITAL = 1,
	NETSENDFLAG_CONNLESS = 2,
	NETSENDFLAG_FLUSH = 4,

	NET_CONNSTATE_OFFLINE = 0,
	NET_CONNSTATE_CONNECT = 1,
	NET_CONNSTATE_PENDING = 2,
	NET_CONNSTATE_ONLINE = 3,
	NET_CONNSTATE_ERROR = 4,

	// what netclient_state reports
	NETSTATE_OFFLINE = 0,
	NETSTATE_CONNECTING = 1,
	NETSTATE_ONLINE = 2,

	NET_DUMP_DATAGRAM = 0,
	NET_DUMP_PAYLOAD = 1,
};

// Expiry of a ban that never ends.
static const unsigned NET_BAN_LIFE = 0xffffffffu;

struct NET_PACKET
{
	int flags;
	int ack;
	int num_chunks;
	int data_size;
	unsigned char chunk_data[NET_MAX_PAYLOAD];
};

struct NET_CHUNKHEADER
{
	int flags;
	int size;
	int sequence; // -1 for a chunk that is not vital
};

// What an endpoint hands its user and takes from it. A received chunk's data
// points into the endpoint and stays valid until the next receive call.
struct NET_CHUNK
{
	int client_id; // -1 connectionless; the server's slot, or 0 on the client
	NET_ADDRESS address;
	int flags;     // NETSENDFLAG_*; received: 0, or 2 when connectionless
	int data_size;
	const void *data;
};

struct NET_CONNECTION;

struct NET_RECVINFO
{
	NET_ADDRESS addr;
	NET_CONNECTION *conn;
	int current_chunk;
	int current_offset;
	int client_id;
	int valid;
	NET_PACKET data;
};

/* ---- packets ---- */

void netcommon_init();
// Opens the packet dumps in the save directory; a null name opens none.
// Dumps already running are closed first.
void netcommon_openlog(const char *sent_name, const char *recv_name);
int netcommon_compress(const void *data, int data_size, void *output, int output_size);
int netcommon_decompress(const void *data, int data_size, void *output, int output_size);

// Decides which chunks the packet dumps blank out. Passwords travel in vital
// chunks, so without a filter every vital chunk's data is blanked.
typedef int (*NET_SECRET_FILTER)(int chunk_flags, const unsigned char *data, int data_size);
void netcommon_set_secret_filter(NET_SECRET_FILTER filter);

void send_packet(NETSOCKET socket, const NET_ADDRESS *addr, NET_PACKET *packet);
void send_packet_connless(NETSOCKET socket, const NET_ADDRESS *addr, const void *data, int data_size);
void send_controlmsg(NETSOCKET socket, const NET_ADDRESS *addr, int ack, int controlmsg, const void *extra, int extra_size);
// 0 on success, -1 when the datagram is to be dropped.
/* 0 when the datagram is a packet; -1, with what was wrong in *error when
   error is given, when it is not. */
int unpack_packet(const unsigned char *buffer, int size, NET_PACKET *packet, const char **error = nullptr);

unsigned char *pack_chunk_header(unsigned char *data, int flags, int size, int sequence);
const unsigned char *unpack_chunk_header(const unsigned char *data, NET_CHUNKHEADER *header);
// Reads the chunk header at offset of a payload of size bytes; the offset of
// the chunk's data, or -1 when the header or the data runs past the end.
int chunk_parse(const unsigned char *payload, int size, int offset, NET_CHUNKHEADER *header);

void recvinfo_start(NET_RECVINFO *info, const NET_ADDRESS *addr, NET_CONNECTION *conn, int client_id);
void recvinfo_clear(NET_RECVINFO *info);
int recvinfo_fetch_chunk(NET_RECVINFO *info, NET_CHUNK *chunk);

int seq_in_backroom(int sequence, int ack);

// The endpoints' shared steps: the size limit of a chunk to send (1023
// bytes, 1039 connectionless; logs "%s payload too big" with what), and the
// chunk that hands out a received connectionless packet.
int netchunk_check_size(const NET_CHUNK *chunk, const char *sys, const char *what);
void netchunk_connless(NET_CHUNK *chunk, const NET_ADDRESS *addr, const NET_PACKET *packet);
// A connectionless chunk to send.
NET_CHUNK netchunk_make_connless(const NET_ADDRESS *addr, const void *data, int size);
// The chunk that carries a finished message (engine/packer.h): its vital
// and flush message flags become the chunk's.
struct MSG_INFO;
void netchunk_from_msg(NET_CHUNK *chunk, int client_id, const MSG_INFO *info);

// Address equality field by field (the record has padding bytes).
int netaddr_equal(const NET_ADDRESS *a, const NET_ADDRESS *b);
int netaddr_equal_ip(const NET_ADDRESS *a, const NET_ADDRESS *b);

/* ---- connection ---- */

// One unacknowledged vital chunk; its data follows the entry in the ring.
struct NET_RESENDENTRY
{
	int flags;
	int data_size;
	unsigned char *data;
	int sequence;
	int64_t last_send_time;
	int64_t first_send_time;
};

struct NET_CONNECTION
{
	unsigned short sequence; // last vital chunk queued
	unsigned short ack;      // last vital chunk received in order
	int state;
	int remote_closed;

	RINGBUFFER *buffer;
	alignas(16) unsigned char buffer_memory[NET_CONN_BUFFERSIZE];

	int64_t last_recv_time;
	int64_t last_send_time;
	int64_t last_resend_time; // of a whole-buffer resend on request

	char error_string[256];
	NET_PACKET construct;
	NET_ADDRESS peeraddr;
	NETSOCKET socket;
};

void conn_init(NET_CONNECTION *conn, NETSOCKET socket);
void conn_reset(NET_CONNECTION *conn);
int conn_connect(NET_CONNECTION *conn, const NET_ADDRESS *addr);
void conn_disconnect(NET_CONNECTION *conn, const char *reason);
int conn_queue_chunk(NET_CONNECTION *conn, int flags, int data_size, const void *data);
int conn_queue_chunk_ex(NET_CONNECTION *conn, int flags, int data_size, const void *data, int sequence);
// A user's chunk: queued (vital with NETSENDFLAG_VITAL), flushed with
// NETSENDFLAG_FLUSH; -1 when the resend buffer overflowed and closed it.
int conn_queue_netchunk(NET_CONNECTION *conn, const NET_CHUNK *chunk);
int conn_flush(NET_CONNECTION *conn);
// Bytes of the resend buffer held by vital chunks not yet acknowledged.
int conn_backlog(NET_CONNECTION *conn);
void conn_send_control(NET_CONNECTION *conn, int controlmsg, const void *extra, int extra_size);
void conn_want_resend(NET_CONNECTION *conn);
void conn_resend(NET_CONNECTION *conn);
void conn_resend_chunk(NET_CONNECTION *conn, NET_RESENDENTRY *entry);
void conn_ack(NET_CONNECTION *conn, int ack);
// 1 when the packet's chunks may be handed out, 0 after a close.
int conn_feed(NET_CONNECTION *conn, const NET_PACKET *packet, const NET_ADDRESS *addr);
void conn_update(NET_CONNECTION *conn);
const char *conn_error(const NET_CONNECTION *conn);

/* ---- client endpoint ---- */

struct NET_CLIENT
{
	NETSOCKET socket;
	NET_RECVINFO recv;
	// one byte more than a datagram may hold, so that oversized ones show
	unsigned char recv_buffer[NET_MAX_PACKETSIZE + 1];
	NET_CONNECTION conn;
};

NET_CLIENT *netclient_open(NET_ADDRESS bindaddr, int flags);
void netclient_close(NET_CLIENT *client);
int netclient_connect(NET_CLIENT *client, const NET_ADDRESS *addr);
int netclient_disconnect(NET_CLIENT *client, const char *reason);
int netclient_update(NET_CLIENT *client);
int netclient_recv(NET_CLIENT *client, NET_CHUNK *chunk);
int netclient_send(NET_CLIENT *client, const NET_CHUNK *chunk);
int netclient_state(const NET_CLIENT *client);
int netclient_flush(NET_CLIENT *client);
int netclient_gotproblems(const NET_CLIENT *client);
const char *netclient_error_string(const NET_CLIENT *client);
void netclient_error_string_reset(NET_CLIENT *client);

/* ---- server endpoint and bans ---- */

struct NET_BAN_INFO
{
	NET_ADDRESS addr; // port 0
	unsigned expires; // Unix time in seconds, NET_BAN_LIFE for ever
};

struct NET_BANENTRY
{
	NET_BAN_INFO info;
	NET_BANENTRY *hashnext;
	NET_BANENTRY *hashprev;
	NET_BANENTRY *next; // expiry list, or the free list
	NET_BANENTRY *prev;
};

// Last close reply sent to a refused or banned host.
struct NET_REPLY_LIMIT
{
	NET_ADDRESS addr;
	int64_t time;
};

typedef int (*NETFUNC_NEWCLIENT)(int cid, void *user);
typedef int (*NETFUNC_DELCLIENT)(int cid, void *user);

struct NET_SERVER
{
	NETSOCKET socket;
	NET_CONNECTION slots[MAX_CLIENTS];
	// when the slot's connect came, while its peer has sent nothing since;
	// 0 once it has (or for a free slot). Such a slot may be forged.
	int64_t silent_since[MAX_CLIENTS];
	int max_clients;

	NET_BANENTRY *bans[NET_BAN_HASHSIZE];
	NET_BANENTRY banpool[NET_BAN_POOLSIZE];
	NET_BANENTRY *banpool_firstfree;
	NET_BANENTRY *banpool_firstused; // soonest expiry first

	NET_REPLY_LIMIT reply_limit[NET_BAN_HASHSIZE];
	// the lines naming dropped packets' and refused peers' addresses: time
	// of the last, and how many were held back since
	int64_t peer_log_time;
	int peer_log_suppressed;

	NETFUNC_NEWCLIENT new_client;
	NETFUNC_DELCLIENT del_client;
	void *user;

	NET_RECVINFO recv;
	unsigned char recv_buffer[NET_MAX_PACKETSIZE + 1];
};

NET_SERVER *netserver_open(int max_clients, int flags, NET_ADDRESS bindaddr);
void netserver_close(NET_SERVER *server);
void netserver_set_callbacks(NET_SERVER *server, NETFUNC_NEWCLIENT new_client, NETFUNC_DELCLIENT del_client, void *user);
int netserver_max_clients(const NET_SERVER *server);
int netserver_recv(NET_SERVER *server, NET_CHUNK *chunk);
int netserver_send(NET_SERVER *server, const NET_CHUNK *chunk);
int netserver_update(NET_SERVER *server);
int netserver_drop(NET_SERVER *server, int cid, const char *reason);
int netserver_client_addr(const NET_SERVER *server, int cid, NET_ADDRESS *addr);
// The slot's unacknowledged vital bytes (conn_backlog); 0 for no slot.
int netserver_client_backlog(NET_SERVER *server, int cid);
NETSOCKET netserver_socket(const NET_SERVER *server);

int netserver_ban_add(NET_SERVER *server, int seconds, NET_ADDRESS addr);
int netserver_ban_remove(NET_SERVER *server, NET_ADDRESS addr);
int netserver_ban_get(const NET_SERVER *server, int index, NET_BAN_INFO *info);
int netserver_ban_num(const NET_SERVER *server);
void netserver_ban_remove_by_object(NET_SERVER *server, NET_BANENTRY *ban);

#endif
