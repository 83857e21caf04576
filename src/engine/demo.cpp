/*
 * Records snapshots and messages to a demo file and plays such a file back through two callbacks.
 * Payloads are padded to whole ints, packed by intpack and compressed by the network coder; the
 * player undoes these steps in reverse. Between keyframes only deltas are stored, so recorder and
 * player each keep the last snapshot as the base for the next one. All state is static, which
 * allows one recording and one playback at a time. For playback, register the callbacks, load a
 * file, call play, then call update regularly.
 */
#include "demo.h"

#include <engine/compression.h>
#include <engine/engine.h>
#include <engine/memheap.h>
#include <engine/network.h>
#include <engine/snapshot.h>

static const unsigned char header_marker[8] = {'P', 'L', 'D', 'E', 'M', 'O', 0, 1};

enum
{
	// With the top bit set, a chunk byte is a tick marker: 0x40 flags a keyframe and the low six
	// bits hold the distance in ticks. Otherwise bits 5 and 6 hold the type and the low five the
	// size. So 0x83 means three ticks on, and 0x45 a message with 5 bytes of payload.
	CHUNKTYPEFLAG_TICKMARKER = 0x80,
	CHUNKTICKFLAG_KEYFRAME = 0x40,

	CHUNKMASK_TICK = 0x3f,
	CHUNKMASK_TYPE = 0x60,
	CHUNKMASK_SIZE = 0x1f,

	CHUNKTYPE_SNAPSHOT = 1,
	CHUNKTYPE_MESSAGE = 2,
	CHUNKTYPE_DELTA = 3,

	/* Internal: what read_chunk_header reports for a marker. */
	CHUNKTYPE_TICKMARKER = 0x100,

	// The largest size the two-byte length field can express.
	MAX_CHUNK_SIZE = 65535,
	COMPRESSED_SIZE = 64 * 1024,
	/* A payload holds a whole snapshot at most, padded to 4 bytes. */
	PAYLOAD_SIZE = SNAPSHOT_MAX_SIZE + 4,
};

/* ---- recorder ---- */

static FILE_HANDLE record_file = nullptr;
// Tick of the last marker written, the base for short distances; -1 forces a marker with the full
// tick.
static int record_lasttickmarker = -1;
static int record_lastkeyframe = -1;
// Set whenever the player's base snapshot may differ from ours, so that the next snapshot is
// stored whole.
static int record_force_keyframe = 1;
static int record_lastsnapshot_size = -1;
// Base for the next delta. It is an int array so that the cast to SNAPSHOT is aligned.
static int record_lastsnapshotdata[PAYLOAD_SIZE / 4];

static int record_padded[PAYLOAD_SIZE / 4];
static unsigned char record_packed[(PAYLOAD_SIZE / 4) * 5 + 16];
static unsigned char record_compressed[COMPRESSED_SIZE];

// Writes the most significant byte first, so the file does not depend on the host's byte order.
static void write_be32(unsigned char *out, unsigned v)
{
	out[0] = (unsigned char)(v >> 24);
	out[1] = (unsigned char)(v >> 16);
	out[2] = (unsigned char)(v >> 8);
	out[3] = (unsigned char)v;
}

static unsigned read_be32(const unsigned char *in)
{
	return ((unsigned)in[0] << 24) | ((unsigned)in[1] << 16) | ((unsigned)in[2] << 8) | (unsigned)in[3];
}

unsigned demorec_header_crc(const DEMOREC_HEADER *header) { return read_be32(header->crc); }

// Refuses with -1 while a recording is running. record_file is set only after the header went out
// whole, so a failed start leaves the recorder idle.
int demorec_record_start(const char *filename, const char *netversion, const char *map, unsigned crc, const char *type)
{
	if(record_file)
		return -1;
	FILE_HANDLE file = engine_openfile(filename, FILE_WRITE);
	if(!file)
	{
		dbg_msg("demorec/record", "Unable to open '%s' for recording", filename);
		return -1;
	}

	DEMOREC_HEADER header;
	// Clears the bytes behind the short strings, which would otherwise go into the file as
	// leftover stack contents.
	mem_zero(&header, sizeof(header));
	mem_copy(header.marker, header_marker, sizeof(header.marker));
	str_copy(header.netversion, netversion, sizeof(header.netversion));
	str_copy(header.map, map, sizeof(header.map));
	write_be32(header.crc, crc);
	str_copy(header.type, type, sizeof(header.type));
	if(io_write(file, &header, sizeof(header)) != sizeof(header))
	{
		dbg_msg("demorec/record", "Unable to open '%s' for recording", filename);
		io_close(file);
		return -1;
	}

	record_file = file;
	record_lasttickmarker = -1;
	record_lastkeyframe = -1;
	record_force_keyframe = 1;
	record_lastsnapshot_size = -1;
	dbg_msg("demorec/record", "Recording to '%s'", filename);
	return 0;
}

int demorec_isrecording() { return record_file != nullptr; }

static int write_bytes(const void *data, unsigned size)
{
	return io_write(record_file, data, size) == size ? 0 : -1;
}

static void record_write_tickmarker(int tick, int keyframe)
{
	// After tick 100, tick 102 becomes the single byte 0x82. Tick 200 is 100 away, more than the
	// 63 that fit, so it becomes 0x80 and four bytes of tick. A distance of 0 cannot be short, as
	// 0 is how the reader recognises the long form. Keyframes use the long form so that playback
	// can start at them.
	int distance = tick - record_lasttickmarker;
	if(record_lasttickmarker == -1 || keyframe || distance < 1 || distance > CHUNKMASK_TICK)
	{
		unsigned char marker[5];
		marker[0] = CHUNKTYPEFLAG_TICKMARKER | (keyframe ? CHUNKTICKFLAG_KEYFRAME : 0);
		write_be32(marker + 1, (unsigned)tick);
		write_bytes(marker, sizeof(marker));
	}
	else
	{
		unsigned char marker = (unsigned char)(CHUNKTYPEFLAG_TICKMARKER | distance);
		write_bytes(&marker, 1);
	}
	record_lasttickmarker = tick;
}

/* Writes one chunk; -1 when it could not be written whole. */
static int record_write(int type, const void *data, int size)
{
	if(!record_file)
		return -1;
	// Four bytes are held back for the padding below.
	if(size < 0 || size > PAYLOAD_SIZE - 4)
		return -1;

	// Rounds up to whole ints, so 5 becomes 8. The original size is not stored.
	int padded_size = (size + 3) & ~3;
	mem_zero(record_padded, padded_size);
	mem_copy(record_padded, data, size);

	int packed_size = intpack_compress(record_padded, padded_size, record_packed);
	if(packed_size < 0)
		return -1;
	int compressed_size = netcommon_compress(record_packed, packed_size, record_compressed, sizeof(record_compressed));
	if(compressed_size < 0 || compressed_size > MAX_CHUNK_SIZE)
		return -1;

	unsigned char header[3];
	int header_size;
	// Sizes below 30 fit in the chunk byte; 30 and 31 there announce one or two length bytes. A
	// message of 300 bytes starts with 0x5f, 0x2c, 0x01, low byte first.
	if(compressed_size < 30)
	{
		header[0] = (unsigned char)((type << 5) | compressed_size);
		header_size = 1;
	}
	else if(compressed_size < 256)
	{
		header[0] = (unsigned char)((type << 5) | 30);
		header[1] = (unsigned char)compressed_size;
		header_size = 2;
	}
	else
	{
		header[0] = (unsigned char)((type << 5) | 31);
		header[1] = (unsigned char)(compressed_size & 0xff);
		header[2] = (unsigned char)(compressed_size >> 8);
		header_size = 3;
	}
	if(write_bytes(header, header_size) != 0 || write_bytes(record_compressed, compressed_size) != 0)
		return -1;
	return 0;
}

// Writes a tick marker and then the snapshot, whole or as a delta. The saved base changes only
// when the write succeeded; after a failure the next snapshot becomes a keyframe, which brings the
// player back in step.
void demorec_record_snapshot(int tick, const void *data, int size)
{
	if(!record_file)
		return;
	if(size < 0 || size > (int)sizeof(record_lastsnapshotdata))
	{
		/* The player's base would go stale: start over with a keyframe. */
		record_force_keyframe = 1;
		return;
	}

	if(record_force_keyframe || record_lastkeyframe == -1 || tick - record_lastkeyframe > DEMO_KEYFRAME_INTERVAL)
	{
		record_write_tickmarker(tick, 1);
		if(record_write(CHUNKTYPE_SNAPSHOT, data, size) != 0)
		{
			record_force_keyframe = 1;
			return;
		}
		record_lastkeyframe = tick;
		record_force_keyframe = 0;
	}
	else
	{
		static int delta[PAYLOAD_SIZE / 4 * 2];
		record_write_tickmarker(tick, 0);
		int delta_size = snapshot_create_delta((const SNAPSHOT *)record_lastsnapshotdata, (const SNAPSHOT *)data, delta);
		if(delta_size > (int)sizeof(delta))
			delta_size = -1;
		// A delta size of 0 means nothing changed: only the tick marker is written, and the player
		// repeats its last snapshot for that tick.
		if(delta_size < 0 || (delta_size > 0 && record_write(CHUNKTYPE_DELTA, delta, delta_size) != 0))
		{
			record_force_keyframe = 1;
			return;
		}
	}

	mem_copy(record_lastsnapshotdata, data, size);
	record_lastsnapshot_size = size;
}

// Belongs to the tick of the last marker written. Does nothing when no recording is running, and a
// failed write is dropped silently.
void demorec_record_message(const void *data, int size)
{
	record_write(CHUNKTYPE_MESSAGE, data, size);
}

int demorec_record_stop()
{
	if(!record_file)
		return -1;
	dbg_msg("demorec/record", "Stopped recording");
	io_close(record_file);
	record_file = nullptr;
	return 0;
}

/* ---- player ---- */

struct KEYFRAME
{
	// Position of the marker byte itself, so that reading from here picks up the keyframe's tick
	// as well.
	int64_t filepos;
	int tick;
};

// A list, because the number of keyframes is known only at the end of the scan; scan_file then
// copies it into an array.
struct KEYFRAME_SEARCH
{
	KEYFRAME frame;
	KEYFRAME_SEARCH *next;
};

static FILE_HANDLE play_file = nullptr;
static DEMOREC_PLAYBACK playbackinfo;
static KEYFRAME *keyframes = nullptr;
static DEMOREC_SNAPSHOT_CALLBACK play_callback_snapshot = nullptr;
static DEMOREC_MESSAGE_CALLBACK play_callback_message = nullptr;

static unsigned char playback_compressed[COMPRESSED_SIZE];
static unsigned char playback_decompressed[COMPRESSED_SIZE];
static int playback_data[PAYLOAD_SIZE / 4 * 4];
// Target for unpacking a delta, kept apart because the old snapshot is still being read as the
// base.
static int playback_newsnap[PAYLOAD_SIZE / 4];
static int playback_lastsnapshotdata[PAYLOAD_SIZE / 4];
// Size in bytes of the last good snapshot, -1 while there is none and deltas have nothing to build
// on.
static int playback_lastsnapshotdata_size = -1;
/* Running tick of the chunk reader: short markers add to it. */
static int playback_readtick = 0;

void demorec_playback_registercallbacks(DEMOREC_SNAPSHOT_CALLBACK snapshot_cb, DEMOREC_MESSAGE_CALLBACK message_cb)
{
	play_callback_snapshot = snapshot_cb;
	play_callback_message = message_cb;
}

/* 0 with the entry's type and size (tick markers: CHUNKTYPE_TICKMARKER,
   keyframe flag in *size); -1 at the end of the data. */
static int read_chunk_header(int *type, int *size, int *tick)
{
	unsigned char chunk = 0;
	*size = 0;
	*type = 0;
	if(io_read(play_file, &chunk, 1) != 1)
		return -1;

	if(chunk & CHUNKTYPEFLAG_TICKMARKER)
	{
		int tickdelta = chunk & CHUNKMASK_TICK;
		*type = CHUNKTYPE_TICKMARKER;
		*size = (chunk & CHUNKTICKFLAG_KEYFRAME) ? 1 : 0;
		// Zero announces a full tick in the next four bytes; any other value is added to the
		// caller's running tick.
		if(tickdelta == 0)
		{
			unsigned char tickdata[4];
			if(io_read(play_file, tickdata, 4) != 4)
				return -1;
			*tick = (int)read_be32(tickdata);
		}
		else
			*tick += tickdelta;
		return 0;
	}

	*type = (chunk & CHUNKMASK_TYPE) >> 5;
	*size = chunk & CHUNKMASK_SIZE;
	// Counterpart of the size coding in record_write: 30 means one length byte follows, 31 means
	// two.
	if(*size == 30)
	{
		unsigned char sizedata[1];
		if(io_read(play_file, sizedata, 1) != 1)
			return -1;
		*size = sizedata[0];
	}
	else if(*size == 31)
	{
		unsigned char sizedata[2];
		if(io_read(play_file, sizedata, 2) != 2)
			return -1;
		*size = sizedata[0] | (sizedata[1] << 8);
	}
	return 0;
}

// Runs through the file once, reading chunk headers and skipping payloads, to find the first and
// last tick and the position of every keyframe. It counts ticks in a local variable, so the
// player's running tick stays untouched.
static void scan_file()
{
	MEMORY_HEAP *heap = memheap_create();
	KEYFRAME_SEARCH *first = nullptr, *last = nullptr;
	int count = 0;
	int tick = 0;
	int seen_marker = 0;
	long start = io_tell(play_file);

	while(1)
	{
		long pos = io_tell(play_file);
		int type, size;
		if(read_chunk_header(&type, &size, &tick) != 0)
			break;
		if(type == CHUNKTYPE_TICKMARKER)
		{
			if(size) /* keyframe */
			{
				KEYFRAME_SEARCH *entry = (KEYFRAME_SEARCH *)memheap_allocate(heap, sizeof(KEYFRAME_SEARCH));
				entry->frame.filepos = pos;
				entry->frame.tick = tick;
				entry->next = nullptr;
				if(last)
					last->next = entry;
				else
					first = entry;
				last = entry;
				count++;
			}
			if(!seen_marker)
				playbackinfo.first_tick = tick;
			seen_marker = 1;
			playbackinfo.last_tick = tick;
		}
		else if(size)
			io_skip(play_file, size);
	}

	// Without keyframes, or without memory for them, the pointer stays null: normal playback still
	// works, but demorec_playback_set refuses.
	keyframes = count ? (KEYFRAME *)mem_alloc(sizeof(KEYFRAME) * count, 1) : nullptr;
	int i = 0;
	for(KEYFRAME_SEARCH *k = first; k && keyframes; k = k->next)
		keyframes[i++] = k->frame;
	playbackinfo.seekable_points = keyframes ? count : 0;
	memheap_destroy(heap);
	// Back to the first chunk, where do_tick has to begin.
	io_seek(play_file, (int)start, SEEK_FROM_START);
}

static void deliver_snapshot(const void *data, int size)
{
	if(play_callback_snapshot)
		play_callback_snapshot(data, size);
}

/* Reads one payload and unpacks it into playback_data; its size, or -1. */
static int read_payload(int size)
{
	if(size > (int)sizeof(playback_compressed) || io_read(play_file, playback_compressed, size) != (unsigned)size)
	{
		dbg_msg("demorec", "error reading chunk");
		return -1;
	}
	int decompressed = netcommon_decompress(playback_compressed, size, playback_decompressed, sizeof(playback_decompressed));
	if(decompressed < 0)
	{
		dbg_msg("demorec", "error during network decompression");
		return -1;
	}
	int unpacked = intpack_decompress(playback_decompressed, decompressed, playback_data, sizeof(playback_data));
	if(unpacked < 0)
	{
		dbg_msg("demorec", "error during intpack decompression");
		return -1;
	}
	return unpacked;
}

// Moves the three ticks along by one and handles the chunks up to the next marker, whose tick
// becomes next_tick. With markers at 100, 102 and 104 after a load, the first call only finds next
// 100; the second plays tick 100 and finds 102; the third ends with previous 100, current 102 and
// next 104.
static void do_tick()
{
	int got_snapshot = 0;
	playbackinfo.previous_tick = playbackinfo.current_tick;
	playbackinfo.current_tick = playbackinfo.next_tick;

	while(play_file)
	{
		int type, size;
		if(read_chunk_header(&type, &size, &playback_readtick) != 0)
		{
			/* The last tick gets its snapshot too, even when it repeats. */
			if(!got_snapshot && playback_lastsnapshotdata_size >= 0 && playbackinfo.current_tick != playbackinfo.previous_tick)
				deliver_snapshot(playback_lastsnapshotdata, playback_lastsnapshotdata_size);
			dbg_msg("demorec", "end of file");
			// The end of the data pauses but keeps the file open, so the viewer can still seek
			// back.
			demorec_playback_pause();
			break;
		}

		if(type == CHUNKTYPE_TICKMARKER)
		{
			// A marker with no snapshot before it means an unchanged tick, so the last one is
			// delivered again.
			if(!got_snapshot && playback_lastsnapshotdata_size >= 0)
				deliver_snapshot(playback_lastsnapshotdata, playback_lastsnapshotdata_size);
			playbackinfo.next_tick = playback_readtick;
			break;
		}

		int data_size = 0;
		if(size > 0)
		{
			data_size = read_payload(size);
			if(data_size < 0)
			{
				// Closes the file, which is why the loops calling do_tick test play_file again on
				// each round.
				demorec_playback_stop();
				return;
			}
		}

		if(type == CHUNKTYPE_DELTA)
		{
			// The payload has already been read, so skipping the delta leaves the stream at the
			// next chunk.
			if(playback_lastsnapshotdata_size < 0)
			{
				dbg_msg("demorec", "error duing unpacking of delta, err=%d", -1);
				continue;
			}
			int snapsize = snapshot_unpack_delta((const SNAPSHOT *)playback_lastsnapshotdata, (SNAPSHOT *)playback_newsnap, playback_data, data_size);
			if(snapsize < 0)
			{
				dbg_msg("demorec", "error duing unpacking of delta, err=%d", snapsize);
				continue;
			}
			mem_copy(playback_lastsnapshotdata, playback_newsnap, snapsize);
			playback_lastsnapshotdata_size = snapsize;
			deliver_snapshot(playback_lastsnapshotdata, snapsize);
			got_snapshot = 1;
		}
		else if(type == CHUNKTYPE_SNAPSHOT)
		{
			if(data_size > (int)sizeof(playback_lastsnapshotdata) || snapshot_validate((const SNAPSHOT *)playback_data, data_size) != 0)
			{
				dbg_msg("demorec", "invalid snapshot in demo");
				continue;
			}
			mem_copy(playback_lastsnapshotdata, playback_data, data_size);
			playback_lastsnapshotdata_size = data_size;
			deliver_snapshot(playback_lastsnapshotdata, data_size);
			got_snapshot = 1;
		}
		else if(type == CHUNKTYPE_MESSAGE)
		{
			// Makes sure the receiver has this tick's snapshot before it handles the message; the
			// flag prevents a second delivery at the marker.
			if(!got_snapshot && playback_lastsnapshotdata_size >= 0)
			{
				deliver_snapshot(playback_lastsnapshotdata, playback_lastsnapshotdata_size);
				got_snapshot = 1;
			}
			// The size passed on includes the recorder's padding, so a 5-byte message arrives as 8
			// bytes.
			if(play_callback_message)
				play_callback_message(playback_data, data_size);
		}
	}
}

// Refuses empty names and anything with a slash, a backslash or "..", so "dm1" passes and "../dm1"
// does not.
static int valid_map_name(const char *name)
{
	if(!name[0] || str_find(name, "..") || str_find(name, "/") || str_find(name, "\\"))
		return 0;
	return 1;
}

// Ends any running playback first. On success the header is checked, the keyframes are indexed and
// the file stands at the first chunk, but no tick has been delivered yet.
int demorec_playback_load(const char *filename)
{
	if(play_file)
		demorec_playback_stop();
	play_file = engine_openfile(filename, FILE_READ);
	if(!play_file)
	{
		dbg_msg("demorec/playback", "could not open '%s'", filename);
		return -1;
	}

	mem_zero(&playbackinfo, sizeof(playbackinfo));
	// For all these ticks -1 means not known yet; demorec_playback_play reads on until
	// previous_tick has a value.
	playbackinfo.first_tick = -1;
	playbackinfo.last_tick = -1;
	playbackinfo.next_tick = -1;
	playbackinfo.current_tick = -1;
	playbackinfo.previous_tick = -1;
	playbackinfo.speed = 1.0f;
	// Drops the base left by an earlier demo, so that a delta cannot be applied to it.
	playback_lastsnapshotdata_size = -1;
	playback_readtick = 0;

	if(io_read(play_file, &playbackinfo.header, sizeof(playbackinfo.header)) != sizeof(playbackinfo.header) ||
		mem_comp(playbackinfo.header.marker, header_marker, sizeof(header_marker)) != 0)
	{
		dbg_msg("demorec/playback", "'%s' is not a demo file", filename);
		io_close(play_file);
		play_file = nullptr;
		return -1;
	}
	DEMOREC_HEADER &h = playbackinfo.header;
	// The strings come straight from the file and may lack a terminator.
	h.netversion[sizeof(h.netversion) - 1] = 0;
	h.map[sizeof(h.map) - 1] = 0;
	h.type[sizeof(h.type) - 1] = 0;
	/* The caller loads the map named here: it must be a plain name. */
	if(!valid_map_name(h.map))
	{
		dbg_msg("demorec/playback", "'%s' names an invalid map", filename);
		io_close(play_file);
		play_file = nullptr;
		return -1;
	}

	scan_file();
	return 0;
}

// Converts a tick to clock units at 50 ticks per second, so tick 75 is 1.5 seconds. Multiplying
// before dividing keeps the precision.
static int64_t tick_start(int tick) { return (int64_t)tick * time_freq() / 50; }

// Steps one tick without regard to the clock. Returns 0 once playback has been stopped, as after a
// broken payload; reaching the end only pauses and still returns 1.
int demorec_playback_nextframe()
{
	do_tick();
	return demorec_isplaying();
}

int demorec_playback_play()
{
	if(!play_file)
		return -1;
	/* Two ticks in hand before the clock runs: intra-tick needs both ends. */
	while(play_file && playbackinfo.previous_tick == -1)
	{
		int before = playbackinfo.next_tick;
		do_tick();
		// At the end of the data next_tick no longer changes. Without this exit a demo too short
		// to fill previous_tick would loop for ever.
		if(playbackinfo.paused && playbackinfo.next_tick == before)
			break;
	}
	playbackinfo.current_time = tick_start(playbackinfo.previous_tick);
	playbackinfo.last_update = time_get();
	return 0;
}

int demorec_playback_update()
{
	int64_t now = time_get();
	int64_t elapsed = now - playbackinfo.last_update;
	// Updated even while paused, so that the pause does not count as elapsed time afterwards.
	playbackinfo.last_update = now;
	if(!play_file || playbackinfo.paused)
		return 0;

	playbackinfo.current_time += (int64_t)(elapsed * (double)playbackinfo.speed);

	// Plays ticks until the clock lies before the current one. With previous 100 and current 102
	// the span is 40 ms; 10 ms into it intratick is 0.25 and tick_time 0.01 seconds.
	while(play_file)
	{
		int64_t cur_start = tick_start(playbackinfo.current_tick);
		if(playbackinfo.current_time < cur_start)
		{
			int64_t prev_start = tick_start(playbackinfo.previous_tick);
			int64_t span = cur_start - prev_start;
			playbackinfo.intratick = span > 0 ? (float)(playbackinfo.current_time - prev_start) / (float)span : 0.0f;
			playbackinfo.tick_time = (float)(playbackinfo.current_time - prev_start) / (float)time_freq();
			if(playbackinfo.current_tick == playbackinfo.previous_tick || playbackinfo.current_tick == playbackinfo.next_tick)
				dbg_msg("demorec/playback", "tick error prev=%d cur=%d next=%d", playbackinfo.previous_tick, playbackinfo.current_tick, playbackinfo.next_tick);
			break;
		}
		// do_tick pauses at the end of the data, where the current tick stops advancing and the
		// test above might not end the loop.
		if(playbackinfo.paused)
			break;
		do_tick();
	}
	return 0;
}

// Seeks to a fraction of the demo by starting at a keyframe and replaying from there, so the
// callbacks run for the ticks in between. A fraction of 1.0 yields an index equal to count and is
// refused.
int demorec_playback_set(float fraction)
{
	if(!play_file || !keyframes)
		return -1;
	int count = playbackinfo.seekable_points;
	int keyframe = (int)(count * fraction);
	if(keyframe < 0 || keyframe >= count)
		return -1;

	// Aims five ticks early, then settles on the last keyframe not after that. With ticks 100 to
	// 1100 and fraction 0.5, wanted is 595. Given keyframes at 100, 350, 600 and 850, the first
	// guess is index 2, tick 600, and the second loop steps back to 350.
	int wanted = playbackinfo.first_tick + (int)((playbackinfo.last_tick - playbackinfo.first_tick) * fraction) - 5;
	while(keyframe < count - 1 && keyframes[keyframe].tick < wanted)
		keyframe++;
	while(keyframe > 0 && keyframes[keyframe].tick > wanted)
		keyframe--;

	// playback_readtick needs no reset, since a keyframe's marker carries its full tick.
	io_seek(play_file, (int)keyframes[keyframe].filepos, SEEK_FROM_START);
	playbackinfo.next_tick = -1;
	playbackinfo.current_tick = -1;
	playbackinfo.previous_tick = -1;
	/* the reading below stops on the end-of-file pause, so it starts
	   unpaused; a viewer who had paused stays paused at the new place */
	int was_paused = playbackinfo.paused;
	playbackinfo.paused = 0;

	while(play_file && playbackinfo.previous_tick < wanted)
	{
		int before = playbackinfo.next_tick;
		do_tick();
		if(playbackinfo.paused && playbackinfo.next_tick == before)
			break;
	}
	// Sets the clock to the new position; otherwise the next update would still count from the old
	// time.
	demorec_playback_play();
	if(was_paused)
		playbackinfo.paused = 1;
	return 0;
}

void demorec_playback_setspeed(float speed) { playbackinfo.speed = speed; }
void demorec_playback_pause() { playbackinfo.paused = 1; }

// Restarts the time measurement, but only when really paused, so that an extra call does not
// swallow elapsed time.
void demorec_playback_unpause()
{
	if(playbackinfo.paused)
	{
		playbackinfo.last_update = time_get();
		playbackinfo.paused = 0;
	}
}

// Closes the file and frees the keyframe index; playbackinfo keeps its last values. do_tick calls
// it too when a payload cannot be read. Returns -1 when nothing is loaded.
int demorec_playback_stop()
{
	if(!play_file)
		return -1;
	dbg_msg("demorec/playback", "Stopped playback");
	io_close(play_file);
	play_file = nullptr;
	mem_free(keyframes);
	keyframes = nullptr;
	return 0;
}

int demorec_isplaying() { return play_file != nullptr; }
const DEMOREC_PLAYBACK *demorec_playback_info() { return &playbackinfo; }
