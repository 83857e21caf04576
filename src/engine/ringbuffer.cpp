/*
 * Keeps variable-size blocks in the caller's memory as a queue: new ones are placed from produce
 * on, and the oldest is removed at consume. Each block starts with a header, and the blocks tile
 * the area in address order, while a step past either end wraps around. Free neighbours are merged
 * so their space can be reused. A free block at consume means the ring is empty. Callers hold
 * pointers just behind the header, and ringbuf_prev and ringbuf_next step back over it.
 */
#include "ringbuffer.h"

#include <base/system.h>

static int ringbuf_round_up(int size) { return ((size + RINGBUF_ALIGNMENT - 1) / RINGBUF_ALIGNMENT) * RINGBUF_ALIGNMENT; }

static RINGBUFFER_ITEM *ringbuf_nextblock(RINGBUFFER *rb, RINGBUFFER_ITEM *item) { return item->next ? item->next : rb->first; }
static RINGBUFFER_ITEM *ringbuf_prevblock(RINGBUFFER *rb, RINGBUFFER_ITEM *item) { return item->prev ? item->prev : rb->last; }

/* Joins a free block into a free block before it; returns the block that
 * remains. */
static RINGBUFFER_ITEM *ringbuf_merge_back(RINGBUFFER *rb, RINGBUFFER_ITEM *item)
{
	// Takes the plain prev link, not the wrapping one: the last and the first block are not
	// adjacent in memory and can't be joined.
	RINGBUFFER_ITEM *prev = item->prev;
	if(!item->free || !prev || !prev->free)
		return item;
	prev->size += item->size;
	prev->next = item->next;
	if(item->next)
		item->next->prev = prev;
	else
		rb->last = prev;
	// The joined header now lies inside prev's space, so produce and consume must not keep
	// pointing at it.
	if(rb->produce == item)
		rb->produce = prev;
	if(rb->consume == item)
		rb->consume = prev;
	return prev;
}

RINGBUFFER *ringbuf_init(void *memory, int size, int flags)
{
	dbg_assert(((uintptr_t)memory % sizeof(void *)) == 0, "ring memory must be pointer-aligned");
	dbg_assert(size >= (int)sizeof(RINGBUFFER) + RINGBUF_ALIGNMENT, "ring memory too small");
	mem_zero(memory, size);
	RINGBUFFER *rb = (RINGBUFFER *)memory;
	rb->memory = rb + 1;
	rb->size = ((size - (int)sizeof(RINGBUFFER)) / RINGBUF_ALIGNMENT) * RINGBUF_ALIGNMENT;
	rb->flags = flags;
	RINGBUFFER_ITEM *item = (RINGBUFFER_ITEM *)rb->memory;
	item->prev = nullptr;
	item->next = nullptr;
	item->free = 1;
	item->size = rb->size;
	rb->first = rb->last = rb->produce = rb->consume = item;
	return rb;
}

void *ringbuf_allocate(RINGBUFFER *rb, int size)
{
	// Tested before the header size is added, so that a huge size can't overflow the sum below.
	if(size < 0 || size > rb->size)
		return nullptr;
	int wanted = ringbuf_round_up(size + (int)sizeof(RINGBUFFER_ITEM));
	if(wanted > rb->size)
		return nullptr;

	RINGBUFFER_ITEM *block;
	for(;;)
	{
		// Tries produce first, then the start of the area: a tail too small for the block stays
		// behind as a free gap. With RINGBUF_FLAG_RECYCLE the oldest blocks are popped until the
		// new one fits, and a pop that finds nothing ends the loop.
		block = nullptr;
		if(rb->produce->free && rb->produce->size >= wanted)
			block = rb->produce;
		else if(rb->first->free && rb->first->size >= wanted)
			block = rb->first;
		if(block)
			break;
		if(!(rb->flags & RINGBUF_FLAG_RECYCLE) || !ringbuf_popfirst(rb))
			return nullptr;
	}

	if(block->size > wanted)
	{
		RINGBUFFER_ITEM *rest = (RINGBUFFER_ITEM *)((char *)block + wanted);
		rest->prev = block;
		rest->next = block->next;
		if(rest->next)
			rest->next->prev = rest;
		else
			rb->last = rest;
		rest->free = 1;
		rest->size = block->size - wanted;
		block->next = rest;
		block->size = wanted;
	}

	// This may be a used block: in a full ring produce equals consume, and the free flag there
	// tells full from empty.
	rb->produce = ringbuf_nextblock(rb, block);
	block->free = 0;
	return block + 1;
}

int ringbuf_popfirst(RINGBUFFER *rb)
{
	if(rb->consume->free)
		return 0;
	rb->consume->free = 1;
	// May move consume back to the block before it, so the step below starts from the merged
	// block.
	ringbuf_merge_back(rb, rb->consume);

	rb->consume = ringbuf_nextblock(rb, rb->consume);
	// Skips a free gap at the end of the area but stops at produce. Say A is already popped, B is
	// the only used block and C is the free space behind it: B joins A, consume reaches C, and C
	// then joins A, leaving one free block.
	while(rb->consume->free && rb->consume != rb->produce)
	{
		ringbuf_merge_back(rb, rb->consume);
		rb->consume = ringbuf_nextblock(rb, rb->consume);
	}
	ringbuf_merge_back(rb, rb->consume);
	return 1;
}

void *ringbuf_first(RINGBUFFER *rb)
{
	if(rb->consume->free)
		return nullptr;
	return rb->consume + 1;
}

/* The newest block is the nearest used one before produce. When the ring
 * is exactly full, produce is the oldest block itself, so the walk starts
 * at the block before it rather than at produce. */
void *ringbuf_last(RINGBUFFER *rb)
{
	if(rb->consume->free)
		return nullptr;
	RINGBUFFER_ITEM *item = ringbuf_prevblock(rb, rb->produce);
	// Ends at consume at the latest, which the check above found in use.
	while(item->free)
		item = ringbuf_prevblock(rb, item);
	return item + 1;
}

void *ringbuf_prev(RINGBUFFER *rb, void *current)
{
	RINGBUFFER_ITEM *item = (RINGBUFFER_ITEM *)current - 1;
	/* Nothing is older than consume. */
	while(item != rb->consume)
	{
		item = ringbuf_prevblock(rb, item);
		if(item == rb->produce && item->free)
			return nullptr;
		if(!item->free)
			return item + 1;
	}
	return nullptr;
}

void *ringbuf_next(RINGBUFFER *rb, void *current)
{
	RINGBUFFER_ITEM *item = (RINGBUFFER_ITEM *)current - 1;
	for(;;)
	{
		// Steps before comparing with produce, so in a full ring, where produce is the oldest
		// block, a walk from ringbuf_first still covers every block.
		item = ringbuf_nextblock(rb, item);
		if(item == rb->produce)
			return nullptr;
		if(!item->free)
			return item + 1;
	}
}

void ringbuf_debugdump(RINGBUFFER *rb, const char *msg)
{
	dbg_msg("ringbuf", "-- dumping --");
	for(RINGBUFFER_ITEM *item = rb->first; item; item = item->next)
	{
		char flags[4] = "   ";
		if(item->free)
			flags[0] = 'F';
		if(item == rb->consume)
			flags[1] = '>';
		if(item == rb->produce)
			flags[2] = '<';
		dbg_msg("ringbuf", "%s %d", flags, item->size);
	}
	dbg_msg("ringbuf", "--  --");
	if(msg)
		dbg_assert(0, msg);
}

const char *ringbuf_check(RINGBUFFER *rb)
{
	int num_free = 0;
	int total = 0;
	int found_produce = 0;
	int found_consume = 0;
	char *expected = (char *)rb->memory;
	if(rb->first != rb->memory || rb->first->prev)
		return "first isn't first";
	for(RINGBUFFER_ITEM *item = rb->first; item; item = item->next)
	{
		if((char *)item != expected)
			return "blocks don't tile the area";
		// A size of at least one unit moves expected forward each time, so even a list that loops
		// back ends at the tiling check above.
		if(item->size < RINGBUF_ALIGNMENT || item->size % RINGBUF_ALIGNMENT || total + item->size > rb->size)
			return "bad block size";
		if(item->next && item->next->prev != item)
			return "prev pointers doesn't match";
		if(item->prev && item->prev->next != item)
			return "next pointers doesn't match";
		if(!item->next && rb->last != item)
			return "last isn't last";
		if(item->free)
		{
			num_free++;
			if(item->next && item->next->free)
				return "two free chunks next to each other";
		}
		found_produce |= item == rb->produce;
		found_consume |= item == rb->consume;
		total += item->size;
		expected += item->size;
	}
	// Two can be in order: the space behind the newest block, and either popped space at the front
	// or a gap left at the end.
	if(num_free > 2)
		return "too many free chunks";
	if(total != rb->size)
		return "blocks don't tile the area";
	if(!found_consume)
		return "consume pointer isn't pointing at a valid block";
	if(!found_produce)
		return "produce pointer isn't pointing at a valid block";
	return nullptr;
}

void ringbuf_validate(RINGBUFFER *rb)
{
	const char *error = ringbuf_check(rb);
	if(error)
		ringbuf_debugdump(rb, error);
}

static int ringbuf_count(RINGBUFFER *rb)
{
	int count = 0;
	for(void *item = ringbuf_first(rb); item; item = ringbuf_next(rb, item))
		count++;
	return count;
}

static int ringbuf_count_backwards(RINGBUFFER *rb)
{
	int count = 0;
	for(void *item = ringbuf_last(rb); item; item = ringbuf_prev(rb, item))
		count++;
	return count;
}

void ringbuf_test()
{
	/* 8-byte aligned storage for the largest ring */
	uint64_t buffer[(sizeof(RINGBUFFER) + 255 + 7) / 8];
	for(int ring_size = 100; ring_size < 256; ring_size++)
	{
		if(ring_size % 10 == 0)
			dbg_msg("ringbuf", "testing at %d", ring_size);
		int memory_size = (int)sizeof(RINGBUFFER) + ring_size;
		for(int block_size = 1; block_size < 256; block_size++)
		{
			// Without the recycle flag a full ring refuses the block; recycling would drop blocks
			// that count doesn't see.
			RINGBUFFER *rb = ringbuf_init(buffer, memory_size, 0);
			int count = 0;
			/* fill, then keep popping one and adding one */
			for(int step = 0; step < 20; step++)
			{
				// When the block is too big for the ring, both calls fail and count stays 0.
				if(ringbuf_allocate(rb, block_size))
					count++;
				else if(ringbuf_popfirst(rb))
					count--;
				ringbuf_validate(rb);
				int forwards = ringbuf_count(rb);
				int backwards = ringbuf_count_backwards(rb);
				if(forwards != count || backwards != count)
					dbg_msg("ringbuf", "popping error %d %d", forwards, backwards);
				dbg_assert(forwards == count && backwards == count, "ring block count mismatch");
			}
		}
	}
}
