/* The game type for modified servers: deathmatch rules, but the tuning
 * stays as the administrator set it (the standard types always reset it). */
#ifndef GAME_SERVER_GAMECONTROLLER_MOD_H
#define GAME_SERVER_GAMECONTROLLER_MOD_H

#include "gamecontroller_dm.h"

class GAMECONTROLLER_MOD : public GAMECONTROLLER_DM
{
public:
	GAMECONTROLLER_MOD();
};

#endif
