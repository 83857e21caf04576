/* Demos as a player meets them in the window: a game recorded with the
 * record command is listed on the Demos page of the next start, a double
 * click plays it, and the player bar at the window's bottom shows its
 * position and length; with the menu open its buttons change the speed,
 * pause and play, a drag on the bar seeks, and "Exit" goes back offline. */
#include "menus_player.h"

namespace {

/* the player bar's seek strip with the menu closed, in the 800x600 window */
bool bar_label_shown(const PICTURE &pic) { return pic.count(255, 578, 545, 598, bright) > 20; }

/* With the menu open the bar is two rows: the seek strip at y 555-570 and
   the buttons at y 575-595, "| |", ">", "<<", ">>" from x 255 in steps of
   25, the speed label from x 365 and "Exit" at the right end. */
const int SEEK_X0 = 255, SEEK_X1 = 545;
const int PAUSE_X = 265, PLAY_X = 290, SLOWER_X = 315, BUTTON_Y = 585;
const int EXIT_X = 515;
bool buttons_shown(const PICTURE &pic) { return pic.count(255, 575, 350, 595, bright) > 20; }
int speed_label(const PICTURE &pic) { return pic.count(365, 575, 480, 595, bright); }

/* The right end of the strip's fill: white at half over the strip's black
   at half, so every pixel of a filled column is at least mid grey, which no
   column of the unfilled part with its text reaches. -1 without a fill. */
int fill_edge(const PICTURE &pic)
{
	for(int x = SEEK_X1 - 1; x >= SEEK_X0; x--)
	{
		bool filled = true;
		for(int y = 558; y < 568 && filled; y++)
		{
			const unsigned char *p = pic.at(x, y);
			filled = p[0] >= 120 && p[1] >= 120 && p[2] >= 120;
		}
		if(filled)
			return x;
	}
	return -1;
}

/* the strip's x for a fraction of the demo, as the fill draws it */
int fill_x(float fraction) { return SEEK_X0 + 10 + (int)((SEEK_X1 - SEEK_X0 - 10) * fraction); }

/* A checked button (pause while paused, play while playing) is drawn
   fainter than the other */
float button_light(const PICTURE &pic, int x)
{
	vec3 m = picture_mean(pic, x - 8, BUTTON_Y - 8, x + 8, BUTTON_Y + 8);
	return m.r + m.g + m.b;
}

} // namespace

TEST_F(MenusPlayer, RecordedGamePlaysFromTheDemosPage)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {}));
	start_client({"bind f6 \"record windowdemo\"", "bind f7 stoprecord",
		"connect 127.0.0.1:" + std::to_string(server.port())});
	ASSERT_GE(server.wait_line("join player='0:menuplayer'", 20000), 0);
	ASSERT_GE(client.wait_line("loading done", 20000), 0);
	/* a key pressed again while the client has not logged its line */
	auto press_until = [&](const char *key, const char *line) {
		for(int i = 0; i < 3; i++)
		{
			xdo(std::string("key ") + key);
			if(client.wait_line(line, 5000) >= 0)
				return true;
		}
		return false;
	};
	ASSERT_TRUE(press_until("F6", "Recording to")) << "F6 did not start the recording";
	sleep_ms(10000); /* the game's length in the demo */
	ASSERT_TRUE(press_until("F7", "Stopped recording")) << "F7 did not stop the recording";
	ASSERT_EQ(kill(client.pid(), SIGTERM), 0);
	ASSERT_EQ(client.wait_exit(20000), 0);

	/* the next start (its settings.cfg chose the internet page): the Demos
	   tab lists the file in its first row */
	start_client({"ui_scale 100"});
	auto listed = [](const PICTURE &pic) { return pic.count(25, 62, 300, 77, bright) > 30; };
	ASSERT_TRUE(click_until(390, 22, [&] { return shows(listed); })) << "no Demos page";
	ASSERT_TRUE(wait_for_shot("demos", listed)) << "see demos.png";
	size_t from = client.num_lines();
	bool playing = click_until(150, 69, [&] { return shows(bar_label_shown); }, 2, 4, 5000);
	EXPECT_TRUE(playing) << "the double click did not play the demo";
	EXPECT_TRUE(wait_for_shot("playing", bar_label_shown)) << "see playing.png";
	EXPECT_EQ(client.count_lines("could not play demo", from), 0);
	ASSERT_TRUE(playing);

	/* Escape opens the bar's buttons; the slowest speed first, so that the
	   ten seconds last while the buttons are clicked */
	bool opened = false;
	for(int i = 0; i < 3 && !opened; i++)
	{
		xdo("key Escape");
		opened = wait_for_shot("player_buttons", buttons_shown, 5000);
	}
	ASSERT_TRUE(opened) << "Escape did not open the player's buttons, see player_buttons.png";
	int at_normal = -1;
	shows([&](const PICTURE &pic) { return (at_normal = speed_label(pic)) >= 0; });
	/* "x0.5" is twice the glyphs of "x1" */
	EXPECT_TRUE(click_until(SLOWER_X, BUTTON_Y, [&] {
		return shows([&](const PICTURE &pic) { return speed_label(pic) > at_normal * 3 / 2; });
	})) << "\"<<\" did not slow the demo, see half_speed.png";
	/* the next step down, the slowest, is as wide but looks otherwise */
	PICTURE half = shot("half_speed");
	auto label_changed = [&](const PICTURE &pic) {
		int differ = 0;
		for(int y = 575; y < 595; y++)
			for(int x = 365; x < 480; x++)
				differ += bright(pic.at(x, y)) != bright(half.at(x, y));
		return differ > 10;
	};
	EXPECT_TRUE(click_until(SLOWER_X, BUTTON_Y, [&] { return shows(label_changed); }))
		<< "\"<<\" did not step down again";

	/* pause: the pause button is checked and the play button not */
	EXPECT_TRUE(click_until(PAUSE_X, BUTTON_Y, [&] {
		return shows([](const PICTURE &pic) { return button_light(pic, PAUSE_X) < button_light(pic, PLAY_X) - 30; });
	})) << "\"| |\" did not pause";
	shot("paused");

	/* a drag on the strip: pressed at a quarter the fill jumps there, moved
	   on with the button held it follows to four fifths. The menus' pointer
	   can miss a motion that comes while the client puts the X pointer back
	   (a loaded machine): the press counts within a tenth of the strip, and
	   a drag whose move the fill never answered is made again. */
	auto edge_now = [&] {
		int e = -1;
		shows([&](const PICTURE &pic) { return (e = fill_edge(pic)) >= 0; });
		return e;
	};
	/* the fill's end once it has stood still for a second */
	auto settled_edge = [&] {
		int e = edge_now();
		for(int still = 0, i = 0; still < 10 && i < 100; i++)
		{
			sleep_ms(100);
			int now = edge_now();
			still = now == e ? still + 1 : 0;
			e = now;
		}
		return e;
	};
	bool at_quarter = false, at_four_fifths = false;
	std::string tries; /* each attempt's fill at the press and after the move */
	const int quarter = fill_x(0.25f), four_fifths = fill_x(0.8f), strip = SEEK_X1 - SEEK_X0;
	bool answered_wrong = false;
	for(int attempt = 0; attempt < 5 && !at_four_fifths && !answered_wrong; attempt++)
	{
		point_at(quarter, 562);
		xdo("mousedown 1");
		int pressed = -1;
		for(int i = 0; i < 100 && abs(pressed - quarter) > 30; i++)
		{
			sleep_ms(100);
			pressed = edge_now();
		}
		pressed = settled_edge();
		at_quarter = abs(pressed - quarter) <= 30;
		if(at_quarter)
		{
			/* the fill moves (width - 10) / width of the pointer's way */
			step_pointer((four_fifths - pressed) * strip / (strip - 10), 0);
			int dragged = settled_edge();
			tries += " " + std::to_string(pressed) + "->" + std::to_string(dragged);
			at_four_fifths = abs(dragged - four_fifths) <= 12;
			/* it answered, in the wrong place */
			answered_wrong = dragged != pressed && !at_four_fifths;
		}
		xdo("mouseup 1");
	}
	PICTURE sought = shot("sought");
	EXPECT_TRUE(at_quarter) << "pressing the strip at a quarter did not seek there";
	EXPECT_TRUE(at_four_fifths) << "dragging on did not follow, the fill ends at " << fill_edge(sought)
				    << " (tries:" << tries << "), see sought.png";
	/* seeking left it paused: the fill stays */
	int edge = fill_edge(sought);
	sleep_ms(2000);
	int later = -1;
	shows([&](const PICTURE &pic) { return (later = fill_edge(pic)) >= 0; });
	EXPECT_LE(abs(later - edge), 2) << "the paused demo moved after the seek";

	/* play: on from four fifths at the normal speed, the speed label back */
	EXPECT_TRUE(click_until(PLAY_X, BUTTON_Y, [&] {
		return shows([&](const PICTURE &pic) { return fill_edge(pic) > edge + 8; });
	})) << "\">\" did not play on";
	EXPECT_TRUE(shows([&](const PICTURE &pic) { return abs(speed_label(pic) - at_normal) <= at_normal / 4; }))
		<< "the speed label did not go back to normal, see playing_on.png";
	shot("playing_on");

	/* "Exit" leaves the demo for the offline menus and their menu bar */
	auto menu_bar = [](const PICTURE &pic) { return pic.count(40, 8, 120, 30, bright) > 10; };
	EXPECT_TRUE(click_until(EXIT_X, BUTTON_Y, [&] { return shows(menu_bar); })) << "\"Exit\" did not leave the demo";
	EXPECT_TRUE(wait_for_shot("offline", menu_bar)) << "no menu bar after the demo, see offline.png";
	EXPECT_EQ(client.count_lines("could not play demo", from), 0);
}
