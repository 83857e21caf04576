/* The fixture of the window tests that drive the built `pellumbra` as a
 * player does: a window of 800x600 under Xvfb, xdotool for the keys and the
 * pointer, the client's log, and screenshots kept as pictures in the test's
 * directory. Every step waits (bounded) on what the client shows or logs. */
#ifndef TESTS_GAME_CLIENT_MENUS_PLAYER_H
#define TESTS_GAME_CLIENT_MENUS_PLAYER_H

#include "picture.h"

#include <support/serverproc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>


inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

/* bright text pixels in a window region */
inline bool bright(const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

class MenusPlayer : public ::testing::Test
{
protected:
	std::string savedir;
	SERVER_PROCESS client;

	void SetUp() override
	{
		if(!XVFB::available())
			GTEST_SKIP() << "Xvfb is not installed";
		REQUIRE_XDOTOOL();
		alarm(170);
		client_test_ignore_system_leaks();
		ASSERT_TRUE(XVFB::start()) << "Xvfb did not start";
		savedir = client_test_setup(client_test_name().c_str());
	}

	void TearDown() override
	{
		client.stop();
		/* what the client said last, for a failure's reader */
		if(HasFailure())
		{
			std::vector<std::string> lines = client.lines();
			for(size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); i++)
				printf("client: %s\n", lines[i].c_str());
		}
	}

	/* the client at the window's top-left, 800x600, past the welcome */
	void start_client(std::vector<std::string> lines)
	{
		setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
		std::vector<std::string> all = {"gfx_screen_width 800", "gfx_screen_height 600", "gfx_fullscreen 0",
			"gfx_vsync 0", "snd_enable 0", "cl_show_welcome 0", "player_name menuplayer"};
		all.insert(all.end(), lines.begin(), lines.end());
		/* a second start runs in the same home, after the first's lines */
		size_t from = client.num_lines();
		ASSERT_TRUE(client.start((std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra").c_str(), all, 0, false));
		ASSERT_GE(client.wait_line("client/version", 30000, from), 0) << "the client did not come up";
		/* a first frame with text (the menu bar or a popup) is on the screen */
		ASSERT_TRUE(wait_for_shot("started", [](const PICTURE &pic) { return pic.count(0, 0, 800, 600, bright) > 300; }))
			<< "nothing drawn, see started.png";
	}

	/* Looks at the window until test holds for it, at most timeout_ms; the
	   last look is kept as <name>.png */
	template<typename TEST>
	bool wait_for_shot(const char *name, TEST test, int timeout_ms = 30000)
	{
		int64_t end = time_get() + time_freq() * timeout_ms / 1000;
		while(true)
		{
			PICTURE pic;
			if(picture_read_xwd(XVFB::screen_file(), &pic) && pic.img.width >= 800 && pic.img.height >= 600)
			{
				bool held = test(pic);
				if(held || time_get() > end)
				{
					image_png_write((savedir + "/" + name + ".png").c_str(), pic.img.width, pic.img.height,
						pic.img.data);
					return held;
				}
			}
			else if(time_get() > end)
				return false;
			sleep_ms(150);
		}
	}

	/* whether test holds for the window now */
	template<typename TEST>
	bool shows(TEST test)
	{
		PICTURE pic;
		return picture_read_xwd(XVFB::screen_file(), &pic) && pic.img.width >= 800 && pic.img.height >= 600 &&
		       test(pic);
	}

	/* bright pixels of a region of the window now, -1 without a picture */
	int bright_now(int x0, int y0, int x1, int y1)
	{
		int n = -1;
		shows([&](const PICTURE &pic) {
			n = pic.count(x0, y0, x1, y1, bright);
			return true;
		});
		return n;
	}

	/* Clicks (x, y) until done holds, as a player clicks again when a
	   loaded machine missed the press; done is polled for wait_ms after
	   each click */
	template<typename DONE>
	bool click_until(int x, int y, DONE done, int times = 1, int attempts = 4, int wait_ms = 5000)
	{
		for(int i = 0; i < attempts; i++)
		{
			click(x, y, times);
			int64_t end = time_get() + time_freq() * wait_ms / 1000;
			while(time_get() < end)
			{
				if(done())
					return true;
				sleep_ms(100);
			}
		}
		return done();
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
	static bool popup_shown(const PICTURE &pic)
	{
		/* the menu bar is hidden behind a popup */
		return pic.count(160, 160, 640, 440, bright) > 300 && pic.count(40, 8, 120, 30, bright) < 10;
	}
	void expect_popup(const char *name) { EXPECT_TRUE(wait_for_shot(name, popup_shown)) << "see " << name << ".png"; }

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
		EXPECT_TRUE(click_until(745, 22, [&] { return shows(popup_shown); })) << "no quit popup";
		expect_popup("quit_popup");
		int status = -1000;
		for(int i = 0; i < 3 && status == -1000; i++)
		{
			xdo("key Return");
			status = client.wait_exit(15000);
		}
		EXPECT_EQ(status, 0) << "the client did not quit";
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


#endif
