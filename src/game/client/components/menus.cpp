/* The menu shell: open and closed, the popups that follow the client's
 * state, the menu bar, the background, the loading screen and the cursor.
 * The pages draw with the widgets of menus_widgets.cpp. */
#include "menus.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/serverbrowser.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/content.h>

#include <cmath>

// The ASCII control codes for carriage return and escape, which on_input compares with the event's
// key.
enum
{
	KEYCODE_RETURN = 13,
	KEYCODE_ESCAPE = 27,
};

vec4 MENUS::gui_color;
vec4 MENUS::color_tabbar_inactive_outgame;
vec4 MENUS::color_tabbar_active_outgame;
vec4 MENUS::color_tabbar_inactive_ingame;
vec4 MENUS::color_tabbar_active_ingame;
vec4 MENUS::color_tabbar_inactive;
vec4 MENUS::color_tabbar_active;
// Filled by on_input and emptied at the end of on_render, so an edit box sees an event during one
// frame.
INPUT_EVENT MENUS::inputevents[MENUS::MAX_INPUTEVENTS];
int MENUS::num_inputevents = 0;
MENUS_KEYBINDER MENUS::binder;

/* ---- colours ---- */

float MENUS::hue_to_rgb(float lo, float hi, float h) { return ::hue_to_rgb(lo, hi, h); }

vec3 MENUS::hsl_to_rgb(vec3 hsl) { return ::hsl_to_rgb(hsl); }

void MENUS::update_colors(bool ingame)
{
	// The settings run from 0 to 255 and are scaled to 0 to 1 here. Drawing code reads the results
	// from the statics, so this has to run again before a changed setting shows.
	vec3 rgb = hsl_to_rgb(vec3(config.ui_color_hue / 255.0f, config.ui_color_sat / 255.0f, config.ui_color_lht / 255.0f));
	gui_color = vec4(rgb.r, rgb.g, rgb.b, config.ui_color_alpha / 255.0f);
	// Out of game the tabs are plain black at low alpha, because render_background has already
	// filled the screen with gui_color. In game there is no such fill, so the tabs carry the
	// colour themselves: a red of 0.8 becomes 0.4 on an inactive tab and 0.16 on the active one.
	color_tabbar_inactive_outgame = vec4(0, 0, 0, 0.25f);
	color_tabbar_active_outgame = vec4(0, 0, 0, 0.5f);
	color_tabbar_inactive_ingame = vec4(gui_color.r * 0.5f, gui_color.g * 0.5f, gui_color.b * 0.5f, gui_color.a * 0.8f);
	color_tabbar_active_ingame = vec4(gui_color.r * 0.2f, gui_color.g * 0.2f, gui_color.b * 0.2f, gui_color.a);
	color_tabbar_inactive = ingame ? color_tabbar_inactive_ingame : color_tabbar_inactive_outgame;
	color_tabbar_active = ingame ? color_tabbar_active_ingame : color_tabbar_active_outgame;
}

/* ---- open, closed, state ---- */

void MENUS::set_active(bool active)
{
	menu_active = active;
	// Changes to the player's info are held back while the menu is open and sent once when it
	// closes. Clearing the flag keeps the next close from sending them again.
	if(!menu_active && need_sendinfo)
	{
		gameclient.send_info(false);
		need_sendinfo = false;
	}
}

void MENUS::init()
{
	// The setting is read before it is cleared, so the welcome shows this time and not again once
	// the cleared value has been saved.
	if(config.cl_show_welcome)
		popup = POPUP_FIRST_LAUNCH;
	config.cl_show_welcome = 0;
}

void MENUS::on_statechange(int new_state, int old_state)
{
	if(new_state == CLIENTSTATE_OFFLINE)
	{
		// The old popup goes first, and the error text then decides on a new one. With no error
		// text, nothing pops up.
		popup = POPUP_NONE;
		const char *error = client_error_string();
		if(error && error[0])
		{
			// The kind of failure is known just from its wording: an error containing "password"
			// in any case asks for one, and other errors are merely shown.
			if(str_find_nocase(error, "password"))
			{
				popup = POPUP_PASSWORD;
				/* the password box has the keyboard at once */
				ui_set_hot_item(&config.password);
				ui_set_active_item(&config.password);
			}
			else
				popup = POPUP_DISCONNECTED;
		}
	}
	else if(new_state == CLIENTSTATE_LOADING)
	{
		popup = POPUP_CONNECTING;
		client_serverinfo_request();
	}
	else if(new_state == CLIENTSTATE_CONNECTING)
		popup = POPUP_CONNECTING;
	else if(new_state == CLIENTSTATE_ONLINE || new_state == CLIENTSTATE_DEMOPLAYBACK)
	{
		// Play or playback has begun, so the menu gets out of the way; closing it also sends any
		// player info that was held back.
		popup = POPUP_NONE;
		set_active(false);
	}
}

bool MENUS::on_input(INPUT_EVENT e)
{
	last_input = time_get();
	if((e.flags & INPFLAG_PRESS) && e.key == KEYCODE_ESCAPE)
	{
		// Escape toggles the menu whether it is open or closed, and the flag also lets a popup
		// take it as an answer in the same frame. Where the menu must stay open, on_render opens
		// it again before drawing, so the popup still gets to see the flag.
		escape_pressed = true;
		set_active(!is_active());
		return true;
	}
	if(!is_active())
		return false;
	if((e.flags & INPFLAG_PRESS) && e.key == KEYCODE_RETURN)
		enter_pressed = true;
	// Events beyond the 32nd in a frame are dropped from the queue but still count as handled.
	// Return has set its flag above by then, so a full queue doesn't lose it.
	if(num_inputevents < MAX_INPUTEVENTS)
		inputevents[num_inputevents++] = e;
	return true;
}

bool MENUS::on_mousemove(float x, float y)
{
	last_input = time_get();
	/* during playback the player bar takes the mouse even with the menu closed */
	if(!is_active() && client_state() != CLIENTSTATE_DEMOPLAYBACK)
		return false;
	// x and y are movements, added to the last position. Clamping at each step means that a push
	// past the window's edge isn't stored up and has no effect on the way back.
	mouse_pos.x = clamp(mouse_pos.x + x, 0.0f, (float)gfx_screenwidth());
	mouse_pos.y = clamp(mouse_pos.y + y, 0.0f, (float)gfx_screenheight());
	return true;
}

/* ---- background and loading screen ---- */

void MENUS::render_background()
{
	// Loaded on first use, because a texture needs working graphics; render_loading checks
	// gfx_ready before it comes here. The id is kept for later frames.
	static int blob_texture = -1;
	if(blob_texture == -1)
		blob_texture = gfx_load_texture("blob.png", -1, 0);

	// The view is 300 units high and as wide as the aspect ratio asks, 400 at 4:3, so the squares
	// stay square in any window.
	float sw = 300 * gfx_screenaspect(), sh = 300;
	gfx_mapscreen(0, 0, sw, sh);

	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(gui_color.r, gui_color.g, gui_color.b, 1.0f);
	gfx_quads_drawTL(0, 0, sw, sh);
	gfx_quads_end();

	/* a slowly drifting diagonal checkerboard */
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(0, 0, 0, 0.045f);
	const float size = 15.0f;
	// The pattern repeats after two rows and after a whole column step, so wrapping t at 2 can't
	// be seen. At 0.15 a second one cycle lasts about 13 seconds. The loops start at -2 to fill
	// the gap that opens at the top as the rows slide down.
	float t = fmodf(client_localtime() * 0.15f, 2.0f);
	for(int row = -2; row < (int)(sw / size); row++)
		for(int col = -2; col < (int)(sh / size); col++)
			gfx_quads_drawTL((col - t) * size * 2 + ((row & 1) ? size : 0), (row + t) * size, size, size);
	gfx_quads_end();

	/* darker edges */
	gfx_texture_set(blob_texture);
	gfx_quads_begin();
	gfx_setcolor(0, 0, 0, 0.5f);
	// The quad reaches 100 units past the view on each side, which pushes the texture's borders
	// off the screen.
	gfx_quads_drawTL(-100, -100, sw + 200, 500);
	gfx_quads_end();

	RECT *screen = ui_screen();
	// Callers lay out in the UI's units, so its mapping is put back before returning.
	gfx_mapscreen(screen->x, screen->y, screen->w, screen->h);
}

void MENUS::render_loading(float progress)
{
	// Both values are recorded before the graphics check, so they advance without a window too.
	loading_frames++;
	loading_progress = progress;
	/* a start-up without a window shows nothing */
	if(!gfx_ready())
		return;

	// render_background fills with gui_color, so the colours have to be computed before it is
	// called.
	update_colors(false);
	RECT screen = *ui_screen();
	gfx_mapscreen(screen.x, screen.y, screen.w, screen.h);
	render_background();

	float w = 700, h = 200;
	RECT box = {screen.w / 2 - w / 2, screen.h / 2 - h / 2, w, h};
	gfx_blend_normal();
	ui_draw_rect(&box, vec4(0, 0, 0, 0.5f), CORNER_ALL, 40.0f);

	RECT title = {box.x, box.y + 20, box.w, 48};
	ui_do_label(&title, "Loading", 48, 0, -1);

	// 620 is the box's 700 less 40 on both sides. A progress of 0.5 gives a bar 310 wide, and
	// values outside 0 to 1 can't push it out of the box.
	RECT bar = {box.x + 40, box.y + 125, 620 * clamp(progress, 0.0f, 1.0f), 25};
	ui_draw_rect(&bar, vec4(1, 1, 1, 0.75f), CORNER_ALL, 5.0f);
	// The loading screen presents its own frame here, with no other call needed to show it.
	gfx_swap();
}

/* ---- menu bar ---- */

void MENUS::render_menubar(RECT r)
{
	RECT box = r, button;
	bool offline = client_state() == CLIENTSTATE_OFFLINE;
	// Out of game the tabs write the setting, in game a member, so a visit to an in-game page
	// leaves the chosen browser page alone. The code below works on either through the pointer.
	int *page = offline ? &config.ui_page : &game_page;

	if(!offline)
	{
		// These ints are never read or written: their addresses tell the buttons apart, and being
		// static keeps the addresses the same from frame to frame.
		static int game_button, info_button, callvote_button;
		ui_vsplit_l(&box, 90, &button, &box);
		if(ui_do_button(&game_button, "Game", *page == PAGE_GAME, &button, ui_draw_menu_tab_button, nullptr))
			*page = PAGE_GAME;
		ui_vsplit_l(&box, 4, nullptr, &box);
		ui_vsplit_l(&box, 140, &button, &box);
		if(ui_do_button(&info_button, "Server Info", *page == PAGE_SERVER_INFO, &button, ui_draw_menu_tab_button,
			   nullptr))
			*page = PAGE_SERVER_INFO;
		ui_vsplit_l(&box, 4, nullptr, &box);
		ui_vsplit_l(&box, 140, &button, &box);
		if(ui_do_button(&callvote_button, "Call Vote", *page == PAGE_CALLVOTE, &button, ui_draw_menu_tab_button,
			   nullptr))
			*page = PAGE_CALLVOTE;
		ui_vsplit_l(&box, 30, nullptr, &box);
	}
	else
	{
		/* the three lists form one group of tabs */
		static int internet_button, lan_button, favorites_button, demos_button;
		// Static since they are passed by address as the button's extra data. The three tabs
		// touch, so just the outer corners of the group are rounded.
		static const int corners_left = CORNER_TL, corners_none = 0, corners_right = CORNER_TR;
		ui_vsplit_l(&box, 100, &button, &box);
		if(ui_do_button(&internet_button, "Internet", *page == PAGE_INTERNET, &button, ui_draw_menu_tab_button,
			   &corners_left))
		{
			// A click asks for a new list even when the tab is already the open one.
			client_serverbrowse_refresh(BROWSETYPE_INTERNET);
			*page = PAGE_INTERNET;
		}
		ui_vsplit_l(&box, 80, &button, &box);
		if(ui_do_button(&lan_button, "LAN", *page == PAGE_LAN, &button, ui_draw_menu_tab_button, &corners_none))
		{
			client_serverbrowse_refresh(BROWSETYPE_LAN);
			*page = PAGE_LAN;
		}
		ui_vsplit_l(&box, 110, &button, &box);
		if(ui_do_button(&favorites_button, "Favorites", *page == PAGE_FAVORITES, &button, ui_draw_menu_tab_button,
			   &corners_right))
		{
			client_serverbrowse_refresh(BROWSETYPE_FAVORITES);
			*page = PAGE_FAVORITES;
		}
		ui_vsplit_l(&box, 20, nullptr, &box);
		ui_vsplit_l(&box, 100, &button, &box);
		if(ui_do_button(&demos_button, "Demos", *page == PAGE_DEMOS, &button, ui_draw_menu_tab_button, nullptr))
		{
			demolist_populate();
			*page = PAGE_DEMOS;
		}
	}

	static int quit_button, settings_button;
	// Quit and Settings are cut from the right end, so they keep their place whichever set of tabs
	// was drawn on the left.
	ui_vsplit_r(&box, 90, &box, &button);
	// This only raises the question; the client quits when render_popup gets a yes.
	if(ui_do_button(&quit_button, "Quit", 0, &button, ui_draw_menu_tab_button, nullptr))
		popup = POPUP_QUIT;
	ui_vsplit_r(&box, 10, &box, nullptr);
	ui_vsplit_r(&box, 120, &box, &button);
	if(ui_do_button(&settings_button, "Settings", *page == PAGE_SETTINGS, &button, ui_draw_menu_tab_button, nullptr))
		*page = PAGE_SETTINGS;
}

/* ---- popups ---- */

/* Draws the popup in force; returns 0 when none is up. */
int MENUS::render_popup(RECT screen)
{
	const char *title = "", *text = "";
	const char *extra_button = nullptr; /* the left button of a pair */
	const char *button_text = "Ok";
	bool wrap = false;
	// Declared outside the switch because text may point into it until the label is drawn.
	char buf[128];

	switch(popup)
	{
	case POPUP_CONNECTING:
		title = "Connecting to";
		text = config.ui_server_address;
		button_text = "Abort";
		// A total above zero means that a map is on its way. 524288 bytes of 1572864 show as
		// "512/1536 KiB".
		if(client_mapdownload_totalsize() > 0)
		{
			title = "Downloading map";
			str_format(buf, sizeof(buf), "%d/%d KiB", client_mapdownload_amount() / 1024,
				client_mapdownload_totalsize() / 1024);
			text = buf;
		}
		break;
	case POPUP_DISCONNECTED:
		title = "Disconnected";
		text = client_error_string();
		wrap = true;
		break;
	case POPUP_PURE:
		title = "Disconnected";
		text = "The server is running a non-standard tuning on a pure game mode.";
		wrap = true;
		break;
	case POPUP_PASSWORD:
		title = "Password Error";
		text = client_error_string();
		extra_button = "Abort";
		button_text = "Try again";
		break;
	case POPUP_QUIT:
		title = "Quit";
		text = "Are you sure that you want to quit?";
		extra_button = "No";
		button_text = "Yes";
		break;
	case POPUP_FIRST_LAUNCH:
		title = "Welcome to Pellumbra";
		text = "As this is the first time you launch the game, please enter your nick name below. It's recommended "
		       "that you check the settings to adjust them to your liking before joining a server.";
		button_text = "Enter";
		wrap = true;
		break;
	default:
		return 0;
	}

	RECT box, part;
	ui_margin(&screen, 150, &box);
	ui_draw_rect(&box, vec4(0, 0, 0, 0.5f), CORNER_ALL, 15.0f);
	ui_hsplit_t(&box, 20, nullptr, &box);
	ui_hsplit_t(&box, 24, &part, &box);
	ui_do_label(&part, title, 24, 0, -1);
	ui_hsplit_t(&box, 20, nullptr, &box);
	ui_hsplit_t(&box, 24, &part, &box);
	ui_vmargin(&part, 20, &part);
	if(wrap)
		ui_do_label(&part, text, 20, -1, (int)part.w);
	else
		ui_do_label(&part, text, 20, 0, -1);

	RECT buttons;
	// The buttons are cut from the bottom of the box, and the text row further down is then cut
	// from what is left above them.
	ui_hsplit_b(&box, 20, &box, nullptr);
	ui_hsplit_b(&box, 24, &box, &buttons);

	static int ok_button, no_button;
	bool yes = false, no = false;
	if(extra_button)
	{
		RECT left, right;
		ui_vmargin(&buttons, 80, &buttons);
		ui_vsplit_mid(&buttons, &left, &right);
		ui_vmargin(&left, 20, &left);
		ui_vmargin(&right, 20, &right);
		// The button call stands before the key test on purpose: with the two swapped, || would
		// skip the call on a key press and the button would be missing for that frame.
		no = ui_do_button(&no_button, extra_button, 0, &left, ui_draw_menu_button, nullptr) || escape_pressed;
		yes = ui_do_button(&ok_button, button_text, 0, &right, ui_draw_menu_button, nullptr) || enter_pressed;
	}
	else
	{
		ui_vmargin(&buttons, popup == POPUP_FIRST_LAUNCH ? 80 : 120, &buttons);
		yes = ui_do_button(&ok_button, button_text, 0, &buttons, ui_draw_menu_button, nullptr) || enter_pressed ||
		      escape_pressed;
		// Escape alone doesn't dismiss the welcome, which asks for a name; Enter in the same frame
		// still does.
		if(popup == POPUP_FIRST_LAUNCH && escape_pressed && !enter_pressed)
			yes = false;
	}

	// The text box runs after the buttons but before the answer is acted on, so what was typed in
	// this frame is already in the setting when client_connect is called.
	if(popup == POPUP_PASSWORD || popup == POPUP_FIRST_LAUNCH)
	{
		RECT row, label, textbox;
		ui_hsplit_b(&box, popup == POPUP_PASSWORD ? 60 : 40, &box, nullptr);
		ui_hsplit_b(&box, 24, &box, &row);
		ui_vsplit_l(&row, 60, nullptr, &label);
		ui_vsplit_l(&label, 120, nullptr, &textbox);
		ui_vsplit_r(&textbox, 60, &textbox, nullptr);
		if(popup == POPUP_PASSWORD)
		{
			ui_do_label(&label, "Password:", 20, -1, -1);
			// The id must stay the address of config.password, since on_statechange gives the
			// keyboard to that id.
			ui_do_edit_box(&config.password, &textbox, config.password, sizeof(config.password), 14, true);
		}
		else
		{
			ui_do_label(&label, "Nickname:", 20, -1, -1);
			ui_do_edit_box(&config.player_name, &textbox, config.player_name, sizeof(config.player_name), 14);
		}
	}

	if(no)
		popup = POPUP_NONE;
	else if(yes)
	{
		// The popup is cleared before the action, because disconnecting or connecting can change
		// the client's state, and on_statechange may then raise a popup that a later clear would
		// wipe out. Kinds not listed here simply close.
		int was = popup;
		popup = POPUP_NONE;
		if(was == POPUP_CONNECTING)
			client_disconnect();
		else if(was == POPUP_PASSWORD)
			client_connect(config.ui_server_address);
		else if(was == POPUP_QUIT)
			client_quit();
	}
	return 1;
}

/* ---- the frame ---- */

void MENUS::render()
{
	RECT screen = *ui_screen();
	gfx_mapscreen(screen.x, screen.y, screen.w, screen.h);

	static bool first = true;
	if(first)
	{
		// The page is remembered from the last run and nobody has clicked its tab yet, so its list
		// is requested once here.
		if(config.ui_page == PAGE_INTERNET)
			client_serverbrowse_refresh(BROWSETYPE_INTERNET);
		else if(config.ui_page == PAGE_LAN)
			client_serverbrowse_refresh(BROWSETYPE_LAN);
		first = false;
	}

	bool online = client_state() == CLIENTSTATE_ONLINE;
	if(!online)
		render_background();
	update_colors(online);
	gfx_blend_normal();

	RECT area;
	ui_margin(&screen, 10, &area);

	// A popup is modal: while one is up, neither the menu bar nor a page is drawn, so they take no
	// clicks.
	if(render_popup(area))
		return;

	RECT menubar, main;
	ui_hsplit_t(&area, 24, &menubar, &main);
	ui_vmargin(&menubar, 20, &menubar);
	// Drawn before the page is picked below, so a click on a tab shows its page in the same frame.
	render_menubar(menubar);

	bool offline = client_state() == CLIENTSTATE_OFFLINE;
	// The saved page may be out of range, or a page that exists only in game. A stored 1,
	// PAGE_NEWS, lies below PAGE_GAME and falls back to the Internet list.
	if(config.ui_page < PAGE_GAME || config.ui_page > PAGE_SETTINGS ||
		(offline && config.ui_page >= PAGE_GAME && config.ui_page <= PAGE_CALLVOTE))
	{
		client_serverbrowse_refresh(BROWSETYPE_INTERNET);
		config.ui_page = PAGE_INTERNET;
	}

	/* the in-game pages, the demo list and the settings are pages of their
	   own; the browser is drawn here */
	if(offline && (config.ui_page == PAGE_INTERNET || config.ui_page == PAGE_LAN || config.ui_page == PAGE_FAVORITES))
		render_serverbrowser(main);
	else if(offline && config.ui_page == PAGE_DEMOS)
		render_demolist(main);
	else if(offline && config.ui_page == PAGE_SETTINGS)
		render_settings(main);
	else if(!offline && game_page == PAGE_GAME)
		render_game(main);
	else if(!offline && game_page == PAGE_SERVER_INFO)
		render_serverinfo(main);
	else if(!offline && game_page == PAGE_CALLVOTE)
		render_servercontrol(main);
	else if(!offline && game_page == PAGE_SETTINGS)
		render_settings(main);
}

void MENUS::on_render()
{
	static bool started = false;
	if(!started)
	{
		/* a first launch asks for a name */
		init();
		started = true;
	}

	int state = client_state();
	// Outside play and playback there is nothing behind the menu, so it is opened again each frame
	// and Escape can't close it.
	if(state != CLIENTSTATE_ONLINE && state != CLIENTSTATE_DEMOPLAYBACK)
		set_active(true);

	if(state == CLIENTSTATE_ONLINE && gameclient.servermode == 2)
	{
		client_disconnect();
		set_active(true);
		/* after the disconnect, whose state change would clear it */
		popup = POPUP_PURE;
	}

	/* the player bar seeks with the menu closed too */
	if(state == CLIENTSTATE_DEMOPLAYBACK && !is_active())
	{
		RECT *screen = ui_screen();
		// mouse_pos is in window pixels and the UI has units of its own: pixel 400 of 1600 on a UI
		// 800 units wide becomes 200.
		float mx = screen->w * mouse_pos.x / gfx_screenwidth();
		float my = screen->h * mouse_pos.y / gfx_screenheight();
		ui_update(mx, my, mx * 3.0f, my * 3.0f, inp_key_pressed(KEY_MOUSE_1) ? 1 : 0);
		gfx_mapscreen(screen->x, screen->y, screen->w, screen->h);
		render_demoplayer(*screen);
	}

	if(is_active())
	{
		RECT *screen = ui_screen();
		float mx = screen->w * mouse_pos.x / gfx_screenwidth();
		float my = screen->h * mouse_pos.y / gfx_screenheight();
		ui_update(mx, my, mx * 3.0f, my * 3.0f, inp_mouse_buttons());

		// The state is asked for again, because the disconnect above may have changed it since the
		// first call.
		if(client_state() != CLIENTSTATE_DEMOPLAYBACK)
			render();
		else
		{
			gfx_mapscreen(screen->x, screen->y, screen->w, screen->h);
			render_demoplayer(*screen);
		}

		// The pages may leave another mapping, blend mode or texture behind, so all three are set
		// again. The cursor comes last to lie on top, with its upper left corner at the mouse
		// position.
		gfx_mapscreen(screen->x, screen->y, screen->w, screen->h);
		gfx_blend_normal();
		gfx_texture_set(data->images[IMAGE_CURSOR].id);
		gfx_quads_begin();
		gfx_setcolor(1, 1, 1, 1);
		gfx_quads_drawTL(mx, my, 24, 24);
		gfx_quads_end();

		if(config.debug)
		{
			char buf[128];
			str_format(buf, sizeof(buf), "%p %p %p", ui_hot_item(), ui_active_item(), ui_last_active_item());
			TEXT_CURSOR cursor;
			gfx_text_set_cursor(&cursor, 10, 10, 10, TEXTFLAG_RENDER);
			gfx_text_ex(&cursor, buf, -1);
		}
	}

	// Key flags and events last one frame. They are cleared after the drawing that reads them, and
	// with the menu closed too, so an old press can't answer a later popup.
	escape_pressed = false;
	enter_pressed = false;
	num_inputevents = 0;
}
