#include "playbot.h"

#include <engine/map.h>
#include <engine/packer.h>
#include <game/collision.h>
#include <game/gamecore.h>
#include <game/layers.h>

#include <cstdio>
#include <string>
#include <unistd.h>

/* The process has one collision map; the bots of a test share the
   server's map. */
static unsigned loaded_map_crc = 0;
static bool map_loaded = false;

/* how far a character's core is run on at most (the server resends every
   core at least every 3 seconds) */
static const int MAX_EXTRAPOLATION_TICKS = 50 * 10;

PLAYBOT::PLAYBOT(const char *bot_name)
{
	name = bot_name;
	input_size = sizeof(NETOBJ_PLAYER_INPUT);
	auto_enter = 0;
	input.target_x = 1;
}

void PLAYBOT::load_map()
{
	if(map_loaded && loaded_map_crc == map_crc)
		return;
	map_loaded = false;
	std::string path = std::string(P_tmpdir) + "/pellumbra-playbot-" + std::to_string(getpid()) + ".map";
	FILE *f = fopen(path.c_str(), "wb");
	if(!f)
		return;
	bool written = fwrite(map_data.data(), 1, map_data.size(), f) == map_data.size();
	fclose(f);
	DATAFILE_t *df = written ? map_open(path.c_str()) : nullptr;
	if(df)
	{
		map_set(df);
		map_loaded = layers_init() && col_init();
		loaded_map_crc = map_crc;
	}
	/* the open file keeps its data */
	unlink(path.c_str());
}

void PLAYBOT::on_ready()
{
	load_map();

	/* the game answers the start info with "ready to enter" */
	send_game(NETMSGTYPE_CL_STARTINFO, MSGFLAG_VITAL | MSGFLAG_FLUSH, [this](PACKER *p) {
		packer_add_string(p, name.c_str(), 64);
		packer_add_string(p, skin.c_str(), 64);
		packer_add_int(p, 0);
		packer_add_int(p, 0);
		packer_add_int(p, 0);
	});
}

int PLAYBOT::on_input(int *data, int tick)
{
	input_tick = tick;
	if(brain)
		brain(this);
	mem_copy(data, &input, sizeof(input));
	return sizeof(input);
}

void PLAYBOT::on_game_message(int id, UNPACKER *u)
{
	switch(id)
	{
	case NETMSGTYPE_SV_READYTOENTER:
		ready_to_enter++;
		if(state == STATE_READY)
			send_entergame();
		break;
	case NETMSGTYPE_SV_CHAT:
	{
		CHAT_LINE line;
		line.team = unpacker_get_int(u);
		line.client_id = unpacker_get_int(u);
		line.text = unpacker_get_string(u);
		if(!u->error)
			chat.push_back(line);
		break;
	}
	case NETMSGTYPE_SV_BROADCAST:
	{
		const char *text = unpacker_get_string(u);
		if(!u->error)
			broadcasts.push_back(text);
		break;
	}
	case NETMSGTYPE_SV_TUNEPARAMS:
	{
		std::vector<int> params;
		for(int i = 0; i < NETMSG_NUM_TUNEPARAMS; i++)
			params.push_back(unpacker_get_int(u));
		if(!u->error)
			tunings.push_back(params);
		break;
	}
	case NETMSGTYPE_SV_VOTE_CLEAROPTIONS:
		vote_clears++;
		vote_options.clear();
		break;
	case NETMSGTYPE_SV_VOTE_OPTION:
	{
		const char *option = unpacker_get_string(u);
		if(!u->error)
			vote_options.push_back(option);
		break;
	}
	case NETMSGTYPE_SV_VOTE_SET:
	{
		VOTE_SET set;
		set.timeout = unpacker_get_int(u);
		set.description = unpacker_get_string(u);
		set.command = unpacker_get_string(u);
		if(!u->error)
			vote_sets.push_back(set);
		break;
	}
	case NETMSGTYPE_SV_VOTE_STATUS:
	{
		VOTE_STATUS status;
		status.yes = unpacker_get_int(u);
		status.no = unpacker_get_int(u);
		status.pass = unpacker_get_int(u);
		status.total = unpacker_get_int(u);
		if(!u->error)
			vote_statuses.push_back(status);
		break;
	}
	case NETMSGTYPE_SV_KILLMSG:
	{
		NETMSG_SV_KILLMSG kill = {};
		kill.killer = unpacker_get_int(u);
		kill.victim = unpacker_get_int(u);
		kill.weapon = unpacker_get_int(u);
		kill.mode_special = unpacker_get_int(u);
		if(!u->error)
			kills.push_back(kill);
		break;
	}
	case NETMSGTYPE_SV_SOUNDGLOBAL:
	{
		int sound = unpacker_get_int(u);
		if(!u->error)
			global_sounds.push_back(sound);
		break;
	}
	default:
		break;
	}
}

void PLAYBOT::aim_at(float x, float y)
{
	const NETOBJ_CHARACTER *own = character();
	if(!own)
		return;
	input.target_x = (int)(x - own->x);
	input.target_y = (int)(y - own->y);
	if(input.target_x == 0 && input.target_y == 0)
		input.target_x = 1;
}

bool PLAYBOT::walk_to(float x, float tolerance)
{
	const NETOBJ_CHARACTER *own = character();
	if(!own)
	{
		input.direction = 0;
		return false;
	}
	float dx = x - own->x;
	if(dx > tolerance)
		input.direction = 1;
	else if(dx < -tolerance)
		input.direction = -1;
	else
	{
		input.direction = 0;
		return true;
	}
	return false;
}

void PLAYBOT::say(const char *text, int team)
{
	send_game(NETMSGTYPE_CL_SAY, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) {
		packer_add_int(p, team);
		packer_add_string(p, text, 256);
	});
}

void PLAYBOT::set_team(int team)
{
	send_game(NETMSGTYPE_CL_SETTEAM, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) { packer_add_int(p, team); });
}

void PLAYBOT::kill()
{
	send_game(NETMSGTYPE_CL_KILL, MSGFLAG_VITAL | MSGFLAG_FLUSH);
}

void PLAYBOT::call_vote(const char *type, const char *value)
{
	send_game(NETMSGTYPE_CL_CALLVOTE, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) {
		packer_add_string(p, type, 64);
		packer_add_string(p, value, 256);
	});
}

void PLAYBOT::vote(int choice)
{
	send_game(NETMSGTYPE_CL_VOTE, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) { packer_add_int(p, choice); });
}

int PLAYBOT::local_id()
{
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
	{
		const NETOBJ_PLAYER_INFO *info = (const NETOBJ_PLAYER_INFO *)find_item(NETOBJTYPE_PLAYER_INFO, i);
		if(info && info->local)
			return i;
	}
	return -1;
}

const NETOBJ_CHARACTER *PLAYBOT::character_item(int client_id)
{
	return (const NETOBJ_CHARACTER *)find_item(NETOBJTYPE_CHARACTER, client_id);
}

const NETOBJ_CHARACTER *PLAYBOT::character(int client_id)
{
	if(client_id < 0)
		client_id = local_id();
	if(client_id < 0 || client_id >= PROTOCOL_MAX_CLIENTS)
		return nullptr;
	const NETOBJ_CHARACTER *item = character_item(client_id);
	if(!item)
		return nullptr;

	SEEN_CHARACTER &s = seen[client_id];
	if(s.snap_tick == snapshot_tick() && mem_comp(&s.item, item, sizeof(*item)) == 0)
		return &s.now;
	s.snap_tick = snapshot_tick();
	s.item = *item;
	s.now = *item;
	/* tick 0: the world is paused and the core is the current one */
	int steps = snapshot_tick() - item->tick;
	if(!map_loaded || item->tick <= 0 || steps <= 0 || steps > MAX_EXTRAPOLATION_TICKS)
		return &s.now;

	WORLD_CORE world;
	if(!tunings.empty())
		mem_copy(&world.tuning, tunings.back().data(), sizeof(world.tuning));
	CHARACTER_CORE core;
	core.world = &world;
	core.read(item);
	for(int i = 0; i < steps; i++)
	{
		core.tick(false);
		core.move();
		core.quantize();
	}
	core.write(&s.now);
	s.now.tick = snapshot_tick();
	return &s.now;
}

const NETOBJ_PLAYER_INFO *PLAYBOT::player_info(int client_id)
{
	if(client_id < 0)
		client_id = local_id();
	if(client_id < 0)
		return nullptr;
	return (const NETOBJ_PLAYER_INFO *)find_item(NETOBJTYPE_PLAYER_INFO, client_id);
}

const NETOBJ_GAME *PLAYBOT::game_info()
{
	return (const NETOBJ_GAME *)find_item(NETOBJTYPE_GAME, 0);
}

const NETOBJ_FLAG *PLAYBOT::flag(int team)
{
	return (const NETOBJ_FLAG *)find_item(NETOBJTYPE_FLAG, team);
}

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
