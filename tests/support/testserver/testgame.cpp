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
 *
 * With tg_hostile 1 it plays a server the game client must not trust: the
 * start info is answered with ready-to-enter, entering brings game
 * messages out of their ranges, and every snapshot holds, beside a valid
 * local player, net objects with ids, teams, flags and sounds out of range
 * (hostile_snap).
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
static int tg_hostile = 0;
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
static void con_hostile(CONSOLE_ARGS *args, void *user) { tg_hostile = console_arg_int(args, 0); }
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
	{"tg_hostile", "i", CFGFLAG_SERVER, con_hostile, nullptr, "", nullptr},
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
	/* sizes that travel in no delta: the game client knows the net objects'
	   and not the tests' own, so a hostile world holds only net objects */
	for(int type = 0; type < NUM_NETOBJTYPES; type++)
		snap_set_staticsize(type, netobj_get_size(type));
	if(!tg_hostile)
	{
		snap_set_staticsize(TG_ITEM_OWN, TG_ITEM_OWN_SIZE);
		snap_set_staticsize(TG_ITEM_INPUT, TG_ITEM_INPUT_SIZE);
	}
	server_setbrowseinfo("test", 50);
	dbg_msg("testgame", "init");
}

void mods_shutdown() { dbg_msg("testgame", "shutdown"); }
void mods_tick() {}
void mods_presnap() {}

/* The player of client c, valid but for a name with control characters,
   a special skin and a character far behind the snapshot; then items no
   correct server sends. */
static void hostile_snap(int c)
{
	NETOBJ_PLAYER_INFO *info = (NETOBJ_PLAYER_INFO *)snap_new_item(NETOBJTYPE_PLAYER_INFO, c, sizeof(NETOBJ_PLAYER_INFO));
	info->local = 1;
	info->cid = c;
	NETOBJ_CLIENT_INFO *client = (NETOBJ_CLIENT_INFO *)snap_new_item(NETOBJTYPE_CLIENT_INFO, c, sizeof(NETOBJ_CLIENT_INFO));
	str_to_ints(client->name, 6, "evil\x01\nname");
	str_to_ints(client->skin, 6, "xmas");
	NETOBJ_CHARACTER *chr = (NETOBJ_CHARACTER *)snap_new_item(NETOBJTYPE_CHARACTER, c, sizeof(NETOBJ_CHARACTER));
	chr->tick = server_tick() - 5000;
	chr->x = 1000;
	chr->y = 600;
	chr->hooked_player = -1;

	NETOBJ_PLAYER_INFO *far = (NETOBJ_PLAYER_INFO *)snap_new_item(NETOBJTYPE_PLAYER_INFO, 3, sizeof(NETOBJ_PLAYER_INFO));
	far->cid = 12;
	far->team = 9;
	snap_new_item(NETOBJTYPE_CLIENT_INFO, 20, sizeof(NETOBJ_CLIENT_INFO));
	NETOBJ_CHARACTER *hooking = (NETOBJ_CHARACTER *)snap_new_item(NETOBJTYPE_CHARACTER, 5, sizeof(NETOBJ_CHARACTER));
	hooking->hooked_player = 99;
	snap_new_item(NETOBJTYPE_FLAG, 7, sizeof(NETOBJ_FLAG));
	((NETOBJ_GAME *)snap_new_item(NETOBJTYPE_GAME, 0, sizeof(NETOBJ_GAME)))->flags = 9999;
	((NETOBJ_SOUNDWORLD *)snap_new_item(NETOBJTYPE_SOUNDWORLD, 0, sizeof(NETOBJ_SOUNDWORLD)))->soundid = 999;
	((NETOBJ_DEATH *)snap_new_item(NETOBJTYPE_DEATH, 1, sizeof(NETOBJ_DEATH)))->cid = -3;
}

/* Game messages with fields out of their ranges, or cut short. */
static void hostile_messages(int c)
{
	msg_pack_start(NETMSGTYPE_SV_EMOTICON, MSGFLAG_VITAL);
	msg_pack_int(40);
	msg_pack_int(2);
	msg_pack_end();
	server_send_msg(c);
	msg_pack_start(NETMSGTYPE_SV_SOUNDGLOBAL, MSGFLAG_VITAL);
	msg_pack_int(999);
	msg_pack_end();
	server_send_msg(c);
	msg_pack_start(NETMSGTYPE_SV_TUNEPARAMS, MSGFLAG_VITAL);
	for(int i = 0; i < 10; i++)
		msg_pack_int(1);
	msg_pack_end();
	server_send_msg(c);
	msg_pack_start(NUM_NETMSGTYPES + 40, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_end();
	server_send_msg(c);
}

void mods_snap(int client_id)
{
	if(tg_hostile)
	{
		if(client_id >= 0)
			hostile_snap(client_id);
		return;
	}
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

void mods_client_enter(int client_id)
{
	dbg_msg("testgame", "enter cid=%d", client_id);
	if(tg_hostile)
		hostile_messages(client_id);
}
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
	if(tg_hostile && msg_id == NETMSGTYPE_CL_STARTINFO)
	{
		msg_pack_start(NETMSGTYPE_SV_READYTOENTER, MSGFLAG_VITAL | MSGFLAG_FLUSH);
		msg_pack_end();
		server_send_msg(client_id);
		return;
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
