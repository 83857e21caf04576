/* Client engine internals shared by its modules: the run's and the
 * connection's state and the entry points of each part of the engine.
 *
 *   ec_client.cpp  main loop, states, connecting and leaving, console
 *                  commands, demo playback, the debug overlay
 *   ec_sysmsg.cpp  system messages, the map download, the version check
 *   ec_snap.cpp    snapshot reception, the smoothed clocks, the input ring,
 *                  the game's snapshot access
 *
 * State lives in two records: cls for the whole run, clc for one
 * connection (cleared by every disconnect). Tests reset them with
 * cls_reset and clc_reset instead of writing fields.
 */
#ifndef ENGINE_CLIENT_EC_CLIENT_H
#define ENGINE_CLIENT_EC_CLIENT_H

#include <base/system.h>
#include <engine/client.h>
#include <engine/engine.h>
#include <engine/network.h>
#include <engine/snapshot.h>
#include <engine/sysmsg.h>

enum
{
	CLIENT_INPUT_RING = 200,
	CLIENT_GRAPH_VALUES = 128,
	CLIENT_MAX_MAP_NAME = 256,
	/* reassembly buffer of one snapshot's parts */
	CLIENT_SNAP_RECV_SIZE = 64 * 1024,
	/* checksum failures before a full snapshot is asked for */
	CLIENT_SNAP_CRC_ERRORS = 11,
	/* a delta base further back than this is not kept: bounds the storage
	 * against a server that names ancient bases */
	CLIENT_SNAP_STORAGE_TICKS = 150,
	/* largest map the client downloads */
	CLIENT_MAX_MAP_DOWNLOAD = 64 * 1024 * 1024,
	/* ms an input should reach the server before its tick */
	CLIENT_PREDICTION_MARGIN = 10,
	/* each of the four demo snapshot areas */
	CLIENT_DEMO_SNAP_SIZE = 128 * 1024,

	VERSIONSRV_PORT = 8302,
	VERSION_QUERY_IDLE = 0,
	VERSION_QUERY_LOOKUP,
	VERSION_QUERY_SENT,
	VERSION_QUERY_FAILED,
};

/* The program's own version, compared with the version server's reply. */
static const unsigned char VERSION_DATA[4] = {0x00, 0x00, 0x05, 0x01};
static const unsigned char VERSIONSRV_GETVERSION[8] = {255, 255, 255, 255, 'v', 'e', 'r', 'g'};
static const unsigned char VERSIONSRV_VERSION[8] = {255, 255, 255, 255, 'v', 'e', 'r', 's'};

/* A clock that slides towards its target instead of jumping. Speed 0 is
 * used while the target lies behind the current value, speed 1 while it
 * lies ahead. All times are time_get ticks. */
struct SMOOTHTIME
{
	int64_t snap;
	int64_t current;
	int64_t target;
	int spikecounter;
	float adjustspeed[2];
};

struct GRAPH
{
	float min, max;
	float values[CLIENT_GRAPH_VALUES];
	float colors[CLIENT_GRAPH_VALUES][3];
	int index;
};

struct SENT_INPUT
{
	int data[MAX_INPUT_SIZE];
	int tick; /* -1: empty */
	int64_t predicted_time;
	int64_t time;
};

/* The whole run. */
struct CLIENT_STATIC
{
	int state;
	NET_CLIENT *net;
	char cmd_connect[256];

	int64_t start_time;
	int64_t report_time;
	int frames;
	float frametime, frametime_low, frametime_high;
	int window_must_refocus;
	GRAPH fps_graph;
	GRAPH inputtime_margin_graph;
	GRAPH gametime_margin_graph;
	int debug_font;

	/* debug overlay */
	SOCKET_STATS net_stats_prev, net_stats_current;
	int64_t net_stats_time;
	float frametime_avg;

	/* version check */
	int version_state;
	HOST_LOOKUP version_lookup;
	NET_ADDRESS version_addr;
	char versionstr[10];

	int64_t ping_start_time;

	/* demo playback: holder 0 current, 1 previous */
	SNAP_HOLDER demo_holders[2];
	SNAP_HOLDER *demo_snapshots[2];
	DEMOPLAYBACK_INFO demo_info;
};

/* One connection (or one demo); cleared on every disconnect. */
struct CLIENT_CONN
{
	NET_ADDRESS server_address;
	int has_server_address;
	char current_map[CLIENT_MAX_MAP_NAME];
	unsigned current_map_crc;
	int rcon_authed;
	SERVER_INFO current_server_info;
	int64_t current_server_info_requesttime;

	/* map download, into a temporary name renamed once the CRC matches */
	char mapdownload_filename[CLIENT_MAX_MAP_NAME];
	char mapdownload_tempname[CLIENT_MAX_MAP_NAME];
	char mapdownload_name[CLIENT_MAX_MAP_NAME];
	FILE_HANDLE mapdownload_file;
	int mapdownload_chunk;
	unsigned mapdownload_crc;
	int mapdownload_totalsize;
	int mapdownload_amount;

	/* snapshot reception */
	SNAP_STORAGE snapshot_storage;
	SNAP_HOLDER *snapshots[2];
	unsigned snapshot_parts;
	int current_recv_tick;
	int recv_num_parts; /* what the first part of current_recv_tick said */
	int recv_delta_tick;
	int recv_crc;
	int recv_last_part_size;
	int recived_snapshots;
	int snapcrcerrors;
	int ack_game_tick;

	/* ticks and clocks */
	int current_tick, prev_tick;
	float intratick, ticktime;
	int current_predtick;
	float predintratick;
	int64_t local_start_time;
	SMOOTHTIME game_time;
	SMOOTHTIME predicted_time;
	SENT_INPUT inputs[CLIENT_INPUT_RING];
	int current_input;
	/* the newest tick whose input reached the server after that tick ran
	   (0: none yet); the server played it with the input before */
	int late_input_tick;
};

extern CLIENT_STATIC cls;
extern CLIENT_CONN clc;

/* Back to the start of a run: state offline, nothing loaded, the version
 * check not started. Does not touch the endpoint. */
void cls_reset();
/* Ends a running download, frees the stored snapshots, clears the record. */
void clc_reset();

/* ---- ec_client.cpp ---- */

void client_register_commands();
/* Set-up, frame loop and shutdown; returns when the client quits. */
int client_run();
/* client_run in steps: set-up (0 on success), one frame (0 when the loop
 * ends), and what follows the loop. */
int client_init();
int client_frame();
void client_shutdown();
void client_set_state(int state);
/* One frame's update without drawing: demo playback or the snapshot
 * switch, input and prediction, then the network. The frame loop's, and
 * the tests' that run the client without a window. */
void client_update();
void client_disconnect_with_reason(const char *reason);
/* "host[:port]" into an address; -1 with a log line when the host does
 * not resolve or the port is not 1-65535. */
int client_parse_address(const char *text, NET_ADDRESS *addr);
/* Writes settings.cfg: saved variables, favourites, the game's lines. */
void client_write_settings();

/* ---- ec_sysmsg.cpp ---- */

void client_process_packet(NET_CHUNK *packet, int64_t now);
void client_send_info();
void client_send_ready();
void client_versionupdate();
/* null on success, else the reason. */
const char *client_load_map_search(const char *mapname, unsigned crc);
const char *client_load_map(const char *name, const char *filename, unsigned crc);
/* 1 for a map name that may become part of a path. */
int client_valid_map_name(const char *name);
/* Closes and removes a running download's file; the counters go back. */
void client_mapdownload_abort();

/* ---- ec_snap.cpp ---- */

int64_t client_tick_start(int tick);
void st_init(SMOOTHTIME *st, int64_t target, int64_t now);
int64_t st_get(const SMOOTHTIME *st, int64_t now);
void st_update_int(SMOOTHTIME *st, int64_t target, int64_t now);
void st_update(SMOOTHTIME *st, GRAPH *graph, int64_t target, int time_left, int adjust_direction, int64_t now);
void graph_init(GRAPH *g, float min, float max);
void graph_add(GRAPH *g, float v, float r, float gr, float b);
void graph_scale_max(GRAPH *g);
void graph_scale_min(GRAPH *g);
void graph_render(GRAPH *g, float x, float y, float w, float h, const char *description);

/* One SNAP, SNAPEMPTY or SNAPSINGLE, its id just read by msg_unpack_start. */
void client_process_snapshot(int msg, int64_t now);
void client_process_inputtiming(int64_t now);
/* The per-frame snapshot switch, ticks, input and prediction. */
void client_update_ticks(int64_t now);
void client_send_input(int64_t now);
void client_on_enter_game();
void client_democallback_snapshot(const void *data, int size);
/* Forgets the demo snapshots; the areas are zeroed. */
void client_demo_snapshots_reset();

#endif
