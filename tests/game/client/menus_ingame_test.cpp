/* Which team buttons the game page offers and the server box's text; and,
 * as a player meets it in the window against the real server, the call-vote
 * page: an option chosen in the "Options" list and a player chosen on the
 * "Kick" tab are voted on, and the server announces the vote. */
#include "menus_player.h"

#include <base/system.h>
#include <engine/client.h>
#include <game/client/components/menus.h>
#include <game/protocol.h>

#include <gtest/gtest.h>
#include <support/bot.h>

#include <atomic>
#include <thread>

#include <vector>

TEST(GamePage, TeamButtonsFollowTheGameAndTheTeam)
{
	struct CASE
	{
		int flags, team;
		std::vector<int> want;
	};
	const CASE cases[] = {
		{GAMEFLAG_TEAMS, TEAM_SPECTATORS, {TEAM_RED, TEAM_BLUE}},
		{GAMEFLAG_TEAMS, TEAM_RED, {TEAM_SPECTATORS, TEAM_BLUE}},
		{GAMEFLAG_TEAMS, TEAM_BLUE, {TEAM_SPECTATORS, TEAM_RED}},
		{0, TEAM_RED, {TEAM_SPECTATORS}},
		{0, TEAM_SPECTATORS, {TEAM_RED}},
	};
	for(const CASE &c : cases)
	{
		NETOBJ_GAME game;
		mem_zero(&game, sizeof(game));
		game.flags = c.flags;
		NETOBJ_PLAYER_INFO local;
		mem_zero(&local, sizeof(local));
		local.team = c.team;
		int teams[3];
		int n = MENUS::game_page_buttons(&local, &game, teams, 3);
		EXPECT_EQ(std::vector<int>(teams, teams + n), c.want) << c.flags << " " << c.team;
	}
	/* without a game object only "Disconnect" shows */
	NETOBJ_PLAYER_INFO local;
	mem_zero(&local, sizeof(local));
	int teams[3];
	EXPECT_EQ(MENUS::game_page_buttons(&local, nullptr, teams, 3), 0);
}

TEST(ServerInfoPage, PasswordFlagReads)
{
	SERVER_INFO info;
	mem_zero(&info, sizeof(info));
	str_copy(info.name, "Pellumbra test", sizeof(info.name));
	str_copy(info.version, "0.5", sizeof(info.version));
	char buf[1024];
	info.flags = 1;
	MENUS::serverinfo_text(&info, 42, buf, sizeof(buf));
	EXPECT_NE(std::string(buf).find("Ping: 42\n"), std::string::npos) << buf;
	EXPECT_NE(std::string(buf).find("Password: Yes\n"), std::string::npos) << buf;
	info.flags = 0;
	MENUS::serverinfo_text(&info, 42, buf, sizeof(buf));
	EXPECT_NE(std::string(buf).find("Password: No\n"), std::string::npos) << buf;
}

namespace {

/* In the 800x600 window: the menu bar's "Call Vote" tab, the page's two
   tabs, the rows of the option list and of the player list, and the
   "Call vote" button */
const int CALLVOTE_TAB_X = 338, MENUBAR_Y = 22;
const int OPTIONS_TAB_Y = 57, KICK_TAB_Y = 93, TAB_X = 730;
const int OPTION_ROW_Y0 = 82, OPTION_ROW_H = 24;
const int PLAYER_ROW_Y0 = 86, PLAYER_ROW_H = 25;
const int CALLVOTE_BUTTON_X = 600, CALLVOTE_BUTTON_Y = 562;

/* A bot that stays in the game on a thread of its own */
class BOT_IN_GAME
{
public:
	BOT bot;
	explicit BOT_IN_GAME(const char *name) : bot(name) {}
	~BOT_IN_GAME() { stop(); }
	bool join(const NET_ADDRESS &server)
	{
		if(!bot.open() || !bot.connect(server) || !bot.run_until([&] { return bot.local_id() >= 0; }, 15000))
			return false;
		thread = std::thread([this] {
			while(!done)
				bot.run_for(50);
		});
		return true;
	}
	void stop()
	{
		done = true;
		if(thread.joinable())
			thread.join();
	}

private:
	std::atomic<bool> done{false};
	std::thread thread;
};

class CallVotePage : public MenusPlayer
{
protected:
	/* the "Quit" tab at the menu bar's right, where the HUD draws nothing */
	static bool menu_open(const PICTURE &pic) { return pic.count(700, 8, 790, 34, bright) > 30; }

	SERVER_PROCESS server;

	/* joins, opens the menu and goes to the call-vote page */
	void open_callvote_page(const std::vector<std::string> &server_lines)
	{
		ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), server_lines));
		start_client({"connect 127.0.0.1:" + std::to_string(server.port())});
		ASSERT_GE(server.wait_line("join player='0:menuplayer'", 20000), 0);
		/* the menu closes when the game starts and the HUD's hearts show;
		   Escape opens it again */
		ASSERT_TRUE(wait_for_shot("ingame", [](const PICTURE &pic) {
			return !menu_open(pic) && pic.count(5, 5, 250, 30, [](const unsigned char *p) {
				return p[0] > 160 && p[1] < 90 && p[2] < 90;
			}) > 50;
		})) << "not in the game, see ingame.png";
		bool menu = false;
		for(int i = 0; i < 4 && !menu; i++)
		{
			xdo("key Escape");
			menu = wait_for_shot("menu", menu_open, 5000);
		}
		ASSERT_TRUE(menu) << "Escape did not open the menu, see menu.png";
		/* the page's tab bar holds "Kick" below "Options" (the game page's
		   "Disconnect" is level with "Options") */
		ASSERT_TRUE(click_until(CALLVOTE_TAB_X, MENUBAR_Y, [&] { return bright_now(680, 80, 780, 106) > 30; }))
			<< "no call-vote page";
	}

	/* Picks the row at (x, y) and clicks "Call vote" until the server has a
	   line with text; both clicks again when a loaded machine missed one */
	bool call_vote_until(int x, int y, const char *text)
	{
		size_t from = server.num_lines();
		for(int attempt = 0; attempt < 4; attempt++)
		{
			click(x, y);
			click(CALLVOTE_BUTTON_X, CALLVOTE_BUTTON_Y);
			if(server.wait_line(text, 4000, from) >= 0)
				return true;
		}
		for(const std::string &line : server.lines())
			printf("server: %s\n", line.c_str());
		return false;
	}
};

} // namespace

TEST_F(CallVotePage, OptionsTabCallsTheChosenOption)
{
	open_callvote_page({"addvote sv_scorelimit 30", "addvote sv_timelimit 7", "addvote restart"});
	ASSERT_FALSE(HasFatalFailure());
	/* the three options are listed, one row each */
	ASSERT_TRUE(wait_for_shot("callvote_options", [](const PICTURE &pic) {
		for(int i = 0; i < 3; i++)
		{
			int y = OPTION_ROW_Y0 + i * OPTION_ROW_H;
			if(pic.count(25, y - 8, 300, y + 8, bright) < 20)
				return false;
		}
		return pic.count(25, OPTION_ROW_Y0 + 3 * OPTION_ROW_H - 8, 300, OPTION_ROW_Y0 + 3 * OPTION_ROW_H + 8, bright) < 5;
	})) << "see callvote_options.png";

	EXPECT_TRUE(call_vote_until(200, OPTION_ROW_Y0 + OPTION_ROW_H,
		"menuplayer called vote to change server option 'sv_timelimit 7'"))
		<< "the server saw no vote on the second option";
	shot("callvote_called");
	/* the menu stays open */
	EXPECT_GT(bright_now(680, 80, 780, 106), 30);
}

TEST_F(CallVotePage, KickTabCallsAVoteOnTheChosenPlayer)
{
	open_callvote_page({"sv_vote_kick 1"});
	ASSERT_FALSE(HasFatalFailure());
	BOT_IN_GAME other("kickme");
	ASSERT_TRUE(other.join(server.address()));
	ASSERT_GE(server.wait_line("join player='1:kickme'", 15000), 0);

	/* the tab lists both players, the bot in the second row */
	ASSERT_TRUE(click_until(TAB_X, KICK_TAB_Y, [&] {
		return bright_now(60, PLAYER_ROW_Y0 + PLAYER_ROW_H - 8, 300, PLAYER_ROW_Y0 + PLAYER_ROW_H + 8) > 20;
	})) << "no second player on the kick tab";
	shot("callvote_kick");

	/* nothing chosen since the tab was pressed: the button sends nothing */
	size_t from = server.num_lines();
	click(CALLVOTE_BUTTON_X, CALLVOTE_BUTTON_Y);
	sleep_ms(1500);
	EXPECT_EQ(server.count_lines("called for vote", from), 0);

	EXPECT_TRUE(call_vote_until(200, PLAYER_ROW_Y0 + PLAYER_ROW_H, "menuplayer called for vote to kick 'kickme'"))
		<< "the server saw no kick vote";
	/* the menu closes after a kick vote */
	EXPECT_TRUE(wait_for_shot("callvote_kicked", [](const PICTURE &pic) { return !menu_open(pic); }))
		<< "see callvote_kicked.png";
}
