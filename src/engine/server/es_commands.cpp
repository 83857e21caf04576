/* The server engine's console commands and its bans.
 *
 * Bans live in the server endpoint's table, stored with port 0: a ban holds
 * for every port of an address, and "unban" ignores the port the same way.
 * All output goes to the log under "server", and so to the logged-in remote
 * consoles.
 */
#include "es_server.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/demo.h>

// Turns console lines into actions on the shared server state in srv.run. server_register_commands
// hands the table at the end to the console, whose callbacks read their arguments through
// console_arg_ calls and check them before touching a client slot, the ban table or the demo
// recorder. The ban commands go through server_ban_add and server_ban_remove, which pass the
// endpoint's result back so that the callback can report a failure.
enum
{
	/* longer bans would run past the end of 32-bit Unix time */
	MAX_BAN_MINUTES = 50 * 365 * 24 * 60,
};

int server_ban_add(int seconds, NET_ADDRESS addr)
{
	return netserver_ban_add(srv.run.net, seconds, addr);
}

int server_ban_remove(NET_ADDRESS addr)
{
	return netserver_ban_remove(srv.run.net, addr);
}

// An empty string is refused, so a caller that gets 1 has at least one digit and no sign or space.
static int str_allnum(const char *str)
{
	if(!*str)
		return 0;
	for(; *str; str++)
	{
		if(*str < '0' || *str > '9')
			return 0;
	}
	return 1;
}

static void con_kick(CONSOLE_ARGS *result, void *user)
{
	int client_id = console_arg_int(result, 0);
	// The range check must come first: it keeps a bad id from indexing the clients array.
	if(!client_id_valid(client_id) || srv.run.clients[client_id].state == SRVCLIENT_STATE_EMPTY)
	{
		dbg_msg("server", "invalid client id");
		return;
	}
	server_kick(client_id, "kicked by console");
}

static void con_ban(CONSOLE_ARGS *result, void *user)
{
	const char *text = console_arg_string(result, 0);
	int minutes = 30;
	if(console_arg_num(result) > 1)
		minutes = console_arg_int(result, 1);
	if(minutes < 0)
	{
		dbg_msg("server", "invalid ban time %d", minutes);
		return;
	}
	// The cap also keeps minutes * 60 within an int: 26280000 minutes give 1576800000 seconds.
	if(minutes > MAX_BAN_MINUTES)
		minutes = MAX_BAN_MINUTES;

	// The text is tried as an address first and as a client id only when that fails.
	NET_ADDRESS addr;
	if(net_addr_from_str(&addr, text) != 0)
	{
		if(!str_allnum(text))
			return;
		// Nine digits at most, 999999999, fit an int; longer text becomes -1 and fails the id
		// check below.
		int client_id = str_length(text) <= 9 ? str_toint(text) : -1;
		if(!client_id_valid(client_id) || srv.run.clients[client_id].state == SRVCLIENT_STATE_EMPTY)
		{
			dbg_msg("server", "invalid client id");
			return;
		}
		netserver_client_addr(srv.run.net, client_id, &addr);
	}

	// Both paths meet here: a typed address may carry a port, and a client's address has the one
	// it connected from.
	addr.port = 0;
	if(server_ban_add(minutes * 60, addr) != 0)
	{
		dbg_msg("server", "ban table is full");
		return;
	}
	char addrstr[64];
	net_addr_str(&addr, addrstr, sizeof(addrstr));
	// Zero minutes stands for a ban without end, which is why only negative times are refused
	// above.
	if(minutes)
		dbg_msg("server", "banned %s for %d minutes", addrstr, minutes);
	else
		dbg_msg("server", "banned %s for life", addrstr);
}

static void con_unban(CONSOLE_ARGS *result, void *user)
{
	NET_ADDRESS addr;
	if(net_addr_from_str(&addr, console_arg_string(result, 0)) != 0)
	{
		dbg_msg("server", "invalid network address");
		return;
	}
	addr.port = 0;
	if(server_ban_remove(addr) != 0)
	{
		char ip[32];
		server_format_ip(&addr, ip, sizeof(ip));
		dbg_msg("server", "%s is not banned", ip);
	}
}

static void con_bans(CONSOLE_ARGS *result, void *user)
{
	unsigned now = time_timestamp();
	int num = 0;
	NET_BAN_INFO info;
	for(int i = 0; netserver_ban_get(srv.run.net, i, &info); i++, num++)
	{
		const unsigned char *ip = info.addr.ip;
		// Tested before any arithmetic, since the life marker is not a point in time.
		if(info.expires == NET_BAN_LIFE)
			dbg_msg("server", "#%d %d.%d.%d.%d for life", i, ip[0], ip[1], ip[2], ip[3]);
		else
		{
			// Both values are unsigned, so an entry already past its expiry would wrap to a huge
			// remainder without this test. With 125 seconds left the line shows 2 minutes and 5
			// seconds.
			unsigned left = info.expires > now ? info.expires - now : 0;
			dbg_msg("server", "#%d %d.%d.%d.%d for %d minutes and %d seconds", i, ip[0], ip[1], ip[2], ip[3],
				(int)(left / 60), (int)(left % 60));
		}
	}
	dbg_msg("server", "%d ban(s)", num);
}

static void con_status(CONSOLE_ARGS *result, void *user)
{
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		// Clients still joining are left out here, although kick and ban accept any slot that is
		// not empty.
		if(srv.run.clients[i].state != SRVCLIENT_STATE_INGAME)
			continue;
		NET_ADDRESS addr;
		netserver_client_addr(srv.run.net, i, &addr);
		dbg_msg("server", "id=%d addr=%d.%d.%d.%d:%d name='%s' score=%d", i, addr.ip[0], addr.ip[1], addr.ip[2],
			addr.ip[3], addr.port, srv.run.clients[i].name, srv.run.clients[i].score);
	}
}

static void con_shutdown(CONSOLE_ARGS *result, void *user)
{
	srv.run.running = 0;
}

static void con_record(CONSOLE_ARGS *result, void *user)
{
	const char *name = console_arg_string(result, 0);
	// Checked before the path is built, so the name cannot lead out of the demos directory; "duel"
	// becomes "demos/duel.demo".
	if(!server_valid_file_name(name))
	{
		dbg_msg("server", "refusing demo name '%s': it must be shorter than %d characters, without '/', '\\' or '..'",
			name, SERVER_MAX_MAP_NAME);
		return;
	}
	char path[512];
	str_format(path, sizeof(path), "demos/%s.demo", name);
	demorec_record_start(path, mods_net_version(), srv.map.name, srv.map.crc, "server");
}

static void con_stoprecord(CONSOLE_ARGS *result, void *user)
{
	demorec_record_stop();
}

// The second field describes the arguments: "s?i" is a string and an optional integer, which is
// why con_ban counts its arguments before reading the second.
static CONSOLE_COMMAND server_commands[] = {
	{"kick", "i", CFGFLAG_SERVER, con_kick, nullptr, "", nullptr},
	{"ban", "s?i", CFGFLAG_SERVER, con_ban, nullptr, "", nullptr},
	{"unban", "s", CFGFLAG_SERVER, con_unban, nullptr, "", nullptr},
	{"bans", "", CFGFLAG_SERVER, con_bans, nullptr, "", nullptr},
	{"status", "", CFGFLAG_SERVER, con_status, nullptr, "", nullptr},
	{"shutdown", "", CFGFLAG_SERVER, con_shutdown, nullptr, "", nullptr},
	{"record", "s", CFGFLAG_SERVER, con_record, nullptr, "", nullptr},
	{"stoprecord", "", CFGFLAG_SERVER, con_stoprecord, nullptr, "", nullptr},
};

void server_register_commands()
{
	// Iterates by reference so that the console gets the address of the static entry, not of a
	// loop-local copy.
	for(CONSOLE_COMMAND &command : server_commands)
		console_register(&command);
}
