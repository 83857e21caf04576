/*
 * Draws this component's pass with the current camera, map textures and local time, and nothing in
 * other client states.
 */
#include "maplayers.h"

#include <engine/client.h>
#include <game/client/gameclient.h>

#include "camera.h"

void MAPLAYERS::on_render()
{
	int state = client_state();
	if(state != CLIENTSTATE_ONLINE && state != CLIENTSTATE_DEMOPLAYBACK)
		return;
	render_pass(type, gameclient.camera->view_center, gameclient.mapimages, client_localtime());
}
