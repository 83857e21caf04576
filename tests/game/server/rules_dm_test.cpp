/* Deathmatch rounds against the running server: kills score, a tie at the
 * score limit goes to sudden death, the round ends at the limit, the game
 * rests for 10 seconds and the server rotates to the next map of
 * sv_maprotation; and the order of that rotation. */
#include "rules_blackbox.h"

#include <engine/config.h>
#include <game/server/gamecontext.h>
#include <game/server/gamecontroller.h>

static const std::vector<std::string> DUEL1_ROWS = {
	"##############",
	"#............#",
	"#............#",
	"#.S........S.#",
	"##############",
};
/* Shoots the gun at the other bot's character whenever the gun is ready;
   a dead bot asks to respawn. */
static std::function<void(PLAYBOT *)> shooter(int target_id)
{
	return [target_id](PLAYBOT *bot) {
		bot->input.direction = 0;
		if(!bot->character_now())
		{
			bot->input.fire = 1;
			return;
		}
		if(bot->input.fire & 1)
			bot->input.fire = 0;
		const NETOBJ_CHARACTER *target = bot->character_now(target_id);
		if(!target)
			return;
		bot->aim_at((float)target->x, (float)target->y);
		if(bot->input_tick % 8 == 0)
			bot->click_fire();
	};
}

static void idle(PLAYBOT *bot)
{
	bot->input.direction = 0;
	bot->input.fire = bot->character_now() ? 0 : 1;
}

static int score_of(PLAYBOT &viewer, int client_id)
{
	const NETOBJ_PLAYER_INFO *info = viewer.player_info(client_id);
	return info ? info->score : -100;
}

TEST(RulesDm, SuddenDeathScoreLimitAndMapRotation)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(rules_map_write(server, "duel1", DUEL1_ROWS));
	/* from a duel arena on to the project's second deathmatch map */
	ASSERT_TRUE(start_game_server(server, {"sv_map duel1", "sv_maprotation duel1 dm2", "sv_scorelimit 2"}));
	PLAYBOT a("alpha"), b("bravo");
	std::vector<PLAYBOT *> all = {&a, &b};
	ASSERT_TRUE(join_bots(server, all));
	a.brain = idle;
	b.brain = idle;
	ASSERT_TRUE(wait_spawned(all));
	/* the second player spawns on the point farthest from the first */
	EXPECT_LT(a.character_now(0)->x, a.character_now(1)->x);
	EXPECT_EQ(a.game_info()->flags, 0);
	EXPECT_EQ(a.game_info()->score_limit, 2);

	/* one kill each */
	a.brain = shooter(1);
	ASSERT_TRUE(play(all, [&] { return a.kills.size() == 1; }, 8000));
	EXPECT_EQ(a.kills[0].killer, 0);
	EXPECT_EQ(a.kills[0].victim, 1);
	EXPECT_EQ(a.kills[0].weapon, WEAPON_GUN);
	a.brain = idle;
	b.brain = shooter(0);
	ASSERT_TRUE(play(all, [&] { return a.kills.size() == 2; }, 10000));
	EXPECT_EQ(a.kills[1].killer, 1);
	b.brain = idle;
	ASSERT_TRUE(play(all, [&] { return score_of(a, 0) == 1 && score_of(a, 1) == 1; }, 2000));

	/* both at the limit: sudden death, and the next kill ends the round */
	ASSERT_TRUE(bot_rcon(a, all, "sv_scorelimit 1", ""));
	ASSERT_TRUE(play(all, [&] { return a.game_info()->sudden_death == 1; }, 2000));
	EXPECT_EQ(a.game_info()->game_over, 0);
	ASSERT_TRUE(wait_spawned(all));
	a.brain = shooter(1);
	ASSERT_TRUE(play(all, [&] { return a.game_info()->game_over == 1; }, 10000));
	int64_t over_at = time_get();
	EXPECT_EQ(score_of(a, 0), 2);
	EXPECT_EQ(a.game_info()->sudden_death, 0);
	EXPECT_EQ(a.game_info()->paused, 1);
	a.brain = idle;

	/* ten seconds later the next map of the rotation */
	ASSERT_TRUE(play(all, [&] { return a.map_name == "dm2" && b.map_name == "dm2"; }, 15000));
	double rested = (double)(time_get() - over_at) / time_freq();
	EXPECT_GE(rested, 9.5);
	EXPECT_LE(rested, 12.5);
	EXPECT_GE(server.wait_line("rotating map to dm2", 1000), 0);
	EXPECT_GE(server.wait_line("start round type='DM' teamplay='0'", 1000), 0);

	/* a fresh round on the new map */
	ASSERT_TRUE(play(all, [&] { return a.state == TESTCLIENT::STATE_INGAME && a.game_info() && !a.game_info()->game_over; }, 8000));
	EXPECT_EQ(a.game_info()->round_current, 1);
	EXPECT_EQ(score_of(a, 0), 0);
}

/* The map rotation picks the word after the current map; the rotation's
   separators are tabs, spaces, commas and semicolons in any mix, and only
   whole words match. */
class ROTATION_CONTROLLER : public GAMECONTROLLER
{
public:
	using GAMECONTROLLER::cyclemap;
	void set_round_count(int count) { round_count = count; }
};

TEST(RulesDm, MapRotationOrder)
{
	struct CASE
	{
		const char *rotation;
		const char *current;
		const char *next;
	} cases[] = {
		{"dm1 dm2 dm3", "dm1", "dm2"},
		{"dm1 dm2 dm3", "dm3", "dm1"},
		{"dm1 dm2 dm3", "ctf5", "dm1"},
		{" ;dm1,\tdm2;; dm3 ", "dm2", "dm3"},
		{"dm1,\tdm2;; dm3 ", "dm3", "dm1"},
		{"xdm1 dm1x dm1 dm2", "dm1", "dm2"},
		{"dm10 dm1 dm2", "dm1", "dm2"},
		{"adm1 dm2", "dm1", "adm1"},
		{"dm2", "dm2", "dm2"},
		{"", "dm1", "dm1"},
	};
	int rounds = config.sv_rounds_per_map;
	config.sv_rounds_per_map = 1;
	for(const CASE &c : cases)
	{
		str_copy(config.sv_maprotation, c.rotation, sizeof(config.sv_maprotation));
		str_copy(config.sv_map, c.current, sizeof(config.sv_map));
		ROTATION_CONTROLLER controller;
		controller.cyclemap();
		EXPECT_STREQ(config.sv_map, c.next) << "'" << c.rotation << "' after " << c.current;
	}

	/* with two rounds a map, every second round end rotates; change_map
	   wins once over the rotation */
	config.sv_rounds_per_map = 2;
	str_copy(config.sv_maprotation, "dm1 dm2", sizeof(config.sv_maprotation));
	str_copy(config.sv_map, "dm1", sizeof(config.sv_map));
	ROTATION_CONTROLLER controller;
	controller.set_round_count(0);
	controller.cyclemap();
	EXPECT_STREQ(config.sv_map, "dm1");
	controller.set_round_count(1);
	controller.cyclemap();
	EXPECT_STREQ(config.sv_map, "dm2");
	controller.change_map("ctf1");
	controller.set_round_count(1);
	controller.cyclemap();
	EXPECT_STREQ(config.sv_map, "ctf1");
	game.world.paused = false;
	config.sv_rounds_per_map = rounds;
	config.sv_maprotation[0] = 0;
	str_copy(config.sv_map, "dm1", sizeof(config.sv_map));
}
