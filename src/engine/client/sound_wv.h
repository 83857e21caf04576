/* WavPack sound files: decoding into 16-bit frames and rate conversion.
 *
 * A sound file is a WavPack stream of 16-bit integer samples with one or two
 * channels. The decoder pulls its bytes through a stream reader over either
 * an open file or a memory block (seekable, with one byte of push-back, as
 * the library asks). Files whose length is unknown, zero or above
 * SND_MAX_FRAMES, whose rate is 0, or that decode to fewer frames than they
 * announce are refused with a log line under "sound/wv".
 *
 * The result is interleaved signed 16-bit frames (left, right for stereo).
 */
#ifndef ENGINE_CLIENT_SOUND_WV_H
#define ENGINE_CLIENT_SOUND_WV_H

#include <base/system.h>

enum
{
	/* 87 s at 48 kHz: far above any game sound, and it keeps a hostile
	 * header from asking for gigabytes. Holds before and after conversion. */
	SND_MAX_FRAMES = 1 << 22,
};

/* One decoded sound; data is null while the record holds no sound. */
struct SND_SAMPLE
{
	short *data;
	int num_frames;
	int rate;
	int channels;
};

/* Decodes a whole file already opened for reading (the caller closes it).
 * 0 on success with sample filled; -1 with a log line and sample cleared. */
int snd_wv_decode_file(FILE_HANDLE file, const char *filename, SND_SAMPLE *sample);
/* The same over bytes in memory; filename only names them in log lines. */
int snd_wv_decode_memory(const void *data, unsigned size, const char *filename, SND_SAMPLE *sample);

/* Resamples to mixing_rate by taking the nearest earlier frame. 0 on success
 * (also when the rates already match); -1 with a log line when the result
 * would be empty or longer than SND_MAX_FRAMES, the sample left unchanged. */
int snd_wv_convert_rate(SND_SAMPLE *sample, int mixing_rate);

/* Frees the frames and clears the record. */
void snd_wv_free(SND_SAMPLE *sample);

#endif
