/* Team rounds in process, tick by tick: the balance after
 * sv_teambalance_time picks players by the score sums taken before any
 * move; a tie at the time limit is sudden death until a team leads. */
#include "rules_fixture.h"

namespace {

std::vector<std::string> team_arena()
{
	return {
		"############################################",
		"#..........................................#",
		"#..........................................#",
		"#.R...R...R...R...R...R.....B...B...B...B..#",
		"############################################",
	};
}

class RulesRounds : public RULES_FIXTURE
{
};

TEST_F(RulesRounds, BalanceMovesBySumsBeforeAnyMove)
{
	config.sv_teambalance_time = 1;
	ASSERT_TRUE(load_rules("tdm", team_arena()));
	for(int i = 0; i < 8; i++)
		add_player(("p" + std::to_string(i)).c_str());
	/* joining alternates: red, blue, red, blue ... */
	for(int i = 0; i < 8; i++)
		ASSERT_EQ(player(i)->team, i % 2) << i;

	/* six against two */
	player(1)->set_team(TEAM_RED);
	player(3)->set_team(TEAM_RED);
	EXPECT_FALSE(game.controller->check_team_balance());
	EXPECT_EQ(count_log("Team is NOT balanced (red=6 blue=2)"), 1);
	int unbalanced_at = server_tick();

	/* red sums 11, blue 1: the best move has a score of 5 (p0); with the
	   sums as they were, the second best is 3 (p2). Sums taken afresh
	   after the first move would pick a player of score 0 (p1). */
	const int scores[8] = {5, 0, 3, 1, 0, 1, 2, 0};
	for(int i = 0; i < 8; i++)
		player(i)->score = scores[i];

	tick(50 * 60);
	EXPECT_EQ(count_log("Balancing teams"), 0);
	tick(2);
	ASSERT_EQ(count_log("Balancing teams"), 1) << "due after tick " << unbalanced_at + 3000;
	EXPECT_EQ(count_log("Teams have been balanced"), 1);
	const int teams_after[8] = {TEAM_BLUE, TEAM_RED, TEAM_BLUE, TEAM_RED, TEAM_RED, TEAM_BLUE, TEAM_RED, TEAM_BLUE};
	for(int i = 0; i < 8; i++)
	{
		EXPECT_EQ(player(i)->team, teams_after[i]) << i;
		/* the moved keep their scores */
		EXPECT_EQ(player(i)->score, scores[i]) << i;
	}
	EXPECT_TRUE(game.controller->check_team_balance());
}

TEST_F(RulesRounds, TeamTieAtTheTimeLimitIsSuddenDeath)
{
	config.sv_timelimit = 1;
	ASSERT_TRUE(load_rules("tdm", team_arena()));
	int red = add_player("red");
	add_player("blue");
	tick(50 * 60 - 1);
	EXPECT_FALSE(game.controller->is_sudden_death());
	tick();
	EXPECT_TRUE(game.controller->is_sudden_death());
	EXPECT_FALSE(game.controller->game_over());
	EXPECT_FALSE(game.world.paused);

	/* red's self kill puts blue ahead: the round ends */
	player(red)->kill_character(WEAPON_SELF);
	EXPECT_EQ(game.controller->team_score(TEAM_RED), -1);
	tick();
	EXPECT_TRUE(game.controller->game_over());
	EXPECT_FALSE(game.controller->is_sudden_death());
	EXPECT_TRUE(game.world.paused);
}

} // namespace
