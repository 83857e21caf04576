/* The scoreboard from fed snapshots: when it shows, the order of its rows,
 * and its tables, rows and moxes read back from a window. */
#include "game_content.h"
#include "gameclient_fixture.h"
#include "picture.h"

#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/components/motd.h>
#include <game/client/components/scoreboard.h>

#include <memory>

namespace {

const int BG[3] = {60, 110, 160};

class ScoreboardTest : public GameClientTest
{
protected:
	SCOREBOARD &board() { return *(SCOREBOARD *)gameclient.all.components[25]; }

	NETOBJ_GAME *game(int flags, int game_over = 0)
	{
		NETOBJ_GAME *g = feed.add<NETOBJ_GAME>(NETOBJTYPE_GAME, 0);
		g->flags = flags;
		g->game_over = game_over;
		return g;
	}

	/* a player with a name, its info and, alive, its character */
	void player(int cid, int team, int score, bool local, bool alive = true)
	{
		char name[16];
		str_format(name, sizeof(name), "player%d", cid);
		feed.client_info(cid, name, "default");
		feed.player_info(cid, team, local)->score = score;
		if(alive)
			feed.character(cid, 10, 100 + 40 * cid, FLOOR_Y);
	}

	/* the same players in two snapshots, so that characters are active */
	template<typename FILL>
	void show(FILL fill)
	{
		fill();
		feed.store(9);
		fill();
		feed.show(10);
	}

	std::vector<int> order(int team, bool by_score = true)
	{
		const NETOBJ_PLAYER_INFO *infos[PROTOCOL_MAX_CLIENTS];
		const int n = by_score ? SCOREBOARD::team_players(team, infos) : SCOREBOARD::players_in(team, infos);
		std::vector<int> cids;
		for(int i = 0; i < n; i++)
			cids.push_back(infos[i]->cid);
		return cids;
	}

	void open_window()
	{
		REQUIRE_XVFB();
		ASSERT_EQ(gfx_init(), 0);
		window = true;
		load_game_content();
	}
	void TearDown() override
	{
		if(window)
		{
			gfx_text_set_default_font(nullptr);
			gfx_shutdown();
		}
		GameClientTest::TearDown();
	}

	PICTURE render(const char *name)
	{
		gfx_mapscreen(0, 0, 800, 600);
		gfx_clear(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f);
		board().on_render();
		return take_picture(name);
	}

	/* pixels of [x0, x1) x [y0, y1) that are neither the cleared
	   background nor the table's shade over it */
	static int drawn(const PICTURE &pic, int x0, int y0, int x1, int y1)
	{
		return pic.count(x0, y0, x1, y1, [](const unsigned char *p) {
			return !near_color(p, BG[0], BG[1], BG[2], 4) && !near_color(p, BG[0] / 2, BG[1] / 2, BG[2] / 2, 4);
		});
	}

	bool window = false;
};

} // namespace

TEST_F(ScoreboardTest, ShowsWhileHeldWhileDeadAndWhenTheGameIsOver)
{
	struct CASE
	{
		const char *what;
		bool held;
		int local_team; /* -2: no local player */
		bool alive;
		int game_over;
		bool shown;
	} cases[] = {
		{"playing", false, TEAM_RED, true, 0, false},
		{"key held", true, TEAM_RED, true, 0, true},
		{"dead", false, TEAM_RED, false, 0, true},
		{"dead spectator", false, TEAM_SPECTATORS, false, 0, false},
		{"no local player", false, -2, false, 0, false},
		{"game over", false, TEAM_RED, true, 1, true},
	};
	for(const CASE &c : cases)
	{
		SCOPED_TRACE(c.what);
		show([&] {
			game(0, c.game_over);
			player(1, TEAM_RED, 0, false);
			if(c.local_team != -2)
				player(0, c.local_team, 0, true, c.alive);
		});
		console_execute_line_stroked(c.held ? 1 : 0, "+scoreboard");
		EXPECT_EQ(board().active, c.held);
		EXPECT_EQ(board().is_shown(), c.shown);
	}
	console_execute_line_stroked(0, "+scoreboard");
	gameclient.on_reset();
	EXPECT_FALSE(board().active);
}

TEST_F(ScoreboardTest, RowsGoByScoreAndTiesKeepTheSnapshotOrder)
{
	show([&] {
		game(GAMEFLAG_TEAMS);
		const int scores[][2] = {{3, 5}, {4, 2}, {6, 5}, {1, 7}, {9, 5}, {2, -1}, {5, 2}, {7, 0}, {8, 3}};
		for(const auto &s : scores)
			player(s[0], s[0] >= 7 && s[0] <= 8 ? TEAM_SPECTATORS : s[0] % 2, s[1], s[0] == 3);
	});
	EXPECT_EQ(order(TEAM_BLUE), (std::vector<int>{1, 3, 9, 5}));
	EXPECT_EQ(order(TEAM_RED), (std::vector<int>{6, 4, 2}));
	/* the spectators box names them as the snapshot lists them */
	EXPECT_EQ(order(TEAM_SPECTATORS, false), (std::vector<int>{7, 8}));

	/* a bad item the game client dropped never makes a row */
	feed.player_info(0, TEAM_RED, false)->team = 5;
	feed.player_info(1, TEAM_RED, false);
	feed.show(11);
	EXPECT_EQ(order(TEAM_RED), (std::vector<int>{1}));
}

TEST_F(ScoreboardTest, TablesRowsAndMoxesOnScreen)
{
	open_window();
	if(!window || HasFatalFailure())
		return;

	/* 800 by 600 shows the 1600 by 1200 board at half size: the table at
	   x 475..1125 (pixels 237..562), its first row at y 233, rows 50
	   high, the mox centred 90 in and 28 down */
	auto row_top = [](int i, int h) { return (233 + i * h) / 2; };
	show([&] {
		game(0);
		player(0, TEAM_RED, 2, false);
		player(1, TEAM_RED, 5, true);
		player(2, TEAM_RED, 1, false);
	});
	config.cl_motd_time = 10;
	gameclient.motd->end_time = time_get() + 10 * time_freq();
	console_execute_line_stroked(1, "+scoreboard");
	PICTURE three = render("scoreboard_three");
	ASSERT_TRUE(three.valid());
	EXPECT_FALSE(gameclient.motd->is_active()) << "the held key hides the message of the day";

	EXPECT_TRUE(near_color(three.at(400, 60), BG[0], BG[1], BG[2], 3)) << "above the table";
	EXPECT_TRUE(near_color(three.at(400, 400), BG[0] / 2, BG[1] / 2, BG[2] / 2, 4)) << "the table's shade";
	EXPECT_TRUE(near_color(three.at(200, 300), BG[0], BG[1], BG[2], 3)) << "left of the table";
	for(int i = 0; i < 4; i++)
	{
		SCOPED_TRACE(i);
		const int top = row_top(i, 50);
		const int mox = drawn(three, 282 - 14, top + 14 - 8, 282 + 14, top + 14 + 8);
		if(i < 3)
			EXPECT_GT(mox, 200) << "a mox in the row";
		else
			EXPECT_EQ(mox, 0) << "no fourth row";
		/* the local player, highest score, on the first row in white */
		const vec3 mark = picture_mean(three, 400, top + 4, 500, top + 20);
		if(i == 0)
			EXPECT_GT(mark.x, BG[0] / 2 + 40);
		else
			EXPECT_NEAR(mark.x, BG[0] / 2, 4);
	}
	/* the goals box at y 925 and the spectators box at 1000 */
	EXPECT_TRUE(near_color(three.at(400, 465), BG[0] / 2, BG[1] / 2, BG[2] / 2, 4));
	EXPECT_TRUE(near_color(three.at(400, 530), BG[0] / 2, BG[1] / 2, BG[2] / 2, 4));
	EXPECT_TRUE(near_color(three.at(400, 450), BG[0], BG[1], BG[2], 3)) << "between the table and the goals";

	/* fourteen players: 40-high rows with smaller moxes, all in the box */
	show([&] {
		game(0);
		for(int cid = 0; cid < 14; cid++)
			player(cid, TEAM_RED, 0, cid == 0);
	});
	PICTURE full = render("scoreboard_fourteen");
	ASSERT_TRUE(full.valid());
	for(int i : {0, 7, 13})
	{
		const int centre = (233 + i * 40 + 23) / 2;
		EXPECT_GT(drawn(full, 282 - 10, centre - 6, 282 + 10, centre + 6), 150) << "row " << i;
	}
	EXPECT_EQ(drawn(full, 282 - 14, 446, 282 + 14, 460), 0) << "nothing below the table";

	/* a team game: the red table left of the middle, the blue one right */
	show([&] {
		game(GAMEFLAG_TEAMS);
		player(0, TEAM_RED, 0, true);
		player(1, TEAM_BLUE, 0, false);
	});
	console_execute_line_stroked(0, "+scoreboard");
	console_execute_line_stroked(1, "+scoreboard");
	PICTURE teams = render("scoreboard_teams");
	ASSERT_TRUE(teams.valid());
	const int top = row_top(0, 50) + 14;
	EXPECT_GT(drawn(teams, (800 - 670 + 90) / 2 - 14, top - 8, (800 - 670 + 90) / 2 + 14, top + 8), 200) << "red";
	EXPECT_GT(drawn(teams, (800 + 20 + 90) / 2 - 14, top - 8, (800 + 20 + 90) / 2 + 14, top + 8), 200) << "blue";
	EXPECT_TRUE(near_color(teams.at(400, 300), BG[0], BG[1], BG[2], 3)) << "between the tables";
	console_execute_line_stroked(0, "+scoreboard");
}

TEST_F(ScoreboardTest, ResultAndTitleAtTheEndOfTheGame)
{
	open_window();
	if(!window || HasFatalFailure())
		return;
	std::unique_ptr<FONT_SET> fonts(new FONT_SET());
	ASSERT_EQ(font_set_load(fonts.get(), "fonts/default_font%d.tfnt", "fonts/default_font%d.png",
			  "fonts/default_font%d_b.png", 1, 36),
		0);
	gfx_text_set_default_font(fonts.get());

	/* the bright columns of a band: their extent in pixels */
	auto extent = [](const PICTURE &pic, int x0, int x1, int y0, int y1) {
		int first = -1, last = -1;
		for(int x = x0; x < x1; x++)
			for(int y = y0; y < y1; y++)
				if(pic.at(x, y)[0] > 200 && pic.at(x, y)[1] > 200 && pic.at(x, y)[2] > 200)
				{
					if(first < 0)
						first = x;
					last = x;
					break;
				}
		return first < 0 ? 0 : last - first + 1;
	};

	struct CASE
	{
		int flags, game_over, red, blue;
		const char *result; /* centred at the top, null none */
		const char *title; /* of the single table, null two tables */
	} cases[] = {
		{GAMEFLAG_TEAMS, 1, 5, 3, "Red Team Wins!", nullptr},
		{GAMEFLAG_TEAMS, 1, 2, 7, "Blue Team Wins!", nullptr},
		{GAMEFLAG_TEAMS, 1, 4, 4, "DRAW!", nullptr},
		{GAMEFLAG_TEAMS, 0, 5, 3, nullptr, nullptr},
		{0, 1, 0, 0, nullptr, "Game Over"},
		{0, 0, 0, 0, nullptr, "Score Board"},
	};
	console_execute_line_stroked(1, "+scoreboard");
	int shot = 0;
	for(const CASE &c : cases)
	{
		SCOPED_TRACE(c.result ? c.result : c.title ? c.title : "running team game");
		show([&] {
			NETOBJ_GAME *g = game(c.flags, c.game_over);
			g->score_red = c.red;
			g->score_blue = c.blue;
			player(0, TEAM_RED, 0, true);
		});
		PICTURE pic = render(("scoreboard_end" + std::to_string(shot++)).c_str());
		ASSERT_TRUE(pic.valid());
		/* the result: size 92 at y 45, half size on screen */
		const int result = extent(pic, 0, 800, 30, 66);
		if(c.result)
		{
			EXPECT_NEAR(result, gfx_text_width(nullptr, 92, c.result, -1) / 2, 12);
		}
		else
		{
			EXPECT_EQ(result, 0);
		}
		/* the single table's title: size 48 from x 485, y 150 */
		if(c.title)
		{
			EXPECT_NEAR(extent(pic, 240, 450, 78, 98), gfx_text_width(nullptr, 48, c.title, -1) / 2, 8);
		}
	}
	console_execute_line_stroked(0, "+scoreboard");
}
