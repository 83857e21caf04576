/*
 * Plays decoded samples through SDL audio. snd_load_wv decodes a file, converts it to the device
 * rate and puts it in a slot; snd_play_voice points a free voice at a slot and a channel; the SDL
 * callback then adds up the busy voices until each runs out of frames. Voices and master volume
 * change under sound_lock, while channel settings and the listener position are relaxed atomics
 * that may change in the middle of a pass. snd_init has to come first, since no voice starts
 * without the lock.
 */
#include "sound.h"
#include "sound_wv.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/engine.h>

#include <SDL.h>

#include <atomic>
#include <math.h>

struct SND_CHANNEL
{
	/* Written by the main thread at any time, read by the mixer. */
	std::atomic<int> vol;
	// The mixer only asks whether this is zero; the amount does not scale the panning.
	std::atomic<int> pan;
};

struct SND_VOICE
{
	SND_SAMPLE *sample; /* null: the voice is free */
	SND_CHANNEL *channel;
	// Next frame to mix, counted in frames rather than shorts; below num_frames while the voice is
	// busy.
	int tick;
	int flags;
	// Set once when the voice starts, so a playing sound does not follow a moving source.
	int x, y;
};

static SND_SAMPLE samples[SND_NUM_SAMPLES];
static SND_VOICE voices[SND_NUM_VOICES];
// Zeroed at program start: a voice on a channel that was never set is silent.
static SND_CHANNEL channels[SND_NUM_CHANNELS];

static LOCK sound_lock = nullptr;
static int sound_enabled = 0;
static int sound_volume = 100;
static int mixing_rate = 48000;
static int next_voice = 0;
static std::atomic<int> center_x{0};
static std::atomic<int> center_y{0};

/* Truncates toward zero like a plain cast, but stays defined for values
 * outside the int range and for NaN. */
static int snd_trunc(float value)
{
	if(!(value == value))
		return 0;
	// 2147483520 is the largest float below 2^31; the next float up would no longer fit an int.
	if(value >= 2147483520.0f)
		return 2147483520;
	if(value <= -2147483520.0f)
		return -2147483520;
	return (int)value;
}

static int snd_clamp(int value, int low, int high)
{
	return value < low ? low : (value > high ? high : value);
}

/* Left and right volume of a voice for this pass. */
static void snd_voice_volume(const SND_VOICE *v, int *left, int *right)
{
	int vol = v->channel->vol.load(std::memory_order_relaxed);
	*left = vol;
	*right = vol;
	if(!(v->flags & SNDFLAG_POS) || v->channel->pan.load(std::memory_order_relaxed) == 0)
		return;

	int64_t dx = (int64_t)v->x - center_x.load(std::memory_order_relaxed);
	int64_t dy = (int64_t)v->y - center_y.load(std::memory_order_relaxed);
	// Has to come before the squares: with positions near both ends of the int range, dx * dx + dy
	// * dy would overflow even 64 bits.
	if(dx <= -SND_RANGE || dx >= SND_RANGE || dy <= -SND_RANGE || dy >= SND_RANGE)
	{
		*left = 0;
		*right = 0;
		return;
	}
	int dist = (int)sqrt((double)(dx * dx + dy * dy));
	if(dist >= SND_RANGE)
	{
		*left = 0;
		*right = 0;
		return;
	}
	// Example: volume 255, dx 300, dy 400 gives dist 500. The sound is to the right, so left drops
	// to 1200 * 255 / 1500 = 204, then to 1000 * 204 / 1500 = 136; right becomes 1000 * 255 / 1500
	// = 170.
	int adx = (int)(dx < 0 ? -dx : dx);
	if(dx > 0)
		*left = ((SND_RANGE - adx) * *left) / SND_RANGE;
	else
		*right = ((SND_RANGE - adx) * *right) / SND_RANGE;
	*left = ((SND_RANGE - dist) * *left) / SND_RANGE;
	*right = ((SND_RANGE - dist) * *right) / SND_RANGE;
}

/* One pass of at most SND_MIX_FRAMES frames. */
static void snd_mix_piece(short *out, int frames)
{
	// 64 voices at 32768 * 255 would just fit 32 bits, but not once multiplied by a master volume
	// of 100.
	int64_t mix[SND_MIX_FRAMES * 2] = {0};

	lock_wait(sound_lock);
	int64_t master = sound_volume;
	for(SND_VOICE &v : voices)
	{
		if(!v.sample)
			continue;
		const SND_SAMPLE *s = v.sample;
		int count = s->num_frames - v.tick;
		if(count > frames)
			count = frames;
		int left_vol, right_vol;
		snd_voice_volume(&v, &left_vol, &right_vol);

		int step = s->channels;
		const short *in = s->data + (int64_t)v.tick * step;
		int right_offset = step - 1; /* mono plays the one channel in both ears */
		// Silence skips only the adding. The tick still advances below, so a sound that comes back
		// into range is heard at the place it has reached by then.
		if(left_vol || right_vol)
		{
			for(int i = 0; i < count; i++)
			{
				mix[i * 2] += (int64_t)in[i * step] * left_vol;
				mix[i * 2 + 1] += (int64_t)in[i * step + right_offset] * right_vol;
			}
		}
		v.tick += count;
		// Freed in the pass that mixes the last frame, so a busy voice has at least one frame left
		// at the start of a pass.
		if(v.tick >= s->num_frames)
		{
			v.sample = nullptr;
			v.channel = nullptr;
		}
	}
	lock_release(sound_lock);

	for(int i = 0; i < frames * 2; i++)
	{
		// One full-scale voice at top volume: 32767 * 255 * 100 / 101 = 8272856, and >> 8 gives
		// 32315, just under the limit. Several loud voices together can pass it and are clipped.
		int64_t value = ((mix[i] * master) / 101) >> 8;
		if(value > 32767)
			value = 32767;
		else if(value < -32767)
			value = -32767;
		out[i] = (short)value;
	}
}

// A request for 2500 frames runs as 1024, 1024 and 452. The lock is released between pieces, so a
// play or stop can take effect inside one device request.
void snd_mix(short *out, int frames)
{
	while(frames > 0)
	{
		int piece = frames < SND_MIX_FRAMES ? frames : SND_MIX_FRAMES;
		snd_mix_piece(out, piece);
		out += piece * 2;
		frames -= piece;
	}
}

static void snd_sdl_callback(void *user, Uint8 *stream, int len)
{
	/* The device takes signed 16-bit little-endian stereo: 4 bytes a frame. */
	snd_mix((short *)stream, len / 4);
}

int snd_init()
{
	if(!sound_lock)
		sound_lock = lock_create();
	if(!config.snd_enable)
		return 0;

	// Samples are converted to this rate as they load; the mixer steps through them frame by frame
	// and does no resampling.
	mixing_rate = config.snd_rate;
	SDL_AudioSpec format;
	mem_zero(&format, sizeof(format));
	format.freq = mixing_rate;
	format.format = AUDIO_S16LSB;
	format.channels = 2;
	// SDL's field has 16 bits: without the clamp 65536 would wrap to 0.
	format.samples = (Uint16)snd_clamp(config.snd_buffer_size, 1, 65535);
	format.callback = snd_sdl_callback;
	format.userdata = nullptr;
	if(SDL_OpenAudio(&format, nullptr) < 0)
	{
		dbg_msg("client/sound", "unable to open audio: %s", SDL_GetError());
		return -1;
	}
	dbg_msg("client/sound", "sound init successful");
	// SDL opens the device paused; from here on the callback runs on the audio thread.
	SDL_PauseAudio(0);
	sound_enabled = 1;
	snd_update();
	return 0;
}

int snd_update()
{
	int wanted = config.snd_volume;
	if(config.snd_nonactive_mute && !gfx_window_active())
		wanted = 0;
	// The volume is written nowhere else, so this comparison needs no lock, and frames without a
	// change never wait for the mixer.
	if(wanted != sound_volume && sound_lock)
	{
		lock_wait(sound_lock);
		sound_volume = wanted;
		lock_release(sound_lock);
	}
	return 0;
}

int snd_shutdown()
{
	// Must come first: it stops the callback, which would otherwise read freed samples and use a
	// destroyed lock.
	if(sound_enabled)
		SDL_CloseAudio();
	sound_enabled = 0;
	/* The audio thread is gone: nothing reads the voices or samples now. */
	for(SND_VOICE &v : voices)
		v = SND_VOICE{};
	for(SND_SAMPLE &s : samples)
		snd_wv_free(&s);
	next_voice = 0;
	if(sound_lock)
		lock_destroy(sound_lock);
	sound_lock = nullptr;
	return 0;
}

void snd_set_channel(int channel, float volume, float pan)
{
	if(channel < 0 || channel >= SND_NUM_CHANNELS)
		return;
	// 0.5 becomes 127, as 127.5 is truncated; a pan below 1/255 becomes 0 and counts as no
	// panning.
	channels[channel].vol.store(snd_clamp(snd_trunc(255 * volume), 0, 255), std::memory_order_relaxed);
	channels[channel].pan.store(snd_trunc(255 * pan), std::memory_order_relaxed);
}

void snd_set_listener_pos(float x, float y)
{
	center_x.store(snd_trunc(x), std::memory_order_relaxed);
	center_y.store(snd_trunc(y), std::memory_order_relaxed);
}

static int snd_play_voice(int channel, int sample_id, int flags, float x, float y)
{
	if(channel < 0 || channel >= SND_NUM_CHANNELS || sample_id < 0 || sample_id >= SND_NUM_SAMPLES || !sound_lock)
		return -1;
	/* Slots are filled only on the main thread, where this runs too. */
	if(!samples[sample_id].data)
		return -1;

	int id = -1;
	lock_wait(sound_lock);
	for(int i = 0; i < SND_NUM_VOICES; i++)
	{
		// The search begins after the voice started last, which puts off reuse of a freshly freed
		// id. next_voice may be 64 here; the modulo brings it back to 0.
		int candidate = (next_voice + i) % SND_NUM_VOICES;
		if(!voices[candidate].sample)
		{
			id = candidate;
			break;
		}
	}
	if(id >= 0)
	{
		SND_VOICE &v = voices[id];
		v.sample = &samples[sample_id];
		v.channel = &channels[channel];
		v.tick = 0;
		v.flags = flags;
		v.x = snd_trunc(x);
		v.y = snd_trunc(y);
		next_voice = id + 1;
	}
	lock_release(sound_lock);
	return id;
}

int snd_play_at(int channel, int sample_id, int flags, float x, float y)
{
	return snd_play_voice(channel, sample_id, flags | SNDFLAG_POS, x, y);
}

int snd_play(int channel, int sample_id, int flags)
{
	return snd_play_voice(channel, sample_id, flags, 0, 0);
}

// The id names a voice slot, not one play call: after the sound has ended, the same id can belong
// to a later one.
void snd_stop(int voice_id)
{
	if(voice_id < 0 || voice_id >= SND_NUM_VOICES || !sound_lock)
		return;
	lock_wait(sound_lock);
	voices[voice_id].sample = nullptr;
	voices[voice_id].channel = nullptr;
	lock_release(sound_lock);
}

// Reserves nothing: until data is stored in the slot, another call returns the same id.
int snd_alloc_id()
{
	for(int i = 0; i < SND_NUM_SAMPLES; i++)
		if(!samples[i].data)
			return i;
	return -1;
}

int snd_load_wv(const char *filename)
{
	if(config.dbg_stress)
		return -1;
	// No slot is filled while the device is closed, so playing id 1 then fails on its null data.
	if(!sound_enabled)
		return 1;

	FILE_HANDLE file = engine_openfile(filename, FILE_READ);
	if(!file)
	{
		dbg_msg("sound/wv", "failed to open %s", filename);
		return -1;
	}
	int id = snd_alloc_id();
	if(id < 0)
	{
		io_close(file);
		return -1;
	}
	SND_SAMPLE loaded;
	int result = snd_wv_decode_file(file, filename, &loaded);
	io_close(file);
	if(result != 0)
		return -1;
	if(config.debug)
		dbg_msg("sound/wv", "loaded %s", filename);
	if(snd_wv_convert_rate(&loaded, mixing_rate) != 0)
	{
		// Decoding succeeded, so the buffer belongs to loaded and no slot will free it.
		snd_wv_free(&loaded);
		return -1;
	}
	/* The slot counts as taken once its data is set; the mixer reaches it
	 * only through a voice started later, under the lock. */
	samples[id] = loaded;
	return id;
}
