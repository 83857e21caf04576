/*
 * Places the view centre each frame from the aim offset and, unless spectating, the local
 * character's position.
 */
#include "camera.h"

#include <engine/config.h>
#include <game/client/gameclient.h>

#include "controls.h"

void CAMERA::on_render()
{
	zoom = 1.0f;
	const vec2 aim = gameclient.controls->aim_offset;
	if(gameclient.snap.spectate)
	{
		view_center = aim;
		return;
	}

	const float l = length(aim);
	vec2 offset(0, 0);
	if(l > 0.0001f)
	{
		// With a dead zone of 300 and a factor of 60, an aim length of 400 shifts the view by 60.
		const float amount = max(0.0f, l - (float)config.cl_mouse_deadzone) * config.cl_mouse_followfactor / 100.0f;
		offset = normalize(aim) * amount;
	}
	view_center = gameclient.local_character_pos + offset;
}
