/* The camera: where the view is centred. A player's view follows the aim
 * once it leaves the dead zone, by the follow factor; a spectator's view
 * is the free aim position itself. */
#ifndef GAME_CLIENT_COMPONENTS_CAMERA_H
#define GAME_CLIENT_COMPONENTS_CAMERA_H

#include <game/client/component.h>
#include <game/vmath.h>

class CAMERA : public COMPONENT
{
public:
	vec2 view_center = vec2(0, 0);
	float zoom = 1.0f;

	void on_render() override;
};

#endif
