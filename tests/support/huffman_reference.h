/* The Huffman decoder as the format reads, for the tests and the fuzz
 * target to hold the table decoder against: down the tree one bit at a
 * time, codes of up to 10 bits never tested against the bits left, longer
 * ones failing when a step past the tenth leaves no bit; missing bits read
 * as zero. */
#ifndef TESTS_SUPPORT_HUFFMAN_REFERENCE_H
#define TESTS_SUPPORT_HUFFMAN_REFERENCE_H

#include <engine/huffman.h>

inline int huffman_reference_decompress(const HUFFMAN_STATE &state, const unsigned char *src, int size, unsigned char *out, int capacity)
{
	const unsigned char *end = src + size;
	unsigned bits = 0;
	int count = 0, written = 0;
	while(1)
	{
		while(count <= 23 && src != end)
		{
			bits |= (unsigned)*src++ << count;
			count += 8;
		}
		const HUFFMAN_NODE *node = state.start_node;
		for(int steps = 1; !node->num_bits; steps++)
		{
			node = &state.nodes[node->leafs[bits & 1]];
			bits >>= 1;
			count--;
			if(!node->num_bits && steps > HUFFMAN_LUTBITS && count == 0)
				return -1;
		}
		if(node == &state.nodes[HUFFMAN_EOF_SYMBOL])
			return written;
		if(written == capacity)
			return -1;
		out[written++] = node->symbol;
	}
}

#endif
