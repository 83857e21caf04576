/*
 * Keeps the mouse and item state of the interface, turns it into clicks, and does the rectangle
 * arithmetic and drawing around it. ui_update has to run before the widgets of a frame, since it
 * shifts the button masks, notes where presses began and promotes the request left by the previous
 * frame. ui_do_button then carries an id from hot to active to click over several frames and
 * leaves the next request behind. The layout functions touch none of that state; they need only
 * the configured scale.
 */
#include "ui.h"

#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/render.h>

/* the whole state of the kit; lives for the run */
static struct
{
	float mouse_x, mouse_y;
	float mouse_wx, mouse_wy;
	int mouse_buttons;
	int last_mouse_buttons;
	const void *hot_item;
	// Collected while widgets run, then moved to hot_item and cleared by ui_update, so an id has
	// to ask again in each frame to stay hot.
	const void *becomming_hot_item;
	const void *active_item;
	const void *last_active_item;
	// Written by ui_do_button when a press starts and read back there to know whose release to
	// wait for.
	int button_used;
	/* where the mouse was when each of buttons 0 and 1 went down */
	float press_x[2], press_y[2];
} ui;

void ui_reset() { ui = {}; }

void ui_update(float mouse_x, float mouse_y, float world_x, float world_y, int buttons)
{
	ui.mouse_x = mouse_x;
	ui.mouse_y = mouse_y;
	ui.mouse_wx = world_x;
	ui.mouse_wy = world_y;
	// The old mask must be saved before it is overwritten, or no press edge would ever be seen.
	ui.last_mouse_buttons = ui.mouse_buttons;
	ui.mouse_buttons = buttons;
	// Needs both masks in place. The position is stored only on the press edge, so dragging with
	// the button held does not move it.
	for(int n = 0; n < 2; n++)
		if(ui_mouse_button_clicked(n))
		{
			ui.press_x[n] = mouse_x;
			ui.press_y[n] = mouse_y;
		}
	// An active item stays hot, which keeps other widgets from reacting during a drag. Otherwise
	// last frame's request wins, or null if nobody asked.
	ui.hot_item = ui.active_item ? ui.active_item : ui.becomming_hot_item;
	ui.becomming_hot_item = nullptr;
}

float ui_mouse_x() { return ui.mouse_x; }
float ui_mouse_y() { return ui.mouse_y; }
float ui_mouse_world_x() { return ui.mouse_wx; }
float ui_mouse_world_y() { return ui.mouse_wy; }
int ui_mouse_button(int n) { return (ui.mouse_buttons >> n) & 1; }
// With a last mask of 1 and a current mask of 3, button 1 counts as clicked and button 0 does not.
int ui_mouse_button_clicked(int n) { return ui_mouse_button(n) && !((ui.last_mouse_buttons >> n) & 1); }

void ui_set_hot_item(const void *id) { ui.becomming_hot_item = id; }
const void *ui_next_hot_item() { return ui.becomming_hot_item; }
void ui_set_active_item(const void *id)
{
	// Null ends the press but leaves last_active_item as it was.
	ui.active_item = id;
	if(id)
		ui.last_active_item = id;
}
void ui_clear_last_active_item() { ui.last_active_item = nullptr; }
const void *ui_hot_item() { return ui.hot_item; }
const void *ui_active_item() { return ui.active_item; }
const void *ui_last_active_item() { return ui.last_active_item; }

int ui_mouse_inside(const RECT *r)
{
	return ui.mouse_x >= r->x && ui.mouse_x <= r->x + r->w && ui.mouse_y >= r->y && ui.mouse_y <= r->y + r->h;
}

float ui_scale() { return config.ui_scale / 100.0f; }
// Stored as whole percent with the fraction cut off: 1.255 is kept as 125, and ui_scale then gives
// 1.25.
void ui_set_scale(float s) { config.ui_scale = (int)(100.0f * s); }

RECT *ui_screen()
{
	// All callers share this one rectangle, and the next call overwrites any change made to it. An
	// aspect of 4/3 gives 800 x 600.
	static RECT screen;
	screen.x = 0;
	screen.y = 0;
	screen.h = 600;
	screen.w = 600 * gfx_screenaspect();
	return &screen;
}

/* ---- layout ---- */

static void put(RECT *out, float x, float y, float w, float h)
{
	if(out)
		*out = {x, y, w, h};
}

void ui_hsplit_t(const RECT *original, float cut, RECT *top, RECT *bottom)
{
	RECT r = *original;
	cut *= ui_scale();
	put(top, r.x, r.y, r.w, cut);
	put(bottom, r.x, r.y + cut, r.w, r.h - cut);
}

// The cut is the height of the bottom piece: at scale 1, a height of 100 cut by 30 leaves 70 on
// top, and the bottom starts at y + 70.
void ui_hsplit_b(const RECT *original, float cut, RECT *top, RECT *bottom)
{
	RECT r = *original;
	cut *= ui_scale();
	put(top, r.x, r.y, r.w, r.h - cut);
	put(bottom, r.x, r.y + r.h - cut, r.w, cut);
}

void ui_vsplit_l(const RECT *original, float cut, RECT *left, RECT *right)
{
	RECT r = *original;
	cut *= ui_scale();
	put(left, r.x, r.y, cut, r.h);
	put(right, r.x + cut, r.y, r.w - cut, r.h);
}

void ui_vsplit_r(const RECT *original, float cut, RECT *left, RECT *right)
{
	RECT r = *original;
	cut *= ui_scale();
	put(left, r.x, r.y, r.w - cut, r.h);
	put(right, r.x + r.w - cut, r.y, cut, r.h);
}

void ui_vsplit_mid(const RECT *original, RECT *left, RECT *right)
{
	RECT r = *original;
	// Scaling this would make the halves unequal: at 150 percent a width of 100 would split into
	// 75 and 25.
	float cut = r.w / 2;
	put(left, r.x, r.y, cut, r.h);
	put(right, r.x + cut, r.y, r.w - cut, r.h);
}

void ui_margin(const RECT *original, float cut, RECT *other)
{
	RECT r = *original;
	cut *= ui_scale();
	// The origin moves in by one cut, so the size loses two to bring the far edges in as well: a
	// width of 100 with a cut of 10 becomes 80.
	put(other, r.x + cut, r.y + cut, r.w - 2 * cut, r.h - 2 * cut);
}

void ui_vmargin(const RECT *original, float cut, RECT *other)
{
	RECT r = *original;
	cut *= ui_scale();
	put(other, r.x + cut, r.y, r.w - 2 * cut, r.h);
}

void ui_hmargin(const RECT *original, float cut, RECT *other)
{
	RECT r = *original;
	cut *= ui_scale();
	put(other, r.x, r.y + cut, r.w, r.h - 2 * cut);
}

/* ---- widgets ---- */

/* A held button makes a button active only when it went down over it: a
   press that began elsewhere and was dragged on never clicks it, while a
   press in the very frame the mouse arrived still does. */
static int pressed_on(int n, const RECT *r)
{
	// The button test comes first because the stored position outlives the release.
	return ui_mouse_button(n) && ui.press_x[n] >= r->x && ui.press_x[n] <= r->x + r->w && ui.press_y[n] >= r->y &&
	       ui.press_y[n] <= r->y + r->h;
}

int ui_do_button(const void *id, const char *text, int checked, const RECT *r, UI_DRAW_FUNC draw, const void *extra)
{
	int result = 0;
	int inside = ui_mouse_inside(r);

	if(ui.active_item == id)
	{
		// Only the button that began the press can end it. A release outside the rectangle, or
		// with a negative checked, clears the active item without a click.
		if(!ui_mouse_button(ui.button_used))
		{
			if(inside && checked >= 0)
				result = ui.button_used + 1;
			ui_set_active_item(nullptr);
		}
	}
	else if(ui.hot_item == id)
	{
		if(pressed_on(0, r))
		{
			ui_set_active_item(id);
			ui.button_used = 0;
		}
		/* with both held the right button wins */
		if(pressed_on(1, r))
		{
			ui_set_active_item(id);
			ui.button_used = 1;
		}
	}

	if(inside)
		ui_set_hot_item(id);

	// Drawn after the state change, so a draw function that asks for the active item already sees
	// this frame's press or release.
	if(draw)
		draw(id, text, checked, r, extra);
	return result;
}

void ui_do_label(const RECT *r, const char *text, float size, int align, int max_width)
{
	gfx_blend_normal();
	// Scaled before measuring, so that the width used for alignment is that of the text as drawn.
	size *= ui_scale();
	float x = r->x;
	if(align == 0)
		x = r->x + r->w / 2 - gfx_text_width(nullptr, size, text, max_width) / 2;
	else if(align > 0)
		x = r->x + r->w - gfx_text_width(nullptr, size, text, max_width);
	gfx_text(nullptr, x, r->y, size, text, max_width);
}

void ui_draw_rect(const RECT *r, vec4 color, int corners, float rounding)
{
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(color.r, color.g, color.b, color.a);
	// Only the rounding is scaled here; the rectangle is used as given, as the layout functions
	// have already applied the scale to their cuts.
	draw_round_rect_ext(r->x, r->y, r->w, r->h, rounding * ui_scale(), corners);
	gfx_quads_end();
}

void ui_clip_enable(const RECT *r)
{
	// Converts interface units to window pixels: in a 1600 x 1200 window the screen is 800 x 600
	// units, so x = 100 becomes pixel 200.
	float xscale = gfx_screenwidth() / ui_screen()->w;
	float yscale = gfx_screenheight() / ui_screen()->h;
	gfx_clip_enable((int)(r->x * xscale), (int)(r->y * yscale), (int)(r->w * xscale), (int)(r->h * yscale));
}

void ui_clip_disable() { gfx_clip_disable(); }
