/* Ring of variable-size blocks over caller-owned memory.
 *
 *   [RINGBUFFER header, 48 bytes][block][block]...[block]
 *   block = [prev, next, free mark, size: 24 bytes][caller data]
 *
 * Blocks tile the area in address order; sizes (header included) are
 * multiples of 24. Blocks are handed out in a circle: produce moves forward
 * and wraps from the last block to the first, consume (the oldest used
 * block) follows it. At most two blocks are free and never two neighbours.
 * With RINGBUF_FLAG_RECYCLE an allocation that does not fit drops the
 * oldest blocks until it does.
 */
#ifndef ENGINE_RINGBUFFER_H
#define ENGINE_RINGBUFFER_H

#include <stdint.h>

enum
{
	RINGBUF_FLAG_RECYCLE = 1,
	RINGBUF_ALIGNMENT = 24,
};

struct RINGBUFFER_ITEM
{
	RINGBUFFER_ITEM *prev;
	RINGBUFFER_ITEM *next;
	int free;
	int size;
#if UINTPTR_MAX == 0xffffffffu
	int pad[2]; /* the same 24-byte unit in 32-bit builds */
#endif
};

struct RINGBUFFER
{
	RINGBUFFER_ITEM *produce;
	RINGBUFFER_ITEM *consume;
	RINGBUFFER_ITEM *first;
	RINGBUFFER_ITEM *last;
	void *memory;
	int size;
	int flags;
#if UINTPTR_MAX == 0xffffffffu
	int pad[5]; /* the same 48-byte header in 32-bit builds */
#endif
};

static_assert(sizeof(RINGBUFFER_ITEM) == RINGBUF_ALIGNMENT, "ring block header is one unit");
static_assert(sizeof(RINGBUFFER) == 2 * RINGBUF_ALIGNMENT, "ring header is two units");

/* memory must be pointer-aligned and hold the header plus at least one
 * unit; the ring starts at memory. */
RINGBUFFER *ringbuf_init(void *memory, int size, int flags);
void *ringbuf_allocate(RINGBUFFER *rb, int size);
int ringbuf_popfirst(RINGBUFFER *rb);

/* Walks over the used blocks, oldest to newest; null past either end. */
void *ringbuf_first(RINGBUFFER *rb);
void *ringbuf_last(RINGBUFFER *rb);
void *ringbuf_prev(RINGBUFFER *rb, void *current);
void *ringbuf_next(RINGBUFFER *rb, void *current);

/* Diagnostics. ringbuf_check returns the first broken invariant, or null.
 * ringbuf_validate and ringbuf_debugdump with a message stop the program
 * through an assertion. */
const char *ringbuf_check(RINGBUFFER *rb);
void ringbuf_validate(RINGBUFFER *rb);
void ringbuf_debugdump(RINGBUFFER *rb, const char *msg);
void ringbuf_test();

#endif
