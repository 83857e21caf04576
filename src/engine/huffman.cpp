#include "huffman.h"

#include <base/system.h>

#include <string.h>

const unsigned freq_table[HUFFMAN_MAX_SYMBOLS] = {
	1u << 30, 4545, 2657, 431, 1950, 919, 444, 482, 2244, 617, 838, 542, 715, 1814, 304, 240,
	754, 212, 647, 186, 283, 131, 146, 166, 543, 164, 167, 136, 179, 859, 363, 113,
	157, 154, 204, 108, 137, 180, 202, 176, 872, 404, 168, 134, 151, 111, 113, 109,
	120, 126, 129, 100, 41, 20, 16, 22, 18, 18, 17, 19, 16, 37, 13, 21,
	362, 166, 99, 78, 95, 88, 81, 70, 83, 284, 91, 187, 77, 68, 52, 68,
	59, 66, 61, 638, 71, 157, 50, 46, 69, 43, 11, 24, 13, 19, 10, 12,
	12, 20, 14, 9, 20, 20, 10, 10, 15, 15, 12, 12, 7, 19, 15, 14,
	13, 18, 35, 19, 17, 14, 8, 5, 15, 17, 9, 15, 14, 18, 8, 10,
	2173, 134, 157, 68, 188, 60, 170, 60, 194, 62, 175, 71, 148, 67, 167, 78,
	211, 67, 156, 69, 1674, 90, 174, 53, 147, 89, 181, 51, 174, 63, 163, 80,
	167, 94, 128, 122, 223, 153, 218, 77, 200, 110, 190, 73, 174, 69, 145, 66,
	277, 143, 141, 60, 136, 53, 180, 57, 142, 57, 158, 61, 166, 112, 152, 92,
	26, 22, 21, 28, 20, 26, 30, 21, 32, 27, 20, 17, 23, 21, 30, 22,
	22, 21, 27, 25, 17, 27, 23, 18, 39, 26, 15, 21, 12, 18, 18, 27,
	20, 18, 15, 19, 11, 17, 33, 12, 18, 15, 19, 18, 16, 26, 17, 18,
	9, 10, 25, 22, 22, 17, 20, 16, 6, 16, 15, 20, 14, 18, 24, 335,
	1517,
};

struct HUFFMAN_CONSTRUCT_NODE
{
	unsigned short node_id;
	int frequency;
};

// Equal weights are never swapped: the resulting order is the wire format.
static void bubblesort(HUFFMAN_CONSTRUCT_NODE **list, int size)
{
	int changed = 1;
	while(changed)
	{
		changed = 0;
		for(int i = 0; i < size - 1; i++)
		{
			if(list[i]->frequency < list[i + 1]->frequency)
			{
				HUFFMAN_CONSTRUCT_NODE *temp = list[i];
				list[i] = list[i + 1];
				list[i + 1] = temp;
				changed = 1;
			}
		}
		size--;
	}
}

static void huffman_setbits_r(HUFFMAN_STATE *state, HUFFMAN_NODE *node, unsigned bits, unsigned depth)
{
	if(node->leafs[1] != HUFFMAN_NO_NODE)
		huffman_setbits_r(state, &state->nodes[node->leafs[1]], bits | (1u << depth), depth + 1);
	if(node->leafs[0] != HUFFMAN_NO_NODE)
		huffman_setbits_r(state, &state->nodes[node->leafs[0]], bits, depth + 1);
	if(node->num_bits)
	{
		node->bits = bits;
		node->num_bits = depth;
	}
}

static void huffman_construct_tree(HUFFMAN_STATE *state, const unsigned *frequencies)
{
	HUFFMAN_CONSTRUCT_NODE nodes_left_storage[HUFFMAN_MAX_SYMBOLS];
	HUFFMAN_CONSTRUCT_NODE *nodes_left[HUFFMAN_MAX_SYMBOLS];
	int num_nodes_left = HUFFMAN_MAX_SYMBOLS;

	for(int i = 0; i < HUFFMAN_MAX_SYMBOLS; i++)
	{
		HUFFMAN_NODE *leaf = &state->nodes[i];
		leaf->num_bits = 0xffffffffu;
		leaf->symbol = (unsigned char)i;
		leaf->leafs[0] = HUFFMAN_NO_NODE;
		leaf->leafs[1] = HUFFMAN_NO_NODE;

		nodes_left_storage[i].node_id = (unsigned short)i;
		// the end symbol occurs once per stream whatever the table says
		nodes_left_storage[i].frequency = i == HUFFMAN_EOF_SYMBOL ? 1 : (int)frequencies[i];
		nodes_left[i] = &nodes_left_storage[i];
	}
	state->num_nodes = HUFFMAN_MAX_SYMBOLS;

	while(num_nodes_left > 1)
	{
		bubblesort(nodes_left, num_nodes_left);

		HUFFMAN_NODE *node = &state->nodes[state->num_nodes];
		node->num_bits = 0;
		node->leafs[0] = nodes_left[num_nodes_left - 1]->node_id;
		node->leafs[1] = nodes_left[num_nodes_left - 2]->node_id;
		nodes_left[num_nodes_left - 2]->node_id = (unsigned short)state->num_nodes;
		nodes_left[num_nodes_left - 2]->frequency =
			nodes_left[num_nodes_left - 1]->frequency + nodes_left[num_nodes_left - 2]->frequency;
		state->num_nodes++;
		num_nodes_left--;
	}

	state->start_node = &state->nodes[state->num_nodes - 1];
	huffman_setbits_r(state, state->start_node, 0, 0);
}

/* Eight stream bytes as one little-endian word, first byte lowest, as the
   codes run; a memcpy of a constant size compiles to one unaligned move. */
static inline uint64_t load64(const unsigned char *p)
{
	uint64_t v;
	memcpy(&v, p, 8);
	return v;
}

static inline void store64(unsigned char *p, uint64_t v) { memcpy(p, &v, 8); }

/* Decodes the codes at the start of each window as far as they are whole,
   stopping before the end symbol, which the slow path handles. */
static void huffman_build_multi(HUFFMAN_STATE *state)
{
	for(unsigned window = 0; window < HUFFMAN_MULTI_SIZE; window++)
	{
		uint32_t entry = 0;
		unsigned used = 0, count = 0;
		while(count < HUFFMAN_MULTI_MAX_SYMBOLS)
		{
			const HUFFMAN_NODE *node = state->start_node;
			unsigned depth = used;
			while(!node->num_bits && depth < HUFFMAN_MULTI_BITS)
				node = &state->nodes[node->leafs[(window >> depth++) & 1]];
			if(!node->num_bits || node == &state->nodes[HUFFMAN_EOF_SYMBOL])
				break;
			entry |= (uint32_t)node->symbol << (8 * count);
			count++;
			used = depth;
		}
		state->multi[window] = entry | used << 24 | count << 28;
	}
}

void huffman_init(HUFFMAN_STATE *state, const unsigned *frequencies)
{
	mem_zero(state, sizeof(*state));
	huffman_construct_tree(state, frequencies);

	// every code of up to 10 bits resolves in one lookup; longer ones continue
	// from the inner node reached after ten steps
	for(int i = 0; i < HUFFMAN_LUTSIZE; i++)
	{
		unsigned bits = (unsigned)i;
		HUFFMAN_NODE *node = state->start_node;
		for(int k = 0; k < HUFFMAN_LUTBITS; k++)
		{
			node = &state->nodes[node->leafs[bits & 1]];
			bits >>= 1;
			if(node->num_bits)
				break;
		}
		state->decode_lut[i] = node;
	}
	huffman_build_multi(state);
}

/* Writes the whole bytes of the accumulator: eight at a time while the
   output has room for that, near its end byte by byte, so that an encoding
   one byte too long fails. False when the output is full. */
static inline bool huffman_flush(uint64_t *bits, unsigned *bitcount, unsigned char **dst, const unsigned char *dst_end)
{
	if(dst_end - *dst > 8)
	{
		store64(*dst, *bits);
		const unsigned bytes = *bitcount >> 3;
		*dst += bytes;
		*bits >>= 8 * bytes;
		*bitcount -= 8 * bytes;
		return true;
	}
	while(*bitcount >= 8)
	{
		*(*dst)++ = (unsigned char)(*bits & 0xff);
		// the final byte always needs a place
		if(*dst == dst_end)
			return false;
		*bits >>= 8;
		*bitcount -= 8;
	}
	return true;
}

int huffman_compress(const HUFFMAN_STATE *state, const void *input, int input_size, void *output, int output_size)
{
	if(input_size < 0 || output_size < 1)
		return -1;

	const unsigned char *src = (const unsigned char *)input;
	const unsigned char *src_end = src + input_size;
	unsigned char *dst = (unsigned char *)output;
	const unsigned char *dst_end = dst + output_size;
	uint64_t bits = 0;
	unsigned bitcount = 0;

	// codes are at most 15 bits: below 48 pending bits the next one fits
	for(; src != src_end; src++)
	{
		const HUFFMAN_NODE *node = &state->nodes[*src];
		bits |= (uint64_t)node->bits << bitcount;
		bitcount += node->num_bits;
		if(bitcount >= 48 && !huffman_flush(&bits, &bitcount, &dst, dst_end))
			return -1;
	}
	const HUFFMAN_NODE *eof = &state->nodes[HUFFMAN_EOF_SYMBOL];
	bits |= (uint64_t)eof->bits << bitcount;
	bitcount += eof->num_bits;
	if(!huffman_flush(&bits, &bitcount, &dst, dst_end))
		return -1;

	*dst++ = (unsigned char)bits;
	return (int)(dst - (unsigned char *)output);
}

/* One symbol from the accumulator: a lookup for codes of up to 10 bits,
   then a walk bit by bit; null when the walk runs out of input. */
static const HUFFMAN_NODE *huffman_decode_one(const HUFFMAN_STATE *state, uint64_t *bits, int *bitcount)
{
	const HUFFMAN_NODE *node = state->decode_lut[*bits & HUFFMAN_LUTMASK];
	if(node->num_bits)
	{
		*bits >>= node->num_bits;
		*bitcount -= (int)node->num_bits;
		return node;
	}
	*bits >>= HUFFMAN_LUTBITS;
	*bitcount -= HUFFMAN_LUTBITS;
	while(1)
	{
		node = &state->nodes[node->leafs[*bits & 1]];
		*bits >>= 1;
		(*bitcount)--;
		if(node->num_bits)
			return node;
		if(*bitcount == 0)
			return nullptr;
	}
}

int huffman_decompress(const HUFFMAN_STATE *state, const void *input, int input_size, void *output, int output_size)
{
	if(input_size < 0 || output_size < 0)
		return -1;

	const unsigned char *src = (const unsigned char *)input;
	const unsigned char *src_end = src + input_size;
	unsigned char *dst = (unsigned char *)output;
	unsigned char *dst_end = dst + output_size;
	const HUFFMAN_NODE *eof = &state->nodes[HUFFMAN_EOF_SYMBOL];
	uint64_t bits = 0;
	int bitcount = 0;

	while(1)
	{
		// once the input is used up the missing bits read as zero and the
		// count may go negative; a cut-off stream then ends at a full output
		if(bitcount <= 56)
		{
			if(src_end - src >= 8)
			{
				bits |= load64(src) << bitcount;
				const int bytes = (64 - bitcount) >> 3;
				src += bytes;
				bitcount += 8 * bytes;
			}
			else
			{
				while(bitcount <= 56 && src != src_end)
				{
					bits |= (uint64_t)*src++ << bitcount;
					bitcount += 8;
				}
			}
		}

		// the whole codes of the next 11 bits at once, when they are real
		// input and the output has room for all of them
		const uint32_t entry = state->multi[bits & HUFFMAN_MULTI_MASK];
		const int count = (int)(entry >> 28);
		const int used = (int)(entry >> 24) & 0xf;
		if(count && used <= bitcount && dst_end - dst >= 4)
		{
			memcpy(dst, &entry, 4);
			dst += count;
			bits >>= used;
			bitcount -= used;
			continue;
		}
		// every stream ends in the 15-bit end code: spare it the walk
		if((int)eof->num_bits <= bitcount && (bits & ((1u << eof->num_bits) - 1)) == eof->bits)
			return (int)(dst - (unsigned char *)output);

		const HUFFMAN_NODE *node = huffman_decode_one(state, &bits, &bitcount);
		if(!node)
			return -1;
		if(node == eof)
			return (int)(dst - (unsigned char *)output);
		if(dst == dst_end)
			return -1;
		*dst++ = node->symbol;
	}
}
