#include "racepilot.h"

#include <game/collision.h>

#include <cmath>

static const float HALF = CHARACTER_CORE::phys_size / 2;

bool RACE_PILOT::grounded(const CHARACTER_CORE &core)
{
	return col_check_point(core.pos.x + HALF, core.pos.y + HALF + 5) || col_check_point(core.pos.x - HALF, core.pos.y + HALF + 5);
}

void RACE_PILOT::go_to_step(int index)
{
	step = index;
	step_ticks = 0;
	jump_ticks = 0;
	airborne = false;
}

/* Ground friction halves the speed every tick without input, so a walk
   stops about one tick's travel after letting go; near the target it
   nudges instead. */
int RACE_PILOT::walk_direction(float x, float target, float vel_x, float tolerance)
{
	float dx = target - x;
	if(std::fabs(dx) <= tolerance)
		return 0;
	if(std::fabs(dx) > 2 * std::fabs(vel_x) + tolerance)
		return dx > 0 ? 1 : -1;
	return std::fabs(vel_x) < 0.5f ? (dx > 0 ? 1 : -1) : 0;
}

NETOBJ_PLAYER_INPUT RACE_PILOT::decide(const CHARACTER_CORE &core)
{
	NETOBJ_PLAYER_INPUT input = {};
	input.target_x = 0;
	input.target_y = -1;
	input.player_state = PLAYERSTATE_PLAYING;
	if(done())
		return input;

	const STEP &s = route[step];
	bool on_ground = grounded(core);
	float feet = core.pos.y + HALF;
	step_ticks++;

	switch(s.kind)
	{
	case STEP_WALK:
		input.direction = walk_direction(core.pos.x, s.x, core.vel.x, 3);
		if(input.direction == 0 && on_ground && std::fabs(core.vel.x) < 0.3f && std::fabs(core.pos.x - s.x) <= 3)
			go_to_step(step + 1);
		break;
	case STEP_WALK_THROUGH:
		input.direction = s.side;
		if((core.pos.x - s.x) * s.side >= 0)
			go_to_step(step + 1);
		break;
	case STEP_WAIT:
		if(step_ticks >= s.ticks)
			go_to_step(step + 1);
		break;
	case STEP_CLIMB:
		input.direction = s.side;
		if(core.vel.y >= -1 && feet > s.top_y && !(core.jumped & JUMPED_AIR_SPENT))
			input.jump = (core.jumped & JUMPED_KEY_USED) ? 0 : 1;
		if(on_ground && feet <= s.top_y + 1)
			go_to_step(step + 1);
		break;
	case STEP_HOP:
	{
		/* the box overlaps the platform's column */
		bool inside = s.side > 0 ? core.pos.x + HALF > s.x - 2 : core.pos.x - HALF < s.x + 2;
		bool above = feet < s.top_y - 1;
		if(!airborne)
		{
			input.jump = 1;
			input.direction = inside ? -s.side : 0;
			if(!on_ground)
				airborne = true;
			else if(++jump_ticks > 5)
				input.jump = 0; /* the key must be let go before it counts again */
			if(jump_ticks > 6)
				jump_ticks = 0;
			break;
		}
		if(on_ground && core.vel.y >= 0 && step_ticks > 8)
		{
			if(std::fabs(feet - s.top_y) < 6 && inside)
				go_to_step(step + 1);
			else
			{
				failed_hops++;
				go_to_step(s.retry);
			}
			input.direction = 0;
			break;
		}
		if(!above)
		{
			input.direction = inside ? -s.side : 0;
			/* falling short: the air jump, with the key let go first */
			if(core.vel.y > -2 && !(core.jumped & JUMPED_AIR_SPENT))
				input.jump = (core.jumped & JUMPED_KEY_USED) ? 0 : 1;
		}
		else
			input.direction = walk_direction(core.pos.x, s.land_x, core.vel.x, 6);
		break;
	}
	}
	return input;
}
