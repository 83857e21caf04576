/* The map's layers behind (type 0) and in front of (type 1) the game
 * layer. Its two slots stand ready; the drawing is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_MAPLAYERS_H
#define GAME_CLIENT_COMPONENTS_MAPLAYERS_H

#include <game/client/component.h>

class MAPLAYERS : public COMPONENT
{
public:
	enum
	{
		TYPE_BACKGROUND = 0,
		TYPE_FOREGROUND,
	};

	int type;
	explicit MAPLAYERS(int layer_type) : type(layer_type) {}
};

#endif
