/* Network pump and server-browser replies.
 *
 * Info reply (connectionless), every value a text packed with its limit:
 *   head "inf2" (request with token) or "info" (without), 8 raw bytes
 *   token (inf2 only, 6), version (32), server name (64), map (32),
 *   game type (16), password "1"/"0" (2), progression (4),
 *   players (3), max players (3), then per used slot: name (48), score (6)
 *
 * A request is a few bytes and its reply several hundred, and the source
 * address of a datagram is easily forged: replies to connectionless
 * requests draw from token buckets, one per source address (hashed) and one
 * for the whole server, so the server cannot flood a forged address. A
 * browser asks each server once per refresh and stays far below the limits.
 */
#include "es_server.h"
#include "es_register.h"

#include <engine/config.h>
#include <engine/packer.h>
#include <engine/serverbrowse.h>

enum
{
	BROWSE_ADDR_BUCKETS = 4096,
	/* replies per second and burst, per source address and in total */
	BROWSE_ADDR_RATE = 10,
	BROWSE_ADDR_BURST = 20,
	BROWSE_TOTAL_RATE = 100,
	BROWSE_TOTAL_BURST = 200,
};

/* Tokens are kept in time units (one token = time_freq()) so that refills
 * stay exact integers. */
struct TOKEN_BUCKET
{
	int64_t last;
	int64_t tokens;
};

static TOKEN_BUCKET browse_addr_buckets[BROWSE_ADDR_BUCKETS];
static TOKEN_BUCKET browse_total_bucket;

static void bucket_refill(TOKEN_BUCKET *bucket, int64_t now, int rate, int burst)
{
	int64_t capacity = time_freq() * burst;
	int64_t elapsed = now - bucket->last;
	bucket->last = now;
	if(elapsed <= 0)
		return;
	/* a long-idle bucket is simply full; avoids overflow on huge gaps */
	if(elapsed >= time_freq() * burst)
		bucket->tokens = capacity;
	else
	{
		bucket->tokens += elapsed * rate;
		if(bucket->tokens > capacity)
			bucket->tokens = capacity;
	}
}

static unsigned browse_addr_hash(const NET_ADDRESS *addr)
{
	unsigned hash = 2166136261u;
	for(int i = 0; i < 4; i++)
		hash = (hash ^ addr->ip[i]) * 16777619u;
	return hash % BROWSE_ADDR_BUCKETS;
}

int server_browse_allow(const NET_ADDRESS *addr, int64_t now)
{
	TOKEN_BUCKET *own = &browse_addr_buckets[browse_addr_hash(addr)];
	bucket_refill(own, now, BROWSE_ADDR_RATE, BROWSE_ADDR_BURST);
	bucket_refill(&browse_total_bucket, now, BROWSE_TOTAL_RATE, BROWSE_TOTAL_BURST);
	if(own->tokens < time_freq() || browse_total_bucket.tokens < time_freq())
		return 0;
	own->tokens -= time_freq();
	browse_total_bucket.tokens -= time_freq();
	return 1;
}

void server_browse_reset_limits()
{
	mem_zero(browse_addr_buckets, sizeof(browse_addr_buckets));
	mem_zero(&browse_total_bucket, sizeof(browse_total_bucket));
}

void server_send_connless(const NET_ADDRESS *addr, const void *data, int size)
{
	NET_CHUNK packet = netchunk_make_connless(addr, data, size);
	netserver_send(srv.run.net, &packet);
}

static void pack_number(PACKER *packer, int value, int limit)
{
	char buffer[32];
	str_format(buffer, sizeof(buffer), "%d", value);
	packer_add_string(packer, buffer, limit);
}

void server_send_serverinfo(const NET_ADDRESS *addr, int token)
{
	int players = 0;
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(srv.run.clients[i].state != SRVCLIENT_STATE_EMPTY)
			players++;
	}
	int max_players = netserver_max_clients(srv.run.net) - config.sv_reserved_slots;
	if(max_players < players)
		max_players = players;

	PACKER packer;
	packer_reset(&packer);
	if(token != -1)
	{
		packer_add_raw(&packer, SERVERBROWSE_INFO, sizeof(SERVERBROWSE_INFO));
		pack_number(&packer, token, 6);
	}
	else
		packer_add_raw(&packer, SERVERBROWSE_OLD_INFO, sizeof(SERVERBROWSE_OLD_INFO));

	packer_add_string(&packer, mods_version(), 32);
	packer_add_string(&packer, config.sv_name, 64);
	packer_add_string(&packer, config.sv_map, 32);
	packer_add_string(&packer, srv.run.browse_gametype, 16);
	packer_add_string(&packer, config.password[0] ? "1" : "0", 2);
	pack_number(&packer, srv.run.browse_progression, 4);
	pack_number(&packer, players, 3);
	pack_number(&packer, max_players, 3);
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(srv.run.clients[i].state == SRVCLIENT_STATE_EMPTY)
			continue;
		packer_add_string(&packer, srv.run.clients[i].name, 48);
		pack_number(&packer, srv.run.clients[i].score, 6);
	}
	if(packer.error)
		return;
	server_send_connless(addr, packer_data(&packer), packer_size(&packer));
}

static void server_process_connless(NET_CHUNK *packet, int64_t now)
{
	if(register_process_packet(packet))
		return;
	const unsigned char *data = (const unsigned char *)packet->data;
	int token;
	if(packet->data_size == SERVERBROWSE_HEAD_SIZE + 1 &&
		mem_comp(data, SERVERBROWSE_GETINFO, SERVERBROWSE_HEAD_SIZE) == 0)
		token = data[SERVERBROWSE_HEAD_SIZE];
	else if(packet->data_size == SERVERBROWSE_HEAD_SIZE &&
		mem_comp(data, SERVERBROWSE_OLD_GETINFO, SERVERBROWSE_HEAD_SIZE) == 0)
		token = -1;
	else
		return;
	if(server_browse_allow(&packet->address, now))
		server_send_serverinfo(&packet->address, token);
}

void server_pump_network()
{
	netserver_update(srv.run.net);
	int64_t now = time_get();
	NET_CHUNK packet;
	while(netserver_recv(srv.run.net, &packet))
	{
		if(packet.client_id == -1)
			server_process_connless(&packet, now);
		else
			server_process_client_packet(&packet);
	}
	/* the acknowledgements just read make room for waiting output */
	server_rcon_flush_output();
}
