/* Bump allocator in 64 KiB chunks, released only as a whole.
 *
 * Each chunk is one guarded block: a chunk header (storage start, next free
 * position, storage end, older chunk) and 65536 bytes of storage. The heap
 * record is the first allocation of its own first chunk. Allocations are
 * 8-byte aligned.
 */
#ifndef ENGINE_MEMHEAP_H
#define ENGINE_MEMHEAP_H

enum { MEMHEAP_CHUNK_SIZE = 64 * 1024 };

struct MEMORY_HEAP;

/* Null only when the system allocator fails. */
MEMORY_HEAP *memheap_create();
void memheap_destroy(MEMORY_HEAP *heap);
/* Null for more than 64 KiB (no chunk is added for it) or when a new chunk
 * cannot be allocated. */
void *memheap_allocate(MEMORY_HEAP *heap, unsigned size);

#endif
