// Hostile clients against the game layer: every input is a script of game
// messages (any id, the client ones most often, with fields of random
// kinds and sizes) from players and from empty slots, raw input records,
// ticks, snapshot passes, leaves and rejoins, played on dm1 with the real
// server engine behind the hooks. Nothing may crash, leak or assert.
#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/map.h>
#include <engine/network.h>
#include <engine/packer.h>
#include <engine/server.h>
#include <engine/server/es_server.h>
#include <game/protocol.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "reader.h"

enum
{
	NUM_PLAYERS = 4,
	/* an empty slot: its messages must be ignored */
	EMPTY_SLOT = 5,
	MAX_OPS = 256,
};

static bool setup()
{
	config_set_table(CFGTABLE_SERVER);
	console_init();
	config_reset();
	config.sv_spamprotection = 0;
	net_init();
	netcommon_init();
	NET_ADDRESS bind = {};
	net_addr_from_str(&bind, "127.0.0.1");
	bind.port = 0;
	if(server_open_network(bind, MAX_CLIENTS) != 0)
		return false;
	mods_console_init();
	DATAFILE_t *df = map_open(PELLUMBRA_DATA_DIR "/maps/dm1.map");
	if(!df)
		return false;
	map_set(df);
	return true;
}

static void join(int cid)
{
	char name[MAX_CLIENT_NAME];
	str_format(name, sizeof(name), "fuzz%d", cid);
	server_slot_set_up(cid, SRVCLIENT_STATE_INGAME, name);
	server_slot_set_snap_rate(cid, SRVCLIENT_SNAPRATE_FULL);
	mods_connected(cid);
	mods_client_enter(cid);
}

static void leave(int cid)
{
	mods_client_drop(cid);
	server_slot_clear(cid);
}

static void send_message(READER *r)
{
	int cid = r->byte() % 6;
	int choice = r->byte();
	/* mostly the client messages, sometimes any id at all */
	int id = choice < 224 ? NETMSGTYPE_CL_SAY + choice % (NETMSGTYPE_CL_CALLVOTE - NETMSGTYPE_CL_SAY + 1) : r->byte() - 16;
	msg_pack_start(id, MSGFLAG_VITAL);
	int num_fields = r->byte() % 8;
	for(int f = 0; f < num_fields; f++)
	{
		int kind = r->byte() % 3;
		if(kind == 0)
			msg_pack_int(r->integer());
		else if(kind == 1)
		{
			char text[300];
			int len = r->byte();
			for(int i = 0; i < len; i++)
				text[i] = (char)r->byte();
			text[len] = 0;
			msg_pack_string(text, 0);
		}
		else
		{
			unsigned char raw[64];
			int len = r->byte() % sizeof(raw);
			for(int i = 0; i < len; i++)
				raw[i] = (unsigned char)r->byte();
			msg_pack_raw(raw, len);
		}
	}
	msg_pack_end();
	const MSG_INFO *info = msg_get_info();
	if(!info)
		return;
	unsigned char bytes[PACKER_BUFFER_SIZE];
	int size = info->size;
	/* sometimes cut short */
	if(r->byte() < 32 && size > 1)
		size = 1 + r->byte() % (size - 1);
	memcpy(bytes, info->data, size);
	int system = 0;
	int msg = msg_unpack_start(bytes, size, &system);
	if(!system && srv.run.clients[cid].state != SRVCLIENT_STATE_EMPTY)
		mods_message(msg, cid);
	else if(!system)
		mods_message(msg, EMPTY_SLOT);
}

static void send_input(READER *r)
{
	int cid = r->byte() % NUM_PLAYERS;
	int input[MAX_INPUT_SIZE] = {0};
	for(int i = 0; i < 10; i++)
		input[i] = r->byte() < 128 ? r->byte() % 5 - 2 : r->integer();
	if(srv.run.clients[cid].state == SRVCLIENT_STATE_EMPTY)
		return;
	if(r->byte() & 1)
		mods_client_predicted_input(cid, input);
	else
		mods_client_direct_input(cid, input);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool ready = setup();
	if(!ready)
		return 0;

	server_map_clear();
	snap_timeout_ids();
	mods_init();
	for(int i = 0; i < NUM_PLAYERS; i++)
		join(i);

	READER r = {data, size, 0};
	for(int op = 0; op < MAX_OPS && r.more(); op++)
	{
		switch(r.byte() % 6)
		{
		case 0:
		case 1:
			send_message(&r);
			break;
		case 2:
			send_input(&r);
			break;
		case 3:
			for(int n = r.byte() % 8; n >= 0; n--)
			{
				server_advance_tick();
				mods_tick();
			}
			break;
		case 4:
			for(int i = 0; i < MAX_CLIENTS; i++)
				server_slot_set_snap_rate(i, SRVCLIENT_SNAPRATE_FULL);
			server_do_snap();
			break;
		case 5:
		{
			int cid = r.byte() % NUM_PLAYERS;
			if(srv.run.clients[cid].state == SRVCLIENT_STATE_EMPTY)
				join(cid);
			else
				leave(cid);
			break;
		}
		}
	}

	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(srv.run.clients[i].state != SRVCLIENT_STATE_EMPTY)
			leave(i);
	}
	mods_shutdown();
	return 0;
}
