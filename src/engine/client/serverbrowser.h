/* Server browser: the internet, LAN and favourites lists, their info
 * requests, filters, sort orders and the favourite servers.
 *
 * Packets read here (connectionless, heads in engine/serverbrowse.h):
 *
 *   "list"  8-byte head, then 6-byte records: IPv4 address (4 bytes),
 *           port (2 bytes, little-endian); a partial record at the end is
 *           ignored. Taken only from the master servers' addresses.
 *   "inf2"  8-byte head, then NUL-terminated texts: token (decimal),
 *   "info"  [inf2 only], version (31 characters kept), name (63), map (31),
 *           game type (15), flags, progression, player count, max players
 *           (decimal), then per player: name (47), score (decimal).
 *
 * Requests sent: "reqt" (head alone) to each master, "gie2" + one token
 * byte broadcast to ports 8303-8310 for the LAN list, "gief" (head alone)
 * to one server. Info requests are paced: at most b_max_requests are
 * outstanding, each given one second to be answered.
 */
#ifndef ENGINE_CLIENT_SERVERBROWSER_H
#define ENGINE_CLIENT_SERVERBROWSER_H

#include <base/system.h>
#include <engine/client.h>

struct NET_CHUNK;
struct NET_CLIENT;

enum
{
	BROWSETYPE_INTERNET = 0,
	BROWSETYPE_LAN = 1,
	BROWSETYPE_FAVORITES = 2,

	/* kinds of client_serverbrowse_set */
	BROWSESET_MASTER_ADD = 1,
	BROWSESET_FAV_ADD = 2,
	BROWSESET_TOKEN = 3,
	BROWSESET_OLD_INTERNET = 4,

	/* b_sort */
	BROWSESORT_NAME = 0,
	BROWSESORT_PING = 1,
	BROWSESORT_MAP = 2,
	BROWSESORT_GAMETYPE = 3,
	BROWSESORT_PROGRESSION = 4,
	BROWSESORT_NUMPLAYERS = 5,

	/* SERVER_INFO (engine/client.h) quicksearch_hit bits */
	BROWSEQUICK_SERVERNAME = 1,
	BROWSEQUICK_PLAYERNAME = 2,
	BROWSEQUICK_MAPNAME = 4,

	SERVER_FLAG_PASSWORD = 1,

	SERVERBROWSE_MAX_FAVORITES = 256,
	/* A master's list beyond this is cut off with a log line. */
	SERVERBROWSE_MAX_SERVERS = 10000,
	SERVERBROWSE_LAN_PORT_FIRST = 8303,
	SERVERBROWSE_LAN_PORT_LAST = 8310,
	/* latency of a server that has not answered */
	SERVERBROWSE_NO_LATENCY = 999,
};

/* The endpoint the requests go through and the client's net version (the
 * compatibility filter compares its first three characters). Forgets the
 * list; the favourites stay. */
void client_serverbrowse_init(NET_CLIENT *net, const char *net_version);
/* Frees the list. */
void client_serverbrowse_shutdown();

void client_serverbrowse_refresh(int type);
/* Once per frame: master requests, time-outs, info requests, re-sort. */
void client_serverbrowse_update();
void client_serverbrowse_update_at(int64_t now);

/* A result: a master's list entry, a favourite, or an info reply with or
 * without token (info null for the first two). */
void client_serverbrowse_set(const NET_ADDRESS *addr, int kind, int token, const SERVER_INFO *info);
void client_serverbrowse_set_at(const NET_ADDRESS *addr, int kind, int token, const SERVER_INFO *info, int64_t now);

/* Reads an info reply ("inf2" or "info") into a zeroed info with the
 * sender's address; *token is -1 for "info". The players come sorted by
 * score, highest first. 0 on success, -1 when the packet is not an info
 * reply or does not parse (then info holds nothing of it). */
int client_serverbrowse_parse_info(const void *data, int size, const NET_ADDRESS *from, SERVER_INFO *info, int *token);
/* A received connectionless packet: a master's list or an info reply goes
 * into the list. 1 when it was one of those, 0 when it is for someone
 * else. The connection's own server info is the client's to take first. */
int client_serverbrowse_process_packet(const NET_CHUNK *packet);
int client_serverbrowse_process_packet_at(const NET_CHUNK *packet, int64_t now);

/* Servers in arrival order; null out of range. */
int client_serverbrowse_num();
SERVER_INFO *client_serverbrowse_get(int index);
/* Servers that pass the filters, in display order; null out of range. */
int client_serverbrowse_sorted_num();
SERVER_INFO *client_serverbrowse_sorted_get(int index);
/* Entries still waiting for an answer or a request. */
int client_serverbrowse_num_requests();
int client_serverbrowse_lan();
int client_serverbrowse_refreshingmasters();

/* An info request without token, outside the pacing (the server the client
 * is connected to). */
void client_serverbrowse_request(const NET_ADDRESS *addr);

int client_serverbrowse_isfavorite(const NET_ADDRESS *addr);
void client_serverbrowse_addfavorite(const NET_ADDRESS *addr);
void client_serverbrowse_removefavorite(const NET_ADDRESS *addr);
int client_serverbrowse_num_favorites();
/* One "add_favorite <address>" line per favourite into the settings file
 * being written. */
void client_serverbrowse_save();
/* Forgets the favourites (a fresh start for tests). */
void client_serverbrowse_clear_favorites();

/* Filters and sorts now. */
void client_serverbrowse_sort();

#endif
