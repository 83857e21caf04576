/*
 * Pairs numbered map tiles into teleporters with destinations, and checkpoints. The odd index 2n +
 * 1 and the even index 2n + 2 share the number n, so 41 and 42 both give 20. An even tile is a
 * teleporter; an odd one is its destination if a teleporter has that number, else a checkpoint.
 * col_race_init() fills the tables from the collision grid, so it must run after the grid is
 * loaded and before any query.
 */
#include "race_collision.h"

#include <base/system.h>
#include <game/collision.h>
#include <game/mapitems.h>

#include <cstdlib>
#include <vector>

/* per number 0..41: grid indices of its odd tiles (last tile first) and
   the count of its teleporter tiles */
static std::vector<int> dest[RACE_NUM_NUMBERS];
static int tele[RACE_NUM_NUMBERS];
static int grid_width = 0;

static bool is_numbered_odd(int index)
{
	return index >= TILE_RACE_NUMBERED_FIRST && index <= TILE_RACE_NUMBERED_LAST - 1 && index % 2 == 1;
}

static bool is_numbered_even(int index)
{
	return index >= TILE_RACE_NUMBERED_FIRST + 1 && index <= TILE_RACE_NUMBERED_LAST && index % 2 == 0;
}

void col_race_init()
{
	for(int n = 0; n < RACE_NUM_NUMBERS; n++)
	{
		// Emptied first, so that tiles of a previously loaded map do not remain.
		dest[n].clear();
		tele[n] = 0;
	}
	grid_width = col_width();
	int height = col_height();
	for(int i = grid_width * height - 1; i >= 0; i--)
	{
		// i % grid_width is the column and i / grid_width the row, scaled to the world coordinates
		// the lookup takes. An empty grid never enters the loop, so the width is not 0 here.
		int index = col_get_index((i % grid_width) * TILE_SIZE, (i / grid_width) * TILE_SIZE);
		if(is_numbered_odd(index))
			dest[index / 2].push_back(i);
		else if(is_numbered_even(index))
			tele[(index - 1) / 2]++;
	}
	for(int n = 0; n < RACE_NUM_NUMBERS; n++)
	{
		if(tele[n] && dest[n].empty())
			dbg_msg("race", "teleporter %d has no destination tile and moves nothing", n);
	}
}

int col_is_teleport(int x, int y)
{
	int index = col_get_index(x, y);
	// 0 stands for no teleporter, so callers can test the result directly.
	return is_numbered_even(index) ? (index - 1) / 2 : 0;
}

int col_is_checkpoint(int x, int y)
{
	int index = col_get_index(x, y);
	if(!is_numbered_odd(index) || tele[index / 2] != 0)
		return 0;
	return index / 2;
}

int col_num_teleport_destinations(int n)
{
	if(n < 0 || n >= RACE_NUM_NUMBERS)
		return 0;
	return (int)dest[n].size();
}

bool teleport(int n, vec2 *out)
{
	// The count is 0 for a number out of range, so this also guards the index into dest and the
	// modulo below. On failure out is left alone.
	int count = col_num_teleport_destinations(n);
	if(count == 0 || grid_width <= 0)
		return false;
	// Picks one of the destinations at random; the result is the centre of that tile.
	int i = dest[n][rand() % count];
	*out = vec2((float)((i % grid_width) * TILE_SIZE + TILE_SIZE / 2), (float)((i / grid_width) * TILE_SIZE + TILE_SIZE / 2));
	return true;
}
