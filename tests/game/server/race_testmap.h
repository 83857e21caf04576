/* Small race maps for the race tests, written through the map writer of
 * tests/game/testmap.h. Rows of tile indices, all of one length. */
#ifndef TESTS_GAME_SERVER_RACE_TESTMAP_H
#define TESTS_GAME_SERVER_RACE_TESTMAP_H

#include <game/testmap.h>

#include <engine/map.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/server/race_collision.h>

inline bool race_test_map_write(const char *path, const std::vector<std::vector<int>> &rows)
{
	std::vector<TILE> tiles;
	for(const std::vector<int> &row : rows)
		for(int index : row)
			tiles.push_back(TILE{(unsigned char)index, 0, 0, 0});
	return test_map_write_tiles(path, (int)rows[0].size(), (int)rows.size(), tiles);
}

/* Writes, loads and sets up collision and the race tables; false on any
   failure. */
inline bool race_test_map_load(const std::vector<std::vector<int>> &rows)
{
	const char *name = test_file_name();
	if(!race_test_map_write(name, rows))
		return false;
	DATAFILE_t *df = map_open(name);
	if(!df)
		return false;
	map_set(df);
	if(layers_init() != 1 || col_init() != 1)
		return false;
	col_race_init();
	return true;
}

#endif
