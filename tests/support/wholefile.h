/* A whole file's bytes, for the tests, benchmarks and fuzz targets that look
 * at what a program wrote; empty when it cannot be read. */
#ifndef TESTS_SUPPORT_WHOLEFILE_H
#define TESTS_SUPPORT_WHOLEFILE_H

#include <cstdio>
#include <vector>

inline std::vector<unsigned char> read_whole_file(const char *path)
{
	std::vector<unsigned char> out;
	FILE *f = fopen(path, "rb");
	if(!f)
		return out;
	unsigned char buffer[65536];
	size_t got;
	while((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
		out.insert(out.end(), buffer, buffer + got);
	fclose(f);
	return out;
}

#endif
