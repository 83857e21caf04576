/* Sound mixer: sample slots, voices and channels mixed into the audio device.
 *
 * Sounds are loaded once into one of SND_NUM_SAMPLES slots and converted to
 * the device rate. A play call starts one of SND_NUM_VOICES voices on one of
 * SND_NUM_CHANNELS channels. The SDL audio thread mixes every playing voice
 * into signed 16-bit stereo:
 *
 *   left, right volume = channel volume (0..255)
 *   positional voice on a panning channel, listener distance d, offset dx:
 *     the ear away from the sound is scaled by (1500 - |dx|) / 1500,
 *     then both by (1500 - d) / 1500; silent from 1500 units on
 *   mix  = sum over voices of input sample x volume            (64-bit)
 *   out  = ((mix x master volume 0..100) / 101) >> 8, clamped to +-32767
 *
 * One lock guards the voices and the master volume; channel settings and the
 * listener position are atomics the mixer reads as they are.
 */
#ifndef ENGINE_CLIENT_SOUND_H
#define ENGINE_CLIENT_SOUND_H

enum
{
	SND_NUM_SAMPLES = 512,
	SND_NUM_VOICES = 64,
	SND_NUM_CHANNELS = 16,
	/* Frames per mixing pass; larger device requests are mixed in pieces. */
	SND_MIX_FRAMES = 1024,
	/* Distance in world units at which a positional voice falls silent. */
	SND_RANGE = 1500,

	SNDFLAG_POS = 2,
};

/* Creates the lock; with snd_enable opens the device at snd_rate. 0 on
 * success or with sound disabled, -1 when the device does not open. */
int snd_init();
/* Once per frame: master volume from snd_volume and snd_nonactive_mute. */
int snd_update();
/* Closes the device, frees the loaded sounds and destroys the lock. */
int snd_shutdown();

/* Channel volume and pan in 0..1; pan non-zero makes positional voices on
 * the channel attenuate and pan. Channels outside 0..15 are ignored. */
void snd_set_channel(int channel, float volume, float pan);
void snd_set_listener_pos(float x, float y);

/* Start a voice and return its id 0..63; -1 when all voices are busy, the
 * channel is out of range or the sample id names no loaded sound. */
int snd_play_at(int channel, int sample_id, int flags, float x, float y);
int snd_play(int channel, int sample_id, int flags);
/* Ids outside 0..63 are ignored. */
void snd_stop(int voice_id);

/* Loads a 16-bit mono or stereo WavPack file found through the engine's file
 * search. Returns the sample id, -1 on failure, and 1 without loading while
 * the device is closed. */
int snd_load_wv(const char *filename);
/* The first free sample slot, or -1. */
int snd_alloc_id();

/* Mixes the next frames of every voice into out (frames x 2 samples). This is
 * the audio callback's work; it takes the lock itself. */
void snd_mix(short *out, int frames);

#endif
