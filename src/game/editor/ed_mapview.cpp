/* The map view: the map drawn around the editor's camera, and the brush,
 * picker, quad handle and pan tools acting on it. */
#include "ed_shell.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <game/client/render.h>

#include <cmath>

// Its address alone matters: it identifies the view's background as hot or active item.
static int editor_id;
static int view_operation = 0; /* 0 none, 1 selecting, 2 painting, 3 pan camera, 4 pan view shift */
// Where the press began, in world units, or in the picker's units while that is shown. It forms
// one corner of the selection rectangle.
static float start_wx, start_wy;

/* a corner handle's drag: 1 move corners, 2 move texture coordinates,
   3 point popup on the right button's release */
static int point_operation = 0;
// Tells a click from a drag, so a release knows whether it should still change the selection.
static bool point_moved = false;
/* the pivot handle's drag: 1 move quad, 2 move pivot, 3 rotate, 4 quad
   popup on the right button's release */
static int quad_operation = 0;
// Pointer position in the previous frame; quad and pivot drags move by the difference to it.
static float quad_last_wx, quad_last_wy;
static float rotate_angle = 0;
static POINT rotate_points[4];
static int point_popup_id, quad_popup_id;

// Fills points with left, top, right, bottom of the world area this group shows. A parallax of 100
// means factor 1. The view shift is added after the parallax calculation, so it moves all groups
// by the same amount.
void group_mapping(const LAYERGROUP *group, float *points)
{
	mapscreen_to_world(editor.view_center_x, editor.view_center_y, group->parallax_x / 100.0f,
		group->parallax_y / 100.0f, (float)group->offset_x, (float)group->offset_y, gfx_screenaspect(),
		editor.zoom_factor, points);
	points[0] += editor.view_shift_x;
	points[2] += editor.view_shift_x;
	points[1] += editor.view_shift_y;
	points[3] += editor.view_shift_y;
}

void group_mapscreen(const LAYERGROUP *group)
{
	float p[4];
	group_mapping(group, p);
	gfx_mapscreen(p[0], p[1], p[2], p[3]);
}

// Draws one group under its own mapping, which is left set on return; do_map_editor relies on that
// to outline the brush straight after.
void group_render(LAYERGROUP *group)
{
	group_mapscreen(group);
	/* a map without a game group has nothing to place a clip rectangle in */
	bool clip = group->use_clipping && editor.map.game_group;
	if(clip)
	{
		float p[4];
		group_mapping(editor.map.game_group, p);
		// The clip rectangle is in the game group's coordinates, so it is turned into fractions of
		// that group's visible area and then into pixels. If the area runs from 100 to 500, clip_x
		// 200 gives 0.25, which is pixel 200 on a screen 800 wide.
		float x = (group->clip_x - p[0]) / (p[2] - p[0]);
		float y = (group->clip_y - p[1]) / (p[3] - p[1]);
		float w = (group->clip_w) / (p[2] - p[0]);
		float h = (group->clip_h) / (p[3] - p[1]);
		gfx_clip_enable((int)(x * gfx_screenwidth()), (int)(y * gfx_screenheight()), (int)(w * gfx_screenwidth()),
			(int)(h * gfx_screenheight()));
	}
	for(int i = 0; i < group->layers.len(); i++)
	{
		LAYER *layer = group->layers[i];
		// The game layer is left out because do_map_editor draws it after all groups.
		if(!layer->visible || layer == editor.map.game_layer)
			continue;
		if((layer->flags & LAYERFLAG_DETAIL) && !editor.detail_visible)
			continue;
		layer->render(&editor.map);
	}
	if(clip)
		gfx_clip_disable();
}

static void draw_outline(float w, float h, float r, float g, float b)
{
	gfx_texture_set(-1);
	gfx_lines_begin();
	gfx_setcolor(r, g, b, 1);
	gfx_lines_draw(0, 0, w, 0);
	gfx_lines_draw(w, 0, w, h);
	gfx_lines_draw(w, h, 0, h);
	gfx_lines_draw(0, h, 0, 0);
	gfx_lines_end();
}

static void draw_rect_lines(float x, float y, float w, float h, float r, float g, float b)
{
	gfx_texture_set(-1);
	gfx_lines_begin();
	gfx_setcolor(r, g, b, 1);
	gfx_lines_draw(x, y, x + w, y);
	gfx_lines_draw(x + w, y, x + w, y + h);
	gfx_lines_draw(x + w, y + h, x, y + h);
	gfx_lines_draw(x, y + h, x, y);
	gfx_lines_end();
}

// Shows what is visible at zoom 1 for aspect ratios from 1:1 to 16:9. It takes 21 samples and
// joins each one's corners to those of the sample before, tracing how the corners travel. The
// first sample adds the top and bottom edges, the last the left and right ones.
static void draw_proof(const LAYERGROUP *game_group)
{
	group_mapscreen(game_group);
	gfx_texture_set(-1);
	gfx_lines_begin();
	gfx_setcolor(1, 1, 1, 1);
	float last[4] = {0};
	const float start = 1.0f, stop = 16.0f / 9.0f;
	for(int i = 0; i < 21; i++)
	{
		// Sample 0 gives 1.0, sample 10 about 1.39 and sample 20 about 1.78.
		float aspect = start + (stop - start) * (i / 20.0f);
		float p[4];
		mapscreen_to_world(editor.view_center_x, editor.view_center_y, 1.0f, 1.0f, 0, 0, aspect, 1.0f, p);
		if(i == 0)
		{
			gfx_lines_draw(p[0], p[1], p[2], p[1]);
			gfx_lines_draw(p[0], p[3], p[2], p[3]);
		}
		else
		{
			gfx_lines_draw(p[0], p[1], last[0], last[1]);
			gfx_lines_draw(p[2], p[1], last[2], last[1]);
			gfx_lines_draw(p[0], p[3], last[0], last[3]);
			gfx_lines_draw(p[2], p[3], last[2], last[3]);
		}
		if(i == 20)
		{
			gfx_lines_draw(p[0], p[1], p[0], p[3]);
			gfx_lines_draw(p[2], p[1], p[2], p[3]);
		}
		mem_copy(last, p, sizeof(last));
	}
	gfx_lines_end();
	// Two fixed ratios are drawn as full rectangles: 4:3 in red and 1.6 in green.
	const float aspects[2] = {4.0f / 3.0f, 1.6f};
	for(int k = 0; k < 2; k++)
	{
		float p[4];
		mapscreen_to_world(editor.view_center_x, editor.view_center_y, 1.0f, 1.0f, 0, 0, aspects[k], 1.0f, p);
		draw_rect_lines(p[0], p[1], p[2] - p[0], p[3] - p[1], k == 0 ? 1.0f : 0.0f, k == 0 ? 0.0f : 1.0f, 0);
	}
}

// Turns point about pivot by angle in radians. The result is cut to whole fixed-point units, so
// feeding it back in frame after frame would drift; do_quad therefore restarts from saved corners.
void rotate(const POINT *pivot, POINT *point, float angle)
{
	int dx = point->x - pivot->x, dy = point->y - pivot->y;
	float c = cosf(angle), s = sinf(angle);
	point->x = (int)(pivot->x + dx * c - dy * s);
	point->y = (int)(pivot->y + dx * s + dy * c);
}

static bool near_pointer(const POINT &p)
{
	float dx = fx2f(p.x) - ui_mouse_world_x(), dy = fx2f(p.y) - ui_mouse_world_y();
	// Compares squared distances, so 100 means within 10 world units.
	return dx * dx + dy * dy < 100.0f;
}

static void draw_handle(const POINT &p, float size, float r, float g, float b)
{
	gfx_setcolor(r, g, b, 1);
	gfx_quads_draw(fx2f(p.x), fx2f(p.y), size, size);
}

// Handles one corner for one frame. A press makes the corner the active item and picks the
// operation, later frames apply the mouse movement, and the release ends it. The point's address
// is the item id, so the quad must stay at the same place in memory while a drag runs.
void do_quad_point(QUAD *q, int quad_index, int v)
{
	const void *id = &q->points[v];
	if(near_pointer(q->points[v]))
		ui_set_hot_item(id);
	int bit = 1 << v;
	// Drawn first and larger than the coloured handle of size 5, so it shows as a black rim round
	// a selected corner.
	if(editor.selected_quad == quad_index && (editor.selected_point_mask & bit))
		draw_handle(q->points[v], 7, 0, 0, 0);

	if(ui_active_item() == id)
	{
		float wdx = editor.mouse_world_dx, wdy = editor.mouse_world_dy;
		// Passed when one frame moves more than about 0.7 units. The flag then stays set until the
		// next press, so slower movement later in the drag still counts.
		if(wdx * wdx + wdy * wdy > 0.5f)
			point_moved = true;
		if(point_moved && (point_operation == 1 || point_operation == 2))
			for(int m = 0; m < 4; m++)
			{
				// The drag applies to each selected corner, not just the one under the pointer.
				if(!(editor.selected_point_mask & (1 << m)))
					continue;
				if(point_operation == 1)
				{
					q->points[m].x += f2fx(wdx);
					q->points[m].y += f2fx(wdy);
				}
				else
				{
					// Texture coordinates move far more slowly than positions: 100 world units of
					// drag shift them by 0.1.
					q->texcoords[m].x += f2fx(wdx * 0.001f);
					q->texcoords[m].y += f2fx(wdy * 0.001f);
				}
			}
		if(point_operation == 3)
		{
			if(!ui_mouse_button(1))
			{
				ui_invoke_popup_menu(&point_popup_id, 0, ui_mouse_x(), ui_mouse_y(), 120, 150, popup_point);
				point_operation = 0;
				ui_set_active_item(nullptr);
			}
		}
		else if(!ui_mouse_button(0))
		{
			// A click without a drag selects this corner alone, or with shift toggles it in the
			// selection.
			if(!point_moved)
				editor.selected_point_mask = shift_held() ? editor.selected_point_mask ^ bit : bit;
			editor.mouse_locked = false;
			point_operation = 0;
			ui_set_active_item(nullptr);
		}
		draw_handle(q->points[v], 5, 1, 1, 1);
		return;
	}
	if(ui_hot_item() != id)
	{
		draw_handle(q->points[v], 5, 1, 0, 0);
		return;
	}
	ui_got_context = id;
	editor.hint_text = "Left mouse button to move. Hold shift to move the texture.";
	if(ui_mouse_button_clicked(0))
	{
		ui_set_active_item(id);
		point_moved = false;
		if(shift_held())
		{
			point_operation = 2;
			editor.mouse_locked = true;
		}
		else
			point_operation = 1;
		/* a press on a corner not selected selects it at once; its release
		   leaves the selection alone */
		if(!(editor.selected_point_mask & bit))
		{
			editor.selected_point_mask = shift_held() ? editor.selected_point_mask | bit : bit;
			// Without this, releasing a shift press would toggle the new corner off again. It also
			// lets the drag begin without passing the movement threshold.
			point_moved = true;
		}
		editor.selected_quad = quad_index;
	}
	else if(ui_mouse_button_clicked(1))
	{
		ui_set_active_item(id);
		point_operation = 3;
		editor.selected_quad = quad_index;
	}
	draw_handle(q->points[v], 5, 1, 1, 1);
}

// Runs the pivot's handle with the same press, drag and release cycle as do_quad_point. The
// operation is chosen at the press and kept, so letting go of shift or ctrl during the drag
// doesn't change it.
void do_quad(QUAD *q, int quad_index)
{
	const void *id = &q->points[4];
	float wx = ui_mouse_world_x(), wy = ui_mouse_world_y();
	if(near_pointer(q->points[4]))
		ui_set_hot_item(id);
	if(editor.selected_quad == quad_index)
		draw_handle(q->points[4], 7, 0, 0, 0);

	if(ui_active_item() == id)
	{
		int dx = f2fx(wx - quad_last_wx), dy = f2fx(wy - quad_last_wy);
		// Moving the pivot alone leaves the corners in place and changes the centre of later
		// rotations. Operation 1 shifts all five points equally, which keeps the quad's shape.
		if(quad_operation == 2)
		{
			q->points[4].x += dx;
			q->points[4].y += dy;
		}
		else if(quad_operation == 1)
			for(int v = 0; v < 5; v++)
			{
				q->points[v].x += dx;
				q->points[v].y += dy;
			}
		else if(quad_operation == 3)
			for(int v = 0; v < 4; v++)
			{
				/* from the corners as they were, so no rounding builds up */
				q->points[v] = rotate_points[v];
				rotate(&q->points[4], &q->points[v], rotate_angle);
			}
		// Added after the corners are set, so this movement shows in the next frame. 500 units of
		// horizontal mouse movement make 1 radian. It also grows during other operations, which is
		// harmless because a rotation starts by setting it to 0.
		rotate_angle += editor.mouse_dx * 0.002f;
		quad_last_wx = wx;
		quad_last_wy = wy;
		if(quad_operation == 4)
		{
			if(!ui_mouse_button(1))
			{
				ui_invoke_popup_menu(&quad_popup_id, 0, ui_mouse_x(), ui_mouse_y(), 120, 150, popup_quad);
				editor.mouse_locked = false;
				quad_operation = 0;
				ui_set_active_item(nullptr);
			}
		}
		else if(!ui_mouse_button(0))
		{
			editor.mouse_locked = false;
			quad_operation = 0;
			ui_set_active_item(nullptr);
		}
		draw_handle(q->points[4], 5, 1, 1, 1);
		return;
	}
	if(ui_hot_item() != id)
	{
		draw_handle(q->points[4], 5, 0, 1, 0);
		return;
	}
	ui_got_context = id;
	editor.hint_text = "Left mouse button to move. Hold shift to move pivot. Hold ctrl to rotate";
	if(ui_mouse_button_clicked(0))
	{
		// Shift is tested first, so it wins when ctrl is held as well.
		if(shift_held())
			quad_operation = 2;
		else if(ctrl_held())
		{
			quad_operation = 3;
			editor.mouse_locked = true;
			rotate_angle = 0;
			// The pivot needs no copy, since rotation leaves it where it is.
			for(int v = 0; v < 4; v++)
				rotate_points[v] = q->points[v];
		}
		else
			quad_operation = 1;
		ui_set_active_item(id);
		editor.selected_quad = quad_index;
		quad_last_wx = wx;
		quad_last_wy = wy;
	}
	else if(ui_mouse_button_clicked(1))
	{
		editor.selected_quad = quad_index;
		quad_operation = 4;
		ui_set_active_item(id);
	}
	draw_handle(q->points[4], 5, 1, 1, 1);
}

// Sets mapping and texture once and opens a single batch for all handles. do_quad_point and
// do_quad add their squares to it through draw_handle, so they must be called between this begin
// and end.
static void do_quad_handles(LAYER **layers, int num_layers, LAYERGROUP *group)
{
	group_mapscreen(group);
	gfx_texture_set(-1);
	gfx_quads_begin();
	for(int i = 0; i < num_layers; i++)
	{
		if(layers[i]->type != LAYERTYPE_QUADS)
			continue;
		LAYER_QUADS *layer = (LAYER_QUADS *)layers[i];
		for(int k = 0; k < layer->quads.len(); k++)
		{
			QUAD *q = &layer->quads[k];
			for(int v = 0; v < 4; v++)
				do_quad_point(q, k, v);
			do_quad(q, k);
		}
	}
	gfx_quads_end();
}

// Runs the view for one frame: draws the groups or the tile picker, settles which layer the tools
// act on, handles the brush, quad handles and panning, then draws the clip and proof lines on top.
// The mapping changes many times on the way, so each step sets the one it needs.
void do_map_editor(RECT view, RECT toolbar)
{
	(void)toolbar;
	RECT *screen = ui_screen();
	// Shown while space is held, but not during a file dialog.
	bool picker = inp_key_pressed(KEY_SPACE) && !editor.file_dialog_open;
	MAP &map = editor.map;
	// Must come before drawing: the game layer's image stays -1, so its render uses whatever
	// tex_id holds.
	if(map.game_layer)
		map.game_layer->tex_id = entities_texture;

	LAYER *edit_layers[1] = {nullptr};
	int num_edit_layers = 0;
	float wx = ui_mouse_world_x(), wy = ui_mouse_world_y();
	LAYERGROUP *group = editor.get_selected_group();

	if(!picker)
	{
		for(int g = 0; g < map.groups.len(); g++)
			if(map.groups[g]->visible)
				group_render(map.groups[g]);
		/* the game layer last, so entities and collision lie over all */
		if(map.game_group && map.game_layer && map.game_group->visible && map.game_layer->visible)
		{
			group_mapscreen(map.game_group);
			map.game_layer->render(&map);
		}
		LAYER *layer = editor.get_selected_layer(0);
		if(layer)
			edit_layers[num_edit_layers++] = layer;
		if(group)
		{
			group_mapscreen(group);
			for(int i = 0; i < num_edit_layers; i++)
				if(edit_layers[i]->type == LAYERTYPE_TILES)
				{
					float w, h;
					edit_layers[i]->get_size(&w, &h);
					draw_outline(w, h, 1, 1, 1);
				}
		}
	}
	else
	{
		// Chooses a mapping in which the view, not the whole screen, spans 0 to 512. With a screen
		// 800 wide and a view at x 400 of width 400, l is 1024 and x0 is -512, so the view's left
		// edge falls on 0 and its right edge on 512.
		float l = screen->w / view.w * 512.0f;
		float t = screen->h / view.h * 512.0f;
		float x0 = -(view.x / screen->w) * l, y0 = -(view.y / screen->h) * t;
		gfx_mapscreen(x0, y0, x0 + l, y0 + t);
		// The pointer must be expressed in the picker's mapping too, or selections would hit the
		// wrong tiles.
		wx = x0 + (ui_mouse_x() / screen->w) * l;
		wy = y0 + (ui_mouse_y() / screen->h) * t;
		LAYER_TILES *t_layer = (LAYER_TILES *)editor.get_selected_layer_type(0, LAYERTYPE_TILES);
		if(t_layer)
		{
			// The picker borrows the selected layer's image, so tiles grabbed from it carry the
			// right one.
			tileset_picker.image = t_layer->image;
			tileset_picker.tex_id = t_layer == map.game_layer ? entities_texture : t_layer->tex_id;
			tileset_picker.render(&map);
		}
		// With the picker as the layer to edit, the normal selection code below grabs its tiles as
		// the brush.
		edit_layers[num_edit_layers++] = &tileset_picker;
	}

	bool inside = ui_mouse_inside(&view);
	if(inside)
	{
		/* the quad handles ask after this, so the one under the pointer wins */
		ui_set_hot_item(&editor_id);
		/* a press on a quad handle belongs to the handle: a pan started
		   under it would leave the view's operation running */
		if(!ui_active_item() && ui_hot_item() == &editor_id && (ui_mouse_button(0) || ui_mouse_button(2)))
		{
			// Refreshed while nothing is active and then left alone, so it keeps the position of
			// the press.
			start_wx = wx;
			start_wy = wy;
			if(ctrl_held() || ui_mouse_button(2))
			{
				// Left shift pans by the view shift, which ignores parallax, instead of moving the
				// camera centre.
				view_operation = inp_key_pressed(KEY_LSHIFT) ? 4 : 3;
				ui_set_active_item(&editor_id);
			}
		}

		if(ui_hot_item() == &editor_id)
		{
			editor.hint_text = brush.is_empty() ? "Use left mouse button to drag and create a brush." :
							      "Use left mouse button to paint with the brush. Right button clears the brush.";
			if(!picker && group)
				group_mapscreen(group);
			if(ui_active_item() == &editor_id)
			{
				RECT r;
				// Makes width and height non-negative for any drag direction: from 100 back to 40
				// gives x 40 and w 60.
				r.x = start_wx < wx ? start_wx : wx;
				r.y = start_wy < wy ? start_wy : wy;
				r.w = start_wx < wx ? wx - start_wx : start_wx - wx;
				r.h = start_wy < wy ? wy - start_wy : start_wy - wy;
				// Repeated each frame while the stroke lasts, whereas brush_place further down
				// runs once, at the press.
				if(view_operation == 2 && !brush.is_empty())
				{
					for(int i = 0; i < num_edit_layers; i++)
						if(edit_layers[i]->type == brush.layers[0]->type)
							edit_layers[i]->brush_draw(brush.layers[0], wx, wy);
				}
				else if(view_operation == 1)
				{
					// While the button is held the selection is just previewed; the frame in which
					// it is up does the grab.
					if(ui_mouse_button(0))
					{
						for(int i = 0; i < num_edit_layers; i++)
							edit_layers[i]->brush_selecting(r);
					}
					else
					{
						dbg_msg("editor", "grabbing %f %f %f %f", r.x, r.y, r.w, r.h);
						int grabs = 0;
						for(int i = 0; i < num_edit_layers; i++)
							grabs += edit_layers[i]->brush_grab(&brush, r);
						// A quad layer adds its copy to the brush even when it caught nothing, so
						// an empty grab has to be cleared away.
						if(grabs == 0)
							brush.clear();
					}
				}
			}
			else
			{
				if(ui_mouse_button(1))
					brush.clear();
				if(ui_mouse_button(0) && view_operation == 0)
				{
					ui_set_active_item(&editor_id);
					if(brush.is_empty())
						view_operation = 1;
					else
					{
						view_operation = 2;
						for(int i = 0; i < num_edit_layers; i++)
							if(edit_layers[i]->type == brush.layers[0]->type)
								edit_layers[i]->brush_place(brush.layers[0], wx, wy);
					}
				}
				if(!brush.is_empty())
				{
					bool tiles = brush.layers[0]->type == LAYERTYPE_TILES;
					// Offsets run opposite to positions, hence the minus. Tile brushes snap to
					// whole cells: wx 70 gives 2 * 32, so the offset is -64. Quad brushes follow
					// the pointer in whole units.
					brush.offset_x = tiles ? -(int)(wx / 32.0f) * 32 : -(int)wx;
					brush.offset_y = tiles ? -(int)(wy / 32.0f) * 32 : -(int)wy;
					if(group && !picker)
					{
						// Taking over the group's offset and parallax makes the preview appear
						// where the brush will land.
						brush.offset_x += group->offset_x;
						brush.offset_y += group->offset_y;
						brush.parallax_x = group->parallax_x;
						brush.parallax_y = group->parallax_y;
					}
					group_render(&brush);
					float w, h;
					brush.get_size(&w, &h);
					draw_outline(w, h, 1, 1, 1);
				}
			}
		}

		// Handles are offered just while the brush is empty, so painting can't catch a corner.
		if(!picker && brush.is_empty() && group)
			do_quad_handles(edit_layers, num_edit_layers, group);

		if(ui_active_item() == &editor_id)
		{
			if(view_operation == 3)
			{
				// Subtracted so the map follows the pointer, and scaled by the zoom so it keeps
				// pace with it.
				editor.view_center_x -= editor.mouse_dx * editor.zoom_factor;
				editor.view_center_y -= editor.mouse_dy * editor.zoom_factor;
			}
			else if(view_operation == 4)
			{
				editor.view_shift_x -= editor.mouse_dx * editor.zoom_factor;
				editor.view_shift_y -= editor.mouse_dy * editor.zoom_factor;
			}
			// Comes after the grab above, which needs view_operation still at 1 in the release
			// frame. A pan with button 2 alone also ends here every frame and is started again by
			// the press test in the next.
			if(!ui_mouse_button(0))
			{
				view_operation = 0;
				ui_set_active_item(nullptr);
			}
		}
	}

	if(group && group->use_clipping && map.game_group)
	{
		// Uses the game group's mapping, the same one group_render clips by.
		group_mapscreen(map.game_group);
		draw_rect_lines((float)group->clip_x, (float)group->clip_y, (float)group->clip_w, (float)group->clip_h, 1,
			0, 0);
	}
	if(editor.show_proof && map.game_group)
		draw_proof(map.game_group);

	// Puts the screen's own mapping back for whatever is drawn next.
	gfx_mapscreen(screen->x, screen->y, screen->w, screen->h);
}
