/* Game event sounds: pickups, weapon respawns, chat and the flag jingles. */
#include "recipes.h"

#include <game/content.h>

/* One note of a jingle: the wave with a soft sine an octave up for shine. */
static void note(SYNTH_BUFFER *buf, SYNTH_RNG *rng, double start, double freq, int wave, double decay, double gain,
	double lowpass = 0.0)
{
	tone(buf, rng, start, wave, freq * 1.02, freq, 0.015, perc(0.004, decay), gain, lowpass, 5.5, 0.004);
	tone(buf, rng, start, WAVE_SINE, freq * 2.0, freq * 2.0, 0, perc(0.002, decay * 0.5), gain * 0.2);
}

static void pickup_health(int variant, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	/* a warm rising "bloop-bloop-bloop"; the second member a step higher */
	double step = variant ? 1.122 : 1.0;
	static const double notes[] = {NOTE_C5, NOTE_E5, NOTE_G5};
	start_buffer(buf, 0.5);
	for(int i = 0; i < 3; i++)
	{
		double f = notes[i] * step;
		tone(buf, rng, i * 0.075, WAVE_SINE, f * 0.8, f, 0.02, perc(0.003, 0.09), 1.0);
		tone(buf, rng, i * 0.075, WAVE_TRIANGLE, f * 2.0, f * 2.0, 0, perc(0.003, 0.05), 0.2);
	}
	*level = {0.0, 0.55};
}

static void pickup_armor(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.5);
	/* plates clunking on, then a bright metallic shing */
	tone(buf, rng, 0.0, WAVE_SINE, 230 * p, 150 * p, 0.04, perc(0.001, 0.04), 0.8);
	noise(buf, rng, 0.0, FILTER_LOW, 1800, 600, 0.03, 0.8, perc(0.001, 0.02), 0.6);
	noise(buf, rng, 0.06, FILTER_HIGH, 4500, 4500, 0, 0.8, perc(0.01, 0.1), 0.35);
	SYNTH_BELL shing = {0.06, 880 * p, 4, {1.0, 2.76, 5.40, 8.93}, {0.3, 0.18, 0.1, 0.06}, {1.0, 0.6, 0.35, 0.2}, 0.5};
	synth_bell(buf, &shing);
	*level = {0.0, 0.55};
}

static void pickup_grenade(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.62);
	/* the launcher snapped open, a shell dropped in, closed, ready */
	noise(buf, rng, 0.0, FILTER_BAND, 2500, 2500, 0, 3.0, perc(0.0003, 0.008), 0.9);
	tone(buf, rng, 0.04, WAVE_SINE, 160, 90, 0.05, perc(0.001, 0.05), 0.9);
	noise(buf, rng, 0.2, FILTER_BAND, 1900, 1900, 0, 3.0, perc(0.0003, 0.01), 1.0);
	tone(buf, rng, 0.2, WAVE_SINE, 420, 380, 0.02, perc(0.001, 0.02), 0.5);
	tone(buf, rng, 0.3, WAVE_SQUARE, 300, 620, 0.12, perc(0.005, 0.12), 0.35, 2500);
	*level = {1.2, 0.6};
}

static void pickup_shotgun(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.55);
	/* the pump pulled back and pushed home: "chk ... chk" */
	noise(buf, rng, 0.0, FILTER_BAND, 1800, 1800, 0, 2.0, perc(0.0005, 0.02), 0.8);
	tone(buf, rng, 0.0, WAVE_SINE, 900, 800, 0.02, perc(0.001, 0.015), 0.4);
	noise(buf, rng, 0.03, FILTER_BAND, 1100, 1400, 0.12, 1.5, swell(0.14), 0.3);
	noise(buf, rng, 0.2, FILTER_BAND, 2200, 2200, 0, 2.0, perc(0.0005, 0.025), 1.0);
	tone(buf, rng, 0.2, WAVE_SINE, 240, 160, 0.03, perc(0.001, 0.04), 0.8);
	*level = {1.4, 0.65};
}

static void pickup_ninja(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 1.6);
	/* a surge of power: a choir of saws rising, then a gong shimmer */
	static const double detune[] = {0.993, 1.0, 1.007};
	for(double d : detune)
		tone(buf, rng, 0.0, WAVE_SAW, 150 * d, 900 * d, 0.8, perc(0.3, 0.2, 0.45), 0.35, 3000);
	noise(buf, rng, 0.0, FILTER_BAND, 400, 6000, 0.8, 2.0, swell(0.9), 0.35);
	SYNTH_BELL gong = {0.75, 220, 4, {1.0, 2.41, 3.93, 5.6}, {0.8, 0.5, 0.3, 0.2}, {1.0, 0.6, 0.4, 0.25}, 0.7};
	synth_bell(buf, &gong);
	*level = {1.3, 0.85};
}

static void weapon_spawn(double p, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.5);
	/* a weapon popping back into the world: a quick sparkle */
	static const double notes[] = {NOTE_G6, NOTE_C7, NOTE_E7};
	for(int i = 0; i < 3; i++)
		tone(buf, rng, i * 0.045, WAVE_SINE, notes[i] * p, notes[i] * p, 0, perc(0.002, 0.1), 0.6, 0, 18, 0.01);
	noise(buf, rng, 0.0, FILTER_HIGH, 6500, 6500, 0, 0.7, perc(0.005, 0.08), 0.15);
	*level = {0.0, 0.4};
}

static void chat_server(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.4);
	/* a soft two-tone "ding-dong" for server messages */
	note(buf, rng, 0.0, NOTE_B5, WAVE_SINE, 0.12, 1.0);
	note(buf, rng, 0.12, 740, WAVE_SINE, 0.15, 1.0);
	*level = {0.0, 0.4};
}

static void chat_client(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.22);
	/* a bubbly blip for a player's line */
	tone(buf, rng, 0.0, WAVE_SINE, 1100, 1500, 0.03, perc(0.002, 0.06), 1.0);
	tone(buf, rng, 0.0, WAVE_SINE, 2200, 3000, 0.03, perc(0.002, 0.03), 0.15);
	*level = {0.0, 0.4};
}

static void jingle(SYNTH_BUFFER *buf, SYNTH_RNG *rng, const double *notes, int count, double gap, int wave, double decay)
{
	for(int i = 0; i < count; i++)
		note(buf, rng, i * gap, notes[i], wave, decay, 1.0, 2500);
}

static void ctf_drop(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	static const double notes[] = {NOTE_G4 * 2, NOTE_E5, NOTE_C5};
	start_buffer(buf, 0.9);
	/* the flag falls: three notes going down */
	jingle(buf, rng, notes, 3, 0.16, WAVE_SQUARE, 0.2);
	*level = {0.0, 0.55};
}

static void ctf_return(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	start_buffer(buf, 0.8);
	/* the flag whisked home: a swoosh into two rising notes */
	noise(buf, rng, 0.0, FILTER_BAND, 500, 3500, 0.2, 2.0, swell(0.22), 0.5);
	note(buf, rng, 0.15, NOTE_C5, WAVE_TRIANGLE, 0.15, 1.0);
	note(buf, rng, 0.3, NOTE_G5, WAVE_TRIANGLE, 0.25, 1.0);
	*level = {0.0, 0.55};
}

static void ctf_grab_own(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	static const double notes[] = {NOTE_C5, NOTE_E5, NOTE_G5, NOTE_C6};
	start_buffer(buf, 0.9);
	/* our team took the enemy flag: a bright arpeggio upwards */
	jingle(buf, rng, notes, 4, 0.09, WAVE_SAW, 0.25);
	*level = {0.0, 0.6};
}

static void ctf_grab_enemy(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	static const double notes[] = {NOTE_E5, NOTE_C5, NOTE_A4, NOTE_F4};
	start_buffer(buf, 1.0);
	/* the enemy took ours: a tense minor fall with a tremble */
	for(int i = 0; i < 4; i++)
		tone(buf, rng, i * 0.13, WAVE_SQUARE, notes[i], notes[i], 0, perc(0.004, 0.22), 1.0, 2200, 9, 0.012);
	*level = {0.0, 0.6};
}

static void ctf_capture(SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	static const double run[] = {NOTE_C5, NOTE_E5, NOTE_G5};
	static const double chord[] = {NOTE_C5, NOTE_E5, NOTE_G5, NOTE_C6};
	start_buffer(buf, 1.8);
	/* a fanfare: a quick run and a held major chord with a cymbal */
	jingle(buf, rng, run, 3, 0.1, WAVE_SAW, 0.12);
	for(double f : chord)
	{
		tone(buf, rng, 0.32, WAVE_SAW, f, f, 0, perc(0.01, 0.35, 0.5), 0.5, 3000, 5.0, 0.006);
		tone(buf, rng, 0.32, WAVE_SQUARE, f * 0.5, f * 0.5, 0, perc(0.01, 0.3, 0.45), 0.2, 1500);
	}
	noise(buf, rng, 0.32, FILTER_HIGH, 5000, 5000, 0, 0.7, perc(0.002, 0.45), 0.3);
	*level = {0.0, 0.7};
}

bool recipe_events(int set, int variant, int count, SYNTH_BUFFER *buf, SYNTH_RNG *rng, RECIPE_LEVEL *level)
{
	double p = spread(variant, count, 0.1) * vary(rng, 0.01);
	switch(set)
	{
	case SOUND_PICKUP_HEALTH: pickup_health(variant, buf, rng, level); return true;
	case SOUND_PICKUP_ARMOR: pickup_armor(p, buf, rng, level); return true;
	case SOUND_PICKUP_GRENADE: pickup_grenade(buf, rng, level); return true;
	case SOUND_PICKUP_SHOTGUN: pickup_shotgun(buf, rng, level); return true;
	case SOUND_PICKUP_NINJA: pickup_ninja(buf, rng, level); return true;
	case SOUND_WEAPON_SPAWN: weapon_spawn(p, buf, rng, level); return true;
	case SOUND_CHAT_SERVER: chat_server(buf, rng, level); return true;
	case SOUND_CHAT_CLIENT: chat_client(buf, rng, level); return true;
	case SOUND_CTF_DROP: ctf_drop(buf, rng, level); return true;
	case SOUND_CTF_RETURN: ctf_return(buf, rng, level); return true;
	case SOUND_CTF_GRAB_PL: ctf_grab_own(buf, rng, level); return true;
	case SOUND_CTF_GRAB_EN: ctf_grab_enemy(buf, rng, level); return true;
	case SOUND_CTF_CAPTURE: ctf_capture(buf, rng, level); return true;
	default: return false;
	}
}
