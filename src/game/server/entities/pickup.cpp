/*
 * Runs the life cycle of a map item around spawn_tick. While that is -1 the item is present: snap
 * shows it and tick looks for a living character close by. give_to applies the effect and reports
 * the respawn time, or -1 when the character had no use for the item, which then stays. A
 * successful take stores a later tick, and the item is hidden until tick clears it.
 */
#include "pickup.h"

#include "character.h"

#include <base/system.h>
#include <engine/config.h>
#include <game/content.h>
#include <game/server/gamecontext.h>

PICKUP::PICKUP(int pickup_type, int pickup_subtype)
	: ENTITY(NETOBJTYPE_PICKUP)
{
	type = pickup_type;
	subtype = pickup_subtype;
	spawn_tick = -1;
	proximity_radius = RADIUS;
	// reset looks up the spawn delay by type, so type has to be set before this call.
	reset();
	game.world.insert_entity(this);
}

void PICKUP::reset()
{
	int delay = type >= 0 && type < NUM_PICKUPS ? data->pickups[type].spawndelay : 0;
	if(delay > 0)
		spawn_tick = server_tick() + server_tickspeed() * delay;
	else
		spawn_tick = -1;
}

int PICKUP::give_to(CHARACTER *chr)
{
	int respawn = type >= 0 && type < NUM_PICKUPS ? data->pickups[type].respawntime : -1;
	switch(type)
	{
	case PICKUP_HEALTH:
		if(!chr->increase_health(1))
			return -1;
		game.create_sound(pos, SOUND_PICKUP_HEALTH);
		return respawn;

	case PICKUP_ARMOR:
		if(!chr->increase_armor(1))
			return -1;
		game.create_sound(pos, SOUND_PICKUP_ARMOR);
		return respawn;

	case PICKUP_WEAPON:
	{
		if(subtype < 0 || subtype >= NUM_WEAPONS)
			return -1;
		CHARACTER::WEAPONSTAT &weapon = chr->weapons[subtype];
		int max_ammo = data->weapons.id[subtype].maxammo;
		// Only a weapon that is both owned and full is refused; an owned one with room for ammo is
		// topped up.
		if(weapon.got && weapon.ammo >= max_ammo)
			return -1;
		weapon.got = true;
		// With a maximum of 10 and 3 rounds left, 13 is cut to 10.
		weapon.ammo = min(max_ammo, weapon.ammo + 10);
		if(subtype == WEAPON_GRENADE)
			game.create_sound(pos, SOUND_PICKUP_GRENADE);
		else if(subtype == WEAPON_SHOTGUN || subtype == WEAPON_RIFLE)
			game.create_sound(pos, SOUND_PICKUP_SHOTGUN);
		if(chr->player)
			game.send_weapon_pickup(chr->player->client_id, subtype);
		return respawn;
	}

	case PICKUP_NINJA:
	{
		chr->ninja.activation_tick = server_tick();
		chr->weapons[WEAPON_NINJA].got = true;
		chr->weapons[WEAPON_NINJA].ammo = -1;
		chr->last_weapon = chr->active_weapon;
		chr->active_weapon = WEAPON_NINJA;
		game.create_sound(pos, SOUND_PICKUP_NINJA);

		/* everyone else looks surprised, the taker angry */
		ENTITY *ents[64];
		int num = game.world.find_entities(pos, 1000000.0f, ents, 64, NETOBJTYPE_CHARACTER);
		for(int i = 0; i < num; i++)
		{
			if(ents[i] != chr)
				((CHARACTER *)ents[i])->set_emote(EMOTE_SURPRISE, server_tick() + server_tickspeed());
		}
		// 1200 ms in ticks, 60 at 50 ticks a second; multiplying before the integer division keeps
		// the fraction of a second.
		chr->set_emote(EMOTE_ANGRY, server_tick() + 1200 * server_tickspeed() / 1000);
		return respawn;
	}
	}
	return -1;
}

void PICKUP::tick()
{
	if(spawn_tick > 0)
	{
		if(server_tick() <= spawn_tick)
			return;
		// There is no return here, so a character already standing on the spot can take the item
		// in the tick it reappears.
		spawn_tick = -1;
		if(type == PICKUP_WEAPON)
			game.create_sound(pos, SOUND_WEAPON_SPAWN);
	}

	CHARACTER *chr = game.world.closest_character(pos, 20.0f, nullptr);
	if(!chr || !chr->is_alive())
		return;

	int respawn = give_to(chr);
	// Zero counts as taken too: the item then returns on the next tick.
	if(respawn < 0)
		return;

	int client_id = chr->client_id();
	dbg_msg("game", "pickup player='%d:%s' item=%d/%d", client_id, server_clientname(client_id), type, subtype);
	int mult = game.controller->is_race() ? config.sv_pickup_respawn : 1;
	// 15 seconds at 50 ticks a second make 750 ticks; a race setting of 2 doubles that to 1500.
	spawn_tick = server_tick() + server_tickspeed() * respawn * mult;
}

void PICKUP::snap(int snapping_client)
{
	if(spawn_tick != -1)
		return;
	NETOBJ_PICKUP *obj = (NETOBJ_PICKUP *)snap_new_item(NETOBJTYPE_PICKUP, id, sizeof(NETOBJ_PICKUP));
	if(!obj)
		return;
	obj->x = (int)pos.x;
	obj->y = (int)pos.y;
	obj->type = type;
	obj->subtype = subtype;
}
