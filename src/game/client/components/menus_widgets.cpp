/* The menus' widget kit: the looks handed to ui_do_button, the key reader,
 * the scroll bars, the edit box, the list box and the browser icons. */
#include "menus.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/keynames.h>
#include <game/client/lineinput.h>
#include <game/client/render.h>
#include <game/content.h>

#include <string.h>

// The star buffer in ui_do_edit_box is one byte larger than this, for the closing zero.
enum
{
	/* stars shown for a hidden text at most */
	HIDDEN_MAX_STARS = 127,
};

// Only alpha differs between the results, so a look keeps its hue. The active item is tested
// first, so one that is both held and hovered is dimmed. A base alpha of 0.5 becomes 0.25 when
// held, 0.75 when hovered and stays 0.5 otherwise.
vec4 MENUS::button_color_mul(const void *id)
{
	if(ui_active_item() == id)
		return vec4(1, 1, 1, 0.5f);
	if(ui_hot_item() == id)
		return vec4(1, 1, 1, 1.5f);
	return vec4(1, 1, 1, 1);
}

/* ---- looks ---- */

void MENUS::ui_draw_menu_button(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	ui_draw_rect(r, vec4(1, 1, 1, 0.5f) * button_color_mul(id), CORNER_ALL, 5.0f);
	ui_do_label(r, text, r->h * fontmod_height, 0, -1);
}

void MENUS::ui_draw_keyselect_button(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	ui_draw_menu_button(id, text, checked, r, extra);
}

// A non-null extra must point to an int holding corner flags; with null the two top corners are
// rounded.
void MENUS::ui_draw_menu_tab_button(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	int corners = extra ? *(const int *)extra : CORNER_TL | CORNER_TR;
	ui_draw_rect(r, checked ? color_tabbar_active : color_tabbar_inactive, corners, 10.0f);
	ui_do_label(r, text, r->h * fontmod_height, 0, -1);
}

void MENUS::ui_draw_settings_tab_button(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	ui_draw_rect(r, checked ? color_tabbar_active : color_tabbar_inactive, CORNER_TR | CORNER_BR, 10.0f);
	ui_do_label(r, text, r->h * fontmod_height, 0, -1);
}

void MENUS::ui_draw_list_row(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	if(checked)
	{
		RECT sr;
		ui_margin(r, 1.5f, &sr);
		ui_draw_rect(&sr, vec4(1, 1, 1, 0.5f), CORNER_ALL, 4.0f);
	}
	ui_do_label(r, text, r->h * fontmod_height, -1, -1);
}

void MENUS::ui_draw_grid_header(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	if(checked)
		ui_draw_rect(r, vec4(1, 1, 1, 0.5f), CORNER_TL | CORNER_TR, 5.0f);
	RECT t;
	ui_vsplit_l(r, 5, nullptr, &t);
	ui_do_label(&t, text, r->h * fontmod_height, -1, -1);
}

void MENUS::ui_draw_checkbox_common(const void *id, const char *text, const char *boxtext, const RECT *r)
{
	// The box is a square as wide as the row is high, and the text gets what remains: a row of 200
	// by 20 splits into 20 and 180.
	RECT box = {r->x, r->y, r->h, r->h}, rest = {r->x + r->h, r->y, r->w - r->h, r->h};
	ui_margin(&box, 2.0f, &box);
	ui_draw_rect(&box, vec4(1, 1, 1, 0.25f) * button_color_mul(id), CORNER_ALL, 3.0f);
	box.y += 2;
	ui_do_label(&box, boxtext, r->h * fontmod_height * 0.75f, 0, -1);
	ui_vsplit_l(&rest, 5.0f, nullptr, &rest);
	ui_do_label(&rest, text, r->h * fontmod_height * 0.8f, -1, -1);
}

void MENUS::ui_draw_checkbox(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	ui_draw_checkbox_common(id, text, checked ? "X" : "", r);
}

// Here checked is the number to print, not a flag. The 16 bytes hold any 32-bit value, as the
// longest takes 11 characters and the closing zero.
void MENUS::ui_draw_checkbox_number(const void *id, const char *text, int checked, const RECT *r, const void *extra)
{
	char buf[16];
	str_format(buf, sizeof(buf), "%d", checked);
	ui_draw_checkbox_common(id, text, buf, r);
}

/* ---- key reader ---- */

bool MENUS_KEYBINDER::on_input(INPUT_EVENT e)
{
	// While a capture waits, every event is consumed, releases included. ui_do_key_reader sets
	// take_key to start the wait and later collects the result through got_key.
	if(!take_key)
		return false;
	/* Escape is swallowed and the binder keeps waiting */
	if((e.flags & INPFLAG_PRESS) && e.key != KEYCODE_ESCAPE)
	{
		key = e;
		got_key = true;
		take_key = false;
	}
	return true;
}

// Returns the key passed in until a capture ends, then the new one once, so the caller must store
// the result. A click on the hot box arms the binder and makes the box active; a later call finds
// got_key set, takes the key and gives up the active state.
int MENUS::ui_do_key_reader(void *id, const RECT *r, int key)
{
	static const void *grabbed_id = nullptr;
	static bool mouse_released = true;
	int inside = ui_mouse_inside(r);
	int new_key = key;

	// The block set after a capture is lifted by the same reader, once it sees the button up.
	if(!ui_mouse_button(0) && grabbed_id == id)
		mouse_released = true;

	if(ui_active_item() == id)
	{
		if(binder.got_key)
		{
			new_key = binder.key.key;
			binder.got_key = false;
			ui_set_active_item(nullptr);
			/* the click that bound a mouse button must not start a new capture */
			mouse_released = false;
			grabbed_id = id;
		}
	}
	else if(ui_hot_item() == id)
	{
		if(ui_mouse_button(0) && mouse_released)
		{
			binder.take_key = true;
			// A key left over from before must not pass for the answer to this capture.
			binder.got_key = false;
			ui_set_active_item(id);
		}
	}

	if(inside)
		ui_set_hot_item(id);

	if(ui_active_item() == id)
		ui_draw_keyselect_button(id, "???", 0, r, nullptr);
	else
		ui_draw_keyselect_button(id, new_key == 0 ? "" : inp_key_name(new_key), 0, r, nullptr);
	return new_key;
}

/* ---- scroll bars ---- */

static float offset_x = 0;
// Distance from the handle's edge to the mouse when the drag began. It has to outlive the call, as
// the whole drag is measured against it.
static float offset_y = 0;

/* One bar for both directions: along is the axis the handle moves on. */
static float scrollbar(const void *id, const RECT *r, float value, bool vertical)
{
	RECT handle;
	if(vertical)
		ui_hsplit_t(r, 33, &handle, nullptr);
	else
		ui_vsplit_l(r, 33, &handle, nullptr);
	float &handle_pos = vertical ? handle.y : handle.x;
	// The distance the handle can travel. With a bar of 233 and a handle of 33 it is 200, so a
	// value of 0.25 puts the handle 50 from the start.
	float range = vertical ? r->h - handle.h : r->w - handle.w;
	float start = vertical ? r->y : r->x;
	float mouse = vertical ? ui_mouse_y() : ui_mouse_x();
	float &grab = vertical ? offset_y : offset_x;
	handle_pos += range * value;

	float ret = value;
	if(ui_active_item() == id)
	{
		if(!ui_mouse_button(0))
			ui_set_active_item(nullptr);
		// Subtracting grab keeps the handle from jumping to the mouse: with start 100, range 200,
		// grab 10 and the mouse at 210 the result is 0.5. A bar no longer than its handle gives 0
		// instead of a division by zero.
		ret = range > 0 ? clamp((mouse - grab - start) / range, 0.0f, 1.0f) : 0.0f;
	}
	else if(ui_hot_item() == id && ui_mouse_button(0))
	{
		ui_set_active_item(id);
		// The press only records the grip and leaves the value alone; movement counts from the
		// next call.
		grab = mouse - handle_pos;
	}
	// Only the handle turns hot, so a press on the bare rail starts no drag.
	if(ui_mouse_inside(&handle))
		ui_set_hot_item(id);

	/* the rail, the ends of the handle that stand out of it, the knob */
	const vec4 color(1, 1, 1, 0.25f);
	RECT rail, part, slider = handle;
	if(vertical)
	{
		ui_vmargin(r, 5, &rail);
		ui_draw_rect(&rail, color, 0, 0);
		// The strips are cut from a copy, because the knob below still needs the whole handle.
		ui_vsplit_l(&slider, 5, &part, &slider);
		ui_draw_rect(&part, color, CORNER_TL | CORNER_BL, 2.5f);
		ui_vsplit_r(&slider, 5, &slider, &part);
		ui_draw_rect(&part, color, CORNER_TR | CORNER_BR, 2.5f);
	}
	else
	{
		ui_hmargin(r, 5, &rail);
		ui_draw_rect(&rail, color, 0, 0);
		ui_hsplit_t(&slider, 5, &part, &slider);
		ui_draw_rect(&part, color, CORNER_TL | CORNER_TR, 2.5f);
		ui_hsplit_b(&slider, 5, &slider, &part);
		ui_draw_rect(&part, color, CORNER_BL | CORNER_BR, 2.5f);
	}
	ui_margin(&handle, 5, &slider);
	ui_draw_rect(&slider, color * MENUS::button_color_mul(id), CORNER_ALL, 2.5f);
	return ret;
}

float MENUS::ui_do_scrollbar_v(const void *id, const RECT *r, float value) { return scrollbar(id, r, value, true); }

float MENUS::ui_do_scrollbar_h(const void *id, const RECT *r, float value) { return scrollbar(id, r, value, false); }

/* ---- edit box ---- */

/* one cursor for all edit boxes: only one has the keyboard */
static int at_index = 0;

/* what the box shows: the text, or one star per character */
static const char *edit_box_shown(const char *text, bool hidden, char *stars, int stars_size)
{
	if(!hidden)
		return text;
	// The cap leaves room for the closing zero: with a 128-byte buffer, a text of length 200 shows
	// 127 stars.
	int n = min(str_length(text), min((int)HIDDEN_MAX_STARS, stars_size - 1));
	memset(stars, '*', n);
	stars[n] = 0;
	return stars;
}

// Edits text in place at the shared cursor. The length is measured anew for each event, since the
// event before may have changed it.
static bool edit_box_key(char *text, int size, INPUT_EVENT e)
{
	int len = str_length(text);
	bool changed = lineinput_edit(text, size, &len, &at_index, e);
	/* Enter gives the keyboard back */
	if((e.flags & INPFLAG_PRESS) && e.key == KEYCODE_RETURN)
		ui_clear_last_active_item();
	return changed;
}

// Edits text in place and returns 1 if an input event changed it. Two states are at work: the
// active item lasts while the mouse button is held, while the last active item owns the keyboard
// until Enter or another item takes it. size counts the whole buffer, closing zero included.
int MENUS::ui_do_edit_box(void *id, const RECT *r, char *text, int size, float font_size, bool hidden)
{
	if(size < 1)
		return 0;
	/* a text that filled its buffer to the last byte is cut there */
	text[size - 1] = 0;
	int inside = ui_mouse_inside(r);
	int changed = 0;
	char stars[HIDDEN_MAX_STARS + 1];

	if(ui_last_active_item() == id)
	{
		if(inside && ui_mouse_button(0))
		{
			const char *shown = edit_box_shown(text, hidden, stars, sizeof(stars));
			int len = str_length(shown);
			float mx = ui_mouse_x() - r->x;
			// The cursor goes before the first character whose right edge plus 10 passes the
			// mouse, or to the end if none does. With characters 8 wide and mx at 30, i = 3 gives
			// 34, so the cursor lands at 2. Hidden text is measured by its stars, to match what is
			// seen.
			at_index = len;
			for(int i = 1; i <= len; i++)
				if(gfx_text_width(nullptr, font_size, shown, i) + 10 > mx)
				{
					at_index = i - 1;
					break;
				}
		}
		for(int i = 0; i < num_inputevents; i++)
			if(edit_box_key(text, size, inputevents[i]))
				changed = 1;
	}

	// In the call where the box takes the keyboard, at_index still belongs to the box edited
	// before, so no cursor is drawn yet.
	bool just_got_active = false;
	if(ui_active_item() == id)
	{
		if(!ui_mouse_button(0))
			ui_set_active_item(nullptr);
	}
	else if(ui_hot_item() == id && ui_mouse_button(0))
	{
		if(ui_last_active_item() != id)
			just_got_active = true;
		ui_set_active_item(id);
	}
	if(inside)
		ui_set_hot_item(id);

	RECT textbox;
	ui_draw_rect(r, vec4(1, 1, 1, 0.5f), CORNER_ALL, 5.0f);
	ui_vmargin(r, 5.0f, &textbox);
	// Built again because the events above may have changed the text.
	const char *shown = edit_box_shown(text, hidden, stars, sizeof(stars));
	ui_do_label(&textbox, shown, font_size, -1, -1);

	if(ui_last_active_item() == id && !just_got_active)
	{
		int len = str_length(shown);
		// The cursor index can exceed what is shown, for instance when a hidden text is longer
		// than its row of stars.
		float w = gfx_text_width(nullptr, font_size, shown, min(at_index, len));
		textbox.x = r->x + 5 + w * ui_scale();
		ui_do_label(&textbox, "_", font_size, -1, -1);
	}
	return changed;
}

/* ---- list box ---- */

static RECT listbox_originalview;
// What is left of the list for rows still to come; each row is cut from its top.
// listbox_originalview keeps the full area for the visibility tests.
static RECT listbox_view;
static float listbox_rowheight;
static int listbox_itemindex;
static int listbox_selected_index;
static int listbox_new_selected;
// Unlike the other list box values, this one is not set afresh by each start, so the position
// survives between frames.
static float listbox_scroll = 0;

// Call this first, then ui_do_listbox_nextitem once per item in order, then ui_do_listbox_end,
// which ends the clipping begun here. num_items only sizes the scrolling, so it should match the
// number of items that follow.
void MENUS::ui_do_listbox_start(void *id, const RECT *r, float row_height, const char *title, int num_items,
	int selected_index)
{
	RECT view = *r, header, footer, scroll;

	ui_hsplit_t(&view, listheader_height, &header, &view);
	ui_draw_rect(&header, vec4(1, 1, 1, 0.25f), CORNER_TL | CORNER_TR, 5.0f);
	ui_do_label(&header, title, header.h * fontmod_height, 0, -1);

	ui_hsplit_b(&view, listheader_height, &view, &footer);
	ui_draw_rect(&footer, vec4(1, 1, 1, 0.25f), CORNER_BL | CORNER_BR, 5.0f);

	ui_draw_rect(&view, vec4(0, 0, 0, 0.15f), 0, 0);
	ui_vsplit_r(&view, 15, &view, &scroll);
	ui_hmargin(&scroll, 5, &scroll);
	listbox_scroll = ui_do_scrollbar_v(id, &scroll, listbox_scroll);

	listbox_originalview = view;
	listbox_selected_index = selected_index;
	// Without a click, the end call thus hands back the caller's own selection.
	listbox_new_selected = selected_index;
	listbox_itemindex = 0;
	listbox_rowheight = row_height;

	ui_vmargin(&view, 5, &listbox_view);
	ui_clip_enable(&listbox_view);

	/* the scroll value spans the whole list, so that every row can be
	   brought into view */
	float overflow = num_items * row_height * ui_scale() - view.h;
	// With 30 rows of 20 at scale 1 in a view 400 high, overflow is 200, and a scroll of 0.5 lifts
	// the rows by 100. A list that fits stays at the top.
	if(overflow > 0)
		listbox_view.y -= overflow * listbox_scroll;
}

MENUS::LISTBOXITEM MENUS::ui_do_listbox_nextitem(void *id)
{
	RECT row;
	// The row and the gap of 2 together use up one row height. This happens for hidden rows too,
	// otherwise the later ones would be misplaced.
	ui_hsplit_t(&listbox_view, listbox_rowheight - 2, &row, &listbox_view);
	ui_hsplit_t(&listbox_view, 2, nullptr, &listbox_view);

	LISTBOXITEM item = {};
	const RECT &list = listbox_originalview;
	bool above = row.y + row.h < list.y;
	bool below = row.y > list.y + list.h;
	item.visible = !above && !below;

	/* only what shows of the row takes clicks: neither above the list's top
	   nor below its bottom */
	if(item.visible)
	{
		// With the list's top at 100, a row at 90 that is 18 high keeps a clickable strip from 100
		// to 108.
		RECT hit = row;
		if(hit.y < list.y)
		{
			hit.h -= list.y - hit.y;
			hit.y = list.y;
		}
		if(hit.y + hit.h > list.y + list.h)
			hit.h = list.y + list.h - hit.y;
		if(ui_do_button(id, "", listbox_selected_index == listbox_itemindex, &hit, nullptr, nullptr))
			listbox_new_selected = listbox_itemindex;
	}

	// The highlight follows the selection given to start, so a clicked row lights up only once the
	// caller passes the new index back in.
	if(listbox_selected_index == listbox_itemindex)
	{
		item.selected = 1;
		RECT sr;
		ui_margin(&row, 1.5f, &sr);
		ui_draw_rect(&sr, vec4(1, 1, 1, 0.5f), CORNER_ALL, 4.0f);
	}

	listbox_itemindex++;
	ui_vmargin(&row, 5.0f, &item.rect);
	return item;
}

int MENUS::ui_do_listbox_end()
{
	ui_clip_disable();
	return listbox_new_selected;
}

/* ---- browser icons ---- */

void MENUS::ui_draw_browse_icon(int sprite, const RECT *r)
{
	gfx_texture_set(data->images[IMAGE_BROWSEICONS].id);
	gfx_quads_begin();
	gfx_setcolor(1, 1, 1, 1);
	select_sprite(sprite);
	gfx_quads_drawTL(r->x, r->y, r->w, r->h);
	gfx_quads_end();
}

// Cuts a strip of 120 off the right for the tabs and shrinks main in place to the page's content
// area. Returns the index of the tab pressed in this call, or -1. The address of each ids entry
// identifies its button, so the array must hold count entries and stay in place between frames.
int MENUS::ui_do_page_tabs(RECT *main, int *ids, const char *const *names, int count, int current)
{
	RECT tabbar, tabtop;
	ui_vsplit_r(main, 120.0f, main, &tabbar);
	ui_draw_rect(main, color_tabbar_active, CORNER_TL | CORNER_BL | CORNER_BR, 10.0f);
	ui_hsplit_t(&tabbar, 50.0f, &tabtop, nullptr);
	ui_draw_rect(&tabtop, color_tabbar_active, CORNER_TR | CORNER_BR, 10.0f);
	ui_hsplit_t(main, 10.0f, nullptr, main);

	int pressed = -1;
	for(int i = 0; i < count; i++)
	{
		RECT button;
		// Each tab takes 36 with its gap, so the first begins 10 below the top and the second 46.
		ui_hsplit_t(&tabbar, 10.0f, nullptr, &tabbar);
		ui_hsplit_t(&tabbar, 26.0f, &button, &tabbar);
		if(ui_do_button(&ids[i], names[i], current == i, &button, ui_draw_settings_tab_button, nullptr))
			pressed = i;
	}
	return pressed;
}
