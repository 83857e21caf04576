/*
 * Answers which tile lies under a position or along a line, reading the game layer of the loaded
 * map. col_init must succeed first; until then the queries find nothing. Solidity tests and the
 * line walk go through col_get, while the race tile tests use the raw index.
 */
#include "collision.h"

#include <base/system.h>
#include <engine/map.h>
#include <game/layers.h>

static int width = 0;
static int height = 0;
// Points into the map's own data. When it is set, width and height are positive, which the
// clamping relies on.
static TILE *tiles = 0;

int col_init()
{
	// Cleared first, so a failed load leaves no tiles of the previous map in use.
	width = 0;
	height = 0;
	tiles = 0;
	MAPITEM_LAYER_TILEMAP *game = layers_game_layer();
	if(!game)
	{
		dbg_msg("collision", "map has no game layer");
		return 0;
	}
	TILE *data = (TILE *)map_get_data(game->data);
	if(!data || game->width <= 0 || game->height <= 0)
	{
		dbg_msg("collision", "game layer cannot be read");
		return 0;
	}
	width = game->width;
	height = game->height;
	tiles = data;

	for(int i = 0; i < width * height; i++)
	{
		// Index 3 read as flags would be COL_SOLID | COL_DEATH; 5 removes the death bit.
		if(tiles[i].index == TILE_NOHOOK)
			tiles[i].index = COL_SOLID | COL_NOHOOK;
	}
	return 1;
}

int col_width()
{
	return width;
}

int col_height()
{
	return height;
}

int col_get(int x, int y)
{
	if(!tiles)
		return 0;
	int nx = clamp(x / TILE_SIZE, 0, width - 1);
	int ny = clamp(y / TILE_SIZE, 0, height - 1);
	int index = tiles[ny * width + nx].index;
	// Whole values are compared because other indices can contain flag bits: race tile 29 is odd
	// and would otherwise look solid.
	if(index == COL_SOLID || index == COL_DEATH || index == (COL_SOLID | COL_NOHOOK))
		return index;
	return 0;
}

int col_is_solid(int x, int y)
{
	return col_get(x, y) & COL_SOLID;
}

int col_check_point(float x, float y)
{
	return col_is_solid(round(x), round(y));
}

int col_check_point(vec2 p)
{
	return col_check_point(p.x, p.y);
}

int col_intersect_line(vec2 pos0, vec2 pos1, vec2 *out_collision, vec2 *out_before_collision)
{
	float d = distance(pos0, pos1);
	vec2 last = pos0;

	/* an int counter: a float one stalls at 2^24 and never reaches d */
	for(int i = 0; i < COL_MAX_LINE_SAMPLES && (float)i < d; i++)
	{
		// Samples lie about one unit apart: d = 10 gives a = 0, 0.1 up to 0.9. If the first is
		// solid, both outputs are pos0; if d is 0, nothing is sampled.
		float a = (float)i / d;
		vec2 p = mix(pos0, pos1, a);
		if(col_is_solid(round(p.x), round(p.y)))
		{
			if(out_collision)
				*out_collision = p;
			if(out_before_collision)
				*out_before_collision = last;
			return col_get(round(p.x), round(p.y));
		}
		last = p;
	}
	if(out_collision)
		*out_collision = pos1;
	if(out_before_collision)
		*out_before_collision = pos1;
	return 0;
}

int col_get_index(int x, int y)
{
	if(!tiles || y < 0 || x / TILE_SIZE < 0 || x / TILE_SIZE >= width || y / TILE_SIZE >= height)
		return 0;
	return tiles[(y / TILE_SIZE) * width + x / TILE_SIZE].index;
}

bool col_is_begin(int x, int y)
{
	return col_get_index(x, y) == TILE_BEGIN;
}

bool col_is_end(int x, int y)
{
	return col_get_index(x, y) == TILE_END;
}
