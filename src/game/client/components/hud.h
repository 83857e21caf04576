/* The HUD: health, armor, ammo, scores, time.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_HUD_H
#define GAME_CLIENT_COMPONENTS_HUD_H

#include <game/client/component.h>

class HUD : public COMPONENT
{
};

#endif
