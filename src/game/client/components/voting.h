/* Votes: the running vote, its options and the vote commands.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_VOTING_H
#define GAME_CLIENT_COMPONENTS_VOTING_H

#include <game/client/component.h>

class VOTING : public COMPONENT
{
};

#endif
