/*
 * Sets its own type name and inherits all other behaviour.
 */
#include "gamecontroller_mod.h"

GAMECONTROLLER_MOD::GAMECONTROLLER_MOD()
{
	gametype = "MOD";
}
