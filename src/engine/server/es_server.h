/* Server engine internals shared by its modules: the client slots, the
 * loop's state and the entry points of each part of the engine.
 *
 *   es_server.cpp    main loop, slots, map loading, the game's engine calls
 *   es_sysmsg.cpp    system messages from clients (handshake, map download,
 *                    input, remote console)
 *   es_rcon.cpp      remote-console output queues and login failures
 *   es_snap.cpp      per-client snapshots and the snapshot id pool
 *   es_commands.cpp  console commands and bans
 *   es_browse.cpp    network pump and server-browser replies
 *   es_register.cpp  master-server registration
 */
#ifndef ENGINE_SERVER_ES_SERVER_H
#define ENGINE_SERVER_ES_SERVER_H

#include <base/system.h>
#include <engine/network.h>
#include <engine/server.h>
#include <engine/snapshot.h>
#include <engine/sysmsg.h>

enum
{
	SRVCLIENT_STATE_EMPTY = 0,
	SRVCLIENT_STATE_AUTH,
	SRVCLIENT_STATE_CONNECTING,
	SRVCLIENT_STATE_READY,
	SRVCLIENT_STATE_INGAME,

	SRVCLIENT_SNAPRATE_INIT = 0,
	SRVCLIENT_SNAPRATE_FULL,
	SRVCLIENT_SNAPRATE_RECOVER,

	SERVER_INPUT_RING = 200,
	SERVER_MAX_MAP_NAME = 64,
	/* snapshots older than this many ticks leave a client's storage */
	SERVER_SNAP_STORAGE_TICKS = 150,
	/* failed remote-console logins from one address before a ban, over
	 * any number of connections; one failure is forgiven every
	 * SERVER_RCON_FORGIVE_SECONDS */
	SERVER_RCON_MAX_TRIES = 3,
	SERVER_RCON_BAN_SECONDS = 5 * 60,
	SERVER_RCON_FORGIVE_SECONDS = 5 * 60,
	/* addresses whose failures are remembered; the stalest makes way */
	SERVER_RCON_GUESSERS = 64,
	/* remote-console output waiting for room in a client's resend buffer */
	SERVER_RCON_QUEUE_SIZE = 64 * 1024,
	/* how much of that buffer the output may hold: the game's own vital
	 * messages need the rest */
	SERVER_RCON_BACKLOG = NET_CONN_BUFFERSIZE / 2,
};

struct CLIENT_INPUT
{
	int data[MAX_INPUT_SIZE];
};

/* Remote-console lines of one client, oldest first, each ending in its
 * NUL, in data[start, end). Once a line finds no room the queue ends with
 * one line saying so and takes nothing more until it has been sent. */
struct SERVER_RCON_OUTPUT
{
	char data[SERVER_RCON_QUEUE_SIZE];
	int start;
	int end;
	int cut;
};

/* Failed logins of one address (port 0); failures 0 is a free entry. */
struct SERVER_RCON_GUESSER
{
	NET_ADDRESS addr;
	int failures;
	/* when the count last rose from 0 or was last forgiven one */
	int64_t since;
};

struct SERVER_CLIENT
{
	int state;
	int latency;
	int snap_rate;
	int last_acked_snapshot;
	int last_input_tick;
	SNAP_STORAGE snapshots;
	int latestinput[MAX_INPUT_SIZE];
	CLIENT_INPUT inputs[SERVER_INPUT_RING];
	/* the game tick each ring record is meant for (-1 none), kept apart
	   from the records: every tick searches them all, in 800 bytes */
	int input_ticks[SERVER_INPUT_RING];
	int current_input;
	char name[MAX_CLIENT_NAME];
	char clan[MAX_CLIENT_NAME];
	int score;
	int authed;
	SERVER_RCON_OUTPUT rcon_output;
	/* "strange message" log lines: time of the last and how many were
	 * held back since */
	int64_t strange_log_time;
	int strange_suppressed;
};

/* State of the whole run: the endpoint, the slots and what the browser
 * is told. Set up once by server_open_network; server_state_reset brings it
 * back to the start, for tests. */
struct SERVER_RUN_STATE
{
	NET_SERVER *net;
	SERVER_CLIENT clients[MAX_CLIENTS];
	int running;
	char browse_gametype[16];
	int browse_progression;
	SERVER_RCON_GUESSER rcon_guessers[SERVER_RCON_GUESSERS];
};

/* State of the current map: its clock, its name and its bytes for
 * download. Replaced on every map change, cleared by server_map_clear at
 * shutdown. */
struct SERVER_MAP_STATE
{
	int tick;
	int64_t start_time;
	char name[SERVER_MAX_MAP_NAME];
	unsigned crc;
	int size;
	unsigned char *data;
};

struct SERVER_STATE
{
	SERVER_RUN_STATE run;
	SERVER_MAP_STATE map;
};

extern SERVER_STATE srv;

/* es_server.cpp */
/* Every slot empty, nobody's name kept, their snapshots freed; the
 * endpoint stays, and so does a shutdown asked for before the loop. */
void server_state_reset();
/* The map's bytes freed and its clock at tick 0. */
void server_map_clear();
/* The map's clock one tick on; the new tick. */
int server_advance_tick();
/* A slot put straight into a state, as if its client had got there: the
 * slot starts fresh as for a new connection, then takes the state and the
 * name. For tests and fuzz targets, which have no client to go through the
 * handshake. */
void server_slot_set_up(int client_id, int state, const char *name);
/* The slot is emptied as when its client leaves; the game is not told. */
void server_slot_clear(int client_id);
void server_slot_set_state(int client_id, int state);
void server_slot_set_snap_rate(int client_id, int snap_rate);
void server_slot_set_authed(int client_id, int authed);
int server_run();
/* The endpoint with the slot callbacks; -1 when the socket cannot open. */
int server_open_network(NET_ADDRESS bindaddr, int max_clients);
void reset_client(int client_id);
int server_load_map(const char *mapname);
/* 1 for a usable map or demo name: not empty, fits the current-map field,
 * no "/", "\" or "..". */
int server_valid_file_name(const char *name);
int server_client_ready(int client_id);
/* Unpadded "a.b.c.d" of an address. */
void server_format_ip(const NET_ADDRESS *addr, char *buffer, int size);

/* es_sysmsg.cpp */
void server_process_client_packet(NET_CHUNK *packet);
void server_send_map_change(int client_id);
/* Copy of a remote-console line for the log, with the values of the
 * password variables replaced by "***". */
void server_mask_rcon_line(const char *line, char *out, int out_size);
/* Equal texts in time independent of where they differ. */
int server_password_equal(const char *given, const char *wanted);
/* One trimming try of a wanted name: 0 and out emptied when nothing is
 * left. */
int server_trim_name(const char *name, char *out, int out_size);

/* es_rcon.cpp */
/* Queues a line for the client's remote console and sends what its
 * connection has room for. */
void server_send_rcon_line(int client_id, const char *line);
/* Sends every client's waiting lines as far as its connection has room;
 * once a network pass, after the acknowledgements came in. */
void server_rcon_flush_output();
void server_rcon_output_clear(SERVER_RCON_OUTPUT *out);
/* 1 when queued; 0 when dropped (the cut line takes the last room). */
int server_rcon_output_push(SERVER_RCON_OUTPUT *out, const char *line);
/* The oldest line, or null when none waits. */
const char *server_rcon_output_front(const SERVER_RCON_OUTPUT *out);
void server_rcon_output_pop(SERVER_RCON_OUTPUT *out);
/* A failed login from the address at the time now: the failures it has
 * in force, this one included. */
int server_rcon_failure_at(const NET_ADDRESS *addr, int64_t now);
/* The address's failures forgotten, as after a ban of it. */
void server_rcon_forget(const NET_ADDRESS *addr);
void server_rcon_guessers_reset();

/* es_snap.cpp */
void server_do_snap();
void snap_init_id();
void snap_timeout_ids();
/* The pool with an explicit clock, for the delays. */
int snap_new_id_at(int64_t now);
void snap_free_id_at(int id, int64_t now);

/* es_commands.cpp */
void server_register_commands();
int server_ban_add(int seconds, NET_ADDRESS addr);
int server_ban_remove(NET_ADDRESS addr);

/* es_browse.cpp */
void server_pump_network();
void server_send_serverinfo(const NET_ADDRESS *addr, int token);
/* Token-bucket limit of replies to connectionless requests, per source
 * address and in total; 1 when a reply may go out now. */
int server_browse_allow(const NET_ADDRESS *addr, int64_t now);
void server_browse_reset_limits();
void server_send_connless(const NET_ADDRESS *addr, const void *data, int size);

#endif
