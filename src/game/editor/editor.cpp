/* The map editor's entry points, called by the client engine, and the
 * shell around the map view: menu bar, mode bar, tool bar, layer and image
 * lists, status bar and the pointer. */
#include "ed_shell.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/keynames.h>

#include <cmath>

// Pointer position in ui_screen units. editor_update_and_render adds the relative mouse motion and
// clamps it to the screen; editor_render draws the cursor with its top left corner here.
float mouse_x = 0, mouse_y = 0;
// Only the address matters: editor_render makes it the hot item while the file dialog is open, so
// that no widget of the panels behind holds that place when the dialog starts.
static int null_ui_target;
// In degrees, kept between 1 and 360 by the selector in do_toolbar. The sign is added at the call
// to rotate_brush, negative for counter clockwise.
static int rotation_amount = 90;

bool editor_keyboard_taken()
{
	return editor.file_dialog_open || editor_edit_box_focused();
}

bool shift_held()
{
	return inp_key_pressed(KEY_LSHIFT) || inp_key_pressed(KEY_RSHIFT);
}

bool ctrl_held()
{
	return inp_key_pressed(KEY_LCTRL) || inp_key_pressed(KEY_RCTRL);
}

bool ctrl_pressed(int key)
{
	// Ctrl is tested as held and the key as going down, so ctrl has to be held already when the
	// key is struck.
	return ctrl_held() && inp_key_down(key);
}

/* a shortcut key, ignored while typing */
static bool shortcut(int key)
{
	return !editor_keyboard_taken() && inp_key_down(key);
}

static bool shortcut_ctrl(int key)
{
	return !editor_keyboard_taken() && ctrl_pressed(key);
}

// Texture coordinates run from 0 to view size / size, so one copy of the texture covers size
// units: a view 320 wide with size 32 ends at 10, ten repeats across. Brightness scales the colour
// while alpha stays 1, so 0 gives the solid black behind the menu bar.
void render_background(RECT view, int texture, float size, float brightness)
{
	gfx_texture_set(texture);
	gfx_blend_normal();
	gfx_quads_begin();
	gfx_setcolor(brightness, brightness, brightness, 1.0f);
	gfx_quads_setsubset(0, 0, view.w / size, view.h / size);
	gfx_quads_drawTL(view.x, view.y, view.w, view.h);
	gfx_quads_end();
}

// Copies the last path component without its extension. For "mapres/grass.main.png" start is 7 and
// the last dot is at 17, so out becomes "grass.main". Both slash kinds count as separators.
// out_size must be at least 1, as the terminator is written in any case.
void extract_name(const char *path, char *out, int out_size)
{
	int len = str_length(path);
	int start = 0;
	for(int i = 0; i < len; i++)
		if(path[i] == '/' || path[i] == '\\')
			start = i + 1;
	int end = len;
	// Searching from the back finds the last dot. The loop stops before start itself, so a name
	// that begins with its only dot, such as ".png", is kept whole instead of becoming empty.
	for(int i = len - 1; i > start; i--)
		if(path[i] == '.')
		{
			end = i;
			break;
		}
	int n = end - start;
	// A long name is cut to leave one byte for the terminator.
	if(n > out_size - 1)
		n = out_size - 1;
	mem_copy(out, path + start, n);
	out[n] = 0;
	dbg_msg("", "%s %s %d %d", path, out, start, end);
}

// A plain function because invoke_file_dialog takes a function pointer; do_toolbar hands it over
// for ctrl+o, and the dialog supplies the path.
void callback_open_map(const char *path)
{
	editor.load(path);
}

void callback_save_map(const char *path)
{
	editor.save(path);
}

void callback_append_map(const char *path)
{
	editor.append(path);
}

// The PNG is decoded before anything is allocated, so a file that fails to load leaves the map's
// image list unchanged. The new image starts as external, which puts it under that heading in
// render_images.
void add_image(const char *path)
{
	IMAGE_INFO info;
	if(!gfx_load_png(&info, path))
		return;
	EDITOR_IMAGE *img = new EDITOR_IMAGE;
	img->width = info.width;
	img->height = info.height;
	img->format = info.format;
	// The pixel buffer is taken over, not copied. It has to stay allocated as long as the image
	// refers to it; replace_image is where it gets freed when new pixels come in.
	img->data = info.data;
	img->tex_id = gfx_load_texture_raw(info.width, info.height, info.format, info.data, -1, 0);
	img->external = 1;
	extract_name(path, img->name, sizeof(img->name));
	editor.map.images.add(img);
}

// Swaps the pixels inside the existing EDITOR_IMAGE instead of adding a new one, so its index in
// the map and pointers to it stay valid. The index is checked first because it may name no image.
void replace_image(const char *path)
{
	if(editor.selected_image < 0 || editor.selected_image >= editor.map.images.len())
		return;
	IMAGE_INFO info;
	// Loading comes before the old texture and pixels are released, so a failed load keeps the
	// current image intact.
	if(!gfx_load_png(&info, path))
		return;
	EDITOR_IMAGE *img = editor.map.images[editor.selected_image];
	// A negative tex_id means there is no texture to unload.
	if(img->tex_id >= 0)
		gfx_unload_texture(img->tex_id);
	mem_free(img->data);
	img->width = info.width;
	img->height = info.height;
	img->format = info.format;
	img->data = info.data;
	img->external = 0;
	// The flags were stored for the tiles of the old picture and must not carry over to the new
	// one.
	mem_zero(img->tileflags, sizeof(img->tileflags));
	extract_name(path, img->name, sizeof(img->name));
	img->tex_id = gfx_load_texture_raw(info.width, info.height, info.format, info.data, -1, 0);
}

/* ---- panels ---- */

static void render_menubar(RECT menubar)
{
	// The static ints named _id in these functions are never read: their addresses identify a
	// widget. They must be static so that a widget keeps the same address from one frame to the
	// next.
	static int file_id;
	RECT file;
	ui_vsplit_l(&menubar, 60.0f, &file, &menubar);
	static int file_popup_id;
	if(do_editor_button(&file_id, "File", 0, &file, draw_editor_button_menu, 0, nullptr))
		ui_invoke_popup_menu(&file_popup_id, 1, file.x, file.y + file.h - 1.0f, 120, 150, popup_menu_file);
}

static void render_modebar(RECT view)
{
	// Mode 0 edits layers and mode 1 manages images. editor_render reads the value to choose the
	// side panel, and runs the map editor and tool bar in mode 0 only.
	static int layers_id, images_id;
	RECT button;
	ui_vsplit_l(&view, 40.0f, &button, &view);
	if(do_editor_button(&layers_id, "Layers", editor.mode == 0, &button, draw_editor_button_l, 0,
		   "Switch to edit layers."))
		editor.mode = 0;
	ui_vsplit_l(&view, 40.0f, &button, &view);
	if(do_editor_button(&images_id, "Images", editor.mode == 1, &button, draw_editor_button_r, 0,
		   "Switch to manage images."))
		editor.mode = 1;
}

static void render_statusbar(RECT view)
{
	static int envelope_id;
	RECT button;
	ui_vsplit_r(&view, 60.0f, &view, &button);
	// Each click steps the size through 0, 1, 2, 3 and back to 0. editor_render multiplies it by
	// 125, so the panel is closed, then 125, 250 and 375 units high.
	if(do_editor_button(&envelope_id, "Envelopes", editor.envelope_panel_size != 0, &button, draw_editor_button, 0,
		   "Toggles the envelope editor."))
		editor.envelope_panel_size = (editor.envelope_panel_size + 1) % 4;
	// editor_render clears hint_text when the frame starts and calls this after the panels, dialog
	// and popups, so a hint set by one of them shows in the same frame. Drawing the status bar
	// earlier would miss it.
	if(editor.hint_text)
	{
		char buf[512];
		// The extra sentence appears under the same condition that turns the pointer red in
		// editor_render: the item that offered a context menu is also the hot one.
		if(ui_got_context && ui_got_context == ui_hot_item())
			str_format(buf, sizeof(buf), "%s Right click for context menu.", editor.hint_text);
		else
			str_copy(buf, editor.hint_text, sizeof(buf));
		ui_do_label(&view, buf, 10, -1, -1);
	}
}

static void rotate_brush(float degrees)
{
	// Layers take the angle in radians: 90 degrees becomes 90 / 360 * 2 * pi, about 1.571. With no
	// layers in the brush nothing happens.
	for(int i = 0; i < brush.layers.len(); i++)
		brush.layers[i]->brush_rotate(degrees / 360.0f * 2.0f * 3.14159265f);
}

static void do_toolbar(RECT toolbar)
{
	// The shortcuts are tested here alongside their buttons, so they work only while the tool bar
	// is drawn, that is with the GUI visible and in mode 0.
	RECT button;
	if(shortcut_ctrl('o'))
		invoke_file_dialog(LISTDIRTYPE_ALL, "Open Map", "Open", "maps/", "", callback_open_map);
	if(shortcut_ctrl('s'))
		invoke_file_dialog(LISTDIRTYPE_SAVE, "Save Map", "Save", "maps/", "", callback_save_map);

	static int hq_id, anim_id, proof_id;
	ui_vsplit_l(&toolbar, 30.0f, &button, &toolbar);
	// The button call has to stay on the left of ||. It also draws the widget, and a shortcut
	// tested first would skip it for the frame in which the key goes down. The same holds for the
	// other buttons with shortcuts below.
	if(do_editor_button(&hq_id, "Detail", editor.detail_visible, &button, draw_editor_button, 0,
		   "[ctrl+h] Toggle High Detail") ||
		shortcut_ctrl('h'))
		editor.detail_visible = !editor.detail_visible;
	ui_vsplit_l(&toolbar, 5.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 30.0f, &button, &toolbar);
	if(do_editor_button(&anim_id, "Anim", editor.animation_on, &button, draw_editor_button, 0,
		   "[ctrl+m] Toggle animation") ||
		shortcut_ctrl('m'))
	{
		// Restarting the clock on each toggle makes the animation begin at time 0 when it is
		// switched on.
		editor.animation_start = time_get();
		editor.animation_on = !editor.animation_on;
	}
	ui_vsplit_l(&toolbar, 5.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 30.0f, &button, &toolbar);
	if(do_editor_button(&proof_id, "Proof", editor.show_proof, &button, draw_editor_button, 0,
		   "[ctrl-p] Toggles proof borders. These borders represent what a player maximum can see.") ||
		shortcut_ctrl('p'))
		editor.show_proof = !editor.show_proof;

	static int zo_id, z1_id, zi_id;
	ui_vsplit_l(&toolbar, 15.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 16.0f, &button, &toolbar);
	// A larger percentage shows more of the world, so zooming out adds: from 100 one click gives
	// 150 and a zoom_factor of 1.5. Zooming in subtracts.
	if(do_editor_button(&zo_id, "ZO", 0, &button, draw_editor_button_l, 0, "[NumPad-] Zoom out") ||
		shortcut(KEY_KP_MINUS))
		editor.zoom_percent += 50;
	ui_vsplit_l(&toolbar, 16.0f, &button, &toolbar);
	if(do_editor_button(&z1_id, "1:1", 0, &button, draw_editor_button_m, 0,
		   "[NumPad*] Zoom to normal and remove editor offset") ||
		shortcut(KEY_KP_MULTIPLY))
	{
		editor.view_shift_x = 0;
		editor.view_shift_y = 0;
		editor.zoom_percent = 100;
	}
	ui_vsplit_l(&toolbar, 16.0f, &button, &toolbar);
	if(do_editor_button(&zi_id, "ZI", 0, &button, draw_editor_button_r, 0, "[NumPad+] Zoom in") ||
		shortcut(KEY_KP_PLUS))
		editor.zoom_percent -= 50;

	static int ap_id, a1_id, am_id;
	ui_vsplit_l(&toolbar, 15.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 16.0f, &button, &toolbar);
	if(do_editor_button(&ap_id, "A+", 0, &button, draw_editor_button_l, 0, "Increase animation speed"))
		editor.animation_speed += 0.5f;
	ui_vsplit_l(&toolbar, 16.0f, &button, &toolbar);
	if(do_editor_button(&a1_id, "1", 0, &button, draw_editor_button_m, 0, "Normal animation speed"))
		editor.animation_speed = 1.0f;
	ui_vsplit_l(&toolbar, 16.0f, &button, &toolbar);
	// The button comes first so that it is drawn at any speed; the second test then refuses to go
	// lower once the speed is 0.5 or less. From 1.0 one click gives 0.5 and the next changes
	// nothing.
	if(do_editor_button(&am_id, "A-", 0, &button, draw_editor_button_r, 0, "Decrease animation speed") &&
		editor.animation_speed > 0.5f)
		editor.animation_speed -= 0.5f;

	// The wheel must not zoom the map behind an open file dialog.
	if(!editor.file_dialog_open)
	{
		editor.zoom_percent -= 20 * inp_key_presses(KEY_MOUSE_WHEEL_UP);
		editor.zoom_percent += 20 * inp_key_presses(KEY_MOUSE_WHEEL_DOWN);
	}
	// Clamped after the buttons, keys and wheel have all been applied. From 100, two steps of 50
	// inwards would give 0; here it ends at 50, so zoom_factor is at least 0.5 and cannot collapse
	// the view. There is no upper limit.
	if(editor.zoom_percent < 50)
		editor.zoom_percent = 50;
	editor.zoom_factor = editor.zoom_percent / 100.0f;

	// Passed as the checked state of the brush buttons: -1 when the brush is empty, 0 when they
	// can be used.
	int enabled = brush.is_empty() ? -1 : 0;
	static int flipx_id, flipy_id, rot_id, ccw_id, cw_id, addquad_id;
	ui_vsplit_l(&toolbar, 10.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 20.0f, &button, &toolbar);
	if(do_editor_button(&flipx_id, "^X", enabled, &button, draw_editor_button_l, 0, "[N] Flip brush horizontal") ||
		shortcut('n'))
		for(int i = 0; i < brush.layers.len(); i++)
			brush.layers[i]->brush_flip_x();
	ui_vsplit_l(&toolbar, 20.0f, &button, &toolbar);
	if(do_editor_button(&flipy_id, "^Y", enabled, &button, draw_editor_button_r, 0, "[M] Flip brush vertical") ||
		shortcut('m'))
		for(int i = 0; i < brush.layers.len(); i++)
			brush.layers[i]->brush_flip_y();

	ui_vsplit_l(&toolbar, 20.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 30.0f, &button, &toolbar);
	rotation_amount = ui_do_value_selector(&rot_id, &button, "", rotation_amount, 1, 360, 2.0f);
	ui_vsplit_l(&toolbar, 5.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 30.0f, &button, &toolbar);
	if(do_editor_button(&ccw_id, "CCW", enabled, &button, draw_editor_button_l, 0,
		   "[R] Rotates the brush counter clockwise") ||
		shortcut('r'))
		rotate_brush(-(float)rotation_amount);
	ui_vsplit_l(&toolbar, 30.0f, &button, &toolbar);
	if(do_editor_button(&cw_id, "CW", enabled, &button, draw_editor_button_r, 0, "[T] Rotates the brush clockwise") ||
		shortcut('t'))
		rotate_brush((float)rotation_amount);

	ui_vsplit_l(&toolbar, 10.0f, nullptr, &toolbar);
	ui_vsplit_l(&toolbar, 60.0f, &button, &toolbar);
	// The cast relies on the type asked for. ql is null when the selected layer is not a quad
	// layer, and the button then gets -1 as its state.
	LAYER_QUADS *ql = (LAYER_QUADS *)editor.get_selected_layer_type(0, LAYERTYPE_QUADS);
	LAYERGROUP *group = editor.get_selected_group();
	// ql and group are tested after the button so that it is drawn either way; the mapping below
	// needs a group and new_quad needs a layer.
	if(do_editor_button(&addquad_id, "Add Quad", ql ? 0 : -1, &button, draw_editor_button, 0, "Adds a new quad") &&
		ql && group)
	{
		float p[4];
		group_mapping(group, p);
		QUAD *q = ql->new_quad();
		if(q)
		{
			// group_mapping gives left, top, right and bottom in the group's own coordinates, so
			// this is the middle of the visible area. With p = {-100, 0, 300, 200} it is (100,
			// 100), turned into fixed point by f2fx.
			int cx = f2fx((p[0] + p[2]) / 2), cy = f2fx((p[1] + p[3]) / 2);
			// Adding the centre to all five points moves the quad as a whole and keeps the shape
			// new_quad gave it.
			for(int i = 0; i < 5; i++)
			{
				q->points[i].x += cx;
				q->points[i].y += cy;
			}
		}
	}
}

static void render_layers(RECT view)
{
	// One id per row, found by index. The loops below stop at 256 groups and 64 layers per group
	// to stay inside these arrays, so later entries are not listed.
	static int group_ids[256], group_vis_ids[256], layer_ids[256][64], layer_vis_ids[256][64], add_group_id;
	MAP &map = editor.map;
	RECT slot, button;
	char buf[64];
	for(int g = 0; g < map.groups.len() && g < 256; g++)
	{
		LAYERGROUP *group = map.groups[g];
		ui_hsplit_t(&view, 12.0f, &slot, &view);
		ui_vsplit_l(&slot, 12.0f, &button, &slot);
		if(do_editor_button(&group_vis_ids[g], group->visible ? "V" : "H", 0, &button, draw_editor_button_l, 0,
			   "Toggle group visibility"))
			group->visible = !group->visible;
		str_format(buf, sizeof(buf), "#%d %s", g, group->name);
		if(int r = do_editor_button(&group_ids[g], buf, g == editor.selected_group, &slot, draw_editor_button_r, 1,
			   "Select group. Right click for properties."))
		{
			// A layer index counts within its group, so choosing another group has to reset it. A
			// right click, result 2, selects as well, so the popup opens for the row under the
			// pointer.
			editor.selected_group = g;
			editor.selected_layer = 0;
			static int group_popup_id;
			if(r == 2)
				ui_invoke_popup_menu(&group_popup_id, 0, ui_mouse_x(), ui_mouse_y(), 120, 200, popup_group);
		}
		ui_hsplit_t(&view, 2.0f, nullptr, &view);
		for(int l = 0; l < group->layers.len() && l < 64; l++)
		{
			LAYER *layer = group->layers[l];
			ui_hsplit_t(&view, 12.0f, &slot, &view);
			ui_vsplit_l(&slot, 12.0f, nullptr, &slot);
			ui_vsplit_l(&slot, 15.0f, &button, &slot);
			if(do_editor_button(&layer_vis_ids[g][l], layer->visible ? "V" : "H", 0, &button, draw_editor_button_l,
				   0, "Toggle layer visibility"))
				layer->visible = !layer->visible;
			str_format(buf, sizeof(buf), "#%d %s ", l, layer->type_name);
			if(int r = do_editor_button(&layer_ids[g][l], buf,
				   g == editor.selected_group && l == editor.selected_layer, &slot, draw_editor_button_r, 1,
				   "Select layer. Right click for properties."))
			{
				// Group and layer are set together because the layer index means nothing without
				// its group.
				editor.selected_layer = l;
				editor.selected_group = g;
				static int layer_popup_id;
				if(r == 2)
					ui_invoke_popup_menu(&layer_popup_id, 0, ui_mouse_x(), ui_mouse_y(), 120, 150, popup_layer);
			}
			ui_hsplit_t(&view, 2.0f, nullptr, &view);
		}
		ui_hsplit_t(&view, 5.0f, nullptr, &view);
	}
	ui_hsplit_t(&view, 12.0f, &slot, &view);
	if(do_editor_button(&add_group_id, "Add Group", 0, &slot, draw_editor_button, 0, "Adds a new group"))
	{
		map.new_group();
		// The new group is expected at the end of the list, so the last index selects it.
		editor.selected_group = map.groups.len() - 1;
	}
}

static void render_images(RECT toolbox, RECT view)
{
	static int image_ids[256], add_id;
	MAP &map = editor.map;
	RECT slot;
	// Two passes over the same list, embedded images first and external ones second. The index i
	// stays the map's own in both, so ids and selection agree: with external, embedded, external,
	// the first pass lists 1 and the second 0 and 2.
	for(int e = 0; e < 2; e++)
	{
		ui_hsplit_t(&toolbox, 15.0f, &slot, &toolbox);
		ui_do_label(&slot, e == 0 ? "Embedded" : "External", 12, 0, -1);
		for(int i = 0; i < map.images.len() && i < 256; i++)
		{
			if((map.images[i]->external != 0) != (e == 1))
				continue;
			ui_hsplit_t(&toolbox, 12.0f, &slot, &toolbox);
			if(int r = do_editor_button(&image_ids[i], map.images[i]->name, i == editor.selected_image, &slot,
				   draw_editor_button, 1, "Select image"))
			{
				editor.selected_image = i;
				static int image_popup_id;
				if(r == 2)
					ui_invoke_popup_menu(&image_popup_id, 0, ui_mouse_x(), ui_mouse_y(), 120, 80, popup_image);
			}
			ui_hsplit_t(&toolbox, 2.0f, nullptr, &toolbox);
		}
	}
	// The index may be out of range, for instance when the map has no images; then no preview is
	// drawn.
	if(editor.selected_image >= 0 && editor.selected_image < map.images.len())
	{
		RECT r;
		ui_margin(&view, 10.0f, &r);
		// Shortens the longer side to make the preview square: an area of 500 by 300 becomes 300
		// by 300, anchored at the top left.
		if(r.h < r.w)
			r.w = r.h;
		else
			r.h = r.w;
		gfx_texture_set(map.images[editor.selected_image]->tex_id);
		gfx_blend_normal();
		gfx_quads_begin();
		gfx_quads_drawTL(r.x, r.y, r.w, r.h);
		gfx_quads_end();
	}
	ui_hsplit_t(&toolbox, 15.0f, nullptr, &toolbox);
	ui_hsplit_t(&toolbox, 12.0f, &slot, &toolbox);
	if(do_editor_button(&add_id, "Add", 0, &slot, draw_editor_button, 0, "Load a new image to use in the map"))
		invoke_file_dialog(LISTDIRTYPE_ALL, "Add Image", "Add", "mapres/", "", add_image);
}

static void editor_render()
{
	// A copy, because the splits below eat into view while the screen rectangle itself must stay
	// whole.
	RECT view = *ui_screen();
	gfx_clear(1.0f, 0.0f, 1.0f);
	gfx_mapscreen(view.x, view.y, view.w, view.h);
	editor.hint_text = nullptr;
	render_background(view, checker_texture, 32.0f, 1.0f);

	RECT menubar, toolbox, toolbar, statusbar, envelope_editor;
	if(editor.gui_visible)
	{
		// Each split takes its strip from what is left, so the order sets the layout: the menu bar
		// spans the full width, the tool box runs down the left side below it, and the tool bar,
		// status bar and envelope panel fit to its right. With the GUI hidden, view remains the
		// whole screen.
		ui_hsplit_t(&view, 16.0f, &menubar, &view);
		ui_vsplit_l(&view, 80.0f, &toolbox, &view);
		ui_hsplit_t(&view, 16.0f, &toolbar, &view);
		ui_hsplit_b(&view, 16.0f, &view, &statusbar);
		if(editor.envelope_panel_size > 0)
			ui_hsplit_b(&view, 125.0f * editor.envelope_panel_size, &view, &envelope_editor);
	}

	// The map comes before the panels, which are then painted over whatever it drew beneath them.
	if(editor.mode == 0)
		do_map_editor(view, toolbar);

	RECT modebar;
	if(editor.gui_visible)
	{
		render_background(menubar, background_texture, 128.0f, 0.0f);
		ui_margin(&menubar, 2.0f, &menubar);
		render_background(toolbox, background_texture, 128.0f, 0.25f);
		ui_margin(&toolbox, 2.0f, &toolbox);
		render_background(toolbar, background_texture, 128.0f, 0.25f);
		ui_margin(&toolbar, 2.0f, &toolbar);
		// The mode buttons take the first 150 units, and do_toolbar gets only the rest.
		ui_vsplit_l(&toolbar, 150.0f, &modebar, &toolbar);
		render_background(statusbar, background_texture, 128.0f, 0.25f);
		ui_margin(&statusbar, 2.0f, &statusbar);
		if(editor.envelope_panel_size > 0)
		{
			render_background(envelope_editor, background_texture, 128.0f, 0.25f);
			ui_margin(&envelope_editor, 2.0f, &envelope_editor);
		}
		if(editor.mode == 0)
			do_toolbar(toolbar);
		if(editor.mode == 0)
			render_layers(toolbox);
		else
			render_images(toolbox, view);
	}

	RECT *screen = ui_screen();
	// Code run above may have switched to a world mapping. What follows is laid out in screen
	// units, so the mapping is set again.
	gfx_mapscreen(screen->x, screen->y, screen->w, screen->h);
	if(editor.gui_visible)
	{
		render_menubar(menubar);
		render_modebar(modebar);
		if(editor.envelope_panel_size > 0)
			render_envelopeeditor(envelope_editor);
	}

	if(editor.file_dialog_open)
	{
		// Must come before render_file_dialog, so that the dialog's own widgets can still become
		// hot afterwards.
		ui_set_hot_item(&null_ui_target);
		render_file_dialog();
	}
	// Drawn after the panels and the dialog so that an open menu lies on top of them.
	ui_do_popup_menu();

	if(editor.gui_visible)
		render_statusbar(statusbar);

	if(config.ed_showkeys)
	{
		char buf[1024] = {0};
		for(int k = 0; k < KEY_LAST; k++)
			if(inp_key_pressed(k))
			{
				// The separator goes in only once a name is present, giving "a + b" without a
				// leading plus.
				if(buf[0])
					str_append(buf, " + ", sizeof(buf));
				str_append(buf, inp_key_name(k), sizeof(buf));
			}
		gfx_quads_text(10, screen->h - 34 - 24, 24, 1, 1, 1, 1, buf);
	}

	// Drawn last so that nothing covers the pointer. editor_update_and_render hides it for the
	// frame that is saved as a screenshot.
	if(editor.pointer_visible)
	{
		gfx_texture_set(cursor_texture);
		gfx_quads_begin();
		if(ui_got_context && ui_got_context == ui_hot_item())
			gfx_setcolor(1, 0, 0, 1);
		gfx_quads_drawTL(mouse_x, mouse_y, 16, 16);
		gfx_quads_end();
	}
}

void editor_world_pointer(float x, float y, float *wx, float *wy)
{
	*wx = 0;
	*wy = 0;
	// Without a selected group there is no mapping to use, and the result stays at (0, 0).
	LAYERGROUP *g = editor.get_selected_group();
	if(!g)
		return;
	RECT *screen = ui_screen();
	float p[4];
	group_mapping(g, p);
	// Scales by visible world size over screen size. If the group shows 0 to 1600 on a screen 800
	// wide, pointer x 200 becomes 400 and a mouse motion of 5 becomes 10. The motion is a
	// difference, so it is scaled but not shifted by p[0] or p[1].
	float ww = p[2] - p[0], wh = p[3] - p[1];
	*wx = p[0] + (x / screen->w) * ww;
	*wy = p[1] + (y / screen->h) * wh;
	editor.mouse_world_dx = editor.mouse_dx * ww / screen->w;
	editor.mouse_world_dy = editor.mouse_dy * wh / screen->h;
}

// Has to run before the first editor_update_and_render, which draws with these textures.
void editor_init()
{
	checker_texture = gfx_load_texture("editor/checker.png", -1, 0);
	background_texture = gfx_load_texture("editor/background.png", -1, 0);
	cursor_texture = gfx_load_texture("editor/cursor.png", -1, 0);
	entities_texture = gfx_load_texture("editor/entities.png", -1, 0);
	tileset_picker.make_palette();
	tileset_picker.readonly = true;
	editor.reset(true);
}

void editor_update_and_render()
{
	// Seconds since the animation was switched on: clock ticks divided by ticks per second.
	// Switched off, the time is held at 0.
	if(editor.animation_on)
		editor.animation_time = (time_get() - editor.animation_start) / (float)time_freq();
	else
		editor.animation_time = 0;
	// Cleared before the widgets run, so a context offered in the last frame does not keep the
	// pointer red.
	ui_got_context = nullptr;

	RECT *screen = ui_screen();
	int rx = 0, ry = 0;
	inp_mouse_relative(&rx, &ry);
	editor.mouse_dx = (float)rx;
	editor.mouse_dy = (float)ry;
	// A locked pointer stays in place, but mouse_dx and mouse_dy still carry the motion for code
	// that follows a drag.
	if(!editor.mouse_locked)
	{
		mouse_x += rx;
		mouse_y += ry;
	}
	mouse_x = mouse_x < 0 ? 0 : mouse_x > screen->w ? screen->w : mouse_x;
	mouse_y = mouse_y < 0 ? 0 : mouse_y > screen->h ? screen->h : mouse_y;

	float wx, wy;
	// Needs the mouse_dx and mouse_dy set above and the clamped position, and must come before
	// ui_update, which takes the world position.
	editor_world_pointer(mouse_x, mouse_y, &wx, &wy);
	ui_update(mouse_x, mouse_y, wx, wy, inp_mouse_buttons());

	if(!editor_keyboard_taken())
	{
		if(inp_key_down(KEY_TAB))
			editor.gui_visible = !editor.gui_visible;
		/* the debug keys go through the same safe save and load */
		if(inp_key_down(KEY_F5))
			editor.save("maps/debug_test2.map");
		if(inp_key_down(KEY_F6))
			editor.load("maps/debug_test2.map");
		if(inp_key_down(KEY_F8))
			editor.load("maps/debug_test.map");
	}
	// The key is read once, the pointer hidden while this frame is drawn, and the picture taken
	// afterwards, so the cursor is not in it. Unlike the debug keys, this one also works while
	// typing.
	bool screenshot = inp_key_down(KEY_F10);
	if(screenshot)
		editor.pointer_visible = false;
	editor_render();
	if(screenshot)
	{
		gfx_screenshot();
		editor.pointer_visible = true;
	}
	// Comes last, after the widgets and shortcuts of this frame have read the key events; cleared
	// earlier, they would see none.
	inp_clear_events();
}
