/* Rules that settings and game types switch, in process: race combat,
 * team damage, pickup respawn, tournament mode, powerups and the order in
 * which team games look for spawn points. Each case starts a game of its
 * own. */
#include "rules_fixture.h"

#include <engine/engine_test_util.h>

namespace {

class RuleOptions : public RULES_FIXTURE
{
protected:
	TEMP_DIR dir;
	NETOBJ_PLAYER_INPUT input = {};

	/* Ends the game before, so one test can play several. */
	void stop()
	{
		if(game.controller)
			mods_shutdown();
		map_unload();
		server_state_reset();
	}

	/* An arena of the game layer's legend (pickups) under a game type; the
	   race record file lands in the scratch directory. */
	bool start_arena(const char *gametype, const std::vector<std::string> &rows)
	{
		stop();
		str_copy(config.sv_gametype, gametype, sizeof(config.sv_gametype));
		str_copy(config.sv_map, dir.file("rules").c_str(), sizeof(config.sv_map));
		return load(rows);
	}

	/* A map of the rules' legend (team spawns) under a game type. */
	bool start_rules(const char *gametype, const std::vector<std::string> &rows)
	{
		stop();
		str_copy(config.sv_map, dir.file("rules").c_str(), sizeof(config.sv_map));
		return load_rules(gametype, rows);
	}

	/* Two characters in the open arena's air, a able to fire at once. */
	void two_in_the_air(int *a, int *b, vec2 b_at)
	{
		*a = add_player("a");
		*b = add_player("b");
		tick();
		ASSERT_TRUE(chr(*a) && chr(*b));
		place(*a, vec2(200, 100));
		place(*b, b_at);
		input = {};
		input.target_x = 100;
		/* a character acts on direct input after its third input */
		for(int i = 0; i < 3; i++)
			send_input(*a, input);
	}

	void fire(int cid, int weapon)
	{
		chr(cid)->set_weapon(weapon);
		input.fire += 2;
		send_input(cid, input);
	}
};

TEST_F(RuleOptions, RaceHitsOnlyPushTheirOwnerAndHurtWithRocketJumpDamage)
{
	struct
	{
		const char *gametype;
		bool self;
		int rocket_jump_damage;
		int health_after;
		bool pushed;
	} cases[] = {
		{"dm", false, 1, 6, true},
		{"dm", true, 0, 8, true}, /* the setting is the race's alone */
		{"race", false, 1, 10, false},
		{"race", true, 0, 10, true},
		{"race", true, 1, 8, true}, /* halved as anywhere */
	};
	for(auto &c : cases)
	{
		config.sv_rocket_jump_damage = c.rocket_jump_damage;
		ASSERT_TRUE(start_arena(c.gametype, open_arena()));
		int a, b;
		two_in_the_air(&a, &b, vec2(900, 100));
		CHARACTER *victim = chr(b);
		EXPECT_TRUE(victim->take_damage(vec2(3, 0), 4, c.self ? b : a, WEAPON_GRENADE));
		EXPECT_EQ(victim->health, c.health_after) << c.gametype << " self " << c.self;
		EXPECT_EQ(victim->core.vel.x, c.pushed ? 3.0f : 0.0f) << c.gametype << " self " << c.self;
	}
}

TEST_F(RuleOptions, RaceWeaponsHurtNobody)
{
	struct
	{
		const char *gametype;
		int spawn_weapon;
		int health_after_hammer;
		int health_after_bullet;
	} cases[] = {
		{"dm", WEAPON_GUN, 7, 9},
		{"race", WEAPON_HAMMER, 10, 10},
	};
	for(auto &c : cases)
	{
		ASSERT_TRUE(start_arena(c.gametype, open_arena()));
		int a, b;
		two_in_the_air(&a, &b, vec2(230, 100));
		EXPECT_EQ(chr(a)->active_weapon, c.spawn_weapon) << c.gametype;

		/* a swing that reaches b */
		fire(a, WEAPON_HAMMER);
		EXPECT_EQ(chr(b)->health, c.health_after_hammer) << c.gametype;
		EXPECT_EQ(chr(b)->core.vel.y < 0, c.health_after_hammer < 10) << c.gametype << ": thrown up";

		/* a bullet through b: in race it flies on */
		tick(20);
		chr(b)->health = 10;
		place(a, vec2(200, 100));
		place(b, vec2(300, 100));
		fire(a, WEAPON_GUN);
		tick(5);
		EXPECT_EQ(chr(b)->health, c.health_after_bullet) << c.gametype;
		EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), c.health_after_bullet == 10 ? 1 : 0) << c.gametype;
	}
}

TEST_F(RuleOptions, InfiniteAmmoInRaceOnly)
{
	struct
	{
		const char *gametype;
		int infinite_ammo;
		int ammo_after;
	} cases[] = {
		{"race", 1, 10},
		{"race", 0, 9},
		{"dm", 1, 9},
	};
	for(auto &c : cases)
	{
		config.sv_infinite_ammo = c.infinite_ammo;
		ASSERT_TRUE(start_arena(c.gametype, open_arena()));
		int a, b;
		two_in_the_air(&a, &b, vec2(900, 100));
		fire(a, WEAPON_GUN);
		EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), 1) << c.gametype;
		EXPECT_EQ(chr(a)->weapons[WEAPON_GUN].ammo, c.ammo_after) << c.gametype << " " << c.infinite_ammo;
	}
}

TEST_F(RuleOptions, TeamDamage)
{
	struct
	{
		int teamdamage;
		int from, victim; /* 0 and 2 red, 1 blue */
		int health_after;
	} cases[] = {
		{0, 0, 2, 10},
		{1, 0, 2, 6},
		{0, 0, 1, 6},
		{0, 2, 2, 8}, /* one's own blast is no team mate's */
	};
	for(auto &c : cases)
	{
		config.sv_teamdamage = c.teamdamage;
		std::vector<std::string> rows = open_arena();
		rows[6][20] = 'S';
		ASSERT_TRUE(start_arena("tdm", rows));
		for(const char *name : {"red1", "blue", "red2"})
			add_player(name);
		tick();
		ASSERT_EQ(player(0)->team, 0);
		ASSERT_EQ(player(1)->team, 1);
		ASSERT_EQ(player(2)->team, 0);
		CHARACTER *victim = chr(c.victim);
		ASSERT_TRUE(victim);
		victim->core.vel = vec2(0, 0);
		victim->take_damage(vec2(3, 0), 4, c.from, WEAPON_GRENADE);
		EXPECT_EQ(victim->health, c.health_after) << c.teamdamage << ": " << c.from << " on " << c.victim;
		EXPECT_EQ(victim->core.vel.x, 3.0f) << "the push always lands";
	}
}

TEST_F(RuleOptions, PickupRespawnScalesRaceOnly)
{
	struct
	{
		const char *gametype;
		int pickup_respawn;
		int ticks_away; /* health waits 15 seconds, scaled in race */
	} cases[] = {
		{"race", 0, 0},
		{"race", 2, 2 * 15 * 50},
		{"dm", 0, 15 * 50},
		{"dm", 2, 15 * 50},
	};
	for(auto &c : cases)
	{
		config.sv_pickup_respawn = c.pickup_respawn;
		std::vector<std::string> rows = open_arena();
		rows[6][20] = 'H';
		ASSERT_TRUE(start_arena(c.gametype, rows));
		int a = add_player("a");
		tick();
		PICKUP *health = (PICKUP *)game.world.find_first(NETOBJTYPE_PICKUP);
		ASSERT_TRUE(health);
		place(a, health->pos);
		chr(a)->health = 5;
		tick();
		ASSERT_EQ(chr(a)->health, 6) << c.gametype;
		EXPECT_EQ(health->spawn_tick, server_tick() + c.ticks_away) << c.gametype << " " << c.pickup_respawn;
		place(a, vec2(200, 100));
		tick(c.ticks_away + 1);
		EXPECT_EQ(health->spawn_tick, -1) << c.gametype << " " << c.pickup_respawn;
	}
}

TEST_F(RuleOptions, TournamentModeJoinsAsSpectator)
{
	struct
	{
		const char *gametype;
		int tournament;
		int team;
	} cases[] = {
		{"dm", 0, 0},
		{"dm", 1, -1},
		{"tdm", 0, 0},
		{"tdm", 1, -1},
	};
	for(auto &c : cases)
	{
		config.sv_tournament_mode = c.tournament;
		ASSERT_TRUE(start_arena(c.gametype, open_arena()));
		int a = add_player("a");
		tick(10);
		EXPECT_EQ(player(a)->team, c.team) << c.gametype << " " << c.tournament;
		EXPECT_EQ(chr(a) != nullptr, c.team != -1) << c.gametype << " " << c.tournament;
	}
}

TEST_F(RuleOptions, PowerupsSettingDecidesTheNinja)
{
	std::vector<std::string> rows = open_arena();
	rows[6][10] = 'N';
	rows[6][20] = 'H';
	for(int powerups : {1, 0})
	{
		config.sv_powerups = powerups;
		ASSERT_TRUE(start_arena("dm", rows));
		int ninjas = 0, others = 0;
		for(ENTITY *e = game.world.find_first(NETOBJTYPE_PICKUP); e; e = e->typenext())
			(((PICKUP *)e)->type == PICKUP_NINJA ? ninjas : others)++;
		EXPECT_EQ(ninjas, powerups);
		EXPECT_EQ(others, 1) << powerups;
	}
}

/* Team games try the own team's points, then the neutral ones, then the
   other team's; other games all three lists, neutral, red, blue. */
TEST_F(RuleOptions, SpawnPointOrder)
{
	struct
	{
		const char *gametype;
		const char *floor;
		int team;
		char spawns_at;
	} cases[] = {
		{"tdm", "#B..S..R#", 0, 'R'},
		{"tdm", "#B..S..R#", 1, 'B'},
		{"tdm", "#B..S...#", 0, 'S'},
		{"tdm", "#...S..R#", 1, 'S'},
		{"tdm", "#B......#", 0, 'B'},
		{"tdm", "#......R#", 1, 'R'},
		{"dm", "#B.....R#", 0, 'R'},
		{"dm", "#B..S..R#", 0, 'S'},
	};
	for(auto &c : cases)
	{
		std::vector<std::string> rows = {"#########", "#.......#", "#.......#", c.floor, "#########"};
		ASSERT_TRUE(start_rules(c.gametype, rows));
		int cid = add_player("p");
		player(cid)->team = c.team;
		tick();
		ASSERT_TRUE(chr(cid)) << c.floor;
		int column = (int)std::string(c.floor).find(c.spawns_at);
		EXPECT_EQ(chr(cid)->pos.x, tile_center(column)) << c.gametype << " " << c.floor << " team " << c.team;
	}
}

} // namespace
