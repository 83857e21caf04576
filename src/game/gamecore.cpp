/*
 * Advances a character by one simulation step and converts its state to and from network form.
 * tick turns input, gravity, the hook and nearby characters into a new velocity, and move then
 * carries the body through the map with it. Characters find each other through the shared world,
 * so one character's tick can change the velocity of another. write and read turn the state into
 * whole numbers and back, and quantize runs both so that local state has the same rounding as
 * state that was sent. The free functions at the end move boxes and points against the map and
 * compute curved paths.
 */
#include "gamecore.h"

#include <game/collision.h>

#include <cmath>

enum
{
	/* sub-steps of move_box: |vel| is at most 6000 after the core's cap */
	MOVE_BOX_MAX_STEPS = 6000,
};

static const float SPEED_CAP = 6000.0f;

WORLD_CORE::WORLD_CORE()
{
	// A null slot means no character; the loops over the slots skip it.
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
		characters[i] = 0;
}

CHARACTER_CORE::CHARACTER_CORE()
{
	// world has to be set before tick or move, which read the tuning through it without a check.
	world = 0;
	direction = 0;
	angle = 0;
	input = NETOBJ_PLAYER_INPUT();
	reset();
}

// Clears motion, hook, jump and event state but leaves world, input, direction and angle as they
// are.
void CHARACTER_CORE::reset()
{
	pos = vec2(0, 0);
	vel = vec2(0, 0);
	hook_pos = vec2(0, 0);
	hook_dir = vec2(0, 0);
	hook_tick = 0;
	hook_state = HOOK_STATE_IDLE;
	hooked_player = -1;
	jumped = 0;
	triggered_events = 0;
}

/* a snapshot may carry any hooked_player: only 0..15 name a character */
CHARACTER_CORE *CHARACTER_CORE::character(int client_id) const
{
	if(!client_id_valid(client_id))
		return 0;
	return world->characters[client_id];
}

// Ends in RETRACTED, not IDLE. tick_input launches only from IDLE, and it returns there when the
// hook key is let go, so holding the key does not fire again.
void CHARACTER_CORE::release_hook()
{
	hooked_player = -1;
	hook_state = HOOK_STATE_RETRACTED;
	hook_pos = pos;
}

void CHARACTER_CORE::tick_input(bool grounded, vec2 target_direction)
{
	const TUNING_PARAMS &tuning = world->tuning;
	direction = input.direction;

	/* no division when x is 0, so the result is not exactly +-pi/2 */
	float a;
	if(input.target_x == 0)
		a = (float)atan((double)(float)input.target_y);
	else
		a = (float)atan((double)((float)input.target_y / (float)input.target_x));
	// atan covers only the right half circle, so targets on the left are turned by pi. For (-100,
	// 0) a becomes 3.1415927 and angle, in 1/256 radian, 804.
	if(input.target_x < 0)
		a = a + 3.1415927f;
	angle = (int)(a * 256.0f);

	if(input.jump)
	{
		// JUMPED_KEY_USED stays set until the key is released, so one press gives one jump. The
		// air jump also sets JUMPED_AIR_SPENT, which tick clears on the ground. Both jumps replace
		// vel.y, and negative y is up.
		if(!(jumped & JUMPED_KEY_USED))
		{
			if(grounded)
			{
				triggered_events |= CORE_EVENT_GROUND_JUMP;
				vel.y = -tuning.ground_jump_impulse;
				jumped |= JUMPED_KEY_USED;
			}
			else if(!(jumped & JUMPED_AIR_SPENT))
			{
				triggered_events |= CORE_EVENT_AIR_JUMP;
				vel.y = -tuning.air_jump_impulse;
				jumped |= JUMPED_KEY_USED | JUMPED_AIR_SPENT;
			}
		}
	}
	else
		jumped &= ~JUMPED_KEY_USED;

	if(input.hook)
	{
		if(hook_state == HOOK_STATE_IDLE)
		{
			hook_state = HOOK_STATE_FLYING;
			// Starts one and a half body sizes from the centre along the aim. tick runs the flight
			// step after the input, so the hook already flies in the tick it is launched.
			hook_pos = pos + (target_direction * phys_size) * 1.5f;
			hook_dir = target_direction;
			hooked_player = -1;
			hook_tick = 0;
			triggered_events |= CORE_EVENT_HOOK_LAUNCH;
		}
	}
	else
	{
		// Letting go of the key drops the hook at once, whatever state it is in.
		hooked_player = -1;
		hook_state = HOOK_STATE_IDLE;
		hook_pos = pos;
	}
}

void CHARACTER_CORE::tick_hook_flight()
{
	const TUNING_PARAMS &tuning = world->tuning;
	vec2 new_pos = hook_pos + hook_dir * (float)tuning.hook_fire_speed;

	/* the hook does not move in the tick it reaches full length */
	if(distance(pos, new_pos) > tuning.hook_length)
	{
		hook_state = HOOK_STATE_RETRACTING;
		new_pos = pos + normalize(new_pos - pos) * (float)tuning.hook_length;
	}

	bool going_to_hit_ground = false;
	bool going_to_retract = false;
	// new_pos is also the output, so the player search below uses the end point reported for the
	// line and not the full step.
	int hit = col_intersect_line(hook_pos, new_pos, &new_pos, 0);
	if(hit)
	{
		if(hit & COL_NOHOOK)
			going_to_retract = true;
		else
			going_to_hit_ground = true;
	}

	// This search does not look at hook_state, so a player can still be caught in the tick in
	// which the hook reached full length.
	if(tuning.player_hooking != 0.0f)
	{
		float best = 0.0f;
		for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
		{
			CHARACTER_CORE *other = world->characters[i];
			if(!other || other == this)
				continue;
			vec2 closest = closest_point_on_line(hook_pos, new_pos, other->pos);
			if(distance(other->pos, closest) < phys_size + 2.0f)
			{
				// Among several players in reach, the one nearest to the hook's position before
				// this step wins. The first is taken because the launch set hooked_player to -1.
				if(hooked_player == -1 || distance(hook_pos, other->pos) < best)
				{
					triggered_events |= CORE_EVENT_HOOK_ATTACH_PLAYER;
					hook_state = HOOK_STATE_GRABBED;
					hooked_player = i;
					best = distance(hook_pos, other->pos);
				}
			}
		}
	}

	// Skipped when a player was grabbed, so players win over walls; tick_hook_grabbed then places
	// the hook on the player in the same tick.
	if(hook_state == HOOK_STATE_FLYING)
	{
		if(going_to_hit_ground)
		{
			triggered_events |= CORE_EVENT_HOOK_ATTACH_GROUND;
			hook_state = HOOK_STATE_GRABBED;
		}
		else if(going_to_retract)
		{
			triggered_events |= CORE_EVENT_HOOK_HIT_NOHOOK;
			hook_state = HOOK_STATE_RETRACTING;
		}
		hook_pos = new_pos;
	}
}

void CHARACTER_CORE::tick_hook_grabbed()
{
	const TUNING_PARAMS &tuning = world->tuning;
	if(hooked_player != -1)
	{
		CHARACTER_CORE *other = character(hooked_player);
		if(other)
			hook_pos = other->pos;
		else
			release_hook();
	}

	// Pulls towards a point on the map only; hooked players are handled in tick_players. After
	// release_hook the hook lies at pos, so the distance is 0 and there is no pull.
	if(hooked_player == -1 && distance(hook_pos, pos) > 46.0f)
	{
		vec2 hook_vel = normalize(hook_pos - pos) * (float)tuning.hook_drag_accel;
		/* pulling down is weaker than up, and steering along the pull helps */
		if(hook_vel.y > 0)
			hook_vel.y *= 0.3f;
		if((hook_vel.x < 0 && direction < 0) || (hook_vel.x > 0 && direction > 0))
			hook_vel.x *= 0.95f;
		else
			hook_vel.x *= 0.75f;

		vec2 new_vel = vel + hook_vel;
		/* the hook may only add speed up to hook_drag_speed, never cap it */
		if(length(new_vel) < tuning.hook_drag_speed || length(new_vel) < length(vel))
			vel = new_vel;
	}

	hook_tick++;

	// Only a hold on a player runs out, once hook_tick exceeds CORE_HOOK_HOLD_TICKS. A hook in the
	// ground holds until the key is released.
	if(hooked_player != -1 && (hook_tick > CORE_HOOK_HOLD_TICKS || !character(hooked_player)))
		release_hook();
}

void CHARACTER_CORE::tick_players()
{
	const TUNING_PARAMS &tuning = world->tuning;
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
	{
		CHARACTER_CORE *other = world->characters[i];
		if(!other || other == this)
			continue;

		float d = distance(pos, other->pos);
		vec2 dir = normalize(pos - other->pos);

		// The lower bound leaves out centres that nearly coincide, where dir says little. If
		// phys_size were 28 and d 30, the limit would be 35 and the push a 40.6 - 30 = 10.6.
		if(d < phys_size * 1.25f && d > 1.0f)
		{
			float a = phys_size * 1.45f - d;
			/* a resting character has no direction: count it as across */
			float cosine = (vel.x == 0.0f && vel.y == 0.0f) ? 0.0f : dot(normalize(vel), dir);
			// Maps the cosine to a weight: 1 when moving straight at the other character, 0.5
			// across or at rest, and 0 when moving straight away.
			float v = 1.0f + (cosine + 1.0f) / -2.0f;
			vel = vel + (dir * a) * (v * 0.75f);
			vel = vel * 0.85f;
		}

		// The pull grows with distance: at half of hook_length, accel is half of hook_drag_accel.
		// The hooked character is drawn in with factor 1.5, while this one is drawn towards it
		// with only 0.25.
		if(hooked_player == i && d > phys_size * 1.5f)
		{
			float hook_length = tuning.hook_length;
			float accel = hook_length > 0.0f ? (d / hook_length) * (float)tuning.hook_drag_accel : 0.0f;
			float s = tuning.hook_drag_speed;
			other->vel.x = saturated_add(-s, s, other->vel.x, (dir.x * accel) * 1.5f);
			other->vel.y = saturated_add(-s, s, other->vel.y, (dir.y * accel) * 1.5f);
			vel.x = saturated_add(-s, s, vel.x, (-accel * dir.x) * 0.25f);
			vel.y = saturated_add(-s, s, vel.y, (-accel * dir.y) * 0.25f);
		}
	}
}

void CHARACTER_CORE::tick(bool use_input)
{
	const TUNING_PARAMS &tuning = world->tuning;
	triggered_events = 0;

	bool grounded = false;
	// Grounded means solid map 5 units below either bottom corner, so standing with one corner
	// over an edge still counts.
	if(col_check_point(phys_size / 2 + pos.x, (pos.y + phys_size / 2) + 5))
		grounded = true;
	if(col_check_point(phys_size / -2 + pos.x, (pos.y + phys_size / 2) + 5))
		grounded = true;

	vec2 target_direction = normalize(vec2((float)input.target_x, (float)input.target_y));

	// Gravity goes in before the input, so a jump overwrites it and starts with its full impulse.
	vel.y = vel.y + (float)tuning.gravity;

	float max_speed = grounded ? tuning.ground_control_speed : tuning.air_control_speed;
	float accel = grounded ? tuning.ground_control_accel : tuning.air_control_accel;
	float friction = grounded ? tuning.ground_friction : tuning.air_friction;

	// Without input the stored direction still steers and the hook carries on from its current
	// state.
	if(use_input)
		tick_input(grounded, target_direction);

	if(direction < 0)
		vel.x = saturated_add(-max_speed, max_speed, vel.x, -accel);
	if(direction > 0)
		vel.x = saturated_add(-max_speed, max_speed, vel.x, accel);
	if(direction == 0)
		vel.x = vel.x * friction;

	if(grounded)
		jumped &= ~JUMPED_AIR_SPENT;

	if(hook_state == HOOK_STATE_IDLE)
	{
		hooked_player = -1;
		hook_pos = pos;
	}
	else if(hook_state >= HOOK_STATE_RETRACTING && hook_state < HOOK_STATE_RETRACTING_LAST)
		hook_state++;
	else if(hook_state == HOOK_STATE_RETRACTING_LAST)
	{
		hook_state = HOOK_STATE_RETRACTED;
		triggered_events |= CORE_EVENT_HOOK_RETRACT;
	}
	else if(hook_state == HOOK_STATE_FLYING)
		tick_hook_flight();

	// Not part of the chain above, so a hook that grabs during this tick's flight starts to act at
	// once.
	if(hook_state == HOOK_STATE_GRABBED)
		tick_hook_grabbed();

	// This switch covers the pull on hooked players as well as the push, since both are in
	// tick_players.
	if(tuning.player_collision != 0.0f)
		tick_players();

	if(length(vel) > SPEED_CAP)
		vel = normalize(vel) * SPEED_CAP;
}

void CHARACTER_CORE::move()
{
	const TUNING_PARAMS &tuning = world->tuning;
	float ramp = velocity_ramp(length(vel) * 50, tuning.velramp_start, tuning.velramp_range, tuning.velramp_curvature);

	/* high speeds carry the character less far without losing stored speed */
	vel.x = vel.x * ramp;
	move_box(&pos, &vel, vec2(phys_size, phys_size), 0);
	// Undoes the scaling. If move_box stopped the character at a wall, vel.x is 0 and stays 0.
	vel.x = (1.0f / ramp) * vel.x;
}

void CHARACTER_CORE::write(NETOBJ_CHARACTER_CORE *obj) const
{
	// Positions are rounded to whole units, velocity and hook direction to 1/256: x 10.4 is stored
	// as 10, a speed of 1.5 as 384.
	obj->x = round(pos.x);
	obj->y = round(pos.y);
	obj->vel_x = round(vel.x * 256.0f);
	obj->vel_y = round(vel.y * 256.0f);
	obj->hook_state = hook_state;
	obj->hook_tick = hook_tick;
	obj->hook_x = round(hook_pos.x);
	obj->hook_y = round(hook_pos.y);
	obj->hook_dx = round(hook_dir.x * 256.0f);
	obj->hook_dy = round(hook_dir.y * 256.0f);
	obj->hooked_player = hooked_player;
	obj->jumped = jumped;
	obj->direction = direction;
	obj->angle = angle;
}

// Takes values as they come, with no range check; hooked_player is checked later, when character()
// looks it up.
void CHARACTER_CORE::read(const NETOBJ_CHARACTER_CORE *obj)
{
	pos.x = (float)obj->x;
	pos.y = (float)obj->y;
	vel.x = obj->vel_x / 256.0f;
	vel.y = obj->vel_y / 256.0f;
	hook_state = obj->hook_state;
	hook_tick = obj->hook_tick;
	hook_pos.x = (float)obj->hook_x;
	hook_pos.y = (float)obj->hook_y;
	hook_dir.x = obj->hook_dx / 256.0f;
	hook_dir.y = obj->hook_dy / 256.0f;
	hooked_player = obj->hooked_player;
	jumped = obj->jumped;
	direction = obj->direction;
	angle = obj->angle;
}

void CHARACTER_CORE::quantize()
{
	NETOBJ_CHARACTER_CORE core;
	write(&core);
	read(&core);
}

float velocity_ramp(float value, float start, float range, float curvature)
{
	if(range <= 0.0f || curvature <= 0.0f)
		return 1.0f;
	if(start > value)
		return 1.0f;
	// With start 500, range 1000 and curvature 2, a value of 1500 gives exponent 1 and a factor of
	// 0.5; 2500 gives 0.25. Up to start the factor is 1.
	float exponent = (value - start) / range;
	return (float)(1.0 / pow((double)curvature, (double)exponent));
}

bool test_box(vec2 pos, vec2 size)
{
	// pos is the centre and size the full width and height. Only the four corners are tested.
	size = size * 0.5f;
	if(col_check_point(pos.x - size.x, pos.y - size.y))
		return true;
	if(col_check_point(pos.x + size.x, pos.y - size.y))
		return true;
	if(col_check_point(pos.x - size.x, pos.y + size.y))
		return true;
	if(col_check_point(pos.x + size.x, pos.y + size.y))
		return true;
	return false;
}

void move_box(vec2 *inout_pos, vec2 *inout_vel, vec2 size, float elasticity)
{
	vec2 pos = *inout_pos;
	vec2 vel = *inout_vel;

	float dist = length(vel);
	if(dist > 0.00001f)
	{
		// Splits the path into steps shorter than one unit: a length of 10.4 gives max 10 and 11
		// steps of about 0.95. One long step could jump over a wall.
		int max = dist < (float)MOVE_BOX_MAX_STEPS ? (int)dist : MOVE_BOX_MAX_STEPS;
		float fraction = 1.0f / (float)(max + 1);
		for(int i = 0; i <= max; i++)
		{
			vec2 new_pos = pos + vel * fraction;
			if(test_box(new_pos, size))
			{
				int hits = 0;
				// Tries each axis alone from the old position to find which one is blocked. Only
				// that axis is undone and reflected, so a character that falls onto a floor keeps
				// sliding along it.
				if(test_box(vec2(pos.x, new_pos.y), size))
				{
					new_pos.y = pos.y;
					vel.y = -elasticity * vel.y;
					hits++;
				}
				if(test_box(vec2(new_pos.x, pos.y), size))
				{
					new_pos.x = pos.x;
					vel.x = -elasticity * vel.x;
					hits++;
				}
				/* only the diagonal is blocked: stop both ways */
				if(hits == 0)
				{
					new_pos.y = pos.y;
					vel.y = -elasticity * vel.y;
					new_pos.x = pos.x;
					vel.x = -elasticity * vel.x;
				}
			}
			pos = new_pos;
		}
	}

	*inout_pos = pos;
	*inout_vel = vel;
}

void move_point(vec2 *inout_pos, vec2 *inout_vel, float elasticity, int *bounces)
{
	if(bounces)
		*bounces = 0;
	vec2 pos = *inout_pos;
	vec2 vel = *inout_vel;
	// On contact the point stays where it is and only the velocity changes. With elasticity 0.5,
	// (10, 4) against a wall blocked only in x becomes (-5, 4).
	if(col_check_point(pos + vel))
	{
		int affected = 0;
		if(col_check_point(pos.x + vel.x, pos.y))
		{
			inout_vel->x = -elasticity * inout_vel->x;
			if(bounces)
				(*bounces)++;
			affected++;
		}
		if(col_check_point(pos.x, pos.y + vel.y))
		{
			inout_vel->y = -elasticity * inout_vel->y;
			if(bounces)
				(*bounces)++;
			affected++;
		}
		if(affected == 0)
		{
			inout_vel->x = -elasticity * inout_vel->x;
			inout_vel->y = -elasticity * inout_vel->y;
		}
	}
	else
		*inout_pos = pos + vel;
}

vec2 calc_pos(vec2 pos, vec2 velocity, float curvature, float speed, float time)
{
	vec2 n;
	// Turns time into distance along velocity. With velocity (1, 0), speed 1000, time 0.5 and
	// curvature 1.25 the path is 500 along x and 250000 * 0.000125 = 31.25 down.
	time = time * speed;
	n.x = velocity.x * time + pos.x;
	n.y = (time * time) * (curvature / 10000.0f) + (pos.y + velocity.y * time);
	return n;
}
