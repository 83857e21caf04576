/*
 * Carries a client from the wish to spawn through a character's life to its death and the next
 * spawn. respawn(), the fire button and a timeout only set the spawning flag; tick() acts on it
 * once respawn_tick is reached, and try_respawn() creates the character if a spot is free. The
 * player owns that character: get_character() hides a dead one until tick() deletes it, while a
 * team change or a disconnect kills and deletes it at once.
 */
#include "player.h"

#include "clientpool.h"
#include "entities/character.h"
#include "gamecontext.h"

#include <base/system.h>
#include <engine/server.h>

#include <new>

static CLIENT_POOL<PLAYER> pool;

void *PLAYER::operator new(size_t size, int client_id)
{
	return pool.take(size, client_id);
}

void PLAYER::operator delete(void *block)
{
	pool.give_back(block);
}

void PLAYER::operator delete(void *block, int client_id)
{
	operator delete(block);
}

PLAYER::PLAYER(int cid)
{
	// With the current tick as the limit, a new player may spawn without waiting.
	respawn_tick = server_tick();
	character = nullptr;
	client_id = cid;
	view_pos = vec2(0, 0);
}

PLAYER::~PLAYER()
{
	delete character;
	character = nullptr;
}

CHARACTER *PLAYER::get_character()
{
	if(character && character->is_alive())
		return character;
	return nullptr;
}

void PLAYER::tick()
{
	server_setclientscore(client_id, score);

	CLIENT_INFO info;
	if(server_getclientinfo(client_id, &info))
	{
		latency.accum_min = min(latency.accum_min, info.latency);
		latency.accum_max = max(latency.accum_max, info.latency);
	}
	if(server_tick() % server_tickspeed() == 0)
	{
		// Once a second the extremes of the past second are published and collection starts over.
		// Samples of 40, 55 and 48 give 40 and 55, which snap() sends as latency 40 and flux 15.
		// The minimum restarts at 1000, so it never reads higher than that.
		latency.min = latency.accum_min;
		latency.max = latency.accum_max;
		latency.accum_min = 1000;
		latency.accum_max = 0;
	}

	// Three seconds after die_tick the spawn is requested without a key press: at 50 ticks a
	// second, a death at tick 1000 leads to a request from tick 1150. The team is not tested here,
	// so for spectators can_spawn() decides.
	if(!character && server_tick() >= die_tick + server_tickspeed() * 3)
		spawning = true;

	if(character)
	{
		// The view follows a living character and stays at its last position after death. A tick
		// that deletes a dead character skips the spawn branch, so a new one comes on the next
		// tick at the earliest.
		if(character->is_alive())
			view_pos = character->pos;
		else
		{
			delete character;
			character = nullptr;
		}
	}
	else if(spawning && server_tick() >= respawn_tick)
		try_respawn();
}

void PLAYER::snap(int snapping_client)
{
	NETOBJ_CLIENT_INFO *info = (NETOBJ_CLIENT_INFO *)snap_new_item(NETOBJTYPE_CLIENT_INFO, client_id, sizeof(NETOBJ_CLIENT_INFO));
	if(!info)
		return;
	str_to_ints(info->name, 6, server_clientname(client_id));
	str_to_ints(info->skin, 6, skin_name);
	info->use_custom_color = use_custom_color;
	info->color_body = color_body;
	info->color_feet = color_feet;

	NETOBJ_PLAYER_INFO *player_info = (NETOBJ_PLAYER_INFO *)snap_new_item(NETOBJTYPE_PLAYER_INFO, client_id, sizeof(NETOBJ_PLAYER_INFO));
	if(!player_info)
		return;
	player_info->local = snapping_client == client_id ? 1 : 0;
	player_info->cid = client_id;
	player_info->team = team;
	player_info->score = score;
	player_info->latency = latency.min;
	player_info->latency_flux = latency.max - latency.min;
}

void PLAYER::on_disconnect()
{
	kill_character(WEAPON_GAME);

	char buf[512];
	str_format(buf, sizeof(buf), "%s has left the game", server_clientname(client_id));
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, buf);
	dbg_msg("game", "leave player='%d:%s'", client_id, server_clientname(client_id));
}

void PLAYER::on_predicted_input(NETOBJ_PLAYER_INPUT *input)
{
	CHARACTER *chr = get_character();
	if(chr)
		chr->on_predicted_input(input);
}

void PLAYER::on_direct_input(NETOBJ_PLAYER_INPUT *input)
{
	CHARACTER *chr = get_character();
	if(chr)
	{
		// A living character takes the whole input, so the fire button asks for a spawn only while
		// there is none.
		chr->on_direct_input(input);
		return;
	}

	/* the fire button asks for the spawn; spectators look around freely */
	if(team >= 0 && (input->fire & 1))
		spawning = true;
	if(team == TEAM_SPECTATORS)
	{
		/* far beyond any map, but the view must still truncate to ints
		   where events and the position log use it */
		const float limit = 1e9f;
		view_pos = vec2(clamp((float)input->target_x, -limit, limit), clamp((float)input->target_y, -limit, limit));
	}
}

void PLAYER::kill_character(int weapon)
{
	if(!character)
		return;
	character->die(client_id, weapon);
	delete character;
	character = nullptr;
}

void PLAYER::respawn()
{
	if(team >= 0)
		spawning = true;
}

void PLAYER::set_team(int new_team)
{
	// Clamped before the comparison, so a request that ends up as the current team changes nothing
	// and announces nothing.
	new_team = game.controller->clampteam(new_team);
	if(team == new_team)
		return;

	char buf[512];
	str_format(buf, sizeof(buf), "%s joined the %s", server_clientname(client_id), game.controller->get_team_name(new_team));
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, buf);

	// The character dies while team still holds the old value, so its death is handled under the
	// old team.
	kill_character(WEAPON_GAME);
	team = new_team;
	// In race the score stands for the best time and survives a team change.
	if(!game.controller->is_race())
		score = 0;
	dbg_msg("game", "team_join player='%d:%s' team=%d", client_id, server_clientname(client_id), team);

	game.controller->on_player_info_change(this);
}

void PLAYER::try_respawn()
{
	vec2 spawn_pos = vec2(100.0f, -60.0f);
	// On refusal the spawning flag stays set, so tick() tries again on the next tick.
	if(!game.controller->can_spawn(this, &spawn_pos))
		return;

	/* the spot is taken; race lets characters spawn on top of each other */
	ENTITY *ents[2] = {nullptr};
	int num = game.world.find_entities(spawn_pos, 64, ents, 2, NETOBJTYPE_CHARACTER);
	if(num > 0 && !game.controller->is_race())
		return;

	spawning = false;
	// The pointer is overwritten, so no character may be left at this point; tick() calls this
	// only when it is null.
	character = new(client_id) CHARACTER();
	character->spawn(this, spawn_pos, team);
	game.create_playerspawn(spawn_pos);
}
