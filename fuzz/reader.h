// The bytes of one fuzz input read as a script: bytes and big-endian ints,
// zero once the input is used up.
#ifndef FUZZ_READER_H
#define FUZZ_READER_H

#include <stddef.h>
#include <stdint.h>

struct READER
{
	const uint8_t *data;
	size_t size;
	size_t pos;

	bool more() const { return pos < size; }
	int byte() { return pos < size ? data[pos++] : 0; }
	int integer()
	{
		unsigned v = 0;
		for(int i = 0; i < 4; i++)
			v = (v << 8) | (unsigned)byte();
		return (int)v;
	}
};

#endif
