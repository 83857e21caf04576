/*
 * Decodes WavPack data into 16-bit samples and converts them to another rate. Both decode entry
 * points wrap their input in a WV_SOURCE and share wv_decode, which hands the library the
 * wv_reader callbacks, checks the format and lets wv_unpack collect the frames. The callbacks keep
 * the source position and the one pushed-back byte in step. A successful decode leaves the caller
 * owning the sample's buffer, to be released with snd_wv_free; a failed one leaves the sample
 * empty.
 */
#include "sound_wv.h"

#include <limits.h>
#include <wavpack/wavpack.h>

/* Where the decoder's bytes come from: an open file or a memory block. The
 * library reads ahead one byte at times and hands it back, so one pushed-back
 * byte is kept here and served before the source. */
struct WV_SOURCE
{
	// Null selects the memory block; memory and memory_pos are used only then.
	FILE_HANDLE file;
	const unsigned char *memory;
	long length;
	long memory_pos;
	// 0..255 while a byte is held, -1 when there is none.
	int pushed;
};

enum
{
	// Sizes the stack buffer in wv_unpack: 1024 frames of two 32-bit values are 8 KB.
	WV_UNPACK_FRAMES = 1024,
	WV_FIRST_CAPACITY = 1 << 16,
};

static long wv_physical_pos(WV_SOURCE *src)
{
	return src->file ? io_tell(src->file) : src->memory_pos;
}

static int32_t wv_read_bytes(void *id, void *data, int32_t count)
{
	WV_SOURCE *src = (WV_SOURCE *)id;
	unsigned char *out = (unsigned char *)data;
	int32_t done = 0;
	if(count <= 0)
		return 0;
	// The held byte precedes the source position, so it goes out first. At the end of the data the
	// count returned is smaller than the one asked for.
	if(src->pushed >= 0)
	{
		out[done++] = (unsigned char)src->pushed;
		src->pushed = -1;
	}
	if(done == count)
		return done;
	if(src->file)
		return done + (int32_t)io_read(src->file, out + done, (unsigned)(count - done));
	long left = src->length - src->memory_pos;
	long n = count - done < left ? count - done : left;
	if(n > 0)
	{
		mem_copy(out + done, src->memory + src->memory_pos, (unsigned)n);
		src->memory_pos += n;
		done += (int32_t)n;
	}
	return done;
}

static uint32_t wv_get_pos(void *id)
{
	WV_SOURCE *src = (WV_SOURCE *)id;
	long pos = wv_physical_pos(src);
	if(pos < 0)
		return (uint32_t)-1;
	// The held byte has been read from the source but not yet used: with the source at 5 and one
	// byte held, the library is at 4.
	return (uint32_t)(pos - (src->pushed >= 0 ? 1 : 0));
}

static int wv_seek_to(WV_SOURCE *src, long pos)
{
	// Seeking exactly to the end is allowed. The INT_MAX limit is there because io_seek gets the
	// position as an int.
	if(pos < 0 || pos > src->length || pos > INT_MAX)
		return -1;
	// The held byte belongs to the old position and would otherwise be served in front of the data
	// at the new one.
	src->pushed = -1;
	if(src->file)
		return io_seek(src->file, (int)pos, SEEK_FROM_START) == 0 ? 0 : -1;
	src->memory_pos = pos;
	return 0;
}

static int wv_set_pos_abs(void *id, uint32_t pos)
{
	return wv_seek_to((WV_SOURCE *)id, (long)pos);
}

static int wv_set_pos_rel(void *id, int32_t delta, int mode)
{
	WV_SOURCE *src = (WV_SOURCE *)id;
	long base;
	switch(mode)
	{
	case 0: base = 0; break; /* SEEK_SET */
	case 1: base = (long)wv_get_pos(src); break; /* SEEK_CUR, counting the pushed-back byte */
	// Offsets from the end are negative as a rule: length 1000 and delta -128 lead to 872.
	case 2: base = src->length; break; /* SEEK_END */
	default: return -1;
	}
	return wv_seek_to(src, base + delta);
}

static int wv_push_back_byte(void *id, int c)
{
	WV_SOURCE *src = (WV_SOURCE *)id;
	// There is room for one byte: a second push is refused until a read or seek has emptied the
	// place.
	if(src->pushed >= 0 || c < 0)
		return -1;
	src->pushed = c & 0xff;
	return c;
}

static uint32_t wv_get_length(void *id)
{
	WV_SOURCE *src = (WV_SOURCE *)id;
	return (uint32_t)src->length;
}

static int wv_can_seek(void *id) { return 1; }

// Decoding writes nothing; the entry only fills the last place in the reader table.
static int32_t wv_write_bytes(void *id, void *data, int32_t count) { return 0; }

// The order is that of the library's struct. The table holds no state, so all decodes share it;
// what differs travels in the id pointer.
static WavpackStreamReader wv_reader = {
	wv_read_bytes,
	wv_get_pos,
	wv_set_pos_abs,
	wv_set_pos_rel,
	wv_push_back_byte,
	wv_get_length,
	wv_can_seek,
	wv_write_bytes,
};

// Forgets the buffer without freeing it, because wv_decode also gets samples that were never
// initialised. A sample that still owns data must go through snd_wv_free first.
static void wv_clear(SND_SAMPLE *sample)
{
	sample->data = nullptr;
	sample->num_frames = 0;
	sample->rate = 0;
	sample->channels = 0;
}

/* Unpacks every announced frame, growing the buffer as data really arrives so
 * that a header announcing millions of frames over a few bytes costs little. */
static short *wv_unpack(WavpackContext *context, int num_frames, int channels, const char *filename)
{
	int32_t piece[WV_UNPACK_FRAMES * 2];
	// For 100000 frames the buffer starts at 65536 and grows once, to 100000 instead of 131072.
	// num_frames is at least 1 here, as wv_decode has checked.
	int capacity = num_frames < WV_FIRST_CAPACITY ? num_frames : WV_FIRST_CAPACITY;
	short *frames = (short *)mem_alloc((unsigned)capacity * channels * sizeof(short), 1);
	int done = 0;
	while(done < num_frames)
	{
		int want = num_frames - done < WV_UNPACK_FRAMES ? num_frames - done : WV_UNPACK_FRAMES;
		int got = (int)WavpackUnpackSamples(context, piece, (uint32_t)want);
		// The library counts frames, not single values. Zero means the data ended early, which the
		// check after the loop reports.
		if(got <= 0 || got > want)
			break;
		// One growth step is enough: it either doubles at least 65536 frames, far more than a
		// piece holds, or reaches num_frames.
		if(done + got > capacity)
		{
			int grown = capacity * 2 < num_frames ? capacity * 2 : num_frames;
			short *bigger = (short *)mem_alloc((unsigned)grown * channels * sizeof(short), 1);
			mem_copy(bigger, frames, (unsigned)done * channels * sizeof(short));
			mem_free(frames);
			frames = bigger;
			capacity = grown;
		}
		/* The files hold 16-bit samples: the low 16 bits are the sample. */
		for(int i = 0; i < got * channels; i++)
			frames[done * channels + i] = (short)(uint16_t)(piece[i] & 0xffff);
		done += got;
	}
	// A short file is rejected as a whole; no partial sample is passed on.
	if(done < num_frames)
	{
		dbg_msg("sound/wv", "file is truncated: %d of %d frames. filename='%s'", done, num_frames, filename);
		mem_free(frames);
		return nullptr;
	}
	return frames;
}

static int wv_decode(WV_SOURCE *src, const char *filename, SND_SAMPLE *sample)
{
	char error[128] = {0};
	wv_clear(sample);
	// The null is the place for a correction file, which is not used; filename serves only for the
	// log.
	WavpackContext *context = WavpackOpenFileInputEx(&wv_reader, src, nullptr, error, 0, 0);
	if(!context)
	{
		dbg_msg("sound/wv", "failed to open %s: %s", filename, error);
		return -1;
	}

	int64_t num_frames = WavpackGetNumSamples64(context);
	int bits = WavpackGetBitsPerSample(context);
	uint32_t rate = WavpackGetSampleRate(context);
	int channels = WavpackGetNumChannels(context);
	// Stays -1 unless all checks pass and every frame arrives. The length and rate checks also
	// make the casts to int below fit; an unknown length is reported as -1 and fails with the
	// empty ones.
	int result = -1;
	if(channels < 1 || channels > 2)
		dbg_msg("sound/wv", "file is not mono or stereo. filename='%s'", filename);
	else if(bits != 16)
		dbg_msg("sound/wv", "bps is %d, not 16, filname='%s'", bits, filename);
	else if(num_frames <= 0 || num_frames > SND_MAX_FRAMES)
		dbg_msg("sound/wv", "file length is unknown, empty or too long (%lld frames). filename='%s'", (long long)num_frames, filename);
	else if(rate == 0 || rate > INT_MAX)
		dbg_msg("sound/wv", "sample rate %u is invalid. filename='%s'", rate, filename);
	else
	{
		short *frames = wv_unpack(context, (int)num_frames, channels, filename);
		if(frames)
		{
			sample->data = frames;
			sample->num_frames = (int)num_frames;
			sample->rate = (int)rate;
			sample->channels = channels;
			result = 0;
		}
	}
	// Reached on every path once the context is open, whether or not the format was accepted.
	WavpackCloseFile(context);
	return result;
}

int snd_wv_decode_file(FILE_HANDLE file, const char *filename, SND_SAMPLE *sample)
{
	WV_SOURCE src = {file, nullptr, 0, 0, -1};
	// Remembered so that decoding starts where the caller left the file. The file is read during
	// the decode and stays the caller's to close.
	long start = io_tell(file);
	src.length = io_length(file);
	if(start < 0 || src.length < 0 || io_seek(file, (int)start, SEEK_FROM_START) != 0)
	{
		wv_clear(sample);
		dbg_msg("sound/wv", "failed to open %s: file is not seekable", filename);
		return -1;
	}
	return wv_decode(&src, filename, sample);
}

// The block is only read during the call; the sample gets a buffer of its own.
int snd_wv_decode_memory(const void *data, unsigned size, const char *filename, SND_SAMPLE *sample)
{
	WV_SOURCE src = {nullptr, (const unsigned char *)data, (long)size, 0, -1};
	return wv_decode(&src, filename, sample);
}

// Picks the nearest earlier source frame for each output frame, without interpolation. On failure
// the sample keeps its old data, still to be freed by the caller.
int snd_wv_convert_rate(SND_SAMPLE *sample, int mixing_rate)
{
	if(!sample->data || sample->rate == mixing_rate)
		return 0;
	float length = mixing_rate * (sample->num_frames / (float)sample->rate);
	// Written as a negation so that NaN fails too. A mixing rate of zero or less ends here as
	// well, its length being below 1.
	if(!(length >= 1.0f && length <= (float)SND_MAX_FRAMES))
	{
		dbg_msg("sound/wv", "%d frames at %d Hz do not fit at %d Hz", sample->num_frames, sample->rate, mixing_rate);
		return -1;
	}
	int new_frames = (int)length;
	int channels = sample->channels;
	short *converted = (short *)mem_alloc((unsigned)new_frames * channels * sizeof(short), 1);
	for(int i = 0; i < new_frames; i++)
	{
		// When 4 frames become 8, the sources are 0, 0, 1, 1, 2, 2, 3, 3; when 8 become 4, they
		// are 0, 2, 4, 6.
		int source = (int)(sample->num_frames * (i / (float)new_frames));
		// Keeps the index inside the buffer should float rounding lift the product to num_frames.
		if(source > sample->num_frames - 1)
			source = sample->num_frames - 1;
		for(int c = 0; c < channels; c++)
			converted[i * channels + c] = sample->data[source * channels + c];
	}
	// Nothing may still be playing this buffer; snd_load_wv converts before the sample gets its
	// slot.
	mem_free(sample->data);
	sample->data = converted;
	sample->num_frames = new_frames;
	return 0;
}

// Clearing afterwards makes a second call harmless, and the null data marks a slot in sound.cpp as
// free again.
void snd_wv_free(SND_SAMPLE *sample)
{
	if(sample->data)
		mem_free(sample->data);
	wv_clear(sample);
}
