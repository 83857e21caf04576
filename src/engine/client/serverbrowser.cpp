/*
 * Keeps the list of game servers: asks for them, takes in the replies and offers a filtered,
 * sorted view. client_serverbrowse_refresh empties the list and picks the source: a LAN broadcast,
 * the master servers or the favourites. Addresses from the last two wait in a request queue that
 * client_serverbrowse_update works off. Replies come in through client_serverbrowse_process_packet
 * and are parsed in full before an entry is touched. New results set need_sort, and the next
 * update or read sorts. Entries live in a heap that a refresh destroys, so no pointer to one may
 * be kept across it.
 */
#include "serverbrowser.h"

#include <engine/config.h>
#include <engine/engine.h>
#include <engine/mastersrv.h>
#include <engine/memheap.h>
#include <engine/network.h>
#include <engine/serverbrowse.h>

#include <algorithm>
#include <limits.h>
#include <string.h>

enum
{
	LIST_RECORD_SIZE = 6,
	SERVERLIST_GROWTH = 100,
	NUM_IP_BUCKETS = 256,
	/* larger than any datagram the endpoint hands out */
	MAX_INFO_PACKET = NET_MAX_PAYLOAD,
};

/* One listed server; lives in the list's heap until the next refresh. */
struct SERVERENTRY
{
	NET_ADDRESS addr;
	int64_t request_time; /* 0: not sent */
	int got_info;
	// 1 while linked into the request queue, which lets queue_remove be called for an entry that
	// is not in it.
	int queued;
	SERVER_INFO info;
	SERVERENTRY *next_ip; /* same first address byte, newest first */
	// Neighbours in the request queue; both are null again once the entry has left it.
	SERVERENTRY *prev_req;
	SERVERENTRY *next_req;
};

/* The current list: everything here starts over at each refresh (the
 * arrays keep their capacity). */
static struct
{
	MEMORY_HEAP *heap;
	int type;
	SERVERENTRY **servers; /* arrival order */
	int num_servers;
	int capacity;
	SERVERENTRY *buckets[NUM_IP_BUCKETS];
	int *sorted; /* indices into servers */
	int num_sorted;
	int sorted_capacity;
	// Ends of the request queue. Entries are asked in this order and leave on a reply, or when
	// about a second has passed without one.
	SERVERENTRY *first_req;
	SERVERENTRY *last_req;
	int num_requests;
	// When the LAN request went out; it serves as the sending time for every server that answers
	// it.
	int64_t broadcast_time;
	// 1 while an internet refresh has yet to ask the master servers.
	int need_refresh;
	int need_sort;
	// Keeps the "list is full" message to one per refresh.
	int full_logged;
} blist;

/* Whole run: the endpoint, the token and the favourites. */
static struct
{
	NET_CLIENT *net;
	char net_version[64];
	// 0..255, raised at each refresh. A reply that carries a token must carry this one.
	int current_token;
	NET_ADDRESS favorites[SERVERBROWSE_MAX_FAVORITES];
	int num_favorites;
	/* the settings the current sorted list was made with */
	int sorthash;
	char filterstring[64];
	char filtergametypestring[128];
} browse;

/* ---- sending ---- */

static void browse_send(const NET_ADDRESS *addr, const void *data, int size)
{
	// There is no endpoint before client_serverbrowse_init and after the shutdown; sends are
	// dropped then.
	if(!browse.net)
		return;
	NET_CHUNK packet = netchunk_make_connless(addr, data, size);
	netclient_send(browse.net, &packet);
}

// Asks a single server. This request carries no token, so its reply is matched by address alone.
static void browse_send_getinfo(const NET_ADDRESS *addr)
{
	if(config.debug)
		dbg_msg("client", "requesting server info from %d.%d.%d.%d:%d", addr->ip[0], addr->ip[1], addr->ip[2],
			addr->ip[3], addr->port);
	browse_send(addr, SERVERBROWSE_OLD_GETINFO, SERVERBROWSE_HEAD_SIZE);
}

void client_serverbrowse_request(const NET_ADDRESS *addr) { browse_send_getinfo(addr); }

/* ---- the list ---- */

static void browse_addr_text(const NET_ADDRESS *addr, char *text, int size)
{
	str_format(text, size, "%d.%d.%d.%d:%d", addr->ip[0], addr->ip[1], addr->ip[2], addr->ip[3], addr->port);
}

static SERVERENTRY *browse_find(const NET_ADDRESS *addr)
{
	for(SERVERENTRY *entry = blist.buckets[addr->ip[0]]; entry; entry = entry->next_ip)
	{
		if(netaddr_equal(&entry->addr, addr))
			return entry;
	}
	return nullptr;
}

// Appends at the tail, which keeps entries already asked in front of those still waiting. The
// entry must not be queued yet.
static void queue_append(SERVERENTRY *entry)
{
	entry->prev_req = blist.last_req;
	entry->next_req = nullptr;
	if(blist.last_req)
		blist.last_req->next_req = entry;
	else
		blist.first_req = entry;
	blist.last_req = entry;
	entry->queued = 1;
	blist.num_requests++;
}

static void queue_remove(SERVERENTRY *entry)
{
	// Servers found by broadcast were never queued, and a late reply finds its entry already timed
	// out.
	if(!entry->queued)
		return;
	if(entry->prev_req)
		entry->prev_req->next_req = entry->next_req;
	else
		blist.first_req = entry->next_req;
	if(entry->next_req)
		entry->next_req->prev_req = entry->prev_req;
	else
		blist.last_req = entry->prev_req;
	entry->prev_req = entry->next_req = nullptr;
	entry->queued = 0;
	blist.num_requests--;
}

// Adds a placeholder entry, or returns null when the list is full or the heap gives no memory. It
// does not look for duplicates, so callers try browse_find first.
static SERVERENTRY *browse_add(const NET_ADDRESS *addr)
{
	if(blist.num_servers >= SERVERBROWSE_MAX_SERVERS)
	{
		if(!blist.full_logged)
			dbg_msg("client/browser", "server list is full (%d servers), further servers are left out",
				SERVERBROWSE_MAX_SERVERS);
		blist.full_logged = 1;
		return nullptr;
	}
	if(!blist.heap)
		blist.heap = memheap_create();
	SERVERENTRY *entry = blist.heap ? (SERVERENTRY *)memheap_allocate(blist.heap, sizeof(SERVERENTRY)) : nullptr;
	if(!entry)
	{
		dbg_msg("client/browser", "out of memory for the server list");
		return nullptr;
	}
	// Only the array of pointers is replaced here. The entries stay where they are, so bucket and
	// queue links remain valid.
	if(blist.num_servers == blist.capacity)
	{
		int capacity = blist.capacity + SERVERLIST_GROWTH;
		SERVERENTRY **grown = (SERVERENTRY **)mem_alloc(capacity * sizeof(SERVERENTRY *), 1);
		if(blist.servers)
		{
			mem_copy(grown, blist.servers, blist.num_servers * sizeof(SERVERENTRY *));
			mem_free(blist.servers);
		}
		blist.servers = grown;
		blist.capacity = capacity;
	}

	mem_zero(entry, sizeof(*entry));
	entry->addr = *addr;
	entry->info.address = *addr;
	// Stands until a reply with a known sending time is taken in.
	entry->info.latency = SERVERBROWSE_NO_LATENCY;
	browse_addr_text(addr, entry->info.address_text, sizeof(entry->info.address_text));
	/* 0xAD sorts the placeholder after every plain name */
	str_format(entry->info.name, sizeof(entry->info.name), "\xad%s", entry->info.address_text);
	entry->info.favorite = client_serverbrowse_isfavorite(addr);

	entry->next_ip = blist.buckets[addr->ip[0]];
	blist.buckets[addr->ip[0]] = entry;
	// The arrival index, equal to the entry's place in servers; sorting does not change it.
	entry->info.server_index = blist.num_servers;
	blist.servers[blist.num_servers++] = entry;
	return entry;
}

static void browse_free_list()
{
	if(blist.heap)
		memheap_destroy(blist.heap);
	if(blist.servers)
		mem_free(blist.servers);
	if(blist.sorted)
		mem_free(blist.sorted);
	// Also sets both capacities to 0, so the freed arrays are allocated anew when next needed.
	mem_zero(&blist, sizeof(blist));
}

// Starts with an empty list. The favourites are left alone, so they may be added before or after
// this call.
void client_serverbrowse_init(NET_CLIENT *net, const char *net_version)
{
	browse_free_list();
	browse.net = net;
	str_copy(browse.net_version, net_version ? net_version : "", sizeof(browse.net_version));
	browse.sorthash = -1;
	blist.need_sort = 1;
}

void client_serverbrowse_shutdown()
{
	browse_free_list();
	browse.net = nullptr;
}

// Starts a new list of the given type. Only the LAN request goes out at once; the other two types
// leave their sending to client_serverbrowse_update.
void client_serverbrowse_refresh(int type)
{
	if(blist.heap)
		memheap_destroy(blist.heap);
	blist.heap = memheap_create();
	blist.num_servers = 0;
	blist.num_sorted = 0;
	// The buckets and the queue ends still point into the heap destroyed above, so they must be
	// cleared before anything is looked up.
	mem_zero(blist.buckets, sizeof(blist.buckets));
	blist.first_req = blist.last_req = nullptr;
	blist.num_requests = 0;
	blist.need_refresh = 0;
	blist.full_logged = 0;
	blist.need_sort = 1;
	// Kept to one byte because the broadcast carries it as one: 255 is followed by 0. Late replies
	// to the previous broadcast no longer match.
	browse.current_token = (browse.current_token + 1) & 0xff;
	// Has to be set before the favourites are added below, as client_serverbrowse_set_at drops
	// additions meant for another type.
	blist.type = type;

	if(type == BROWSETYPE_LAN)
	{
		// The LAN request is the usual head followed by the token byte.
		unsigned char request[SERVERBROWSE_HEAD_SIZE + 1];
		mem_copy(request, SERVERBROWSE_GETINFO, SERVERBROWSE_HEAD_SIZE);
		request[SERVERBROWSE_HEAD_SIZE] = (unsigned char)browse.current_token;
		NET_ADDRESS addr;
		mem_zero(&addr, sizeof(addr));
		addr.type = ADDRESS_IPV4;
		addr.ip[0] = addr.ip[1] = addr.ip[2] = addr.ip[3] = 255;
		blist.broadcast_time = time_get();
		// One broadcast for each port of the range, since a server may be listening on any of
		// them.
		for(int port = SERVERBROWSE_LAN_PORT_FIRST; port <= SERVERBROWSE_LAN_PORT_LAST; port++)
		{
			addr.port = (unsigned short)port;
			browse_send(&addr, request, sizeof(request));
		}
		if(config.debug)
			dbg_msg("client", "broadcasting for servers");
	}
	else if(type == BROWSETYPE_INTERNET)
		blist.need_refresh = 1;
	else if(type == BROWSETYPE_FAVORITES)
	{
		// This only queues the addresses; the requests themselves are sent from the update.
		for(int i = 0; i < browse.num_favorites; i++)
			client_serverbrowse_set(&browse.favorites[i], BROWSESET_FAV_ADD, -1, nullptr);
	}
}

/* ---- results ---- */

static const char *const gametype_numbers[] = {"DM", "TDM", "CTF"};

// Replaces the entry's info with that of the reply, but keeps what the list knows better: the
// address, the favourite mark and the arrival index. The latency is worked out here, from the
// sending time and now.
static void browse_take_info(SERVERENTRY *entry, const SERVER_INFO *info, int64_t now)
{
	int favorite = entry->info.favorite;
	int server_index = entry->info.server_index;
	entry->info = *info;
	entry->info.address = entry->addr;
	browse_addr_text(&entry->addr, entry->info.address_text, sizeof(entry->info.address_text));
	entry->info.favorite = favorite;
	/* the sort gives the sorted index again; the arrival index stays */
	entry->info.server_index = server_index;
	entry->info.sorted_index = 0;

	const char *gt = entry->info.gametype;
	// Only a single digit is translated: "1" becomes "TDM", while "10" or "CTF" stays as it came.
	if(gt[0] >= '0' && gt[0] <= '2' && gt[1] == 0)
		str_copy(entry->info.gametype, gametype_numbers[gt[0] - '0'], sizeof(entry->info.gametype));

	// Servers found by broadcast have no request of their own, so their request_time is 0.
	int64_t sent = blist.type == BROWSETYPE_LAN ? blist.broadcast_time : entry->request_time;
	/* a reply to a request this list never sent says nothing of the latency */
	if(sent > 0 && now >= sent)
	{
		// With a million ticks a second, 50000 ticks give 50 ms. The multiplication comes first,
		// as dividing first would lose everything below a second.
		int64_t ms = (now - sent) * 1000 / time_freq();
		entry->info.latency = ms > INT_MAX ? INT_MAX : (int)ms;
	}
	else
		entry->info.latency = SERVERBROWSE_NO_LATENCY;
	entry->got_info = 1;
	// Frees a place among the b_max_requests for the next waiting server.
	queue_remove(entry);
}

// The way in for addresses and replies alike; kind says where they come from and so what is
// checked. Addresses become queued placeholders, replies fill an entry. The time is passed in, so
// one packet is handled with a single clock reading.
void client_serverbrowse_set_at(const NET_ADDRESS *addr, int kind, int token, const SERVER_INFO *info, int64_t now)
{
	SERVERENTRY *entry = nullptr;
	if(kind == BROWSESET_MASTER_ADD || kind == BROWSESET_FAV_ADD)
	{
		int wanted = kind == BROWSESET_MASTER_ADD ? BROWSETYPE_INTERNET : BROWSETYPE_FAVORITES;
		// A master server's list may arrive after the user has switched to another type; it must
		// not mix into that one.
		if(blist.type != wanted)
			return;
		// Several master servers can list the same address. It is added and asked once.
		if(!browse_find(addr))
		{
			entry = browse_add(addr);
			if(entry)
				queue_append(entry);
		}
	}
	else if(kind == BROWSESET_TOKEN)
	{
		// A reply to an earlier refresh carries an older token and is dropped.
		if(token != browse.current_token || !info)
			return;
		entry = browse_find(addr);
		/* an unasked server joins only the list that was broadcast for */
		if(!entry && blist.type == BROWSETYPE_LAN)
			entry = browse_add(addr);
		if(entry)
			browse_take_info(entry, info, now);
	}
	else if(kind == BROWSESET_OLD_INTERNET)
	{
		if(!info)
			return;
		// With no token to check, such a reply counts only for an address that is already listed.
		entry = browse_find(addr);
		if(entry)
			browse_take_info(entry, info, now);
	}
	blist.need_sort = 1;
}

void client_serverbrowse_set(const NET_ADDRESS *addr, int kind, int token, const SERVER_INFO *info)
{
	client_serverbrowse_set_at(addr, kind, token, info, time_get());
}

/* ---- parsing ---- */

/* Reads the NUL-terminated texts of a packet; running out of them is an
 * error that spoils the whole packet. */
struct INFO_READER
{
	const char *current;
	const char *end;
	int error;
};

// Returns the next text as a pointer into the packet. It is known to end in a NUL there, so the
// functions below can walk it without a length.
static const char *reader_next(INFO_READER *reader)
{
	// Once one text was missing, every later call gives an empty one, so the parser can read on
	// and test error once at the end.
	if(reader->error)
		return "";
	const char *start = reader->current;
	// The search is limited to the bytes left, so a text without its NUL is an error and not a
	// read past the packet.
	const char *nul = start < reader->end ? (const char *)memchr(start, 0, reader->end - start) : nullptr;
	if(!nul)
	{
		reader->error = 1;
		return "";
	}
	reader->current = nul + 1;
	return start;
}

/* Copies a text into its field: control characters become spaces, and a
 * cut never leaves half a UTF-8 sequence. */
static void reader_text(INFO_READER *reader, char *dst, int dst_size)
{
	const unsigned char *src = (const unsigned char *)reader_next(reader);
	int length = 0;
	while(src[length] && length < dst_size - 1)
		length++;
	if(src[length])
	{
		/* step back over continuation bytes to the start of the cut one */
		int cut = length;
		// With room for 3 bytes, "ab" followed by the two bytes of an e-acute is cut between those
		// two. src[3] is a continuation byte, so cut moves to 2 and "ab" remains.
		while(cut > 0 && (src[cut] & 0xc0) == 0x80)
			cut--;
		length = cut;
	}
	for(int i = 0; i < length; i++)
		dst[i] = src[i] < 32 || src[i] == 127 ? ' ' : (char)src[i];
	dst[length] = 0;
}

/* A decimal text as atoi reads it, without overflow, clamped. */
static int reader_number(INFO_READER *reader, int low, int high)
{
	const char *s = reader_next(reader);
	while(*s == ' ' || *s == '\t')
		s++;
	int negative = 0;
	// Either sign is stepped over; only a minus is remembered.
	if(*s == '-' || *s == '+')
		negative = *s++ == '-';
	int64_t value = 0;
	while(*s >= '0' && *s <= '9')
	{
		// Further digits are skipped once the value reaches 2^40. It therefore stays far below the
		// 64-bit limit, yet is above any int, so the clamp still gives the right bound.
		if(value < (int64_t)1 << 40)
			value = value * 10 + (*s - '0');
		s++;
	}
	if(negative)
		value = -value;
	// A text without digits counts as 0 and is clamped as well.
	return (int)(value < low ? low : value > high ? high : value);
}

// Reads a server's reply into info and returns 0, or -1 for a packet of another kind, a bad size
// or missing texts. The order of the reader calls is the order of the texts in the packet, so they
// cannot be rearranged.
int client_serverbrowse_parse_info(const void *data, int size, const NET_ADDRESS *from, SERVER_INFO *info, int *token)
{
	// Both results are set before the first check, so a caller gets defined values on failure too.
	mem_zero(info, sizeof(*info));
	*token = -1;
	if(size < SERVERBROWSE_HEAD_SIZE || size > MAX_INFO_PACKET)
		return -1;
	int with_token;
	if(mem_comp(data, SERVERBROWSE_INFO, SERVERBROWSE_HEAD_SIZE) == 0)
		with_token = 1;
	else if(mem_comp(data, SERVERBROWSE_OLD_INFO, SERVERBROWSE_HEAD_SIZE) == 0)
		with_token = 0;
	else
		return -1;

	INFO_READER reader;
	reader.current = (const char *)data + SERVERBROWSE_HEAD_SIZE;
	reader.end = (const char *)data + size;
	reader.error = 0;

	// Filled apart from info, so a packet that breaks off halfway leaves info zeroed and not half
	// filled.
	SERVER_INFO parsed;
	mem_zero(&parsed, sizeof(parsed));
	// Only the newer kind of reply starts with a token; the old kind reports -1.
	int parsed_token = with_token ? reader_number(&reader, INT_MIN, INT_MAX) : -1;
	reader_text(&reader, parsed.version, sizeof(parsed.version));
	reader_text(&reader, parsed.name, sizeof(parsed.name));
	reader_text(&reader, parsed.map, sizeof(parsed.map));
	reader_text(&reader, parsed.gametype, sizeof(parsed.gametype));
	parsed.flags = reader_number(&reader, 0, INT_MAX);
	parsed.progression = reader_number(&reader, 0, INT_MAX);
	// The clamp keeps the loop below inside the players array, whatever number the packet claims.
	parsed.num_players = reader_number(&reader, 0, SERVER_INFO_MAX_PLAYERS);
	parsed.max_players = reader_number(&reader, 0, INT_MAX);
	for(int i = 0; i < parsed.num_players; i++)
	{
		reader_text(&reader, parsed.players[i].name, sizeof(parsed.players[i].name));
		parsed.players[i].score = reader_number(&reader, INT_MIN, INT_MAX);
	}
	if(reader.error)
		return -1;

	// Highest score first. Being stable, the sort leaves players with equal scores in the order
	// the server sent them.
	std::stable_sort(parsed.players, parsed.players + parsed.num_players,
		[](const SERVER_INFO_PLAYER &a, const SERVER_INFO_PLAYER &b) { return a.score > b.score; });
	parsed.address = *from;
	browse_addr_text(from, parsed.address_text, sizeof(parsed.address));
	*info = parsed;
	*token = parsed_token;
	return 0;
}

static int browse_from_master(const NET_ADDRESS *addr)
{
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		NET_ADDRESS master = mastersrv_get(i);
		// Slots without an IPv4 address are passed over, so an unset one cannot match.
		if(master.type == ADDRESS_IPV4 && netaddr_equal(&master, addr))
			return 1;
	}
	return 0;
}

/* Addresses no game server can have: the local network's "any" and
 * broadcast addresses, multicast and reserved ranges, port 0. */
static int browse_usable_addr(const NET_ADDRESS *addr)
{
	return addr->port != 0 && addr->ip[0] != 0 && addr->ip[0] < 224;
}

// Takes a master server's list: after the head, records of 6 bytes with 4 for the address and 2
// for the port. Each usable address is queued to be asked for its info.
static void browse_process_list(const NET_CHUNK *packet, int64_t now)
{
	char from[64];
	net_addr_str(&packet->address, from, sizeof(from));
	// Lists are taken only from addresses in the master server table; others are logged and
	// dropped.
	if(!browse_from_master(&packet->address))
	{
		dbg_msg("client/browser", "server list from %s, which is no master server, dropped", from);
		return;
	}
	const unsigned char *data = (const unsigned char *)packet->data;
	// Integer division ignores an incomplete record at the end: 13 bytes after the head make 2
	// records.
	int num = (packet->data_size - SERVERBROWSE_HEAD_SIZE) / LIST_RECORD_SIZE;
	int unusable = 0;
	for(int i = 0; i < num; i++)
	{
		const unsigned char *record = data + SERVERBROWSE_HEAD_SIZE + i * LIST_RECORD_SIZE;
		NET_ADDRESS addr;
		mem_zero(&addr, sizeof(addr));
		addr.type = ADDRESS_IPV4;
		mem_copy(addr.ip, record, 4);
		// The port comes low byte first: 0x6F 0x20 is 0x206F, or 8303.
		addr.port = (unsigned short)(record[4] | (record[5] << 8));
		if(!browse_usable_addr(&addr))
		{
			unusable++;
			continue;
		}
		client_serverbrowse_set_at(&addr, BROWSESET_MASTER_ADD, -1, nullptr, now);
	}
	if(unusable)
		dbg_msg("client/browser", "master server %s listed %d unusable addresses, left out", from, unusable);
}

// Returns 1 when the packet belongs to the browser, even if it then turns out to be malformed, and
// 0 when it is something else for the caller to handle.
int client_serverbrowse_process_packet_at(const NET_CHUNK *packet, int64_t now)
{
	const unsigned char *data = (const unsigned char *)packet->data;
	int size = packet->data_size;
	if(size < SERVERBROWSE_HEAD_SIZE || !data)
		return 0;
	if(mem_comp(data, SERVERBROWSE_LIST, SERVERBROWSE_HEAD_SIZE) == 0)
	{
		browse_process_list(packet, now);
		return 1;
	}
	if(mem_comp(data, SERVERBROWSE_INFO, SERVERBROWSE_HEAD_SIZE) != 0 &&
		mem_comp(data, SERVERBROWSE_OLD_INFO, SERVERBROWSE_HEAD_SIZE) != 0)
		return 0;
	SERVER_INFO info;
	int token;
	if(client_serverbrowse_parse_info(data, size, &packet->address, &info, &token) != 0)
		return 1;
	// The head decides how the reply is checked: by address alone for the old kind, by token for
	// the newer one.
	if(mem_comp(data, SERVERBROWSE_OLD_INFO, SERVERBROWSE_HEAD_SIZE) == 0)
		client_serverbrowse_set_at(&packet->address, BROWSESET_OLD_INTERNET, -1, &info, now);
	else
		client_serverbrowse_set_at(&packet->address, BROWSESET_TOKEN, token, &info, now);
	return 1;
}

int client_serverbrowse_process_packet(const NET_CHUNK *packet)
{
	return client_serverbrowse_process_packet_at(packet, time_get());
}

/* ---- filters and sorting ---- */

static int browse_sorthash()
{
	// Packs the settings into one number so that a change shows in a single comparison. The sort
	// column has bits 0 to 3, the switches one bit each from 4 to 10 and the ping limit starts at
	// 16. Column 1 with only the empty filter on gives 1 + 16 = 17, plus the ping part. The two
	// filter texts do not fit in and are compared separately.
	return (config.b_sort & 0xf) | config.b_filter_empty << 4 | config.b_filter_full << 5 | config.b_filter_pw << 6 |
	       config.b_sort_order << 7 | config.b_filter_compatversion << 8 | config.b_filter_pure << 9 |
	       config.b_filter_pure_map << 10 | config.b_filter_ping << 16;
}

static int in_list(const char *text, const char *const *list, int num)
{
	for(int i = 0; i < num; i++)
	{
		if(str_comp(text, list[i]) == 0)
			return 1;
	}
	return 0;
}

static const char *const pure_gametypes[] = {"DM", "TDM", "CTF"};
static const char *const pure_maps[] = {"dm1", "dm2", "dm6", "dm7", "dm8", "dm9", "ctf1", "ctf2", "ctf3", "ctf4", "ctf5"};

/* 1 when the server stays in the sorted list; sets its quick-search hits. */
static int browse_passes(SERVER_INFO *info)
{
	if(config.b_filter_empty && info->num_players == 0)
		return 0;
	// A placeholder has 0 of 0 players, so this filter and the one above both leave it out until
	// its reply is in.
	if(config.b_filter_full && info->num_players == info->max_players)
		return 0;
	if(config.b_filter_pw && (info->flags & SERVER_FLAG_PASSWORD))
		return 0;
	if(config.b_filter_pure && !in_list(info->gametype, pure_gametypes, 3))
		return 0;
	if(config.b_filter_pure_map && !in_list(info->map, pure_maps, sizeof(pure_maps) / sizeof(pure_maps[0])))
		return 0;
	if(info->latency > config.b_filter_ping)
		return 0;
	// Only the first 3 characters of the versions have to agree.
	if(config.b_filter_compatversion && str_comp_num(info->version, browse.net_version, 3) != 0)
		return 0;
	// Cleared first, or hits from an earlier search text would remain.
	info->quicksearch_hit = 0;
	if(config.b_filter_string[0])
	{
		if(str_find_nocase(info->name, config.b_filter_string))
			info->quicksearch_hit |= BROWSEQUICK_SERVERNAME;
		for(int p = 0; p < info->num_players; p++)
		{
			if(str_find_nocase(info->players[p].name, config.b_filter_string))
			{
				info->quicksearch_hit |= BROWSEQUICK_PLAYERNAME;
				// One matching player is enough to set the flag.
				break;
			}
		}
		if(str_find_nocase(info->map, config.b_filter_string))
			info->quicksearch_hit |= BROWSEQUICK_MAPNAME;
		// A search text that matches neither the server name, a player nor the map drops the
		// server.
		if(!info->quicksearch_hit)
			return 0;
	}
	if(config.b_filter_gametype[0] && !str_find_nocase(info->gametype, config.b_filter_gametype))
		return 0;
	return 1;
}

template<typename LESS>
static void browse_sort_by(LESS less)
{
	SERVERENTRY **servers = blist.servers;
	// Sorts the indices and leaves servers in arrival order, so arrival indices stay valid. Equal
	// entries may come out in any order, as std::sort is not stable.
	std::sort(blist.sorted, blist.sorted + blist.num_sorted,
		[servers, less](int a, int b) { return less(servers[a]->info, servers[b]->info); });
}

// Rebuilds the sorted view from scratch: filter, sort, reverse if asked, then number the entries.
// It finally records the settings used, which browse_sort_if_needed compares with the current
// ones.
void client_serverbrowse_sort()
{
	if(blist.sorted_capacity < blist.num_servers)
	{
		// The old indices need no copying, since the loop below writes them all again.
		if(blist.sorted)
			mem_free(blist.sorted);
		blist.sorted = (int *)mem_alloc(blist.num_servers * sizeof(int), 1);
		blist.sorted_capacity = blist.num_servers;
	}

	blist.num_sorted = 0;
	for(int i = 0; i < blist.num_servers; i++)
	{
		if(browse_passes(&blist.servers[i]->info))
			blist.sorted[blist.num_sorted++] = i;
	}

	switch(config.b_sort)
	{
	case BROWSESORT_NAME:
		browse_sort_by([](const SERVER_INFO &a, const SERVER_INFO &b) { return str_comp(a.name, b.name) < 0; });
		break;
	case BROWSESORT_PING:
		browse_sort_by([](const SERVER_INFO &a, const SERVER_INFO &b) { return a.latency < b.latency; });
		break;
	case BROWSESORT_MAP:
		browse_sort_by([](const SERVER_INFO &a, const SERVER_INFO &b) { return str_comp(a.map, b.map) < 0; });
		break;
	case BROWSESORT_GAMETYPE:
		browse_sort_by([](const SERVER_INFO &a, const SERVER_INFO &b) { return str_comp(a.gametype, b.gametype) < 0; });
		break;
	case BROWSESORT_PROGRESSION:
		browse_sort_by([](const SERVER_INFO &a, const SERVER_INFO &b) { return a.progression < b.progression; });
		break;
	case BROWSESORT_NUMPLAYERS:
		browse_sort_by([](const SERVER_INFO &a, const SERVER_INFO &b) { return a.num_players < b.num_players; });
		break;
	// An unknown column leaves the servers in arrival order.
	default:
		break;
	}
	if(config.b_sort_order)
		std::reverse(blist.sorted, blist.sorted + blist.num_sorted);
	// Done after the reversal, so the index is the place the entry has in the final view.
	for(int i = 0; i < blist.num_sorted; i++)
		blist.servers[blist.sorted[i]]->info.sorted_index = i;

	str_copy(browse.filterstring, config.b_filter_string, sizeof(browse.filterstring));
	str_copy(browse.filtergametypestring, config.b_filter_gametype, sizeof(browse.filtergametypestring));
	browse.sorthash = browse_sorthash();
	blist.need_sort = 0;
}

// Called by every reader of the view, so a changed filter takes effect at the next read without
// anyone reporting it.
static void browse_sort_if_needed()
{
	if(blist.need_sort || browse.sorthash != browse_sorthash() ||
		str_comp(browse.filterstring, config.b_filter_string) != 0 ||
		str_comp(browse.filtergametypestring, config.b_filter_gametype) != 0)
		client_serverbrowse_sort();
}

/* ---- each frame ---- */

void client_serverbrowse_update_at(int64_t now)
{
	// The request waits as long as the master server addresses are being refreshed, and is then
	// sent once.
	if(blist.need_refresh && !client_serverbrowse_refreshingmasters())
	{
		blist.need_refresh = 0;
		if(config.debug)
			dbg_msg("client", "requesting server list");
		for(int i = 0; i < MAX_MASTERSERVERS; i++)
		{
			NET_ADDRESS addr = mastersrv_get(i);
			// Skips slots that hold no IPv4 address or only 0.0.0.0.
			if(addr.type != ADDRESS_IPV4 || !(addr.ip[0] | addr.ip[1] | addr.ip[2] | addr.ip[3]))
				continue;
			browse_send(&addr, SERVERBROWSE_GETLIST, SERVERBROWSE_HEAD_SIZE);
		}
	}

	/* the sent entries are always the front of the queue */
	SERVERENTRY *entry = blist.first_req;
	// Stops at the first entry not yet sent, as none behind it can have timed out.
	while(entry && entry->request_time)
	{
		// Fetched beforehand because queue_remove clears the entry's links.
		SERVERENTRY *next = entry->next_req;
		// One second without a reply. The server stays in the list as a placeholder, and a later
		// reply is still taken.
		if(now - entry->request_time > time_freq())
			queue_remove(entry);
		entry = next;
	}

	entry = blist.first_req;
	// Entries still waiting for a reply count too, so at most b_max_requests are under way at
	// once. With a limit of 10 and 7 unanswered, 3 new requests go out.
	for(int count = 0; entry && count < config.b_max_requests; count++, entry = entry->next_req)
	{
		if(entry->request_time)
			continue;
		browse_send_getinfo(&entry->addr);
		// 0 means "not sent", so a clock reading of 0 or less is stored as 1.
		entry->request_time = now > 0 ? now : 1;
	}

	browse_sort_if_needed();
}

void client_serverbrowse_update() { client_serverbrowse_update_at(time_get()); }

/* ---- reading ---- */

int client_serverbrowse_num() { return blist.num_servers; }

// Reads by arrival index, or returns null outside the list. The pointer is good until the next
// refresh.
SERVER_INFO *client_serverbrowse_get(int index)
{
	if(index < 0 || index >= blist.num_servers)
		return nullptr;
	// Brings sorted_index and the search hits in the info up to date before they are read.
	browse_sort_if_needed();
	return &blist.servers[index]->info;
}

int client_serverbrowse_sorted_num()
{
	browse_sort_if_needed();
	return blist.num_sorted;
}

SERVER_INFO *client_serverbrowse_sorted_get(int index)
{
	// Has to come before the range check, since sorting can change num_sorted.
	browse_sort_if_needed();
	if(index < 0 || index >= blist.num_sorted)
		return nullptr;
	return &blist.servers[blist.sorted[index]]->info;
}

int client_serverbrowse_num_requests() { return blist.num_requests; }
int client_serverbrowse_lan() { return blist.type == BROWSETYPE_LAN; }
int client_serverbrowse_refreshingmasters() { return mastersrv_refreshing() == 1; }

/* ---- favourites ---- */

int client_serverbrowse_isfavorite(const NET_ADDRESS *addr)
{
	for(int i = 0; i < browse.num_favorites; i++)
	{
		if(netaddr_equal(&browse.favorites[i], addr))
			return 1;
	}
	return 0;
}

void client_serverbrowse_addfavorite(const NET_ADDRESS *addr)
{
	// A full table and an address already in it are both ignored without a message.
	if(browse.num_favorites == SERVERBROWSE_MAX_FAVORITES || client_serverbrowse_isfavorite(addr))
		return;
	browse.favorites[browse.num_favorites++] = *addr;
	// A server now in the list has its own copy of the mark, which is updated along with the
	// table.
	SERVERENTRY *entry = browse_find(addr);
	if(entry)
		entry->info.favorite = 1;
	dbg_msg("", "added fav, %p", (void *)entry);
}

void client_serverbrowse_removefavorite(const NET_ADDRESS *addr)
{
	for(int i = 0; i < browse.num_favorites; i++)
	{
		if(!netaddr_equal(&browse.favorites[i], addr))
			continue;
		// Closes the gap and keeps the order: removing index 1 of 5 moves 3 addresses down by one.
		mem_move(&browse.favorites[i], &browse.favorites[i + 1],
			(browse.num_favorites - i - 1) * sizeof(NET_ADDRESS));
		browse.num_favorites--;
		SERVERENTRY *entry = browse_find(addr);
		if(entry)
			entry->info.favorite = 0;
		return;
	}
}

int client_serverbrowse_num_favorites() { return browse.num_favorites; }

void client_serverbrowse_clear_favorites() { browse.num_favorites = 0; }

// Writes each favourite as an add_favorite command line for the settings file, in table order.
void client_serverbrowse_save()
{
	for(int i = 0; i < browse.num_favorites; i++)
	{
		char address[64];
		char line[128];
		net_addr_str(&browse.favorites[i], address, sizeof(address));
		str_format(line, sizeof(line), "add_favorite %s", address);
		engine_config_write_line(line);
	}
}
