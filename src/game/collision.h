/* Collision grid over the game layer of the current map.
 *
 * Tiles are TILE_SIZE units square. col_init rewrites the game layer in place:
 * index 3 (solid, hooks do not hold) becomes 5 = COL_SOLID | COL_NOHOOK, so
 * the stored index doubles as the collision flags; every other index keeps
 * its number (race tiles 29..84, entities 192 and up read as air).
 */
#ifndef GAME_COLLISION_H
#define GAME_COLLISION_H

#include <game/mapitems.h>
#include <game/vmath.h>

enum
{
	COL_SOLID = 1,
	COL_DEATH = 2,
	COL_NOHOOK = 4,

	/* longest line col_intersect_line walks; keeps a tuned tick bounded */
	COL_MAX_LINE_SAMPLES = 65536,
};

/* 1 on success; 0 with a log line when the current map has no usable game
   layer (run layers_init first). */
int col_init();
int col_width();
int col_height();
/* collision flags at a pixel position; outside the map the nearest edge tile */
int col_get(int x, int y);
int col_is_solid(int x, int y);
int col_check_point(float x, float y);
int col_check_point(vec2 p);
/* The flags of the first solid sample on pos0..pos1 (end excluded), 0 when
   none; either output may be null. */
int col_intersect_line(vec2 pos0, vec2 pos1, vec2 *out_collision, vec2 *out_before_collision);
/* race start and finish tiles; false outside the map */
bool col_is_begin(int x, int y);
bool col_is_end(int x, int y);
/* the raw tile index inside the map, 0 outside (no clamping) */
int col_get_index(int x, int y);

#endif
