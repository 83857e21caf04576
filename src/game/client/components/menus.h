/* The menus: whether they are shown, the page the player is on, the modal
 * popups, the menu bar, the animated background, the loading screen, the
 * cursor, and the widget kit every menu page draws with.
 *
 * The widgets (menus_widgets.cpp) are immediate-mode calls over the UI kit
 * (ui.h). Their state between frames is per kind, not per widget: all edit
 * boxes share one cursor index, all scroll bars one grab offset, all list
 * boxes one scroll value; only one of each is ever being worked at once.
 * The shell is in menus.cpp and the server browser page in
 * menus_browser.cpp.
 */
#ifndef GAME_CLIENT_COMPONENTS_MENUS_H
#define GAME_CLIENT_COMPONENTS_MENUS_H

#include <game/client/component.h>
#include <game/client/ui.h>
#include <game/vmath.h>

#include <stdint.h>

struct DEMOPLAYBACK_INFO;
struct NETOBJ_GAME;
struct NETOBJ_PLAYER_INFO;
struct SERVER_INFO;
struct VIDEO_MODE;
class BINDS;

enum
{
	PAGE_NEWS = 1,
	PAGE_GAME,
	PAGE_SERVER_INFO,
	PAGE_CALLVOTE,
	PAGE_INTERNET,
	PAGE_LAN,
	PAGE_FAVORITES,
	PAGE_DEMOS,
	PAGE_SETTINGS,

	POPUP_NONE = 0,
	POPUP_FIRST_LAUNCH,
	POPUP_CONNECTING,
	POPUP_DISCONNECTED,
	POPUP_PURE,
	POPUP_PASSWORD,
	POPUP_QUIT,
};

/* Reads the next key for a key reader; first in the input order, so that
   nothing else sees input while a key is being read. */
class MENUS_KEYBINDER : public COMPONENT
{
public:
	bool take_key = false;
	bool got_key = false;
	INPUT_EVENT key = {0, 0, 0};

	bool on_input(INPUT_EVENT e) override;
};

class MENUS : public COMPONENT
{
public:
	static constexpr float fontmod_height = 0.8f;
	static constexpr float button_height = 25.0f;
	static constexpr float listheader_height = 17.0f;
	enum
	{
		MAX_INPUTEVENTS = 32,
	};

	/* one row of a list box; rect is the row narrowed by 5 at both sides */
	struct LISTBOXITEM
	{
		int visible;
		int selected;
		RECT rect;
	};

	static vec4 gui_color;
	static vec4 color_tabbar_inactive_outgame;
	static vec4 color_tabbar_active_outgame;
	static vec4 color_tabbar_inactive_ingame;
	static vec4 color_tabbar_active_ingame;
	static vec4 color_tabbar_inactive;
	static vec4 color_tabbar_active;
	/* the frame's events, for the edit boxes */
	static INPUT_EVENT inputevents[MAX_INPUTEVENTS];
	static int num_inputevents;
	static MENUS_KEYBINDER binder;

	int game_page = PAGE_GAME;
	int popup = POPUP_NONE;
	bool menu_active = true;
	vec2 mouse_pos = vec2(0, 0); /* window pixels */
	int64_t last_input = 0;
	bool need_restart = false;
	/* the player changed what the server must hear when the menu closes */
	bool need_sendinfo = false;
	bool escape_pressed = false;
	bool enter_pressed = false;
	/* position in the browser's sorted list, or -1 */
	int selected_server = -1;
	int callvote_selected_option = 0;
	int callvote_selected_player = -1;

	/* frames of the loading screen drawn during start-up, and the last
	   progress shown */
	int loading_frames = 0;
	float loading_progress = 0.0f;

	/* ---- the shell ---- */
	bool is_active() const { return menu_active; }
	void set_active(bool active);
	void init();
	void render_loading(float progress);

	void on_statechange(int new_state, int old_state) override;
	void on_reset() override {}
	void on_render() override;
	bool on_mousemove(float x, float y) override;
	bool on_input(INPUT_EVENT e) override;

	static vec3 hsl_to_rgb(vec3 hsl);
	static float hue_to_rgb(float lo, float hi, float h);

	/* ---- widgets ---- */
	static vec4 button_color_mul(const void *id);
	static void ui_draw_menu_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	static void ui_draw_keyselect_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	/* extra: an int corner mask, or null for the top corners */
	static void ui_draw_menu_tab_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	static void ui_draw_settings_tab_button(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	static void ui_draw_list_row(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	static void ui_draw_grid_header(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	static void ui_draw_checkbox_common(const void *id, const char *text, const char *boxtext, const RECT *r);
	static void ui_draw_checkbox(const void *id, const char *text, int checked, const RECT *r, const void *extra);
	static void ui_draw_checkbox_number(const void *id, const char *text, int checked, const RECT *r, const void *extra);

	/* the key code, or the one the player pressed after clicking it */
	static int ui_do_key_reader(void *id, const RECT *r, int key);
	static float ui_do_scrollbar_v(const void *id, const RECT *r, float value);
	static float ui_do_scrollbar_h(const void *id, const RECT *r, float value);
	/* 1 when the text in the size-byte buffer changed this frame */
	static int ui_do_edit_box(void *id, const RECT *r, char *text, int size, float font_size, bool hidden = false);
	static void ui_do_listbox_start(void *id, const RECT *r, float row_height, const char *title, int num_items,
		int selected_index);
	static LISTBOXITEM ui_do_listbox_nextitem(void *id);
	/* the new selected index */
	static int ui_do_listbox_end();
	static void ui_draw_browse_icon(int sprite, const RECT *r);
	/* A page with its tabs down a bar at its right (the settings and the
	   call-vote page): draws both, leaves main as the page's area and
	   returns the tab pressed this frame, or -1 */
	static int ui_do_page_tabs(RECT *main, int *ids, const char *const *names, int count, int current);

	/* ---- demos (menus_demo.cpp) ---- */
	struct DEMO_ENTRY
	{
		char path[512]; /* folder and file name, as handed to playback */
		char name[256];
	};
	/* the save directory's demos, then the working directory's */
	DEMO_ENTRY *demos = nullptr;
	int num_demos = 0;
	void demolist_populate();
	void render_demolist(RECT main);
	void render_demoplayer(RECT main);
	static void ui_draw_demoplayer_button(const void *id, const char *text, int checked, const RECT *r,
		const void *extra);
	/* the next speed step down or up from speed */
	static float demo_speed_slower(float speed);
	static float demo_speed_faster(float speed);
	/* "x2", "x0.5" */
	static void demo_speed_label(float speed, char *buf, int size);
	/* "m:ss / m:ss" of the position and the length, at 50 ticks a second */
	static void demo_time_label(const DEMOPLAYBACK_INFO *info, char *buf, int size);

	/* ---- in-game pages (menus_ingame.cpp) ---- */
	void render_game(RECT main);
	void render_serverinfo(RECT main);
	void render_servercontrol(RECT main);
	void render_servercontrol_server(RECT main);
	void render_servercontrol_kick(RECT main);
	static const char *format_command(const char *command);
	/* the teams the game page offers to switch to, in button order */
	static int game_page_buttons(const NETOBJ_PLAYER_INFO *local, const NETOBJ_GAME *game, int *teams, int max);
	static void serverinfo_text(const SERVER_INFO *info, int latency, char *buf, int size);

	/* ---- settings (menus_settings.cpp) ---- */
	struct KEYINFO
	{
		const char *label;
		const char *command;
		int key; /* the key shown for the command, 0 for none */
	};
	enum
	{
		NUM_KEYS = 21,
	};
	static KEYINFO keys[NUM_KEYS];
	/* every row's key from the bindings */
	static void settings_keys_refresh(const BINDS *binds);
	/* row's command moves from its shown key to new_key */
	static void settings_rebind(BINDS *binds, int row, int new_key);
	static void settings_toggle_dynamic_camera();
	static int video_mode_depth(const VIDEO_MODE *mode);
	static void settings_set_sound_rate(const char *text);
	void render_settings(RECT main);
	void render_settings_player(RECT main);
	void render_settings_controls(RECT main);
	void render_settings_graphics(RECT main);
	void render_settings_sound(RECT main);
	void ui_do_getbuttons(int start, int stop, RECT view);

	/* ---- pages ---- */
	void render_serverbrowser(RECT r);
	void render_serverbrowser_serverlist(RECT r);
	void render_serverbrowser_filters(RECT r);
	void render_serverbrowser_serverdetail(RECT r);

private:
	void render();
	void render_background();
	void render_menubar(RECT r);
	int render_popup(RECT screen);
	void update_colors(bool ingame);
};

#endif
