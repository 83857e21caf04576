/* System messages from clients: the handshake (info, password, reserved
 * slots), the map download, ready and enter, inputs and the remote console.
 * Every field comes from the network: a message that fails to unpack is
 * ignored, and the sender is never dropped for it.
 */
#include "es_server.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/packer.h>

#include <limits.h>

int server_password_equal(const char *given, const char *wanted)
{
	int given_len = str_length(given);
	int wanted_len = str_length(wanted);
	unsigned diff = (unsigned)(given_len ^ wanted_len);
	/* walk the given text whole, so the time depends only on its length */
	for(int i = 0; i < given_len; i++)
	{
		// The wanted text repeats under a longer given one, and an empty one reads as 0 to avoid a
		// modulo by zero. "abcabc" against "abc" matches in every byte, but the lengths 6 ^ 3 = 5
		// already made diff nonzero.
		unsigned char w = wanted_len ? (unsigned char)wanted[i % wanted_len] : 0;
		diff |= (unsigned)((unsigned char)given[i] ^ w);
	}
	return diff == 0;
}

// The cut to 24 bytes comes before the trailing trim, so a blank laid bare by the cut goes too. A
// name of blanks returns 0; server_setclientname then tries it with "(1)" in front, which trims to
// "(1)".
int server_trim_name(const char *name, char *out, int out_size)
{
	/* bytes of 32 and below read as signed: blanks, control characters and
	 * every byte from 128 up */
	while(*name && (signed char)*name <= 32)
		name++;
	char buffer[64];
	str_copy(buffer, name, sizeof(buffer));
	int length = str_length(buffer);
	if(length > 24)
		length = 24;
	buffer[length] = 0;
	while(length > 0 && (signed char)buffer[length - 1] <= 32)
		buffer[--length] = 0;
	str_copy(out, buffer, out_size);
	return length > 0;
}

/* ---- remote-console log masking ---- */

static const char *const password_variables[] = {"sv_rcon_password", "password", "sv_reserved_slots_pass"};

/* End of the command that starts at str, by the console's own rules: ";"
 * outside quotes ends it, "#" outside quotes ends the line, \" never
 * toggles the quotes. */
static const char *rcon_command_end(const char *str, int *line_ends)
{
	int in_quotes = 0;
	*line_ends = 1;
	for(; *str; str++)
	{
		if(str[0] == '\\' && str[1] == '"')
		{
			str++;
			continue;
		}
		if(*str == '"')
			in_quotes ^= 1;
		else if(!in_quotes && *str == ';')
		{
			*line_ends = 0;
			return str;
		}
		else if(!in_quotes && *str == '#')
			return str;
	}
	return str;
}

static int rcon_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Cuts the line into commands with rcon_command_end and compares the first word of each with the
// password variables. From "password abc; status # x" the first pass writes "password ***" and
// ";", the second " status " and then "# x".
void server_mask_rcon_line(const char *line, char *out, int out_size)
{
	out[0] = 0;
	const char *cmd = line;
	while(1)
	{
		int line_ends;
		const char *end = rcon_command_end(cmd, &line_ends);
		const char *word = cmd;
		while(word < end && rcon_blank(*word))
			word++;
		const char *word_end = word;
		while(word_end < end && !rcon_blank(*word_end))
			word_end++;

		int masked = 0;
		for(const char *var : password_variables)
		{
			int len = str_length(var);
			if(word_end - word == len && str_comp_num(word, var, len) == 0)
				masked = 1;
		}

		char part[1024 + 8];
		// A masked command is copied up to the end of its first word, which leaves the value out.
		// The cap keeps the copy inside part.
		int keep = (int)((masked ? word_end : end) - cmd);
		if(keep > 1024)
			keep = 1024;
		str_copy(part, cmd, keep + 1);
		str_append(out, part, out_size);
		if(masked)
		{
			const char *arg = word_end;
			while(arg < end && rcon_blank(*arg))
				arg++;
			if(arg < end)
				str_append(out, " ***", out_size);
		}
		if(line_ends)
		{
			if(*end == '#')
			{
				// The blanks before the "#" were left out with the value, so one is put back.
				if(masked)
					str_append(out, " ", out_size);
				str_append(out, end, out_size);
			}
			break;
		}
		str_append(out, ";", out_size);
		cmd = end + 1;
	}
}

/* ---- handshake ---- */

/* The loaded map's name with its CRC: sv_map may already name a map that
 * the next pass has yet to load, or fails to. */
void server_send_map_change(int client_id)
{
	msg_pack_start_system(SYSMSG_MAP_CHANGE, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_string(srv.map.name, 0);
	msg_pack_int((int)srv.map.crc);
	msg_pack_end();
	server_send_msg(client_id);
}

// The slot stays in auth until the version, the password and the reserved-slot test pass, so a
// drop on the way finds a state for which del_client_callback does not call the game.
static void server_process_info(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	char version[64];
	str_copy(version, msg_unpack_string(), sizeof(version));
	const char *name = msg_unpack_string();
	const char *clan = msg_unpack_string();
	const char *password = msg_unpack_string();
	if(msg_unpack_error())
		return;

	if(str_comp(version, mods_net_version()) != 0)
	{
		char reason[256];
		str_format(reason, sizeof(reason), "wrong version. server is running '%s' and client '%s'.",
			mods_net_version(), version);
		netserver_drop(srv.run.net, client_id, reason);
		return;
	}

	str_copy(c->name, name, sizeof(c->name));
	str_copy(c->clan, clan, sizeof(c->clan));

	if(config.password[0] && !server_password_equal(password, config.password))
	{
		netserver_drop(srv.run.net, client_id, "wrong password");
		return;
	}

	// The highest slots are the reserved ones: with 16 slots and sv_reserved_slots 2, ids 14 and
	// 15 need the reserved password. An empty reserved password turns the test off.
	if(client_id >= netserver_max_clients(srv.run.net) - config.sv_reserved_slots &&
		config.sv_reserved_slots_pass[0] && !server_password_equal(password, config.sv_reserved_slots_pass))
	{
		netserver_drop(srv.run.net, client_id, "server is full");
		return;
	}

	c->state = SRVCLIENT_STATE_CONNECTING;
	server_send_map_change(client_id);
}

static void server_process_request_map_data(int client_id)
{
	int chunk = msg_unpack_int();
	if(msg_unpack_error() || srv.run.clients[client_id].state != SRVCLIENT_STATE_CONNECTING)
		return;
	/* checked before multiplying: a huge index must not wrap to an offset
	 * inside (or before) the map */
	if(chunk < 0 || chunk > srv.map.size / MAP_CHUNK_SIZE)
		return;
	// offset is at most the map size here, and server_read_file refuses files within one chunk of
	// the int limit, so offset + chunk_size cannot overflow. For a map of exactly two chunks,
	// index 1 is already the last and index 2 answers with 0 bytes.
	int offset = chunk * MAP_CHUNK_SIZE;
	int chunk_size = MAP_CHUNK_SIZE;
	int last = 0;
	if(offset + chunk_size >= srv.map.size)
	{
		chunk_size = srv.map.size - offset;
		if(chunk_size < 0)
			chunk_size = 0;
		last = 1;
	}

	msg_pack_start_system(SYSMSG_MAP_DATA, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_int(last);
	msg_pack_int(srv.map.size);
	msg_pack_int(chunk_size);
	msg_pack_raw(&srv.map.data[offset], chunk_size);
	msg_pack_end();
	server_send_msg(client_id);

	if(config.debug)
		dbg_msg("server", "sending chunk %d with size %d", chunk, chunk_size);
}

static void server_log_client_event(const char *what, int client_id)
{
	NET_ADDRESS addr;
	netserver_client_addr(srv.run.net, client_id, &addr);
	dbg_msg("server", "%s. cid=%x ip=%d.%d.%d.%d", what, client_id, addr.ip[0], addr.ip[1], addr.ip[2], addr.ip[3]);
}

/* ---- input ---- */

static int clamp_to_int(int64_t value)
{
	if(value < INT_MIN)
		return INT_MIN;
	if(value > INT_MAX)
		return INT_MAX;
	return (int)value;
}

static void server_process_input(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	int acked = msg_unpack_int();
	if(msg_unpack_error())
		return;
	// Kept even if the rest of the message fails to unpack. server_snap_client looks the value up
	// in the storage and takes the empty snapshot as base when it is not there.
	c->last_acked_snapshot = acked;

	int target_tick = msg_unpack_int();
	int size = msg_unpack_int();
	if(msg_unpack_error() || size < 0 || size > MAX_INPUT_SIZE * 4)
		return;

	// A positive tick is enough, even one no longer stored: the next snapshot then finds no base
	// and sets the rate to recover.
	if(acked > 0)
		c->snap_rate = SRVCLIENT_SNAPRATE_FULL;

	int64_t tagtime;
	if(snapstorage_get(&c->snapshots, acked, &tagtime, nullptr, nullptr) >= 0)
		c->latency = clamp_to_int((time_get() - tagtime) * 1000 / time_freq());

	if(target_tick > c->last_input_tick)
	{
		// Negative when the tick has already started. At 50 ticks a second tick 100 starts 2 s
		// into the map: an input for it arriving at 1.97 s gives 30, one at 2.01 s gives -10.
		int time_left = clamp_to_int((server_tick_start_time(target_tick) - time_get()) * 1000 / time_freq());
		msg_pack_start_system(SYSMSG_INPUTTIMING, 0);
		msg_pack_int(target_tick);
		msg_pack_int(time_left);
		msg_pack_end();
		server_send_msg(client_id);
	}
	c->last_input_tick = target_tick;

	// Unpacked into a local array first, so a message that ends early leaves the ring and
	// latestinput as they were.
	int data[MAX_INPUT_SIZE];
	int num = size / 4;
	for(int i = 0; i < num; i++)
		data[i] = msg_unpack_int();
	if(msg_unpack_error())
		return;

	CLIENT_INPUT *input = &c->inputs[c->current_input];
	// server_run_ticks raises the tick before it searches the ring, so a record for the current or
	// a past tick would not match; it moves to the next one. At tick 500 a target of 498 becomes
	// 501 and 505 stays. If two records carry the same tick, the one with the lower index is used.
	c->input_ticks[c->current_input] = target_tick > srv.map.tick ? target_tick : srv.map.tick + 1;
	mem_copy(input->data, data, num * sizeof(int));
	mem_copy(c->latestinput, input->data, sizeof(c->latestinput));
	c->current_input = (c->current_input + 1) % SERVER_INPUT_RING;

	if(c->state == SRVCLIENT_STATE_INGAME)
		mods_client_direct_input(client_id, c->latestinput);
}

/* ---- remote console ---- */

static void server_process_rcon_cmd(int client_id)
{
	const char *line = msg_unpack_string();
	if(msg_unpack_error() || !srv.run.clients[client_id].authed)
		return;
	char masked[1100];
	server_mask_rcon_line(line, masked, sizeof(masked));
	dbg_msg("server", "cid=%d rcon='%s'", client_id, masked);
	console_execute_line_remote(line);
}

static void server_process_rcon_auth(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	msg_unpack_string(); /* login name, unused */
	const char *password = msg_unpack_string();
	if(msg_unpack_error())
		return;

	if(!config.sv_rcon_password[0])
	{
		server_send_rcon_line(client_id, "No rcon password set on server. Set sv_rcon_password to enable the remote console.");
		return;
	}
	if(!server_password_equal(password, config.sv_rcon_password))
	{
		server_send_rcon_line(client_id, "Wrong password.");
		NET_ADDRESS addr;
		netserver_client_addr(srv.run.net, client_id, &addr);
		int failures = server_rcon_failure_at(&addr, time_get());
		if(failures >= SERVER_RCON_MAX_TRIES)
		{
			char ip[32];
			server_format_ip(&addr, ip, sizeof(ip));
			dbg_msg("server", "cid=%d failed the rcon login %d times, banning %s for %d minutes", client_id,
				failures, ip, SERVER_RCON_BAN_SECONDS / 60);
			// Cleared so that the failures that led to this ban do not count towards the next.
			server_rcon_forget(&addr);
			/* the ban drops every client of that address, this one included */
			server_ban_add(SERVER_RCON_BAN_SECONDS, addr);
		}
		return;
	}

	msg_pack_start_system(SYSMSG_RCON_AUTH_STATUS, MSGFLAG_VITAL);
	msg_pack_int(1);
	msg_pack_end();
	server_send_msg(client_id);
	// reset_client does not touch authed, so the login outlasts a map change and ends when the
	// slot is cleared or opened anew.
	c->authed = 1;
	server_send_rcon_line(client_id, "Authentication successful. Remote console access granted.");
	dbg_msg("server", "cid=%d authed", client_id);
}

/* ---- the reader ---- */

static void server_log_strange(NET_CHUNK *packet, int msg)
{
	// The first message is logged at once. If 40 more follow within the second, they only raise
	// strange_suppressed; the next one after that second reports the 40, then itself.
	SERVER_CLIENT *c = &srv.run.clients[packet->client_id];
	int64_t now = time_get();
	/* one report a second per slot: a client cannot flood the log */
	if(c->strange_log_time && now - c->strange_log_time < time_freq())
	{
		c->strange_suppressed++;
		return;
	}
	c->strange_log_time = now;
	if(c->strange_suppressed)
		dbg_msg("server", "%d strange messages of cid=%d were not logged", c->strange_suppressed, packet->client_id);
	c->strange_suppressed = 0;

	dbg_msg("server", "strange message cid=%d msg=%d data_size=%d", packet->client_id, msg, packet->data_size);
	char hex[256];
	int dump = packet->data_size < 32 ? packet->data_size : 32;
	str_hex(hex, sizeof(hex), packet->data, dump);
	dbg_msg("server", "%s", hex);
}

// msg_unpack_start begins the reading that the handlers carry on, so they must unpack the fields
// in the order they were packed. The slot's state then decides who handles the message: nobody
// when empty, the info handler in auth, the game from ready on.
void server_process_client_packet(NET_CHUNK *packet)
{
	int client_id = packet->client_id;
	if(!client_id_valid(client_id))
		return;
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	int sys;
	int msg = msg_unpack_start(packet->data, packet->data_size, &sys);
	if(msg_unpack_error())
		return;

	if(c->state == SRVCLIENT_STATE_EMPTY)
		return;
	if(c->state == SRVCLIENT_STATE_AUTH)
	{
		if(sys && msg == SYSMSG_INFO)
			server_process_info(client_id);
		return;
	}

	if(!sys)
	{
		if(c->state == SRVCLIENT_STATE_READY || c->state == SRVCLIENT_STATE_INGAME)
			mods_message(msg, client_id);
		return;
	}

	switch(msg)
	{
	case SYSMSG_REQUEST_MAP_DATA:
		server_process_request_map_data(client_id);
		break;
	case SYSMSG_READY:
		// A repeated message does nothing: the game hears mods_connected once per pass through
		// connecting, and a map change puts the slot back there. The state is set before the call
		// because server_clientname and server_setclientname refuse a slot that is not ready.
		if(c->state == SRVCLIENT_STATE_CONNECTING)
		{
			server_log_client_event("player is ready", client_id);
			c->state = SRVCLIENT_STATE_READY;
			mods_connected(client_id);
		}
		break;
	case SYSMSG_ENTERGAME:
		if(c->state == SRVCLIENT_STATE_READY)
		{
			server_log_client_event("player has entered the game", client_id);
			// Set before the game call, so a broadcast sent from it already reaches this client.
			c->state = SRVCLIENT_STATE_INGAME;
			mods_client_enter(client_id);
		}
		break;
	case SYSMSG_INPUT:
		server_process_input(client_id);
		break;
	case SYSMSG_RCON_CMD:
		server_process_rcon_cmd(client_id);
		break;
	case SYSMSG_RCON_AUTH:
		server_process_rcon_auth(client_id);
		break;
	case SYSMSG_PING:
		msg_pack_start_system(SYSMSG_PING_REPLY, 0);
		msg_pack_end();
		server_send_msg(client_id);
		break;
	default:
		server_log_strange(packet, msg);
		break;
	}
}
