/* The textures of the loaded map's images.
 * Its slot in the game client's orders stands ready; the feature itself
 * is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_MAPIMAGES_H
#define GAME_CLIENT_COMPONENTS_MAPIMAGES_H

#include <game/client/component.h>

class MAPIMAGES : public COMPONENT
{
};

#endif
