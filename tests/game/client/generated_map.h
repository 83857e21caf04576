/* A map made from rows of art by the project's map generator, as the
 * in-game tests give it to the real server. */
#ifndef TESTS_GAME_CLIENT_GENERATED_MAP_H
#define TESTS_GAME_CLIENT_GENERATED_MAP_H

#include <game/testmap.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

/* The map's bytes, written beside the art in dir; empty on failure. */
template<size_t N>
std::vector<unsigned char> generated_map(const std::string &dir, const char *name, const char *(&rows)[N])
{
	std::string art = dir + "/" + name + ".txt", map = dir + "/" + name + ".map";
	FILE *f = fopen(art.c_str(), "w");
	if(!f)
		return {};
	for(const char *row : rows)
		fprintf(f, "%s\n", row);
	fclose(f);
	std::string gen = std::string(PELLUMBRA_BINARY_DIR) + "/tools/mapgen/mapgen '" + art + "' '" + map + "' >/dev/null";
	if(system(gen.c_str()) != 0)
		return {};
	return read_whole_file(map.c_str());
}

#endif
