/*
 * Traces a rifle beam one straight segment at a time. The constructor evaluates the first segment
 * at once, and tick calls do_bounce again when the bounce delay has passed since eval_tick. Each
 * evaluation leaves the ends of the segment in from and pos, which snap sends together with
 * eval_tick. Negative energy marks a finished beam: it stays in the world for one more delay, and
 * the next evaluation destroys it.
 */
#include "laser.h"

#include "character.h"

#include <game/collision.h>
#include <game/gamecore.h>
#include <game/server/gamecontext.h>

LASER::LASER(vec2 start_pos, vec2 dir, float start_energy, int laser_owner)
	: ENTITY(NETOBJTYPE_LASER)
{
	pos = start_pos;
	from = start_pos;
	owner = laser_owner;
	energy = start_energy;
	direction = dir;
	bounces = 0;
	eval_tick = 0;
	do_bounce();
	game.world.insert_entity(this);
}

bool LASER::hit_character(vec2 segment_from, vec2 to)
{
	vec2 at;
	CHARACTER *owner_char = game.get_player_char(owner);
	CHARACTER *hit = game.world.intersect_character(pos, to, 0.0f, at, owner_char);
	if(!hit)
		return false;

	from = segment_from;
	pos = at;
	energy = -1;
	hit->take_damage(vec2(0, 0), (int)tuning.laser_damage, owner, WEAPON_RIFLE);
	return true;
}

void LASER::do_bounce()
{
	eval_tick = server_tick();
	if(energy < 0)
	{
		game.world.destroy_entity(this);
		return;
	}

	vec2 to = pos + direction * energy;
	// A wall hit moves `to`, so the character test below covers only the stretch up to that point.
	if(col_intersect_line(pos, to, nullptr, &to))
	{
		if(hit_character(pos, to))
			return;

		from = pos;
		pos = to;

		/* one step of a probe off the wall reflects the direction */
		vec2 probe_pos = pos;
		vec2 probe_vel = direction * 4.0f;
		move_point(&probe_pos, &probe_vel, 1.0f, nullptr);
		pos = probe_pos;
		direction = normalize(probe_vel);

		// With 800 energy, a 300 unit segment and a bounce cost of 50 leave 450.
		energy -= distance(from, pos) + (float)tuning.laser_bounce_cost;
		bounces++;
		// With a limit of 1 the first wall still reflects the beam and the second ends it.
		if(bounces > tuning.laser_bounce_num)
			energy = -1;

		game.create_sound(pos, SOUND_RIFLE_BOUNCE);
	}
	else
	{
		if(hit_character(pos, to))
			return;
		from = pos;
		pos = to;
		energy = -1;
	}
}

void LASER::reset()
{
	game.world.destroy_entity(this);
}

void LASER::tick()
{
	// The delay is in milliseconds: 150 ms at 50 ticks a second gives 7.5, so the eighth tick
	// evaluates.
	if((float)server_tick() > (float)eval_tick + (server_tickspeed() * (float)tuning.laser_bounce_delay) / 1000.0f)
		do_bounce();
}

void LASER::snap(int snapping_client)
{
	if(networkclipped(snapping_client))
		return;
	NETOBJ_LASER *obj = (NETOBJ_LASER *)snap_new_item(NETOBJTYPE_LASER, id, sizeof(NETOBJ_LASER));
	if(!obj)
		return;
	obj->x = (int)pos.x;
	obj->y = (int)pos.y;
	obj->from_x = (int)from.x;
	obj->from_y = (int)from.y;
	obj->start_tick = eval_tick;
}
