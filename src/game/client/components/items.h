/* Draws projectiles, lasers, pickups and flags.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_ITEMS_H
#define GAME_CLIENT_COMPONENTS_ITEMS_H

#include <game/client/component.h>

class ITEMS : public COMPONENT
{
};

#endif
