/* The editor's widgets and its modal file dialog. */
#include "ed_shell.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/client/text.h>
#include <engine/engine.h>
#include <engine/keynames.h>

#include <cmath>

// Holds only an id; do_editor_button writes it on each call where the pointer is inside a button
// with flag bit 1, so the last such button drawn wins.
const void *ui_got_context = nullptr;
// Mouse motion not yet turned into a whole step. One value serves all selectors because only the
// active one adds to it, and a new press resets it.
float value_selector_accum = 0;
// Byte index into the focused box's buffer, shared by all edit boxes. It may be left over from a
// longer text, so ui_do_edit_box cuts it to the current length before using it.
static int edit_box_cursor = 0;
static float scrollbar_grab_offset = 0;
/* the edit box that last had the keyboard */
static const void *edit_box_with_focus = nullptr;

// The last active item can be any widget, so it counts only if it is also the box remembered here.
// The null test keeps two null pointers from passing as a match. The pointer is compared, never
// read through.
bool editor_edit_box_focused()
{
	return edit_box_with_focus && ui_last_active_item() == edit_box_with_focus;
}

// Negative state gives a fixed dark colour that ignores hovering, positive gives red and zero
// gives white; the last two grow more opaque while the item is hot.
vec4 get_button_color(const void *id, int state)
{
	float a = ui_hot_item() == id ? 0.75f : 0.5f;
	if(state < 0)
		return vec4(0, 0, 0, 0.5f);
	if(state > 0)
		return vec4(1, 0, 0, a);
	return vec4(1, 1, 1, a);
}

vec4 button_color_mul(const void *id)
{
	if(ui_active_item() == id)
		return vec4(1, 1, 1, 0.5f);
	if(ui_hot_item() == id)
		return vec4(1, 1, 1, 1.5f);
	return vec4(1, 1, 1, 1);
}

// The corners value is a bit mask: 5 goes with left-hand pieces, 10 with right-hand pieces, 15
// (both together) with free-standing buttons and 0 with those in the middle of a row.
static void draw_button_corners(const void *id, const char *text, int checked, const RECT *r, int corners)
{
	ui_draw_rect(r, get_button_color(id, checked), corners, 3.0f);
	ui_do_label(r, text ? text : "", 10, 0, -1);
}

void draw_editor_button(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	draw_button_corners(id, text, checked, r, 15);
}
void draw_editor_button_l(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	draw_button_corners(id, text, checked, r, 5);
}
void draw_editor_button_m(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	draw_button_corners(id, text, checked, r, 0);
}
void draw_editor_button_r(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	draw_button_corners(id, text, checked, r, 10);
}
void draw_dec_button(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	draw_button_corners(id, text ? text : "<", checked, r, 5);
}
void draw_inc_button(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	draw_button_corners(id, text ? text : ">", checked, r, 10);
}

static void draw_left_text(const RECT *r, const char *text)
{
	RECT t;
	ui_vmargin(r, 5.0f, &t);
	ui_do_label(&t, text ? text : "", 10, -1, -1);
}

void draw_editor_button_menu(const void *, const char *text, int, const RECT *r, const void *)
{
	ui_draw_rect(r, vec4(0.5f, 0.5f, 0.5f, 1.0f), 3, 3.0f);
	draw_left_text(r, text);
}

// Unlike a file row, a checked menu item keeps its background when the pointer is elsewhere.
void draw_editor_button_menuitem(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	if(ui_hot_item() == id || checked)
		ui_draw_rect(r, get_button_color(id, checked), 15, 3.0f);
	draw_left_text(r, text);
}

void draw_editor_button_file(const void *id, const char *text, int checked, const RECT *r, const void *)
{
	if(ui_hot_item() == id)
		ui_draw_rect(r, get_button_color(id, checked), 15, 3.0f);
	draw_left_text(r, text);
}

int do_editor_button(const void *id, const char *text, int checked, const RECT *r, UI_DRAW_FUNC draw, int flags,
	const char *tooltip)
{
	// Tests the pointer position rather than the hot item, so the hint and context id do not
	// depend on which widget is hot or active.
	if(ui_mouse_inside(r))
	{
		if(flags & 1)
			ui_got_context = id;
		if(tooltip)
			editor.hint_text = tooltip;
	}
	return ui_do_button(id, text, checked, r, draw, nullptr);
}

// Returns the new value and stores nothing, so the caller must keep the result. The scale is the
// motion needed for one step and must be above zero because it is a divisor.
int ui_do_value_selector(const void *id, const RECT *r, const char *label, int current, int min, int max, float scale)
{
	bool inside = ui_mouse_inside(r);
	if(ui_active_item() == id)
	{
		if(!ui_mouse_button(0))
		{
			ui_set_active_item(nullptr);
			editor.mouse_locked = false;
		}
		else
		{
			value_selector_accum += shift_held() ? editor.mouse_dx * 0.05f : editor.mouse_dx;
			if(std::fabs(value_selector_accum) > scale)
			{
				// The cast truncates toward zero and fmod keeps the sign, so no motion is lost in
				// either direction. With scale 10, motions of 4, 4 and 4 reach 12: one step is
				// taken and 2 is carried over.
				int steps = (int)(value_selector_accum / scale);
				current += steps;
				value_selector_accum = std::fmod(value_selector_accum, scale);
				// Clamping happens only when a step is taken; a value that arrives out of range is
				// returned unchanged until then.
				if(current < min)
					current = min;
				if(current > max)
					current = max;
			}
		}
	}
	else if(ui_hot_item() == id && ui_mouse_button_clicked(0))
	{
		ui_set_active_item(id);
		editor.mouse_locked = true;
		value_selector_accum = 0;
	}
	if(inside)
		ui_set_hot_item(id);

	char buf[128];
	str_format(buf, sizeof(buf), "%s %d", label ? label : "", current);
	ui_draw_rect(r, get_button_color(id, 0), 15, 5.0f);
	ui_do_label(r, buf, 10, 0, -1);
	return current;
}

// The size counts the terminating zero. The result is the focus at entry: the frame of the
// focusing click still returns 0, and the frame in which Return drops the focus still returns 1.
int ui_do_edit_box(const void *id, const RECT *r, char *buffer, int size, float font_size, bool hidden)
{
	bool inside = ui_mouse_inside(r);
	bool just_got_active = false;
	int len = str_length(buffer);
	int focused = ui_last_active_item() == id;

	if(focused)
	{
		edit_box_with_focus = id;
		if(inside && ui_mouse_button(0))
		{
			float mx = ui_mouse_x() - r->x;
			// Stands when the click lies beyond the text. Otherwise the loop stops at the first
			// prefix reaching past the pointer: with prefix widths 6, 12 and 18 and mx 20, 12 + 10
			// exceeds 20 at i = 2, so the cursor becomes 1.
			edit_box_cursor = len;
			for(int i = 1; i <= len; i++)
				if(gfx_text_width(nullptr, font_size, buffer, i) + 10 > mx)
				{
					edit_box_cursor = i - 1;
					break;
				}
		}
		if(edit_box_cursor > len)
			edit_box_cursor = len;
		for(int i = 0; i < inp_num_events(); i++)
		{
			INPUT_EVENT e = inp_get_event(i);
			// An earlier event in the same frame may have changed the text, so length and cursor
			// are checked again for each event.
			len = str_length(buffer);
			if(edit_box_cursor > len)
				edit_box_cursor = len;
			unsigned char c = (unsigned char)e.ch;
			// Control codes and 127 are not inserted; bytes of 128 and above are.
			if(e.flags == 0 && c >= 32 && c != 127)
			{
				if(len < size - 1 && edit_box_cursor < size - 1)
				{
					// The count includes the terminating zero. Inserting into "abc" at cursor 1
					// moves the 3 bytes "bc" plus zero one place right; the length check above
					// keeps that zero inside the buffer.
					mem_move(buffer + edit_box_cursor + 1, buffer + edit_box_cursor, len - edit_box_cursor + 1);
					buffer[edit_box_cursor] = (char)c;
					edit_box_cursor++;
				}
			}
			else if(e.flags & INPFLAG_PRESS)
			{
				if(e.key == KEY_BACKSPACE && edit_box_cursor > 0)
				{
					mem_move(buffer + edit_box_cursor - 1, buffer + edit_box_cursor, len - edit_box_cursor + 1);
					edit_box_cursor--;
				}
				else if(e.key == KEY_DELETE && edit_box_cursor < len)
					mem_move(buffer + edit_box_cursor, buffer + edit_box_cursor + 1, len - edit_box_cursor);
				else if(e.key == KEY_RETURN)
					ui_clear_last_active_item();
				else if(e.key == KEY_LEFT && edit_box_cursor > 0)
					edit_box_cursor--;
				else if(e.key == KEY_RIGHT && edit_box_cursor < len)
					edit_box_cursor++;
				else if(e.key == KEY_HOME)
					edit_box_cursor = 0;
				else if(e.key == KEY_END)
					edit_box_cursor = len;
			}
		}
	}

	if(ui_active_item() == id)
	{
		if(!ui_mouse_button(0))
			ui_set_active_item(nullptr);
	}
	else if(ui_hot_item() == id && ui_mouse_button_clicked(0))
	{
		// Holds back the text cursor for the one frame in which the box gains the focus.
		if(ui_last_active_item() != id)
			just_got_active = true;
		ui_set_active_item(id);
		edit_box_with_focus = id;
	}
	if(inside)
		ui_set_hot_item(id);

	RECT textbox = *r;
	ui_draw_rect(&textbox, vec4(1, 1, 1, 0.5f), 15, 5.0f);
	ui_vmargin(&textbox, 5.0f, &textbox);
	const char *display = buffer;
	char stars[128];
	if(hidden)
	{
		int n = str_length(buffer);
		if(n > 127)
			n = 127;
		for(int i = 0; i < n; i++)
			stars[i] = '*';
		stars[n] = 0;
		display = stars;
	}
	ui_do_label(&textbox, display, font_size, -1, -1);
	if(ui_last_active_item() == id && !just_got_active)
	{
		// Measures the displayed string, so in a hidden box the cursor follows the stars and not
		// the real letters.
		float w = gfx_text_width(nullptr, font_size, display, edit_box_cursor);
		RECT cur = textbox;
		cur.x += w * ui_scale();
		ui_do_label(&cur, "_", font_size, -1, -1);
	}
	return focused;
}

// Takes and returns a position from 0 to 1. The handle is placed from the value passed in, so a
// drag shows on the next call, provided the caller passes the result back.
float ui_do_scrollbar_v(const void *id, const RECT *r, float current)
{
	RECT handle;
	static float offset_y;
	ui_hsplit_t(r, 33, &handle, nullptr);
	handle.y += (r->h - handle.h) * current;

	if(ui_active_item() == id)
	{
		if(!ui_mouse_button(0))
			ui_set_active_item(nullptr);
		else if(r->h > handle.h)
		{
			// The guard above keeps this divisor positive. On a bar 133 high the handle has 100
			// units of travel; a pointer 80 below the top that grabbed the handle 10 down gives
			// (80 - 10) / 100 = 0.7.
			float v = (ui_mouse_y() - scrollbar_grab_offset - r->y) / (r->h - handle.h);
			current = v < 0 ? 0 : v > 1 ? 1 : v;
		}
	}
	else if(ui_hot_item() == id && ui_mouse_button_clicked(0))
	{
		ui_set_active_item(id);
		// Remembering where the handle was grabbed keeps it from jumping to the pointer when the
		// drag starts.
		scrollbar_grab_offset = ui_mouse_y() - handle.y;
	}
	(void)offset_y;
	// Only the handle becomes hot, so a click on the bare rail does nothing.
	if(ui_mouse_inside(&handle))
		ui_set_hot_item(id);

	RECT rail;
	ui_vmargin(r, 5.0f, &rail);
	ui_draw_rect(&rail, vec4(1, 1, 1, 0.25f), 0, 0.0f);
	RECT slider = handle, left, right;
	ui_vsplit_l(&slider, 5.0f, &left, &slider);
	ui_vsplit_r(&slider, 5.0f, &slider, &right);
	ui_draw_rect(&left, vec4(1, 1, 1, 0.25f), 5, 2.5f);
	ui_draw_rect(&right, vec4(1, 1, 1, 0.25f), 10, 2.5f);
	ui_margin(&handle, 5.0f, &slider);
	vec4 mul = button_color_mul(id);
	ui_draw_rect(&slider, vec4(mul.r, mul.g, mul.b, mul.a * 0.25f), 15, 2.5f);
	return current;
}

/* ---- file dialog ---- */

static int file_dialog_dirtypes = 0;
static const char *file_dialog_title = "";
static const char *file_dialog_button_text = "";
static FILE_DIALOG_FUNC file_dialog_func = nullptr;
char file_dialog_filename[512] = {0};
char file_dialog_path[512] = {0};
char file_dialog_complete_filename[512] = {0};
int files_num = 0;
static int files_cur = 0;
static int files_startat = 0;
static int files_stopat = 0;
static float files_scroll = 0;
static bool file_dialog_name_refused = false;
static int filebox_id;
static bool file_dialog_just_opened = false;

void invoke_file_dialog(int dirtypes, const char *title, const char *button_text, const char *path,
	const char *file_name, FILE_DIALOG_FUNC func)
{
	file_dialog_dirtypes = dirtypes;
	file_dialog_title = title;
	file_dialog_button_text = button_text;
	file_dialog_func = func;
	str_copy(file_dialog_filename, file_name ? file_name : "", sizeof(file_dialog_filename));
	str_copy(file_dialog_path, path ? path : "", sizeof(file_dialog_path));
	file_dialog_name_refused = false;
	editor.file_dialog_open = 1;
	/* the name box takes the keyboard at once: a name is typed, not clicked into */
	ui_set_active_item(&filebox_id);
	// Edit boxes judge focus by the last active item, so this ends the press but leaves the name
	// box ready for typing.
	ui_set_active_item(nullptr);
	file_dialog_just_opened = true;
}

// The strict comparison leaves room for the terminating zero: a 6-character folder allows names of
// up to 505 characters.
bool file_dialog_name_valid(const char *folder, const char *name)
{
	if(!name[0])
		return false;
	if(str_find(name, "/") || str_find(name, "\\") || str_find(name, ".."))
		return false;
	return str_length(folder) + str_length(name) < (int)sizeof(file_dialog_complete_filename);
}

static void file_dialog_confirm()
{
	if(!file_dialog_name_valid(file_dialog_path, file_dialog_filename))
	{
		dbg_msg("editor", "refused the file name '%s'", file_dialog_filename);
		file_dialog_name_refused = true;
		return;
	}
	// The parts are joined without a separator, so a non-empty folder must already end in one.
	str_format(file_dialog_complete_filename, sizeof(file_dialog_complete_filename), "%s%s", file_dialog_path,
		file_dialog_filename);
	// The dialog is closed before the callback runs, so a callback that opens it again is not
	// undone here.
	editor.file_dialog_open = 0;
	ui_clear_last_active_item();
	if(file_dialog_func)
		file_dialog_func(file_dialog_complete_filename);
}

// Runs once per directory entry during render_file_dialog. Folders and names starting with a dot
// take no row number.
void editor_listdir_callback(const char *name, int is_dir, void *user)
{
	if(name[0] == '.' || is_dir)
		return;
	if(files_cur > files_num)
		files_num = files_cur;
	int row = files_cur++;
	// Rows outside the window are counted but take no space from the view, so the first visible
	// row lands at the top.
	if(row < files_startat || row >= files_stopat)
		return;
	RECT *view = (RECT *)user;
	RECT button;
	// Cutting each row off the caller's rectangle is what stacks the rows, 17 units apart.
	ui_hsplit_t(view, 15.0f, &button, view);
	ui_hsplit_t(view, 2.0f, nullptr, view);
	/* a row is known by its place on screen */
	const void *id = (const void *)(intptr_t)(int)(button.y + 10);
	if(do_editor_button(id, name, 0, &button, draw_editor_button_file, 0, nullptr))
	{
		if(str_length(name) < (int)sizeof(file_dialog_filename))
			str_copy(file_dialog_filename, name, sizeof(file_dialog_filename));
		if(inp_mouse_doubleclick())
			file_dialog_confirm();
	}
}

void render_file_dialog()
{
	/* the key that opened the dialog is no part of the name */
	if(file_dialog_just_opened)
	{
		// Must come before the edit box below reads this frame's events.
		inp_clear_events();
		file_dialog_just_opened = false;
	}
	RECT view = *ui_screen();
	ui_draw_rect(&view, vec4(0, 0, 0, 0.25f), 0, 0);
	ui_vmargin(&view, 150.0f, &view);
	ui_hmargin(&view, 50.0f, &view);
	ui_draw_rect(&view, vec4(0, 0, 0, 0.75f), 15, 5.0f);
	ui_margin(&view, 10.0f, &view);

	RECT title, filebox, filebox_label, buttonbar, scroll;
	ui_hsplit_t(&view, 18.0f, &title, &view);
	ui_hsplit_t(&view, 5.0f, nullptr, &view);
	ui_hsplit_b(&view, 14.0f, &view, &buttonbar);
	ui_hsplit_b(&view, 10.0f, &view, nullptr);
	ui_hsplit_b(&view, 14.0f, &view, &filebox);
	ui_vsplit_l(&filebox, 50.0f, &filebox_label, &filebox);
	ui_vsplit_r(&view, 15.0f, &view, &scroll);

	ui_draw_rect(&title, vec4(1, 1, 1, 0.25f), 15, 5.0f);
	ui_vmargin(&title, 10.0f, &title);
	ui_do_label(&title, file_dialog_title, 14, -1, -1);

	ui_do_label(&filebox_label, file_dialog_name_refused ? "Refused:" : "Filename:", 10, -1, -1);
	ui_do_edit_box(&filebox_id, &filebox, file_dialog_filename, sizeof(file_dialog_filename), 10);
	str_format(file_dialog_complete_filename, sizeof(file_dialog_complete_filename), "%s%s", file_dialog_path,
		file_dialog_filename);

	// 17 is the row height of 15 plus the gap of 2 used in editor_listdir_callback; the two must
	// change together.
	int rows = (int)(view.h / 17.0f);
	int range = files_num + 10 - rows;
	if(range < 1)
		range = 0;
	else
	{
		// Dividing by the range makes a wheel notch about three rows whatever the list's length.
		// With files_num 50 and 20 rows the range is 40, so a notch adds 0.075.
		if(inp_key_presses(KEY_MOUSE_WHEEL_UP))
			files_scroll -= 3.0f / range;
		if(inp_key_presses(KEY_MOUSE_WHEEL_DOWN))
			files_scroll += 3.0f / range;
		files_scroll = files_scroll < 0 ? 0 : files_scroll > 1 ? 1 : files_scroll;
	}
	ui_hmargin(&scroll, 5.0f, &scroll);
	static int scrollbar_id;
	files_scroll = ui_do_scrollbar_v(&scrollbar_id, &scroll, files_scroll);
	files_startat = (int)(files_scroll * range);
	if(files_startat < 0)
		files_startat = 0;
	files_stopat = files_startat + rows;
	// The callback numbers rows from this counter, so it must restart at zero, with the window
	// already set, before each listing.
	files_cur = 0;

	ui_clip_enable(&view);
	// A copy, because the callback uses up the rectangle it is given.
	RECT list = view;
	engine_listdir(file_dialog_dirtypes, file_dialog_path, editor_listdir_callback, &list);
	ui_clip_disable();

	RECT button;
	static int ok_id, cancel_id;
	ui_vsplit_r(&buttonbar, 50.0f, &buttonbar, &button);
	// The button stands first so that it is drawn and handled even when Return is pressed; the
	// other order would skip it.
	if(do_editor_button(&ok_id, file_dialog_button_text, 0, &button, draw_editor_button, 0, nullptr) ||
		inp_key_pressed(KEY_RETURN))
	{
		file_dialog_confirm();
		// Leaves at once, so the Cancel check cannot close a dialog that the callback has just
		// opened.
		return;
	}
	ui_vsplit_r(&buttonbar, 40.0f, &buttonbar, nullptr);
	ui_vsplit_r(&buttonbar, 50.0f, &buttonbar, &button);
	if(do_editor_button(&cancel_id, "Cancel", 0, &button, draw_editor_button, 0, nullptr) ||
		inp_key_pressed(KEY_ESCAPE))
	{
		// Cancelling closes the dialog without calling file_dialog_func.
		editor.file_dialog_open = 0;
		ui_clear_last_active_item();
	}
}
