/*
 * Stores a grid of tiles row by row and carries out the editor's work on it: selecting, grabbing,
 * painting, mirroring, resizing and deriving collision. World rectangles become cell rectangles in
 * convert, and brush_grab cuts them to the grid with clamp before it reads tiles. Cell x, y sits
 * at y * width + x, so tiles, width and height must change together, as in resize. The collision
 * edits write to the map's game layer, not to this one.
 */
#include "ed_editor.h"

#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <game/client/render.h>

#include <algorithm>

LAYER_TILES::LAYER_TILES(int w, int h)
{
	type = LAYERTYPE_TILES;
	type_name = "Tiles";
	width = std::min(std::max(w, 1), (int)MAP_MAX_DIMENSION);
	height = std::min(std::max(h, 1), (int)MAP_MAX_DIMENSION);
	tiles = new TILE[width * height]();
}

LAYER_TILES::~LAYER_TILES()
{
	delete[] tiles;
}

// Writes x, y, width and height in cells. Adding 31 to the far edge counts a partly covered cell:
// with 32-unit cells, x 10 and w 30 reach 71, which lies in cell 2, so the width is 2.
void LAYER_TILES::convert(RECT rect, int *out)
{
	out[0] = convert_x(rect.x);
	out[1] = convert_y(rect.y);
	out[2] = convert_x(rect.x + rect.w + 31) - out[0];
	out[3] = convert_y(rect.y + rect.h + 31) - out[1];
}

void LAYER_TILES::snap(RECT *rect)
{
	int r[4];
	convert(*rect, r);
	rect->x = r[0] * (float)TILE_SIZE;
	rect->y = r[1] * (float)TILE_SIZE;
	rect->w = r[2] * (float)TILE_SIZE;
	rect->h = r[3] * (float)TILE_SIZE;
}

// Cutting a negative start shortens the size equally, so the far edge stays: x -2, w 5 becomes x
// 0, w 3. A rectangle wholly outside ends with size 0, which brush_grab takes as nothing selected.
void LAYER_TILES::clamp(int *rect) const
{
	if(rect[0] < 0)
	{
		rect[2] += rect[0];
		rect[0] = 0;
	}
	if(rect[1] < 0)
	{
		rect[3] += rect[1];
		rect[1] = 0;
	}
	if(rect[0] + rect[2] > width)
		rect[2] = width - rect[0];
	if(rect[1] + rect[3] > height)
		rect[3] = height - rect[1];
	if(rect[2] < 0)
		rect[2] = 0;
	if(rect[3] < 0)
		rect[3] = 0;
}

// The index steps by 16 per row whatever the width, so a 16 by 16 layer runs from 0 to 255.
void LAYER_TILES::make_palette()
{
	for(int y = 0; y < height; y++)
		for(int x = 0; x < width; x++)
			tiles[y * width + x].index = (unsigned char)(y * 16 + x);
}

bool LAYER_TILES::resize(int new_w, int new_h)
{
	if(!valid_size(new_w, new_h))
		return false;
	TILE *fresh = new TILE[new_w * new_h]();
	int rows = std::min(new_h, height);
	int cols = std::min(new_w, width);
	// Copied row by row because the stride changes with the width; cells beyond the old grid keep
	// their initial value.
	for(int y = 0; y < rows; y++)
		mem_copy(&fresh[y * new_w], &tiles[y * width], cols * (int)sizeof(TILE));
	delete[] tiles;
	tiles = fresh;
	width = new_w;
	height = new_h;
	return true;
}

void LAYER_TILES::prepare_for_save(MAP *map)
{
	const EDITOR_IMAGE *img = image >= 0 && image < map->images.len() ? map->images[image] : nullptr;
	for(int i = 0; i < width * height; i++)
	{
		// Keeps just the two flips, so flags merged from an image by an earlier save don't linger.
		tiles[i].flags &= TILEFLAG_VFLIP | TILEFLAG_HFLIP;
		/* the renderer trusts the first skip count of each row it reads */
		tiles[i].skip = 0;
		if(img)
			tiles[i].flags |= img->tileflags[tiles[i].index];
	}
}

void LAYER_TILES::set_width(int w)
{
	// Small requests are dropped, not clamped: from 4, a step of 5 down asks for -1 and the width
	// stays 4.
	if(w >= 2)
		resize(w, height);
}

void LAYER_TILES::set_height(int h)
{
	if(h >= 2)
		resize(width, h);
}

void LAYER_TILES::set_image(int value, int num_images)
{
	if(value < 0 || num_images <= 0)
	{
		// render refreshes tex_id just for a valid image, so the old texture would otherwise stay
		// on screen.
		tex_id = -1;
		image = -1;
	}
	else
		image = value % num_images;
}

bool LAYER_TILES::collision_enabled(const MAP *map) const
{
	// Layers of the game group share its offset and parallax, so their cells line up with the game
	// layer's.
	return map->game_group && map->game_layer && map->game_layer != this &&
	       map->game_group->layers.find((LAYER *)this) >= 0;
}

/* every game tile of index 0 or 1 over the overlap, with this layer's cell */
template<class F>
static bool edit_collision(LAYER_TILES *layer, MAP *map, F fn)
{
	if(!layer->collision_enabled(map))
		return false;
	LAYER_GAME *game = map->game_layer;
	int w = std::min(layer->width, game->width);
	int h = std::min(layer->height, game->height);
	for(int y = 0; y < h; y++)
		for(int x = 0; x < w; x++)
		{
			TILE &t = game->tiles[y * game->width + x];
			if(t.index == TILE_AIR || t.index == TILE_SOLID)
				fn(t, layer->tiles[y * layer->width + x].index != 0);
		}
	return true;
}

bool LAYER_TILES::clear_collision(MAP *map)
{
	return edit_collision(this, map, [](TILE &t, bool filled) {
		if(filled)
			t.index = TILE_AIR;
	});
}

bool LAYER_TILES::make_collision(MAP *map)
{
	// Unlike clear_collision, this writes both ways: empty cells here turn solid game tiles to
	// air.
	return edit_collision(this, map, [](TILE &t, bool filled) { t.index = filled ? TILE_SOLID : TILE_AIR; });
}

void LAYER_TILES::brush_selecting(RECT rect)
{
	snap(&rect);
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(1.0f, 1.0f, 1.0f, 0.4f);
	gfx_quads_drawTL(rect.x, rect.y, rect.w, rect.h);
	gfx_quads_end();
	char text[32];
	str_format(text, sizeof(text), "%d,%d", convert_x(rect.w), convert_y(rect.h));
	gfx_text(nullptr, rect.x + 3.0f, rect.y + 3.0f, 15.0f * editor.zoom_factor, text, -1);
}

int LAYER_TILES::brush_grab(LAYERGROUP *brush, RECT rect)
{
	int r[4];
	convert(rect, r);
	clamp(r);
	if(!r[2] || !r[3])
		return 0;
	LAYER_TILES *grabbed = new LAYER_TILES(r[2], r[3]);
	grabbed->tex_id = tex_id;
	grabbed->image = image;
	brush->add_layer(grabbed);
	for(int y = 0; y < r[3]; y++)
		for(int x = 0; x < r[2]; x++)
			grabbed->tiles[y * r[2] + x] = tiles[(r[1] + y) * width + (r[0] + x)];
	return 1;
}

void LAYER_TILES::brush_draw(LAYER *brush, float wx, float wy)
{
	if(readonly || brush->type != LAYERTYPE_TILES)
		return;
	LAYER_TILES *b = (LAYER_TILES *)brush;
	int sx = convert_x(wx);
	int sy = convert_y(wy);
	for(int y = 0; y < b->height; y++)
		for(int x = 0; x < b->width; x++)
		{
			int fx = sx + x;
			int fy = sy + y;
			// Tested per cell, so a brush hanging over the edge still paints its inner part.
			if(fx < 0 || fx >= width || fy < 0 || fy >= height)
				continue;
			tiles[fy * width + fx] = b->tiles[y * b->width + x];
		}
}

// Moving the cells mirrors the layout; toggling the flag mirrors each tile's picture. Flipping
// twice restores both.
void LAYER_TILES::brush_flip_x()
{
	for(int y = 0; y < height; y++)
		std::reverse(&tiles[y * width], &tiles[y * width] + width);
	for(int i = 0; i < width * height; i++)
		tiles[i].flags ^= TILEFLAG_VFLIP;
}

void LAYER_TILES::brush_flip_y()
{
	// Half the rows suffice, as each swap settles two; an odd middle row stays put.
	for(int y = 0; y < height / 2; y++)
		std::swap_ranges(&tiles[y * width], &tiles[y * width] + width, &tiles[(height - 1 - y) * width]);
	for(int i = 0; i < width * height; i++)
		tiles[i].flags ^= TILEFLAG_HFLIP;
}

void LAYER_TILES::render(MAP *map)
{
	// Without a valid image the tex_id set from outside stays, which the game layer relies on for
	// its entities texture.
	if(map && image >= 0 && image < map->images.len())
		tex_id = map->images[image]->tex_id;
	gfx_texture_set(tex_id);
	render_tilemap(tiles, width, height, (float)TILE_SIZE, vec4(1, 1, 1, 1), LAYERRENDERFLAG_OPAQUE | LAYERRENDERFLAG_TRANSPARENT);
}
