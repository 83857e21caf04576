/* Demos as a player meets them in the window: a game recorded with the
 * record command is listed on the Demos page of the next start, a double
 * click plays it, and the player bar at the window's bottom shows its
 * position and length. */
#include "menus_player.h"

namespace {

/* the player bar's seek strip with the menu closed, in the 800x600 window */
bool bar_label_shown(const PICTURE &pic) { return pic.count(255, 578, 545, 598, bright) > 20; }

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
}
