/* Race timing: the run time and the automatic demo of a run.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_RACE_H
#define GAME_CLIENT_COMPONENTS_RACE_H

#include <game/client/component.h>

class RACE : public COMPONENT
{
};

#endif
