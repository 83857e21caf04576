/*
 * Plays the game over the test client's connection. The hooks answer the handshake, hand out the
 * input record and file decoded messages into the public lists that tests read. Snapshot readers
 * look up items in the newest snapshot, and predict() runs a character's core forward from there
 * once load_collision() has set up the map. fight() and chaos() only change the input record or
 * send messages, so the bot has to be pumped between calls, as run_bots() does.
 */
#include "bot.h"

#include <stdlib.h>

#include <engine/map.h>
#include <game/collision.h>
#include <game/layers.h>

#include <unistd.h>

// The inherited auto_enter is switched off because on_message() enters the game itself once the
// server reports ready. The aim starts as (1, 0), not as a zero vector.
BOT::BOT(const char *bot_name)
{
	name = bot_name;
	auto_enter = 0;
	input.target_x = 1;
	input.target_y = 0;
}

// The lowest bit of the counter is the held state, so it moves only on a change: from 4, held
// gives 5, held again stays 5, released gives 6.
void BOT::hold_fire(bool held)
{
	if(((input.fire & 1) != 0) != held)
		input.fire++;
}

/* ---- game messages ---- */

void BOT::send_startinfo()
{
	// Fields carry no names on the wire, so the order of the add calls is the format. The same
	// holds for the other messages below.
	send_game(NETMSGTYPE_CL_STARTINFO, MSGFLAG_VITAL, [this](PACKER *p) {
		packer_add_string(p, name.c_str(), 0);
		packer_add_string(p, skin.c_str(), 0);
		packer_add_int(p, use_custom_color);
		packer_add_int(p, color_body);
		packer_add_int(p, color_feet);
	});
}

// new_name is only sent; the bot's own name stays, and a later send_startinfo() would send that
// one.
void BOT::send_changeinfo(const char *new_name)
{
	send_game(NETMSGTYPE_CL_CHANGEINFO, MSGFLAG_VITAL, [&](PACKER *p) {
		packer_add_string(p, new_name, 0);
		packer_add_string(p, skin.c_str(), 0);
		packer_add_int(p, use_custom_color);
		packer_add_int(p, color_body);
		packer_add_int(p, color_feet);
	});
}

void BOT::say(const char *text, int team)
{
	send_game(NETMSGTYPE_CL_SAY, MSGFLAG_VITAL, [&](PACKER *p) {
		packer_add_int(p, team);
		packer_add_string(p, text, 0);
	});
}

void BOT::set_team(int team)
{
	send_game(NETMSGTYPE_CL_SETTEAM, MSGFLAG_VITAL, [&](PACKER *p) { packer_add_int(p, team); });
}

void BOT::self_kill()
{
	send_game(NETMSGTYPE_CL_KILL, MSGFLAG_VITAL);
}

void BOT::emote(int emoticon)
{
	send_game(NETMSGTYPE_CL_EMOTICON, MSGFLAG_VITAL, [&](PACKER *p) { packer_add_int(p, emoticon); });
}

/* ---- hooks ---- */

void BOT::on_ready()
{
	if(auto_startinfo)
		send_startinfo();
}

// The same record goes out for any tick until something changes it. The return value is its size
// in bytes.
int BOT::on_input(int *data, int tick)
{
	mem_copy(data, &input, sizeof(input));
	return (int)sizeof(input);
}

/* Decoded once, by the protocol's unpacker, as the client game does. */
void BOT::on_game_message(int id, UNPACKER *u)
{
	NETMSG_ANY m;
	if(netmsg_unpack(id, u, &m) != 0)
	{
		bad_game_messages++;
		return;
	}
	on_message(id, m);
}

// Lists grow in arrival order and are not emptied between snapshots, except vote_options, which
// follows the server's clear. An id without a case is dropped quietly and does not count as bad.
void BOT::on_message(int id, const NETMSG_ANY &m)
{
	switch(id)
	{
	case NETMSGTYPE_SV_MOTD:
		motds.push_back(m.sv_motd.message);
		break;
	case NETMSGTYPE_SV_BROADCAST:
		broadcasts.push_back(m.sv_broadcast.message);
		break;
	case NETMSGTYPE_SV_CHAT:
		chat.push_back({m.sv_chat.team, m.sv_chat.cid, m.sv_chat.message});
		break;
	case NETMSGTYPE_SV_KILLMSG:
		kills.push_back({m.sv_killmsg.killer, m.sv_killmsg.victim, m.sv_killmsg.weapon, m.sv_killmsg.mode_special});
		break;
	case NETMSGTYPE_SV_TUNEPARAMS:
		tunings.emplace_back(m.sv_tuneparams.params, m.sv_tuneparams.params + NETMSG_NUM_TUNEPARAMS);
		break;
	case NETMSGTYPE_SV_EXTRAPROJECTILE:
		extra_projectiles += m.sv_extraprojectile.num;
		break;
	case NETMSGTYPE_SV_READYTOENTER:
		// Counted even when no ENTERGAME follows, so a test with auto_enter_game off can wait for
		// it and enter by hand.
		ready_to_enter++;
		if(auto_enter_game && state == STATE_READY)
			send_entergame();
		break;
	case NETMSGTYPE_SV_WEAPONPICKUP:
		weapon_pickups.push_back(m.sv_weaponpickup.weapon);
		break;
	case NETMSGTYPE_SV_EMOTICON:
		emoticons.push_back({m.sv_emoticon.cid, m.sv_emoticon.emoticon});
		break;
	case NETMSGTYPE_SV_VOTE_CLEAROPTIONS:
		vote_options.clear();
		break;
	case NETMSGTYPE_SV_VOTE_OPTION:
		vote_options.push_back(m.sv_vote_option.command);
		break;
	default:
		break;
	}
}

void BOT::on_snapshot()
{
	SNAPSHOT *snap = snapshot();
	if(!snap)
		return;
	for(int i = 0; i < snap->num_items; i++)
	{
		int type = snapitem_type(snapshot_get_item(snap, i));
		// The bounds match the 64 counters of items_seen; other types go uncounted.
		if(type >= 0 && type < 64)
			items_seen[type]++;
	}
}

/* ---- the newest snapshot ---- */

std::vector<std::pair<int, const int *>> BOT::items(int type)
{
	// The pairs hold pointers, not copies of the item data, so use them before the bot is pumped
	// again.
	std::vector<std::pair<int, const int *>> out;
	SNAPSHOT *snap = snapshot();
	if(!snap)
		return out;
	for(int i = 0; i < snap->num_items; i++)
	{
		SNAPSHOT_ITEM *item = snapshot_get_item(snap, i);
		if(snapitem_type(item) == type)
			out.push_back({snapitem_id(item), snapitem_data(item)});
	}
	return out;
}

int BOT::local_id()
{
	for(auto &item : items(NETOBJTYPE_PLAYER_INFO))
	{
		const NETOBJ_PLAYER_INFO *info = (const NETOBJ_PLAYER_INFO *)item.second;
		if(info->local)
			return info->cid;
	}
	return -1;
}

const NETOBJ_CHARACTER *BOT::character(int cid)
{
	return (const NETOBJ_CHARACTER *)find_item(NETOBJTYPE_CHARACTER, cid);
}

const NETOBJ_PLAYER_INFO *BOT::player_info(int cid)
{
	return (const NETOBJ_PLAYER_INFO *)find_item(NETOBJTYPE_PLAYER_INFO, cid);
}

std::string BOT::client_name(int cid)
{
	const NETOBJ_CLIENT_INFO *info = (const NETOBJ_CLIENT_INFO *)find_item(NETOBJTYPE_CLIENT_INFO, cid);
	if(!info)
		return "";
	// Six ints of four characters each, 24 bytes in all.
	char text[6 * 4];
	ints_to_str(info->name, 6, text);
	return text;
}

bool BOT::load_collision()
{
	if(!map_ok)
		return false;
	// map_open() wants a path, so the downloaded bytes pass through a temporary file. Process id
	// and object address keep bots running at the same time from sharing a name.
	char path[128];
	str_format(path, sizeof(path), "/tmp/pellumbra_bot_map_%d_%p.map", (int)getpid(), (void *)this);
	FILE_HANDLE file = io_open(path, FILE_WRITE);
	if(!file)
		return false;
	io_write(file, map_data.data(), (unsigned)map_data.size());
	io_close(file);
	DATAFILE_t *df = map_open(path);
	// Removed before the result is checked, so a failed open leaves no file behind; an open file
	// stays readable after its name is gone.
	fs_remove(path);
	if(!df)
		return false;
	// The layers and the collision are built from the current map, so this order matters.
	map_set(df);
	return layers_init() && col_init();
}

bool BOT::predict(int cid, CHARACTER_CORE *out)
{
	const NETOBJ_CHARACTER *obj = character(cid);
	if(!obj || !map_is_loaded())
		return false;
	// Shared by all calls and never filled here, so the core meets no other characters. The
	// pointer to it is cleared in the result, and a caller who wants to run the core further must
	// set a world.
	static WORLD_CORE world;
	CHARACTER_CORE core;
	core.world = &world;
	core.read(obj);
	/* tick 0: the world is paused and the item is the present core */
	if(obj->tick > 0)
	{
		// An item of tick 100 in a snapshot of tick 103 is run three times, for 100, 101 and 102.
		for(int tick = obj->tick; tick < snapshot_tick(); tick++)
		{
			core.tick(false);
			core.move();
			core.quantize();
		}
	}
	*out = core;
	out->world = nullptr;
	return true;
}

bool run_bots(const std::vector<BOT *> &bots, const std::function<bool()> &cond, int timeout_ms)
{
	// A vector of BOT pointers does not convert to one of TESTCLIENT pointers, so it is rebuilt.
	std::vector<TESTCLIENT *> clients(bots.begin(), bots.end());
	return TESTCLIENT::run_all(clients, cond, timeout_ms);
}

void run_bots_for(const std::vector<BOT *> &bots, int ms)
{
	// The condition never holds, so the run ends by the timeout.
	run_bots(bots, [] { return false; }, ms);
}

/* ---- behaviours ---- */

unsigned BOT::random()
{
	// A linear congruential step that wraps at 32 bits. The low bits of such a generator repeat
	// soonest, so eight are dropped and results stay below 2^24: seed 1 gives 4310654.
	seed = seed * 1103515245u + 12345u;
	return seed >> 8;
}

void BOT::fight()
{
	int me = local_id();
	const NETOBJ_CHARACTER *self = me >= 0 ? character(me) : nullptr;
	// Acts once per snapshot tick, however often it is called. Without an own character every call
	// makes a fresh press instead, as the counter rises to the next odd value: 4 to 5, 5 to 7.
	if(!self || snapshot_tick() == last_fight_tick)
	{
		/* dead: fire asks for the respawn */
		if(!self)
			input.fire = (input.fire + 1) | 1;
		return;
	}
	last_fight_tick = snapshot_tick();

	const NETOBJ_CHARACTER *target = nullptr;
	int best = 0;
	for(auto &item : items(NETOBJTYPE_CHARACTER))
	{
		const NETOBJ_CHARACTER *other = (const NETOBJ_CHARACTER *)item.second;
		if(item.first == me)
			continue;
		// Distance is the sum of both axes, which is enough to rank targets; on a tie the earlier
		// item stays.
		int d = abs(other->x - self->x) + abs(other->y - self->y);
		if(!target || d < best)
		{
			target = other;
			best = d;
		}
	}

	if(target)
	{
		aim(target->x - self->x, target->y - self->y);
		walk(target->x > self->x ? 1 : -1);
		/* press and release in turn: the gun fires on presses only */
		input.fire++;
		// Only for a target whose y is more than 40 smaller: with the bot at 500, 459 counts and
		// 460 does not.
		jump(target->y < self->y - 40 && random() % 4 == 0);
		hook(best < 300 && random() % 8 == 0);
	}
	else
	{
		/* nobody in sight: wander */
		if(random() % 50 == 0)
			walk((int)(random() % 3) - 1);
		aim((int)(random() % 200) - 100, (int)(random() % 200) - 100);
		hold_fire(random() % 2 == 0);
		jump(random() % 20 == 0);
	}
	if(random() % 100 == 0)
		next_weapon();
}

void BOT::chaos()
{
	// The record is filled as plain ints. About one field in four gets a wide value, with a second
	// draw shifted up to reach the top bits; the others stay within -4 to 4.
	int *raw = (int *)&input;
	for(size_t i = 0; i < sizeof(input) / sizeof(int); i++)
		raw[i] = random() % 4 == 0 ? (int)(random() ^ (random() << 16)) : (int)(random() % 9) - 4;

	if(random() % 3 != 0)
		return;
	// One id in four comes from -4 to 35, known or not; the rest are the eight ids from
	// NETMSGTYPE_CL_SAY on.
	int id = random() % 4 == 0 ? (int)(random() % 40) - 4 : NETMSGTYPE_CL_SAY + (int)(random() % 8);
	unsigned fields = random() % 7;
	send_game(id, random() % 2 ? MSGFLAG_VITAL : 0, [&](PACKER *p) {
		for(unsigned f = 0; f < fields; f++)
		{
			switch(random() % 3)
			{
			case 0:
				packer_add_int(p, random() % 2 ? (int)(random() % 20) - 3 : (int)(random() ^ (random() << 16)));
				break;
			case 1:
			{
				char text[400];
				// At most 398, which leaves room for the terminator. The characters run from 1 to
				// 255, so no early NUL cuts the text short.
				int len = (int)(random() % (sizeof(text) - 1));
				for(int i = 0; i < len; i++)
					text[i] = (char)(1 + random() % 255);
				text[len] = 0;
				packer_add_string(p, text, 0);
				break;
			}
			default:
			{
				unsigned char bytes[32];
				int len = (int)(random() % sizeof(bytes));
				for(int i = 0; i < len; i++)
					bytes[i] = (unsigned char)random();
				packer_add_raw(p, bytes, len);
				break;
			}
			}
		}
	});
}
