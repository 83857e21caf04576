/*
 * Checks the packed integer format from both sides: fixed values against their exact bytes, then
 * packing and unpacking against each other on seeded random values and on input that is cut off.
 * The array functions come last; they take the size of the int side in bytes and report a failed
 * unpack as -1.
 */
#include <engine/compression.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct VINT_CASE
{
	int value;
	std::vector<unsigned char> bytes;
};

// The first byte holds a continue bit (0x80), a sign bit (0x40) and the low six bits; later bytes
// add seven bits each. Negative values are stored inverted, so -65 becomes 64: its low six bits
// are 0, which with both flags gives 0xC0, and the remaining 1 gives 0x01.
const VINT_CASE vint_cases[] = {
	{0, {0x00}},
	{63, {0x3F}},
	{64, {0x80, 0x01}},
	{-1, {0x40}},
	{-64, {0x7F}},
	{-65, {0xC0, 0x01}},
	{2147483647, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
	{-2147483647 - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
};

TEST(Vint, PacksTheDocumentedBytes)
{
	for(const VINT_CASE &c : vint_cases)
	{
		unsigned char buffer[VINT_MAX_SIZE + 1];
		const int size = (int)(vint_pack(buffer, c.value) - buffer);
		EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + size), c.bytes) << c.value;
		EXPECT_EQ(vint_size(c.value), size);

		int back = 12345;
		EXPECT_EQ(vint_unpack(buffer, buffer + size, &back), buffer + size);
		EXPECT_EQ(back, c.value);
	}
}

TEST(Vint, RoundTripsRandomValues)
{
	std::mt19937 rng(7);
	for(int i = 0; i < 20000; i++)
	{
		/* Spread the magnitudes so every byte count is exercised. */
		const int value = (int)(rng() >> (rng() % 32));
		const int signed_value = (rng() & 1) ? value : -value;
		unsigned char buffer[VINT_MAX_SIZE];
		unsigned char *end = vint_pack(buffer, signed_value);
		int back;
		ASSERT_EQ(vint_unpack(buffer, end, &back), end);
		ASSERT_EQ(back, signed_value);
	}
}

TEST(Vint, NeverReadsPastTheEnd)
{
	const unsigned char data[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
	// Each cut, the empty input included, comes before the int is complete, so the output is set
	// to 0 and does not keep 99.
	for(int size = 0; size < 5; size++)
	{
		int value = 99;
		EXPECT_EQ(vint_unpack(data, data + size, &value), nullptr) << size;
		EXPECT_EQ(value, 0);
	}
	/* A fifth byte with its top bit set ends the int anyway. */
	const unsigned char long_int[] = {0x80, 0x80, 0x80, 0x80, 0xFF, 0x00};
	int value;
	EXPECT_EQ(vint_unpack(long_int, long_int + 6, &value), long_int + 5);
}

TEST(Intpack, CompressIgnoresTrailingBytes)
{
	const int ints[3] = {1, -1, 1000};
	unsigned char packed[16];
	// Ten bytes hold two whole ints, so 1000 is left out.
	EXPECT_EQ(intpack_compress(ints, 10, packed), 2);
	EXPECT_EQ(packed[0], 0x01);
	EXPECT_EQ(packed[1], 0x40);
}

TEST(Intpack, RoundTripAndFailures)
{
	const int ints[] = {0, 63, 64, -65, 2147483647, -2147483647 - 1, 77};
	unsigned char packed[sizeof(ints) / 4 * VINT_MAX_SIZE];
	const int packed_size = intpack_compress(ints, sizeof(ints), packed);
	EXPECT_LE(packed_size, intpack_max_size(sizeof(ints)));

	int back[7];
	EXPECT_EQ(intpack_decompress(packed, packed_size, back, sizeof(back)), (int)sizeof(ints));
	for(int i = 0; i < 7; i++)
		EXPECT_EQ(back[i], ints[i]);

	/* One int too many for the capacity, and a cut-off last int. */
	EXPECT_EQ(intpack_decompress(packed, packed_size, back, sizeof(back) - 4), -1);
	// 77 packs to 0x8D 0x01; without the last byte, the continue bit in 0x8D has nothing to follow
	// it.
	EXPECT_EQ(intpack_decompress(packed, packed_size - 1, back, sizeof(back)), -1);
	EXPECT_EQ(intpack_decompress(packed, 0, back, sizeof(back)), 0);
}

} // namespace
