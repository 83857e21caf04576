/* Weapon sounds: shots, swings, impacts and the dry click of an empty gun. */
#include "recipes.h"

#include <game/content.h>

static void gun_fire(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.22);
	/* a short pop: bright crack settling into a small low thump */
	noise(buf, rng, 0.0, FILTER_BAND, 3200 * p, 700 * p, 0.08, 1.1, perc(0.0005, 0.028), 1.0);
	tone(buf, rng, 0.0, WAVE_SINE, 1100 * p, 140 * p, 0.025, perc(0.0005, 0.03), 0.45);
	tone(buf, rng, 0.002, WAVE_SINE, 190 * p, 70 * p, 0.06, perc(0.001, 0.045), 0.7);
	noise(buf, rng, 0.0, FILTER_HIGH, 5000, 5000, 0, 0.7, perc(0.0002, 0.004), 0.6);
	*level = {1.6, 0.72};
}

static void shotgun_fire(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.7);
	/* a blast of many pellets: crack, roaring noise closing down, deep boom */
	noise(buf, rng, 0.0, FILTER_HIGH, 1800, 1800, 0, 0.7, perc(0.0003, 0.012), 1.0);
	noise(buf, rng, 0.0, FILTER_LOW, 5000 * p, 280 * p, 0.3, 0.8, perc(0.002, 0.11), 1.3, 0.3);
	tone(buf, rng, 0.0, WAVE_SINE, 120 * p, 42 * p, 0.16, perc(0.002, 0.1), 1.1);
	noise(buf, rng, 0.01, FILTER_BAND, 450 * p, 300 * p, 0.3, 0.8, perc(0.02, 0.22), 0.35);
	*level = {2.6, 0.96};
}

static void grenade_fire(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.45);
	/* a hollow tube launch: "thoomp" with a puff of air */
	tone(buf, rng, 0.0, WAVE_SINE, 260 * p, 75 * p, 0.12, perc(0.004, 0.09), 1.0);
	noise(buf, rng, 0.0, FILTER_BAND, 190 * p, 150 * p, 0.1, 4.0, perc(0.003, 0.1), 0.9);
	noise(buf, rng, 0.005, FILTER_LOW, 1400 * p, 300 * p, 0.12, 0.7, perc(0.01, 0.06), 0.45);
	tone(buf, rng, 0.0, WAVE_TRIANGLE, 520 * p, 150 * p, 0.05, perc(0.002, 0.02), 0.2);
	*level = {1.4, 0.85};
}

static void hammer_fire(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.3);
	/* a heavy swing through the air */
	noise(buf, rng, 0.0, FILTER_BAND, 380 * p, 1900 * p, 0.13, 1.6, swell(0.26), 1.0);
	noise(buf, rng, 0.03, FILTER_BAND, 900 * p, 3200 * p, 0.1, 2.5, swell(0.2), 0.4);
	*level = {0.0, 0.42};
}

static void hammer_hit(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.35);
	/* a solid thud with a woody knock on top */
	tone(buf, rng, 0.0, WAVE_SINE, 150 * p, 48 * p, 0.08, perc(0.001, 0.07), 1.0);
	noise(buf, rng, 0.0, FILTER_LOW, 2600 * p, 400 * p, 0.05, 0.8, perc(0.0005, 0.025), 0.9);
	noise(buf, rng, 0.0, FILTER_BAND, 720 * p, 650 * p, 0.05, 6.0, perc(0.001, 0.05), 0.8);
	*level = {2.0, 0.9};
}

static void ninja_fire(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.45);
	/* a blade cutting the air, then the steel rings */
	noise(buf, rng, 0.0, FILTER_BAND, 1400 * p, 7500 * p, 0.2, 2.2, swell(0.24), 1.0);
	SYNTH_BELL ring = {0.06, 2350 * p, 3, {1.0, 1.58, 2.23}, {0.16, 0.11, 0.07}, {1.0, 0.7, 0.5}, 0.16};
	synth_bell(buf, &ring);
	*level = {0.0, 0.6};
}

static void grenade_explode(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 1.4);
	/* the big boom: roaring noise closing down, sub-bass drop, debris */
	noise(buf, rng, 0.0, FILTER_LOW, 5500 * p, 140 * p, 0.6, 0.9, perc(0.002, 0.32), 1.4, 0.35);
	tone(buf, rng, 0.0, WAVE_SINE, 85 * p, 28 * p, 0.45, perc(0.003, 0.3), 1.1);
	noise(buf, rng, 0.02, FILTER_LOW, 260 * p, 120 * p, 0.8, 0.7, perc(0.05, 0.45), 0.9, 0.5);
	synth_crackle(buf, 0.03, 0.7, 90, 0.3, rng);
	*level = {3.0, 0.98};
}

static void ninja_hit(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.35);
	/* a slash that lands: hiss, body thump, a short steel clang */
	noise(buf, rng, 0.0, FILTER_HIGH, 3000 * p, 3000 * p, 0, 0.7, perc(0.003, 0.04), 0.8);
	tone(buf, rng, 0.0, WAVE_SINE, 190 * p, 80 * p, 0.05, perc(0.001, 0.05), 0.8);
	SYNTH_BELL clang = {0.0, 1800 * p, 3, {1.0, 1.64, 2.28}, {0.12, 0.08, 0.05}, {1.0, 0.6, 0.4}, 0.22};
	synth_bell(buf, &clang);
	*level = {1.5, 0.78};
}

static void rifle_fire(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.5);
	/* a laser zap: a buzzing beam falling in pitch, with a sizzle */
	tone(buf, rng, 0.0, WAVE_SAW, 2300 * p, 170 * p, 0.36, perc(0.002, 0.14), 0.8, 6000, 31, 0.03);
	tone(buf, rng, 0.0, WAVE_SQUARE, 3450 * p, 255 * p, 0.36, perc(0.002, 0.09), 0.25, 4000);
	noise(buf, rng, 0.0, FILTER_BAND, 6000 * p, 2500 * p, 0.2, 2.0, perc(0.001, 0.05), 0.35);
	*level = {1.2, 0.7};
}

static void rifle_bounce(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.25);
	/* the beam glancing off a wall: a quick upward zing */
	tone(buf, rng, 0.0, WAVE_SINE, 1100 * p, 2700 * p, 0.05, perc(0.001, 0.06), 0.8, 0, 55, 0.04);
	tone(buf, rng, 0.0, WAVE_SAW, 1650 * p, 900 * p, 0.15, perc(0.001, 0.04), 0.25, 5000);
	noise(buf, rng, 0.0, FILTER_HIGH, 4000, 4000, 0, 0.7, perc(0.0002, 0.005), 0.7);
	*level = {0.0, 0.55};
}

static void weapon_switch(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.16);
	/* a mechanical click-clack */
	noise(buf, rng, 0.0, FILTER_BAND, 3600 * p, 3600 * p, 0, 3.0, perc(0.0003, 0.006), 1.0);
	tone(buf, rng, 0.0, WAVE_SINE, 2200 * p, 2000 * p, 0.01, perc(0.0005, 0.01), 0.35);
	noise(buf, rng, 0.06, FILTER_BAND, 2100 * p, 2100 * p, 0, 3.0, perc(0.0003, 0.01), 0.85);
	tone(buf, rng, 0.06, WAVE_SINE, 420 * p, 380 * p, 0.02, perc(0.0005, 0.02), 0.5);
	*level = {0.0, 0.45};
}

static void weapon_noammo(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.08);
	/* the dry click of an empty trigger */
	noise(buf, rng, 0.0, FILTER_BAND, 3100 * p, 3100 * p, 0, 4.0, perc(0.0002, 0.004), 1.0);
	tone(buf, rng, 0.0, WAVE_SINE, 640 * p, 560 * p, 0.01, perc(0.0005, 0.008), 0.4);
	*level = {0.0, 0.4};
}

static void hit(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.14);
	/* the shooter's confirmation that a shot landed: a crisp tick */
	tone(buf, rng, 0.0, WAVE_SINE, 1450 * p, 980 * p, 0.03, perc(0.0005, 0.025), 1.0);
	tone(buf, rng, 0.0, WAVE_SQUARE, 725 * p, 600 * p, 0.03, perc(0.0005, 0.015), 0.3, 3000);
	*level = {0.0, 0.45};
}

bool recipe_weapons(int set, int variant, int count, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	double p = spread(variant, count, 0.12) * vary(rng, 0.02);
	switch(set)
	{
	case SOUND_GUN_FIRE: gun_fire(p, buf, rng, level); return true;
	case SOUND_SHOTGUN_FIRE: shotgun_fire(p, buf, rng, level); return true;
	case SOUND_GRENADE_FIRE: grenade_fire(p, buf, rng, level); return true;
	case SOUND_HAMMER_FIRE: hammer_fire(p, buf, rng, level); return true;
	case SOUND_HAMMER_HIT: hammer_hit(p, buf, rng, level); return true;
	case SOUND_NINJA_FIRE: ninja_fire(p, buf, rng, level); return true;
	case SOUND_GRENADE_EXPLODE: grenade_explode(p, buf, rng, level); return true;
	case SOUND_NINJA_HIT: ninja_hit(p, buf, rng, level); return true;
	case SOUND_RIFLE_FIRE: rifle_fire(p, buf, rng, level); return true;
	case SOUND_RIFLE_BOUNCE: rifle_bounce(p, buf, rng, level); return true;
	case SOUND_WEAPON_SWITCH: weapon_switch(p, buf, rng, level); return true;
	case SOUND_WEAPON_NOAMMO: weapon_noammo(p, buf, rng, level); return true;
	case SOUND_HIT: hit(p, buf, rng, level); return true;
	default: return false;
	}
}
