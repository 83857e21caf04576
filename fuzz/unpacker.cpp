// Hostile message bytes through the unpacker (ints, strings, raw runs) and
// through the int-array decompressor, with a round trip of what decoded.
#include <engine/compression.h>
#include <engine/packer.h>

#include <base/system.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

static bool clean_string(const char *str)
{
	for(const unsigned char *s = (const unsigned char *)str; *s; s++)
	{
		if(*s < 32 && *s != '\t' && *s != '\n' && *s != '\r')
			return false;
	}
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if(size < 1 || size > 8192)
		return 0;

	// The first byte picks the order of reads; strings are cleaned in
	// place, so the rest goes into a writable copy of its exact size.
	const unsigned pattern = data[0];
	const int data_size = (int)size - 1;
	unsigned char *buffer = (unsigned char *)mem_alloc(data_size + 1, 1);
	memcpy(buffer, data + 1, data_size);

	UNPACKER unpacker;
	unpacker_reset(&unpacker, buffer, data_size);
	for(int step = 0; !unpacker.error && step < 10000; step++)
	{
		switch((pattern >> (step % 4 * 2)) & 3)
		{
		case 0:
		case 1:
			unpacker_get_int(&unpacker);
			break;
		case 2:
		{
			const char *str = unpacker_get_string(&unpacker);
			const bool inside = (const unsigned char *)str >= buffer && (const unsigned char *)str < buffer + data_size;
			dbg_assert(inside || str[0] == 0, "string outside the data");
			dbg_assert(clean_string(str), "control character in a string");
			break;
		}
		case 3:
		{
			const int raw_size = (int)(pattern % 7) - 1;
			const unsigned char *raw = unpacker_get_raw(&unpacker, raw_size);
			dbg_assert(!raw || (raw >= buffer && raw + raw_size <= buffer + data_size), "raw run outside the data");
			break;
		}
		}
		dbg_assert(unpacker.current <= unpacker.end, "read position past the end");
	}
	dbg_assert(!unpacker.error || unpacker_get_int(&unpacker) == 0, "error flag not sticky");

	int system;
	msg_unpack_start(data + 1, 0, &system);
	dbg_assert(msg_unpack_error(), "empty message unpacked");

	// Whatever decodes packs back to ints that decode to the same values.
	int ints[8192];
	const int decoded = intpack_decompress(data + 1, data_size, ints, (int)(pattern % 2 ? sizeof(ints) : pattern * 4));
	if(decoded > 0)
	{
		unsigned char packed[8192 * VINT_MAX_SIZE];
		const int packed_size = intpack_compress(ints, decoded, packed);
		int back[8192];
		dbg_assert(intpack_decompress(packed, packed_size, back, sizeof(back)) == decoded, "round trip size");
		dbg_assert(memcmp(back, ints, decoded) == 0, "round trip values");
	}
	mem_free(buffer);
	return 0;
}
