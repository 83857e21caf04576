/*
 * Keeps quads in fixed-point coordinates and lets the editor create, grab, stamp, rotate and draw
 * them. A quad has four corners and a fifth point, the pivot, and a selection takes the quad when
 * its pivot lies inside. Grabbing copies quads into a new layer relative to the selection's
 * corner; placing adds the target position back, so the two shifts must stay mirror images.
 */
#include "ed_editor.h"

#include <engine/client/graphics.h>
#include <game/client/render.h>

#include <algorithm>
#include <cmath>

LAYER_QUADS::LAYER_QUADS()
{
	type = LAYERTYPE_QUADS;
	type_name = "Quads";
}

QUAD *LAYER_QUADS::new_quad()
{
	QUAD q;
	mem_zero(&q, sizeof(q));
	// The order is top left, top right, bottom left, bottom right, which the Square action in
	// popup_quad also writes. A 64 here becomes 65536 in points and 1024 in texcoords.
	static const int corners[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
	for(int i = 0; i < 4; i++)
	{
		q.points[i].x = corners[i][0] * 1024;
		q.points[i].y = corners[i][1] * 1024;
		q.texcoords[i].x = corners[i][0] * 16;
		q.texcoords[i].y = corners[i][1] * 16;
		q.colors[i].r = q.colors[i].g = q.colors[i].b = q.colors[i].a = 255;
	}
	q.points[4].x = 32 * 1024;
	q.points[4].y = 32 * 1024;
	// Zeroed memory would name envelope 0, so both are set to -1 for none.
	q.pos_env = -1;
	q.color_env = -1;
	return &quads[quads.add(q)];
}

void LAYER_QUADS::set_image(int value, int num_images)
{
	// Also keeps the modulo from dividing by zero. Larger values wrap: 5 with 3 images gives 2.
	if(value < 0 || num_images <= 0)
		image = -1;
	else
		image = value % num_images;
}

void LAYER_QUADS::brush_selecting(RECT rect)
{
	gfx_texture_set(-1);
	gfx_lines_begin();
	gfx_lines_draw(rect.x, rect.y, rect.x + rect.w, rect.y);
	gfx_lines_draw(rect.x + rect.w, rect.y, rect.x + rect.w, rect.y + rect.h);
	gfx_lines_draw(rect.x + rect.w, rect.y + rect.h, rect.x, rect.y + rect.h);
	gfx_lines_draw(rect.x, rect.y + rect.h, rect.x, rect.y);
	gfx_lines_end();
}

static void move_quad(QUAD *q, int dx, int dy)
{
	for(int p = 0; p < 5; p++)
	{
		q->points[p].x += dx;
		q->points[p].y += dy;
	}
}

int LAYER_QUADS::brush_grab(LAYERGROUP *brush, RECT rect)
{
	LAYER_QUADS *grabbed = new LAYER_QUADS;
	grabbed->image = image;
	// Added even if no quad is caught; do_map_editor clears the brush when the grabs sum to 0.
	brush->add_layer(grabbed);
	for(int i = 0; i < quads.len(); i++)
	{
		// A copy, so shifting it leaves the source quad in place.
		QUAD q = quads[i];
		float px = fx2f(q.points[4].x);
		float py = fx2f(q.points[4].y);
		if(px > rect.x && px < rect.x + rect.w && py > rect.y && py < rect.y + rect.h)
		{
			dbg_msg("editor", "grabbed one");
			move_quad(&q, -f2fx(rect.x), -f2fx(rect.y));
			grabbed->quads.add(q);
		}
	}
	return grabbed->quads.len() > 0 ? 1 : 0;
}

void LAYER_QUADS::brush_place(LAYER *brush, float wx, float wy)
{
	if(brush->type != LAYERTYPE_QUADS)
		return;
	LAYER_QUADS *b = (LAYER_QUADS *)brush;
	for(int i = 0; i < b->quads.len(); i++)
	{
		QUAD q = b->quads[i];
		move_quad(&q, f2fx(wx), f2fx(wy));
		quads.add(q);
	}
}

// Turns all five points about half the size from get_size, which measures from the origin and not
// from the leftmost quad.
void LAYER_QUADS::brush_rotate(float angle)
{
	float w, h;
	get_size(&w, &h);
	float cx = w / 2;
	float cy = h / 2;
	float c = cosf(angle);
	float s = sinf(angle);
	for(int i = 0; i < quads.len(); i++)
		for(int p = 0; p < 5; p++)
		{
			POINT &pt = quads[i].points[p];
			float x = fx2f(pt.x) - cx;
			float y = fx2f(pt.y) - cy;
			pt.x = f2fx(cx + c * x - s * y);
			pt.y = f2fx(cy + s * x + c * y);
		}
}

void LAYER_QUADS::render(MAP *map)
{
	int tex = -1;
	if(map && image >= 0 && image < map->images.len())
		tex = map->images[image]->tex_id;
	gfx_texture_set(tex);
	render_quads(quads.getptr(), quads.len(), envelope_eval, map, LAYERRENDERFLAG_OPAQUE | LAYERRENDERFLAG_TRANSPARENT);
}

// Passes addresses, so fn can rewrite the indices in place.
void LAYER_QUADS::modify_envelope_index(INDEX_MODIFY_FUNC fn)
{
	for(int i = 0; i < quads.len(); i++)
	{
		fn(&quads[i].pos_env);
		fn(&quads[i].color_env);
	}
}

void LAYER_QUADS::get_size(float *w, float *h)
{
	*w = 0;
	*h = 0;
	for(int i = 0; i < quads.len(); i++)
		for(int p = 0; p < 5; p++)
		{
			*w = std::max(*w, fx2f(quads[i].points[p].x));
			*h = std::max(*h, fx2f(quads[i].points[p].y));
		}
}
