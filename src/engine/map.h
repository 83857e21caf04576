/* The one current map: the loaded container file that the game model and
 * the client's map drawing read. The collision grid points into it, so it
 * stays until the next map_set or map_unload.
 *
 * A map from disk or from a server is opened with map_open, which checks
 * the map records (groups, layers, images, envelopes and the game layer)
 * beyond the container's own checks and refuses a map the game cannot run.
 *
 * The engine's one look at the game: map.cpp includes game/mapitems.h, the
 * records of a map file, to check them before the game trusts them. It
 * uses their layout and nothing else of the game.
 */
#ifndef ENGINE_MAP_H
#define ENGINE_MAP_H

#include <engine/datafile.h>

/* Loads the file and checks its map records; null with a log line when it
   is not a map the game can run. */
DATAFILE_t *map_open(const char *filename);
/* 1 when the loaded file's records are sound (map_open runs it) */
int map_check(DATAFILE_t *df);

void map_set(DATAFILE_t *df);
void map_unload();
int map_is_loaded();
/* map_open of "maps/%s.map" and map_set; 1 on success */
int map_load(const char *mapname);

void *map_get_data(int index);
/* uncompressed size of a block, -1 without a map or for a bad index */
int map_get_data_size(int index);
void *map_get_data_swapped(int index);
void map_unload_data(int index);
void *map_get_item(int index, int *type, int *id);
void map_get_type(int type, int *start, int *num);
void *map_find_item(int type, int id);
int map_num_items();

#endif
