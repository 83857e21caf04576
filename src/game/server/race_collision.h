/* The server build's race tiles of the collision grid.
 *
 * Game-layer indices (raw, col_init leaves them in place):
 *   29 speed-up left   30 speed-up right   31 speed-up in the direction of
 *   travel   32 jumper   33 race start   34 race finish
 *   odd 35..83   number n = index / 2 (17..41): a destination of teleporter
 *                n when that teleporter exists anywhere on the map, else
 *                checkpoint n
 *   even 36..84  teleporter n = (index - 1) / 2 (17..41)
 *
 * col_race_init builds the teleporter tables from the grid; run it after
 * every col_init. Positions are pixels, truncated to tiles by / TILE_SIZE, and
 * nothing is clamped: outside the map there is no race tile.
 */
#ifndef GAME_SERVER_RACE_COLLISION_H
#define GAME_SERVER_RACE_COLLISION_H

#include <game/vmath.h>

enum
{
	RACE_NUM_NUMBERS = 42,
	RACE_FIRST_NUMBER = 17,
	RACE_LAST_NUMBER = 41,
};

void col_race_init();
/* the teleporter number under the position, 0 for none */
int col_is_teleport(int x, int y);
/* the checkpoint number under the position, 0 for none (a numbered odd
   tile whose teleporter exists is a destination, no checkpoint) */
int col_is_checkpoint(int x, int y);
/* Centre of one destination tile of teleporter n, chosen at random; false
   when n has none, and *out is left alone. */
bool teleport(int n, vec2 *out);
/* destination tiles of teleporter n (0 outside 0..41) */
int col_num_teleport_destinations(int n);

#endif
