/*
 * Keeps a flag's position and state: it starts at its stand, goes back there on reset(), and
 * snap() reports where it is and who carries it.
 */
#include "flag.h"

#include "character.h"

#include <game/protocol.h>
#include <game/server/gamecontext.h>
#include <game/server/player.h>

#include <engine/server.h>

FLAG::FLAG(int flag_team, vec2 stand) :
	ENTITY(NETOBJTYPE_FLAG)
{
	team = flag_team;
	stand_pos = stand;
	proximity_radius = PHYS_SIZE;
	reset();
	game.world.insert_entity(this);
}

void FLAG::reset()
{
	carrying_character = nullptr;
	at_stand = true;
	pos = stand_pos;
	vel = vec2(0, 0);
	grab_tick = 0;
}

void FLAG::snap(int snapping_client)
{
	NETOBJ_FLAG *flag = (NETOBJ_FLAG *)snap_new_item(NETOBJTYPE_FLAG, team, sizeof(NETOBJ_FLAG));
	if(!flag)
		return;
	flag->x = (int)pos.x;
	flag->y = (int)pos.y;
	flag->team = team;
	// at_stand takes precedence over a carrier, and a carrier without a player is reported as a
	// free flag.
	if(at_stand)
		flag->carried_by = FLAG_ATSTAND;
	else if(carrying_character && carrying_character->player)
		flag->carried_by = carrying_character->player->client_id;
	else
		flag->carried_by = FLAG_FREE;
}
