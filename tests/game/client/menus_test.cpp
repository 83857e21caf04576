/* The menus as a player meets them: the built `pellumbra` in a window under
 * Xvfb, driven with xdotool, against a fake master server of the test's own
 * and the real `pellumbra-server`. The server shows in the internet list and
 * a double click on it joins; a passworded server asks for the password and
 * the typed one lets the player in; a server that shuts down leaves the
 * disconnected popup with its reason; the quit popup quits and writes
 * settings.cfg; a key chosen on the settings page's Controls tab lands in
 * settings.cfg. Every page and popup is kept as a picture in the test's
 * directory. */
#include "picture.h"

#include <engine/serverbrowse.h>
#include <support/bot.h>
#include <support/browsepackets.h>
#include <support/serverproc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

/* bright text pixels in a window region */
bool bright(const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

class MenusPlayer : public ::testing::Test
{
protected:
	std::string savedir;
	SERVER_PROCESS client;

	void SetUp() override
	{
		if(!XVFB::available())
			GTEST_SKIP() << "Xvfb is not installed";
		if(system("command -v xdotool >/dev/null 2>&1") != 0)
			GTEST_SKIP() << "xdotool is not installed";
		alarm(170);
		client_test_ignore_system_leaks();
		ASSERT_TRUE(XVFB::start()) << "Xvfb did not start";
		savedir = client_test_setup(client_test_name().c_str());
	}

	void TearDown() override { client.stop(); }

	/* the client at the window's top-left, 800x600, past the welcome */
	void start_client(std::vector<std::string> lines)
	{
		setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
		std::vector<std::string> all = {"gfx_screen_width 800", "gfx_screen_height 600", "gfx_fullscreen 0",
			"gfx_vsync 0", "snd_enable 0", "cl_show_welcome 0", "player_name menuplayer"};
		all.insert(all.end(), lines.begin(), lines.end());
		ASSERT_TRUE(client.start((std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra").c_str(), all, 0, false));
		ASSERT_GE(client.wait_line("client/version", 20000), 0) << "the client did not come up";
		sleep_ms(500);
	}

	/* the client's window as a picture, kept as <name>.png */
	PICTURE shot(const char *name)
	{
		PICTURE pic;
		EXPECT_TRUE(picture_read_xwd(XVFB::screen_file(), &pic));
		if(pic.valid())
			image_png_write((savedir + "/" + name + ".png").c_str(), pic.img.width, pic.img.height, pic.img.data);
		return pic;
	}

	/* A popup's box over the background, its title, text and buttons in
	   white, kept as <name>.png */
	void expect_popup(const char *name)
	{
		PICTURE pic = shot(name);
		ASSERT_TRUE(pic.valid());
		EXPECT_GT(pic.count(160, 160, 640, 440, bright), 300) << "see " << name << ".png";
		/* the menu bar is hidden behind a popup */
		EXPECT_LT(pic.count(40, 8, 120, 30, bright), 10) << "see " << name << ".png";
	}

	/* The menus move their pointer by relative motion and hold it in the
	   window, while the client puts the X pointer back to the window's
	   centre each frame: steps that stay on the X screen push it into the
	   top-left corner, then walk it to (x, y). Each step waits until a
	   frame has taken it, as frames come slowly on a loaded machine. */
	void point_at(int x, int y)
	{
		xdo("mousemove 400 300");
		step_pointer(0, 0);
		for(int i = 0; i < 6; i++)
			step_pointer(-200, -200);
		while(x > 0 || y > 0)
		{
			int dx = x < 200 ? x : 200, dy = y < 200 ? y : 200;
			step_pointer(dx, dy);
			x -= dx;
			y -= dy;
		}
		sleep_ms(100);
	}

	void step_pointer(int dx, int dy)
	{
		if(dx || dy)
			xdo("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
		for(int waited = 0; waited < 3000 && !pointer_at_centre(); waited += 10)
			sleep_ms(10);
	}

	/* the 800x600 window sits at the screen's top-left */
	static bool pointer_at_centre()
	{
		FILE *f = popen("xdotool getmouselocation --shell 2>/dev/null", "r");
		if(!f)
			return false;
		int x = -1, y = -1;
		char line[64];
		while(fgets(line, sizeof(line), f))
		{
			sscanf(line, "X=%d", &x);
			sscanf(line, "Y=%d", &y);
		}
		pclose(f);
		return x == 400 && y == 300;
	}

	/* Quits through the Quit tab and its popup; settings.cfg as written */
	std::string quit_and_read_settings()
	{
		/* the Quit tab at the right end of the menu bar */
		click(745, 22);
		expect_popup("quit_popup");
		xdo("key Return");
		EXPECT_EQ(client.wait_exit(10000), 0) << "the client did not quit";
		EXPECT_FALSE(client.sanitizer_report()) << "the client's own code leaked or erred";
		std::vector<unsigned char> cfg =
			read_whole_file((std::string(client.dir()) + "/.pellumbra/settings.cfg").c_str());
		return std::string(cfg.begin(), cfg.end());
	}

	/* Each press is held over a few frames, as the menus read the button
	   once a frame; one xdotool run keeps the releases of a double click
	   within its quarter of a second. */
	void click(int x, int y, int times = 1)
	{
		point_at(x, y);
		std::string presses;
		for(int i = 0; i < times; i++)
			presses += " mousedown 1 sleep 0.05 mouseup 1 sleep 0.05";
		xdo(presses);
		sleep_ms(300);
	}
};

} // namespace

TEST_F(MenusPlayer, InternetListShowsTheServerAndADoubleClickJoins)
{
	/* a fake master on an address of its own in the loopback range */
	char master_ip[32];
	str_format(master_ip, sizeof(master_ip), "127.%d.%d.%d", 10 + getpid() % 200, 1 + (getpid() / 200) % 250, 7);
	MASTER_PORT_LOCK port_lock;
	UDP_PEER master;
	ASSERT_TRUE(master.open(master_ip, 8300));

	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_name menu test server"}));

	ASSERT_TRUE(client.write_file("masters.cfg", std::string(master_ip) + " " + master_ip + "\n"));
	start_client({"ui_page 5"});

	/* the client asks the master for the list; the list names the server */
	unsigned char buf[2048];
	NET_ADDRESS from;
	bool asked = false;
	for(int i = 0; i < 20 && !asked; i++)
	{
		int n = master.recv_connless(buf, sizeof(buf), &from, 500);
		asked = n >= SERVERBROWSE_HEAD_SIZE && mem_comp(buf, SERVERBROWSE_GETLIST, SERVERBROWSE_HEAD_SIZE) == 0;
	}
	ASSERT_TRUE(asked) << "the client never asked the master";
	std::vector<unsigned char> list = browse_list_packet({browse_addr("127.0.0.1", server.port())});
	ASSERT_TRUE(master.send_connless(from, list.data(), (int)list.size()));
	sleep_ms(1500);

	/* the first row of the list (y 61 to 78) carries the server's name */
	PICTURE listed = shot("internet");
	ASSERT_TRUE(listed.valid());
	EXPECT_GT(listed.count(72, 61, 300, 78, bright), 40) << "no server name in the first row, see internet.png";

	/* a loaded machine can draw its frames more than a quarter of a second
	   apart, so the two releases read as single clicks; a player clicks again */
	bool joined = false;
	for(int attempt = 0; attempt < 3 && !joined; attempt++)
	{
		click(150, 69, 2);
		joined = server.wait_line("join player='0:menuplayer'", 8000) >= 0;
	}
	EXPECT_TRUE(joined) << "the double click did not join";
	sleep_ms(1500);
	PICTURE ingame = shot("joined");
	ASSERT_TRUE(ingame.valid());
	/* the menu closed with the game's start: its "Internet" tab is gone */
	EXPECT_GT(listed.count(40, 8, 120, 30, bright), 30);
	EXPECT_LT(ingame.count(40, 8, 120, 30, bright), 10) << "see joined.png";
}

TEST_F(MenusPlayer, PasswordPopupTakesThePassword)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"password hidden4menus"}));
	/* "Try again" goes to the host address, as after a pick in the list */
	std::string address = "127.0.0.1:" + std::to_string(server.port());
	start_client({"ui_server_address " + address, "connect " + address});
	ASSERT_GE(client.wait_line("offline error=", 15000), 0);
	sleep_ms(800);

	expect_popup("password_popup");

	xdo("type --delay 60 hidden4menus");
	sleep_ms(300);
	shot("password_typed");
	xdo("key Return");
	EXPECT_GE(server.wait_line("join player='0:menuplayer'", 15000), 0) << "the typed password did not let the player in";
}

TEST_F(MenusPlayer, ServerShutdownShowsTheReason)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_rcon_password admin4menus"}));
	start_client({"connect 127.0.0.1:" + std::to_string(server.port())});
	ASSERT_GE(server.wait_line("join player='0:menuplayer'", 15000), 0);
	sleep_ms(1000);

	/* the operator shuts the server down through the remote console */
	BOT admin("admin");
	ASSERT_TRUE(admin.open());
	ASSERT_TRUE(admin.connect(server.address()));
	ASSERT_TRUE(admin.run_until([&] { return admin.local_id() >= 0; }, 10000));
	admin.send_rcon_auth("admin4menus");
	ASSERT_TRUE(admin.run_until([&] { return admin.rcon_authed != 0; }, 5000));
	admin.send_rcon("shutdown");
	admin.run_for(300);
	ASSERT_GE(client.wait_line("offline error='server shutdown'", 15000), 0);
	sleep_ms(800);
	expect_popup("disconnected_popup");

	/* Enter closes it: the browser is back */
	xdo("key Return");
	sleep_ms(600);
	PICTURE back = shot("after_disconnected");
	EXPECT_GT(back.count(40, 8, 120, 30, bright), 30) << "see after_disconnected.png";
}

TEST_F(MenusPlayer, QuitPopupQuitsAndWritesTheSettings)
{
	start_client({"ui_page 6", "ui_scale 100"});
	std::string text = quit_and_read_settings();
	EXPECT_NE(text.find("ui_page 6"), std::string::npos) << text;
	EXPECT_NE(text.find("player_name \"menuplayer\""), std::string::npos) << text;
}

TEST_F(MenusPlayer, ControlsTabRebindsJumpIntoSettings)
{
#if defined(__SANITIZE_ADDRESS__)
	/* the sanitizer build's client draws a frame in far more than the key
	   reader's press takes, so the typed key misses the armed reader; the
	   other builds run this test */
	GTEST_SKIP() << "too slow under the sanitizers for the key reader's timing";
#endif
	start_client({"ui_page 9", "ui_scale 100"});
	PICTURE pic = shot("settings_player");
	ASSERT_TRUE(pic.valid());
	/* the tab bar's four names at the page's right */
	EXPECT_GT(pic.count(680, 44, 780, 180, bright), 50) << "see settings_player.png";

	click(730, 93); /* "Controls" */
	click(240, 193); /* the Jump row's key reader */
	/* a loaded machine may arm the reader late; k means nothing to the
	   menus once it is taken */
	for(int i = 0; i < 4; i++)
	{
		sleep_ms(800);
		xdo("keydown k sleep 0.2 keyup k");
	}
	sleep_ms(800);
	shot("settings_controls");
	std::string text = quit_and_read_settings();
	EXPECT_NE(text.find("bind k \"+jump\""), std::string::npos) << text;
	EXPECT_EQ(text.find("bind space \"+jump\""), std::string::npos) << text;
}
