/* Kill messages: who killed whom, with which weapon.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_KILLMESSAGES_H
#define GAME_CLIENT_COMPONENTS_KILLMESSAGES_H

#include <game/client/component.h>

class KILLMESSAGES : public COMPONENT
{
};

#endif
