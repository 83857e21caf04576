#include <engine/huffman.h>
#include <support/huffman_reference.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const HUFFMAN_STATE &shared_state()
{
	static HUFFMAN_STATE state;
	static bool built = false;
	if(!built)
	{
		huffman_init(&state, freq_table);
		built = true;
	}
	return state;
}

std::vector<unsigned char> compress(const std::vector<unsigned char> &in, int capacity = 4096)
{
	std::vector<unsigned char> out(capacity);
	int size = huffman_compress(&shared_state(), in.data(), (int)in.size(), out.data(), capacity);
	out.resize(size < 0 ? 0 : size);
	return out;
}

} // namespace

TEST(Huffman, KnownStreams)
{
	EXPECT_EQ(compress({}), (std::vector<unsigned char>{0x8a, 0x1b}));
	EXPECT_EQ(compress({0, 0, 0, 0}), (std::vector<unsigned char>{0xaf, 0xb8, 0x01}));

	unsigned char out[16];
	const unsigned char empty_stream[] = {0x8a, 0x1b};
	EXPECT_EQ(huffman_decompress(&shared_state(), empty_stream, 2, out, sizeof(out)), 0);
	const unsigned char zeros_stream[] = {0xaf, 0xb8, 0x01};
	ASSERT_EQ(huffman_decompress(&shared_state(), zeros_stream, 3, out, sizeof(out)), 4);
	for(int i = 0; i < 4; i++)
		EXPECT_EQ(out[i], 0);
}

// The codes are the wire format: any change to the tree construction or its
// tie-breaks shows up here.
TEST(Huffman, TreeShapeAndCodeFingerprint)
{
	const HUFFMAN_STATE &state = shared_state();
	EXPECT_EQ(state.num_nodes, HUFFMAN_MAX_NODES);
	EXPECT_EQ(state.start_node, &state.nodes[HUFFMAN_MAX_NODES - 1]);

	EXPECT_EQ(state.nodes[0].num_bits, 1u);
	EXPECT_EQ(state.nodes[0].bits, 1u);
	EXPECT_EQ(state.nodes[HUFFMAN_EOF_SYMBOL].num_bits, 15u);
	EXPECT_EQ(state.nodes[HUFFMAN_EOF_SYMBOL].bits, 0x1b8au);

	// the all-zero path reaches byte 128 after five bits
	const HUFFMAN_NODE *node = state.start_node;
	int depth = 0;
	while(node->num_bits == 0)
	{
		node = &state.nodes[node->leafs[0]];
		depth++;
	}
	EXPECT_EQ(node->symbol, 128);
	EXPECT_EQ(depth, 5);

	// a complete prefix code: the Kraft sum of all leaves is exactly one
	unsigned long long kraft = 0;
	unsigned min_len = 99, max_len = 0;
	unsigned fingerprint = 2166136261u;
	for(int i = 0; i < HUFFMAN_MAX_SYMBOLS; i++)
	{
		unsigned len = state.nodes[i].num_bits;
		min_len = len < min_len ? len : min_len;
		max_len = len > max_len ? len : max_len;
		kraft += 1ull << (15 - len);
		for(unsigned v : {len, state.nodes[i].bits})
			fingerprint = (fingerprint ^ v) * 16777619u;
	}
	EXPECT_EQ(kraft, 1ull << 15);
	EXPECT_EQ(min_len, 1u);
	EXPECT_EQ(max_len, 15u);
	EXPECT_EQ(fingerprint, 567362363u);
}

TEST(Huffman, CompressCapacity)
{
	std::mt19937 rng(7);
	for(int size : {0, 1, 4, 37, 500, 1040})
	{
		std::vector<unsigned char> in(size);
		for(auto &b : in)
			b = (unsigned char)(rng() % 40 == 0 ? rng() : rng() % 8);
		std::vector<unsigned char> packed = compress(in);
		ASSERT_FALSE(packed.empty());
		int fit = (int)packed.size();
		std::vector<unsigned char> out(fit);
		EXPECT_EQ(huffman_compress(&shared_state(), in.data(), size, out.data(), fit), fit) << size;
		EXPECT_EQ(out, packed);
		EXPECT_EQ(huffman_compress(&shared_state(), in.data(), size, out.data(), fit - 1), -1) << size;
	}
	unsigned char byte = 0;
	EXPECT_EQ(huffman_compress(&shared_state(), &byte, 1, &byte, 0), -1);
}

TEST(Huffman, DecompressCapacityAndZeroStream)
{
	std::vector<unsigned char> in = {1, 2, 3, 200, 0, 0, 255, 128};
	std::vector<unsigned char> packed = compress(in);
	std::vector<unsigned char> out(in.size());
	EXPECT_EQ(huffman_decompress(&shared_state(), packed.data(), (int)packed.size(), out.data(), (int)in.size()), (int)in.size());
	EXPECT_EQ(out, in);
	EXPECT_EQ(huffman_decompress(&shared_state(), packed.data(), (int)packed.size(), out.data(), (int)in.size() - 1), -1);

	// zero bits never reach the end symbol: byte 128 until the output is full
	std::vector<unsigned char> zeros(4, 0), sink(100, 0);
	EXPECT_EQ(huffman_decompress(&shared_state(), zeros.data(), 4, sink.data(), 100), -1);
	for(unsigned char b : sink)
		EXPECT_EQ(b, 128);
	EXPECT_EQ(huffman_decompress(&shared_state(), zeros.data(), 0, sink.data(), 100), -1);
}

TEST(Huffman, RandomRoundTrip)
{
	std::mt19937 rng(12345);
	for(int round = 0; round < 300; round++)
	{
		int size = (int)(rng() % 1041);
		std::vector<unsigned char> in(size);
		// alternate skewed and uniform payloads; uniform ones expand
		for(auto &b : in)
			b = (unsigned char)(round % 2 ? rng() : rng() % 16);
		std::vector<unsigned char> packed = compress(in);
		ASSERT_FALSE(packed.empty());
		std::vector<unsigned char> out(size);
		ASSERT_EQ(huffman_decompress(&shared_state(), packed.data(), (int)packed.size(), out.data(), size), size);
		ASSERT_EQ(out, in);
	}
}

/* The table decoder must agree with the tree, bit by bit, on every stream,
   broken ones too. */
TEST(Huffman, DecoderAgreesWithTheTreeOnAnyStream)
{
	const HUFFMAN_STATE &state = shared_state();
	std::mt19937 rng(4242);
	auto check = [&](const std::vector<unsigned char> &stream, int capacity) {
		std::vector<unsigned char> want(capacity + 8, 0xee), got(capacity + 8, 0xee);
		int w = huffman_reference_decompress(state, stream.data(), (int)stream.size(), want.data(), capacity);
		int g = huffman_decompress(&state, stream.data(), (int)stream.size(), got.data(), capacity);
		ASSERT_EQ(g, w) << "stream of " << stream.size() << " bytes, capacity " << capacity;
		if(w > 0)
		{
			ASSERT_TRUE(std::equal(want.begin(), want.begin() + w, got.begin()));
		}
		// nothing past the capacity is touched
		ASSERT_TRUE(std::all_of(got.begin() + capacity, got.end(), [](unsigned char b) { return b == 0xee; }));
	};
	for(int round = 0; round < 3000; round++)
	{
		// garbage, biased to zero bits (long runs of byte 128) or to ones
		// (long codes, the end symbol's neighbourhood)
		std::vector<unsigned char> stream(rng() % 48);
		const int bias = round % 3;
		for(auto &b : stream)
			b = (unsigned char)(bias == 0 ? rng() : bias == 1 ? rng() & rng() & rng() : rng() | rng() | rng());
		check(stream, (int)(rng() % 64));
		check(stream, 4096);
	}
	// valid streams cut short or given too little room at every length
	std::vector<unsigned char> in(300);
	for(auto &b : in)
		b = (unsigned char)(rng() % 5 == 0 ? rng() : rng() % 4);
	std::vector<unsigned char> packed = compress(in);
	for(size_t cut = 0; cut <= packed.size(); cut++)
	{
		std::vector<unsigned char> part(packed.begin(), packed.begin() + cut);
		check(part, 300);
		check(part, 4096);
		check(packed, (int)cut);
	}
}
