/* What the game client's start-up loads for drawing, for the tests and
 * benchmarks that draw its components without a connection: the content
 * images, the component pointers and the skins; no local player. */
#ifndef TESTS_GAME_CLIENT_GAME_CONTENT_H
#define TESTS_GAME_CLIENT_GAME_CONTENT_H

#include <engine/client/graphics.h>
#include <engine/config.h>
#include <support/xvfb.h>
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

/* The drawing benchmarks' window in the private Xvfb, 1024 x 768, each
   frame finished before its time counts, with the content loaded; null,
   or why there is none. */
inline const char *open_benchmark_window()
{
	if(!XVFB::available() || !XVFB::start())
		return "no Xvfb";
	xvfb_window_settings(1024, 768);
	config.gfx_finish = 1;
	if(gfx_init() != 0)
		return "no window";
	load_game_content();
	return nullptr;
}

#endif
