/* Team deathmatch: red against blue; every kill also counts for the
 * killer's team, and the round ends when a team reaches the score limit or
 * leads at the time limit. */
#ifndef GAME_SERVER_GAMECONTROLLER_TDM_H
#define GAME_SERVER_GAMECONTROLLER_TDM_H

#include "gamecontroller.h"

class GAMECONTROLLER_TDM : public GAMECONTROLLER
{
public:
	GAMECONTROLLER_TDM();
	void tick() override;
	int on_character_death(CHARACTER *victim, PLAYER *killer, int weapon) override;
};

#endif
