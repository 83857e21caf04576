/* Popups (a stack of at most 8, the last opened on top) and the property
 * sheets they show. */
#include "ed_shell.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/config.h>
#include <engine/engine.h>

// One open popup. The id is compared by address with the hot and active items, so callers pass the
// address of a static. func runs each frame with the inner rectangle and closes the popup by
// returning non-zero.
struct POPUP
{
	RECT rect;
	const void *id;
	POPUP_FUNC func;
	int is_menu;
	void *extra;
};

enum
{
	MAX_POPUPS = 8,
};

static POPUP ui_popups[MAX_POPUPS];
static int num_popups = 0;

// Pushes a popup on the stack, or returns false and changes nothing when it is full. The entries
// sit in a fixed array, so the reference ui_do_popup_menu holds stays valid when a popup opens
// another from its func.
bool ui_invoke_popup_menu(const void *id, int is_menu, float x, float y, float w, float h, POPUP_FUNC func, void *extra)
{
	if(num_popups >= MAX_POPUPS)
	{
		dbg_msg("editor", "too many popups open, refused another");
		return false;
	}
	dbg_msg("", "invoked");
	POPUP &p = ui_popups[num_popups++];
	p.rect.x = x;
	p.rect.y = y;
	p.rect.w = w;
	p.rect.h = h;
	p.id = id;
	p.func = func;
	p.is_menu = is_menu;
	p.extra = extra;
	return true;
}

int ui_num_popups()
{
	return num_popups;
}

void ui_close_popups()
{
	num_popups = 0;
}

// Handles and draws the stack from the bottom up. Closing just lowers num_popups, so it always
// takes off the top entry.
void ui_do_popup_menu()
{
	for(int i = 0; i < num_popups; i++)
	{
		POPUP &p = ui_popups[i];
		bool inside = ui_mouse_inside(&p.rect);
		// Asked for wherever the pointer is, so a press outside the rectangle reaches the popup as
		// well and can close it.
		ui_set_hot_item(p.id);
		if(ui_active_item() == p.id)
		{
			if(!ui_mouse_button(0))
			{
				// The decision falls at the release: a press that ends inside keeps the popup
				// open.
				if(!inside)
					num_popups--;
				ui_set_active_item(nullptr);
			}
		}
		else if(ui_hot_item() == p.id && ui_mouse_button(0))
			ui_set_active_item(p.id);
		// If the entry just closed was this one, i now equals num_popups and it must not be drawn
		// or run.
		if(i >= num_popups)
			break;

		int corners = p.is_menu ? 15 & ~1 : 15;
		RECT r = p.rect;
		ui_draw_rect(&r, vec4(0.5f, 0.5f, 0.5f, 0.75f), corners, 3.0f);
		// The one unit left uncovered shows the grey rectangle as a border round the dark one.
		ui_margin(&r, 1.0f, &r);
		ui_draw_rect(&r, vec4(0, 0, 0, 0.75f), corners, 3.0f);
		ui_margin(&r, 4.0f, &r);
		if(p.func(r))
			num_popups--;
		if(inp_key_down(KEY_ESCAPE) && num_popups > 0)
			num_popups--;
	}
}

/* ---- property sheet ---- */

int EDITOR::do_properties(RECT *view, const PROPERTY *props, int *ids, int *new_value)
{
	// Becomes the index of the row changed in this frame, or stays -1, in which case new_value is
	// not written. The props array is not updated: the caller applies the value and builds the
	// rows anew in the next frame. If several rows report a change, the last one counts.
	int change = -1;
	bool shift = shift_held();
	// A null name ends the list, so callers can hide the trailing rows by clearing one name.
	for(int i = 0; props[i].name; i++)
	{
		RECT slot, label, shifter;
		// Each row is cut from the top of the caller's view, so on return view holds the space
		// left below the sheet.
		ui_hsplit_t(view, 13.0f, &slot, view);
		ui_vsplit_mid(&slot, &label, &shifter);
		ui_hmargin(&shifter, 1.0f, &shifter);
		ui_do_label(&label, props[i].name, 10, -1, -1);
		const PROPERTY &p = props[i];
		if(p.type == PROPERTY::TYPE_INT_STEP)
		{
			RECT inc, dec;
			char buf[64];
			ui_vsplit_r(&shifter, 10.0f, &shifter, &inc);
			ui_vsplit_l(&shifter, 10.0f, &dec, &shifter);
			str_format(buf, sizeof(buf), "%d", p.value);
			ui_draw_rect(&shifter, vec4(1, 1, 1, 0.5f), 0, 0.0f);
			ui_do_label(&shifter, buf, 10, 0, -1);
			// p.min and p.max are not applied to steps, so the caller has to check the range, as
			// clamp_env does in popup_quad.
			int step = shift ? 5 : 1;
			/* two ids from one int: the address and the byte after it */
			if(do_editor_button(&ids[i], nullptr, 0, &dec, draw_dec_button, 0, "Decrease"))
			{
				*new_value = p.value - step;
				change = i;
			}
			if(do_editor_button((char *)&ids[i] + 1, nullptr, 0, &inc, draw_inc_button, 0, "Increase"))
			{
				*new_value = p.value + step;
				change = i;
			}
		}
		else if(p.type == PROPERTY::TYPE_BOOL)
		{
			RECT no, yes;
			ui_vsplit_mid(&shifter, &no, &yes);
			// Any non-zero value lights Yes, so a raw flag bit may be passed in; what comes back
			// is 0 or 1. Pressing the lit button is reported as a change too.
			if(do_editor_button(&ids[i], "No", !p.value, &no, draw_dec_button, 0, ""))
			{
				*new_value = 0;
				change = i;
			}
			if(do_editor_button((char *)&ids[i] + 1, "Yes", p.value, &yes, draw_inc_button, 0, ""))
			{
				*new_value = 1;
				change = i;
			}
		}
		else if(p.type == PROPERTY::TYPE_INT_SCROLL)
		{
			int v = ui_do_value_selector(&ids[i], &shifter, "", p.value, p.min, p.max, 1.0f);
			if(v != p.value)
			{
				*new_value = v;
				change = i;
			}
		}
		else if(p.type == PROPERTY::TYPE_COLOR)
		{
			static const char *labels[] = {"R", "G", "B", "A"};
			// The colour is taken apart and put together again each frame, red in the top byte and
			// alpha in the lowest: 0xff8000ff splits into 255, 128, 0, 255. If no selector
			// changed, the result equals p.value and nothing is reported.
			int packed = 0;
			for(int c = 0; c < 4; c++)
			{
				int shiftbits = 24 - c * 8;
				int v = (p.value >> shiftbits) & 0xff;
				// The four bytes of one int serve as four ids, one for each channel.
				v = ui_do_value_selector((char *)&ids[i] + c, &shifter, labels[c], v, 0, 255, 1.0f);
				packed |= v << shiftbits;
				// The first channel sits beside the property's name; each of the other three gets
				// a new row without a label.
				if(c < 3)
				{
					ui_hsplit_t(view, 13.0f, &slot, view);
					ui_vsplit_mid(&slot, nullptr, &shifter);
					ui_hmargin(&shifter, 1.0f, &shifter);
				}
			}
			if(packed != p.value)
			{
				*new_value = packed;
				change = i;
			}
		}
		else if(p.type == PROPERTY::TYPE_IMAGE)
		{
			const char *name = "None";
			if(p.value >= 0 && p.value < map.images.len())
				name = map.images[p.value]->name;
			// The chooser is a popup of its own, so the pick arrives in a later frame through
			// popup_select_image_result.
			if(do_editor_button(&ids[i], name, 0, &shifter, draw_editor_button, 0, nullptr))
				popup_select_image_invoke(p.value, ui_mouse_x(), ui_mouse_y());
			int r = popup_select_image_result();
			// -1 is a real answer, None, while -100 means no pick yet. The result isn't tied to a
			// property: the first image row to ask takes it.
			if(r >= -1)
			{
				*new_value = r;
				change = i;
			}
		}
	}
	return change;
}

/* ---- image chooser ---- */

static int select_image_current = -1;
// Holds a pick until it is fetched. -100 stands for no pick because -1 already means None.
static int select_image_selected = -100;
static int select_image_popup_id;

int popup_select_image(RECT view)
{
	// One id for None and 256 for images. The loop starts at -1 and stops before 256, so i + 1
	// runs from 0 to 256 at most.
	static int button_ids[257];
	RECT buttonbar, imageview;
	ui_vsplit_l(&view, 80.0f, &buttonbar, &view);
	ui_margin(&view, 10.0f, &imageview);
	// The preview shows the current image unless the pointer is over another row.
	int show_image = select_image_current;
	MAP &map = editor.map;
	for(int i = -1; i < map.images.len() && i < 256; i++)
	{
		RECT button;
		ui_hsplit_t(&buttonbar, 12.0f, &button, &buttonbar);
		ui_hsplit_t(&buttonbar, 2.0f, nullptr, &buttonbar);
		if(ui_mouse_inside(&button))
			show_image = i;
		if(do_editor_button(&button_ids[i + 1], i == -1 ? "None" : map.images[i]->name, i == select_image_current,
			   &button, draw_editor_button_menuitem, 0, nullptr))
			select_image_selected = i;
	}
	gfx_texture_set(show_image >= 0 && show_image < map.images.len() ? map.images[show_image]->tex_id : -1);
	gfx_quads_begin();
	gfx_quads_drawTL(imageview.x, imageview.y, imageview.w, imageview.h);
	gfx_quads_end();
	// Returning 0 keeps the chooser open after a pick, so images can be tried one after another
	// until it is closed by a click outside or escape.
	return 0;
}

void popup_select_image_invoke(int current, float x, float y)
{
	// Drops a pick nobody fetched, which the next image row would otherwise take for its own.
	select_image_selected = -100;
	select_image_current = current;
	ui_invoke_popup_menu(&select_image_popup_id, 0, x, y, 400, 300, popup_select_image);
}

int popup_select_image_result()
{
	if(select_image_selected == -100)
		return -100;
	// Fetching consumes the pick, so it is reported once. It also becomes the current image, which
	// moves the highlight in a chooser still open.
	select_image_current = select_image_selected;
	select_image_selected = -100;
	return select_image_current;
}

/* ---- the popups ---- */

static bool menu_item(RECT *view, float space, const void *id, const char *text, const char *tooltip)
{
	// Takes the gap and a row of 12 units off the top of view, so successive calls stack
	// downwards.
	RECT slot;
	ui_hsplit_t(view, space, nullptr, view);
	ui_hsplit_t(view, 12.0f, &slot, view);
	return do_editor_button(id, text, 0, &slot, draw_editor_button_menuitem, 0, tooltip) != 0;
}

int popup_menu_file(RECT view)
{
	// Used for their addresses as button ids; being static, they stay the same from frame to
	// frame.
	static int new_id, open_id, append_id, save_id, saveas_id, exit_id;
	if(menu_item(&view, 2, &new_id, "New", "Creates a new map"))
	{
		editor.reset(true);
		return 1;
	}
	if(menu_item(&view, 10, &open_id, "Open", "Opens a map for editing"))
	{
		// The map is not loaded here: the dialog gets a callback, and this menu closes at once.
		invoke_file_dialog(LISTDIRTYPE_ALL, "Open Map", "Open", "maps/", "", callback_open_map);
		return 1;
	}
	if(menu_item(&view, 10, &append_id, "Append",
		   "Opens a map and adds everything from that map to the current one"))
	{
		invoke_file_dialog(LISTDIRTYPE_ALL, "Append Map", "Append", "maps/", "", callback_append_map);
		return 1;
	}
	if(menu_item(&view, 10, &save_id, "Save (NOT IMPL)", "Saves the current map"))
		return 1;
	if(menu_item(&view, 2, &saveas_id, "Save As", "Saves the current map under a new name"))
	{
		invoke_file_dialog(LISTDIRTYPE_SAVE, "Save Map", "Save", "maps/", "", callback_save_map);
		return 1;
	}
	if(menu_item(&view, 10, &exit_id, "Exit", "Exits from the editor"))
	{
		// Just clears the setting; nothing of the editor is torn down here.
		config.cl_editor = 0;
		return 1;
	}
	return 0;
}

int popup_image(RECT view)
{
	static int external_id, replace_id, remove_id;
	MAP &map = editor.map;
	/* the selection went away (a map loaded meanwhile): nothing to act on */
	if(editor.selected_image < 0 || editor.selected_image >= map.images.len())
		return 1;
	EDITOR_IMAGE *img = map.images[editor.selected_image];
	// The text names what a click will do, not the present state.
	if(menu_item(&view, 2, &external_id, img->external ? "Embedd" : "Make external",
		   img->external ? "Embedds the image into the map file." : "Removes the image from the map file."))
	{
		img->external = !img->external;
		return 1;
	}
	if(menu_item(&view, 10, &replace_id, "Replace", "Replaces the image with a new one"))
	{
		invoke_file_dialog(LISTDIRTYPE_ALL, "Replace Image", "Replace", "mapres/", "", replace_image);
		return 1;
	}
	if(menu_item(&view, 10, &remove_id, "Remove", "Removes the image from the map"))
	{
		// img must not be used after this call, hence the immediate return.
		map.delete_image(editor.selected_image);
		return 1;
	}
	return 0;
}

// Edits the selected group. Buttons are cut from the bottom of the view and the property rows fill
// it from the top.
int popup_group(RECT view)
{
	MAP &map = editor.map;
	LAYERGROUP *group = editor.get_selected_group();
	if(!group)
		return 1;
	static int delete_id, add_quads_id, add_tiles_id;
	RECT button;
	// The game group gets no delete button.
	if(group != map.game_group)
	{
		ui_hsplit_b(&view, 12.0f, &view, &button);
		if(do_editor_button(&delete_id, "Delete Group", 0, &button, draw_editor_button, 0, "Delete group"))
		{
			// The group pointer must not be used after this, so the popup closes without drawing
			// the rest.
			map.delete_group(editor.selected_group);
			return 1;
		}
		ui_hsplit_b(&view, 10.0f, &view, nullptr);
	}
	ui_hsplit_b(&view, 12.0f, &view, &button);
	if(do_editor_button(&add_quads_id, "Add Quads Layer", 0, &button, draw_editor_button, 0,
		   "Creates a new quad layer"))
	{
		group->add_layer(new LAYER_QUADS);
		// A new layer is added at the end, so the last index selects it.
		editor.selected_layer = group->layers.len() - 1;
		return 1;
	}
	ui_hsplit_b(&view, 5.0f, &view, nullptr);
	ui_hsplit_b(&view, 12.0f, &view, &button);
	if(do_editor_button(&add_tiles_id, "Add Tile Layer", 0, &button, draw_editor_button, 0,
		   "Creates a new tile layer"))
	{
		group->add_layer(new LAYER_TILES(50, 50));
		editor.selected_layer = group->layers.len() - 1;
		return 1;
	}

	// These values must follow the order of the rows in props, because do_properties returns a row
	// index.
	enum
	{
		PROP_ORDER = 0,
		PROP_POS_X,
		PROP_POS_Y,
		PROP_PARA_X,
		PROP_PARA_Y,
		PROP_USE_CLIPPING,
		PROP_CLIP_X,
		PROP_CLIP_Y,
		PROP_CLIP_W,
		PROP_CLIP_H,
		NUM_PROPS,
	};
	// Positions are shown with the sign turned, as offsets run the other way: an offset of -64
	// reads as 64. The code that applies a change turns the sign back.
	PROPERTY props[] = {
		{"Order", editor.selected_group, PROPERTY::TYPE_INT_STEP, 0, map.groups.len() - 1},
		{"Pos X", -group->offset_x, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Pos Y", -group->offset_y, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Para X", group->parallax_x, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Para Y", group->parallax_y, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Use Clipping", group->use_clipping, PROPERTY::TYPE_BOOL, 0, 1},
		{"Clip X", group->clip_x, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Clip Y", group->clip_y, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Clip W", group->clip_w, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Clip H", group->clip_h, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{nullptr, 0, 0, 0, 0},
	};
	// Static because the addresses identify the controls across frames.
	static int ids[NUM_PROPS] = {0};
	/* the game group has only its place in the order */
	if(group == map.game_group)
		props[1].name = nullptr;
	int new_val = 0;
	int prop = editor.do_properties(&view, props, ids, &new_val);
	// The group's index may change with the swap, so the selection takes the one swap_groups
	// returns.
	if(prop == PROP_ORDER)
		editor.selected_group = map.swap_groups(editor.selected_group, new_val);
	else if(prop > PROP_ORDER && group != map.game_group)
	{
		if(prop == PROP_POS_X)
			group->offset_x = -new_val;
		else if(prop == PROP_POS_Y)
			group->offset_y = -new_val;
		else if(prop == PROP_PARA_X)
			group->parallax_x = new_val;
		else if(prop == PROP_PARA_Y)
			group->parallax_y = new_val;
		else if(prop == PROP_USE_CLIPPING)
			group->use_clipping = new_val;
		else if(prop == PROP_CLIP_X)
			group->clip_x = new_val;
		else if(prop == PROP_CLIP_Y)
			group->clip_y = new_val;
		else if(prop == PROP_CLIP_W)
			group->clip_w = new_val;
		else if(prop == PROP_CLIP_H)
			group->clip_h = new_val;
	}
	return 0;
}

// Shows the rows common to all layers, then hands the remaining view to the layer's own
// render_properties, whose result decides whether the popup closes.
int popup_layer(RECT view)
{
	MAP &map = editor.map;
	LAYERGROUP *group = editor.get_selected_group();
	LAYER *layer = editor.get_selected_layer(0);
	if(!group || !layer)
		return 1;
	static int delete_id;
	RECT button;
	ui_hsplit_b(&view, 12.0f, &view, &button);
	// The test comes first, so for the game layer the button isn't even drawn, though its space
	// stays reserved.
	if(layer != map.game_layer &&
		do_editor_button(&delete_id, "Delete Layer", 0, &button, draw_editor_button, 0, "Deletes the layer"))
	{
		group->delete_layer(editor.selected_layer);
		return 1;
	}
	ui_hsplit_b(&view, 10.0f, &view, nullptr);

	enum
	{
		PROP_GROUP = 0,
		PROP_ORDER,
		PROP_HQ,
		NUM_PROPS,
	};
	PROPERTY props[] = {
		{"Group", editor.selected_group, PROPERTY::TYPE_INT_STEP, 0, map.groups.len() - 1},
		{"Order", editor.selected_layer, PROPERTY::TYPE_INT_STEP, 0, group->layers.len()},
		{"Detail", layer->flags & LAYERFLAG_DETAIL, PROPERTY::TYPE_BOOL, 0, 1},
		{nullptr, 0, 0, 0, 0},
	};
	static int ids[NUM_PROPS] = {0};
	/* the game layer stays in the game group */
	const PROPERTY *shown = layer == map.game_layer ? &props[1] : props;
	// Shifted together with the rows, so Order and Detail keep the same ids for every kind of
	// layer.
	int *shown_ids = layer == map.game_layer ? &ids[1] : ids;
	int new_val = 0;
	int prop = editor.do_properties(&view, shown, shown_ids, &new_val);
	// The game layer's sheet starts at the second row, so row 0 there is PROP_ORDER, which is 1.
	// The -1 for no change must stay as it is, or it would turn into PROP_GROUP.
	if(layer == map.game_layer && prop >= 0)
		prop++;
	if(prop == PROP_ORDER)
	{
		// The buttons can step past either end, for example to -1 from the first layer, so out of
		// range values are ignored here.
		if(new_val >= 0 && new_val < group->layers.len() && new_val != editor.selected_layer)
			editor.selected_layer = group->swap_layers(editor.selected_layer, new_val);
	}
	else if(prop == PROP_GROUP && layer != map.game_layer)
	{
		if(new_val >= 0 && new_val < map.groups.len() && new_val != editor.selected_group)
		{
			// Takes the pointer out of the list without delete_layer, since the same layer goes on
			// living in the new group. The selection then follows it to the end of that group's
			// list.
			group->layers.removebyindex(editor.selected_layer);
			map.groups[new_val]->add_layer(layer);
			editor.selected_group = new_val;
			editor.selected_layer = map.groups[new_val]->layers.len() - 1;
		}
	}
	else if(prop == PROP_HQ)
		layer->flags = new_val ? layer->flags | LAYERFLAG_DETAIL : layer->flags & ~LAYERFLAG_DETAIL;
	return layer->render_properties(&view);
}

int popup_quad(RECT view)
{
	MAP &map = editor.map;
	LAYER_QUADS *layer = (LAYER_QUADS *)editor.get_selected_layer_type(0, LAYERTYPE_QUADS);
	QUAD *quad = editor.get_selected_quad();
	if(!layer || !quad)
		return 1;
	static int delete_id, square_id;
	RECT button;
	ui_hsplit_b(&view, 12.0f, &view, &button);
	if(do_editor_button(&delete_id, "Delete", 0, &button, draw_editor_button, 0, "Deletes the current quad"))
	{
		// quad refers to the entry being removed, so the popup closes without touching it again.
		layer->quads.removebyindex(editor.selected_quad);
		editor.selected_quad--;
		return 1;
	}
	ui_hsplit_b(&view, 10.0f, &view, nullptr);
	ui_hsplit_b(&view, 12.0f, &view, &button);
	if(do_editor_button(&square_id, "Square", 0, &button, draw_editor_button, 0, "Squares the current quad"))
	{
		// Finds the bounding box of the four corners and puts each corner on it, giving an upright
		// rectangle, not necessarily with equal sides. Corners (0,0), (10,2), (1,8), (9,9) become
		// left 0, top 0, right 10, bottom 9. The pivot stays where it was.
		int top = quad->points[0].y, left = quad->points[0].x;
		int bottom = top, right = left;
		for(int k = 1; k < 4; k++)
		{
			top = quad->points[k].y < top ? quad->points[k].y : top;
			left = quad->points[k].x < left ? quad->points[k].x : left;
			bottom = quad->points[k].y > bottom ? quad->points[k].y : bottom;
			right = quad->points[k].x > right ? quad->points[k].x : right;
		}
		quad->points[0].x = left;
		quad->points[0].y = top;
		quad->points[1].x = right;
		quad->points[1].y = top;
		quad->points[2].x = left;
		quad->points[2].y = bottom;
		quad->points[3].x = right;
		quad->points[3].y = bottom;
		return 1;
	}

	enum
	{
		PROP_POS_ENV = 0,
		PROP_POS_ENV_OFFSET,
		PROP_COLOR_ENV,
		PROP_COLOR_ENV_OFFSET,
		NUM_PROPS,
	};
	int num_env = map.envelopes.len();
	PROPERTY props[] = {
		{"Pos. Env", quad->pos_env, PROPERTY::TYPE_INT_STEP, -1, num_env},
		{"Pos. TO", quad->pos_env_offset, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{"Color Env", quad->color_env, PROPERTY::TYPE_INT_STEP, -1, num_env},
		{"Color TO", quad->color_env_offset, PROPERTY::TYPE_INT_SCROLL, -1000000, 1000000},
		{nullptr, 0, 0, 0, 0},
	};
	static int ids[NUM_PROPS] = {0};
	int new_val = 0;
	int prop = editor.do_properties(&view, props, ids, &new_val);
	// Holds the index between -1, for none, and the last envelope. With 3 envelopes a step to 3
	// gives 2; with none at all, 0 gives -1.
	auto clamp_env = [&](int v) { return v < -1 ? -1 : v > num_env - 1 ? num_env - 1 : v; };
	if(prop == PROP_POS_ENV)
		quad->pos_env = clamp_env(new_val);
	else if(prop == PROP_POS_ENV_OFFSET)
		quad->pos_env_offset = new_val;
	else if(prop == PROP_COLOR_ENV)
		quad->color_env = clamp_env(new_val);
	else if(prop == PROP_COLOR_ENV_OFFSET)
		quad->color_env_offset = new_val;
	return 0;
}

int popup_point(RECT view)
{
	QUAD *quad = editor.get_selected_quad();
	// Only the four corner bits count; without a selected corner there is no colour to edit.
	if(!quad || !(editor.selected_point_mask & 15))
		return 1;
	// Each selected corner overwrites the one before, so the sheet shows the colour of the highest
	// numbered one.
	int color = 0;
	for(int v = 0; v < 4; v++)
		if(editor.selected_point_mask & (1 << v))
		{
			const COLOR &c = quad->colors[v];
			color = (c.r & 0xff) << 24 | (c.g & 0xff) << 16 | (c.b & 0xff) << 8 | (c.a & 0xff);
		}
	PROPERTY props[] = {
		{"Color", color, PROPERTY::TYPE_COLOR, -1, 0},
		{nullptr, 0, 0, 0, 0},
	};
	static int ids[1] = {0};
	int new_val = 0;
	// A change to one channel writes the whole colour to each selected corner, so corners that
	// differed become alike.
	if(editor.do_properties(&view, props, ids, &new_val) == 0)
		for(int v = 0; v < 4; v++)
			if(editor.selected_point_mask & (1 << v))
			{
				// The mask matters for red of 128 and above, where the packed int is negative and
				// the shift can bring in sign bits: -1 >> 24 is -1, and masking gives 255.
				quad->colors[v].r = (new_val >> 24) & 0xff;
				quad->colors[v].g = (new_val >> 16) & 0xff;
				quad->colors[v].b = (new_val >> 8) & 0xff;
				quad->colors[v].a = new_val & 0xff;
			}
	return 0;
}

/* ---- the layers' own rows ---- */

int LAYER_TILES::render_properties(RECT *view)
{
	MAP &map = editor.map;
	static int clear_id, make_id;
	RECT button;
	bool enabled = collision_enabled(&map);
	ui_hsplit_b(view, 12.0f, view, &button);
	// A disabled button is still drawn, in state -1, so enabled is tested again before the click
	// is acted on.
	if(do_editor_button(&clear_id, "Clear Collision", enabled ? 0 : -1, &button, draw_editor_button, 0,
		   "Removes collision from this layer") &&
		enabled)
	{
		clear_collision(&map);
		return 1;
	}
	ui_hsplit_b(view, 5.0f, view, nullptr);
	ui_hsplit_b(view, 12.0f, view, &button);
	if(do_editor_button(&make_id, "Make Collision", enabled ? 0 : -1, &button, draw_editor_button, 0,
		   "Constructs collision from this layer") &&
		enabled)
	{
		make_collision(&map);
		return 1;
	}
	PROPERTY props[] = {
		{"Width", width, PROPERTY::TYPE_INT_STEP, 1, 1000000000},
		{"Height", height, PROPERTY::TYPE_INT_STEP, 1, 1000000000},
		{"Image", image, PROPERTY::TYPE_IMAGE, 0, 0},
		{nullptr, 0, 0, 0, 0},
	};
	// Ends the sheet after Height, as the game layer has no image to choose.
	if(game)
		props[2].name = nullptr;
	static int ids[3] = {0};
	int new_val = 0;
	int prop = editor.do_properties(view, props, ids, &new_val);
	// The numbers are row positions in props. set_width and set_height turn down sizes they can't
	// take, so the steps are passed on unchecked.
	if(prop == 0)
		set_width(new_val);
	else if(prop == 1)
		set_height(new_val);
	else if(prop == 2)
		set_image(new_val, map.images.len());
	return 0;
}

int LAYER_GAME::render_properties(RECT *view)
{
	int r = LAYER_TILES::render_properties(view);
	// Keeps the image at -1 whatever the shared sheet did, since a valid index would make render
	// replace the entities texture.
	image = -1;
	return r;
}

int LAYER_QUADS::render_properties(RECT *view)
{
	PROPERTY props[] = {
		{"Image", image, PROPERTY::TYPE_IMAGE, 0, 0},
		{nullptr, 0, 0, 0, 0},
	};
	static int ids[1] = {0};
	int new_val = 0;
	// Row 0 is the only one, so 0 means an image was picked; -1 as the new value removes the
	// image.
	if(editor.do_properties(view, props, ids, &new_val) == 0)
		set_image(new_val, editor.map.images.len());
	return 0;
}
