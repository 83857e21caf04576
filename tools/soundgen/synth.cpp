/*
 * Builds sounds by adding layers of tones, filtered noise, bells, voices and crackle into one
 * buffer of doubles, then turns the sum into 16-bit range integers. The caller sizes the buffer
 * first, since layers add only inside its bounds and never grow it. Random draws come from a
 * generator passed through the layers, so the order of calls is part of the result. Sine,
 * exponential and logarithm are computed here from series, and pitch glides, filters and envelopes
 * rest on them. synth_finish comes last, as it applies drive, edge fades and the final level to
 * the whole mix in place.
 */
#include "synth.h"

#include <math.h>

static const double PI = 3.14159265358979323846;
static const double LN2 = 0.69314718055994530942;

/* ---- deterministic numbers ---- */

void synth_seed(SYNTH_RNG *rng, const char *text)
{
	uint32_t hash = 2166136261u; /* FNV-1a */
	for(const char *c = text; *c; c++)
		hash = (hash ^ (unsigned char)*c) * 16777619u;
	// Xorshift maps 0 to 0 for good, so a zero hash is replaced.
	rng->state = hash ? hash : 1;
}

double synth_random(SYNTH_RNG *rng)
{
	uint32_t x = rng->state; /* xorshift32 */
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	rng->state = x;
	// The upper 24 bits over 2^24 give a value from 0 up to but not including 1.
	return (x >> 8) / 16777216.0;
}

double synth_noise(SYNTH_RNG *rng)
{
	return synth_random(rng) * 2.0 - 1.0;
}

static double synth_floor(double x)
{
	// The cast truncates towards zero, so negative fractions need one less: -1.25 becomes -1, then
	// -2. It holds only for values that fit in 64 bits.
	double t = (double)(int64_t)x;
	return t > x ? t - 1.0 : t;
}

// Takes whole turns, not radians. The angle is folded into the first quarter turn, where the short
// series is accurate: 0.75 becomes 0.25 with a negative sign, giving -1.
double synth_sin(double cycles)
{
	double t = cycles - synth_floor(cycles);
	double sign = 1.0;
	if(t >= 0.5)
	{
		t -= 0.5;
		sign = -1.0;
	}
	if(t > 0.25)
		t = 0.5 - t;
	double x = 2.0 * PI * t;
	double x2 = x * x;
	double term = x;
	double sum = x;
	for(int n = 1; n <= 7; n++)
	{
		term = -term * x2 / ((2 * n) * (2 * n + 1));
		sum += term;
	}
	return sign * sum;
}

double synth_exp(double x)
{
	if(x < -700.0)
		return 0.0;
	if(x > 700.0)
		x = 700.0;
	// Splits x into n * ln 2 + r with r within about 0.35 of zero, so few terms suffice. For x =
	// 1, n is 1 and r is 0.307; the series gives 1.359 and ldexp doubles it to 2.718.
	double n = synth_floor(x / LN2 + 0.5);
	double r = x - n * LN2;
	double term = 1.0;
	double sum = 1.0;
	for(int i = 1; i <= 14; i++)
	{
		term = term * r / i;
		sum += term;
	}
	return ldexp(sum, (int)n);
}

double synth_log(double x)
{
	if(x <= 0.0)
		return -1e300;
	int e;
	double m = frexp(x, &e);
	// Centres m around 1, which keeps s below about 0.172 so the series converges fast. For 8,
	// frexp gives 0.5 and 4, which become 1 and 3, and the result is 3 * ln 2.
	if(m < 0.70710678118654752440)
	{
		m *= 2.0;
		e -= 1;
	}
	double s = (m - 1.0) / (m + 1.0);
	double s2 = s * s;
	double term = s;
	double sum = 0.0;
	for(int k = 1; k <= 23; k += 2)
	{
		sum += term / k;
		term *= s2;
	}
	return e * LN2 + 2.0 * sum;
}

double synth_pow(double base, double exponent)
{
	return synth_exp(exponent * synth_log(base));
}

double synth_glide(double t, double f0, double f1, double length)
{
	if(length <= 0.0 || t >= length)
		return f1;
	if(t <= 0.0)
		return f0;
	// Equal times give equal ratios: from 400 to 100 the midpoint is 200. Both ends must be above
	// zero.
	return f0 * synth_pow(f1 / f0, t / length);
}

double synth_saturate(double x)
{
	if(x > 3.0)
		return 1.0;
	if(x < -3.0)
		return -1.0;
	double x2 = x * x;
	// At 3 this equals 108 / 108 = 1, so the curve meets the clamps without a step.
	return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

/* ---- filters ---- */

double synth_filter(SYNTH_FILTER *f, double input, double cutoff, double q, int mode)
{
	// The tangent below grows without bound as the cutoff nears half the sample rate, so it is
	// held short of that.
	double limit = 0.45 * SYNTH_RATE;
	if(cutoff < 10.0)
		cutoff = 10.0;
	if(cutoff > limit)
		cutoff = limit;
	double half = cutoff / SYNTH_RATE / 2.0; /* tan(pi fc / fs) as sin / cos */
	double g = synth_sin(half) / synth_sin(half + 0.25);
	double k = 1.0 / q;
	double a1 = 1.0 / (1.0 + g * (g + k));
	double a2 = g * a1;
	double a3 = g * a2;
	// State-variable filter: one solve yields band (v1) and low (v2), and high is what remains of
	// the input. ic1 and ic2 carry over between samples, so every signal needs its own
	// SYNTH_FILTER.
	double v3 = input - f->ic2;
	double v1 = a1 * f->ic1 + a2 * v3;
	double v2 = f->ic2 + a2 * f->ic1 + a3 * v3;
	f->ic1 = 2.0 * v1 - f->ic1;
	f->ic2 = 2.0 * v2 - f->ic2;
	switch(mode)
	{
	case FILTER_LOW: return v2;
	// Scaling by k keeps the peak gain at 1 whatever q is.
	case FILTER_BAND: return k * v1;
	default: return input - k * v1 - v2;
	}
}

/* ---- envelopes ---- */

double synth_env(const SYNTH_ENV *env, double t)
{
	if(t < 0.0)
		return 0.0;
	if(env->kind == ENV_BELL)
	{
		if(t >= env->decay)
			return 0.0;
		// Half a sine turn squared: it rises from 0 to 1 at decay / 2 and returns to 0 at decay.
		double s = synth_sin(t / env->decay / 2.0);
		return s * s;
	}
	if(t < env->attack)
		return t / env->attack;
	t -= env->attack;
	if(t < env->hold)
		return 1.0;
	return synth_exp(-(t - env->hold) / env->decay);
}

double synth_env_length(const SYNTH_ENV *env)
{
	if(env->kind == ENV_BELL)
		return env->decay;
	// After 6.9 time constants the level is near 0.001, or -60 dB, so the rest is left out. Attack
	// 0.001 and decay 0.04 give 0.277 seconds.
	return env->attack + env->hold + 6.9 * env->decay;
}

/* ---- layers ---- */

/* Band-limited step correction for the saw and square edges. */
static double synth_polyblep(double t, double dt)
{
	// Rounds off the jump over one sample on either side of the wrap. At phase 0 it returns -1,
	// which lifts the saw from -1 to 0, the middle of its jump.
	if(t < dt)
	{
		t /= dt;
		return t + t - t * t - 1.0;
	}
	if(t > 1.0 - dt)
	{
		t = (t - 1.0) / dt;
		return t * t + t + t + 1.0;
	}
	return 0.0;
}

static double synth_wave(int wave, double phase, double dt)
{
	switch(wave)
	{
	case WAVE_SINE: return synth_sin(phase);
	case WAVE_TRIANGLE: return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
	case WAVE_SAW: return 2.0 * phase - 1.0 - synth_polyblep(phase, dt);
	default:
	{
		// The square also falls at phase 0.5; shifting by half a turn brings that edge to the wrap
		// so the same correction fits.
		double shifted = phase + 0.5 - synth_floor(phase + 0.5);
		return (phase < 0.5 ? 1.0 : -1.0) + synth_polyblep(phase, dt) - synth_polyblep(shifted, dt);
	}
	}
}

static int synth_first(const SYNTH_BUFFER *buf, double start)
{
	int first = (int)(start * SYNTH_RATE);
	return first < 0 ? 0 : first;
}

static int synth_last(const SYNTH_BUFFER *buf, double start, double length)
{
	// The end is exclusive and capped at the buffer size, which is what keeps the layer loops in
	// bounds.
	double end = (start + length) * SYNTH_RATE;
	return end < (double)buf->size() ? (int)end : (int)buf->size();
}

void synth_tone(SYNTH_BUFFER *buf, const SYNTH_TONE *tone, SYNTH_RNG *rng)
{
	SYNTH_FILTER filter = {0, 0};
	double phase = synth_random(rng);
	int first = synth_first(buf, tone->start);
	int last = synth_last(buf, tone->start, synth_env_length(&tone->env));
	for(int i = first; i < last; i++)
	{
		double t = (double)i / SYNTH_RATE - tone->start;
		double freq = synth_glide(t, tone->f0, tone->f1, tone->glide);
		if(tone->vibrato_depth > 0.0)
			freq *= 1.0 + tone->vibrato_depth * synth_sin(tone->vibrato_rate * t);
		double dt = freq / SYNTH_RATE;
		double value = synth_wave(tone->wave, phase, dt);
		// Phase is summed step by step so that a changing pitch stays continuous; frequency times
		// t would jump during a glide.
		phase += dt;
		phase -= synth_floor(phase);
		if(tone->lowpass > 0.0)
			value = synth_filter(&filter, value, tone->lowpass, 0.707, FILTER_LOW);
		(*buf)[i] += value * synth_env(&tone->env, t) * tone->gain;
	}
}

void synth_noise_layer(SYNTH_BUFFER *buf, const SYNTH_NOISE *noise, SYNTH_RNG *rng)
{
	SYNTH_FILTER filter = {0, 0};
	double rough = 1.0, rough_target = 1.0;
	int first = synth_first(buf, noise->start);
	int last = synth_last(buf, noise->start, synth_env_length(&noise->env));
	for(int i = first; i < last; i++)
	{
		double t = (double)i / SYNTH_RATE - noise->start;
		double cutoff = synth_glide(t, noise->fc0, noise->fc1, noise->glide);
		double value = synth_filter(&filter, synth_noise(rng), cutoff, noise->q, noise->mode);
		if(noise->flutter > 0.0)
		{
			// A new loudness target is drawn every 1/400 second, and rough eases towards it by 2%
			// a sample so the flutter makes no clicks.
			if((i - first) % (SYNTH_RATE / 400) == 0)
				rough_target = 1.0 - noise->flutter * synth_random(rng);
			rough += (rough_target - rough) * 0.02;
			value *= rough;
		}
		(*buf)[i] += value * synth_env(&noise->env, t) * noise->gain;
	}
}

void synth_bell(SYNTH_BUFFER *buf, const SYNTH_BELL *bell)
{
	for(int p = 0; p < bell->num_partials; p++)
	{
		SYNTH_ENV env = {ENV_PERC, 0.001, 0.0, bell->decays[p]};
		double freq = bell->base * bell->ratios[p];
		int first = synth_first(buf, bell->start);
		int last = synth_last(buf, bell->start, synth_env_length(&env));
		for(int i = first; i < last; i++)
		{
			// A partial has a fixed pitch, so its phase can come straight from t. Bells draw
			// nothing from the generator.
			double t = (double)i / SYNTH_RATE - bell->start;
			(*buf)[i] += synth_sin(freq * t) * synth_env(&env, t) * bell->gains[p] * bell->gain;
		}
	}
}

void synth_voice(SYNTH_BUFFER *buf, const SYNTH_VOICE *voice, SYNTH_RNG *rng)
{
	static const double formant_q[3] = {7.0, 9.0, 11.0};
	static const double formant_gain[3] = {1.0, 0.55, 0.3};
	SYNTH_FILTER tilt = {0, 0};
	SYNTH_FILTER formants[3] = {{0, 0}, {0, 0}, {0, 0}};
	double phase = 0.0;
	double jitter = 0.0;
	int first = synth_first(buf, voice->start);
	int last = synth_last(buf, voice->start, voice->length);
	for(int i = first; i < last; i++)
	{
		double t = (double)i / SYNTH_RATE - voice->start;
		double along = t / voice->length;
		double smooth = along * along * (3.0 - 2.0 * along);
		// Heavily smoothed noise: the pitch drifts by less than 1% instead of buzzing.
		jitter += (synth_noise(rng) * 0.01 - jitter) * 0.002;
		double freq = synth_glide(t, voice->p0, voice->p1, voice->length);
		freq *= 1.0 + voice->vibrato_depth * synth_sin(voice->vibrato_rate * t) + jitter;
		double dt = freq / SYNTH_RATE;
		double source = synth_wave(WAVE_SAW, phase, dt);
		phase += dt;
		phase -= synth_floor(phase);
		source = synth_filter(&tilt, source, 3200.0, 0.707, FILTER_LOW);
		source = (1.0 - voice->breath) * source + voice->breath * synth_noise(rng);

		double value = 0.0;
		for(int f = 0; f < 3; f++)
		{
			double centre = voice->formants_a[f] + (voice->formants_b[f] - voice->formants_a[f]) * smooth;
			value += synth_filter(&formants[f], source, centre, formant_q[f], FILTER_BAND) * formant_gain[f];
		}
		double amp = t < 0.02 ? t / 0.02 : 1.0;
		// The last 30% fades with the square: for a length of 0.34 it begins at 0.238, and halfway
		// through the gain is 0.25.
		double tail = (voice->length - t) / (0.3 * voice->length);
		if(tail < 1.0)
			amp *= tail * tail;
		// Dips the level 35 times a second; a growl of 0.3 moves it between 1 and 0.7.
		if(voice->growl > 0.0)
			amp *= 1.0 - voice->growl * 0.5 * (1.0 + synth_sin(35.0 * t));
		(*buf)[i] += value * amp * voice->gain;
	}
}

void synth_crackle(SYNTH_BUFFER *buf, double start, double length, double rate, double gain, SYNTH_RNG *rng)
{
	/* each crackle is a burst of a few milliseconds, not a bare impulse,
	 * so the debris sounds like grit rather than digital clicks */
	SYNTH_FILTER filter = {0, 0};
	int first = synth_first(buf, start);
	int last = synth_last(buf, start, length);
	double burst = 0.0;
	double burst_decay = 0.0;
	for(int i = first; i < last; i++)
	{
		double t = (double)i / SYNTH_RATE - start;
		double fade = 1.0 - t / length;
		// The chance per sample shrinks along with fade, so about half of rate * length bursts
		// occur: 90 per second over 0.7 seconds gives around 31.
		if(synth_random(rng) < rate / SYNTH_RATE * fade)
		{
			burst = (0.4 + 0.6 * synth_random(rng)) * fade;
			// Per-sample factor for a time constant of 1 to 4 milliseconds.
			burst_decay = synth_exp(-1.0 / ((0.001 + 0.003 * synth_random(rng)) * SYNTH_RATE));
		}
		double value = synth_noise(rng) * burst;
		burst *= burst_decay;
		(*buf)[i] += synth_filter(&filter, value, 2600.0, 1.2, FILTER_BAND) * gain;
	}
}

/* ---- finishing ---- */

std::vector<int32_t> synth_finish(SYNTH_BUFFER *buf, double drive, double peak)
{
	int n = (int)buf->size();
	int fade_in = SYNTH_RATE / 2000;
	int fade_out = SYNTH_RATE / 200;
	double loudest = 0.0;
	for(int i = 0; i < n; i++)
	{
		double v = (*buf)[i];
		if(drive > 0.0)
			v = synth_saturate(v * drive);
		if(i < fade_in)
			v *= (double)i / fade_in;
		if(n - 1 - i < fade_out)
			v *= (double)(n - 1 - i) / fade_out;
		(*buf)[i] = v;
		// Measured after drive and fades, so the loudest sample lands on peak whatever the layer
		// gains add up to.
		double a = v < 0.0 ? -v : v;
		if(a > loudest)
			loudest = a;
	}
	// A silent buffer stays silent instead of dividing by zero.
	double scale = loudest > 0.0 ? peak / loudest : 0.0;
	std::vector<int32_t> out(n);
	for(int i = 0; i < n; i++)
	{
		double q = (*buf)[i] * scale * 32767.0;
		// Adding half away from zero before the cast rounds to nearest on both sides: a peak of
		// 0.6 gives 19660.
		int32_t s = (int32_t)(q < 0.0 ? q - 0.5 : q + 0.5);
		out[i] = s > 32767 ? 32767 : (s < -32767 ? -32767 : s);
	}
	return out;
}
