/*
 * Checks the math helpers at their edges: rounding ties, bounds, zero vectors and NaN. Most cases
 * are small tables of inputs and expected results, printed on failure where a value alone would
 * not tell the case.
 */
#include <gtest/gtest.h>

#include <game/vmath.h>

#include <cmath>

// In single precision 0.49999997f + 0.5f rounds up to 1.0f, so 1 is expected here, not 0.
TEST(Round, HalvesGoAwayFromZeroInSinglePrecision)
{
	struct { float in; int out; } cases[] = {
		{2.5f, 3}, {-2.5f, -3}, {0.0f, 0}, {-0.4f, 0},
		{0.49999997f, 1}, {-0.49999997f, -1}, {1.4999999f, 1}, {255.99f, 256},
	};
	for(auto &c : cases)
		EXPECT_EQ(round(c.in), c.out) << c.in;
}

// A speed already past the bound is kept, 12 + 3 stays 12, while one inside stops at it, 8 + 3
// gives 10.
TEST(SaturatedAdd, KeepsSpeedBeyondTheBound)
{
	struct { float cur, mod, out; } cases[] = {
		{12, 3, 12}, {8, 3, 10}, {-12, -3, -12}, {5, -3, 2}, {-9, -3, -10}, {0, 0, 0},
	};
	for(auto &c : cases)
		EXPECT_EQ(saturated_add(-10, 10, c.cur, c.mod), c.out) << c.cur << " " << c.mod;
}

TEST(Clamp, IntFloatAndNaN)
{
	EXPECT_EQ(clamp(5, 0, 3), 3);
	EXPECT_EQ(clamp(-1, 0, 3), 0);
	EXPECT_EQ(clamp(2, 0, 3), 2);
	EXPECT_TRUE(std::isnan(clamp(NAN, 0.0f, 1.0f)));
}

TEST(GetAngle, QuadrantsAndZero)
{
	const float pi = 3.1415927f;
	EXPECT_FLOAT_EQ(get_angle(vec2(0, 1)), pi / 2);
	EXPECT_FLOAT_EQ(get_angle(vec2(-1, 0)), pi);
	// Angles on the left side run on past pi: this is 5 pi / 4, where atan2 would give -3 pi / 4.
	EXPECT_FLOAT_EQ(get_angle(vec2(-1, -1)), 5 * pi / 4);
	EXPECT_FLOAT_EQ(get_angle(vec2(1, -1)), -pi / 4);
	EXPECT_TRUE(std::isnan(get_angle(vec2(0, 0))));
}

TEST(Normalize, UnitAndZero)
{
	vec2 n = normalize(vec2(3, 4));
	EXPECT_FLOAT_EQ(n.x, 0.6f);
	EXPECT_FLOAT_EQ(n.y, 0.8f);
	vec2 z = normalize(vec2(0, 0));
	EXPECT_TRUE(std::isnan(z.x) && std::isnan(z.y));
	vec3 n3 = normalize(vec3(0, 3, 4));
	EXPECT_FLOAT_EQ(n3.z, 0.8f);
}

TEST(ClosestPointOnLine, ClampsToTheSegment)
{
	struct { vec2 p, out; } cases[] = {
		{vec2(15, 5), vec2(10, 0)}, {vec2(-5, 5), vec2(0, 0)}, {vec2(4, 7), vec2(4, 0)},
	};
	for(auto &c : cases)
	{
		vec2 r = closest_point_on_line(vec2(0, 0), vec2(10, 0), c.p);
		EXPECT_FLOAT_EQ(r.x, c.out.x);
		EXPECT_FLOAT_EQ(r.y, c.out.y);
	}
	vec2 degenerate = closest_point_on_line(vec2(3, 3), vec2(3, 3), vec2(3, 3));
	// Written as a negated less-than because a NaN distance also compares false, so a zero-length
	// segment counts as a miss.
	EXPECT_FALSE(distance(degenerate, vec2(3, 3)) < 30.0f);
}

TEST(Mix, DifferenceScaledThenAdded)
{
	EXPECT_FLOAT_EQ(mix(2.0f, 4.0f, 0.5f), 3.0f);
	vec4 c = mix(vec4(0, 0, 0, 1), vec4(1, 1, 1, 1), 0.25f);
	EXPECT_FLOAT_EQ(c.x, 0.25f);
	EXPECT_FLOAT_EQ(c.w, 1.0f);
	vec4 tint = vec4(1, 0.5f, 0.5f, 1) * vec4(0.5f, 0.5f, 1, 1);
	EXPECT_FLOAT_EQ(tint.y, 0.25f);
}

TEST(Frandom, StaysInUnitRange)
{
	srand(1);
	for(int i = 0; i < 1000; i++)
	{
		float f = frandom();
		EXPECT_GE(f, 0.0f);
		EXPECT_LE(f, 1.0f);
	}
	// RAND_MAX of 2147483647 has no exact float and rounds to 2147483648, so the upper end 1.0 can
	// be reached.
	EXPECT_EQ((float)RAND_MAX / 2147483648.0f, 1.0f);
}

TEST(HermiteBasis1, Ends)
{
	EXPECT_EQ(hermite_basis1(0.0f), 1.0f);
	EXPECT_EQ(hermite_basis1(1.0f), 0.0f);
	EXPECT_FLOAT_EQ(hermite_basis1(0.5f), 0.5f);
}
