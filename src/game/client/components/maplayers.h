/* One pass of the map: the layers behind the game layer (background) or in
 * front of it (foreground), each group in its own parallax view and clip.
 *
 * The background pass stops at the game layer with the game group's view
 * and clip still set, so the items, players and particles drawn between the
 * two passes draw in game-group world units; the foreground pass restores
 * the screen mapping it found when it ends.
 */
#ifndef GAME_CLIENT_COMPONENTS_MAPLAYERS_H
#define GAME_CLIENT_COMPONENTS_MAPLAYERS_H

#include <game/client/component.h>
#include <game/vmath.h>

class MAPIMAGES;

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

	/* while online or playing a demo: the pass at the camera's centre */
	void on_render() override;

	/* The pass of that type with the camera at center, the map's textures
	   from images and the envelopes at local time `time` (seconds). Apart
	   from the component (maplayers_pass.cpp), so the editor's view and
	   the tests draw a map without a game client. */
	static void render_pass(int type, vec2 center, const MAPIMAGES *images, float time);
};

#endif
