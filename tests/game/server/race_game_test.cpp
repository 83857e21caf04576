/* The race rules in process: runs, records, checkpoints, tiles and
 * teleporters on small race maps (b start, e finish, the race tiles of
 * gametest.h), tick by tick. */
#include "gamefixture.h"

#include <engine/console.h>
#include <engine/engine_test_util.h>
#include <game/server/race_controller.h>

namespace {

/* tile centres */
vec2 at(int x, int y) { return vec2(x * 32 + 16.0f, y * 32 + 16.0f); }

// Loads a small map as a race, puts a racer on a chosen tile and lets single ticks run. Most tests
// set the run's state and start tick by hand, so long times need no long simulation.
class RaceGame : public GAME_FIXTURE
{
protected:
	TEMP_DIR dir;

	bool load_race(const std::vector<std::string> &rows, const char *gametype = "race")
	{
		// Game type and map name are set before the load, which works with them. With "dm" the
		// same rows are loaded without the race rules.
		str_copy(config.sv_gametype, gametype, sizeof(config.sv_gametype));
		/* the record file lands in the scratch directory */
		str_copy(config.sv_map, dir.file("race").c_str(), sizeof(config.sv_map));
		return load(rows);
	}

	/* One racer standing at a tile, at rest. */
	int racer(const char *name, int x, int y)
	{
		int cid = add_player(name);
		// The character only appears with a tick, and place needs one to move.
		tick();
		place(cid, at(x, y));
		return cid;
	}

	void walk(int cid, int direction)
	{
		NETOBJ_PLAYER_INPUT input = {};
		input.direction = direction;
		input.target_y = -1;
		send_input(cid, input);
	}

	SCORE *score() { return race_score(); }

	std::string chat_log(size_t from = 0)
	{
		std::string all;
		for(size_t i = from; i < log_lines().size(); i++)
		{
			size_t at = log_lines()[i].find("[chat]: *** ");
			// 12 is the length of "[chat]: *** ", so only the text of the server's line is kept.
			if(at != std::string::npos)
				all += log_lines()[i].substr(at + 12) + "\n";
		}
		return all;
	}
};

// One corridor in row 1: spawn at column 1, start at 3, checkpoint 18 at 4 and finish at 7. The
// tests place their racers by these columns.
std::vector<std::string> strip()
{
	return {
		"##########",
		"#S.bc..e.#",
		"##########",
	};
}

TEST_F(RaceGame, FinishAnnouncesScoresAndRecords)
{
	ASSERT_TRUE(load_race(strip()));
	int cid = racer("runner", 7, 1);
	EXPECT_EQ(-9999, game.players[cid]->score);
	CHARACTER *c = chr(cid);
	c->race_state = CHARACTER::RACE_STARTED;
	// The finish is seen in the next tick, hence the + 1. The run is then 3775 ticks old, which at
	// 50 a second is 75.5 seconds or 1 minute 15.5.
	c->race_start_tick = server_tick() + 1 - 3775;
	size_t from = log_lines().size();
	tick();
	EXPECT_EQ("runner finished in: 1 minute(s) 15.500 second(s)\n", chat_log(from));
	EXPECT_EQ(CHARACTER::RACE_FINISHED, c->race_state);
	// The fraction of the 75.5 seconds is cut off, and the score is negative so that faster runs
	// rank higher.
	EXPECT_EQ(-75, game.players[cid]->score);
	ASSERT_EQ(1u, score()->records().size());
	EXPECT_STREQ("runner", score()->records()[0].name);
	EXPECT_FLOAT_EQ(75.5f, score()->records()[0].time);

	/* finished: the finish tile does nothing more */
	from = log_lines().size();
	tick(3);
	EXPECT_EQ("", chat_log(from));

	/* faster by 2.25: the record line; slower: the score stays */
	c->race_state = CHARACTER::RACE_STARTED;
	// 3662 ticks are 73.24 seconds, and 75.5 - 73.24 gives the 2.260 of the record line.
	c->race_start_tick = server_tick() + 1 - 3662;
	from = log_lines().size();
	tick();
	EXPECT_EQ("runner finished in: 1 minute(s) 13.240 second(s)\nNew record: 2.260 second(s) better\n", chat_log(from));
	EXPECT_EQ(-73, game.players[cid]->score);
	c->race_state = CHARACTER::RACE_STARTED;
	// 5000 ticks are 100 seconds, slower than the record. The finish is announced, but score and
	// record keep the 73.24.
	c->race_start_tick = server_tick() + 1 - 5000;
	from = log_lines().size();
	tick();
	EXPECT_EQ("runner finished in: 1 minute(s) 40.000 second(s)\n", chat_log(from));
	EXPECT_EQ(-73, game.players[cid]->score);
	EXPECT_FLOAT_EQ(73.24f, score()->records()[0].time);

	// The record is written in the background, so the file may be read only after this wait.
	recordfile_wait();
	EXPECT_EQ(0u, dir.read("race_record.dtb").find("runner\n73.24\n"));
}

TEST_F(RaceGame, NamelessRunsAreNotRecorded)
{
	ASSERT_TRUE(load_race(strip()));
	int cid = racer("nameless mox7", 7, 1);
	chr(cid)->race_state = CHARACTER::RACE_STARTED;
	chr(cid)->race_start_tick = server_tick() - 100;
	tick();
	EXPECT_EQ(CHARACTER::RACE_FINISHED, chr(cid)->race_state);
	// The run ends like any other, but no record is kept under a default "nameless" name.
	EXPECT_TRUE(score()->records().empty());
}

TEST_F(RaceGame, StartRestartsUnlessTheGrenadeLauncherIsOwned)
{
	ASSERT_TRUE(load_race(strip()));
	int cid = racer("runner", 3, 1);
	tick();
	CHARACTER *c = chr(cid);
	EXPECT_EQ(CHARACTER::RACE_STARTED, c->race_state);
	EXPECT_EQ(server_tick(), c->race_start_tick);

	/* a new attempt forgets the last one's checkpoints */
	c->race_last_checkpoint = 18;
	c->race_checkpoint_times[18] = 4.5f;
	tick();
	EXPECT_EQ(server_tick(), c->race_start_tick);
	EXPECT_EQ(0, c->race_last_checkpoint);
	EXPECT_EQ(0.0f, c->race_checkpoint_times[18]);

	// With the grenade launcher the start tile no longer restarts the run, so the start tick holds
	// through five more ticks on it.
	c->weapons[WEAPON_GRENADE].got = true;
	int started = c->race_start_tick;
	tick(5);
	EXPECT_EQ(started, c->race_start_tick);
}

TEST_F(RaceGame, CheckpointsTakeTheRunsTime)
{
	ASSERT_TRUE(load_race(strip()));
	int cid = racer("runner", 4, 1);
	CHARACTER *c = chr(cid);
	/* not running: nothing */
	tick();
	EXPECT_EQ(0, c->race_last_checkpoint);
	c->race_state = CHARACTER::RACE_STARTED;
	// 125 ticks at the coming tick are 2.5 seconds.
	c->race_start_tick = server_tick() + 1 - 125;
	tick();
	EXPECT_EQ(18, c->race_last_checkpoint);
	EXPECT_FLOAT_EQ(2.5f, c->race_checkpoint_times[18]);
	// The checkpoint's time stays on display for 100 ticks, which is 2 seconds.
	EXPECT_EQ(server_tick() + 100, c->race_checkpoint_display_tick);
}

TEST_F(RaceGame, TeleportersMoveTheCoreAndLetTheHookGo)
{
	ASSERT_TRUE(load_race({
		"############",
		"#S.T..U...t#",
		"############",
	}));
	// The missing destination of U is reported once, while the map loads.
	EXPECT_EQ(1, count_log("teleporter 19 has no destination tile"));
	config.sv_teleport = 1;
	int cid = racer("runner", 3, 1);
	CHARACTER *c = chr(cid);
	// Pretends that the hook holds on to something. After the jump it would pull from far away, so
	// the teleporter has to let it go.
	c->core.hook_state = HOOK_STATE_GRABBED;
	c->weapons[WEAPON_GUN].got = true;
	tick();
	EXPECT_EQ(HOOK_STATE_RETRACTED, c->core.hook_state);
	EXPECT_EQ(-1, c->core.hooked_player);
	EXPECT_NEAR(at(10, 1).x, c->core.pos.x, 1.0f);
	// Without sv_strip the weapons come along.
	EXPECT_TRUE(c->weapons[WEAPON_GUN].got);

	/* without a destination the character stays where it is */
	place(cid, at(6, 1));
	tick();
	EXPECT_NEAR(at(6, 1).x, c->core.pos.x, 1.0f);

	/* with sv_strip only the hammer is left */
	config.sv_strip = 1;
	// The stripped weapon is the one in hand, so the character has to switch to the hammer as well
	// as lose the gun.
	c->active_weapon = WEAPON_GUN;
	place(cid, at(3, 1));
	tick();
	EXPECT_NEAR(at(10, 1).x, c->core.pos.x, 1.0f);
	EXPECT_EQ(WEAPON_HAMMER, c->active_weapon);
	EXPECT_FALSE(c->weapons[WEAPON_GUN].got);
	EXPECT_TRUE(c->weapons[WEAPON_HAMMER].got);

	/* sv_teleport off: no teleporter */
	config.sv_teleport = 0;
	place(cid, at(3, 1));
	tick();
	// The character stands on the teleporter tile the whole time and still stays there.
	EXPECT_NEAR(at(3, 1).x, c->core.pos.x, 1.0f);
}

TEST_F(RaceGame, GrenadesFlyOnFromTheDestination)
{
	ASSERT_TRUE(load_race({
		"####################",
		"#S......T..........#",
		"#.......T..........#",
		"#.......T.......t..#",
		"#..................#",
		"####################",
	}));
	int cid = racer("runner", 1, 4);
	// The first pass has sv_teleport_grenade off and the second on, while sv_teleport is on in
	// both: grenades need a setting of their own.
	for(int teleport_grenade = 0; teleport_grenade <= 1; teleport_grenade++)
	{
		config.sv_teleport = 1;
		config.sv_teleport_grenade = teleport_grenade;
		// Fired level from column 4 towards the teleporters in column 8. They cover three rows, so
		// the grenade meets one even as it drops.
		PROJECTILE *p = new PROJECTILE(WEAPON_GRENADE, cid, at(4, 2), vec2(1, 0), 100, 1, PROJECTILE::FLAG_EXPLODE, 0, -1, WEAPON_GRENADE);
		bool moved = false;
		for(int i = 0; i < 10 && !moved; i++)
		{
			tick();
			// Column 10 lies between the teleporters and the destination in column 16, so within
			// these ticks only a jump gets the grenade past it.
			moved = p->pos.x > at(10, 2).x;
		}
		EXPECT_EQ(teleport_grenade == 1, moved);
		if(moved)
		{
			EXPECT_EQ(at(16, 3), p->pos);
			// A projectile's path is worked out from its start position and start tick. Both have
			// to be set anew, or it would go on as if it had flown from the destination since it
			// was fired.
			EXPECT_EQ(server_tick(), p->start_tick);
		}
		// Takes the grenade out of the world before the next pass fires its own.
		p->reset();
		tick();
	}
}

TEST_F(RaceGame, SpeedUpAndJumperActOnTheCore)
{
	ASSERT_TRUE(load_race({
		"##########",
		"#........#",
		"#........#",
		"#S.==..^.#",
		"##########",
	}));
	// The factor is given in tenths, so 20 doubles the speed: 3 becomes 1.5 by friction and then 3
	// again.
	config.sv_speedup_mult = 20;
	int cid = racer("runner", 3, 3);
	CHARACTER *c = chr(cid);
	c->core.vel = vec2(3, 0);
	tick();
	EXPECT_NEAR(3.0f * 0.5f * 2, c->core.vel.x, 0.01f) << "ground friction, then doubled";

	config.sv_jumper_add = 7;
	place(cid, at(7, 3));
	tick();
	// Up is negative. The jumper gives 7 upwards and gravity takes a little of it in the same
	// tick, so the limit is 6.
	EXPECT_LT(c->core.vel.y, -6.0f);
}

TEST_F(RaceGame, RegenerationEveryPeriod)
{
	ASSERT_TRUE(load_race(strip()));
	config.sv_regen = 5;
	int cid = racer("runner", 1, 1);
	CHARACTER *c = chr(cid);
	c->health = 8;
	c->armor = 0;
	// 20 ticks hold four periods of 5. The first two fill the health from 8 to its limit of 10,
	// and the other two go to the armor.
	tick(20);
	EXPECT_EQ(10, c->health);
	EXPECT_EQ(2, c->armor);
}

TEST_F(RaceGame, ResetBringsScoresBackToUnknown)
{
	ASSERT_TRUE(load_race(strip()));
	int cid = racer("runner", 1, 1);
	// A score from an earlier run, so that the reset has something to take back.
	game.players[cid]->score = -12;
	console_execute_line("restart");
	tick(2);
	EXPECT_EQ(RACE_SCORE_UNKNOWN, game.players[cid]->score);
}

/* Teleported from the start straight onto the finish: the start must not
   restart the run on the way. */
TEST_F(RaceGame, MovedRunsEndWithoutATime)
{
	ASSERT_TRUE(load_race(strip()));
	int cid = racer("runner", 3, 1);
	tick();
	ASSERT_EQ(CHARACTER::RACE_STARTED, chr(cid)->race_state);
	char line[64];
	// The command takes the position in pixels; the finish at column 7 is (240, 48).
	str_format(line, sizeof(line), "teleport_to %d %d %d", cid, (int)at(7, 1).x, (int)at(7, 1).y);
	console_execute_line(line);
	size_t from = log_lines().size();
	tick(3);
	EXPECT_EQ(CHARACTER::RACE_FINISHED, chr(cid)->race_state);
	// The finish ends the run silently: no time is announced and none is recorded, since the racer
	// did not cover the way.
	EXPECT_EQ("", chat_log(from));
	EXPECT_TRUE(score()->records().empty());
}

TEST_F(RaceGame, OtherGameTypesHaveNoRaceTiles)
{
	ASSERT_TRUE(load_race(strip(), "dm"));
	// There is no score object outside a race, so code that asks for it has to expect null.
	EXPECT_EQ(nullptr, race_score());
	int cid = racer("runner", 3, 1);
	tick(3);
	EXPECT_EQ(CHARACTER::RACE_NONE, chr(cid)->race_state);
}

TEST_F(RaceGame, TimeLimitEndsTheRound)
{
	config.sv_timelimit = 1;
	ASSERT_TRUE(load_race(strip()));
	// One minute is 50 * 60 = 3000 ticks. One tick before that the round still runs, and two ticks
	// later the world is paused.
	tick(50 * 60 - 1);
	EXPECT_FALSE(game.world.paused);
	tick(2);
	EXPECT_TRUE(game.world.paused);
}

} // namespace
