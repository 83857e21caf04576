/*
 * Keeps a grid of velocities over the game layer, stored row by row. add and get both find their
 * cell through cell_at, which returns null without a grid or outside it, so callers need no check
 * of their own.
 */
#include "flow.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <game/layers.h>
#include <game/mapitems.h>

FLOW::~FLOW() { mem_free(cells); }

void FLOW::init()
{
	// The size is zeroed along with the pointer, so leaving early without a game layer still gives
	// a consistent empty grid.
	mem_free(cells);
	cells = nullptr;
	width = height = 0;

	MAPITEM_LAYER_TILEMAP *game = layers_game_layer();
	if(!game || game->width <= 0 || game->height <= 0)
		return;
	// A tile is 32 units, so at spacing 16 a map 100 tiles wide gets 200 cells.
	width = game->width * 32 / spacing;
	height = game->height * 32 / spacing;
	cells = (vec2 *)mem_alloc(sizeof(vec2) * width * height, 1);
	for(int i = 0; i < width * height; i++)
		cells[i] = vec2(0, 0);
}

vec2 *FLOW::cell_at(vec2 pos) const
{
	if(!cells)
		return nullptr;
	const float fx = pos.x / spacing, fy = pos.y / spacing;
	/* compared as floats: a far position must not overflow the cast */
	if(!(fx >= 0 && fx < width && fy >= 0 && fy < height))
		return nullptr;
	// For example (40, 20) falls in column 2 of row 1.
	return &cells[(int)fy * width + (int)fx];
}

void FLOW::add(vec2 pos, vec2 vel, float size)
{
	vec2 *cell = cell_at(pos);
	if(cell)
		*cell += vel;
}

void FLOW::update()
{
	if(!cells)
		return;
	for(int i = 0; i < width * height; i++)
		cells[i] *= 0.85f;
}

vec2 FLOW::get(vec2 pos) const
{
	const vec2 *cell = cell_at(pos);
	return cell ? *cell : vec2(0, 0);
}

void FLOW::dbg_render()
{
	if(!cells)
		return;
	gfx_texture_set(-1);
	gfx_lines_begin();
	for(int y = 0; y < height; y++)
		for(int x = 0; x < width; x++)
		{
			const vec2 pos((float)(x * spacing), (float)(y * spacing));
			const vec2 end = pos + cells[y * width + x] * 0.01f;
			gfx_lines_draw(pos.x, pos.y, end.x, end.y);
		}
	gfx_lines_end();
}
