/* Server engine core: the 50 Hz loop, the client slots, map loading and the
 * engine calls of the game layer.
 *
 * One pass of the loop: change the map when asked, run every tick that is
 * due (each tick first hands the game the inputs stored for it), build
 * snapshots when ticks ran (every second tick, or every tick with
 * sv_high_bandwidth), update the master registration, pump the network and
 * wait up to 5 ms on the socket. After a stall the missed ticks run back to
 * back, each with its own inputs.
 */
#include "es_server.h"
#include "es_register.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/datafile.h>
#include <engine/demo.h>
#include <engine/engine.h>
#include <engine/map.h>
#include <engine/packer.h>

SERVER_STATE srv = {{nullptr, {}, 1, {0}, -1, {}}, {}};

static int rcon_print_busy = 0;

int server_client_ready(int client_id)
{
	return client_id_valid(client_id) &&
		(srv.run.clients[client_id].state == SRVCLIENT_STATE_READY || srv.run.clients[client_id].state == SRVCLIENT_STATE_INGAME);
}

void server_format_ip(const NET_ADDRESS *addr, char *buffer, int size)
{
	str_format(buffer, size, "%d.%d.%d.%d", addr->ip[0], addr->ip[1], addr->ip[2], addr->ip[3]);
}

/* ---- engine calls of the game ---- */

int server_tick() { return srv.map.tick; }
int server_tickspeed() { return SERVER_TICK_SPEED; }

int64_t server_tick_start_time(int tick)
{
	return srv.map.start_time + time_freq() * (int64_t)tick / SERVER_TICK_SPEED;
}

int server_send_msg(int client_id)
{
	/* no data: nothing finished since the last start, or nothing packed */
	const MSG_INFO *info = msg_get_info();
	if(!info || !info->data)
		return -1;
	if(client_id != -1 && !(client_id_valid(client_id) && srv.run.clients[client_id].state != SRVCLIENT_STATE_EMPTY))
	{
		dbg_msg("server", "message to a client that is not connected. cid=%d msg=%d", client_id, info->msg);
		return -1;
	}

	NET_CHUNK packet;
	netchunk_from_msg(&packet, client_id, info);

	if(!(info->flags & MSGFLAG_NORECORD))
		demorec_record_message(info->data, info->size);

	if(!(info->flags & MSGFLAG_NOSEND))
	{
		if(client_id == -1)
		{
			for(int i = 0; i < MAX_CLIENTS; i++)
			{
				if(srv.run.clients[i].state != SRVCLIENT_STATE_INGAME)
					continue;
				packet.client_id = i;
				netserver_send(srv.run.net, &packet);
			}
		}
		else
			netserver_send(srv.run.net, &packet);
	}
	return 0;
}

void server_kick(int client_id, const char *reason)
{
	if(!client_id_valid(client_id))
	{
		dbg_msg("server", "invalid client id to kick");
		return;
	}
	if(srv.run.clients[client_id].state != SRVCLIENT_STATE_EMPTY)
		netserver_drop(srv.run.net, client_id, reason);
}

const char *server_clientname(int client_id)
{
	if(!server_client_ready(client_id))
		return "(invalid client)";
	return srv.run.clients[client_id].name;
}

/* The name a try gives, or 0 when it is empty or taken by another client. */
static int server_try_setclientname(int client_id, const char *name)
{
	char trimmed[64];
	int ok = server_trim_name(name, trimmed, sizeof(trimmed));
	dbg_msg("", "'%s' -> '%s'", name, trimmed);
	if(!ok)
		return 0;
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(i != client_id && server_client_ready(i) && str_comp(trimmed, srv.run.clients[i].name) == 0)
			return 0;
	}
	str_copy(srv.run.clients[client_id].name, trimmed, sizeof(srv.run.clients[client_id].name));
	return 1;
}

void server_setclientname(int client_id, const char *name)
{
	if(!server_client_ready(client_id) || !name)
		return;
	char wanted[MAX_CLIENT_NAME];
	str_copy(wanted, name, sizeof(wanted));
	if(server_try_setclientname(client_id, wanted))
		return;
	/* at most 16 clients hold a name, so one of the first 16 numbers is free */
	for(int i = 1; i <= MAX_CLIENTS; i++)
	{
		char numbered[MAX_CLIENT_NAME * 2];
		str_format(numbered, sizeof(numbered), "(%d)%s", i, wanted);
		if(server_try_setclientname(client_id, numbered))
			return;
	}
}

void server_setclientscore(int client_id, int score)
{
	if(server_client_ready(client_id))
		srv.run.clients[client_id].score = score;
}

int server_getclientinfo(int client_id, CLIENT_INFO *info)
{
	dbg_assert(client_id_valid(client_id), "client_id is not valid");
	dbg_assert(info != nullptr, "info can not be null");
	if(srv.run.clients[client_id].state != SRVCLIENT_STATE_INGAME)
		return 0;
	info->name = srv.run.clients[client_id].name;
	info->latency = srv.run.clients[client_id].latency;
	return 1;
}

int *server_latestinput(int client_id)
{
	if(!server_client_ready(client_id))
		return nullptr;
	return srv.run.clients[client_id].latestinput;
}

void server_getip(int client_id, char *buffer)
{
	if(!server_client_ready(client_id))
	{
		buffer[0] = 0;
		return;
	}
	NET_ADDRESS addr;
	netserver_client_addr(srv.run.net, client_id, &addr);
	server_format_ip(&addr, buffer, 16);
}

void server_setbrowseinfo(const char *game_type, int progression)
{
	str_copy(srv.run.browse_gametype, game_type, sizeof(srv.run.browse_gametype));
	if(progression < -1)
		progression = -1;
	if(progression > 100)
		progression = 100;
	srv.run.browse_progression = progression;
}

/* ---- slots ---- */

void reset_client(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	for(int i = 0; i < SERVER_INPUT_RING; i++)
		c->input_ticks[i] = -1;
	c->current_input = 0;
	mem_zero(c->latestinput, sizeof(c->latestinput));
	snapstorage_purge_all(&c->snapshots);
	c->last_acked_snapshot = -1;
	c->last_input_tick = -1;
	c->snap_rate = SRVCLIENT_SNAPRATE_INIT;
	c->score = 0;
}

/* A slot's start for a new connection. */
static void server_slot_open(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	c->state = SRVCLIENT_STATE_AUTH;
	c->name[0] = 0;
	c->clan[0] = 0;
	c->authed = 0;
	server_rcon_output_clear(&c->rcon_output);
	c->strange_log_time = 0;
	c->strange_suppressed = 0;
	reset_client(client_id);
}

void server_slot_clear(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	c->state = SRVCLIENT_STATE_EMPTY;
	c->name[0] = 0;
	c->clan[0] = 0;
	c->authed = 0;
	server_rcon_output_clear(&c->rcon_output);
	snapstorage_purge_all(&c->snapshots);
}

static int new_client_callback(int client_id, void *user)
{
	server_slot_open(client_id);
	return 0;
}

static int del_client_callback(int client_id, void *user)
{
	int state = srv.run.clients[client_id].state;
	if(state == SRVCLIENT_STATE_READY || state == SRVCLIENT_STATE_INGAME)
		mods_client_drop(client_id);
	server_slot_clear(client_id);
	return 0;
}

void server_slot_set_up(int client_id, int state, const char *name)
{
	server_slot_open(client_id);
	srv.run.clients[client_id].state = state;
	str_copy(srv.run.clients[client_id].name, name, sizeof(srv.run.clients[client_id].name));
}

void server_slot_set_state(int client_id, int state)
{
	srv.run.clients[client_id].state = state;
}

void server_slot_set_snap_rate(int client_id, int snap_rate)
{
	srv.run.clients[client_id].snap_rate = snap_rate;
}

void server_slot_set_authed(int client_id, int authed)
{
	srv.run.clients[client_id].authed = authed;
}

void server_state_reset()
{
	for(int i = 0; i < MAX_CLIENTS; i++)
		server_slot_clear(i);
	srv.run.browse_gametype[0] = 0;
	srv.run.browse_progression = -1;
	server_rcon_guessers_reset();
}

void server_map_clear()
{
	mem_free(srv.map.data);
	srv.map = SERVER_MAP_STATE();
}

int server_advance_tick()
{
	return ++srv.map.tick;
}

/* Every console line goes to the logged-in remote consoles. Sending may log
 * in turn; such a line goes nowhere instead of recursing. */
static void server_send_rcon_line_authed(const char *line, void *user)
{
	if(rcon_print_busy)
		return;
	rcon_print_busy = 1;
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(srv.run.clients[i].state != SRVCLIENT_STATE_EMPTY && srv.run.clients[i].authed)
			server_send_rcon_line(i, line);
	}
	rcon_print_busy = 0;
}

/* ---- maps ---- */

int server_valid_file_name(const char *name)
{
	if(!name[0] || str_length(name) >= SERVER_MAX_MAP_NAME)
		return 0;
	return !str_find(name, "/") && !str_find(name, "\\") && !str_find(name, "..");
}

/* The whole file, for download without touching the disk again. */
static unsigned char *server_read_file(const char *path, int *size)
{
	FILE_HANDLE file = engine_openfile(path, FILE_READ);
	if(!file)
		return nullptr;
	long length = io_length(file);
	if(length < 0 || length > 0x7fffffff - MAP_CHUNK_SIZE)
	{
		io_close(file);
		return nullptr;
	}
	unsigned char *data = (unsigned char *)mem_alloc(length > 0 ? (unsigned)length : 1, 1);
	unsigned got = io_read(file, data, (unsigned)length);
	io_close(file);
	if(got != (unsigned)length)
	{
		mem_free(data);
		return nullptr;
	}
	*size = (int)length;
	return data;
}

int server_load_map(const char *mapname)
{
	if(!server_valid_file_name(mapname))
	{
		dbg_msg("server", "refusing map name '%s': it must be shorter than %d characters, without '/', '\\' or '..'",
			mapname, SERVER_MAX_MAP_NAME);
		return 0;
	}
	char path[512];
	str_format(path, sizeof(path), "maps/%s.map", mapname);
	DATAFILE_t *df = map_open(path);
	if(!df)
		return 0;
	int size = 0;
	unsigned char *data = server_read_file(path, &size);
	if(!data)
	{
		dbg_msg("server", "couldn't read '%s' for download", path);
		datafile_unload(df);
		return 0;
	}

	/* ids of the old map's entities may be reused at once */
	snap_timeout_ids();

	srv.map.crc = datafile_crc(path);
	dbg_msg("server", "%s crc is %08x", path, srv.map.crc);
	str_copy(srv.map.name, mapname, sizeof(srv.map.name));
	map_set(df);

	mem_free(srv.map.data);
	srv.map.data = data;
	srv.map.size = size;
	return 1;
}

static void server_change_map()
{
	config.sv_map_reload = 0;
	if(!server_load_map(config.sv_map))
	{
		dbg_msg("server", "failed to load map. mapname='%s'", config.sv_map);
		str_copy(config.sv_map, srv.map.name, sizeof(config.sv_map));
		return;
	}

	mods_shutdown();
	/* slots still proving their info stay in auth; they get the new map
	 * when their info passes */
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(srv.run.clients[i].state < SRVCLIENT_STATE_CONNECTING)
			continue;
		server_send_map_change(i);
		reset_client(i);
		srv.run.clients[i].state = SRVCLIENT_STATE_CONNECTING;
	}
	srv.map.start_time = time_get();
	srv.map.tick = 0;
	mods_init();
}

static void server_run_ticks(int64_t now, int *ticks_run)
{
	while(server_tick_start_time(srv.map.tick + 1) < now)
	{
		server_advance_tick();
		(*ticks_run)++;
		for(int c = 0; c < MAX_CLIENTS; c++)
		{
			if(srv.run.clients[c].state == SRVCLIENT_STATE_EMPTY)
				continue;
			for(int i = 0; i < SERVER_INPUT_RING; i++)
			{
				if(srv.run.clients[c].input_ticks[i] == srv.map.tick)
				{
					if(srv.run.clients[c].state == SRVCLIENT_STATE_INGAME)
						mods_client_predicted_input(c, srv.run.clients[c].inputs[i].data);
					break;
				}
			}
		}
		mods_tick();
	}
}

/* The bind address: sv_bindaddr resolved, or every interface when it is
 * empty. An address that does not resolve stops the start, so a typo never
 * opens the server on every interface. */
static int server_bind_address(NET_ADDRESS *addr)
{
	mem_zero(addr, sizeof(*addr));
	addr->type = ADDRESS_IPV4;
	if(config.sv_bindaddr[0])
	{
		if(net_host_lookup(config.sv_bindaddr, addr, ADDRESS_IPV4) != 0)
		{
			dbg_msg("server", "couldn't resolve bind address '%s'", config.sv_bindaddr);
			return -1;
		}
	}
	addr->port = (unsigned short)config.sv_port;
	return 0;
}

int server_open_network(NET_ADDRESS bindaddr, int max_clients)
{
	server_state_reset();
	srv.run.net = netserver_open(max_clients, 0, bindaddr);
	if(!srv.run.net)
		return -1;
	netserver_set_callbacks(srv.run.net, new_client_callback, del_client_callback, nullptr);
	register_init(srv.run.net);
	return 0;
}

int server_run()
{
	snap_init_id();
	net_init();
	console_register_print_callback(server_send_rcon_line_authed, nullptr);

	if(!server_load_map(config.sv_map))
	{
		dbg_msg("server", "failed to load map. mapname='%s'", config.sv_map);
		return -1;
	}

	NET_ADDRESS bindaddr;
	if(server_bind_address(&bindaddr) != 0)
		return -1;
	if(server_open_network(bindaddr, config.sv_max_clients) != 0)
	{
		dbg_msg("server", "couldn't open socket. port might already be in use");
		return -1;
	}

	dbg_msg("server", "server name is '%s'", config.sv_name);
	mods_init();
	dbg_msg("server", "version %s", mods_net_version());

	srv.map.start_time = time_get();
	if(config.debug)
		dbg_msg("server", "baseline memory usage %dk", mem_stats()->bytes_in_use / 1024);

	while(srv.run.running)
	{
		int64_t now = time_get();
		int ticks_run = 0;

		if(str_comp(config.sv_map, srv.map.name) != 0 || config.sv_map_reload)
			server_change_map();

		server_run_ticks(now, &ticks_run);
		if(ticks_run && (config.sv_high_bandwidth || (srv.map.tick % 2) == 0))
			server_do_snap();

		register_update();
		server_pump_network();
		net_socket_read_wait(netserver_socket(srv.run.net), 5);
	}

	/* tell the players instead of leaving them to time out */
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(srv.run.clients[i].state != SRVCLIENT_STATE_EMPTY)
			netserver_drop(srv.run.net, i, "server shutdown");
	}
	mods_shutdown();
	map_unload();
	for(int i = 0; i < MAX_CLIENTS; i++)
		snapstorage_purge_all(&srv.run.clients[i].snapshots);
	server_map_clear();
	return 0;
}
