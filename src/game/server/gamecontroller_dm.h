/* Deathmatch: every player for themselves; the round ends when one player
 * alone holds the top score at the score or time limit. */
#ifndef GAME_SERVER_GAMECONTROLLER_DM_H
#define GAME_SERVER_GAMECONTROLLER_DM_H

#include "gamecontroller.h"

class GAMECONTROLLER_DM : public GAMECONTROLLER
{
public:
	GAMECONTROLLER_DM();
	void tick() override;
};

#endif
