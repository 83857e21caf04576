/* The real client in a window under Xvfb joining a real server, for the
 * in-game tests: an 800 by 600 window at the screen's top left, sound off,
 * the player "local" in custom magenta; and the two moxes' colours as the
 * screen shows them, the local one's and the default skin's. */
#ifndef TESTS_GAME_CLIENT_INGAME_CLIENT_H
#define TESTS_GAME_CLIENT_INGAME_CLIENT_H

#include <support/serverproc.h>

#include <cstdlib>
#include <string>

inline bool magenta(const unsigned char *p) { return p[0] > 90 && p[2] > 90 && p[1] < 60 && abs(p[0] - p[2]) < 50; }
inline bool orange(const unsigned char *p)
{
	return p[0] > 180 && p[1] > 100 && p[1] < 200 && p[2] < 120 && p[0] - p[2] > 100;
}

/* Starts the client, which connects to the server on this machine's port;
   false when it did not start. */
inline bool start_ingame_client(SERVER_PROCESS &client, int server_port)
{
	const std::string magenta_color = std::to_string((213 << 16) | (255 << 8));
	setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
	return client.start((std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra").c_str(),
		{"gfx_screen_width 800", "gfx_screen_height 600", "gfx_fullscreen 0", "gfx_vsync 0", "snd_enable 0",
			"player_name local", "player_use_custom_color 1", "player_color_body " + magenta_color,
			"player_color_feet " + magenta_color, "connect 127.0.0.1:" + std::to_string(server_port)},
		0, false);
}

#endif
