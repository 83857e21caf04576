/* Static Huffman codec over the 256 byte values and one end symbol.
 *
 * Nothing about the code travels: both sides build the same tree from
 * freq_table at start-up. The tree construction (a stable sort, largest
 * weight first, and merging the last two entries) is therefore part of the
 * wire format; change a tie-break and old peers decode garbage.
 *
 * Codes are written first bit first from bit 0 of each byte upward. A stream
 * is the codes of its bytes, the end symbol's code, and zero bits up to the
 * next byte boundary (always at least one final byte).
 */
#ifndef ENGINE_HUFFMAN_H
#define ENGINE_HUFFMAN_H

#include <stdint.h>

enum
{
	HUFFMAN_EOF_SYMBOL = 256,
	HUFFMAN_MAX_SYMBOLS = HUFFMAN_EOF_SYMBOL + 1,
	HUFFMAN_MAX_NODES = HUFFMAN_MAX_SYMBOLS * 2 - 1,
	HUFFMAN_LUTBITS = 10,
	HUFFMAN_LUTSIZE = 1 << HUFFMAN_LUTBITS,
	HUFFMAN_LUTMASK = HUFFMAN_LUTSIZE - 1,
	HUFFMAN_NO_NODE = 0xffff,

	/* The decoder's fast table: every 11-bit window gives the whole codes
	   at its start, up to 3 symbols (never the end symbol). At 8 kB it
	   stays cached across the small packets of a server tick, where a
	   larger table with more symbols an entry loses to cache misses. */
	HUFFMAN_MULTI_BITS = 11,
	HUFFMAN_MULTI_SIZE = 1 << HUFFMAN_MULTI_BITS,
	HUFFMAN_MULTI_MASK = HUFFMAN_MULTI_SIZE - 1,
	HUFFMAN_MULTI_MAX_SYMBOLS = 3,
};

struct HUFFMAN_NODE
{
	unsigned bits;        // code of a leaf, first bit in bit 0
	unsigned num_bits;    // code length of a leaf; 0 for inner nodes
	unsigned short leafs[2];
	unsigned char symbol;
};

struct HUFFMAN_STATE
{
	HUFFMAN_NODE nodes[HUFFMAN_MAX_NODES];
	HUFFMAN_NODE *decode_lut[HUFFMAN_LUTSIZE];
	HUFFMAN_NODE *start_node;
	int num_nodes;
	/* per window: the symbols in bytes 0-2 (first in byte 0), the bits
	   they take in bits 24-27 and their count in bits 28-29 (0: the first
	   code is longer than the window) */
	uint32_t multi[HUFFMAN_MULTI_SIZE];
};

// Symbol weights both programs build their tree from (entry 256 is unused).
extern const unsigned freq_table[HUFFMAN_MAX_SYMBOLS];

void huffman_init(HUFFMAN_STATE *state, const unsigned *frequencies);
// Bytes written, or -1 when the encoding does not fit output_size.
int huffman_compress(const HUFFMAN_STATE *state, const void *input, int input_size, void *output, int output_size);
// Bytes decoded, or -1 on a broken stream or a too small output.
int huffman_decompress(const HUFFMAN_STATE *state, const void *input, int input_size, void *output, int output_size);

#endif
