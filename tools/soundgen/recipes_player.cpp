/* Sounds of the mox: voice, feet, body and the grappling hook. */
#include "recipes.h"

#include <game/content.h>

/* Formants of the vowels, raised a little for a small creature. */
enum
{
	// The values count up from 0 and serve as row numbers into VOWELS, so the order here is part
	// of the data.
	VOWEL_A,
	VOWEL_O,
	VOWEL_E,
	VOWEL_U,
	VOWEL_I,
	VOWEL_AE,
};

// Each row holds the three formant centres in Hz for the enumerator at the same position. A new
// vowel needs its row in the matching place, or voice would sing the wrong one.
static const double VOWELS[][3] = {
	{900, 1350, 2900},
	{600, 1000, 2750},
	{550, 2150, 2950},
	{400, 850, 2700},
	{340, 2550, 3300},
	{800, 1900, 2800},
};

// Packs one syllable for synth_voice, which slides the pitch from p0 to p1 while the formants move
// from one vowel to the other. The result is added to buf and whatever runs past the end of the
// buffer is dropped, so the buffer must have its size before this is called.
static void voice(SYNTH_BUFFER *buf, SYNTH_RNG *rng, double start, double length, double p0, double p1, int from, int to,
	double growl, double vibrato_depth, double gain)
{
	SYNTH_VOICE v = {start, length, p0, p1, {VOWELS[from][0], VOWELS[from][1], VOWELS[from][2]},
		{VOWELS[to][0], VOWELS[to][1], VOWELS[to][2]}, 0.12, 6.5, vibrato_depth, growl, gain};
	synth_voice(buf, &v, rng);
}

static void pain_short(int variant, double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	static const int pairs[][2] = {{VOWEL_A, VOWEL_O}, {VOWEL_E, VOWEL_A}, {VOWEL_A, VOWEL_U}, {VOWEL_AE, VOWEL_O}};
	// Lengths repeat every 3 variants and vowel pairs every 4, so a combination returns after 12.
	// Variant 4 takes pair 0 with length step 1, which is 0.16 + 0.04 = 0.20 seconds before vary
	// is applied. Variants 0 and 3 stay at exactly 0.16, because vary multiplies a zero step.
	double length = 0.16 + 0.04 * (variant % 3) * vary(rng, 0.1);
	start_buffer(buf, length + 0.02);
	const int *pair = pairs[variant % 4];
	/* "ow", "uh", "oof": a pitch that jumps up and falls */
	voice(buf, rng, 0.0, length, 400 * p * 1.15, 400 * p * 0.78, pair[0], pair[1], 0.3, 0.015, 1.0);
	noise(buf, rng, 0.0, FILTER_LOW, 1500, 1500, 0, 0.7, perc(0.001, 0.012), 0.3);
	*level = {1.2, 0.6};
}

static void pain_long(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.75);
	/* a drawn-out "aaargh" sliding down */
	voice(buf, rng, 0.0, 0.34, 520 * p, 420 * p, VOWEL_AE, VOWEL_A, 0.35, 0.03, 1.0);
	// The second syllable starts at 420 * p, the pitch where the first one ends, and 0.04 seconds
	// before that one stops at 0.34. The first is already fading by then, so the overlap joins
	// both into one cry. It ends at 0.72, inside the 0.75 of the buffer.
	voice(buf, rng, 0.3, 0.42, 420 * p, 250 * p, VOWEL_A, VOWEL_U, 0.45, 0.04, 0.9);
	*level = {1.3, 0.66};
}

static void body_land(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.2);
	/* soft feet meeting the ground */
	tone(buf, rng, 0.0, WAVE_SINE, 120 * p, 55 * p, 0.05, perc(0.001, 0.04), 0.8);
	noise(buf, rng, 0.0, FILTER_LOW, 1000 * p, 500 * p, 0.05, 0.7, perc(0.001, 0.03), 0.7);
	noise(buf, rng, 0.004, FILTER_BAND, 1900 * p, 1500 * p, 0.03, 1.5, perc(0.002, 0.02), 0.25);
	*level = {1.2, 0.45};
}

static void air_jump(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.32);
	/* a puff of air pushing upwards */
	noise(buf, rng, 0.0, FILTER_BAND, 600 * p, 4200 * p, 0.25, 2.0, swell(0.26), 0.9);
	tone(buf, rng, 0.0, WAVE_SINE, 320 * p, 880 * p, 0.14, perc(0.005, 0.07), 0.35);
	*level = {0.0, 0.45};
}

static void foot(int variant, double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	/* members 0..3 are the left foot, 4..7 the right one, a little lower */
	double side = variant < 4 ? 1.0 : 0.9;
	start_buffer(buf, 0.1);
	// Noise and tone both take side, so the whole step drops together: for variant 5 the 1700
	// becomes 1530 and the 190 below becomes 171, before p.
	noise(buf, rng, 0.0, FILTER_BAND, 1700 * p * side, 1200 * p * side, 0.03, 1.5, perc(0.001, 0.015), 0.8);
	tone(buf, rng, 0.0, WAVE_SINE, 190 * p * side, 120 * p * side, 0.02, perc(0.001, 0.015), 0.6);
	*level = {0.0, 0.35};
}

static void body_splat(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.65);
	/* a wet burst: splat, squelch and a few drops falling */
	noise(buf, rng, 0.0, FILTER_LOW, 2600 * p, 500 * p, 0.08, 0.8, perc(0.001, 0.08), 1.0);
	noise(buf, rng, 0.01, FILTER_BAND, 1200 * p, 380 * p, 0.25, 3.0, perc(0.01, 0.14), 0.8, 0.9);
	tone(buf, rng, 0.0, WAVE_SINE, 95 * p, 40 * p, 0.08, perc(0.001, 0.06), 0.8);
	// synth_random stays below 1, so the cast yields 0, 1 or 2 and there are 3 to 5 drops.
	int drops = 3 + (int)(synth_random(rng) * 3);
	for(int i = 0; i < drops; i++)
	{
		// Drops start between 0.1 and 0.45 seconds and each chirps up to 2.4 times its pitch. Time
		// is drawn before pitch, and swapping the two draws would change the sound made from the
		// same seed.
		double at = 0.1 + 0.35 * synth_random(rng);
		double f = (500 + 500 * synth_random(rng)) * p;
		tone(buf, rng, at, WAVE_SINE, f, f * 2.4, 0.02, perc(0.001, 0.015), 0.3);
	}
	*level = {1.8, 0.85};
}

static void spawn_voice(int variant, double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	static const int pairs[][2] = {{VOWEL_E, VOWEL_A}, {VOWEL_U, VOWEL_A}, {VOWEL_I, VOWEL_AE}, {VOWEL_O, VOWEL_E}};
	const int *pair = pairs[variant % 4];
	double length = 0.22 + 0.03 * (variant % 3);
	start_buffer(buf, length + 0.08);
	/* a small pop into the world and a cheerful "hey!" */
	tone(buf, rng, 0.0, WAVE_SINE, 300 * p, 950 * p, 0.05, perc(0.002, 0.03), 0.5);
	// The voice enters 0.03 seconds after the pop and the buffer is 0.08 longer than the voice,
	// which leaves 0.05 seconds behind it. Growl is 0, so synth_voice skips its amplitude wobble
	// and the call stays clear.
	voice(buf, rng, 0.03, length, 400 * p, 560 * p, pair[0], pair[1], 0.0, 0.02, 1.0);
	*level = {0.0, 0.55};
}

static void skid(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.38);
	/* feet scraping the ground while turning hard */
	noise(buf, rng, 0.0, FILTER_BAND, 2900 * p, 2500 * p, 0.3, 6.0, perc(0.02, 0.09, 0.12), 1.0, 0.8);
	noise(buf, rng, 0.0, FILTER_BAND, 900 * p, 800 * p, 0.3, 2.0, perc(0.02, 0.08, 0.1), 0.5, 0.6);
	*level = {0.0, 0.35};
}

static void cry(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 1.0);
	/* a sobbing wail in two breaths */
	voice(buf, rng, 0.0, 0.42, 520 * p, 660 * p, VOWEL_A, VOWEL_O, 0.1, 0.05, 1.0);
	// The first breath ends at 0.42, so a gap of 0.03 seconds separates the two.
	voice(buf, rng, 0.45, 0.5, 640 * p, 380 * p, VOWEL_O, VOWEL_U, 0.15, 0.06, 0.9);
	*level = {0.0, 0.6};
}

static void hook_loop(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.5);
	/* the chain rattling out: a stream of small metal clicks */
	double at = 0.0;
	// The step is 0.015 to 0.03 seconds, which gives roughly 17 to 32 clicks. The last may start
	// just before 0.48, and what still rings at 0.5 is cut by the end of the buffer.
	while(at < 0.48)
	{
		double f = (2200 + 2000 * synth_random(rng)) * p;
		SYNTH_BELL link = {at, f, 2, {1.0, 1.71}, {0.006, 0.004}, {1.0, 0.6}, 0.5 + 0.3 * synth_random(rng)};
		synth_bell(buf, &link);
		noise(buf, rng, at, FILTER_HIGH, 3000, 3000, 0, 0.7, perc(0.0002, 0.002), 0.4);
		at += 0.015 + 0.015 * synth_random(rng);
	}
	*level = {0.0, 0.35};
}

static void hook_attach(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.32);
	/* the hook biting into a wall: a metallic clank */
	SYNTH_BELL clank = {0.0, 620 * p, 4, {1.0, 2.55, 3.92, 5.34}, {0.12, 0.08, 0.06, 0.04}, {1.0, 0.7, 0.5, 0.3}, 0.5};
	synth_bell(buf, &clank);
	noise(buf, rng, 0.0, FILTER_HIGH, 1500, 1500, 0, 0.7, perc(0.0003, 0.01), 0.9);
	tone(buf, rng, 0.0, WAVE_SINE, 210 * p, 120 * p, 0.03, perc(0.001, 0.03), 0.6);
	*level = {1.2, 0.6};
}

static void body_impact(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.22);
	/* the hook slapping into another mox */
	tone(buf, rng, 0.0, WAVE_SINE, 170 * p, 70 * p, 0.05, perc(0.001, 0.05), 1.0);
	noise(buf, rng, 0.0, FILTER_LOW, 1600 * p, 700 * p, 0.04, 0.8, perc(0.001, 0.03), 0.7);
	noise(buf, rng, 0.0, FILTER_BAND, 2600 * p, 2600 * p, 0, 1.0, perc(0.0003, 0.008), 0.5);
	*level = {1.6, 0.65};
}

static void hook_noattach(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.2);
	/* the hook glancing off stone it cannot hold */
	SYNTH_BELL tink = {0.0, 1800 * p, 2, {1.0, 1.52}, {0.03, 0.02}, {1.0, 0.6}, 0.6};
	synth_bell(buf, &tink);
	noise(buf, rng, 0.0, FILTER_HIGH, 2500, 2500, 0, 0.7, perc(0.0003, 0.004), 0.6);
	tone(buf, rng, 0.01, WAVE_SINE, 1300 * p, 480 * p, 0.06, perc(0.001, 0.04), 0.4);
	*level = {0.0, 0.45};
}

bool recipe_player(int set, int variant, int count, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	// The pitch factor is worked out before the switch, so rng is handed to vary even when the set
	// belongs to another recipe group. Moving this call into the cases would shift the random
	// sequence for every later draw.
	double p = spread(variant, count, 0.16) * vary(rng, 0.02);
	switch(set)
	{
	case SOUND_PLAYER_PAIN_SHORT: pain_short(variant, p, buf, rng, level); return true;
	case SOUND_PLAYER_PAIN_LONG: pain_long(p, buf, rng, level); return true;
	case SOUND_BODY_LAND: body_land(p, buf, rng, level); return true;
	case SOUND_PLAYER_AIRJUMP: air_jump(p, buf, rng, level); return true;
	case SOUND_PLAYER_JUMP: foot(variant, p, buf, rng, level); return true;
	case SOUND_PLAYER_DIE: body_splat(p, buf, rng, level); return true;
	case SOUND_PLAYER_SPAWN: spawn_voice(variant, p, buf, rng, level); return true;
	case SOUND_PLAYER_SKID: skid(p, buf, rng, level); return true;
	case SOUND_MOX_CRY: cry(p, buf, rng, level); return true;
	case SOUND_HOOK_LOOP: hook_loop(p, buf, rng, level); return true;
	case SOUND_HOOK_ATTACH_GROUND: hook_attach(p, buf, rng, level); return true;
	case SOUND_HOOK_ATTACH_PLAYER: body_impact(p, buf, rng, level); return true;
	case SOUND_HOOK_NOATTACH: hook_noattach(p, buf, rng, level); return true;
	default: return false;
	}
}
