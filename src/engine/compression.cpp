#include "compression.h"

#include <base/system.h>

unsigned char *vint_pack(unsigned char *dst, int value)
{
	/* The sign goes into bit 6; the magnitude is value or ~value, worked on
	   unsigned so the shifts are well defined for every input. */
	unsigned magnitude = (unsigned)value;
	*dst = 0;
	if(value < 0)
	{
		*dst = 0x40;
		magnitude = ~magnitude;
	}
	*dst |= magnitude & 0x3F;
	magnitude >>= 6;
	while(magnitude)
	{
		*dst |= 0x80;
		dst++;
		*dst = magnitude & 0x7F;
		magnitude >>= 7;
	}
	return dst + 1;
}

const unsigned char *vint_unpack(const unsigned char *src, const unsigned char *end, int *value)
{
	*value = 0;
	if(src >= end)
		return nullptr;

	const int negative = (*src >> 6) & 1;
	unsigned magnitude = *src & 0x3F;
	static const int shifts[] = {6, 13, 20, 27};
	for(int i = 0; i < 4 && (*src & 0x80); i++)
	{
		src++;
		if(src >= end)
			return nullptr;
		/* The fifth byte keeps all its bits; the shift drops what does not fit. */
		const unsigned bits = i < 3 ? (*src & 0x7Fu) : *src;
		magnitude |= bits << shifts[i];
	}
	if(negative)
		magnitude = ~magnitude;
	*value = (int)magnitude;
	return src + 1;
}

int vint_size(int value)
{
	unsigned char buffer[VINT_MAX_SIZE];
	return (int)(vint_pack(buffer, value) - buffer);
}

int intpack_max_size(int size)
{
	return size < 0 ? 0 : size / 4 * VINT_MAX_SIZE;
}

int intpack_compress(const void *src, int size, void *dst)
{
	const int *in = (const int *)src;
	unsigned char *out = (unsigned char *)dst;
	for(int i = 0; i < size / 4; i++)
		out = vint_pack(out, in[i]);
	return (int)(out - (unsigned char *)dst);
}

int intpack_decompress(const void *src, int size, void *dst, int dst_capacity)
{
	const unsigned char *in = (const unsigned char *)src;
	const unsigned char *end = in + (size > 0 ? size : 0);
	int *out = (int *)dst;
	const int capacity = dst_capacity > 0 ? dst_capacity / 4 : 0;
	int count = 0;
	while(in < end)
	{
		if(count >= capacity)
			return -1;
		in = vint_unpack(in, end, &out[count]);
		if(!in)
			return -1;
		count++;
	}
	return count * 4;
}
