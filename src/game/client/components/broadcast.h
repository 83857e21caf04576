/* Broadcast lines from the server.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_BROADCAST_H
#define GAME_CLIENT_COMPONENTS_BROADCAST_H

#include <game/client/component.h>

class BROADCAST : public COMPONENT
{
};

#endif
