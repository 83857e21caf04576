/* The client's frame loop and connection states.
 *
 *   0 offline -> 1 connecting -> 2 loading -> 3 online
 *   0 offline -> 4 demo playback;  any -> 5 quitting (the loop ends)
 *
 * connecting: the endpoint knocks on the server; once it stands, the info
 * goes out and the state is loading. loading: the map is found or
 * downloaded (ec_sysmsg.cpp); the second snapshot makes the state online
 * (ec_snap.cpp). Every change goes to the game as modc_statechange.
 */
#include "ec_client.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/demo.h>
#include <engine/map.h>
#include <engine/mastersrv.h>
#include <engine/packer.h>
#include <engine/profiler.h>
#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/client/serverbrowser.h>
#include <engine/client/sound.h>

// Runs the client from start-up to shutdown around two shared records. cls lasts for the whole run
// and holds the endpoint, the state and the frame timing; clc belongs to one connection and is
// wiped by each disconnect. client_run initialises, repeats client_frame until it returns 0, then
// shuts down. Each frame takes a queued connect, reads input, lets client_update advance the
// clocks or the demo and drain the network, and then draws the game or the editor.
CLIENT_STATIC cls;
CLIENT_CONN clc;

// Puts clc into its idle form without releasing anything, so whatever it owns must be released
// first; clc_reset does that.
static void clc_clear()
{
	mem_zero(&clc, sizeof(clc));
	// -1 means that no info request is due: client_update sends one only for a value of 0 or more.
	clc.current_server_info_requesttime = -1;
	clc.mapdownload_totalsize = -1;
	clc.ack_game_tick = -1;
	// A slot left at zero would claim to hold the input for tick 0.
	for(SENT_INPUT &in : clc.inputs)
		in.tick = -1;
	snapstorage_init(&clc.snapshot_storage);
}

void clc_reset()
{
	// The download and the stored snapshots are released while clc still refers to them; clearing
	// first would lose track of both.
	client_mapdownload_abort();
	snapstorage_purge_all(&clc.snapshot_storage);
	clc_clear();
}

void cls_reset()
{
	// The endpoint pointer is carried across the wipe, so an open endpoint survives the reset.
	NET_CLIENT *net = cls.net;
	mem_zero(&cls, sizeof(cls));
	cls.net = net;
	cls.debug_font = -1;
	// Starts high so that the first frame shorter than a second replaces it. The two times below
	// are small but not zero, because the debug display divides by the average.
	cls.frametime_low = 1.0f;
	cls.frametime = 0.0001f;
	cls.frametime_avg = 0.0001f;
	str_copy(cls.versionstr, "0", sizeof(cls.versionstr));
	graph_init(&cls.fps_graph, 0.0f, 200.0f);
	graph_init(&cls.inputtime_margin_graph, -150.0f, 150.0f);
	graph_init(&cls.gametime_margin_graph, -150.0f, 150.0f);
	client_demo_snapshots_reset();
}

/* The records start out in their reset form even before client_run. */
static struct CLIENT_STATE_INIT
{
	// Runs after cls and clc are constructed, since they are defined earlier in the same source
	// file. The rest of cls relies on static storage starting at zero.
	CLIENT_STATE_INIT()
	{
		snapstorage_init(&clc.snapshot_storage);
		clc_clear();
		cls.debug_font = -1;
		str_copy(cls.versionstr, "0", sizeof(cls.versionstr));
	}
} client_state_init;

/* ---- states ---- */

int client_state() { return cls.state; }

// The new state is stored before the game is told, so client_state() called from inside
// modc_statechange already returns it. Setting the current state again is logged in debug mode but
// does not call the hook.
void client_set_state(int state)
{
	int old = cls.state;
	if(config.debug)
		dbg_msg("client", "state change. last=%d current=%d", old, state);
	cls.state = state;
	if(old != state)
		modc_statechange(state, old);
}

void client_quit() { client_set_state(CLIENTSTATE_QUITTING); }

// cls.net is null until client_init opens the endpoint and again after client_shutdown, so the
// game can ask at those times and gets an empty string.
const char *client_error_string() { return cls.net ? netclient_error_string(cls.net) : ""; }

int client_connection_problems() { return cls.net ? netclient_gotproblems(cls.net) : 0; }

void client_serverinfo(SERVER_INFO *info) { mem_copy(info, &clc.current_server_info, sizeof(*info)); }

void client_serverinfo_request()
{
	// The old info is dropped at once, so client_serverinfo returns zeroes until a reply fills it.
	// A request time of 0 lies in the past, which makes the next client_update in a suitable state
	// send the request without delay.
	mem_zero(&clc.current_server_info, sizeof(clc.current_server_info));
	clc.current_server_info_requesttime = 0;
}

const char *client_user_directory()
{
	// The buffer is shared by all calls, so a returned pointer sees the result of the latest one.
	static char path[1024];
	fs_storage_path("Pellumbra", path, sizeof(path));
	return path;
}

void client_save_line(const char *line) { engine_config_write_line(line); }

/* ---- connecting and leaving ---- */

int client_parse_address(const char *text, NET_ADDRESS *addr)
{
	// Works on a copy because the colon is overwritten to split host from port. "example:8304"
	// gives host "example" and port 8304, and "example" alone gives port 8303. "example:" or
	// "example:83a" turns into port 0 and is refused by the range check.
	char host[512];
	str_copy(host, text, sizeof(host));
	int port = CLIENT_DEFAULT_PORT;
	char *colon = (char *)str_find(host, ":");
	if(colon)
	{
		*colon = 0;
		const char *digits = colon + 1;
		// At most five digits keeps the number far inside an int; 99999 still converts and is then
		// refused as above 65535.
		int valid = digits[0] != 0 && str_length(digits) <= 5;
		for(const char *c = digits; *c; c++)
			if(*c < '0' || *c > '9')
				valid = 0;
		port = valid ? str_toint(digits) : 0;
		if(port < 1 || port > 65535)
		{
			dbg_msg("client", "port '%s' of '%s' is not a port from 1 to 65535", digits, text);
			return -1;
		}
	}
	mem_zero(addr, sizeof(*addr));
	if(net_host_lookup(host, addr, ADDRESS_IPV4) != 0)
	{
		/* never fall back to another host: the password would go there */
		dbg_msg("client", "could not find the address of %s", host);
		return -1;
	}
	// Set after the lookup, because the lookup fills the whole address record.
	addr->port = (unsigned short)port;
	return 0;
}

void client_connect(const char *address)
{
	// Must come first: it clears clc, which would otherwise wipe the server address stored below.
	// It also means that an address that fails to parse still ends the present connection.
	client_disconnect();
	dbg_msg("client", "connecting to '%s'", address);

	NET_ADDRESS addr;
	if(client_parse_address(address, &addr) != 0)
		return;
	clc.server_address = addr;
	clc.has_server_address = 1;
	clc.rcon_authed = 0;
	/* the menus' address box names the server being joined, wherever the
	   connect came from: their connecting popup shows it and "Try again"
	   after a password error joins it again. Set here rather than by the
	   command, since a connect given on the command line is queued before
	   settings.cfg restores the saved box */
	if(address != config.ui_server_address)
		str_copy(config.ui_server_address, address, sizeof(config.ui_server_address));
	netclient_connect(cls.net, &clc.server_address);
	client_set_state(CLIENTSTATE_CONNECTING);

	// The margins of the previous server say nothing about this one, so both graphs start empty.
	graph_init(&cls.inputtime_margin_graph, -150.0f, 150.0f);
	graph_init(&cls.gametime_margin_graph, -150.0f, 150.0f);
}

// The common way out of a connection or a demo; it is also called when already offline, for
// example by client_connect. Afterwards clc is blank, so the server address, the current map name
// and the snapshots are gone, and callers must set up anything new after this call.
void client_disconnect_with_reason(const char *reason)
{
	demorec_playback_stop();
	// The recording is closed while the connection data it was made from still exists.
	if(demorec_isrecording())
		demorec_record_stop();
	if(cls.net)
		netclient_disconnect(cls.net, reason);
	/* leaving ends the download before the state change is seen */
	clc_reset();
	client_set_state(CLIENTSTATE_OFFLINE);
	// Comes after the state change, so the game handles modc_statechange while the old map is
	// still loaded.
	map_unload();
}

void client_disconnect() { client_disconnect_with_reason(nullptr); }

/* ---- demos ---- */

static void client_democallback_message(const void *data, int size)
{
	int sys;
	int msg = msg_unpack_start(data, size, &sys);
	if(msg_unpack_error() || sys)
		return;
	modc_message(msg);
}

// Leaves whatever is running, loads the demo and then its map, and only then changes the state. A
// demo that fails to load returns its error with the client offline; a missing or wrongly named
// map returns -1 and leaves its text as the disconnect reason for client_error_string.
int client_demoplayer_play(const char *filename)
{
	client_disconnect();
	// Clears the reason left by an earlier disconnect, so that it is not shown as the outcome of
	// this demo.
	if(cls.net)
		netclient_error_string_reset(cls.net);
	demorec_playback_registercallbacks(client_democallback_snapshot, client_democallback_message);

	int error = demorec_playback_load(filename);
	if(error)
		return error;

	const DEMOREC_HEADER *header = &demorec_playback_info()->header;
	const char *map_error = nullptr;
	// The name comes from the demo file, so it is checked before it is used to search for a map.
	// The checksum in the header then selects the matching version of that map.
	if(!client_valid_map_name(header->map))
		map_error = "strange character in map name";
	else
		map_error = client_load_map_search(header->map, demorec_header_crc(header));
	if(map_error)
	{
		/* a demo without its map cannot be shown */
		dbg_msg("client", "demo '%s': %s", filename, map_error);
		demorec_playback_stop();
		client_disconnect_with_reason(map_error);
		return -1;
	}
	modc_connected();

	// Snapshots of an earlier demo must be gone before playback delivers the first new one.
	client_demo_snapshots_reset();
	client_set_state(CLIENTSTATE_DEMOPLAYBACK);
	demorec_playback_play();
	modc_entergame();
	return 0;
}

const DEMOPLAYBACK_INFO *client_demoplayer_getinfo()
{
	const DEMOREC_PLAYBACK *p = demorec_playback_info();
	cls.demo_info.first_tick = p->first_tick;
	cls.demo_info.last_tick = p->last_tick;
	cls.demo_info.current_tick = p->current_tick;
	cls.demo_info.paused = p->paused;
	cls.demo_info.speed = p->speed;
	return &cls.demo_info;
}

void client_demoplayer_setpos(float fraction) { demorec_playback_set(fraction); }
void client_demoplayer_setspeed(float speed) { demorec_playback_setspeed(speed); }

void client_demoplayer_setpause(int paused)
{
	if(paused)
		demorec_playback_pause();
	else
		demorec_playback_unpause();
}

// Refuses before touching a running recording, so a request made while not online does not end
// one. Returns 0 when recording started.
static int client_record_to(const char *filename)
{
	if(cls.state != CLIENTSTATE_ONLINE)
	{
		dbg_msg("demorec/record", "client is not online");
		return -1;
	}
	/* one recording at a time: the old one ends properly */
	if(demorec_isrecording())
		demorec_record_stop();
	return demorec_record_start(filename, modc_net_version(), clc.current_map, clc.current_map_crc, "client");
}

const char *client_demo_record(const char *name)
{
	char filename[512];
	str_format(filename, sizeof(filename), "demos/%s_%s.demo", clc.current_map, name);
	if(client_record_to(filename) != 0)
		return nullptr;
	// Points into clc, so the text lasts only until the next disconnect clears that record;
	// callers that need it longer must copy it.
	return clc.current_map;
}

void client_demo_record_stop()
{
	if(demorec_isrecording())
		demorec_record_stop();
}

/* ---- console commands ---- */

static void con_quit(CONSOLE_ARGS *result, void *user_data) { client_quit(); }

static void con_connect(CONSOLE_ARGS *result, void *user_data)
{
	// Only queues the address; client_frame connects at the start of a frame. The command can
	// therefore run before the endpoint is open, and it never tears down a connection in the
	// middle of packet handling.
	str_copy(cls.cmd_connect, console_arg_string(result, 0), sizeof(cls.cmd_connect));
}

static void con_disconnect(CONSOLE_ARGS *result, void *user_data) { client_disconnect(); }

static void con_ping(CONSOLE_ARGS *result, void *user_data)
{
	msg_pack_start_system(SYSMSG_PING, 0);
	msg_pack_end();
	client_send_msg();
	cls.ping_start_time = time_get();
}

static void con_screenshot(CONSOLE_ARGS *result, void *user_data) { gfx_screenshot(); }

static void con_rcon(CONSOLE_ARGS *result, void *user_data) { client_rcon(console_arg_string(result, 0)); }

static void con_rcon_auth(CONSOLE_ARGS *result, void *user_data) { client_rcon_auth("", console_arg_string(result, 0)); }

static void con_play(CONSOLE_ARGS *result, void *user_data) { client_demoplayer_play(console_arg_string(result, 0)); }

static void con_record(CONSOLE_ARGS *result, void *user_data)
{
	const char *name = console_arg_string(result, 0);
	// The name becomes part of a path under demos/, so anything that is not a plain relative name
	// is refused.
	if(!engine_relative_name(name))
	{
		dbg_msg("demorec/record", "'%s' is not a demo name", name);
		return;
	}
	char filename[512];
	str_format(filename, sizeof(filename), "demos/%s.demo", name);
	client_record_to(filename);
}

static void con_stoprecord(CONSOLE_ARGS *result, void *user_data) { client_demo_record_stop(); }

static void con_add_favorite(CONSOLE_ARGS *result, void *user_data)
{
	NET_ADDRESS addr;
	if(net_addr_from_str(&addr, console_arg_string(result, 0)) != 0)
	{
		dbg_msg("client", "'%s' is not a server address", console_arg_string(result, 0));
		return;
	}
	client_serverbrowse_addfavorite(&addr);
}

// Stands in for the server's commands, from kick to shutdown, when they are entered in the local
// console. To reach the server they have to be sent through rcon.
static void con_serverdummy(CONSOLE_ARGS *result, void *user_data)
{
	dbg_msg("client", "this command is not available on the client");
}

// Each line defines one static record, which must outlive its registration. A new command also
// needs an entry in the list of client_register_commands, or the console will not know it.
#define CLIENT_COMMAND(var, name, params, flags, fn, help) \
	static CONSOLE_COMMAND var = {name, params, flags, fn, nullptr, help, nullptr};
CLIENT_COMMAND(cmd_quit, "quit", "", CFGFLAG_CLIENT, con_quit, "Quit Pellumbra")
CLIENT_COMMAND(cmd_exit, "exit", "", CFGFLAG_CLIENT, con_quit, "Quit Pellumbra")
CLIENT_COMMAND(cmd_connect, "connect", "s", CFGFLAG_CLIENT, con_connect, "Connect to the specified host/ip")
CLIENT_COMMAND(cmd_disconnect, "disconnect", "", CFGFLAG_CLIENT, con_disconnect, "Disconnect from the server")
CLIENT_COMMAND(cmd_ping, "ping", "", CFGFLAG_CLIENT, con_ping, "Ping the current server")
CLIENT_COMMAND(cmd_screenshot, "screenshot", "", CFGFLAG_CLIENT, con_screenshot, "Take a screenshot")
CLIENT_COMMAND(cmd_rcon, "rcon", "r", CFGFLAG_CLIENT, con_rcon, "Send specified command to rcon")
CLIENT_COMMAND(cmd_rcon_auth, "rcon_auth", "s", CFGFLAG_CLIENT, con_rcon_auth, "Authenticate to rcon")
CLIENT_COMMAND(cmd_play, "play", "r", CFGFLAG_CLIENT, con_play, "Play the file specified")
CLIENT_COMMAND(cmd_record, "record", "s", CFGFLAG_CLIENT, con_record, "Record to the file")
CLIENT_COMMAND(cmd_stoprecord, "stoprecord", "", CFGFLAG_CLIENT, con_stoprecord, "Stop recording")
CLIENT_COMMAND(cmd_add_favorite, "add_favorite", "s", CFGFLAG_CLIENT, con_add_favorite, "Add a server as a favorite")
CLIENT_COMMAND(cmd_kick, "kick", "i", CFGFLAG_SERVER, con_serverdummy, "Kick player with specified id")
CLIENT_COMMAND(cmd_ban, "ban", "s?i", CFGFLAG_SERVER, con_serverdummy, "Ban player with ip/id for x minutes")
CLIENT_COMMAND(cmd_unban, "unban", "s", CFGFLAG_SERVER, con_serverdummy, "Unban ip")
CLIENT_COMMAND(cmd_bans, "bans", "", CFGFLAG_SERVER, con_serverdummy, "Show banlist")
CLIENT_COMMAND(cmd_status, "status", "", CFGFLAG_SERVER, con_serverdummy, "List players")
CLIENT_COMMAND(cmd_shutdown, "shutdown", "", CFGFLAG_SERVER, con_serverdummy, "Shut down")
#undef CLIENT_COMMAND

void client_register_commands()
{
	static CONSOLE_COMMAND *const commands[] = {&cmd_quit, &cmd_exit, &cmd_connect, &cmd_disconnect, &cmd_ping,
		&cmd_screenshot, &cmd_rcon, &cmd_rcon_auth, &cmd_play, &cmd_record, &cmd_stoprecord, &cmd_add_favorite, &cmd_kick, &cmd_ban,
		&cmd_unban, &cmd_bans, &cmd_status, &cmd_shutdown};
	for(CONSOLE_COMMAND *c : commands)
		console_register(c);
}

/* ---- per frame ---- */

static void client_pump_network(int64_t now)
{
	// The endpoint is updated first, so the state checks below see this frame's result and the
	// loop at the end reads what has just arrived.
	netclient_update(cls.net);

	/* quitting is not undone by an endpoint that has nobody to talk to */
	if(cls.state != CLIENTSTATE_DEMOPLAYBACK && cls.state != CLIENTSTATE_QUITTING)
	{
		/* a quit asked for earlier in the frame (a closed window) is not a
		   lost connection */
		if(cls.state != CLIENTSTATE_OFFLINE && cls.state != CLIENTSTATE_QUITTING &&
			netclient_state(cls.net) == NETSTATE_OFFLINE)
		{
			char error[256];
			// Copied because the disconnect below acts on the same endpoint and may replace the
			// text before it is logged.
			str_copy(error, netclient_error_string(cls.net), sizeof(error));
			// The game hears of the loss here, while clc is still filled. The disconnect that
			// follows finds the state already offline and so does not call the hook a second time.
			client_set_state(CLIENTSTATE_OFFLINE);
			client_disconnect();
			dbg_msg("client", "offline error='%s'", error);
		}
		if(cls.state == CLIENTSTATE_CONNECTING && netclient_state(cls.net) == NETSTATE_ONLINE)
		{
			dbg_msg("client", "connected, sending info");
			client_set_state(CLIENTSTATE_LOADING);
			client_send_info();
		}
	}

	NET_CHUNK packet;
	// Drains everything waiting, in every state, and passes the same time for each packet of the
	// frame.
	while(netclient_recv(cls.net, &packet))
		client_process_packet(&packet, now);
}

// Advances either the demo or the game clocks, then handles timed requests and the network. One
// reading of the clock serves the whole update, except that demo playback is not given it.
void client_update()
{
	int64_t now = time_get();
	if(cls.state == CLIENTSTATE_DEMOPLAYBACK)
	{
		demorec_playback_update();
		if(!demorec_isplaying())
			client_disconnect();
	}
	else if(cls.state != CLIENTSTATE_OFFLINE && clc.recived_snapshots > 2)
		client_update_ticks(now);

	if(cls.state >= CLIENTSTATE_LOADING && cls.state != CLIENTSTATE_DEMOPLAYBACK &&
		clc.current_server_info_requesttime >= 0 && clc.current_server_info_requesttime < now)
	{
		client_serverbrowse_request(&clc.server_address);
		// Repeats the request every two seconds for as long as the request time stays at 0 or
		// above.
		clc.current_server_info_requesttime = now + time_freq() * 2;
	}

	static int64_t last_stress_connect = 0;
	// In stress mode an offline client reconnects by itself, but waits more than two seconds
	// between attempts.
	if(config.dbg_stress && cls.state == CLIENTSTATE_OFFLINE && now - last_stress_connect > time_freq() * 2)
	{
		last_stress_connect = now;
		dbg_msg("stress", "reconnecting!");
		client_connect(config.dbg_stress_server);
	}

	client_pump_network(now);
	mastersrv_update();
	client_serverbrowse_update_at(now);
}

static void client_debug_render()
{
	if(!config.debug)
		return;
	int64_t now = time_get();
	// net_stats gives running totals, so two samples taken about a second apart are kept and their
	// difference is shown as the traffic per second.
	if(now - cls.net_stats_time > time_freq())
	{
		cls.net_stats_prev = cls.net_stats_current;
		net_stats(&cls.net_stats_current);
		cls.net_stats_time = now;
	}
	// A moving average that steadies the fps figure: an average of 0.010 s followed by a frame of
	// 0.020 s becomes 0.011 s, shown as 90 fps.
	cls.frametime_avg = cls.frametime_avg * 0.9f + cls.frametime * 0.1f;

	gfx_blend_normal();
	gfx_texture_set(cls.debug_font);
	// One unit is one screen pixel, so the text positions below are in pixels.
	gfx_mapscreen(0, 0, (float)gfx_screenwidth(), (float)gfx_screenheight());

	char buffer[512];
	const MEMORY_STATS *mem = mem_stats();
	str_format(buffer, sizeof(buffer), "ticks: %8d %8d mem %dk %d  gfxmem: %dk  fps: %3d", clc.current_tick,
		clc.current_predtick, mem->bytes_in_use / 1024, mem->blocks_in_use, gfx_memory_usage() / 1024,
		(int)(1.0f / cls.frametime_avg));
	gfx_quads_text(2, 2, 16, 1, 1, 1, 1, buffer);

	int send_packets = cls.net_stats_current.packets_sent - cls.net_stats_prev.packets_sent;
	int send_bytes = cls.net_stats_current.bytes_sent - cls.net_stats_prev.bytes_sent;
	int recv_packets = cls.net_stats_current.packets_received - cls.net_stats_prev.packets_received;
	int recv_bytes = cls.net_stats_current.bytes_received - cls.net_stats_prev.bytes_received;
	// These are used as divisors for the average packet size, so they are at least 1 even when no
	// packet was sent or received.
	int send_shown = send_packets ? send_packets : 1;
	int recv_shown = recv_packets ? recv_packets : 1;
	// Adds 42 bytes for each packet to the counted bytes. 50 packets with 3000 bytes give 5100
	// bytes, shown as 39 kbps, with an average of 60.
	int send_total = send_packets * 42 + send_bytes;
	int recv_total = recv_packets * 42 + recv_bytes;
	str_format(buffer, sizeof(buffer),
		"send: %3d %5d+%4d=%5d (%3d kbps) avg: %5d\nrecv: %3d %5d+%4d=%5d (%3d kbps) avg: %5d", send_shown, send_bytes,
		send_shown * 42, send_total, send_total * 8 / 1024, send_bytes / send_shown, recv_shown, recv_bytes,
		recv_shown * 42, recv_total, recv_total * 8 / 1024, recv_bytes / recv_shown);
	gfx_quads_text(2, 14, 16, 1, 1, 1, 1, buffer);

	// How far the predicted clock leads the game clock. Multiplying before the integer division
	// keeps the milliseconds.
	int64_t pred_ms = (st_get(&clc.predicted_time, now) - st_get(&clc.game_time, now)) * 1000 / time_freq();
	str_format(buffer, sizeof(buffer), "pred: %d ms  %3.2f", (int)pred_ms, clc.predicted_time.adjustspeed[1]);
	gfx_quads_text(2, 70, 16, 1, 1, 1, 1, buffer);

	float y = 100;
	for(int type = 0; type < 256; type++)
	{
		// Item types without data are skipped and take no row, so the list stays compact. A rate
		// of 8000 over 20 updates prints as 1000, 20 and 50.
		if(!snapshot_data_rate[type])
			continue;
		int updates = snapshot_data_updates[type];
		str_format(buffer, sizeof(buffer), "%4d %20s: %8d %8d %8d", type, modc_getitemname(type),
			snapshot_data_rate[type] / 8, updates, updates ? snapshot_data_rate[type] / 8 / updates : 0);
		gfx_quads_text(2, y, 16, 1, 1, 1, 1, buffer);
		y += 12;
	}

	if(config.dbg_graphs)
	{
		// Stacks three graphs along the right edge. On a 1600 by 900 screen each is 400 by 150
		// with gaps of 16, starting at x 1184 and at y 80, 246 and 412. Only the fps graph is
		// rescaled to its content; the margin graphs keep their fixed range of -150 to 150.
		float w = gfx_screenwidth() / 4.0f;
		float h = gfx_screenheight() / 6.0f;
		float sp = gfx_screenwidth() / 100.0f;
		float x = gfx_screenwidth() - w - sp;
		graph_scale_max(&cls.fps_graph);
		graph_scale_min(&cls.fps_graph);
		graph_render(&cls.fps_graph, x, sp * 5, w, h, "FPS");
		graph_render(&cls.inputtime_margin_graph, x, sp * 5 + h + sp, w, h, "Prediction Margin");
		graph_render(&cls.gametime_margin_graph, x, sp * 5 + h + sp + h + sp, w, h, "Gametime Margin");
	}
}

static void client_render()
{
	if(config.gfx_clear)
		gfx_clear(1, 1, 0);
	modc_render();
	client_debug_render();
}

static int client_load_data()
{
	cls.debug_font = gfx_load_texture("debug_font.png", -1, TEXLOAD_NORESAMPLE);
	return 1;
}

/* Mouse back to the desktop while the window is not ours; a click into it
 * grabs it again. */
static void client_update_focus()
{
	if(!gfx_window_active())
	{
		if(cls.window_must_refocus == 0)
			inp_mouse_mode_absolute();
		cls.window_must_refocus = 1;
	}
	else if(config.dbg_focus && inp_key_pressed(27))
	{
		inp_mouse_mode_absolute();
		cls.window_must_refocus = 1;
	}

	if(cls.window_must_refocus && gfx_window_active())
	{
		// The count goes from 1 to 3, so the mouse is released again in the first two active
		// frames and then left alone. Zero means the game holds the mouse.
		if(cls.window_must_refocus < 3)
		{
			inp_mouse_mode_absolute();
			cls.window_must_refocus++;
		}
		// Tested whatever the count is, so a click in the very first active frame already grabs
		// the mouse.
		if(inp_key_pressed(KEY_MOUSE_1))
		{
			inp_mouse_mode_relative();
			cls.window_must_refocus = 0;
		}
	}
}

/* Left control and left shift with q, d, g or e; 1 when q ends the loop. */
static int client_debug_chords()
{
	if(!inp_key_pressed(306) || !inp_key_pressed(304))
		return 0;
	if(inp_key_pressed('q'))
		return 1;
	// The switches below test inp_key_down and not inp_key_pressed: a test for a held key would
	// flip the setting back and forth on every frame.
	if(inp_key_down('d'))
		config.debug ^= 1;
	if(inp_key_down('g'))
		config.dbg_graphs ^= 1;
	if(inp_key_down('e'))
	{
		config.cl_editor ^= 1;
		inp_mouse_mode_relative();
	}
	return 0;
}

// The scopes nest: each perf_start needs its perf_end on every path out of client_frame, with the
// other scopes inside root.
static PERF_ENTRY rootscope = {"root", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY inputscope = {"input", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY soundscope = {"sound", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY updatescope = {"update", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY renderscope = {"render", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
static PERF_ENTRY editorscope = {"editor", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};

// Returns 0 on success and -1 on failure. Graphics come first because the editor, the texture
// loading and the game's modc_init build on them. The endpoint opens only after modc_init, so
// cls.net is still null during that hook.
int client_init()
{
	cls.start_time = time_get();
	cls.report_time = cls.start_time;
	clc.local_start_time = cls.start_time;
	clc.snapshot_parts = 0;

	if(gfx_init() != 0)
		return -1;
	mastersrv_refresh_addresses();
	editor_init();
	snd_init();
	if(!client_load_data())
		return -1;

	modc_init();
	dbg_msg("client", "version %s", modc_net_version());

	NET_ADDRESS bindaddr;
	mem_zero(&bindaddr, sizeof(bindaddr));
	bindaddr.type = ADDRESS_IPV4;
	cls.net = netclient_open(bindaddr, 0);
	if(!cls.net)
	{
		dbg_msg("client", "could not open the network endpoint");
		return -1;
	}

	// The server browser sends through the client's own endpoint, so it starts after the endpoint
	// is open and is shut down before it closes.
	client_serverbrowse_init(cls.net, modc_net_version());
	graph_init(&cls.fps_graph, 0.0f, 200.0f);
	// A saved setting may have left the editor on; the client always starts in the game.
	config.cl_editor = 0;
	inp_mouse_mode_relative();
	return 0;
}

int client_frame()
{
	int64_t frame_start_time = time_get();
	cls.frames++;
	perf_start(&rootscope);

	client_versionupdate();
	if(cls.cmd_connect[0])
	{
		char address[sizeof(cls.cmd_connect)];
		// The queue is emptied before connecting, so a failed address is tried once and not again
		// on every frame. The local copy keeps the text valid after that.
		str_copy(address, cls.cmd_connect, sizeof(address));
		cls.cmd_connect[0] = 0;
		client_connect(address);
	}

	perf_start(&inputscope);
	inp_update();
	perf_end();
	perf_start(&soundscope);
	snd_update();
	perf_end();

	/* closing the window is a quit like any other */
	if(inp_window_closed())
		client_quit();

	client_update_focus();
	if(client_debug_chords())
	{
		// Closes the root scope before leaving early. The state is not changed to quitting here;
		// the return value alone ends the loop.
		perf_end();
		return 0;
	}

	if(config.cl_editor)
	{
		// The connection and the clocks are kept going while the editor is shown in place of the
		// game.
		client_update();
		perf_start(&editorscope);
		editor_update_and_render();
		gfx_swap();
		perf_end();
	}
	else
	{
		perf_start(&updatescope);
		client_update();
		perf_end();
		// Stress mode draws only every tenth frame to leave more time for updates.
		if(!config.dbg_stress || (cls.frames % 10) == 0)
		{
			perf_start(&renderscope);
			client_render();
			gfx_swap();
			perf_end();
		}
	}
	/* whatever nobody took this frame is gone before the next */
	inp_clear_events();

	perf_end();
	// Tested after the frame is finished, so a quit from any place in it takes effect here and the
	// profiler scopes are already closed.
	if(cls.state == CLIENTSTATE_QUITTING)
		return 0;

	if(config.dbg_stress)
		thread_sleep(5);
	else if(config.cl_cpu_throttle || !gfx_window_active())
		thread_sleep(1);
	if(config.dbg_hitch)
	{
		// A single artificial stall: the setting is cleared after use. Like the sleeps above it
		// counts towards the frame time measured below.
		thread_sleep(config.dbg_hitch);
		config.dbg_hitch = 0;
	}

	if(cls.report_time < time_get() - time_freq())
	{
		cls.frametime_low = 1;
		cls.frametime_high = 0;
		cls.frames = 0;
		// Moves on by exactly one second instead of to the present time, so the schedule does not
		// drift. After a stall of three seconds, several frames in a row report until it has
		// caught up.
		cls.report_time += time_freq();
		perf_next();
		if(config.dbg_pref)
			perf_dump(&rootscope);
	}

	// Measured after the reset above, so this frame is the first to count towards the new lowest
	// and highest times.
	cls.frametime = (time_get() - frame_start_time) / (float)time_freq();
	if(cls.frametime < cls.frametime_low)
		cls.frametime_low = cls.frametime;
	if(cls.frametime > cls.frametime_high)
		cls.frametime_high = cls.frametime;
	graph_add(&cls.fps_graph, cls.frametime > 0 ? 1.0f / cls.frametime : 0.0f, 1, 1, 1);
	return 1;
}

// The game goes first, while the connection, graphics and sound it may use are still up. The
// endpoint closes last because the disconnect and the server browser need it.
void client_shutdown()
{
	modc_shutdown();
	client_disconnect();
	client_serverbrowse_shutdown();
	gfx_shutdown();
	snd_shutdown();
	if(cls.net)
	{
		netclient_close(cls.net);
		cls.net = nullptr;
	}
}

int client_run()
{
	if(client_init() != 0)
		return -1;
	while(client_frame())
	{
	}
	client_shutdown();
	return 0;
}

// client_save_line works only between the start and the stop, so every part that writes settings
// must be called in between. When the file cannot be opened nothing is written.
void client_write_settings()
{
	if(engine_config_write_start() != 0)
		return;
	config_save();
	client_serverbrowse_save();
	modc_save_config();
	engine_config_write_stop();
}
