/* Name plates over the players.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_NAMEPLATES_H
#define GAME_CLIENT_COMPONENTS_NAMEPLATES_H

#include <game/client/component.h>

class NAMEPLATES : public COMPONENT
{
};

#endif
