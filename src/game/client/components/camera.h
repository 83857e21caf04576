/* The camera: where the view is centred. Its slot stands ready; the
 * camera's own behaviour is not built yet, so the view stays at its
 * centre. */
#ifndef GAME_CLIENT_COMPONENTS_CAMERA_H
#define GAME_CLIENT_COMPONENTS_CAMERA_H

#include <game/client/component.h>
#include <game/vmath.h>

class CAMERA : public COMPONENT
{
public:
	vec2 center = vec2(0, 0);
};

#endif
