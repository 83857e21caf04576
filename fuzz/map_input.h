/* The shared input scheme of the fuzz targets that read map files: byte 0
 * picks the mode (bit 0 clear: the rest is the whole file; set: the rest are
 * patches of a 4-byte offset and a 4-byte value over a sound seed map, and an
 * input of 8n + 2 bytes also cuts the file short), and the file goes to a
 * temporary path of the process. */
#ifndef FUZZ_MAP_INPUT_H
#define FUZZ_MAP_INPUT_H

#include <support/wholefile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

inline std::string fuzz_temp_name(const char *target, const char *what)
{
	return std::string("/tmp/fuzz_") + target + "_" + what + "_" + std::to_string((long)getpid()) + ".map";
}

/* The file an input stands for, over the given seed. */
inline std::vector<unsigned char> fuzz_map_input(const uint8_t *data, size_t size, const std::vector<unsigned char> &seed)
{
	std::vector<unsigned char> file;
	if(!(data[0] & 1))
	{
		file.assign(data + 1, data + size);
		return file;
	}
	file = seed;
	for(size_t i = 1; i + 8 <= size && !file.empty(); i += 8)
	{
		uint32_t offset, value;
		memcpy(&offset, data + i, 4);
		memcpy(&value, data + i + 4, 4);
		offset %= (uint32_t)file.size();
		size_t n = file.size() - offset < 4 ? file.size() - offset : 4;
		memcpy(&file[offset], &value, n);
	}
	if(size % 8 == 2 && !file.empty())
		file.resize(data[size - 1] % file.size());
	return file;
}

inline bool fuzz_write_file(const char *path, const std::vector<unsigned char> &file)
{
	FILE *f = fopen(path, "wb");
	if(!f)
		return false;
	if(!file.empty())
		fwrite(file.data(), 1, file.size(), f);
	fclose(f);
	return true;
}

#endif
