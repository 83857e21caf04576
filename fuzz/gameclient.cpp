// A hostile server against the game client: every input is a script of
// snapshots (well-formed containers whose items have any type, id, size
// and contents) shown one after the other, predictions up to any tick and
// game messages of any id with fields of random kinds, played on dm1 with
// the real client engine's snapshot access behind the game. Nothing may
// crash, leak or assert.
#include <base/system.h>
#include <engine/client.h>
#include <engine/client/ec_client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/map.h>
#include <engine/packer.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/protocol.h>

#include "game/client/snapfeed.h"
#include "reader.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum
{
	MAX_OPS = 64,
	MAX_ITEMS = 48,
};

/* mostly small values near what a server sends, sometimes anything */
static int field(READER *r)
{
	return r->byte() < 160 ? r->byte() % 40 - 4 : r->integer();
}

static void show_snapshot(READER *r, int tick)
{
	SNAPFEED feed;
	const int num = r->byte() % MAX_ITEMS;
	for(int i = 0; i < num; i++)
	{
		/* the game's types most often, sometimes any */
		const int kind = r->byte();
		const int type = kind < 224 ? kind % NUM_NETOBJTYPES : kind - 200;
		const int id = r->byte() < 200 ? r->byte() % 18 : r->integer() & 0xffff;
		int size = type > 0 && type < NUM_NETOBJTYPES ? netobj_get_size(type) : 16;
		if(r->byte() < 16)
			size = (r->byte() % 32) * 4;
		int *data = (int *)feed.add(type & 0xffff, id, size);
		for(int f = 0; f < size / 4; f++)
			data[f] = field(r);
	}
	feed.show(tick);
}

static void send_message(READER *r)
{
	int id = r->byte() % (NUM_NETMSGTYPES + 3);
	/* entering the game starts the connection's snapshots over and sends:
	   the engine's part, not the game's */
	if(id == NETMSGTYPE_SV_READYTOENTER)
		id = NETMSGTYPE_SV_TUNEPARAMS;
	msg_pack_start(id, MSGFLAG_VITAL);
	const int num_fields = r->byte() % (id == NETMSGTYPE_SV_TUNEPARAMS ? 40 : 8);
	for(int f = 0; f < num_fields; f++)
	{
		if(r->byte() < 200)
			msg_pack_int(field(r));
		else
		{
			char text[300];
			const int len = r->byte();
			for(int i = 0; i < len; i++)
				text[i] = (char)r->byte();
			text[len] = 0;
			msg_pack_string(text, 0);
		}
	}
	msg_pack_end();
	const MSG_INFO *info = msg_get_info();
	if(!info)
		return;
	unsigned char bytes[PACKER_BUFFER_SIZE];
	memcpy(bytes, info->data, info->size);
	int system = 0;
	const int msg = msg_unpack_start(bytes, info->size, &system);
	if(!system)
		gameclient.on_message(msg);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool ready = snapfeed_setup(PELLUMBRA_DATA_DIR "/maps/dm1.map");
	if(!ready)
		return 0;

	cls_reset();
	clc_reset();
	cls.state = CLIENTSTATE_ONLINE;
	gameclient.on_reset();
	gameclient.tuning = TUNING_PARAMS();
	SNAPFEED::forget_inputs();

	READER r = {data, size, 0};
	int tick = 1 + r.byte();
	for(int op = 0; op < MAX_OPS && r.more(); op++)
	{
		switch(r.byte() % 4)
		{
		case 0:
		case 1:
			tick += 1 + r.byte() % 3;
			show_snapshot(&r, tick);
			break;
		case 2:
		{
			NETOBJ_PLAYER_INPUT input;
			int *ints = (int *)&input;
			for(int i = 0; i < (int)(sizeof(input) / sizeof(int)); i++)
				ints[i] = field(&r);
			SNAPFEED::sent_input(tick + 1 + r.byte() % 20, input);
			clc.current_predtick = tick + 1 + r.byte() % 60;
			gameclient.on_predict();
			gameclient.update_local_character_pos();
			break;
		}
		default:
			send_message(&r);
			break;
		}
	}
	clc_reset();
	return 0;
}
