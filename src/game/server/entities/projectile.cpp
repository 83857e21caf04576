/*
 * Flies a projectile along a curve and settles what it runs into. pos, direction and start_tick
 * describe the launch, not the present, and get_pos works out any later position from them. Each
 * tick tests the stretch flown since the previous one against walls and characters. A hit or a
 * spent lifespan leads to the impact effects and then to destruction.
 */
#include "projectile.h"

#include "character.h"

#include <game/collision.h>
#include <game/gamecore.h>
#include <game/server/gamecontext.h>
#include <game/server/race_character.h>

PROJECTILE::PROJECTILE(int proj_type, int proj_owner, vec2 start_pos, vec2 dir, int span, int proj_damage,
	int proj_flags, float proj_force, int impact_sound, int proj_weapon)
	: ENTITY(NETOBJTYPE_PROJECTILE)
{
	type = proj_type;
	pos = start_pos;
	direction = dir;
	lifespan = span;
	owner = proj_owner;
	flags = proj_flags;
	force = proj_force;
	damage = proj_damage;
	sound_impact = impact_sound;
	weapon = proj_weapon;
	start_tick = server_tick();
	game.world.insert_entity(this);
}

void PROJECTILE::reset()
{
	game.world.destroy_entity(this);
}

vec2 PROJECTILE::get_pos(float time)
{
	// The tuning is read on every call, so a change also shifts projectiles already in flight.
	float curvature = 0;
	float speed = 0;
	if(type == WEAPON_GRENADE)
	{
		curvature = tuning.grenade_curvature;
		speed = tuning.grenade_speed;
	}
	else if(type == WEAPON_SHOTGUN)
	{
		curvature = tuning.shotgun_curvature;
		speed = tuning.shotgun_speed;
	}
	else if(type == WEAPON_GUN)
	{
		curvature = tuning.gun_curvature;
		speed = tuning.gun_speed;
	}
	return calc_pos(pos, direction, curvature, speed, time);
}

void PROJECTILE::tick()
{
	// Testing the whole stretch keeps a fast projectile from skipping a thin wall: ten ticks after
	// firing at 50 a second it runs from 0.18 to 0.20 seconds.
	float prev_time = (server_tick() - start_tick - 1) / (float)server_tickspeed();
	float cur_time = (server_tick() - start_tick) / (float)server_tickspeed();
	vec2 prev_pos = get_pos(prev_time);
	vec2 cur_pos = get_pos(cur_time);
	lifespan--;

	// On a wall hit cur_pos becomes the impact point, so the character test does not reach behind
	// the wall.
	int collide = col_intersect_line(prev_pos, cur_pos, &cur_pos, nullptr);
	CHARACTER *owner_char = game.get_player_char(owner);
	CHARACTER *target = game.world.intersect_character(prev_pos, cur_pos, 6.0f, cur_pos, owner_char);

	/* in race projectiles fly through characters */
	bool hit_target = target && !game.controller->is_race();
	// lifespan is already lowered here and 0 still flies: a span of 2 goes to 1, 0 and ends at -1
	// in the third tick.
	if(!hit_target && !collide && lifespan >= 0)
	{
		race_grenade_teleport(weapon, cur_pos, &pos, &start_tick);
		return;
	}

	/* a bullet that merely runs out of life is silent; a grenade always sounds */
	if(lifespan >= 0 || weapon == WEAPON_GRENADE)
		game.create_sound(cur_pos, sound_impact);

	// The explosion does its own damage to characters in reach, so a direct hit on top would hurt
	// the target twice.
	if(flags & FLAG_EXPLODE)
		game.create_explosion(cur_pos, owner, weapon, false);
	else if(hit_target)
		target->take_damage(direction * max(0.001f, force), damage, owner, weapon);

	game.world.destroy_entity(this);
}

void PROJECTILE::fill_info(NETOBJ_PROJECTILE *proj)
{
	proj->x = (int)pos.x;
	proj->y = (int)pos.y;
	// The item holds ints, so the direction travels in hundredths: 0.707 becomes 70.
	proj->vel_x = (int)(direction.x * 100.0f);
	proj->vel_y = (int)(direction.y * 100.0f);
	proj->start_tick = start_tick;
	proj->type = type;
}

void PROJECTILE::snap(int snapping_client)
{
	float cur_time = (server_tick() - start_tick) / (float)server_tickspeed();
	// pos is still the launch point; clipping by it would hide a projectile that has flown into
	// view from far off.
	if(networkclipped(snapping_client, get_pos(cur_time)))
		return;
	NETOBJ_PROJECTILE *proj = (NETOBJ_PROJECTILE *)snap_new_item(NETOBJTYPE_PROJECTILE, id, sizeof(NETOBJ_PROJECTILE));
	if(proj)
		fill_info(proj);
}
