/* Variable-length integers and int-array packing.
 *
 * One signed 32-bit int takes 1 to 5 bytes:
 *
 *   byte 0    bit 7 more follows | bit 6 sign | bits 5-0 magnitude bits 5-0
 *   byte 1-3  bit 7 more follows | bits 6-0 magnitude bits 12-6, 19-13, 26-20
 *   byte 4    bits 7-0 magnitude bits 31-27 (only the low bits count)
 *
 * The magnitude is the value for values >= 0 and ~value for negative ones,
 * so small numbers of either sign take one byte: 0 is 0x00, -1 is 0x40.
 * Snapshot deltas travel (and are stored in demos) as arrays of these.
 */
#ifndef ENGINE_COMPRESSION_H
#define ENGINE_COMPRESSION_H

enum
{
	VINT_MAX_SIZE = 5,
};

/* Writes one int; returns the position after it (at most VINT_MAX_SIZE on). */
unsigned char *vint_pack(unsigned char *dst, int value);

/* Reads one int from src, never past end; returns the position after it,
   or null (and *value 0) when the int's bytes run past end. */
const unsigned char *vint_unpack(const unsigned char *src, const unsigned char *end, int *value);

/* Bytes vint_pack would write for value. */
int vint_size(int value);

/* Packs size / 4 ints (trailing bytes are ignored); returns the bytes written.
   dst must hold intpack_max_size(size). */
int intpack_compress(const void *src, int size, void *dst);
int intpack_max_size(int size);

/* Unpacks ints until src is used up; returns the bytes written (4 per int),
   or -1 when they would not fit dst_capacity or the last int is cut off. */
int intpack_decompress(const void *src, int size, void *dst, int dst_capacity);

#endif
