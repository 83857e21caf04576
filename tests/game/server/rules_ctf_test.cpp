/* Capture the flag against the running server: a bot takes the enemy flag
 * home; a carrier dies in a death tile or is shot down; a dropped flag falls
 * and goes home after 30 seconds; the project's map carries both flags. */
#include "rules_blackbox.h"

#include <game/content.h>

#include <regex>

static const std::vector<std::string> CTF_ROWS = {
	"##########################",
	"#........................#",
	"#........................#",
	"#........................#",
	"#.R.r........b..B........#",
	"####################..####",
	"####################xx####",
	"##########################",
};
static const float RED_STAND_X = tile_center(4);
static const float BLUE_STAND_X = tile_center(13);
static const float STAND_Y = tile_center(4);
static const float FLOOR_Y = 5 * 32.0f;
/* half the side of the box a lying flag falls as */
static const float FLAG_HALF_SIZE = 7.0f;

class RulesCtfGame : public ::testing::Test
{
protected:
	SERVER_PROCESS server;
	PLAYBOT red{"redbot"};

	void SetUp() override
	{
		ASSERT_TRUE(rules_map_write(server, "ctftest", CTF_ROWS));
		ASSERT_TRUE(start_game_server(server, {"sv_gametype ctf", "sv_map ctftest", "sv_scorelimit 200"}));
		ASSERT_TRUE(join_bots(server, {&red}));
		ASSERT_TRUE(wait_spawned({&red}));
	}

	int carrier(int team)
	{
		const NETOBJ_FLAG *f = red.flag(team);
		return f ? f->carried_by : -100;
	}

	/* Walks to the blue flag until it is carried. */
	bool grab_blue_flag()
	{
		red.brain = [this](PLAYBOT *bot) {
			bot->input.jump = 0;
			bot->walk_to(BLUE_STAND_X);
		};
		return red.run_until([&] { return carrier(TEAM_BLUE) == red.local_id(); }, 8000);
	}
};

TEST_F(RulesCtfGame, CarrierCapturesEnemyFlag)
{
	EXPECT_EQ(red.own_info()->team, TEAM_RED);
	ASSERT_TRUE(red.game_info());
	EXPECT_EQ(red.game_info()->flags, GAMEFLAG_TEAMS | GAMEFLAG_FLAGS);
	const NETOBJ_FLAG *blue = red.flag(TEAM_BLUE);
	ASSERT_TRUE(blue && red.flag(TEAM_RED));
	EXPECT_EQ(blue->carried_by, FLAG_ATSTAND);
	EXPECT_EQ(blue->x, (int)BLUE_STAND_X);
	EXPECT_EQ(blue->y, (int)STAND_Y);

	ASSERT_TRUE(grab_blue_flag());
	int grab_tick = red.snapshot_tick();
	/* taking the flag from its stand is worth one to the team and the taker */
	EXPECT_EQ(red.game_info()->score_red, 1);
	EXPECT_EQ(red.own_info()->score, 1);
	EXPECT_GE(server.wait_line("flag_grab player='0:redbot'", 1000), 0);

	red.brain = [](PLAYBOT *bot) { bot->walk_to(RED_STAND_X); };
	ASSERT_TRUE(red.run_until([&] { return red.game_info()->score_red != 1; }, 8000));
	int capture_tick = red.snapshot_tick();
	EXPECT_EQ(red.game_info()->score_red, 101);
	EXPECT_EQ(red.game_info()->score_blue, 0);
	EXPECT_EQ(red.own_info()->score, 6);
	EXPECT_EQ(carrier(TEAM_BLUE), FLAG_ATSTAND);
	EXPECT_EQ(carrier(TEAM_RED), FLAG_ATSTAND);
	EXPECT_GE(server.wait_line("flag_capture player='0:redbot'", 1000), 0);

	ASSERT_TRUE(red.run_until([&] { return red.find_chat("flag was captured") >= 0; }, 2000));
	const PLAYBOT::CHAT_LINE &line = red.chat[red.find_chat("flag was captured")];
	EXPECT_EQ(line.cid, -1);
	std::smatch m;
	ASSERT_TRUE(std::regex_match(line.text, m, std::regex(R"(the blue flag was captured by redbot \((\d+)\.(\d\d) seconds\))")))
		<< line.text;
	/* snapshots come every second tick: each end is known to within one */
	int shown = std::stoi(m[1]) * 100 + std::stoi(m[2]);
	EXPECT_NEAR(shown, (capture_tick - grab_tick) * 2, 4) << line.text;
	EXPECT_TRUE(red.heard(SOUND_CTF_CAPTURE));

	/* the browser shows the game type and how far the round has come (as
	   of the tick after the capture) */
	red.run_for(100);
	std::vector<std::string> info = browse_info(server);
	ASSERT_GT(info.size(), (size_t)BROWSE_PROGRESSION);
	EXPECT_EQ(info[BROWSE_GAMETYPE], "CTF");
	EXPECT_EQ(info[BROWSE_PROGRESSION], "50");
}

TEST_F(RulesCtfGame, FlagInDeathTileGoesHomeAtOnce)
{
	ASSERT_TRUE(grab_blue_flag());
	/* on into the pit of spikes behind the blue stand */
	red.brain = [](PLAYBOT *bot) { bot->input.direction = 1; };
	ASSERT_TRUE(red.run_until([&] { return !red.kills.empty(); }, 8000));
	int death_tick = red.snapshot_tick();
	EXPECT_EQ(red.kills[0].weapon, WEAPON_WORLD);
	EXPECT_TRUE(red.kills[0].mode_special & KILLMSG_VICTIM_HAD_FLAG);
	red.brain = [](PLAYBOT *bot) { bot->input.direction = 0; };
	ASSERT_TRUE(red.run_until([&] { return carrier(TEAM_BLUE) == FLAG_ATSTAND; }, 3000));
	EXPECT_LE(red.snapshot_tick() - death_tick, 20);
	EXPECT_EQ(red.flag(TEAM_BLUE)->x, (int)BLUE_STAND_X);
	EXPECT_TRUE(red.heard(SOUND_CTF_RETURN));
}

TEST_F(RulesCtfGame, DroppedFlagFallsAndReturnsAfterThirtySeconds)
{
	ASSERT_TRUE(grab_blue_flag());
	/* jump and let go high in the air, away from the red spawn */
	float ground_y = (float)red.character_now()->y;
	bool killed = false;
	red.brain = [&](PLAYBOT *bot) {
		bot->input.direction = 0;
		bot->input.jump = 1;
		const NETOBJ_CHARACTER *own = bot->character_now();
		if(own && !killed && own->y < ground_y - 80)
		{
			bot->self_kill();
			killed = true;
		}
	};
	ASSERT_TRUE(red.run_until([&] { return carrier(TEAM_BLUE) == FLAG_FREE; }, 5000));
	int drop_tick = red.snapshot_tick();
	int drop_y = red.flag(TEAM_BLUE)->y;
	EXPECT_LT(drop_y, ground_y - 60);
	red.brain = [](PLAYBOT *bot) {
		bot->input.jump = 0;
		bot->input.direction = 0;
	};
	EXPECT_TRUE(red.heard(SOUND_CTF_DROP));

	/* it falls as a 14 x 14 box and comes to rest on the floor */
	ASSERT_TRUE(red.run_until([&] { return red.flag(TEAM_BLUE)->y > drop_y + 50; }, 3000));
	red.run_for(1500);
	const NETOBJ_FLAG *lying = red.flag(TEAM_BLUE);
	ASSERT_EQ(lying->carried_by, FLAG_FREE);
	EXPECT_NEAR(lying->y, FLOOR_Y - FLAG_HALF_SIZE, 1.0);

	ASSERT_TRUE(red.run_until([&] { return carrier(TEAM_BLUE) == FLAG_ATSTAND; }, 35000));
	EXPECT_NEAR(red.snapshot_tick() - drop_tick, 30 * 50, 4);
	EXPECT_EQ(red.flag(TEAM_BLUE)->x, (int)BLUE_STAND_X);
	EXPECT_EQ(red.flag(TEAM_BLUE)->y, (int)STAND_Y);
}

TEST_F(RulesCtfGame, KillingTheCarrierAndReturningTheFlag)
{
	PLAYBOT blue("bluebot");
	std::vector<PLAYBOT *> both = {&red, &blue};
	ASSERT_TRUE(join_bots(server, {&blue}));
	red.brain = nullptr;
	red.input.direction = 0;
	ASSERT_TRUE(play(both, [&] { return blue.character_now() != nullptr; }, 8000));
	EXPECT_EQ(blue.own_info()->team, TEAM_BLUE);

	ASSERT_TRUE(grab_blue_flag());
	red.brain = [](PLAYBOT *bot) { bot->input.direction = 0; };

	/* the blue player shoots the carrier down */
	blue.brain = [](PLAYBOT *bot) {
		const NETOBJ_CHARACTER *target = bot->character_now(0);
		if(!target)
			return;
		bot->aim_at((float)target->x, (float)target->y);
		if(bot->input_tick % 8 == 0)
			bot->click_fire();
	};
	ASSERT_TRUE(play(both, [&] { return !blue.kills.empty(); }, 10000));
	EXPECT_EQ(blue.kills[0].killer, 1);
	EXPECT_EQ(blue.kills[0].victim, 0);
	EXPECT_EQ(blue.kills[0].mode_special, KILLMSG_VICTIM_HAD_FLAG);
	/* the kill and the carrier on top */
	ASSERT_TRUE(play(both, [&] { return blue.own_info()->score == 2; }, 2000));
	EXPECT_EQ(carrier(TEAM_BLUE), FLAG_FREE);

	/* and brings his own flag home by touching it */
	blue.brain = [](PLAYBOT *bot) {
		const NETOBJ_FLAG *f = bot->flag(TEAM_BLUE);
		if(f)
			bot->walk_to((float)f->x);
	};
	ASSERT_TRUE(play(both, [&] { return carrier(TEAM_BLUE) == FLAG_ATSTAND; }, 8000));
	EXPECT_EQ(red.flag(TEAM_BLUE)->x, (int)BLUE_STAND_X);
	EXPECT_GE(server.wait_line("flag_return player='1:bluebot'", 1000), 0);
	ASSERT_TRUE(play(both, [&] { return blue.own_info()->score == 3; }, 2000));
	/* grabbing from the stand counted for red; nothing else for a team */
	EXPECT_EQ(blue.game_info()->score_red, 1);
	EXPECT_EQ(blue.game_info()->score_blue, 0);
}

TEST(RulesCtf, ProjectMapHasBothFlagsAtTheirStands)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_game_server(server, {"sv_gametype ctf", "sv_map ctf1"}));
	PLAYBOT bot("redbot");
	ASSERT_TRUE(join_bots(server, {&bot}));
	ASSERT_TRUE(wait_spawned({&bot}));
	EXPECT_EQ(bot.own_info()->team, TEAM_RED);
	EXPECT_EQ(bot.game_info()->flags, GAMEFLAG_TEAMS | GAMEFLAG_FLAGS);
	for(int team : {TEAM_RED, TEAM_BLUE})
	{
		ASSERT_TRUE(bot.flag(team)) << team;
		EXPECT_EQ(bot.flag(team)->carried_by, FLAG_ATSTAND);
		EXPECT_EQ(bot.flag(team)->team, team);
	}
	/* red's flag stands in the west of the map, blue's in the east */
	EXPECT_LT(bot.flag(TEAM_RED)->x, bot.flag(TEAM_BLUE)->x);
	EXPECT_EQ(server.count_lines("flag stand"), 0);
}
