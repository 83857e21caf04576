/* The debug HUD: tuning and prediction figures.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_DEBUGHUD_H
#define GAME_CLIENT_COMPONENTS_DEBUGHUD_H

#include <game/client/component.h>

class DEBUGHUD : public COMPONENT
{
};

#endif
