/* Immediate-mode UI: no widget objects, only calls made every frame.
 *
 * A caller lays out RECTs by splitting a screen rectangle and calls widget
 * functions that draw themselves and report clicks. A widget is known by an
 * address its caller owns (its id, storage that outlives the frame); the
 * module remembers only which id is under the mouse (hot), which is being
 * pressed (active), which was pressed last (last active) and the mouse of
 * this frame and the last.
 *
 * A widget becomes hot one frame after the mouse entered it: it asks with
 * ui_set_hot_item in frame n and ui_update of frame n+1 grants it. A press
 * while hot makes it active; while active it stays hot whatever the mouse
 * does, and only its owner sees the release, so a press that began
 * elsewhere never clicks a button.
 *
 * The UI screen is 600 units high and 600 x window aspect wide. Distances
 * given to the layout functions are scaled by ui_scale percent.
 *
 * Main thread only, inside the menus' and the editor's render passes.
 */
#ifndef GAME_CLIENT_UI_H
#define GAME_CLIENT_UI_H

#include <game/client/rect.h>
#include <game/vmath.h>

/* (id, text, checked, rect, extra) */
typedef void (*UI_DRAW_FUNC)(const void *id, const char *text, int checked, const RECT *r, const void *extra);

/* ---- state ---- */

/* Starts a frame; called once before any widget. buttons: bit n = button n. */
void ui_update(float mouse_x, float mouse_y, float world_x, float world_y, int buttons);
/* Forgets every item and the mouse (start-up and tests). */
void ui_reset();

float ui_mouse_x();
float ui_mouse_y();
float ui_mouse_world_x();
float ui_mouse_world_y();
int ui_mouse_button(int n);
/* held now, not held in the last frame */
int ui_mouse_button_clicked(int n);

/* asks for id to be hot in the next frame; the last request of a frame wins */
void ui_set_hot_item(const void *id);
const void *ui_next_hot_item();
/* a non-null id is also remembered as the last active item */
void ui_set_active_item(const void *id);
void ui_clear_last_active_item();
const void *ui_hot_item();
const void *ui_active_item();
const void *ui_last_active_item();

/* edges included */
int ui_mouse_inside(const RECT *r);

float ui_scale();
void ui_set_scale(float s);
/* recomputed from the window aspect at every call */
RECT *ui_screen();

/* ---- layout ----
 * The source is read before anything is written, so an output may be the
 * source; any output may be null. Cuts are scaled by ui_scale(), except the
 * half of ui_vsplit_mid. */
void ui_hsplit_t(const RECT *original, float cut, RECT *top, RECT *bottom);
void ui_hsplit_b(const RECT *original, float cut, RECT *top, RECT *bottom);
void ui_vsplit_l(const RECT *original, float cut, RECT *left, RECT *right);
void ui_vsplit_r(const RECT *original, float cut, RECT *left, RECT *right);
void ui_vsplit_mid(const RECT *original, RECT *left, RECT *right);
void ui_margin(const RECT *original, float cut, RECT *other);
void ui_vmargin(const RECT *original, float cut, RECT *other);
void ui_hmargin(const RECT *original, float cut, RECT *other);

/* ---- widgets and drawing ---- */

/* 1 for a left click, 2 for a right click, 0 otherwise. A negative checked
   looks pressed and reacts to hovering but never reports a click. */
int ui_do_button(const void *id, const char *text, int checked, const RECT *r, UI_DRAW_FUNC draw, const void *extra);
/* align 0 centred, < 0 left, > 0 right; the text hangs from r's top edge;
   max_width in characters, -1 for the whole text and no wrapping */
void ui_do_label(const RECT *r, const char *text, float size, int align, int max_width);
/* corners: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right */
void ui_draw_rect(const RECT *r, vec4 color, int corners, float rounding);

void ui_clip_enable(const RECT *r);
void ui_clip_disable();

#endif
