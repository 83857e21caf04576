/* Capture the flag in process, tick by tick: the capture line's time from
 * whole ticks, captures only onto the own flag at home, returns, duplicate
 * stands, and flags that rest while a round is over. */
#include "rules_fixture.h"

#include <game/server/entities/flag.h>
#include <game/server/gamecontroller_ctf.h>

namespace {

std::vector<std::string> ctf_arena()
{
	std::vector<std::string> rows(7, "#" + std::string(38, '.') + "#");
	rows[0] = rows[6] = std::string(40, '#');
	rows[5][2] = 'R';
	rows[5][5] = 'r';
	rows[5][34] = 'b';
	rows[5][37] = 'B';
	return rows;
}

const vec2 RED_STAND(5 * 32 + 16, 5 * 32 + 16);
const vec2 BLUE_STAND(34 * 32 + 16, 5 * 32 + 16);
/* on the floor, between the stands */
const vec2 MIDFIELD(20 * 32 + 16, 6 * 32 - 14);

class RulesFlags : public RULES_FIXTURE
{
protected:
	GAMECONTROLLER_CTF *ctf = nullptr;
	int red = -1, blue = -1;

	void start(const std::vector<std::string> &rows = ctf_arena())
	{
		/* the captures here must not end the round */
		config.sv_scorelimit = 0;
		ASSERT_TRUE(load_rules("ctf", rows));
		ASSERT_STREQ(game.controller->gametype, "CTF");
		ctf = (GAMECONTROLLER_CTF *)game.controller;
		red = add_player("red");
		blue = add_player("blue");
		tick(2);
		ASSERT_TRUE(chr(red) && chr(blue));
		ASSERT_EQ(player(red)->team, TEAM_RED);
		ASSERT_EQ(player(blue)->team, TEAM_BLUE);
		/* blue stays out of the way */
		place(blue, MIDFIELD + vec2(200, 0));
	}

	FLAG *flag(int team) { return ctf->flags[team]; }

	static int count_log_ending(const std::string &text)
	{
		int n = 0;
		for(const std::string &line : log_lines())
			n += line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
		return n;
	}

	/* Red takes the blue flag; the tick of the grab. */
	int grab_blue()
	{
		place(red, BLUE_STAND);
		tick();
		EXPECT_EQ(flag(TEAM_BLUE)->carrying_character, chr(red));
		return server_tick();
	}
};

TEST_F(RulesFlags, CaptureLineShowsTheRunFromWholeTicks)
{
	start();
	struct CASE
	{
		int ticks;
		const char *line;
	} cases[] = {
		{352, "the blue flag was captured by red (7.04 seconds)"},
		{3000, "the blue flag was captured by red (60.00 seconds)"},
		{3001, "the blue flag was captured by red"},
	};
	int captures = 0;
	for(const CASE &c : cases)
	{
		int grab = grab_blue();
		EXPECT_EQ(flag(TEAM_BLUE)->grab_tick, grab);
		place(red, MIDFIELD);
		tick(c.ticks - 1);
		/* no capture on the way */
		EXPECT_EQ(count_log("flag_capture"), captures);
		place(red, RED_STAND + vec2(0, 2));
		tick();
		captures++;
		EXPECT_EQ(count_log("flag_capture player='0:red'"), captures) << c.ticks;
		EXPECT_EQ(count_log_ending(c.line), 1) << c.ticks;
		EXPECT_TRUE(flag(TEAM_BLUE)->at_stand);
		EXPECT_EQ(flag(TEAM_BLUE)->pos, BLUE_STAND);
	}
	EXPECT_EQ(count_log("seconds)"), 2);
	/* a grab from the stand is worth 1 to team and taker, a capture 100 and 5 */
	EXPECT_EQ(ctf->team_score(TEAM_RED), 3 * 101);
	EXPECT_EQ(ctf->team_score(TEAM_BLUE), 0);
	EXPECT_EQ(player(red)->score, 3 * 6);
}

TEST_F(RulesFlags, CaptureNeedsTheOwnFlagHome)
{
	start();
	grab_blue();
	/* blue takes the red flag in turn */
	place(blue, RED_STAND);
	tick();
	ASSERT_EQ(flag(TEAM_RED)->carrying_character, chr(blue));
	EXPECT_EQ(ctf->team_score(TEAM_BLUE), 1);

	/* red home with the blue flag, but its own flag is away: no capture */
	place(red, RED_STAND);
	tick(5);
	EXPECT_EQ(count_log("flag_capture"), 0);

	/* blue falls there: red sends its flag home and captures in that tick */
	player(blue)->kill_character(WEAPON_SELF);
	place(red, RED_STAND);
	EXPECT_FALSE(flag(TEAM_RED)->at_stand);
	EXPECT_EQ(flag(TEAM_RED)->carrying_character, nullptr);
	tick();
	EXPECT_EQ(count_log("flag_return player='0:red'"), 1);
	EXPECT_EQ(count_log("flag_capture player='0:red'"), 1);
	EXPECT_EQ(ctf->team_score(TEAM_RED), 101);
	EXPECT_EQ(player(red)->score, 1 + 1 + 5);
}

TEST_F(RulesFlags, OneFlagPerTeam)
{
	std::vector<std::string> rows = ctf_arena();
	rows[5][8] = 'r';
	rows[5][30] = 'b';
	rows[5][31] = 'b';
	start(rows);
	EXPECT_EQ(num_entities(NETOBJTYPE_FLAG), 2);
	EXPECT_EQ(flag(TEAM_RED)->stand_pos, RED_STAND);
	EXPECT_EQ(flag(TEAM_BLUE)->stand_pos, vec2(30 * 32 + 16, 5 * 32 + 16));
	EXPECT_EQ(count_log("ignoring a second red flag stand"), 1);
	EXPECT_EQ(count_log("ignoring a second blue flag stand"), 2);
}

TEST_F(RulesFlags, FlagsRestWhileTheRoundIsOver)
{
	start();
	grab_blue();
	/* dropped high in the air */
	place(red, MIDFIELD - vec2(0, 100));
	tick();
	player(red)->kill_character(WEAPON_SELF);
	vec2 dropped = flag(TEAM_BLUE)->pos;
	EXPECT_FALSE(flag(TEAM_BLUE)->at_stand);

	ctf->endround();
	tick(50);
	EXPECT_EQ(flag(TEAM_BLUE)->pos, dropped);
	EXPECT_FALSE(flag(TEAM_BLUE)->at_stand);

	/* a new round puts both flags home */
	ctf->startround();
	tick();
	EXPECT_TRUE(flag(TEAM_BLUE)->at_stand);
	EXPECT_EQ(flag(TEAM_BLUE)->pos, BLUE_STAND);
}

} // namespace
