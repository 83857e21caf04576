/* The client engine as the game client, the menus and the editor see it.
 *
 * The engine runs the frame loop, the connection, the snapshots, the clocks
 * and demo playback; it knows nothing of the game and calls it only through
 * the modc_ hooks below, which the game client (src/game/client) defines, and
 * the editor only through editor_init and editor_update_and_render
 * (src/game/editor). The game calls back through the client_ and snap_
 * functions. Everything runs on the main thread.
 *
 * Snapshot ids: SNAP_CURRENT (0) is the snapshot the game clock has reached,
 * SNAP_PREV (1) the one before it; both exist from the second snapshot
 * after a map load or game entry on. Item pointers stay valid while their
 * snapshot is the current or the previous one.
 */
#ifndef ENGINE_CLIENT_H
#define ENGINE_CLIENT_H

#include <base/system.h>
#include <engine/snapshot.h>

enum CLIENTSTATE
{
	CLIENTSTATE_OFFLINE = 0,
	CLIENTSTATE_CONNECTING,
	CLIENTSTATE_LOADING,
	CLIENTSTATE_ONLINE,
	CLIENTSTATE_DEMOPLAYBACK,
	CLIENTSTATE_QUITTING,
};

enum
{
	SNAP_CURRENT = 0,
	SNAP_PREV = 1,

	CLIENT_DEFAULT_PORT = 8303,
	SERVER_INFO_MAX_PLAYERS = 16,
};

/* One player line of a server's info reply. */
struct SERVER_INFO_PLAYER
{
	char name[48];
	int score;
};

/* What the server browser knows of one server, and what the client keeps
 * of the server it is connected to. */
struct SERVER_INFO
{
	int sorted_index;
	int server_index;
	NET_ADDRESS address;
	int quicksearch_hit; /* 1 name, 2 a player's name, 4 map */
	int progression;
	int max_players;
	int num_players;
	int flags; /* 1: password required */
	int favorite;
	int latency; /* milliseconds */
	char gametype[16];
	char name[64];
	char map[32];
	char version[32];
	char address_text[24];
	SERVER_INFO_PLAYER players[SERVER_INFO_MAX_PLAYERS];
};

/* What the demo player bar reads; refreshed at each call. */
struct DEMOPLAYBACK_INFO
{
	int first_tick;
	int last_tick;
	int current_tick;
	int paused;
	float speed;
};

/* ---- state and connection ---- */

int client_state();
/* Disconnects, resolves "host[:port]" (port 8303 when none) and starts
 * connecting. A name that does not resolve or a port
 * outside 1-65535 is logged and leaves the client offline. */
void client_connect(const char *address);
void client_disconnect();
void client_quit();
/* The last disconnect reason. */
const char *client_error_string();
/* 1 while nothing arrived from the server for more than a second. */
int client_connection_problems();
void client_serverinfo(SERVER_INFO *info);
void client_serverinfo_request();

/* Sends the message last finished with msg_pack_end; the message flags are
 * MSGFLAG_* of engine/packer.h. -1 when packing failed, else 0. */
int client_send_msg();
/* The game calls this when the server says it may enter. */
void client_entergame();

/* ---- remote console ---- */

int client_rcon_authed();
void client_rcon(const char *line);
void client_rcon_auth(const char *name, const char *password);

/* ---- version check and map download, for the menus ---- */

/* "0" until the version server reports another version. */
const char *client_latestversion();
int client_mapdownload_amount();
/* -1 while no download runs. */
int client_mapdownload_totalsize();

/* ---- demos ---- */

/* Records "demos/<current map>_<name>.demo" while online; the map's name
 * (checked when it was loaded), or null when no recording started. */
const char *client_demo_record(const char *name);
void client_demo_record_stop();
/* 0 when playback started, else non-zero. */
int client_demoplayer_play(const char *filename);
const DEMOPLAYBACK_INFO *client_demoplayer_getinfo();
void client_demoplayer_setpos(float fraction);
void client_demoplayer_setspeed(float speed);
void client_demoplayer_setpause(int paused);

/* ---- files ---- */

/* The save directory of the application. */
const char *client_user_directory();
/* One line into the settings file being written (only while saving). */
void client_save_line(const char *line);

/* ---- ticks and time ---- */

int client_tick();
int client_prevtick();
/* 0-1 between the previous and the current snapshot by the game clock. */
float client_intratick();
/* Seconds of game time since the previous snapshot's tick. */
float client_ticktime();
/* The tick the next input is for. */
int client_predtick();
/* 0-1 within the predicted tick. */
float client_predintratick();
int client_tickspeed();
/* Seconds the last frame took. */
float client_frametime();
/* Seconds since the local clock started (the second snapshot). */
float client_localtime();
/* The input sent for the largest tick not above tick (MAX_INPUT_SIZE ints),
 * or null. */
int *client_get_input(int tick);

/* ---- snapshot items ---- */

/* Items of snapshot SNAP_CURRENT or SNAP_PREV; 0 when it does not exist.
 * Any other id stops the program. The game reads (and may change) a copy;
 * the engine's delta base stays intact. */
int snap_num_items(int snapid);
void *snap_get_item(int snapid, int index, SNAP_ITEM *item);
/* First item with that type and id, or null (also without that snapshot). */
void *snap_find_item(int snapid, int type, int id);
/* Hides the item from later reads of this snapshot. */
void snap_invalidate_item(int snapid, int index);

/* ---- hooks the game client defines ---- */

/* Commands and variables, before the command line and settings.cfg. */
void modc_console_init();
/* The game's lines of settings.cfg (key bindings among them). */
void modc_save_config();
/* After graphics and sound are up. */
void modc_init();
void modc_shutdown();
void modc_statechange(int new_state, int old_state);
/* A map was loaded for a server or a demo. */
void modc_connected();
void modc_entergame();
/* The current incoming message (msg_unpack_*) is the game message. */
void modc_message(int msg_type);
void modc_rcon_line(const char *line);
void modc_newsnapshot();
void modc_predict();
/* Fills the next input record; its size in bytes, or 0 when nothing needs
 * sending. */
int modc_snap_input(int *data);
void modc_render();
const char *modc_getitemname(int type);
const char *modc_net_version();

/* ---- entry points the editor defines ---- */

/* Once, after the graphics device is up. */
void editor_init();
/* Each frame instead of the game's render while cl_editor is 1. */
void editor_update_and_render();

#endif
