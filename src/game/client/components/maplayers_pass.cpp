/*
 * Draws a map's tile and quad layers in two passes, one for what lies behind the game layer and
 * one for what lies in front, so that other things can be drawn in between. render_pass walks the
 * groups and their layers in map order, sets each group's clip and view, and hands the layers to
 * the tile or quad drawer. The game layer marks the border between the passes and is not drawn
 * itself. Quads are animated through map_envelope_eval, which reads the time through a pointer
 * handed down from render_pass.
 */
#include "maplayers.h"

#include "mapimages.h"

#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/map.h>
#include <game/client/render.h>
#include <game/layers.h>

/* The map's envelopes: every envelope's points lie back to back in the
   first points item. */
static void map_envelope_eval(float time_offset, int env, float *channels, void *user)
{
	// Zeros go in first, so an env out of range or a map without points yields four zeros instead
	// of leftovers.
	for(int c = 0; c < 4; c++)
		channels[c] = 0;
	int start, num;
	map_get_type(MAPITEMTYPE_ENVELOPE, &start, &num);
	if(env < 0 || env >= num)
		return;
	int points_start, points_num;
	map_get_type(MAPITEMTYPE_ENVPOINTS, &points_start, &points_num);
	const ENVPOINT *points = points_num > 0 ? (const ENVPOINT *)map_get_item(points_start, 0, 0) : nullptr;
	const MAPITEM_ENVELOPE *item = (const MAPITEM_ENVELOPE *)map_get_item(start + env, 0, 0);
	if(!item || !points)
		return;
	float time = *(const float *)user;
	// start_point counts from the first point of the whole map: an envelope with start_point 10
	// and 3 points uses entries 10 to 12.
	render_eval_envelope(points + item->start_point, item->num_points, 4, time + time_offset, channels);
}

static void mapscreen_to_group(vec2 center, const MAPITEM_GROUP *group)
{
	float points[4];
	mapscreen_to_world(center.x, center.y, group->parallax_x / 100.0f, group->parallax_y / 100.0f,
		(float)group->offset_x, (float)group->offset_y, gfx_screenaspect(), 1.0f, points);
	gfx_mapscreen(points[0], points[1], points[2], points[3]);
}

/* The group's clip rectangle, in world units of the game group's view, as
   screen pixels. */
static void clip_group(vec2 center, const MAPITEM_GROUP *group)
{
	const MAPITEM_GROUP *game_group = layers_game_group();
	// This replaces the view with the game group's, so render_pass has to set the group's own view
	// afterwards. With edges at -500 and 500, clip_x 0, clip_w 250 and a window 1000 pixels wide,
	// l is 0.5 and r is 0.75: the clip starts at pixel 500 and is 250 wide.
	mapscreen_to_group(center, game_group ? game_group : group);
	float x0, y0, x1, y1;
	gfx_getscreen(&x0, &y0, &x1, &y1);
	/* outside the screen changes nothing, and keeps a wild rectangle
	   from overflowing the ints */
	auto fraction = [](float v, float lo, float hi) {
		float f = (v - lo) / (hi - lo);
		/* NaN too: a view too far out for float to tell its edges apart */
		return f > 0 ? (f < 1 ? f : 1.0f) : 0.0f;
	};
	float l = fraction((float)group->clip_x, x0, x1);
	float t = fraction((float)group->clip_y, y0, y1);
	float r = fraction((float)group->clip_x + (float)group->clip_w, x0, x1);
	float b = fraction((float)group->clip_y + (float)group->clip_h, y0, y1);
	int w = gfx_screenwidth(), h = gfx_screenheight();
	gfx_clip_enable((int)(l * w), (int)(t * h), (int)((r - l) * w), (int)((b - t) * h));
}

static void render_tile_layer(const MAPITEM_LAYER_TILEMAP *tmap, const MAPIMAGES *images)
{
	const TILE *tiles = (const TILE *)map_get_data(tmap->data);
	if(!tiles)
		return;
	gfx_texture_set(tmap->image == -1 ? -1 : images->get(tmap->image));
	vec4 white(1, 1, 1, 1);
	// Opaque tiles go down without blending, then the transparent ones are blended over them;
	// normal blending stays set afterwards.
	gfx_blend_none();
	render_tilemap(tiles, tmap->width, tmap->height, (float)TILE_SIZE, white, LAYERRENDERFLAG_OPAQUE | LAYERRENDERFLAG_EXTEND);
	gfx_blend_normal();
	render_tilemap(
		tiles, tmap->width, tmap->height, (float)TILE_SIZE, white, LAYERRENDERFLAG_TRANSPARENT | LAYERRENDERFLAG_EXTEND);
}

static void render_quad_layer(const MAPITEM_LAYER_QUADS *qlayer, const MAPIMAGES *images, float *time)
{
	const QUAD *quads = (const QUAD *)map_get_data_swapped(qlayer->data);
	if(!quads)
		return;
	gfx_texture_set(qlayer->image == -1 ? -1 : images->get(qlayer->image));
	gfx_blend_none();
	render_quads(quads, qlayer->num_quads, map_envelope_eval, time, LAYERRENDERFLAG_OPAQUE);
	gfx_blend_normal();
	render_quads(quads, qlayer->num_quads, map_envelope_eval, time, LAYERRENDERFLAG_TRANSPARENT);
}

void MAPLAYERS::render_pass(int type, vec2 center, const MAPIMAGES *images, float time)
{
	float screen[4];
	gfx_getscreen(&screen[0], &screen[1], &screen[2], &screen[3]);
	const MAPITEM_LAYER *game_layer = (const MAPITEM_LAYER *)layers_game_layer();
	bool passed_game_layer = false;

	for(int g = 0; g < layers_num_groups(); g++)
	{
		const MAPITEM_GROUP *group = layers_get_group(g);
		if(!group)
			continue;
		if(!config.gfx_noclip && group->version >= 2 && group->use_clipping)
			clip_group(center, group);
		mapscreen_to_group(center, group);

		for(int l = 0; l < group->num_layers; l++)
		{
			const MAPITEM_LAYER *layer = layers_get_layer(group->start_layer + l);
			if(!layer)
				continue;
			// The border is recognised by pointer and noted before the skips below, so a detail
			// flag on the game layer can't hide it.
			bool is_game_layer = layer == game_layer;
			if(is_game_layer)
				passed_game_layer = true;
			if((layer->flags & LAYERFLAG_DETAIL) && !config.gfx_high_detail && !is_game_layer)
				continue;
			/* the game group's view and clip stay for what draws in between */
			if(type == TYPE_BACKGROUND && passed_game_layer)
				return;
			if(type == TYPE_FOREGROUND && !passed_game_layer)
				continue;
			if(is_game_layer)
				continue;

			if(layer->type == LAYERTYPE_TILES)
				render_tile_layer((const MAPITEM_LAYER_TILEMAP *)layer, images);
			else if(layer->type == LAYERTYPE_QUADS)
				render_quad_layer((const MAPITEM_LAYER_QUADS *)layer, images, &time);
		}
		if(!config.gfx_noclip)
			gfx_clip_disable();
	}

	if(!config.gfx_noclip)
		gfx_clip_disable();
	gfx_mapscreen(screen[0], screen[1], screen[2], screen[3]);
}
