#include <gtest/gtest.h>

#include <engine/map.h>
#include <game/collision.h>
#include <game/gamecore.h>
#include <game/layers.h>

#include "testmap.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

/* 40 x 16 tiles: walls all round, the floor's top at y 480, a no-hook
   block in row 8 (y 256..287) over x 896..1023. A character rests on the
   floor at y 465. */
const std::vector<std::string> ARENA = {
	"########################################",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#...........................nnnn.......#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"#......................................#",
	"########################################",
};

const float FLOOR_Y = 465.0f;
const float RIGHT_WALL_X = 1248.0f;

class GameCore : public ::testing::Test
{
protected:
	WORLD_CORE world;
	CHARACTER_CORE cores[4];

	void SetUp() override
	{
		ASSERT_TRUE(test_map_write(test_file_name(), ARENA));
		DATAFILE_t *df = map_open(test_file_name());
		ASSERT_TRUE(df);
		map_set(df);
		ASSERT_EQ(layers_init(), 1);
		ASSERT_EQ(col_init(), 1);
	}
	void TearDown() override { map_unload(); }

	CHARACTER_CORE *spawn(int id, float x, float y)
	{
		CHARACTER_CORE *c = &cores[id];
		c->reset();
		c->world = &world;
		c->pos = vec2(x, y);
		c->input = NETOBJ_PLAYER_INPUT();
		c->input.target_x = 0;
		c->input.target_y = -1;
		world.characters[id] = c;
		return c;
	}

	/* one game tick as the world runs it: all tick, then each moves and quantizes */
	void step(bool use_input = true)
	{
		for(CHARACTER_CORE *c : world.characters)
			if(c)
				c->tick(use_input);
		for(CHARACTER_CORE *c : world.characters)
			if(c)
			{
				c->move();
				c->quantize();
			}
	}
};

TEST_F(GameCore, StandingStillIsExact)
{
	CHARACTER_CORE *c = spawn(0, 200, FLOOR_Y);
	for(int i = 0; i < 10; i++)
	{
		step();
		EXPECT_EQ(c->pos, vec2(200, FLOOR_Y));
		EXPECT_EQ(c->vel, vec2(0, 0));
	}
}

TEST_F(GameCore, QuantizeRoundsToWirePrecision)
{
	CHARACTER_CORE *c = spawn(0, 10.5f, -10.5f);
	c->vel = vec2(0.001f, 0.002f);
	c->hook_dir = vec2(0.6f, -0.8f);
	c->quantize();
	EXPECT_EQ(c->pos, vec2(11, -11));
	EXPECT_EQ(c->vel.x, 0.0f);
	EXPECT_EQ(c->vel.y, 1.0f / 256.0f);
	EXPECT_EQ(c->hook_dir, vec2(154 / 256.0f, -205 / 256.0f));
}

TEST_F(GameCore, SpeedCapAndVelocityRamp)
{
	CHARACTER_CORE *c = spawn(0, 600, 200);
	world.tuning.set("gravity", 0.0f);
	c->vel = vec2(7000, 0);
	c->tick(false);
	/* air friction first, then the cap along the same direction */
	EXPECT_EQ(c->vel, vec2(6000, 0));

	EXPECT_EQ(velocity_ramp(550, 550, 2000, 1.4f), 1.0f);
	EXPECT_EQ(velocity_ramp(100, 550, 2000, 1.4f), 1.0f);
	EXPECT_EQ(velocity_ramp(2550, 550, 2000, 1.4f), (float)(1.0 / 1.399999976158142));
	EXPECT_EQ(velocity_ramp(5000, 550, 0, 1.4f), 1.0f);
	EXPECT_EQ(velocity_ramp(5000, 550, 2000, 0), 1.0f);
	EXPECT_EQ(velocity_ramp(5000, 550, -1, -1), 1.0f);
}

TEST_F(GameCore, MoveBoxAndPoint)
{
	vec2 pos(200, 200), vel(0.000001f, 0);
	move_box(&pos, &vel, vec2(28, 28), 0);
	EXPECT_EQ(pos, vec2(200, 200));

	/* 2.5 units in 3 sub-steps of vel / 3 */
	pos = vec2(200, 200);
	vel = vec2(2.5f, 0);
	move_box(&pos, &vel, vec2(28, 28), 0);
	float third = 1.0f / 3.0f;
	EXPECT_EQ(pos.x, ((200 + 2.5f * third) + 2.5f * third) + 2.5f * third);

	/* into the floor with elasticity 0.5: bounces up at half speed */
	pos = vec2(200, 460);
	vel = vec2(0, 10);
	move_box(&pos, &vel, vec2(28, 28), 0.5f);
	EXPECT_EQ(vel.y, -5.0f);
	EXPECT_LT(pos.y, 466.0f);

	/* a box far too fast ends after a bounded number of sub-steps */
	pos = vec2(200, 200);
	vel = vec2(1e30f, 0);
	move_box(&pos, &vel, vec2(28, 28), 0);
	EXPECT_EQ(vel.x, 0.0f);

	int bounces = -1;
	pos = vec2(100, 470);
	vel = vec2(3, 20);
	move_point(&pos, &vel, 1.0f, &bounces);
	EXPECT_EQ(bounces, 1);
	EXPECT_EQ(vel, vec2(3, -20));
	EXPECT_EQ(pos, vec2(100, 470));
	move_point(&pos, &vel, 1.0f, nullptr);
	EXPECT_EQ(pos, vec2(103, 450));
}

TEST(CalcPos, StartAndStraightLine)
{
	EXPECT_EQ(calc_pos(vec2(5, 6), vec2(1, 0), 1.25f, 2200, 0), vec2(5, 6));
	EXPECT_EQ(calc_pos(vec2(0, 0), vec2(0.5f, 0.75f), 0, 100, 0.5f), vec2(25, 37.5f));
	EXPECT_EQ(calc_pos(vec2(0, 0), vec2(1, 0), 10000, 1, 2).y, 4.0f);
}

TEST_F(GameCore, PushNeedsMoreThanOneUnit)
{
	world.tuning.set("gravity", 0.0f);
	CHARACTER_CORE *a = spawn(0, 300, 200);
	CHARACTER_CORE *b = spawn(1, 320, 200);
	step(false);
	EXPECT_LT(a->vel.x, 0.0f);
	EXPECT_GT(b->vel.x, 0.0f);
	EXPECT_FALSE(std::isnan(a->vel.y));

	a = spawn(0, 300, 200);
	b = spawn(1, 300.9f, 200);
	a->tick(false);
	EXPECT_EQ(a->vel, vec2(0, 0));

	world.tuning.set("player_collision", 0.0f);
	a = spawn(0, 300, 200);
	b = spawn(1, 320, 200);
	a->tick(false);
	EXPECT_EQ(a->vel, vec2(0, 0));
}

TEST_F(GameCore, HookPullIsZeroWithoutLength)
{
	world.tuning.set("gravity", 0.0f);
	world.tuning.set("hook_length", 0.0f);
	CHARACTER_CORE *a = spawn(0, 300, 200);
	CHARACTER_CORE *b = spawn(1, 400, 200);
	a->hook_state = HOOK_STATE_GRABBED;
	a->hooked_player = 1;
	a->tick(false);
	EXPECT_EQ(b->vel, vec2(0, 0));
	EXPECT_EQ(a->vel, vec2(0, 0));

	/* a snapshot naming a client id out of range lets go */
	a->hooked_player = 77;
	a->tick(false);
	EXPECT_EQ(a->hooked_player, -1);
	EXPECT_EQ(a->hook_state, HOOK_STATE_RETRACTED);
}

/* ---- golden trajectories ----
 *
 * Each scenario drives the characters tick by tick with scripted input;
 * every tick's state of every character, as the 15 ints of the wire
 * object (tick field = tick) plus the triggered events, is compared with
 * tests/game/golden/<name>.txt. PELLUMBRA_WRITE_GOLDEN=1 writes the files
 * instead; they are then reviewed against the checks below and frozen.
 * The same files must hold bit for bit in the x86-64 and the i386 build. */

struct SCENARIO
{
	const char *name;
	int ticks;
	std::vector<vec2> spawns;
	std::function<void(int tick, int id, NETOBJ_PLAYER_INPUT &input)> script;
};

NETOBJ_PLAYER_INPUT aim(int x, int y)
{
	NETOBJ_PLAYER_INPUT in = NETOBJ_PLAYER_INPUT();
	in.target_x = x;
	in.target_y = y;
	return in;
}

std::string state_line(int tick, int id, const CHARACTER_CORE &c)
{
	NETOBJ_CHARACTER_CORE o;
	c.write(&o);
	o.tick = tick;
	std::ostringstream s;
	s << tick << ' ' << id;
	const int *ints = (const int *)&o;
	for(int i = 0; i < (int)(sizeof(o) / sizeof(int)); i++)
		if(i != 0)
			s << ' ' << ints[i];
	s << ' ' << c.triggered_events;
	return s.str();
}

std::string golden_path(const char *name)
{
	return std::string(PELLUMBRA_SOURCE_DIR) + "/tests/game/golden/" + name + ".txt";
}

class Golden : public GameCore
{
protected:
	std::vector<std::string> lines;

	void run(const SCENARIO &sc)
	{
		for(size_t i = 0; i < sc.spawns.size(); i++)
			spawn((int)i, sc.spawns[i].x, sc.spawns[i].y);
		for(int tick = 1; tick <= sc.ticks; tick++)
		{
			for(size_t i = 0; i < sc.spawns.size(); i++)
			{
				NETOBJ_PLAYER_INPUT in = aim(0, -1);
				sc.script(tick, (int)i, in);
				cores[i].input = in;
			}
			step();
			for(size_t i = 0; i < sc.spawns.size(); i++)
				lines.push_back(state_line(tick, (int)i, cores[i]));
		}

		std::string path = golden_path(sc.name);
		const char *write = getenv("PELLUMBRA_WRITE_GOLDEN");
		if(write && write[0] == '1')
		{
			std::ofstream out(path);
			out << "# tick id x y vel_x vel_y angle direction jumped hooked_player hook_state hook_tick"
			       " hook_x hook_y hook_dx hook_dy events\n";
			for(const std::string &l : lines)
				out << l << '\n';
			return;
		}
		std::ifstream in(path);
		ASSERT_TRUE(in.good()) << path;
		std::string line;
		size_t n = 0;
		while(std::getline(in, line))
		{
			if(line.empty() || line[0] == '#')
				continue;
			ASSERT_LT(n, lines.size()) << sc.name << ": golden file is longer";
			ASSERT_EQ(lines[n], line) << sc.name << ": first difference";
			n++;
		}
		EXPECT_EQ(n, lines.size()) << sc.name << ": golden file is shorter";
	}

	/* field of the wire state after `tick` */
	NETOBJ_CHARACTER_CORE at(int tick, int id, int *events = nullptr)
	{
		size_t per_tick = 0;
		while(per_tick < lines.size() && std::stoi(lines[per_tick]) == 1)
			per_tick++;
		std::istringstream s(lines[(tick - 1) * per_tick + id]);
		int t, i;
		NETOBJ_CHARACTER_CORE o;
		int *ints = (int *)&o;
		s >> t >> i;
		ints[0] = t;
		for(int k = 1; k < (int)(sizeof(o) / sizeof(int)); k++)
			s >> ints[k];
		int ev;
		s >> ev;
		if(events)
			*events = ev;
		return o;
	}
};

TEST_F(Golden, FreeFallAndLanding)
{
	run({"fall_land", 50, {vec2(200, 300)}, [](int, int, NETOBJ_PLAYER_INPUT &) {}});
	/* vel 0.5 after the first tick, then 1.0: y 300.5 -> 301, 302 */
	EXPECT_EQ(at(1, 0).y, 301);
	EXPECT_EQ(at(1, 0).vel_y, 128);
	EXPECT_EQ(at(2, 0).y, 302);
	EXPECT_EQ(at(2, 0).vel_y, 256);
	/* lands on the floor and rests there */
	EXPECT_EQ(at(50, 0).y, (int)FLOOR_Y);
	EXPECT_EQ(at(50, 0).vel_y, 0);
	EXPECT_EQ(at(50, 0).x, 200);
}

TEST_F(Golden, GroundJump)
{
	run({"ground_jump", 70, {vec2(200, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in.jump = tick >= 3 && tick <= 40; /* held: one jump only */
	}});
	int ev;
	at(3, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_GROUND_JUMP);
	/* the jump replaces the vertical speed: -13.2 * 256 */
	EXPECT_EQ(at(3, 0).vel_y, round(-13.2f * 256.0f));
	EXPECT_EQ(at(3, 0).jumped, JUMPED_KEY_USED);
	for(int t = 4; t <= 70; t++)
	{
		at(t, 0, &ev);
		EXPECT_EQ(ev & (CORE_EVENT_GROUND_JUMP | CORE_EVENT_AIR_JUMP), 0) << t;
	}
	EXPECT_EQ(at(70, 0).y, (int)FLOOR_Y);
}

TEST_F(Golden, AirJumpOnceUntilLanding)
{
	run({"air_jump", 100, {vec2(200, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in.jump = (tick >= 2 && tick <= 6) || (tick >= 10 && tick <= 12) || (tick >= 16 && tick <= 18) ||
			  (tick >= 90 && tick <= 92);
	}});
	int ev;
	at(2, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_GROUND_JUMP);
	at(10, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_AIR_JUMP);
	EXPECT_EQ(at(10, 0).vel_y, round(-12.0f * 256.0f));
	EXPECT_EQ(at(10, 0).jumped, JUMPED_KEY_USED | JUMPED_AIR_SPENT);
	at(16, 0, &ev);
	EXPECT_EQ(ev, 0); /* the air jump is spent */
	EXPECT_EQ(at(85, 0).jumped, 0); /* landed and released: re-armed */
	at(90, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_GROUND_JUMP);
}

TEST_F(Golden, RunningAndReleaseDecay)
{
	run({"run_release", 70, {vec2(200, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in.direction = tick <= 30 ? 1 : 0;
	}});
	/* accel 2 per tick up to 10 */
	EXPECT_EQ(at(1, 0).vel_x, 2 * 256);
	EXPECT_EQ(at(5, 0).vel_x, 10 * 256);
	EXPECT_EQ(at(30, 0).vel_x, 10 * 256);
	EXPECT_EQ(at(30, 0).direction, 1);
	/* released: ground friction halves the speed every tick */
	EXPECT_EQ(at(31, 0).vel_x, 5 * 256);
	EXPECT_EQ(at(32, 0).vel_x, round(2.5f * 256.0f));
	/* half of 1/256 rounds away from zero back to 1/256: the decay stops there */
	EXPECT_EQ(at(60, 0).vel_x, 1);
	EXPECT_EQ(at(70, 0).vel_x, 1);
}

TEST_F(Golden, HookFlightAndRetraction)
{
	run({"hook_flight", 16, {vec2(200, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in = aim(100, 0);
		in.hook = tick >= 2 && tick <= 12;
	}});
	int ev;
	NETOBJ_CHARACTER_CORE launch = at(2, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_HOOK_LAUNCH);
	EXPECT_EQ(launch.hook_state, HOOK_STATE_FLYING);
	EXPECT_EQ(launch.hook_x, 200 + 42 + 80);
	EXPECT_EQ(at(5, 0).hook_x, 200 + 42 + 4 * 80);
	/* the next step would pass 380: retracting, the head stays where it was */
	EXPECT_EQ(at(6, 0).hook_state, HOOK_STATE_RETRACTING);
	EXPECT_EQ(at(6, 0).hook_x, 200 + 42 + 4 * 80);
	EXPECT_EQ(at(7, 0).hook_state, 2);
	EXPECT_EQ(at(8, 0).hook_state, 3);
	NETOBJ_CHARACTER_CORE done = at(9, 0, &ev);
	EXPECT_EQ(done.hook_state, HOOK_STATE_RETRACTED);
	EXPECT_EQ(ev, CORE_EVENT_HOOK_RETRACT);
	EXPECT_EQ(at(12, 0).hook_state, HOOK_STATE_RETRACTED);
	EXPECT_EQ(at(13, 0).hook_state, HOOK_STATE_IDLE);
}

TEST_F(Golden, HookWallWithinReachAttachesAndPulls)
{
	run({"hook_wall", 40, {vec2(RIGHT_WALL_X - 300, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in = aim(100, 0);
		in.hook = tick >= 2 && tick <= 30;
	}});
	int ev;
	NETOBJ_CHARACTER_CORE hit = at(5, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_HOOK_ATTACH_GROUND);
	EXPECT_EQ(hit.hook_state, HOOK_STATE_GRABBED);
	EXPECT_EQ(hit.hook_x, (int)RIGHT_WALL_X);
	/* pulled toward the wall while held */
	EXPECT_GT(at(20, 0).x, at(5, 0).x);
	EXPECT_GT(at(20, 0).hook_tick, 10);
	EXPECT_EQ(at(31, 0).hook_state, HOOK_STATE_IDLE);
}

TEST_F(Golden, HookWallAtFullLengthIsIgnored)
{
	/* the wall lies 370 away: the tick that reaches 380 does not move the hook */
	run({"hook_wall_far", 14, {vec2(RIGHT_WALL_X - 370, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in = aim(100, 0);
		in.hook = tick >= 2;
	}});
	int ev;
	for(int t = 2; t <= 14; t++)
	{
		at(t, 0, &ev);
		EXPECT_EQ(ev & CORE_EVENT_HOOK_ATTACH_GROUND, 0) << t;
		EXPECT_NE(at(t, 0).hook_state, HOOK_STATE_GRABBED) << t;
	}
	EXPECT_EQ(at(6, 0).hook_state, HOOK_STATE_RETRACTING);
	EXPECT_EQ(at(6, 0).hook_x, (int)RIGHT_WALL_X - 370 + 42 + 4 * 80);
	at(9, 0, &ev);
	EXPECT_EQ(ev, CORE_EVENT_HOOK_RETRACT);
}

TEST_F(Golden, HookNoHookTile)
{
	run({"hook_nohook", 10, {vec2(960, FLOOR_Y)}, [](int tick, int, NETOBJ_PLAYER_INPUT &in) {
		in = aim(0, -100);
		in.hook = tick >= 2;
	}});
	int ev;
	for(int t = 2; t <= 10; t++)
	{
		at(t, 0, &ev);
		if(ev & CORE_EVENT_HOOK_HIT_NOHOOK)
		{
			EXPECT_EQ(at(t, 0).hook_state, HOOK_STATE_RETRACTING);
			EXPECT_EQ(at(t, 0).hook_y, 287); /* the first sample inside the block */
			return;
		}
	}
	ADD_FAILURE() << "the hook never hit the no-hook block";
}

TEST_F(Golden, HookPlayerReleasedAfterSixtyTicks)
{
	run({"hook_player", 80, {vec2(300, FLOOR_Y), vec2(500, FLOOR_Y)}, [](int tick, int id, NETOBJ_PLAYER_INPUT &in) {
		if(id == 0)
		{
			in = aim(100, 0);
			in.hook = tick >= 2;
		}
	}});
	int attach = 0, ev;
	for(int t = 2; t <= 80 && !attach; t++)
	{
		at(t, 0, &ev);
		if(ev & CORE_EVENT_HOOK_ATTACH_PLAYER)
			attach = t;
	}
	/* launched to 342 and moved on to 422 in the same tick; the step to 502
	   passes the other at 500 */
	ASSERT_EQ(attach, 3);
	EXPECT_EQ(at(attach, 0).hooked_player, 1);
	EXPECT_EQ(at(attach, 0).hook_x, 500); /* the head follows the caught character */
	EXPECT_EQ(at(attach, 0).hook_tick, 1);
	/* held through the 60th grabbed tick, let go in the 61st */
	EXPECT_EQ(at(attach + 59, 0).hook_state, HOOK_STATE_GRABBED);
	EXPECT_EQ(at(attach + 59, 0).hooked_player, 1);
	EXPECT_EQ(at(attach + 60, 0).hook_state, HOOK_STATE_RETRACTED);
	EXPECT_EQ(at(attach + 60, 0).hooked_player, -1);
	/* the other was pulled toward the hooker */
	EXPECT_LT(at(attach + 20, 1).x, 500);
}

TEST_F(Golden, TwoCharactersPushEachOther)
{
	run({"push", 40, {vec2(400, FLOOR_Y), vec2(420, FLOOR_Y), vec2(700, FLOOR_Y), vec2(760, FLOOR_Y)},
		[](int tick, int id, NETOBJ_PLAYER_INPUT &in) {
			/* the third walks into the fourth */
			if(id == 2)
				in.direction = tick <= 30 ? 1 : 0;
		}});
	EXPECT_LT(at(1, 0).vel_x, 0);
	EXPECT_GT(at(1, 1).vel_x, 0);
	EXPECT_GT(at(40, 1).x - at(40, 0).x, 35);
	EXPECT_GT(at(30, 3).x, 760);
}

}
