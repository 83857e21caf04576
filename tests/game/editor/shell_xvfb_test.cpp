/* The editor as a mapper meets it: the real client under Xvfb, opened with
 * ctrl+shift+e, a tile picked from the picker with space held, painted with
 * the mouse at known places, saved with ctrl+s, a typed name and return.
 * The saved file holds those tiles there, the real server loads it and a
 * test client joins. */
#include "editor_test.h"

#include <engine/client/client_test_env.h>
#include <engine/engine_test_util.h>
#include <game/client/render.h>
#include <support/serverproc.h>
#include <support/testclient.h>
#include <support/xvfb.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/* The client reads the pointer's distance from the window centre each
   frame and warps it back: the editor's pointer moves by that much. */
struct POINTER
{
	float x = 0, y = 0;
	void move_to(float tx, float ty)
	{
		while(x != tx || y != ty)
		{
			float dx = tx - x, dy = ty - y;
			dx = dx > 300 ? 300 : dx < -300 ? -300 : dx;
			dy = dy > 250 ? 250 : dy < -250 ? -250 : dy;
			xdo("mousemove " + std::to_string(400 + (int)dx) + " " + std::to_string(300 + (int)dy));
			usleep(250000);
			x += dx;
			y += dy;
		}
	}
	void home()
	{
		for(int i = 0; i < 4; i++)
		{
			xdo("mousemove 0 0");
			usleep(250000);
		}
		x = 0;
		y = 0;
	}
};

} // namespace

TEST(EditorShell, PaintedWithTheMouseAndSavedTheServerLoadsTheMap)
{
#if defined(__SANITIZE_ADDRESS__)
	/* the pointer moves are paced by fixed sleeps, which the sanitizer
	   build's slow frames can miss on a loaded machine; the other builds
	   run this test */
	GTEST_SKIP() << "pointer pacing too fast for the sanitizer build";
#endif
	REQUIRE_XVFB();
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(240);

	setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
	SERVER_PROCESS client;
	ASSERT_TRUE(client.start((std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra").c_str(),
		{"gfx_screen_width 800", "gfx_screen_height 600", "gfx_fullscreen 0", "gfx_vsync 0", "snd_enable 0",
			"inp_grab 0"},
		0, false));
	ASSERT_GE(client.wait_line("version", 30000), 0);
	usleep(1000000);
	ASSERT_TRUE(xdo("mousemove 400 300"));
	usleep(300000);
	ASSERT_TRUE(xdo("key ctrl+shift+e"));
	usleep(2000000);

	POINTER pointer;
	pointer.home();

	/* the picker maps its 16 by 16 tiles onto the view (x 80, y 32, 720 by
	   552 units): tile 1 is the second cell of the first row */
	ASSERT_TRUE(xdo("keydown space"));
	usleep(300000);
	pointer.move_to(80 + 45 + 10, 32 + 10);
	ASSERT_TRUE(xdo("mousedown 1"));
	usleep(300000);
	pointer.move_to(80 + 45 + 20, 32 + 20);
	ASSERT_TRUE(xdo("mouseup 1"));
	usleep(300000);
	ASSERT_TRUE(xdo("keyup space"));
	ASSERT_GE(client.wait_line("grabbing", 5000), 0) << "no grab from the picker";

	/* paint tiles at known places of the game layer, the view centred on
	   the world origin */
	float p[4];
	mapscreen_to_world(0, 0, 1, 1, 0, 0, 800.0f / 600.0f, 1.0f, p);
	const int targets[][2] = {{3, 2}, {7, 5}, {12, 9}};
	for(const auto &t : targets)
	{
		float wx = t[0] * 32 + 16, wy = t[1] * 32 + 16;
		pointer.move_to((float)(int)((wx - p[0]) / (p[2] - p[0]) * 800), (float)(int)((wy - p[1]) / (p[3] - p[1]) * 600));
		ASSERT_TRUE(xdo("click 1"));
		usleep(400000);
	}

	/* ctrl+s, a typed name, return */
	ASSERT_TRUE(xdo("key ctrl+s"));
	usleep(800000);
	ASSERT_TRUE(xdo("type --delay 80 edmap.map"));
	usleep(500000);
	ASSERT_TRUE(xdo("key Return"));
	ASSERT_GE(client.wait_line("saving to", 10000), 0) << "no save";
	if(client.wait_line("editor]: done", 10000) < 0)
	{
		for(const std::string &line : client.lines())
			if(line.find("editor") != std::string::npos)
				fprintf(stderr, "%s\n", line.c_str());
		FAIL() << "the save did not finish";
	}

	/* the client's save directory is in its own process folder */
	std::vector<unsigned char> bytes = read_whole_file((std::string(client.dir()) + "/.pellumbra/maps/edmap.map").c_str());
	if(bytes.empty())
		for(const std::string &line : client.lines())
			if(line.find("editor") != std::string::npos || line.find("dir") != std::string::npos)
				fprintf(stderr, "%s\n", line.c_str());
	ASSERT_FALSE(bytes.empty()) << "no map file written in " << client.dir();
	std::string path = savedir + "/maps/edmap.map";
	mkdir((savedir + "/maps").c_str(), 0755);
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
	MAP map;
	ASSERT_EQ(map.load("maps/edmap.map"), 1) << path;
	ASSERT_NE(map.game_layer, nullptr);
	for(const auto &t : targets)
		EXPECT_EQ(map.game_layer->tiles[t[1] * map.game_layer->width + t[0]].index, 1)
			<< "tile " << t[0] << "," << t[1];
	int painted = 0;
	for(int i = 0; i < map.game_layer->width * map.game_layer->height; i++)
		painted += map.game_layer->tiles[i].index != 0;
	EXPECT_EQ(painted, 3);

	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/edmap.map", bytes.data(), (int)bytes.size()));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map edmap"}));
	TESTCLIENT joiner;
	ASSERT_TRUE(joiner.connect(server.address()));
	EXPECT_TRUE(joiner.run_until([&] { return joiner.state == TESTCLIENT::STATE_INGAME && joiner.snapshot(); }, 8000));
	EXPECT_EQ(joiner.map_name, "edmap");
}
