/* The editor's drawing side: its widgets (ed_widgets.cpp), the file dialog,
 * the shell that lays out the panels (editor.cpp) and the map view
 * (ed_mapview.cpp). All positions are UI units. */
#ifndef GAME_EDITOR_ED_SHELL_H
#define GAME_EDITOR_ED_SHELL_H

#include "ed_editor.h"

#include <game/client/ui.h>

/* key codes the editor reads (SDL key symbols) */
enum
{
	KEY_BACKSPACE = 8,
	KEY_TAB = 9,
	KEY_RETURN = 13,
	KEY_ESCAPE = 27,
	KEY_SPACE = 32,
	KEY_DELETE = 127,
	KEY_KP_MULTIPLY = 268,
	KEY_KP_MINUS = 269,
	KEY_KP_PLUS = 270,
	KEY_RIGHT = 275,
	KEY_LEFT = 276,
	KEY_HOME = 278,
	KEY_END = 279,
	KEY_F5 = 286,
	KEY_F6 = 287,
	KEY_F8 = 289,
	KEY_F10 = 291,
	KEY_RSHIFT = 303,
	KEY_LSHIFT = 304,
	KEY_RCTRL = 305,
	KEY_LCTRL = 306,
};

/* ---- widgets ---- */
vec4 get_button_color(const void *id, int state);
vec4 button_color_mul(const void *id);
void draw_editor_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_editor_button_l(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_editor_button_m(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_editor_button_r(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_dec_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_inc_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_editor_button_menu(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_editor_button_menuitem(const void *id, const char *text, int checked, const RECT *r, const void *extra);
void draw_editor_button_file(const void *id, const char *text, int checked, const RECT *r, const void *extra);

/* the editor's button: flags bit 1 offers a context menu, a tool tip
   becomes the status-bar text while the pointer is inside */
int do_editor_button(const void *id, const char *text, int checked, const RECT *r, UI_DRAW_FUNC draw, int flags,
	const char *tooltip);
/* dragged with the mouse; shift moves it 20 times finer */
int ui_do_value_selector(const void *id, const RECT *r, const char *label, int current, int min, int max, float scale);
/* 1 while the box has the keyboard focus */
int ui_do_edit_box(const void *id, const RECT *r, char *buffer, int size, float font_size, bool hidden = false);
float ui_do_scrollbar_v(const void *id, const RECT *r, float current);
/* the value selector's accumulator, for tests */
extern float value_selector_accum;

/* the id of the widget under the mouse that offers a context menu */
extern const void *ui_got_context;
/* the pointer, kept across frames */
extern float mouse_x, mouse_y;

/* true while an edit box holds the keyboard or the file dialog is open:
   then the editor's shortcuts are ignored */
bool editor_keyboard_taken();
bool editor_edit_box_focused();
/* either shift key, either ctrl key held */
bool shift_held();
bool ctrl_held();
/* a key pressed this frame with either ctrl key held */
bool ctrl_pressed(int key);

/* ---- file dialog ---- */
typedef void (*FILE_DIALOG_FUNC)(const char *path);
void invoke_file_dialog(int dirtypes, const char *title, const char *button_text, const char *path,
	const char *file_name, FILE_DIALOG_FUNC func);
void render_file_dialog();
/* a file name typed into the dialog: no folder separators, no "..", fits
   the buffer with the folder in front */
bool file_dialog_name_valid(const char *folder, const char *name);
extern char file_dialog_filename[512];
extern char file_dialog_path[512];
extern char file_dialog_complete_filename[512];
extern int files_num;
void editor_listdir_callback(const char *name, int is_dir, void *user);

/* ---- shell ---- */
void render_background(RECT view, int texture, float size, float brightness);
/* the world position under the pointer (x, y) in the selected group, 0, 0
   without one; the frame's motion in world units goes to the editor */
void editor_world_pointer(float x, float y, float *wx, float *wy);
/* the file name without folder and extension */
void extract_name(const char *path, char *out, int out_size);
void callback_open_map(const char *path);
void callback_save_map(const char *path);
void callback_append_map(const char *path);
void add_image(const char *path);
void replace_image(const char *path);

/* ---- popups ---- */
typedef int (*POPUP_FUNC)(RECT view);
/* false (and a log line) when 8 popups are open already */
bool ui_invoke_popup_menu(const void *id, int is_menu, float x, float y, float w, float h, POPUP_FUNC func,
	void *extra = nullptr);
void ui_do_popup_menu();
int ui_num_popups();
void ui_close_popups();
int popup_menu_file(RECT view);
int popup_image(RECT view);
int popup_group(RECT view);
int popup_layer(RECT view);
int popup_quad(RECT view);
int popup_point(RECT view);
int popup_select_image(RECT view);
void popup_select_image_invoke(int current, float x, float y);
int popup_select_image_result();

/* ---- map view ---- */
/* left, top, right, bottom of the world the group shows */
void group_mapping(const LAYERGROUP *group, float *points);
void group_mapscreen(const LAYERGROUP *group);
void group_render(LAYERGROUP *group);
void do_map_editor(RECT view, RECT toolbar);
/* the handles of one quad: corner v, and the pivot */
void do_quad_point(QUAD *q, int quad_index, int v);
void do_quad(QUAD *q, int quad_index);
/* point turned about pivot by angle radians, in fixed point */
void rotate(const POINT *pivot, POINT *point, float angle);

/* ---- envelope editor ---- */
/* the channels shown and editable, bit c for channel c; kept across
   envelopes */
extern int envelope_active_channels;
void render_envelopeeditor(RECT view);

#endif
