/* The project's race map as the race tests run it: the server's settings
 * and the route a RACE_PILOT steers from the spawn to the finish. */
#ifndef TESTS_SUPPORT_RACE1_H
#define TESTS_SUPPORT_RACE1_H

#include "racepilot.h"

#include <string>
#include <vector>

/* race1 needs the jumper before the first wall and the teleporter in the
   middle; no spam protection so the tests may talk fast */
inline std::vector<std::string> race1_lines()
{
	return {"sv_map race1", "sv_gametype race", "sv_high_bandwidth 1", "sv_jumper_add 10", "sv_teleport 1",
		"sv_spamprotection 0", "sv_rcon_password secret"};
}
const int RACE1_JUMPER_ADD = 10;

/* race1 (columns and rows of 32 units): start at column 7, over the jumper
   at 28 and the wall at 31, checkpoint 19 and teleporter 17 at 50 on the
   platform, from its destination at 68 on the floor right to a staircase
   of platforms (columns 92-99 and 100-107), then left on the upper floor
   to the finish at column 70. */
inline void race1_route(RACE_PILOT *pilot, int pause_ticks)
{
	typedef RACE_PILOT P;
	pilot->route = {P::walk_through(300, 1)};
	if(pause_ticks)
		pilot->route.push_back(P::wait(pause_ticks));
	int retry = (int)pilot->route.size() + 3;
	std::vector<RACE_PILOT::STEP> rest = {
		P::walk_through(896, 1),
		P::climb(448, 1),
		P::walk_through(1616, 1),
		P::walk(2900),
		P::hop(2944, 704, 1, 3060, retry),
		P::walk(3170),
		P::hop(3200, 576, 1, 3300, retry),
		P::walk(3230),
		P::hop(3200, 448, -1, 3100, retry),
		P::walk(3183),
		P::hop(3200, 320, 1, 3300, retry),
		P::walk(3230),
		P::hop(3200, 256, -1, 3100, retry),
		P::walk_through(2256, -1),
	};
	pilot->route.insert(pilot->route.end(), rest.begin(), rest.end());
	pilot->step = 0;
}

#endif
