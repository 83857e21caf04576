/* Demo recorder and player.
 *
 * File layout:
 *   header, 148 bytes
 *     0    8  "PLDEMO" NUL, version byte 1
 *     8   64  net version text, NUL-padded
 *    72   64  map name, NUL-padded
 *   136    4  map CRC, big-endian
 *   140    8  recorder type ("client" or "server"), NUL-padded
 *   entries, told apart by bit 7 of their first byte:
 *     tick marker, long (5 bytes): 0x80 (| 0x40 keyframe), tick big-endian
 *     tick marker, short (1 byte): 0x80 | distance to the previous marker (1-63)
 *     chunk: bits 6-5 type (1 snapshot, 2 message, 3 delta), bits 4-0 size:
 *            0-29 as is, 30: one more size byte, 31: two more, low byte first
 *
 * Every chunk payload is the data padded to a multiple of 4, int-packed and
 * Huffman-coded like network traffic; a message therefore plays back with
 * its zero padding (2 bytes as 4), which its unpacker never reads. A delta
 * applies to the demo's previous snapshot; a keyframe (whole snapshot) comes
 * at most every 251 ticks, which is what seeking jumps to.
 */
#ifndef ENGINE_DEMO_H
#define ENGINE_DEMO_H

#include <base/system.h>

enum
{
	DEMO_HEADER_SIZE = 148,
	DEMO_KEYFRAME_INTERVAL = 250,
};

struct DEMOREC_HEADER
{
	char marker[8];
	char netversion[64];
	char map[64];
	unsigned char crc[4];
	char type[8];
};
static_assert(sizeof(DEMOREC_HEADER) == DEMO_HEADER_SIZE, "demo header is 148 bytes");

struct DEMOREC_PLAYBACK
{
	DEMOREC_HEADER header;
	int paused;
	float speed;
	int64_t last_update;
	int64_t current_time;
	int first_tick;
	int last_tick;
	int seekable_points;
	int next_tick;
	int current_tick;
	int previous_tick;
	float intratick;
	float tick_time;
};

typedef void (*DEMOREC_SNAPSHOT_CALLBACK)(const void *data, int size);
typedef void (*DEMOREC_MESSAGE_CALLBACK)(const void *data, int size);

int demorec_record_start(const char *filename, const char *netversion, const char *map, unsigned crc, const char *type);
int demorec_isrecording();
void demorec_record_snapshot(int tick, const void *data, int size);
void demorec_record_message(const void *data, int size);
int demorec_record_stop();

void demorec_playback_registercallbacks(DEMOREC_SNAPSHOT_CALLBACK snapshot_cb, DEMOREC_MESSAGE_CALLBACK message_cb);
int demorec_playback_load(const char *filename);
int demorec_playback_play();
int demorec_playback_update();
int demorec_playback_set(float fraction);
void demorec_playback_setspeed(float speed);
void demorec_playback_pause();
void demorec_playback_unpause();
int demorec_playback_stop();
int demorec_isplaying();
const DEMOREC_PLAYBACK *demorec_playback_info();
/* Reads one tick; returns whether the demo still plays. */
int demorec_playback_nextframe();

/* The map crc as the header stores it. */
unsigned demorec_header_crc(const DEMOREC_HEADER *header);

#endif
