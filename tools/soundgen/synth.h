/* Building blocks of the sound generator: oscillators, filters, envelopes
 * and layers mixed into a mono buffer at SYNTH_RATE.
 *
 * Everything is computed with plain double arithmetic and our own sine,
 * exponent and logarithm, and every random value comes from SYNTH_RNG seeded
 * by the file name, so both builds write the same bytes on every run.
 */
#ifndef TOOLS_SOUNDGEN_SYNTH_H
#define TOOLS_SOUNDGEN_SYNTH_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

enum
{
	SYNTH_RATE = 48000,
};

typedef std::vector<double> SYNTH_BUFFER;

/* ---- deterministic numbers ---- */

struct SYNTH_RNG
{
	uint32_t state;
};

void synth_seed(SYNTH_RNG *rng, const char *text);
double synth_random(SYNTH_RNG *rng); /* [0, 1) */
double synth_noise(SYNTH_RNG *rng); /* [-1, 1) */

double synth_sin(double cycles); /* sin(2 pi cycles) */
double synth_exp(double x);
double synth_log(double x);
double synth_pow(double base, double exponent);
/* f0 at t = 0 gliding exponentially to f1 at t = length, f1 after it. */
double synth_glide(double t, double f0, double f1, double length);
/* Soft saturation: linear near 0, approaching +-1. */
double synth_saturate(double x);

/* ---- filters ---- */

enum
{
	FILTER_LOW,
	FILTER_BAND, /* unity gain at the centre */
	FILTER_HIGH,
};

/* Zero-delay state variable filter: stays stable while its cutoff moves. */
struct SYNTH_FILTER
{
	double ic1;
	double ic2;
};

double synth_filter(SYNTH_FILTER *f, double input, double cutoff, double q, int mode);

/* ---- envelopes ---- */

enum
{
	ENV_PERC, /* linear attack, hold, exponential decay by e per `decay` s */
	ENV_BELL, /* sin^2 rise and fall over `decay` s, for whooshes */
};

struct SYNTH_ENV
{
	int kind;
	double attack;
	double hold;
	double decay;
};

double synth_env(const SYNTH_ENV *env, double t);
/* Seconds after which the envelope stays below -60 dB. */
double synth_env_length(const SYNTH_ENV *env);

/* ---- layers ---- */

enum
{
	WAVE_SINE,
	WAVE_TRIANGLE,
	WAVE_SAW,
	WAVE_SQUARE,
};

/* A pitched layer: frequency glides f0 -> f1 over `glide` seconds. */
struct SYNTH_TONE
{
	double start;
	int wave;
	double f0, f1, glide;
	SYNTH_ENV env;
	double gain;
	double vibrato_rate, vibrato_depth; /* Hz, fraction of the frequency */
	double lowpass; /* Hz, 0 for none */
};

/* A noise layer through a filter whose cutoff glides fc0 -> fc1. */
struct SYNTH_NOISE
{
	double start;
	int mode;
	double fc0, fc1, glide, q;
	SYNTH_ENV env;
	double gain;
	double flutter; /* 0..1: random amplitude roughness */
};

/* A struck metal or glass: inharmonic partials, each decaying on its own. */
struct SYNTH_BELL
{
	double start;
	double base;
	int num_partials;
	double ratios[6];
	double decays[6];
	double gains[6];
	double gain;
};

/* A small creature's voice: a buzzing source through three formants moving
 * from vowel a to vowel b, pitch p0 -> p1 over the length. */
struct SYNTH_VOICE
{
	double start, length;
	double p0, p1;
	double formants_a[3];
	double formants_b[3];
	double breath; /* share of noise in the source */
	double vibrato_rate, vibrato_depth;
	double growl; /* 0..1 roughness at 35 Hz */
	double gain;
};

void synth_tone(SYNTH_BUFFER *buf, const SYNTH_TONE *tone, SYNTH_RNG *rng);
void synth_noise_layer(SYNTH_BUFFER *buf, const SYNTH_NOISE *noise, SYNTH_RNG *rng);
void synth_bell(SYNTH_BUFFER *buf, const SYNTH_BELL *bell);
void synth_voice(SYNTH_BUFFER *buf, const SYNTH_VOICE *voice, SYNTH_RNG *rng);
/* Sparse short bursts of grit, `rate` a second, thinning out over the length. */
void synth_crackle(SYNTH_BUFFER *buf, double start, double length, double rate, double gain, SYNTH_RNG *rng);

/* ---- finishing ---- */

/* Drive into saturation, scale to the peak level, fade the ends against
 * clicks and quantise to 16 bits. */
std::vector<int32_t> synth_finish(SYNTH_BUFFER *buf, double drive, double peak);

#endif
