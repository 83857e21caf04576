/* What the game client's start-up loads for drawing, for the tests and
 * benchmarks that draw its components without a connection: the content
 * images, the component pointers and the skins; no local player. */
#ifndef TESTS_GAME_CLIENT_GAME_CONTENT_H
#define TESTS_GAME_CLIENT_GAME_CONTENT_H

#include <engine/client/graphics.h>
#include <game/client/components/skins.h>
#include <game/client/gameclient.h>
#include <game/content.h>

inline void load_game_content()
{
	for(int i = 0; i < data->num_images; i++)
		data->images[i].id = data->images[i].filename ? gfx_load_texture(data->images[i].filename, -1, 0) : -1;
	if(!gameclient.skins)
		gameclient.on_console_init();
	gameclient.skins->init();
	gameclient.snap.local_cid = -1;
}

#endif
