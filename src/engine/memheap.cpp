/*
 * Serves allocations by moving a pointer through the newest chunk and adds another chunk when a
 * request does not fit. The chunks form a list from newest to oldest, which destruction walks to
 * free them all.
 */
#include "memheap.h"

#include <base/system.h>

#include <stdint.h>

struct MEMHEAP_CHUNK
{
	unsigned char *memory;
	unsigned char *current;
	unsigned char *end;
	MEMHEAP_CHUNK *next; /* the older chunk */
};

struct MEMORY_HEAP
{
	MEMHEAP_CHUNK *current;
};

enum { MEMHEAP_ALIGNMENT = 8 };

static MEMHEAP_CHUNK *memheap_newchunk()
{
	unsigned char *block = (unsigned char *)mem_alloc(sizeof(MEMHEAP_CHUNK) + MEMHEAP_CHUNK_SIZE, MEMHEAP_ALIGNMENT);
	if(!block)
		return nullptr;
	MEMHEAP_CHUNK *chunk = (MEMHEAP_CHUNK *)block;
	chunk->memory = block + sizeof(MEMHEAP_CHUNK);
	chunk->current = chunk->memory;
	chunk->end = chunk->memory + MEMHEAP_CHUNK_SIZE;
	chunk->next = nullptr;
	return chunk;
}

static void *memheap_allocate_from_chunk(MEMHEAP_CHUNK *chunk, unsigned size)
{
	// Rounds up to the next multiple of 8: an address ending in 0x05 becomes 0x08, one ending in
	// 0x08 stays.
	uintptr_t pos = ((uintptr_t)chunk->current + (MEMHEAP_ALIGNMENT - 1)) & ~(uintptr_t)(MEMHEAP_ALIGNMENT - 1);
	// Comparing size with the space left, not pos + size with the end, avoids an overflow.
	if(pos > (uintptr_t)chunk->end || size > (uintptr_t)chunk->end - pos)
		return nullptr;
	chunk->current = (unsigned char *)(pos + size);
	return (void *)pos;
}

MEMORY_HEAP *memheap_create()
{
	MEMHEAP_CHUNK *chunk = memheap_newchunk();
	if(!chunk)
		return nullptr;
	// Cannot fail, as the chunk is still empty.
	MEMORY_HEAP *heap = (MEMORY_HEAP *)memheap_allocate_from_chunk(chunk, sizeof(MEMORY_HEAP));
	heap->current = chunk;
	return heap;
}

void memheap_destroy(MEMORY_HEAP *heap)
{
	/* The heap record lives in the oldest chunk, freed last. */
	MEMHEAP_CHUNK *chunk = heap->current;
	while(chunk)
	{
		MEMHEAP_CHUNK *next = chunk->next;
		mem_free(chunk);
		chunk = next;
	}
}

void *memheap_allocate(MEMORY_HEAP *heap, unsigned size)
{
	if(size > MEMHEAP_CHUNK_SIZE)
		return nullptr;
	void *block = memheap_allocate_from_chunk(heap->current, size);
	if(block)
		return block;
	// Space left over in the older chunk is not used again.
	MEMHEAP_CHUNK *chunk = memheap_newchunk();
	if(!chunk)
		return nullptr;
	chunk->next = heap->current;
	heap->current = chunk;
	return memheap_allocate_from_chunk(chunk, size);
}
