/* Scalar helpers shared by all game code.
 *
 * `round` is ours, not the C library's: halves go away from zero and the
 * addition happens in single precision, so 0.49999997f rounds to 1 (the sum
 * rounds to 1.0f before truncation). Network quantisation of the physics
 * depends on that exact rule. See vmath.h on <cmath> versus <math.h>.
 */
#ifndef GAME_MATHUTIL_H
#define GAME_MATHUTIL_H

#include <cstdlib>

/* A NaN value passes through unchanged. */
template<typename T>
inline T clamp(T val, T lo, T hi)
{
	if(val < lo)
		return lo;
	if(val > hi)
		return hi;
	return val;
}

inline int round(float f)
{
	/* Only a core read from a hostile snapshot gets beyond the ints (or to
	   NaN); converting those is undefined, so they saturate (NaN gives 0). */
	if(!(f > -2147483520.0f && f < 2147483520.0f))
		return f > 0 ? 2147483647 : f < 0 ? (-2147483647 - 1) : 0;
	if(f > 0)
		return (int)(f + 0.5f);
	return (int)(f - 0.5f);
}

template<typename T>
inline T min(T a, T b) { return a < b ? a : b; }

template<typename T>
inline T max(T a, T b) { return a > b ? a : b; }

/* Adds without crossing a bound that has not already been crossed, so a
   character faster than its run speed keeps that speed. */
inline float saturated_add(float min_val, float max_val, float current, float modifier)
{
	if(modifier < 0)
	{
		if(current < min_val)
			return current;
		current += modifier;
		if(current < min_val)
			current = min_val;
		return current;
	}
	if(current > max_val)
		return current;
	current += modifier;
	if(current > max_val)
		current = max_val;
	return current;
}

/* 0 to 1 inclusive: RAND_MAX converts to 2^31 in single precision. */
inline float frandom()
{
	return (float)rand() / 2147483648.0f;
}

/* 2x^3 - 3x^2 + 1, in a fixed order so both programs agree. */
inline float hermite_basis1(float v)
{
	return ((v + v) * v) * v + (-3 * v) * v + 1;
}

#endif
