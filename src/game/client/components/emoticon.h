/* The emoticon selector and the emoticons over the players.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_EMOTICON_H
#define GAME_CLIENT_COMPONENTS_EMOTICON_H

#include <game/client/component.h>

class EMOTICON : public COMPONENT
{
};

#endif
