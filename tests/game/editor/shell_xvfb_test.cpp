/* The editor as a mapper meets it: the real client under Xvfb, joined to
 * the real server and logged in to its remote console, opens the editor
 * with ctrl+shift+e, adds a group with a tile layer and a quad layer from
 * the layer list and its popup, picks a tile from the picker with space
 * held and paints it with the mouse at known places, adds a quad, makes a
 * colour envelope in the envelope editor (named, with a key added by a
 * right click) and gives it to the quad through the quad popup, then saves
 * with ctrl+s, a typed name and return. The saved file holds those tiles
 * there, the quad and the envelope; the server, whose map it overwrote,
 * reloads it because the editor told it to, and a test client joins the
 * new map. Every step waits on what the client did, never on a fixed time:
 * the client puts the X pointer back to the window's centre each frame, so
 * a moved pointer back at the centre is a frame that read the motion. */
#include "editor_test.h"

#include "game/client/picture.h"

#include <engine/client/client_test_env.h>
#include <engine/engine_test_util.h>
#include <game/client/render.h>
#include <support/serverproc.h>
#include <support/testclient.h>
#include <support/xvfb.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool pointer_at(int x, int y)
{
	FILE *p = popen("xdotool getmouselocation 2>/dev/null", "r");
	if(!p)
		return false;
	int px = -1, py = -1;
	int n = fscanf(p, "x:%d y:%d", &px, &py);
	pclose(p);
	return n == 2 && px == x && py == y;
}

/* The editor's pointer as drawn: the opaque pixels of its 16 by 16 cursor
   (the 32 by 32 image halved, as the mipmap the device draws it from),
   found in a screenshot in their own colours or tinted red over a widget
   with a context menu. */
class CURSOR_FINDER
{
public:
	bool load()
	{
		IMAGE_INFO img = {};
		if(!image_png_load(&img, (std::string(PELLUMBRA_DATA_DIR) + "/editor/cursor.png").c_str()))
			return false;
		bool ok = img.width == 32 && img.height == 32 && img.format == IMG_RGBA;
		const unsigned char *d = (const unsigned char *)img.data;
		for(int y = 0; ok && y < 16; y++)
			for(int x = 0; x < 16; x++)
			{
				int sum[4] = {0, 0, 0, 0};
				for(int k = 0; k < 4; k++)
				{
					const unsigned char *p = d + ((y * 2 + k / 2) * 32 + x * 2 + k % 2) * 4;
					for(int c = 0; c < 4; c++)
						sum[c] += p[c];
				}
				if(sum[3] >= 4 * 250)
					pixels.push_back({x, y, sum[0] / 4, sum[1] / 4, sum[2] / 4});
			}
		mem_free(img.data);
		return ok && pixels.size() > 20;
	}
	/* the top-left corner of the best match, looked for near (hx, hy)
	   first; false when nothing matches */
	bool find(const PICTURE &pic, int hx, int hy, int *fx, int *fy) const
	{
		return find_in(pic, hx - 40, hy - 40, hx + 40, hy + 40, fx, fy) || find_in(pic, 0, 0, 800, 600, fx, fy);
	}

private:
	bool find_in(const PICTURE &pic, int x0, int y0, int x1, int y1, int *fx, int *fy) const
	{
		/* the window ends at 800 by 600: a cursor at its edge shows in part */
		x0 = std::max(x0, 0);
		y0 = std::max(y0, 0);
		x1 = std::min(x1, std::min(800, pic.img.width) - 1);
		y1 = std::min(y1, std::min(600, pic.img.height) - 1);
		int best = -1;
		for(int y = y0; y <= y1; y++)
			for(int x = x0; x <= x1; x++)
			{
				int plain = 0, red = 0, shown = 0;
				for(const PX &p : pixels)
				{
					if(x + p.x >= std::min(800, pic.img.width) || y + p.y >= std::min(600, pic.img.height))
						continue;
					shown++;
					const unsigned char *s = pic.at(x + p.x, y + p.y);
					if(abs(s[0] - p.r) > 40)
						continue;
					plain += abs(s[1] - p.g) <= 40 && abs(s[2] - p.b) <= 40;
					red += s[1] <= 40 && s[2] <= 40;
				}
				int score = plain > red ? plain : red;
				if(shown * 2 >= (int)pixels.size() && score * 10 >= shown * 9 && score * 1000 / shown > best)
				{
					best = score * 1000 / shown;
					*fx = x;
					*fy = y;
				}
			}
		return best >= 0;
	}

	struct PX
	{
		int x, y, r, g, b;
	};
	std::vector<PX> pixels;
};

/* The editor's pointer moves by the X pointer's distance from the window
   centre, read once a frame. */
class DRIVER
{
public:
	float x = 0, y = 0;
	bool ok = true;
	CURSOR_FINDER cursor;

	/* the X pointer back at the centre: a frame read the motion; the sanitizer
	   build on a loaded machine draws a frame in a second or more */
	void wait_read()
	{
		for(int i = 0; i < 3000; i++)
		{
			if(pointer_at(400, 300))
				return;
			sleep_ms(10);
		}
		ADD_FAILURE() << "the client read no pointer motion for 30 seconds";
		ok = false;
	}
	void nudge(int dx, int dy)
	{
		xdo("mousemove " + std::to_string(400 + dx) + " " + std::to_string(300 + dy));
		wait_read();
	}
	/* two frames begun after this call: whatever came before, the editor
	   has seen (a frame may have read its keys before the motion) */
	void frames()
	{
		for(int i = 0; i < 2 && ok; i++)
		{
			nudge(1, 0);
			nudge(-1, 0);
		}
	}
	/* Where the cursor is drawn, once two looks a quarter second apart
	   agree (a frame read after the last motion). A motion that reaches
	   the X server between the client's reading of its events and its
	   putting the pointer back is lost, so every move is checked. */
	bool where(int *px, int *py)
	{
		int last_x = -1, last_y = -1;
		for(int i = 0; i < 120; i++)
		{
			PICTURE pic;
			int fx, fy;
			if(picture_read_xwd(XVFB::screen_file(), &pic) && cursor.find(pic, (int)x, (int)y, &fx, &fy))
			{
				if(fx == last_x && fy == last_y)
				{
					*px = fx;
					*py = fy;
					return true;
				}
				last_x = fx;
				last_y = fy;
			}
			sleep_ms(250);
		}
		return false;
	}
	void move_to(float tx, float ty)
	{
		if(!ok)
			return;
		for(int attempt = 0; ok && attempt < 12; attempt++)
		{
			while(ok && (x != tx || y != ty))
			{
				float dx = tx - x, dy = ty - y;
				dx = dx > 350 ? 350 : dx < -350 ? -350 : dx;
				dy = dy > 250 ? 250 : dy < -250 ? -250 : dy;
				nudge((int)dx, (int)dy);
				x += dx;
				y += dy;
			}
			frames();
			int px, py;
			if(!where(&px, &py))
			{
				ADD_FAILURE() << "no editor cursor on the screen";
				ok = false;
				return;
			}
			x = (float)px;
			y = (float)py;
			if(x == tx && y == ty)
				return;
		}
		ADD_FAILURE() << "the editor pointer did not reach " << tx << ", " << ty << ": it is at " << x << ", " << y;
		ok = false;
	}
	/* into the top-left corner, where the editor clamps its pointer */
	void home()
	{
		for(int i = 0; i < 3 && ok; i++)
			nudge(-400, -300);
		x = 0;
		y = 0;
	}
	void key(const std::string &k)
	{
		xdo("key " + k);
		frames();
	}
	void down(int button)
	{
		xdo("mousedown " + std::to_string(button));
		frames();
	}
	void up(int button)
	{
		xdo("mouseup " + std::to_string(button));
		frames();
	}
	void click_at(float tx, float ty, int button = 1)
	{
		move_to(tx, ty);
		frames();
		down(button);
		up(button);
	}
};

bool grey(const unsigned char *p) { return near_color(p, 128, 128, 128, 10); }
bool white(const unsigned char *p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; }

/* the screen as the client drew it, kept as <name>.png in the test's folder */
PICTURE shot(const std::string &dir, const char *name)
{
	PICTURE pic;
	if(picture_read_xwd(XVFB::screen_file(), &pic))
		image_png_write((dir + "/" + name + ".png").c_str(), pic.img.width, pic.img.height, pic.img.data);
	return pic;
}

/* looks again until the picture shows what is wanted (a slow frame may be
   half copied to the screen) */
template<typename TEST>
bool wait_picture(const std::string &dir, const char *name, TEST test, int timeout_ms = 30000)
{
	for(int waited = 0; waited < timeout_ms; waited += 200)
	{
		PICTURE pic = shot(dir, name);
		if(pic.valid() && test(pic))
			return true;
		sleep_ms(200);
	}
	return false;
}

/* the world rectangle the view shows around the origin at zoom 1 */
struct VIEW_MAPPING
{
	float p[4];
	VIEW_MAPPING() { mapscreen_to_world(0, 0, 1, 1, 0, 0, 800.0f / 600.0f, 1.0f, p); }
	float sx(float wx) const { return (float)(int)((wx - p[0]) / (p[2] - p[0]) * 800); }
	float sy(float wy) const { return (float)(int)((wy - p[1]) / (p[3] - p[1]) * 600); }
};

} // namespace

TEST(EditorShell, PaintedWithTheMouseAndSavedTheServerLoadsTheMap)
{
	REQUIRE_XVFB();
	REQUIRE_XDOTOOL();
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(290);

	/* one map file for both: the server's maps folder is the client's */
	SERVER_PROCESS client, server;
	std::vector<unsigned char> first = testmap_build(4000, 26);
	ASSERT_TRUE(client.write_file(".pellumbra/maps/edmap.map", first.data(), (int)first.size()));
	ASSERT_EQ(symlink((std::string(client.dir()) + "/.pellumbra/maps").c_str(),
			  (std::string(server.dir()) + "/maps").c_str()),
		0);
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map edmap", "sv_rcon_password edsecret"}));
	int first_crc_line = server.wait_line("maps/edmap.map crc is", 5000);
	ASSERT_GE(first_crc_line, 0);

	setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
	ASSERT_TRUE(client.start((std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra").c_str(),
		{"gfx_screen_width 800", "gfx_screen_height 600", "gfx_fullscreen 0", "gfx_vsync 0", "snd_enable 0",
			"inp_grab 0", "cl_show_welcome 0", "player_name edplayer", "bind f9 rcon_auth edsecret",
			"connect 127.0.0.1:" + std::to_string(server.port())},
		0, false));
	ASSERT_GE(client.wait_line("version", 30000), 0);
	ASSERT_GE(server.wait_line("join player='0:edplayer'", 60000), 0) << "the client did not join";

	DRIVER drive;
	ASSERT_TRUE(drive.cursor.load());
	ASSERT_TRUE(xdo("mousemove 400 300"));
	drive.frames();
	for(int i = 0; i < 5 && server.count_lines("cid=0 authed") == 0; i++)
	{
		drive.key("F9");
		server.wait_line("cid=0 authed", 3000);
	}
	ASSERT_GE(server.wait_line("cid=0 authed", 1000), 0) << "the remote console login did not reach the server";

	drive.key("ctrl+shift+e");
	ASSERT_TRUE(wait_picture(savedir, "editor_open",
		[](const PICTURE &pic) { return pic.count(5, 4, 55, 13, grey) > 150; }))
		<< "no editor menu bar, see editor_open.png";
	drive.home();
	drive.move_to(200, 200);
	ASSERT_TRUE(drive.ok);

	/* the layer list (x 2..78 from y 18): group 0 and its game layer, then
	   "Add Group"; the new group's popup adds a tile and a quad layer */
	const float GROUP1_Y = 57, ADD_GROUP_Y = 57, TILES_Y = 71, QUADS_Y = 85;
	drive.click_at(40, ADD_GROUP_Y);
	for(int k = 0; k < 2; k++)
	{
		size_t from = client.num_lines();
		drive.click_at(50, GROUP1_Y, 3);
		if(client.wait_line("invoked", 10000, from) < 0)
		{
			shot(savedir, "no_group_popup");
			FAIL() << "no group popup, see no_group_popup.png";
		}
		/* the popup opens at the pointer: inner area from (55, 62), the
		   buttons from its bottom at 252 */
		drive.click_at(110, k == 0 ? 207 : 224);
	}
	drive.click_at(55, TILES_Y);

	/* the picker maps its 16 by 16 tiles onto the view (x 80, y 32, 720 by
	   552 units): tile 1 is the second cell of the first row */
	ASSERT_TRUE(xdo("keydown space"));
	drive.frames();
	drive.move_to(80 + 45 + 10, 32 + 10);
	drive.down(1);
	drive.move_to(80 + 45 + 20, 32 + 20);
	drive.up(1);
	ASSERT_TRUE(xdo("keyup space"));
	drive.frames();
	ASSERT_GE(client.wait_line("grabbing", 5000), 0) << "no grab from the picker";

	/* paint at known places, the view centred on the world origin */
	VIEW_MAPPING view;
	const int targets[][2] = {{3, 2}, {7, 5}, {12, 3}};
	for(const auto &t : targets)
		drive.click_at(view.sx(t[0] * 32 + 16), view.sy(t[1] * 32 + 16));
	/* the right button over the map lets go of the brush */
	drive.click_at(700, 450, 3);

	/* a quad at the view centre on the quad layer */
	drive.click_at(55, QUADS_Y);
	drive.click_at(663, 24);

	/* the envelope editor from the status bar: a colour envelope, named,
	   and a key in the middle of its graph (82..798 from y 511) */
	drive.click_at(768, 590);
	drive.click_at(771, 468);
	drive.click_at(234, 468);
	ASSERT_TRUE(xdo("type --delay 50 glow"));
	drive.key("Return");
	drive.click_at(440, 545, 3);

	/* the quad's pivot, right-clicked: the quad popup at the pointer, its
	   third row "Color Env" stepped from none to the new envelope */
	float px = view.sx(32), py = view.sy(32);
	drive.click_at(px, py, 3);
	drive.click_at(px + 110, py + 37);
	drive.key("Escape");
	drive.move_to(790, 200);
	ASSERT_TRUE(drive.ok);

	/* the tiles and the quad white on the map, the envelope's colour bar
	   white over the checker */
	bool drawn = wait_picture(savedir, "editor_quad_envelope", [&](const PICTURE &pic) {
		for(const auto &t : targets)
		{
			int x = (int)view.sx(t[0] * 32 + 16), y = (int)view.sy(t[1] * 32 + 16);
			if(pic.count(x - 6, y - 6, x + 6, y + 6, white) < 100)
				return false;
		}
		/* inside the quad, clear of its pivot's handle */
		int qx0 = (int)view.sx(6), qy0 = (int)view.sy(6), qx1 = (int)view.sx(24), qy1 = (int)view.sy(24);
		return pic.count(qx0, qy0, qx1, qy1, white) > (qx1 - qx0) * (qy1 - qy0) * 3 / 4 && pic.count(100, 494, 780, 508, white) > 5000;
	});
	EXPECT_TRUE(drawn) << "see editor_quad_envelope.png";

	/* ctrl+s, a typed name, return */
	drive.key("ctrl+s");
	ASSERT_TRUE(xdo("type --delay 50 edmap.map"));
	drive.key("Return");
	ASSERT_GE(client.wait_line("saving to", 20000), 0) << "no save";
	if(client.wait_line("editor]: done", 20000) < 0)
	{
		for(const std::string &line : client.lines())
			if(line.find("editor") != std::string::npos)
				fprintf(stderr, "%s\n", line.c_str());
		FAIL() << "the save did not finish";
	}

	std::vector<unsigned char> bytes =
		read_whole_file((std::string(client.dir()) + "/.pellumbra/maps/edmap.map").c_str());
	ASSERT_FALSE(bytes.empty()) << "no map file written in " << client.dir();
	ASSERT_NE(bytes, first);
	std::string path = savedir + "/maps/edmap.map";
	mkdir((savedir + "/maps").c_str(), 0755);
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);

	/* the editor told the server; it loads the file it now finds */
	int reload = server.wait_line("maps/edmap.map crc is", 20000, first_crc_line + 1);
	ASSERT_GE(reload, 0) << "the server did not reload its map";
	char want[64];
	str_format(want, sizeof(want), "crc is %08x", testmap_crc(bytes));
	EXPECT_NE(server.lines()[reload].find(want), std::string::npos) << server.lines()[reload];

	MAP map;
	ASSERT_EQ(map.load("maps/edmap.map"), 1) << path;
	ASSERT_EQ(map.groups.len(), 2);
	ASSERT_NE(map.game_layer, nullptr);
	for(int i = 0; i < map.game_layer->width * map.game_layer->height; i++)
		ASSERT_EQ(map.game_layer->tiles[i].index, 0) << "the game layer was painted";
	LAYERGROUP *group = map.groups[1];
	ASSERT_EQ(group->layers.len(), 2);
	ASSERT_EQ(group->layers[0]->type, LAYERTYPE_TILES);
	LAYER_TILES *tiles = (LAYER_TILES *)group->layers[0];
	for(const auto &t : targets)
		EXPECT_EQ(tiles->tiles[t[1] * tiles->width + t[0]].index, 1) << "tile " << t[0] << "," << t[1];
	int painted = 0;
	for(int i = 0; i < tiles->width * tiles->height; i++)
		painted += tiles->tiles[i].index != 0;
	EXPECT_EQ(painted, 3);

	ASSERT_EQ(group->layers[1]->type, LAYERTYPE_QUADS);
	LAYER_QUADS *quads = (LAYER_QUADS *)group->layers[1];
	ASSERT_EQ(quads->quads.len(), 1);
	const QUAD &q = quads->quads[0];
	EXPECT_EQ(q.points[0].x, 0);
	EXPECT_EQ(q.points[0].y, 0);
	EXPECT_EQ(q.points[3].x, 64 * 1024);
	EXPECT_EQ(q.color_env, 0);
	EXPECT_EQ(q.pos_env, -1);
	ASSERT_EQ(map.envelopes.len(), 1);
	ENVELOPE *env = map.envelopes[0];
	EXPECT_EQ(env->channels, 4);
	ASSERT_EQ(env->points.len(), 3);
	const int times[] = {0, 500, 1000};
	for(int i = 0; i < 3; i++)
	{
		EXPECT_NEAR(env->points[i].time, times[i], 2);
		for(int c = 0; c < 4; c++)
			EXPECT_EQ(env->points[i].values[c], 1024) << "point " << i << " channel " << c;
	}

	TESTCLIENT joiner;
	ASSERT_TRUE(joiner.connect(server.address()));
	EXPECT_TRUE(joiner.run_until([&] { return joiner.state == TESTCLIENT::STATE_INGAME && joiner.snapshot(); }, 15000));
	EXPECT_EQ(joiner.map_name, "edmap");
	EXPECT_EQ(joiner.map_crc, testmap_crc(bytes));
	EXPECT_FALSE(client.sanitizer_report());
	EXPECT_FALSE(server.sanitizer_report());
}
