/* Team deathmatch against the running server: joining rules and their
 * texts, team colours, team scores, warmup and round start, and the team
 * balance that moves players after sv_teambalance_time. */
#include "rules_blackbox.h"

static const std::vector<std::string> TDM_ROWS = {
	"##############################",
	"#............................#",
	"#............................#",
	"#.R...R...R...S....B...B...B.#",
	"##############################",
};

static const int RED_COLOR = 65387;
static const int BLUE_COLOR = 10223467;

/* A dead bot asks to respawn with the fire button; a living one never
   presses it. */
static void respawn_brain(PLAYBOT *bot)
{
	bot->input.fire = bot->character_now() ? 0 : 1;
}

static int team_of(PLAYBOT &viewer, int client_id)
{
	const NETOBJ_PLAYER_INFO *info = viewer.player_info(client_id);
	return info ? info->team : -100;
}

static int score_of(PLAYBOT &viewer, int client_id)
{
	const NETOBJ_PLAYER_INFO *info = viewer.player_info(client_id);
	return info ? info->score : -100;
}

static const NETOBJ_CLIENT_INFO *client_info(PLAYBOT &viewer, int client_id)
{
	return (const NETOBJ_CLIENT_INFO *)viewer.find_item(NETOBJTYPE_CLIENT_INFO, client_id);
}

TEST(RulesTdm, JoiningRulesColoursScoresAndRounds)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(rules_map_write(server, "tdmtest", TDM_ROWS));
	/* two players in the teams; the third watches */
	ASSERT_TRUE(start_game_server(server,
		{"sv_gametype tdm", "sv_map tdmtest", "sv_max_clients 3", "sv_spectator_slots 1", "sv_scorelimit 0"}));
	PLAYBOT a("alpha"), b("bravo"), c("charlie");
	std::vector<PLAYBOT *> all = {&a, &b, &c};
	ASSERT_TRUE(join_bots(server, all));
	for(PLAYBOT *bot : all)
		bot->brain = respawn_brain;
	ASSERT_TRUE(wait_spawned({&a, &b}));

	EXPECT_EQ(team_of(a, 0), TEAM_RED);
	EXPECT_EQ(team_of(a, 1), TEAM_BLUE);
	EXPECT_EQ(team_of(a, 2), TEAM_SPECTATORS);
	EXPECT_GE(a.find_chat("alpha entered and joined the red team"), 0);
	EXPECT_GE(a.find_chat("bravo entered and joined the blue team"), 0);
	EXPECT_GE(a.find_chat("charlie entered and joined the spectators"), 0);
	EXPECT_EQ(a.game_info()->flags, GAMEFLAG_TEAMS);

	/* team games paint the players in their team's colour */
	ASSERT_TRUE(client_info(c, 0) && client_info(c, 1));
	EXPECT_EQ(client_info(c, 0)->use_custom_color, 1);
	EXPECT_EQ(client_info(c, 0)->color_body, RED_COLOR);
	EXPECT_EQ(client_info(c, 0)->color_feet, RED_COLOR);
	EXPECT_EQ(client_info(c, 1)->color_body, BLUE_COLOR);

	/* the teams are full for the spectator */
	c.set_team(TEAM_RED);
	ASSERT_TRUE(play(all, [&] { return c.has_broadcast("Only 2 active players are allowed"); }, 3000));
	EXPECT_EQ(team_of(a, 2), TEAM_SPECTATORS);

	/* watching is always allowed, and frees a place */
	a.set_team(TEAM_SPECTATORS);
	ASSERT_TRUE(play(all, [&] { return team_of(b, 0) == TEAM_SPECTATORS; }, 3000));
	EXPECT_GE(b.find_chat("alpha joined the spectators"), 0);
	c.set_team(TEAM_RED);
	ASSERT_TRUE(play(all, [&] { return team_of(b, 2) == TEAM_RED; }, 3000));
	EXPECT_GE(b.find_chat("charlie joined the red team"), 0);
	ASSERT_TRUE(play(all, [&] { return c.character_now() != nullptr; }, 5000));
	EXPECT_EQ(client_info(b, 2)->color_body, RED_COLOR);

	/* a self kill costs the player and the team a point */
	c.self_kill();
	ASSERT_TRUE(play(all, [&] { return b.game_info() && b.game_info()->score_red == -1; }, 3000));
	EXPECT_EQ(score_of(b, 2), -1);
	EXPECT_EQ(b.game_info()->score_blue, 0);

	/* a restart starts a fresh round at once; with seconds, after a warmup */
	size_t mark = server.num_lines();
	ASSERT_TRUE(bot_rcon(a, all, "restart", "start round type='TDM' teamplay='1'"));
	ASSERT_TRUE(play(all, [&] { return b.game_info()->score_red == 0; }, 3000));
	EXPECT_EQ(score_of(b, 2), 0);
	mark = server.num_lines();
	ASSERT_TRUE(bot_rcon(a, all, "restart 2", ""));
	ASSERT_TRUE(play(all, [&] { return b.game_info()->warmup > 0; }, 2000));
	EXPECT_LE(b.game_info()->warmup, 100);
	EXPECT_EQ(server.count_lines("start round", mark), 0);
	ASSERT_TRUE(play(all, [&] { return b.game_info()->warmup == 0; }, 4000));
	EXPECT_GE(server.wait_line("start round type='TDM' teamplay='1'", 1000, mark), 0);
}

TEST(RulesTdm, UnbalancedTeamsAreBalancedByScore)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(rules_map_write(server, "tdmtest", TDM_ROWS));
	ASSERT_TRUE(start_game_server(server, {"sv_gametype tdm", "sv_map tdmtest", "sv_teambalance_time 1", "sv_scorelimit 0"}));
	PLAYBOT a("alpha"), b("bravo"), c("charlie"), d("delta");
	std::vector<PLAYBOT *> all = {&a, &b, &c, &d};
	ASSERT_TRUE(join_bots(server, all));
	for(PLAYBOT *bot : all)
		bot->brain = respawn_brain;
	ASSERT_TRUE(wait_spawned(all));
	EXPECT_EQ(team_of(a, 0), TEAM_RED);
	EXPECT_EQ(team_of(a, 1), TEAM_BLUE);
	EXPECT_EQ(team_of(a, 2), TEAM_RED);
	EXPECT_EQ(team_of(a, 3), TEAM_BLUE);

	/* three against one */
	size_t mark = server.num_lines();
	ASSERT_TRUE(bot_rcon(a, all, "set_team 3 0", ""));
	int64_t unbalanced_at = time_get();
	ASSERT_TRUE(play(all, [&] { return team_of(a, 3) == TEAM_RED; }, 3000));
	EXPECT_GE(a.find_chat("delta joined the red team"), 0);
	EXPECT_GE(server.wait_line("Team is NOT balanced (red=3 blue=1)", 1000, mark), 0);

	/* the lone blue player may not make it worse */
	b.set_team(TEAM_RED);
	ASSERT_TRUE(play(all, [&] { return b.has_broadcast("Teams must be balanced, please join other team"); }, 3000));
	EXPECT_EQ(team_of(a, 1), TEAM_BLUE);

	/* charlie and delta kill themselves twice: red holds 0, -2, -2 against
	   blue's 0, so moving charlie (the first of the two whose move evens the
	   score sums) is the best move */
	for(int round = 0; round < 2; round++)
	{
		ASSERT_TRUE(play(all, [&] { return c.character_now() && d.character_now(); }, 8000));
		c.self_kill();
		d.self_kill();
		ASSERT_TRUE(play(all, [&] { return score_of(a, 2) == -(round + 1) && score_of(a, 3) == -(round + 1); }, 3000));
		/* self kills are allowed every 3 seconds */
		play(all, nullptr, 3100);
	}
	EXPECT_EQ(a.game_info()->score_red, -4);

	ASSERT_TRUE(play(all, [&] { return a.find_chat("Teams have been balanced") >= 0; }, 75000));
	double waited = (double)(time_get() - unbalanced_at) / time_freq();
	EXPECT_GE(waited, 59.0);
	EXPECT_GE(server.wait_line("Balancing teams", 1000, mark), 0);
	ASSERT_TRUE(play(all, [&] { return team_of(a, 2) == TEAM_BLUE; }, 3000));
	EXPECT_EQ(team_of(a, 0), TEAM_RED);
	EXPECT_EQ(team_of(a, 3), TEAM_RED);
	EXPECT_EQ(team_of(a, 1), TEAM_BLUE);
	/* the moved player keeps their score and is told why they moved */
	EXPECT_EQ(score_of(a, 2), -2);
	ASSERT_TRUE(play(all, [&] { return c.has_broadcast("You were moved to blue team due to team balancing"); }, 8000));
}
