/* Message of the day from the server.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_MOTD_H
#define GAME_CLIENT_COMPONENTS_MOTD_H

#include <game/client/component.h>

class MOTD : public COMPONENT
{
};

#endif
