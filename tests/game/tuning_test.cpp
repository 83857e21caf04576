/*
 * Pins the tuning table to exact integers: the defaults in order, the conversion from floats to
 * stored hundredths, and the names, indices and values that set and get refuse.
 */
#include <gtest/gtest.h>

#include <game/tuning.h>

#include <cmath>
#include <cstring>

TEST(Tuning, DefaultsAreTheStoredTable)
{
	static const int stored[] = {1000, 200, 50, 1320, 1200, 500, 150, 95, 38000, 8000, 300, 1500, 50,
		55000, 200000, 140, 125, 220000, 200, 125, 275000, 80, 20, 700, 100000, 200, 80000, 15000, 100, 0,
		500, 100, 100};
	TUNING_PARAMS t;
	ASSERT_EQ(TUNING_PARAMS::num(), 33);
	ASSERT_EQ(sizeof(t), sizeof(stored));
	EXPECT_EQ(memcmp(&t, stored, sizeof(stored)), 0);
	EXPECT_STREQ(TUNING_PARAMS::names[0], "ground_control_speed");
	EXPECT_STREQ(TUNING_PARAMS::names[32], "player_hooking");
	EXPECT_EQ((float)t.gravity, 0.5f);
}

// The fraction of a hundredth is dropped towards zero, so -0.015 becomes -1. 0.53f lies just below
// 0.53 and gives 52, not 53.
TEST(Tuning, SetTruncatesHundredths)
{
	struct { float in; int stored; } cases[] = {
		{1.234f, 123}, {0.53f, 52}, {0.004f, 0}, {-0.015f, -1}, {380.0f, 38000},
	};
	for(auto &c : cases)
	{
		TUNING_PARAMS t;
		ASSERT_TRUE(t.set("gravity", c.in));
		EXPECT_EQ(t.gravity.get(), c.stored) << c.in;
	}
	TUNING_PARAMS t;
	t.set("gravity", 1.234f);
	float v = 0;
	ASSERT_TRUE(t.get("gravity", &v));
	EXPECT_EQ(v, 1.23f);
}

TEST(Tuning, RefusesUnknownNamesIndicesAndUnrepresentableValues)
{
	TUNING_PARAMS t, defaults;
	EXPECT_FALSE(t.set("Gravity", 2.0f));
	EXPECT_FALSE(t.set("nothing", 2.0f));
	EXPECT_FALSE(t.set(33, 2.0f));
	EXPECT_FALSE(t.set(-1, 2.0f));
	EXPECT_FALSE(t.set("gravity", NAN));
	EXPECT_FALSE(t.set("gravity", INFINITY));
	EXPECT_FALSE(t.set("gravity", 3e7f));
	// In hundredths 3e7 would be 3000000000, beyond a 32-bit int, while -2e7 gives -2000000000 and
	// still fits.
	EXPECT_TRUE(t.set("gravity", -2e7f));
	// Undoes the one accepted set, so the memcmp shows whether a refused one wrote anything.
	t.gravity.set(defaults.gravity.get());
	EXPECT_EQ(memcmp(&t, &defaults, sizeof(t)), 0);

	float out = 7.0f;
	EXPECT_FALSE(t.get(33, &out));
	EXPECT_FALSE(t.get(-1, &out));
	EXPECT_FALSE(t.get("Gravity", &out));
	EXPECT_EQ(out, 7.0f);
	EXPECT_TRUE(t.get(8, &out));
	EXPECT_EQ(out, 380.0f);
}
