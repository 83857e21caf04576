/*
 * Adds steering and vote, sound and prediction helpers to the bot. Each input first runs the
 * brain, which reads the world through character_now() and changes the input record, and then the
 * base class copies that record out. Messages are kept here or passed on to the base.
 */
#include "playbot.h"

#include <engine/packer.h>

#include <algorithm>

void PLAYBOT::on_ready()
{
	/* prediction runs over the map the bot just downloaded */
	load_collision();
	BOT::on_ready();
}

int PLAYBOT::on_input(int *data, int tick)
{
	// Set before the brain runs, so it can read which tick it is steering for.
	input_tick = tick;
	if(brain)
		brain(this);
	return BOT::on_input(data, tick);
}

void PLAYBOT::on_message(int id, const NETMSG_ANY &m)
{
	switch(id)
	{
	case NETMSGTYPE_SV_VOTE_SET:
		vote_sets.push_back({m.sv_vote_set.timeout, m.sv_vote_set.description, m.sv_vote_set.command});
		return;
	case NETMSGTYPE_SV_VOTE_STATUS:
		vote_statuses.push_back({m.sv_vote_status.yes, m.sv_vote_status.no, m.sv_vote_status.pass, m.sv_vote_status.total});
		return;
	case NETMSGTYPE_SV_SOUNDGLOBAL:
		global_sounds.push_back(m.sv_soundglobal.soundid);
		return;
	// Counted here and still passed on, as the base empties its option list; the cases that return
	// never reach it.
	case NETMSGTYPE_SV_VOTE_CLEAROPTIONS:
		vote_clears++;
		break;
	default:
		break;
	}
	BOT::on_message(id, m);
}

void PLAYBOT::aim_at(float x, float y)
{
	const NETOBJ_CHARACTER *own = character_now();
	if(!own)
		return;
	aim((int)(x - own->x), (int)(y - own->y));
	// Less than one unit away on both axes truncates to (0, 0), so the aim falls back to the
	// right.
	if(input.target_x == 0 && input.target_y == 0)
		input.target_x = 1;
}

bool PLAYBOT::walk_to(float x, float tolerance)
{
	const NETOBJ_CHARACTER *own = character_now();
	float dx = own ? x - own->x : 0.0f;
	// The tolerance is inclusive: from 100, a goal of 108 stops with the default 8 and 109 walks
	// right. Without a character it stops too, but returns false.
	if(!own || (dx <= tolerance && dx >= -tolerance))
	{
		walk(0);
		return own != nullptr;
	}
	walk(dx > 0 ? 1 : -1);
	return false;
}

void PLAYBOT::call_vote(const char *type, const char *value)
{
	send_game(NETMSGTYPE_CL_CALLVOTE, MSGFLAG_VITAL, [&](PACKER *p) {
		packer_add_string(p, type, 0);
		packer_add_string(p, value, 0);
	});
}

void PLAYBOT::vote(int choice)
{
	send_game(NETMSGTYPE_CL_VOTE, MSGFLAG_VITAL, [&](PACKER *p) { packer_add_int(p, choice); });
}

const NETOBJ_CHARACTER *PLAYBOT::character_now(int client_id)
{
	if(client_id < 0)
		client_id = local_id();
	// The id indexes now[], and local_id() may have given -1.
	if(client_id < 0 || client_id >= PROTOCOL_MAX_CLIENTS)
		return nullptr;
	const NETOBJ_CHARACTER *item = character(client_id);
	CHARACTER_CORE core;
	// When prediction is not possible the raw item is returned, still at its own tick.
	if(!item || !predict(client_id, &core))
		return item;
	// Copied whole first, so fields the core does not write keep the snapshot's values. The slot
	// is reused by the next call for the same client.
	now[client_id] = *item;
	core.write(&now[client_id]);
	now[client_id].tick = snapshot_tick();
	return &now[client_id];
}

const NETOBJ_GAME *PLAYBOT::game_info()
{
	return (const NETOBJ_GAME *)find_item(NETOBJTYPE_GAME, 0);
}

const NETOBJ_FLAG *PLAYBOT::flag(int team)
{
	return (const NETOBJ_FLAG *)find_item(NETOBJTYPE_FLAG, team);
}

// Pass the last result plus one as from to find the next match.
int PLAYBOT::find_chat(const char *text, size_t from) const
{
	for(size_t i = from; i < chat.size(); i++)
	{
		if(chat[i].text.find(text) != std::string::npos)
			return (int)i;
	}
	return -1;
}

bool PLAYBOT::has_broadcast(const char *text) const
{
	for(const std::string &b : broadcasts)
	{
		if(b.find(text) != std::string::npos)
			return true;
	}
	return false;
}

bool PLAYBOT::heard(int sound) const
{
	return std::find(global_sounds.begin(), global_sounds.end(), sound) != global_sounds.end();
}
