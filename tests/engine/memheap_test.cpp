#include <base/system.h>
#include <engine/memheap.h>
#include <gtest/gtest.h>

#include <stdint.h>

TEST(Memheap, ChunksAlignmentAndRelease)
{
	MEMORY_STATS before = *mem_stats();
	MEMORY_HEAP *heap = memheap_create();
	ASSERT_TRUE(heap);
	EXPECT_EQ(mem_stats()->blocks_in_use - before.blocks_in_use, 1);

	/* two of 40000 bytes need two chunks */
	char *a = (char *)memheap_allocate(heap, 40000);
	char *b = (char *)memheap_allocate(heap, 40000);
	ASSERT_TRUE(a && b);
	EXPECT_EQ(mem_stats()->blocks_in_use - before.blocks_in_use, 2);
	memset(a, 1, 40000);
	memset(b, 2, 40000);

	/* every allocation is 8-byte aligned, odd sizes in between */
	for(unsigned size : {1u, 3u, 7u, 8u, 13u})
	{
		void *p = memheap_allocate(heap, size);
		ASSERT_TRUE(p);
		EXPECT_EQ((uintptr_t)p % 8, 0u) << size;
	}

	/* a full chunk fits a fresh chunk; more than 64 KiB adds no chunk */
	int blocks = mem_stats()->blocks_in_use;
	EXPECT_TRUE(memheap_allocate(heap, MEMHEAP_CHUNK_SIZE));
	EXPECT_EQ(mem_stats()->blocks_in_use, blocks + 1);
	EXPECT_EQ(memheap_allocate(heap, MEMHEAP_CHUNK_SIZE + 1), nullptr);
	EXPECT_EQ(memheap_allocate(heap, 0xffffffffu), nullptr);
	EXPECT_EQ(mem_stats()->blocks_in_use, blocks + 1);

	EXPECT_EQ(mem_check_imp(), 1);
	memheap_destroy(heap);
	EXPECT_EQ(mem_stats()->blocks_in_use, before.blocks_in_use);
	EXPECT_EQ(mem_stats()->bytes_in_use, before.bytes_in_use);
}
