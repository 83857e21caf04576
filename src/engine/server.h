/* The server engine as the server's game layer sees it.
 *
 * The engine runs the 50 Hz loop, the client slots, the network and the
 * snapshots; it knows nothing of the game and calls it only through the
 * mods_ hooks below, which the game layer (src/game/server) defines. The game
 * calls back through the server_ and snap_ functions.
 *
 * Client ids run from 0 to MAX_CLIENTS - 1; every function taking one checks
 * it and refuses an id outside that range (see each function).
 */
#ifndef ENGINE_SERVER_H
#define ENGINE_SERVER_H

#include <engine/clients.h>

#include <stdint.h>

enum
{
	MAX_CLIENT_NAME = 32,
};

struct CLIENT_INFO
{
	const char *name;
	int latency;
};

/* ---- engine functions for the game ---- */

int server_tick();
int server_tickspeed();
/* Start of a game tick in time_get units. */
int64_t server_tick_start_time(int tick);

/* Sends the message last finished with msg_pack_end to one client, or with
 * -1 to every client in the game. -1 when no message is packed or the
 * client id is not a connected slot, else 0. */
int server_send_msg(int client_id);

void server_kick(int client_id, const char *reason);
/* The slot's name when ready or in the game, else "(invalid client)". */
const char *server_clientname(int client_id);
/* Trimmed and made unique; "(1)name", "(2)name"... on clashes. */
void server_setclientname(int client_id, const char *name);
void server_setclientscore(int client_id, int score);
/* 1 and the record filled for a client in the game, else 0. */
int server_getclientinfo(int client_id, CLIENT_INFO *info);
/* The newest input record (MAX_INPUT_SIZE ints) of a ready or in-game
 * client, else null. */
int *server_latestinput(int client_id);
/* "a.b.c.d" of a ready or in-game client, "" otherwise; the buffer holds at
 * least 16 bytes. */
void server_getip(int client_id, char *buffer);
/* What the server browser shows: game type (16 chars) and progression
 * clamped to -1..100. */
void server_setbrowseinfo(const char *game_type, int progression);

/* Adds an item to the snapshot being built and returns its zeroed data. */
void *snap_new_item(int type, int id, int size);
/* Snapshot item ids for entities; a freed id is not handed out again for
 * 5 seconds, so clients never see one id stand for two entities. */
int snap_new_id();
void snap_free_id(int id);

/* ---- hooks the game layer defines ---- */

void mods_console_init();
void mods_init();
void mods_shutdown();
void mods_tick();
void mods_presnap();
/* client id -1: the demo recorder's view. */
void mods_snap(int client_id);
void mods_postsnap();
void mods_connected(int client_id);
void mods_client_enter(int client_id);
void mods_client_drop(int client_id);
void mods_client_predicted_input(int client_id, void *input);
void mods_client_direct_input(int client_id, void *input);
/* The current incoming message (msg_unpack_*) is the game message. */
void mods_message(int msg_id, int client_id);
const char *mods_net_version();
const char *mods_version();

#endif
