/* Recipes of the generated sounds: one per sound set of the content table,
 * each drawing the given member (variant) of its set. */
#ifndef TOOLS_SOUNDGEN_RECIPES_H
#define TOOLS_SOUNDGEN_RECIPES_H

#include "synth.h"

/* What a recipe leaves besides the buffer: how hard the mix is driven into
 * saturation (0 for none) and the peak level it is scaled to. */
struct RECIPE_LEVEL
{
	double drive;
	double peak;
};

/* Each fills buf for member `variant` of `count` in the set and returns true,
 * or returns false when the set is not theirs. */
bool recipe_weapons(int set, int variant, int count, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level);
bool recipe_player(int set, int variant, int count, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level);
bool recipe_events(int set, int variant, int count, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level);

/* ---- shorthands for the recipes ---- */

inline SYNTH_ENV perc(double attack, double decay, double hold = 0.0)
{
	return SYNTH_ENV{ENV_PERC, attack, hold, decay};
}

inline SYNTH_ENV swell(double length)
{
	return SYNTH_ENV{ENV_BELL, 0.0, 0.0, length};
}

inline void start_buffer(SYNTH_BUFFER *buf, double seconds)
{
	buf->assign((size_t)(seconds * SYNTH_RATE), 0.0);
}

/* 1 +- amount, drawn afresh for each call. */
inline double vary(SYNTH_RNG *rng, double amount)
{
	return 1.0 + amount * synth_noise(rng);
}

/* Spreads the members of a set over a pitch range around 1. */
inline double spread(int variant, int count, double width)
{
	if(count < 2)
		return 1.0;
	return 1.0 + width * ((double)variant / (count - 1) - 0.5);
}

inline void tone(SYNTH_BUFFER *buf, SYNTH_RNG *rng, double start, int wave, double f0, double f1, double glide,
	SYNTH_ENV env, double gain, double lowpass = 0.0, double vibrato_rate = 0.0, double vibrato_depth = 0.0)
{
	SYNTH_TONE t = {start, wave, f0, f1, glide, env, gain, vibrato_rate, vibrato_depth, lowpass};
	synth_tone(buf, &t, rng);
}

inline void noise(SYNTH_BUFFER *buf, SYNTH_RNG *rng, double start, int mode, double fc0, double fc1, double glide,
	double q, SYNTH_ENV env, double gain, double flutter = 0.0)
{
	SYNTH_NOISE n = {start, mode, fc0, fc1, glide, q, env, gain, flutter};
	synth_noise_layer(buf, &n, rng);
}

/* Musical notes of the jingles, in Hz. */
enum
{
	NOTE_F4 = 349,
	NOTE_G4 = 392,
	NOTE_A4 = 440,
	NOTE_C5 = 523,
	NOTE_D5 = 587,
	NOTE_E5 = 659,
	NOTE_F5 = 698,
	NOTE_G5 = 784,
	NOTE_A5 = 880,
	NOTE_B5 = 988,
	NOTE_C6 = 1047,
	NOTE_E6 = 1319,
	NOTE_G6 = 1568,
	NOTE_C7 = 2093,
	NOTE_E7 = 2637,
};

#endif
