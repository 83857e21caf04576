/* Controls: the player's input record and the decision when it must go
 * to the server. Its slot stands ready; the key commands and the mouse
 * aim are not built yet, so the record holds what was set in it. */
#ifndef GAME_CLIENT_COMPONENTS_CONTROLS_H
#define GAME_CLIENT_COMPONENTS_CONTROLS_H

#include <game/client/component.h>
#include <game/protocol.h>
#include <game/vmath.h>

class CONTROLS : public COMPONENT
{
public:
	vec2 aim_offset = vec2(0, 0);
	vec2 aim_target = vec2(0, 0);
	NETOBJ_PLAYER_INPUT input_record = {};
	int left_held = 0;
	int right_held = 0;

	/* Fills data with the record; its size in bytes when it must be sent
	   (it changed, or 1/25 s passed; 1 s outside play), else 0. */
	int snapinput(int *data);

private:
	NETOBJ_PLAYER_INPUT last_data = {};
	int64_t last_send_time = 0;
};

#endif
