/* Map drawing from the raw map records.
 *
 * Tile atlas: the layer's image is 16 x 16 cells; index n is the cell in
 * column n % 16, row n / 16, index 0 is empty. Texture coordinates count in
 * 1024ths of the image (64 a cell) and are pulled in from the cell edges by
 * frac and nudged by half a texel of the screen, so mipmapped cells never
 * pick up their neighbours' pixels at any zoom.
 *
 * Skip bytes: from column 1 on, a tile's skip byte counts the empty tiles
 * after it in its row (at most 254), so long runs of air cost one step.
 * Column 0 keeps the byte stored in the file.
 */
#include "render.h"

#include <engine/client/graphics.h>
#include <engine/map.h>
#include <game/layers.h>

#include <cmath>

void render_eval_envelope(const ENVPOINT *points, int num_points, int channels, float t, float *result)
{
	for(int c = 0; c < 4; c++)
		result[c] = 0;
	if(num_points <= 0 || !points)
		return;
	if(num_points == 1)
	{
		for(int c = 0; c < 4; c++)
			result[c] = fx2f(points[0].values[c]);
		return;
	}
	if(channels > 4)
		channels = 4;

	const ENVPOINT *last = &points[num_points - 1];
	/* a zero-length loop, and a time fmod cannot place (before the
	   first point, not finite), show the last point */
	float ms = -1;
	if(last->time > 0)
		ms = (float)(fmod((double)t, last->time / 1000.0) * 1000.0);
	for(int i = 0; i < num_points - 1; i++)
	{
		const ENVPOINT *p0 = &points[i], *p1 = &points[i + 1];
		if(!(p0->time <= ms && ms <= p1->time))
			continue;
		float span = (float)p1->time - (float)p0->time;
		/* two points at one time: the later one holds from there */
		float a = span > 0 ? (ms - p0->time) / span : 1.0f;
		switch(p0->curvetype)
		{
		case CURVETYPE_STEP: a = 0; break;
		case CURVETYPE_SLOW: a = a * a * a; break;
		case CURVETYPE_FAST: a = 1 - (1 - a) * (1 - a) * (1 - a); break;
		case CURVETYPE_SMOOTH: a = -2 * a * a * a + 3 * a * a; break;
		default: break;
		}
		for(int c = 0; c < channels; c++)
		{
			float v0 = fx2f(p0->values[c]), v1 = fx2f(p1->values[c]);
			result[c] = v0 + (v1 - v0) * a;
		}
		return;
	}
	for(int c = 0; c < 4; c++)
		result[c] = fx2f(last->values[c]);
}

void render_tilemap(const TILE *tiles, int width, int height, float scale, vec4 color, int flags)
{
	if(!tiles || width <= 0 || height <= 0 || scale <= 0)
		return;
	float x0, y0, x1, y1;
	gfx_getscreen(&x0, &y0, &x1, &y1);
	/* a view no int tile position can reach (a map's wild parallax) */
	const float far = 1e9f;
	if(!(fabsf(x0) < far && fabsf(y0) < far && fabsf(x1) < far && fabsf(y1) < far) || x1 <= x0)
		return;
	float final_tile_size = scale / (x1 - x0) * gfx_screenwidth();
	float final_tilesize_scale = final_tile_size / TILE_SIZE;
	float frac = (1.25f / 1024.0f) / final_tilesize_scale;
	float nudge = (0.5f / 1024.0f) / final_tilesize_scale;

	gfx_quads_begin();
	gfx_setcolor(color.r, color.g, color.b, color.a);

	int start_y = (int)(y0 / scale) - 1;
	int start_x = (int)(x0 / scale) - 1;
	int end_y = (int)(y1 / scale) + 1;
	int end_x = (int)(x1 / scale) + 1;
	bool extend = flags & LAYERRENDERFLAG_EXTEND;
	for(int y = start_y; y < end_y; y++)
	{
		int my = y;
		if(my < 0 || my >= height)
		{
			if(!extend)
				continue;
			my = clamp(my, 0, height - 1);
		}
		for(int x = start_x; x < end_x; x++)
		{
			int mx = x;
			if(mx < 0 || mx >= width)
			{
				if(!extend)
					continue;
				mx = clamp(mx, 0, width - 1);
			}
			const TILE *tile = &tiles[my * width + mx];
			int index = tile->index;
			if(index)
			{
				bool opaque = tile->flags & TILEFLAG_OPAQUE;
				if((opaque && (flags & LAYERRENDERFLAG_OPAQUE)) || (!opaque && (flags & LAYERRENDERFLAG_TRANSPARENT)))
				{
					int tx = index % 16, ty = index / 16;
					float u0 = nudge + (tx * 64) / 1024.0f + frac;
					float v0 = nudge + (ty * 64) / 1024.0f + frac;
					float u1 = nudge + ((tx + 1) * 64 - 1) / 1024.0f - frac;
					float v1 = nudge + ((ty + 1) * 64 - 1) / 1024.0f - frac;
					if(tile->flags & TILEFLAG_VFLIP)
					{
						float t = u0;
						u0 = u1;
						u1 = t;
					}
					if(tile->flags & TILEFLAG_HFLIP)
					{
						float t = v0;
						v0 = v1;
						v1 = t;
					}
					gfx_quads_setsubset(u0, v0, u1, v1);
					gfx_quads_drawTL(x * scale, y * scale, scale, scale);
				}
			}
			x += tile->skip;
		}
	}
	gfx_quads_end();
}

/* Rotates the four corners about the pivot in fixed point. */
static void rotate_corners(const POINT *points, POINT *out, float rotation)
{
	float c = cosf(rotation), s = sinf(rotation);
	const POINT &pivot = points[4];
	for(int i = 0; i < 4; i++)
	{
		float dx = (float)(points[i].x - pivot.x), dy = (float)(points[i].y - pivot.y);
		out[i].x = (int)(pivot.x + (dx * c - dy * s));
		out[i].y = (int)(pivot.y + (dx * s + dy * c));
	}
}

void render_quads(const QUAD *quads, int num_quads, ENVELOPE_EVAL eval, void *user, int flags)
{
	if(!quads || num_quads <= 0)
		return;
	gfx_quads_begin();
	for(int i = 0; i < num_quads; i++)
	{
		const QUAD *q = &quads[i];
		float color[4] = {1, 1, 1, 1};
		if(q->color_env >= 0 && eval)
			eval(q->color_env_offset / 1000.0f, q->color_env, color, user);

		/* Invisible quads are all the opaque pass holds; the alpha test keeps
		   them from leaving pixels, since that pass draws without blending. */
		bool opaque = color[3] < 0.01f ||
			      (q->colors[0].a < 0.01f && q->colors[1].a < 0.01f && q->colors[2].a < 0.01f && q->colors[3].a < 0.01f);
		if(!(flags & (opaque ? LAYERRENDERFLAG_OPAQUE : LAYERRENDERFLAG_TRANSPARENT)))
			continue;

		gfx_quads_setsubset_free(fx2f(q->texcoords[0].x), fx2f(q->texcoords[0].y), fx2f(q->texcoords[1].x),
			fx2f(q->texcoords[1].y), fx2f(q->texcoords[2].x), fx2f(q->texcoords[2].y), fx2f(q->texcoords[3].x),
			fx2f(q->texcoords[3].y));

		float ox = 0, oy = 0, rotation = 0;
		if(q->pos_env >= 0 && eval)
		{
			float pos[4] = {0, 0, 0, 0};
			eval(q->pos_env_offset / 1000.0f, q->pos_env, pos, user);
			ox = pos[0];
			oy = pos[1];
			rotation = pos[2] / 360.0f * (float)M_PI * 2;
		}

		for(int c = 0; c < 4; c++)
			gfx_setcolorvertex(c, q->colors[c].r / 255.0f * color[0], q->colors[c].g / 255.0f * color[1],
				q->colors[c].b / 255.0f * color[2], q->colors[c].a / 255.0f * color[3]);

		const POINT *points = q->points;
		POINT rotated[4];
		if(rotation != 0)
		{
			rotate_corners(q->points, rotated, rotation);
			points = rotated;
		}
		gfx_quads_draw_freeform(fx2f(points[0].x) + ox, fx2f(points[0].y) + oy, fx2f(points[1].x) + ox,
			fx2f(points[1].y) + oy, fx2f(points[2].x) + ox, fx2f(points[2].y) + oy, fx2f(points[3].x) + ox,
			fx2f(points[3].y) + oy);
	}
	gfx_quads_end();
}

void render_tilemap_generate_skip_layer(TILE *tiles, int width, int height)
{
	for(int y = 0; y < height; y++)
	{
		TILE *row = &tiles[y * width];
		for(int x = 1; x < width; x++)
		{
			int m = 1;
			while(x + m < width && m < 255 && row[x + m].index == 0)
				m++;
			row[x].skip = (unsigned char)(m - 1);
		}
	}
}

void render_tilemap_generate_skip()
{
	for(int i = 0; i < layers_num_layers(); i++)
	{
		MAPITEM_LAYER *layer = layers_get_layer(i);
		if(!layer || layer->type != LAYERTYPE_TILES)
			continue;
		MAPITEM_LAYER_TILEMAP *tmap = (MAPITEM_LAYER_TILEMAP *)layer;
		TILE *tiles = (TILE *)map_get_data(tmap->data);
		if(tiles)
			render_tilemap_generate_skip_layer(tiles, tmap->width, tmap->height);
	}
}

void calc_screen_params(float amount, float wmax, float hmax, float aspect, float *w, float *h)
{
	float f = sqrtf(amount);
	float r = sqrtf(aspect);
	*w = (f / r) * aspect;
	*h = f / r;
	if(*w > wmax)
	{
		*w = wmax;
		*h = *w / aspect;
	}
	if(*h > hmax)
	{
		*h = hmax;
		*w = *h * aspect;
	}
}

void mapscreen_to_world(float center_x, float center_y, float parallax_x, float parallax_y, float offset_x,
	float offset_y, float aspect, float zoom, float *points)
{
	float width, height;
	calc_screen_params(1150000, 1500, 1050, aspect, &width, &height);
	width *= zoom;
	height *= zoom;
	center_x = center_x * parallax_x + offset_x;
	center_y = center_y * parallax_y + offset_y;
	points[0] = center_x - width / 2;
	points[1] = center_y - height / 2;
	points[2] = center_x + width / 2;
	points[3] = center_y + height / 2;
}
