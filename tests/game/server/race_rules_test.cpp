/*
 * Checks three race rules that need neither a map nor a running server: what a tile does to a
 * velocity, the text of the race timer, and the start rank read from a "/top5" message. Each call
 * gets its whole input as arguments.
 */
#include <game/server/race_character.h>
#include <game/server/race_chat.h>

#include <game/mapitems.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(RaceRules, SpeedUpAndJumperTiles)
{
	struct CASE
	{
		int index;
		float vx, vy;
		// mult is in tenths and add pushes along the motion: -2 with 15 and 3 gives -2 * 1.5 - 3 =
		// -6. A one-way tile first drops motion against it, so -4 on the right tile ends at 2.
		// jumper is taken from y, as up is negative.
		int mult, add, jumper;
		float want_x, want_y;
	} cases[] = {
		{TILE_SPEEDUP_BOTH, 8, 1, 20, 0, 0, 16, 1},
		{TILE_SPEEDUP_BOTH, -8, 1, 20, 0, 0, -16, 1},
		{TILE_SPEEDUP_BOTH, 0, 0, 10, 3, 0, 3, 0},
		{TILE_SPEEDUP_BOTH, -2, 0, 15, 3, 0, -6, 0},
		{TILE_SPEEDUP_RIGHT, 4, 0, 10, 2, 0, 6, 0},
		{TILE_SPEEDUP_RIGHT, -4, 0, 10, 2, 0, 2, 0},
		{TILE_SPEEDUP_LEFT, -4, 0, 10, 2, 0, -6, 0},
		{TILE_SPEEDUP_LEFT, 0, 0, 10, 2, 0, -2, 0},
		{TILE_SPEEDUP_LEFT, 4, 0, 10, 2, 0, -2, 0},
		{TILE_JUMPER, 3, -1, 10, 0, 5, 3, -6},
	};
	for(const CASE &c : cases)
	{
		vec2 vel(c.vx, c.vy);
		EXPECT_TRUE(race_tile_velocity(c.index, &vel, c.mult, c.add, c.jumper)) << c.index;
		EXPECT_EQ(c.want_x, vel.x) << c.index << " " << c.vx;
		EXPECT_EQ(c.want_y, vel.y) << c.index << " " << c.vx;
	}
	vec2 vel(5, 5);
	EXPECT_FALSE(race_tile_velocity(TILE_BEGIN, &vel, 20, 5, 5));
	EXPECT_FALSE(race_tile_velocity(TILE_AIR, &vel, 20, 5, 5));
	EXPECT_EQ(vec2(5, 5), vel);
}

TEST(RaceRules, SpeedUpsStayFinite)
{
	vec2 vel(10, -3);
	// Tenfold growth each tick would overflow a float within about forty ticks, so this passes
	// only if the speed is capped.
	for(int tick = 0; tick < 2000; tick++)
	{
		race_tile_velocity(TILE_SPEEDUP_BOTH, &vel, 100, 100, 0);
		race_tile_velocity(TILE_JUMPER, &vel, 100, 100, 100);
	}
	EXPECT_TRUE(std::isfinite(vel.x) && std::isfinite(vel.y));
	EXPECT_LE(length(vel), RACE_MAX_SPEED + 0.01f);
	EXPECT_GT(vel.x, 0);
}

TEST(RaceRules, TimerText)
{
	char text[256];
	race_timer_text(text, sizeof(text), 75.98f, false, 0, 0);
	EXPECT_STREQ("Current time: 1 min 15 sec", text);
	// Seconds are cut, not rounded. The difference is the first checkpoint time minus the second,
	// 12.5 - 10.25, and zero gets a plus sign.
	race_timer_text(text, sizeof(text), 130.5f, true, 12.5f, 10.25f);
	EXPECT_STREQ("Current time: 2 min 10 sec\nCheckpoint | Diff : +2.250", text);
	race_timer_text(text, sizeof(text), 3, true, 10.0f, 10.0f);
	EXPECT_STREQ("Current time: 0 min 3 sec\nCheckpoint | Diff : +0.000", text);
	race_timer_text(text, sizeof(text), 3, true, 9.5f, 10.0f);
	EXPECT_STREQ("Current time: 0 min 3 sec\nCheckpoint | Diff : -0.500", text);
}

TEST(RaceRules, Top5Start)
{
	struct CASE
	{
		const char *text;
		// 0 stands for no usable number. One character after "/top5" is stepped over, be it a
		// space, an x or the 6 of "/top56", and digits must follow at once. Too large a number is
		// clamped.
		int start;
	} cases[] = {
		{"/top5", 0},
		{"/top5 6", 6},
		{"/top5 12x", 12},
		{"/top5x7", 7},
		{"/top5  6", 0},
		{"/top5 -3", 0},
		{"/top56", 0},
		{"/top5 2147483647", INT_MAX},
		{"/top5 99999999999999999999", INT_MAX},
	};
	for(const CASE &c : cases)
		EXPECT_EQ(c.start, race_top5_start(c.text)) << c.text;
}
