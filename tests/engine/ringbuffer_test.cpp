/*
 * Tests a ring of variable-sized blocks that lives inside memory the caller provides. Small fixed
 * cases pin down rounding, a full ring and the ends of the walk; a seeded random run then compares
 * the ring with a plain queue after every step. Each case runs with and without recycling where
 * that matters: a recycling ring drops its oldest blocks to make room, the other returns null.
 */
#include <base/system.h>
#include <engine/ringbuffer.h>
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

TEST(Ringbuffer, SmallRing)
{
	alignas(8) unsigned char memory[100];
	for(int flags : {0, (int)RINGBUF_FLAG_RECYCLE})
	{
		RINGBUFFER *rb = ringbuf_init(memory, sizeof(memory), flags);
		EXPECT_EQ(rb->size, 48);
		EXPECT_EQ(ringbuf_first(rb), nullptr);
		EXPECT_EQ(ringbuf_last(rb), nullptr);
		EXPECT_EQ(ringbuf_allocate(rb, 25), nullptr); /* needs 72 */
		void *a = ringbuf_allocate(rb, 1);
		ASSERT_TRUE(a);
		// The block's header lies directly before its data. One byte of data takes 48 bytes in
		// all, which is the whole ring, so the next allocation finds no room.
		EXPECT_EQ(((RINGBUFFER_ITEM *)a - 1)->size, 48);
		void *b = ringbuf_allocate(rb, 1);
		if(flags)
		{
			/* the first block was dropped to make room */
			EXPECT_EQ(b, a);
			EXPECT_EQ(ringbuf_first(rb), b);
		}
		else
			EXPECT_EQ(b, nullptr);
		/* a ring filled exactly still walks from oldest to newest */
		EXPECT_EQ(ringbuf_last(rb), ringbuf_first(rb));
		EXPECT_EQ(ringbuf_prev(rb, ringbuf_first(rb)), nullptr);
		EXPECT_EQ(ringbuf_next(rb, ringbuf_first(rb)), nullptr);
		EXPECT_EQ(ringbuf_check(rb), nullptr);
		EXPECT_EQ(ringbuf_popfirst(rb), 1);
		EXPECT_EQ(ringbuf_popfirst(rb), 0);
		EXPECT_EQ(ringbuf_first(rb), nullptr);
	}
}

TEST(Ringbuffer, WalkOrder)
{
	alignas(8) unsigned char memory[1000];
	RINGBUFFER *rb = ringbuf_init(memory, sizeof(memory), 0);
	void *a = ringbuf_allocate(rb, 10);
	void *b = ringbuf_allocate(rb, 30);
	EXPECT_EQ(ringbuf_first(rb), a);
	EXPECT_EQ(ringbuf_next(rb, a), b);
	EXPECT_EQ(ringbuf_next(rb, b), nullptr);
	EXPECT_EQ(ringbuf_last(rb), b);
	EXPECT_EQ(ringbuf_prev(rb, b), a);
	EXPECT_EQ(ringbuf_prev(rb, a), nullptr);
	EXPECT_EQ(ringbuf_allocate(rb, -1), nullptr);
	// Adding a header to this size no longer fits an int, so it has to be refused before the sum
	// can wrap to a small number.
	EXPECT_EQ(ringbuf_allocate(rb, 0x7fffffff), nullptr);
}

/* The ring against a queue model: random sizes, allocations and pops, with
 * and without recycling; every step checks the invariants, the walk in both
 * directions and that no block's bytes were touched by another. */
TEST(Ringbuffer, RandomisedSoak)
{
	// The fixed seed repeats the same sequence, so the round and step in a failure message lead
	// back to the same state.
	std::mt19937 rng(12345);
	// 64-bit elements give the ring 8-byte alignment. The 264 elements hold 2112 bytes, and the
	// largest memory_size is 72 + 1999 = 2071.
	std::vector<uint64_t> storage(2048 / 8 + 8);
	for(int round = 0; round < 300; round++)
	{
		int memory_size = 48 + 24 + (int)(rng() % 2000);
		int flags = round % 2 ? RINGBUF_FLAG_RECYCLE : 0;
		RINGBUFFER *rb = ringbuf_init(storage.data(), memory_size, flags);
		int max_data = rb->size - (int)sizeof(RINGBUFFER_ITEM);
		// Sizes run from 0 to at most max_data + 39, so some requests are larger than the ring can
		// ever hold.
		int size_limit = 1 + (int)(rng() % (max_data + 40));
		struct BLOCK
		{
			unsigned char *data;
			int size;
			unsigned char fill;
		};
		std::deque<BLOCK> model;
		unsigned char next_fill = 1;

		for(int step = 0; step < 400; step++)
		{
			if(rng() % 3 == 0)
			{
				int popped = ringbuf_popfirst(rb);
				ASSERT_EQ(popped, model.empty() ? 0 : 1);
				if(!model.empty())
					model.pop_front();
			}
			else
			{
				int size = (int)(rng() % size_limit);
				unsigned char *p = (unsigned char *)ringbuf_allocate(rb, size);
				if(flags && size <= max_data)
				{
					ASSERT_TRUE(p) << "a recycling ring always makes room";
				}
				if(size > max_data)
				{
					ASSERT_EQ(p, nullptr);
				}
				if(p)
				{
					ASSERT_GE(p, (unsigned char *)rb->memory);
					ASSERT_LE(p + size, (unsigned char *)rb->memory + rb->size);
					/* recycling dropped the oldest blocks */
					size_t kept = 0;
					void *it = ringbuf_first(rb);
					// The ring does not report how many blocks it dropped, so the blocks older
					// than the new one are counted. The bound on kept ends the walk if broken
					// links form a circle.
					for(; it && it != p && kept <= model.size(); it = ringbuf_next(rb, it))
						kept++;
					ASSERT_EQ(it, p) << "the new block is the newest";
					ASSERT_LE(kept, model.size());
					while(model.size() > kept)
						model.pop_front();
					memset(p, next_fill, size);
					model.push_back({p, size, next_fill});
					// Fills run from 1 to 255 and start over, so blocks allocated one after
					// another differ and a stray write shows up.
					next_fill = next_fill == 255 ? 1 : next_fill + 1;
				}
			}

			ASSERT_EQ(ringbuf_check(rb), nullptr) << "round " << round << " step " << step;
			std::vector<unsigned char *> forward, backward;
			for(void *it = ringbuf_first(rb); it && forward.size() <= model.size(); it = ringbuf_next(rb, it))
				forward.push_back((unsigned char *)it);
			// This walk goes from newest to oldest; inserting at the front gives the same order as
			// the model.
			for(void *it = ringbuf_last(rb); it && backward.size() <= model.size(); it = ringbuf_prev(rb, it))
				backward.insert(backward.begin(), (unsigned char *)it);
			std::vector<unsigned char *> expected;
			for(const BLOCK &b : model)
			{
				expected.push_back(b.data);
				for(int i = 0; i < b.size; i++)
					ASSERT_EQ(b.data[i], b.fill) << "round " << round << " step " << step << " block " << (void *)b.data << " size " << b.size;
			}
			ASSERT_EQ(forward, expected) << "round " << round << " step " << step;
			ASSERT_EQ(backward, expected) << "round " << round << " step " << step;
		}
	}
}

TEST(Ringbuffer, SelfTest)
{
	ringbuf_test();
}
