/* The engine's calls into the game: each lands in the game client. */
#include <engine/client.h>
#include <game/protocol.h>

#include "components/console.h"
#include "gameclient.h"

void modc_console_init() { gameclient.on_console_init(); }
void modc_save_config() { gameclient.on_save(); }
void modc_init() { gameclient.on_init(); }
// The body is empty because the game client does nothing at this call.
void modc_shutdown() {}
void modc_statechange(int new_state, int old_state) { gameclient.on_statechange(new_state, old_state); }
void modc_connected() { gameclient.on_connected(); }
void modc_entergame() {}
void modc_message(int msg_type) { gameclient.on_message(msg_type); }
// Goes straight to the console component instead of through a gameclient handler.
void modc_rcon_line(const char *line) { gameclient.console->print_line(1, line); }
void modc_newsnapshot() { gameclient.on_snapshot(); }
// Prediction starts from the snapshot gameclient holds, and returns early while that has no active
// local character.
void modc_predict() { gameclient.on_predict(); }
int modc_snap_input(int *data) { return gameclient.on_snapinput(data); }
void modc_render() { gameclient.on_render(); }
// Answers from the type alone and touches no gameclient state.
const char *modc_getitemname(int type) { return netobj_get_name(type); }
const char *modc_net_version() { return GAME_NETVERSION; }
