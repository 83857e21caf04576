/* Steers a character along a route of walks and platform hops, for the race
 * tests: each tick it looks at the character's core (as predicted for the
 * tick before the one being decided) and picks the next input.
 *
 * A hop jumps onto a platform whose near edge is at edge_x and whose top is
 * top_y, lying on side +1 (right of the edge) or -1 (left): while the feet
 * are below the top the box stays clear of the platform's column, once
 * above it the character steers to land_x; the air jump is spent when the
 * first jump falls short. A hop that lands anywhere else is retried from
 * its retry step.
 */
#ifndef TESTS_SUPPORT_RACEPILOT_H
#define TESTS_SUPPORT_RACEPILOT_H

#include <game/gamecore.h>
#include <game/protocol.h>

#include <vector>

class RACE_PILOT
{
public:
	enum
	{
		STEP_WALK = 0, /* to x, stopping there */
		STEP_WALK_THROUGH, /* towards side until past x, full speed */
		STEP_WAIT, /* stand for ticks */
		STEP_HOP,
		STEP_CLIMB, /* hold side along a wall, air-jumping at the top, until standing on top_y */
	};

	struct STEP
	{
		int kind;
		float x; /* walk target; hop edge */
		float top_y;
		int side;
		float land_x;
		int ticks;
		int retry; /* step index to go back to when a hop fails */
	};

	static STEP walk(float x) { return STEP{STEP_WALK, x, 0, 0, 0, 0, -1}; }
	static STEP walk_through(float x, int side) { return STEP{STEP_WALK_THROUGH, x, 0, side, 0, 0, -1}; }
	static STEP wait(int ticks) { return STEP{STEP_WAIT, 0, 0, 0, 0, ticks, -1}; }
	static STEP hop(float edge_x, float top_y, int side, float land_x, int retry)
	{
		return STEP{STEP_HOP, edge_x, top_y, side, land_x, 0, retry};
	}
	static STEP climb(float top_y, int side) { return STEP{STEP_CLIMB, 0, top_y, side, 0, 0, -1}; }

	std::vector<STEP> route;
	int step = 0;
	int failed_hops = 0;

	bool done() const { return step >= (int)route.size(); }
	/* The input for the tick after the one the core stands at. */
	NETOBJ_PLAYER_INPUT decide(const CHARACTER_CORE &core);

	static bool grounded(const CHARACTER_CORE &core);

private:
	void go_to_step(int index);
	int walk_direction(float x, float target, float vel_x, float tolerance);

	int step_ticks = 0;
	int jump_ticks = 0;
	bool airborne = false;
};

#endif
