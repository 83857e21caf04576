/*
 * Walks the current snapshot and hands each projectile, pickup, laser and flag to the method that
 * draws it. Projectiles are computed from their starting point and the time since, lasers from the
 * current snapshot alone, while pickups and flags are blended between the previous and the current
 * snapshot. Drawing a projectile also feeds the flow grid and the trail effects, and a ninja
 * pickup adds its shine, so these methods do more than draw.
 */
#include "items.h"

#include "effects.h"
#include "flow.h"

#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/sysmsg.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/gamecore.h>

#include <cmath>

void ITEMS::on_render()
{
	int num = snap_num_items(SNAP_CURRENT);
	for(int i = 0; i < num; i++)
	{
		SNAP_ITEM item;
		const void *data = snap_get_item(SNAP_CURRENT, i, &item);
		if(!data)
			continue;
		if(item.type == NETOBJTYPE_PROJECTILE)
			render_projectile((const NETOBJ_PROJECTILE *)data, item.id);
		else if(item.type == NETOBJTYPE_PICKUP)
		{
			// Blending needs both ends, so a pickup or flag that has just appeared is not drawn
			// until the previous snapshot has it too.
			const void *prev = snap_find_item(SNAP_PREV, item.type, item.id);
			if(prev)
				render_pickup((const NETOBJ_PICKUP *)prev, (const NETOBJ_PICKUP *)data);
		}
		else if(item.type == NETOBJTYPE_LASER)
			render_laser((const NETOBJ_LASER *)data);
		else if(item.type == NETOBJTYPE_FLAG)
		{
			const void *prev = snap_find_item(SNAP_PREV, item.type, item.id);
			if(prev)
				render_flag((const NETOBJ_FLAG *)prev, (const NETOBJ_FLAG *)data);
		}
	}
}

// Keeps a weapon number taken from the snapshot inside the weapons table.
static int weapon_row(int weapon)
{
	return clamp(weapon, 0, NUM_WEAPONS - 1);
}

void ITEMS::render_projectile(const NETOBJ_PROJECTILE *current, int item_id)
{
	const TUNING_PARAMS &tuning = gameclient.tuning;
	float curvature = 0, speed = 0;
	if(current->type == WEAPON_GUN)
	{
		curvature = tuning.gun_curvature;
		speed = tuning.gun_speed;
	}
	else if(current->type == WEAPON_SHOTGUN)
	{
		curvature = tuning.shotgun_curvature;
		speed = tuning.shotgun_speed;
	}
	else if(current->type == WEAPON_GRENADE)
	{
		curvature = tuning.grenade_curvature;
		speed = tuning.grenade_speed;
	}

	// Seconds of flight at the moment being drawn: whole ticks up to the previous snapshot, plus
	// the time since. At 50 ticks a second, 10 ticks make 0.2 s.
	float t = (client_prevtick() - current->start_tick) / (float)SERVER_TICK_SPEED + client_ticktime();
	// The projectile starts later than the moment being drawn.
	if(t < 0)
		return;
	vec2 start((float)current->x, (float)current->y);
	vec2 start_vel(current->vel_x / 100.0f, current->vel_y / 100.0f);
	vec2 pos = calc_pos(start, start_vel, curvature, speed, t);
	// A second point one millisecond earlier gives the direction of flight on the curved path. vel
	// is therefore the distance covered per millisecond, which is why the flow call multiplies it
	// by 1000.
	vec2 prev = calc_pos(start, start_vel, curvature, speed, t - 0.001f);
	vec2 vel = pos - prev;

	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	select_sprite(data->weapons.id[weapon_row(current->type)].sprite_proj);
	gameclient.flow->add(pos, vel * 1000 * client_frametime(), 10);
	if(current->type == WEAPON_GRENADE)
	{
		// The velocity is reversed, so the smoke gets a direction opposite to the flight.
		gameclient.effects->smoketrail(pos, vel * -1);
		/* two turns a second, the id giving each its own phase */
		gfx_quads_setrotation(item_id + client_localtime() * (float)M_PI * 2 * 2);
	}
	else
	{
		gameclient.effects->bullettrail(pos);
		// A vector of almost no length has no usable direction, so the sprite stays unrotated.
		gfx_quads_setrotation(length(vel) > 0.00001f ? get_angle(vel) : 0);
	}
	gfx_quads_draw(pos.x, pos.y, 32, 32);
	// The rotation would otherwise carry over to quads drawn later.
	gfx_quads_setrotation(0);
	gfx_quads_end();
}

void ITEMS::render_pickup(const NETOBJ_PICKUP *prev, const NETOBJ_PICKUP *current)
{
	// Indexed by pickup type, so the order must match the PICKUP_ constants. The weapon entry is
	// not used below, since weapons take their sprite from the weapons table.
	static const int sprites[NUM_PICKUPS] = {
		SPRITE_PICKUP_HEALTH, SPRITE_PICKUP_ARMOR, SPRITE_PICKUP_WEAPON, SPRITE_PICKUP_NINJA};
	if(current->type < 0 || current->type >= NUM_PICKUPS)
		return;

	vec2 pos = mix(vec2((float)prev->x, (float)prev->y), vec2((float)current->x, (float)current->y), client_intratick());
	float size = 64;
	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	// render_laser ends with its rotation still set, so it is cleared here.
	gfx_quads_setrotation(0);
	if(current->type == PICKUP_WEAPON)
	{
		const WEAPONSPEC *wspec = &data->weapons.id[weapon_row(current->subtype)];
		select_sprite(wspec->sprite_body);
		size = (float)wspec->visual_size;
	}
	else
	{
		select_sprite(sprites[current->type]);
		if(current->type == PICKUP_NINJA)
		{
			// The shine is placed before the sprite is shifted and doubled in size, so it stays
			// centred on the pickup's real position.
			gameclient.effects->powerupshine(pos, vec2(96, 18));
			size *= 2;
			pos.x += 10;
		}
	}

	float time = client_localtime();
	// The phase depends on the position, so neighbouring pickups do not move in step: 32 units
	// apart is one radian. Each circles its place at a radius of 2.5 units, once in about 3.1
	// seconds.
	float offset = pos.y / 32 + pos.x / 32;
	pos.x += cosf(time * 2 + offset) * 2.5f;
	pos.y += sinf(time * 2 + offset) * 2.5f;
	draw_sprite(pos.x, pos.y, size);
	gfx_quads_end();
}

// Ticks become milliseconds before the division: at 50 ticks a second, 5 ticks are 100 ms, and
// with a delay of 200 ms the age is 0.5. The negated test also catches a delay that is not a
// number.
float ITEMS::laser_age(float ticks_since_start, float bounce_delay_ms)
{
	if(!(bounce_delay_ms > 0))
		return 1;
	return clamp(ticks_since_start / SERVER_TICK_SPEED * 1000 / bounce_delay_ms, 0.0f, 1.0f);
}

void ITEMS::render_laser(const NETOBJ_LASER *current)
{
	vec2 pos((float)current->x, (float)current->y);
	vec2 from((float)current->from_x, (float)current->from_y);
	vec2 dir = normalize(pos - from);
	float a = laser_age(client_tick() + client_intratick() - current->start_tick, gameclient.tuning.laser_bounce_delay);
	float ia = 1 - a;

	gfx_blend_normal();
	gfx_texture_set(-1);
	gfx_quads_begin();
	const vec4 outer(0.075f, 0.075f, 0.25f, 1.0f), inner(0.5f, 0.5f, 1.0f, 1.0f);
	// out is at right angles to the beam and is applied to both sides, so width is half the
	// thickness: the outer beam starts 14 units thick and is down to 7 at age 0.5.
	auto beam = [&](vec4 color, float width) {
		gfx_setcolor(color.r, color.g, color.b, color.a);
		vec2 out = vec2(dir.y, -dir.x) * width * ia;
		gfx_quads_draw_freeform(from.x - out.x, from.y - out.y, from.x + out.x, from.y + out.y, pos.x - out.x,
			pos.y - out.y, pos.x + out.x, pos.y + out.y);
	};
	// The lighter beam goes on top of the darker one, which leaves a dark border.
	beam(outer, 7);
	beam(inner, 5);
	gfx_quads_end();

	/* the head, still there when the beam has gone */
	gfx_texture_set(data->images[IMAGE_PARTICLES].id);
	gfx_quads_begin();
	int tick = client_tick();
	// The sprite, one of three consecutive ones, and its angle change with every tick, which makes
	// the head flicker.
	select_sprite(SPRITE_PART_SPLAT01 + tick % 3);
	gfx_quads_setrotation((float)tick);
	gfx_setcolor(outer.r, outer.g, outer.b, outer.a);
	gfx_quads_draw(pos.x, pos.y, 24, 24);
	gfx_setcolor(inner.r, inner.g, inner.b, inner.a);
	gfx_quads_draw(pos.x, pos.y, 20, 20);
	gfx_quads_end();
}

void ITEMS::render_flag(const NETOBJ_FLAG *prev, const NETOBJ_FLAG *current)
{
	const float size = 42;
	gfx_blend_normal();
	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	gfx_quads_setrotation(0);
	select_sprite(current->team == TEAM_RED ? SPRITE_FLAG_RED : SPRITE_FLAG_BLUE);

	vec2 pos = mix(vec2((float)prev->x, (float)prev->y), vec2((float)current->x, (float)current->y), client_intratick());
	/* a new carrier: jump there instead of sliding */
	if(prev->carried_by != current->carried_by)
		pos = vec2((float)current->x, (float)current->y);
	// A flag carried by the local player follows the position the client keeps for its own
	// character, so the two do not drift apart.
	const NETOBJ_PLAYER_INFO *local = gameclient.snap.local_info;
	if(local && current->carried_by == local->cid)
		pos = gameclient.local_character_pos;

	// The quad is 84 units high and its centre is raised by 31.5, so the flag's foot is 10.5 units
	// below its position.
	gfx_quads_draw(pos.x, pos.y - size * 0.75f, size, size * 2);
	gfx_quads_end();
}
