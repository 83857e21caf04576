/* Stand-in game layer: answers the engine's hooks with no world, so that
 * the dedicated server runs the engine (slots, map download, snapshots,
 * remote console, browser, registration) until the real game layer takes
 * this directory over. Players connect and enter (their start info is
 * answered with "ready to enter"); nothing is simulated and every snapshot
 * is empty.
 */
#include <engine/config.h>
#include <engine/packer.h>
#include <engine/server.h>
#include <game/protocol.h>

void mods_console_init() {}

void mods_init()
{
	server_setbrowseinfo(config.sv_gametype, -1);
}

void mods_shutdown() {}
void mods_tick() {}
void mods_presnap() {}
void mods_snap(int client_id) {}
void mods_postsnap() {}
void mods_connected(int client_id) {}
void mods_client_enter(int client_id) {}
void mods_client_drop(int client_id) {}
void mods_client_predicted_input(int client_id, void *input) {}
void mods_client_direct_input(int client_id, void *input) {}
void mods_message(int msg_id, int client_id)
{
	if(msg_id != NETMSGTYPE_CL_STARTINFO)
		return;
	NETMSG_SV_READYTOENTER ready;
	if(ready.pack(MSGFLAG_VITAL | MSGFLAG_FLUSH) == 0)
		server_send_msg(client_id);
}

const char *mods_net_version() { return GAME_NETVERSION; }
const char *mods_version() { return GAME_VERSION; }
