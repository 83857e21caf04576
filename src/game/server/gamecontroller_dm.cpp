/*
 * Adds the player score win check ahead of the base tick.
 */
#include "gamecontroller_dm.h"

GAMECONTROLLER_DM::GAMECONTROLLER_DM()
{
	gametype = "DM";
}

void GAMECONTROLLER_DM::tick()
{
	do_player_score_wincheck();
	GAMECONTROLLER::tick();
}
