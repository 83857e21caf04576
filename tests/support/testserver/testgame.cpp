/* The engine tests' game: answers the server engine's hooks with a world
 * the tests can see through, linked into pellumbra-testserver in place of
 * the real game layer.
 *
 * Snapshot for client c: its own item and its last predicted input, and
 * tg_items world items that change every tick while tg_changing is set
 * (tests/support/testgame.h).
 * Hooks log "testgame: ..." lines; game message 17 (start info) sets the
 * name through server_setclientname; every game message is answered with
 * message 1 carrying "echo <id>".
 */
#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/packer.h>
#include <engine/server.h>
#include <engine/snapshot.h>
#include <game/protocol.h>
#include <support/testgame.h>

static int tg_items = 0;
static int tg_changing = 1;
static int predicted_count[MAX_CLIENTS];
static int direct_count[MAX_CLIENTS];
static int last_predicted[MAX_CLIENTS][3];

static void con_items(CONSOLE_ARGS *args, void *user)
{
	tg_items = console_arg_int(args, 0);
	if(tg_items < 0)
		tg_items = 0;
	if(tg_items > 1000)
		tg_items = 1000;
}

static void con_changing(CONSOLE_ARGS *args, void *user) { tg_changing = console_arg_int(args, 0); }
static void con_score(CONSOLE_ARGS *args, void *user)
{
	server_setclientscore(console_arg_int(args, 0), console_arg_int(args, 1));
}
static void con_browseinfo(CONSOLE_ARGS *args, void *user)
{
	server_setbrowseinfo(console_arg_string(args, 0), console_arg_int(args, 1));
}
static void con_name(CONSOLE_ARGS *args, void *user)
{
	server_setclientname(console_arg_int(args, 0), console_arg_string(args, 1));
}
static void con_clientinfo(CONSOLE_ARGS *args, void *user)
{
	int cid = console_arg_int(args, 0);
	char ip[64] = "untouched";
	server_getip(cid, ip);
	int *input = server_latestinput(cid);
	dbg_msg("testgame", "client cid=%d name='%s' ip='%s' input=%s", cid, server_clientname(cid), ip,
		input ? "yes" : "no");
}
static void con_kick(CONSOLE_ARGS *args, void *user) { server_kick(console_arg_int(args, 0), "kicked by the test"); }
static void con_send(CONSOLE_ARGS *args, void *user)
{
	msg_pack_start(NETMSGTYPE_SV_MOTD, MSGFLAG_VITAL);
	msg_pack_string("hello", 0);
	msg_pack_end();
	int result = server_send_msg(console_arg_int(args, 0));
	dbg_msg("testgame", "send to %d: %d", console_arg_int(args, 0), result);
}

static CONSOLE_COMMAND commands[] = {
	{"tg_items", "i", CFGFLAG_SERVER, con_items, nullptr, "", nullptr},
	{"tg_changing", "i", CFGFLAG_SERVER, con_changing, nullptr, "", nullptr},
	{"tg_score", "ii", CFGFLAG_SERVER, con_score, nullptr, "", nullptr},
	{"tg_browseinfo", "si", CFGFLAG_SERVER, con_browseinfo, nullptr, "", nullptr},
	{"tg_name", "ir", CFGFLAG_SERVER, con_name, nullptr, "", nullptr},
	{"tg_clientinfo", "i", CFGFLAG_SERVER, con_clientinfo, nullptr, "", nullptr},
	{"tg_kick", "i", CFGFLAG_SERVER, con_kick, nullptr, "", nullptr},
	{"tg_send", "i", CFGFLAG_SERVER, con_send, nullptr, "", nullptr},
};

void mods_console_init()
{
	for(CONSOLE_COMMAND &c : commands)
		console_register(&c);
}

void mods_init()
{
	snap_set_staticsize(TG_ITEM_OWN, TG_ITEM_OWN_SIZE);
	snap_set_staticsize(TG_ITEM_INPUT, TG_ITEM_INPUT_SIZE);
	server_setbrowseinfo("test", 50);
	dbg_msg("testgame", "init");
}

void mods_shutdown() { dbg_msg("testgame", "shutdown"); }
void mods_tick() {}
void mods_presnap() {}

void mods_snap(int client_id)
{
	/* a still world changes in nothing, inputs included */
	int tick = tg_changing ? server_tick() : 0;
	if(client_id >= 0)
	{
		int *own = (int *)snap_new_item(TG_ITEM_OWN, client_id, TG_ITEM_OWN_SIZE);
		own[0] = tick;
		own[1] = client_id;
		own[2] = tg_changing ? predicted_count[client_id] : 0;
		own[3] = tg_changing ? direct_count[client_id] : 0;
		int *input = (int *)snap_new_item(TG_ITEM_INPUT, client_id, TG_ITEM_INPUT_SIZE);
		for(int i = 0; i < 3; i++)
			input[i] = tg_changing ? last_predicted[client_id][i] : 0;
	}
	for(int i = 0; i < tg_items; i++)
	{
		int num = 1 + i % 8;
		int *data = (int *)snap_new_item(TG_ITEM_WORLD, i, num * 4);
		for(int k = 0; k < num; k++)
			data[k] = i * 1000 + k + tick * (k + 1);
	}
}

void mods_postsnap() {}

void mods_connected(int client_id)
{
	predicted_count[client_id] = 0;
	direct_count[client_id] = 0;
	mem_zero(last_predicted[client_id], sizeof(last_predicted[client_id]));
	dbg_msg("testgame", "connected cid=%d", client_id);
}

void mods_client_enter(int client_id) { dbg_msg("testgame", "enter cid=%d", client_id); }
void mods_client_drop(int client_id) { dbg_msg("testgame", "drop cid=%d", client_id); }

void mods_client_predicted_input(int client_id, void *input)
{
	const int *data = (const int *)input;
	predicted_count[client_id]++;
	last_predicted[client_id][0] = server_tick();
	last_predicted[client_id][1] = data[0];
	last_predicted[client_id][2] = data[1];
}

void mods_client_direct_input(int client_id, void *input) { direct_count[client_id]++; }

void mods_message(int msg_id, int client_id)
{
	dbg_msg("testgame", "message %d cid=%d", msg_id, client_id);
	if(msg_id == NETMSGTYPE_CL_STARTINFO)
	{
		const char *name = msg_unpack_string();
		if(!msg_unpack_error())
			server_setclientname(client_id, name);
		dbg_msg("testgame", "name cid=%d '%s'", client_id, server_clientname(client_id));
	}
	char text[32];
	str_format(text, sizeof(text), "echo %d", msg_id);
	msg_pack_start(NETMSGTYPE_SV_MOTD, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_string(text, 0);
	msg_pack_end();
	server_send_msg(client_id);
}

const char *mods_net_version() { return GAME_NETVERSION; }
const char *mods_version() { return GAME_VERSION; }
