/* Server endpoint: one socket, up to 16 client slots of one connection each,
 * and the ban table.
 *
 * Bans live in a fixed pool of 1024 entries, found through 256 hash chains
 * (the sum of the four address bytes) and kept in one list by ascending
 * expiry, so expiring them only ever looks at the front.
 */
#include "network.h"

/* ---- replies to refused hosts ---- */

static int hash_addr(const NET_ADDRESS *addr)
{
	return (addr->ip[0] + addr->ip[1] + addr->ip[2] + addr->ip[3]) & (NET_BAN_HASHSIZE - 1);
}

// The operator sees who sends garbage or is turned away, in one line a
// second at most over all peers: a flood must not fill the log.
static void log_peer(NET_SERVER *server, const char *what, const NET_ADDRESS *addr, const char *detail)
{
	int64_t now = time_get();
	if(server->peer_log_time && now - server->peer_log_time < time_freq())
	{
		server->peer_log_suppressed++;
		return;
	}
	server->peer_log_time = now;
	if(server->peer_log_suppressed)
		dbg_msg("netserver", "%d dropped packets and refusals were not logged", server->peer_log_suppressed);
	server->peer_log_suppressed = 0;
	char addr_str[64];
	net_addr_str(addr, addr_str, sizeof(addr_str));
	dbg_msg("netserver", "%s %s: %s", what, addr_str, detail);
}

// A refused or banned host hears why at most once a second, whatever it
// sends and from whichever port: the reply must not make us an amplifier.
static void reply_close(NET_SERVER *server, const NET_ADDRESS *addr, const char *reason)
{
	log_peer(server, "refused", addr, reason);
	NET_REPLY_LIMIT *limit = &server->reply_limit[hash_addr(addr)];
	int64_t now = time_get();
	if(netaddr_equal_ip(&limit->addr, addr) && now - limit->time < time_freq())
		return;
	limit->addr = *addr;
	limit->time = now;
	send_controlmsg(server->socket, addr, 0, NET_CTRLMSG_CLOSE, reason, str_length(reason) + 1);
}

/* ---- bans ---- */

static NET_BANENTRY *ban_find(const NET_SERVER *server, const NET_ADDRESS *addr)
{
	for(NET_BANENTRY *ban = server->bans[hash_addr(addr)]; ban; ban = ban->hashnext)
	{
		if(netaddr_equal(&ban->info.addr, addr))
			return ban;
	}
	return nullptr;
}

static void ban_unlink_expiry(NET_SERVER *server, NET_BANENTRY *ban)
{
	if(ban->prev)
		ban->prev->next = ban->next;
	else
		server->banpool_firstused = ban->next;
	if(ban->next)
		ban->next->prev = ban->prev;
	ban->next = ban->prev = nullptr;
}

// Before the first ban that expires later, so equal expiries keep their age.
static void ban_link_expiry(NET_SERVER *server, NET_BANENTRY *ban)
{
	NET_BANENTRY *prev = nullptr;
	NET_BANENTRY *next = server->banpool_firstused;
	while(next && next->info.expires <= ban->info.expires)
	{
		prev = next;
		next = next->next;
	}
	ban->prev = prev;
	ban->next = next;
	if(prev)
		prev->next = ban;
	else
		server->banpool_firstused = ban;
	if(next)
		next->prev = ban;
}

void netserver_ban_remove_by_object(NET_SERVER *server, NET_BANENTRY *ban)
{
	const unsigned char *ip = ban->info.addr.ip;
	dbg_msg("netserver", "removing ban on %d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);

	if(ban->hashprev)
		ban->hashprev->hashnext = ban->hashnext;
	else
		server->bans[hash_addr(&ban->info.addr)] = ban->hashnext;
	if(ban->hashnext)
		ban->hashnext->hashprev = ban->hashprev;
	ban->hashnext = ban->hashprev = nullptr;

	ban_unlink_expiry(server, ban);
	ban->next = server->banpool_firstfree;
	server->banpool_firstfree = ban;
}

int netserver_ban_remove(NET_SERVER *server, NET_ADDRESS addr)
{
	NET_BANENTRY *ban = ban_find(server, &addr);
	if(!ban)
		return -1;
	netserver_ban_remove_by_object(server, ban);
	return 0;
}

int netserver_ban_add(NET_SERVER *server, int seconds, NET_ADDRESS addr)
{
	if(seconds < 0)
	{
		dbg_msg("netserver", "ban of %d seconds refused", seconds);
		return -1;
	}

	unsigned expires = NET_BAN_LIFE;
	if(seconds > 0)
	{
		// a long ban must neither wrap around nor turn into a life ban
		unsigned now = time_timestamp();
		expires = now + (unsigned)seconds;
		if(expires < now || expires == NET_BAN_LIFE)
			expires = NET_BAN_LIFE - 1;
	}
	addr.port = 0;

	NET_BANENTRY *ban = ban_find(server, &addr);
	if(ban)
	{
		ban_unlink_expiry(server, ban);
		ban->info.expires = expires;
		ban_link_expiry(server, ban);
		return 0;
	}

	ban = server->banpool_firstfree;
	if(!ban)
	{
		dbg_msg("netserver", "ban table full, %d bans in force", NET_BAN_POOLSIZE);
		return -1;
	}
	server->banpool_firstfree = ban->next;
	ban->info.addr = addr;
	ban->info.expires = expires;

	NET_BANENTRY **head = &server->bans[hash_addr(&addr)];
	ban->hashprev = nullptr;
	ban->hashnext = *head;
	if(*head)
		(*head)->hashprev = ban;
	*head = ban;
	ban_link_expiry(server, ban);

	char reason[128];
	if(seconds == 0)
		str_copy(reason, "you have been banned for life", sizeof(reason));
	else
		str_format(reason, sizeof(reason), "you have been banned for %d minutes", seconds / 60);
	for(int i = 0; i < server->max_clients; i++)
	{
		const NET_CONNECTION *conn = &server->slots[i];
		if(conn->state != NET_CONNSTATE_OFFLINE && netaddr_equal_ip(&conn->peeraddr, &addr))
			netserver_drop(server, i, reason);
	}
	return 0;
}

int netserver_ban_get(const NET_SERVER *server, int index, NET_BAN_INFO *info)
{
	const NET_BANENTRY *ban = server->banpool_firstused;
	for(int i = 0; ban && i < index; i++)
		ban = ban->next;
	if(index < 0 || !ban)
		return 0;
	*info = ban->info;
	return 1;
}

int netserver_ban_num(const NET_SERVER *server)
{
	int count = 0;
	for(const NET_BANENTRY *ban = server->banpool_firstused; ban; ban = ban->next)
		count++;
	return count;
}

// The ban in force on an address (any port), or null.
static NET_BANENTRY *ban_check(NET_SERVER *server, const NET_ADDRESS *addr)
{
	NET_ADDRESS banaddr = *addr;
	banaddr.port = 0;
	NET_BANENTRY *ban = ban_find(server, &banaddr);
	if(ban && ban->info.expires != NET_BAN_LIFE && ban->info.expires < time_timestamp())
	{
		// expired since the last update
		netserver_ban_remove_by_object(server, ban);
		return nullptr;
	}
	return ban;
}

static void reply_banned(NET_SERVER *server, const NET_ADDRESS *addr, const NET_BANENTRY *ban)
{
	char reason[128];
	if(ban->info.expires == NET_BAN_LIFE)
		str_copy(reason, "banned for life", sizeof(reason));
	else
	{
		unsigned now = time_timestamp();
		unsigned left = ban->info.expires > now ? ban->info.expires - now : 0;
		int minutes = (int)((left + 59) / 60);
		if(minutes < 1)
			minutes = 1;
		str_format(reason, sizeof(reason), minutes == 1 ? "banned for %d minute" : "banned for %d minutes", minutes);
	}
	reply_close(server, addr, reason);
}

/* ---- endpoint ---- */

NET_SERVER *netserver_open(int max_clients, int flags, NET_ADDRESS bindaddr)
{
	(void)flags;
	NETSOCKET socket = net_udp_create(bindaddr);
	if(socket == NETSOCKET_INVALID)
		return nullptr;

	NET_SERVER *server = (NET_SERVER *)mem_alloc(sizeof(NET_SERVER), alignof(NET_SERVER));
	mem_zero(server, sizeof(NET_SERVER));
	server->socket = socket;
	server->max_clients = max_clients < 1 ? 1 : max_clients > MAX_CLIENTS ? MAX_CLIENTS : max_clients;
	for(int i = 0; i < MAX_CLIENTS; i++)
		conn_init(&server->slots[i], socket);

	for(int i = 0; i < NET_BAN_POOLSIZE - 1; i++)
		server->banpool[i].next = &server->banpool[i + 1];
	server->banpool_firstfree = &server->banpool[0];
	return server;
}

void netserver_close(NET_SERVER *server)
{
	if(!server)
		return;
	net_udp_close(server->socket);
	mem_free(server);
}

void netserver_set_callbacks(NET_SERVER *server, NETFUNC_NEWCLIENT new_client, NETFUNC_DELCLIENT del_client, void *user)
{
	server->new_client = new_client;
	server->del_client = del_client;
	server->user = user;
}

int netserver_max_clients(const NET_SERVER *server) { return server->max_clients; }

NETSOCKET netserver_socket(const NET_SERVER *server) { return server->socket; }

int netserver_client_addr(const NET_SERVER *server, int cid, NET_ADDRESS *addr)
{
	if(cid < 0 || cid >= server->max_clients)
		return 0;
	*addr = server->slots[cid].peeraddr;
	return 1;
}

int netserver_client_backlog(NET_SERVER *server, int cid)
{
	if(cid < 0 || cid >= server->max_clients)
		return 0;
	return conn_backlog(&server->slots[cid]);
}

static void drop_slot(NET_SERVER *server, int cid, const NET_ADDRESS *addr, const char *reason)
{
	const unsigned char *ip = addr->ip;
	dbg_msg("net_server", "client dropped. cid=%d ip=%d.%d.%d.%d reason=\"%s\"", cid, ip[0], ip[1], ip[2], ip[3], reason ? reason : "");
	conn_disconnect(&server->slots[cid], reason);
	server->silent_since[cid] = 0;
	if(server->del_client)
		server->del_client(cid, server->user);
}

int netserver_drop(NET_SERVER *server, int cid, const char *reason)
{
	if(cid < 0 || cid >= server->max_clients)
	{
		dbg_msg("net_server", "can't drop client %d: no such slot", cid);
		return -1;
	}
	// the slot's address goes with the connection's reset
	NET_ADDRESS addr = server->slots[cid].peeraddr;
	drop_slot(server, cid, &addr, reason);
	return 0;
}

int netserver_update(NET_SERVER *server)
{
	for(int i = 0; i < server->max_clients; i++)
	{
		NET_CONNECTION *conn = &server->slots[i];
		conn_update(conn);
		if(conn->state == NET_CONNSTATE_ERROR)
			netserver_drop(server, i, conn_error(conn));
	}

	unsigned now = time_timestamp();
	while(server->banpool_firstused && server->banpool_firstused->info.expires < now)
		netserver_ban_remove_by_object(server, server->banpool_firstused);
	return 0;
}

// The slot held longest by a connect whose peer never answered, or -1.
static int oldest_silent_slot(const NET_SERVER *server)
{
	int oldest = -1;
	for(int i = 0; i < server->max_clients; i++)
	{
		if(server->slots[i].state != NET_CONNSTATE_PENDING || !server->silent_since[i])
			continue;
		if(oldest < 0 || server->silent_since[i] < server->silent_since[oldest])
			oldest = i;
	}
	return oldest;
}

// A connect costs a stranger four bytes from any address it likes, so a
// slot it took counts as taken only once its peer has answered: when the
// server is full, the oldest unanswered one goes to the new connect.
static void handle_connect(NET_SERVER *server, const NET_ADDRESS *addr)
{
	for(int i = 0; i < server->max_clients; i++)
	{
		const NET_CONNECTION *conn = &server->slots[i];
		// a repeated connect of a client we already have
		if(conn->state != NET_CONNSTATE_OFFLINE && netaddr_equal(&conn->peeraddr, addr))
			return;
	}
	int slot = -1;
	for(int i = 0; i < server->max_clients && slot < 0; i++)
	{
		if(server->slots[i].state == NET_CONNSTATE_OFFLINE)
			slot = i;
	}
	if(slot < 0)
	{
		slot = oldest_silent_slot(server);
		if(slot < 0)
		{
			reply_close(server, addr, "server is full");
			return;
		}
		NET_ADDRESS old = server->slots[slot].peeraddr;
		const unsigned char *ip = old.ip;
		dbg_msg("net_server", "slot given to a new connect. cid=%d ip=%d.%d.%d.%d never answered", slot, ip[0], ip[1], ip[2], ip[3]);
		// told as a late comer would be, under the refusals' rate limit:
		// the address was likely forged
		conn_reset(&server->slots[slot]);
		reply_close(server, &old, "server is full");
		server->silent_since[slot] = 0;
		if(server->del_client)
			server->del_client(slot, server->user);
	}
	conn_feed(&server->slots[slot], &server->recv.data, addr);
	int64_t now = time_get();
	server->silent_since[slot] = now > 0 ? now : 1;
	if(server->new_client)
		server->new_client(slot, server->user);
}

int netserver_recv(NET_SERVER *server, NET_CHUNK *chunk)
{
	while(1)
	{
		if(recvinfo_fetch_chunk(&server->recv, chunk))
			return 1;

		NET_ADDRESS addr;
		int bytes = net_udp_recv(server->socket, &addr, server->recv_buffer, sizeof(server->recv_buffer));
		if(bytes < 0)
			return 0;
		NET_PACKET *packet = &server->recv.data;
		const char *error = "";
		if(unpack_packet(server->recv_buffer, bytes, packet, &error) != 0)
		{
			log_peer(server, "dropped packet from", &addr, error);
			continue;
		}

		const NET_BANENTRY *ban = ban_check(server, &addr);
		if(ban)
		{
			reply_banned(server, &addr, ban);
			continue;
		}

		if(packet->flags & NET_PACKETFLAG_CONNLESS)
		{
			netchunk_connless(chunk, &addr, packet);
			return 1;
		}

		if((packet->flags & NET_PACKETFLAG_CONTROL) && packet->chunk_data[0] == NET_CTRLMSG_CONNECT)
		{
			handle_connect(server, &addr);
			continue;
		}

		for(int i = 0; i < server->max_clients; i++)
		{
			NET_CONNECTION *conn = &server->slots[i];
			if(conn->state == NET_CONNSTATE_OFFLINE || !netaddr_equal(&conn->peeraddr, &addr))
				continue;
			server->silent_since[i] = 0;
			if(conn_feed(conn, packet, &addr) && packet->data_size > 0 && !(packet->flags & NET_PACKETFLAG_CONTROL))
				recvinfo_start(&server->recv, &addr, conn, i);
			break;
		}
	}
}

int netserver_send(NET_SERVER *server, const NET_CHUNK *chunk)
{
	if(!netchunk_check_size(chunk, "netserver", "packet"))
		return -1;

	if(chunk->flags & NETSENDFLAG_CONNLESS)
	{
		send_packet_connless(server->socket, &chunk->address, chunk->data, chunk->data_size);
		return 0;
	}

	dbg_assert(chunk->client_id >= 0, "errornous client id");
	dbg_assert(chunk->client_id < server->max_clients, "errornous client id");
	NET_CONNECTION *conn = &server->slots[chunk->client_id];
	if(conn->state == NET_CONNSTATE_OFFLINE || conn->state == NET_CONNSTATE_ERROR)
	{
		dbg_msg("netserver", "client %d is not connected. dropping packet", chunk->client_id);
		return -1;
	}

	NET_ADDRESS addr = conn->peeraddr;
	if(conn_queue_netchunk(conn, chunk) != 0)
	{
		drop_slot(server, chunk->client_id, &addr, "error sending data");
		return -1;
	}
	return 0;
}
