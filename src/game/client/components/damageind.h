/* Damage stars over hit characters.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_DAMAGEIND_H
#define GAME_CLIENT_COMPONENTS_DAMAGEIND_H

#include <game/client/component.h>

class DAMAGEIND : public COMPONENT
{
};

#endif
