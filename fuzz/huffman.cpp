// Decoder of hostile Huffman streams (packet payloads, demo chunks), held
// against the decoder that walks the tree bit by bit, and a round trip of
// the same bytes through the encoder.
#include <engine/huffman.h>
#include <support/huffman_reference.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <base/system.h>

static HUFFMAN_STATE state;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool built = false;
	if(!built)
	{
		huffman_init(&state, freq_table);
		built = true;
	}
	if(size > 4096)
		return 0;

	// the first byte picks the output capacity so short outputs are covered
	unsigned char out[4096];
	int capacity = size ? (int)(data[0] % 2 ? sizeof(out) : data[0] * 4) : 0;
	int decoded = huffman_decompress(&state, data, (int)size, out, capacity);
	dbg_assert(decoded >= -1 && decoded <= capacity, "decoded size out of range");
	unsigned char walked[4096];
	int walked_size = huffman_reference_decompress(state, data, (int)size, walked, capacity);
	dbg_assert(walked_size == decoded && (decoded <= 0 || memcmp(walked, out, (size_t)decoded) == 0),
		"the table decoder differs from the tree");

	unsigned char packed[8192];
	int packed_size = huffman_compress(&state, data, (int)size, packed, sizeof(packed));
	dbg_assert(packed_size > 0, "encoding failed");
	unsigned char back[4096];
	int back_size = huffman_decompress(&state, packed, packed_size, back, sizeof(back));
	dbg_assert(back_size == (int)size && memcmp(back, data, size) == 0, "round trip mismatch");
	return 0;
}
