/* Draws the characters and their hooks.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_PLAYERS_H
#define GAME_CLIENT_COMPONENTS_PLAYERS_H

#include <game/client/component.h>

class PLAYERS : public COMPONENT
{
};

#endif
