/* The menus as a player meets them: the built `pellumbra` in a window under
 * Xvfb, driven with xdotool, against a fake master server of the test's own
 * and the real `pellumbra-server`. The server shows in the internet list and
 * a double click on it joins; a passworded server asks for the password and
 * the typed one lets the player in; a server that shuts down leaves the
 * disconnected popup with its reason; the quit popup quits and writes
 * settings.cfg, as does closing the window; a key chosen on the settings
 * page's Controls tab lands in settings.cfg, and check boxes changed on the
 * Player tab come back on the next start. Every page and popup is kept as a
 * picture in the test's directory. */
#include "menus_player.h"

#include <engine/serverbrowse.h>
#include <support/bot.h>
#include <support/browsepackets.h>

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

/* SDL turns the signal into the window's close event */
TEST_F(MenusPlayer, ClosedWindowQuitsFromTheMenus)
{
	start_client({"ui_page 6"});
	ASSERT_EQ(kill(client.pid(), SIGTERM), 0);
	EXPECT_EQ(client.wait_exit(20000), 0) << "the client did not quit";
	EXPECT_FALSE(client.sanitizer_report()) << "the client's own code leaked or erred";
	std::vector<unsigned char> cfg = read_whole_file((std::string(client.dir()) + "/.pellumbra/settings.cfg").c_str());
	EXPECT_NE(std::string(cfg.begin(), cfg.end()).find("ui_page 6"), std::string::npos);
}

TEST_F(MenusPlayer, ControlsTabRebindsJumpIntoSettings)
{
	start_client({"ui_page 9", "ui_scale 100"});
	/* the tab bar's four names at the page's right */
	ASSERT_TRUE(wait_for_shot("settings_player", [](const PICTURE &pic) { return pic.count(680, 44, 780, 180, bright) > 50; }))
		<< "see settings_player.png";

	/* "Controls": the Movement box's key readers show "a" and "d" where
	   the Player tab has nothing */
	const int reader_x0 = 160, reader_y0 = 183, reader_x1 = 325, reader_y1 = 203;
	ASSERT_TRUE(click_until(730, 93, [&] { return bright_now(230, 130, 325, 175) > 10; })) << "no Controls tab";

	/* The Jump row's key reader: a click arms it ("???" in place of the
	   key), then k is the new key. The pointer rests on it first, so that
	   only the text changes between the looks. */
	point_at(240, 193);
	auto reader = [&] { return bright_now(reader_x0, reader_y0, reader_x1, reader_y1); };
	/* two equal looks: the hot look has settled */
	int resting = reader();
	for(int i = 0; i < 50; i++)
	{
		sleep_ms(200);
		int now = reader();
		if(now == resting)
			break;
		resting = now;
	}
	bool bound = false;
	for(int attempt = 0; attempt < 6 && !bound; attempt++)
	{
		xdo("mousedown 1 sleep 0.1 mouseup 1");
		bool armed = false;
		for(int i = 0; i < 50 && !armed; i++)
		{
			sleep_ms(100);
			armed = reader() != resting && reader() != resting;
		}
		if(!armed)
			continue;
		xdo("keydown k sleep 0.1 keyup k");
		bound = client.wait_line("bound k (107) = +jump", 10000) >= 0;
	}
	EXPECT_TRUE(bound) << "the key reader did not take k";
	shot("settings_controls");
	std::string text = quit_and_read_settings();
	EXPECT_NE(text.find("bind k \"+jump\""), std::string::npos) << text;
	EXPECT_EQ(text.find("bind space \"+jump\""), std::string::npos) << text;
}

/* The Player tab's check boxes in the 800x600 window: "Dynamic Camera"
   (on by default) and "Show name plates" (off); a box shows an X while on */
TEST_F(MenusPlayer, SettingsChangedInThePagesComeBackOnTheNextStart)
{
	const int camera_y = 103, plates_y = 143;
	auto box_on = [](const PICTURE &pic, int y) { return pic.count(22, y - 8, 38, y + 8, bright) > 6; };
	start_client({"ui_page 9", "ui_scale 100"});
	ASSERT_TRUE(wait_for_shot("player_before",
		[&](const PICTURE &pic) { return box_on(pic, camera_y) && !box_on(pic, plates_y); }))
		<< "see player_before.png";

	EXPECT_TRUE(click_until(100, plates_y, [&] { return shows([&](const PICTURE &pic) { return box_on(pic, plates_y); }); }))
		<< "Show name plates did not turn on";
	EXPECT_TRUE(click_until(100, camera_y, [&] { return shows([&](const PICTURE &pic) { return !box_on(pic, camera_y); }); }))
		<< "Dynamic Camera did not turn off";
	std::string text = quit_and_read_settings();
	EXPECT_NE(text.find("cl_nameplates 1\n"), std::string::npos) << text;
	EXPECT_NE(text.find("cl_mouse_deadzone 0\n"), std::string::npos) << text;

	/* the next start in the same home reads the file back: the boxes show
	   the changed values */
	start_client({"ui_page 9", "ui_scale 100"});
	EXPECT_TRUE(wait_for_shot("player_after",
		[&](const PICTURE &pic) { return !box_on(pic, camera_y) && box_on(pic, plates_y); }))
		<< "see player_after.png";
}
