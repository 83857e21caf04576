/* The settings page: the Player, Controls, Graphics and Sound tabs. Every
 * widget writes its configuration variable through the variable's setter,
 * so what a box or slider produces stays inside the variable's range. */
#include "menus.h"

#include "binds.h"
#include "skins.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/config.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/protocol.h>

#include <stdlib.h>

// Draws the four settings tabs and applies what the user changes in the same call, mostly straight
// into the global config. Small helpers cut rows off the top of a rectangle passed by pointer, so
// the order of calls is the order on screen. This table links the rows of the controls tab to
// console commands: its key codes are refilled from the binds on each draw of that tab, and a
// changed key is written back to the binds. The tab picks its groups by index range, so the order
// of rows matters. Two flags outlast the frame: need_sendinfo marks changed player details,
// need_restart makes the page show its notice.
MENUS::KEYINFO MENUS::keys[MENUS::NUM_KEYS] = {
	{"Move Left:", "+left", 0},
	{"Move Right:", "+right", 0},
	{"Jump:", "+jump", 0},
	{"Fire:", "+fire", 0},
	{"Hook:", "+hook", 0},
	{"Hammer:", "+weapon1", 0},
	{"Pistol:", "+weapon2", 0},
	{"Shotgun:", "+weapon3", 0},
	{"Grenade:", "+weapon4", 0},
	{"Rifle:", "+weapon5", 0},
	{"Next Weapon:", "+nextweapon", 0},
	{"Prev. Weapon:", "+prevweapon", 0},
	{"Vote Yes:", "vote yes", 0},
	{"Vote No:", "vote no", 0},
	{"Chat:", "chat all", 0},
	{"Team Chat:", "chat team", 0},
	{"Emoticon:", "+emote", 0},
	{"Console:", "toggle_local_console", 0},
	{"Remote Console:", "toggle_remote_console", 0},
	{"Screenshot:", "screenshot", 0},
	{"Scoreboard:", "+scoreboard", 0},
};

void MENUS::settings_keys_refresh(const BINDS *binds)
{
	// Cleared first, so a command that lost its key shows 0 and not its former key.
	for(KEYINFO &k : keys)
		k.key = 0;
	/* a command on several keys shows its highest key code */
	for(int key = 0; key < KEY_LAST; key++)
	{
		const char *bound = binds->get(key);
		if(!bound[0])
			continue;
		// The whole bound string has to match, so a key bound to a longer line containing this
		// command is not shown. The commands in the table all differ, so the first match ends the
		// search.
		for(KEYINFO &k : keys)
			if(str_comp(bound, k.command) == 0)
			{
				k.key = key;
				break;
			}
	}
}

void MENUS::settings_rebind(BINDS *binds, int row, int new_key)
{
	// The key reader returns the current key while nothing is picked, so an unchanged key leaves
	// the binds alone.
	if(row < 0 || row >= NUM_KEYS || new_key == keys[row].key)
		return;
	// Frees just the key shown in the row; a command bound to several keys keeps the others.
	binds->bind(keys[row].key, "");
	binds->bind(new_key, keys[row].command);
	// Keeps the row right for the remainder of this frame. Another row that held new_key still
	// shows it until the next settings_keys_refresh.
	keys[row].key = new_key;
}

void MENUS::settings_toggle_dynamic_camera()
{
	// The dead zone doubles as the on/off state, and the check box reads it too, so the three
	// values have to change together: 0 is off, 300 is on.
	if(config.cl_mouse_deadzone)
	{
		config_set_cl_mouse_followfactor(&config, 0);
		config_set_cl_mouse_max_distance(&config, 400);
		config_set_cl_mouse_deadzone(&config, 0);
	}
	else
	{
		config_set_cl_mouse_followfactor(&config, 60);
		config_set_cl_mouse_max_distance(&config, 1000);
		config_set_cl_mouse_deadzone(&config, 300);
	}
}

int MENUS::video_mode_depth(const VIDEO_MODE *mode)
{
	// Adds the bits of the three channels and reduces them to 16 or 24: 5 + 5 + 5 = 15 becomes 16,
	// 5 + 6 + 5 stays 16, and 8 + 8 + 8 or anything else above 16 becomes 24.
	int depth = mode->red + mode->green + mode->blue;
	if(depth < 16)
		return 16;
	if(depth > 16)
		return 24;
	return depth;
}

void MENUS::settings_set_sound_rate(const char *text)
{
	// atoi gives 0 for empty text or text without a leading number, which the next line raises to
	// 1.
	int rate = atoi(text);
	config_set_snd_rate(&config, rate < 1 ? 1 : rate);
}

/* a 20-high row taken from the top of r */
static RECT row_of(RECT *r, float h = 20.0f)
{
	RECT row;
	// r is both source and remainder, so the next call returns the row below.
	ui_hsplit_t(r, h, &row, r);
	return row;
}

static bool checkbox(const void *id, const char *text, int checked, RECT *r)
{
	// The row is used up whether or not the box is pressed, so the layout does not shift. Changing
	// the value is left to the caller.
	RECT row = row_of(r);
	return ui_do_button(id, text, checked, &row, MENUS::ui_draw_checkbox, nullptr) != 0;
}

/* a check box flipping a 0/1 variable; true when it was pressed */
static bool toggle(const void *id, const char *text, int value, void (*set)(CONFIG_RECORD *, int), RECT *r)
{
	// XOR with 1 swaps 0 and 1 but would turn 300 into 301. A setting with other values, such as
	// the dead zone behind the dynamic camera, has to use checkbox and its own switch.
	if(!checkbox(id, text, value, r))
		return false;
	set(&config, value ^ 1);
	return true;
}

/* a slider row: indent, label, slider */
static float slider_row(const void *id, RECT *r, float indent, float label_w, const char *label, float value)
{
	RECT row = row_of(r, 19.0f), text, slider;
	ui_vsplit_l(&row, indent, nullptr, &row);
	ui_vsplit_l(&row, label_w, &text, &slider);
	ui_vsplit_r(&slider, 5.0f, &slider, nullptr);
	// Takes 4 off the top of the 19 high row, leaving a slider 15 high.
	ui_hsplit_t(&slider, 4.0f, nullptr, &slider);
	ui_do_label(&text, label, 15.0f, -1, -1);
	return MENUS::ui_do_scrollbar_h(id, &slider, value);
}

void MENUS::render_settings_player(RECT main)
{
	static int name_box = 0, dynamic_camera_button = 0, autoswitch = 0, nameplates = 0, nameplates_always = 0,
		   custom_colors = 0;
	static int color_slider[2][3] = {{0}};
	static int scrollbar = 0;
	// Scroll position as a fraction of the list; static, as the scrollbar is handed the old value
	// and returns the new one on each draw.
	static float scroll_value = 0.0f;

	RECT left, skins;
	ui_vsplit_l(&main, 300.0f, &left, &skins);

	row_of(&left);
	{
		RECT row = row_of(&left), label, box;
		ui_vsplit_l(&row, 80.0f, &label, &box);
		ui_vsplit_l(&box, 180.0f, &box, nullptr);
		ui_do_label(&label, "Name:", 14.0f, -1, -1);
		// The edit box works directly on the configuration's buffer, hence the size of that array.
		// A change only marks the player info for sending.
		if(ui_do_edit_box(&name_box, &box, config.player_name, sizeof(config.player_name), 14.0f))
			need_sendinfo = true;
	}
	if(checkbox(&dynamic_camera_button, "Dynamic Camera", config.cl_mouse_deadzone != 0, &left))
		settings_toggle_dynamic_camera();
	toggle(&autoswitch, "Switch weapon on pickup", config.cl_autoswitch_weapons, config_set_cl_autoswitch_weapons,
			&left);
	toggle(&nameplates, "Show name plates", config.cl_nameplates, config_set_cl_nameplates,
			&left);
	{
		RECT indented;
		ui_vsplit_l(&left, 15.0f, nullptr, &indented);
		toggle(&nameplates_always, "Always show name plates", config.cl_nameplates_always, config_set_cl_nameplates_always,
				&indented);
		// The toggle above moved just the indented copy down, so left has to skip the same 20
		// itself, or the next row would land on top.
		ui_hsplit_t(&left, 20.0f, nullptr, &left);
	}
	row_of(&left);
	if(toggle(&custom_colors, "Custom colors", config.player_use_custom_color, config_set_player_use_custom_color, &left))
		need_sendinfo = true;

	if(config.player_use_custom_color)
	{
		static const char *parts[2] = {"Body", "Feet"};
		static const char *labels[3] = {"Hue", "Sat.", "Lht."};
		int *colors[2] = {&config.player_color_body, &config.player_color_feet};
		for(int p = 0; p < 2; p++)
		{
			RECT label = row_of(&left);
			ui_vsplit_l(&label, 15.0f, nullptr, &label);
			ui_do_label(&label, parts[p], 14.0f, -1, -1);
			// The color is rebuilt from its three sliders on each draw and stored below only if it
			// differs, so need_sendinfo is not raised for an equal value.
			int color = 0;
			for(int k = 0; k < 3; k++)
			{
				// A color packs hue, saturation and lightness into one byte each, hue highest: k =
				// 0, 1, 2 shifts by 16, 8 and 0. The slider works on the byte scaled to 0 to 1.
				float v = ((*colors[p] >> (16 - 8 * k)) & 0xff) / 255.0f;
				int byte = (int)(255 * slider_row(&color_slider[p][k], &left, 30.0f, 30.0f, labels[k], v));
				// Each step moves the earlier bytes up by one. Bytes 255, 128 and 0 end as
				// 0xff8000. The clamp keeps one slider from spilling into its neighbor's byte.
				color = color * 256 + clamp(byte, 0, 255);
			}
			if(color != *colors[p])
			{
				*colors[p] = color;
				need_sendinfo = true;
			}
			ui_hsplit_t(&left, 5.0f, nullptr, &left);
		}
	}

	/* the skin list */
	RECT header, footer, list, scroll;
	ui_vsplit_l(&skins, 10.0f, nullptr, &skins);
	ui_hsplit_t(&skins, 20.0f, &header, &list);
	ui_hsplit_b(&list, 20.0f, &list, &footer);
	ui_draw_rect(&header, vec4(1, 1, 1, 0.25f), CORNER_TL | CORNER_TR, 5.0f);
	ui_do_label(&header, "Skins", 18.0f, 0, -1);
	ui_draw_rect(&footer, vec4(1, 1, 1, 0.25f), CORNER_BL | CORNER_BR, 5.0f);
	ui_draw_rect(&list, vec4(0, 0, 0, 0.15f), 0, 0.0f);
	ui_vsplit_r(&list, 15.0f, &list, &scroll);
	ui_hmargin(&scroll, 5.0f, &scroll);
	scroll_value = ui_do_scrollbar_v(&scrollbar, &scroll, scroll_value);

	const SKINS *sk = gameclient.skins;
	int num = sk->num();
	int visible = (int)(list.h / 50.0f);
	// Scrolls over the rows that do not fit: with 30 skins and 8 visible, a scroll of 0.5 gives
	// 0.5 * 22 = 11. With fewer skins than rows the product is negative or zero, and the check
	// below holds it at 0.
	int first = (int)(scroll_value * (num - visible));
	if(first < 0)
		first = 0;
	int last = first + visible;
	// Keeps the rows inside the list box. It has to be paired with the ui_clip_disable after the
	// loop, or whatever is drawn next would be cut off too.
	ui_clip_enable(&list);
	for(int i = first; i < last && i < num; i++)
	{
		const SKINS::SKIN *s = sk->get(i);
		/* hidden skins give their row to the next one */
		if(str_comp_num(s->name, "x_", 2) == 0)
		{
			last++;
			continue;
		}
		RECT row = row_of(&list, 50.0f), icon, name;
		// The skin's own address is the id, so a row keeps its identity while the list scrolls.
		// The name decides the highlight, as the configuration stores the skin by name.
		if(ui_do_button(s, "", str_comp(s->name, config.player_skin) == 0, &row, ui_draw_list_row, nullptr))
		{
			config_set_player_skin(&config, s->name);
			need_sendinfo = true;
		}
		ui_vsplit_l(&row, 50.0f, &icon, &name);

		MOX_RENDER_INFO info;
		info.texture = s->org_texture;
		// Texture and colors change together: the two configured colors are applied to
		// color_texture, while org_texture is shown without them.
		if(config.player_use_custom_color)
		{
			info.texture = s->color_texture;
			info.color_body = SKINS::get_color(config.player_color_body);
			info.color_feet = SKINS::get_color(config.player_color_feet);
		}
		info.size = 50.0f * ui_scale();
		render_mox(ANIMSTATE::get_idle(), &info, EMOTE_NORMAL, vec2(1, 0),
			vec2(icon.x + icon.w / 2, icon.y + 5.0f + icon.h / 2));

		ui_hsplit_t(&name, 12.0f, nullptr, &name);
		ui_do_label(&name, s->name, 18.0f, 0, -1);
		// With debug on, a 12 by 12 patch in the skin's blood color covers the corner of the icon.
		if(config.debug)
		{
			gfx_texture_set(-1);
			gfx_quads_begin();
			gfx_setcolor(s->blood_color.r, s->blood_color.g, s->blood_color.b, 1.0f);
			gfx_quads_drawTL(icon.x, icon.y, 12, 12);
			gfx_quads_end();
		}
	}
	ui_clip_disable();
}

void MENUS::ui_do_getbuttons(int start, int stop, RECT view)
{
	// stop is exclusive. view is a copy, so the rows move down without changing the caller's
	// rectangle.
	for(int i = start; i < stop; i++)
	{
		RECT row = row_of(&view), label, reader;
		ui_vsplit_l(&row, 130.0f, &label, &reader);
		ui_do_label(&label, keys[i].label, 14.0f, -1, -1);
		// The label's address serves as the widget id, which works because each row has its own
		// label text.
		int key = ui_do_key_reader((void *)keys[i].label, &reader, keys[i].key);
		ui_hsplit_t(&view, 5.0f, nullptr, &view);
		if(key != keys[i].key)
			settings_rebind(gameclient.binds, i, key);
	}
}

/* a box of the controls tab; the rows start 29 below its top */
static RECT controls_box(RECT box, const char *title)
{
	ui_draw_rect(&box, vec4(1, 1, 1, 0.25f), CORNER_ALL, 10.0f);
	ui_margin(&box, 10.0f, &box);
	gfx_text(nullptr, box.x, box.y, 14.0f * ui_scale(), title, -1);
	// The 29 counts from inside the margin of 10, so it leaves room for the title drawn just
	// above.
	ui_hsplit_t(&box, 29.0f, nullptr, &box);
	return box;
}

void MENUS::render_settings_controls(RECT main)
{
	static int mousesens = 0, default_button = 0;
	// Binds can change outside this page, so the rows are read again before they are drawn.
	settings_keys_refresh(gameclient.binds);

	RECT left, right, movement, weapon, voting, chat, misc, reset;
	ui_vsplit_l(&main, main.w / 2 - 5.0f, &left, &right);
	ui_vsplit_l(&right, 10.0f, nullptr, &right);
	ui_hsplit_t(&left, left.h / 2 - 5.0f, &movement, &weapon);
	ui_hsplit_t(&weapon, 10.0f, nullptr, &weapon);
	// Kept because right shrinks with each cut below, while the shares are meant of the full
	// height. For 400 the boxes get 95, 90 and 150, the three gaps take 30, and 35 remain for the
	// reset button.
	float h = right.h;
	ui_hsplit_t(&right, h / 4 - 5.0f, &voting, &right);
	ui_hsplit_t(&right, 10.0f, nullptr, &right);
	ui_hsplit_t(&right, h / 4 - 10.0f, &chat, &right);
	ui_hsplit_t(&right, 10.0f, nullptr, &right);
	ui_hsplit_t(&right, h / 2 - 5.0f - 45.0f, &misc, &right);
	ui_hsplit_t(&right, 10.0f, nullptr, &reset);

	movement = controls_box(movement, "Movement");
	{
		RECT row = row_of(&movement), label, slider;
		ui_vsplit_l(&row, 130.0f, &label, &slider);
		ui_hmargin(&slider, 2.0f, &slider);
		ui_do_label(&label, "Mouse sens.", 14.0f, -1, -1);
		// Maps the settings 5 to 505 onto the slider's 0 to 1: 105 gives 100 / 500 = 0.2, and the
		// next line turns that back into 100 + 5. The offset keeps the far left at 5 and not at 0.
		float v = ui_do_scrollbar_h(&mousesens, &slider, (config.inp_mousesens - 5) / 500.0f);
		config_set_inp_mousesens(&config, (int)(500 * v) + 5);
		ui_hsplit_t(&movement, 20.0f, nullptr, &movement);
	}
	// These ranges index the keys table and together cover its 21 rows. A row added or moved there
	// shifts the ranges after it, so both have to change together.
	ui_do_getbuttons(0, 5, movement);
	ui_do_getbuttons(5, 12, controls_box(weapon, "Weapon"));
	ui_do_getbuttons(12, 14, controls_box(voting, "Voting"));
	ui_do_getbuttons(14, 16, controls_box(chat, "Chat"));
	ui_do_getbuttons(16, 21, controls_box(misc, "Miscellaneous"));

	// Changes the binds and not the table, so the rows show the defaults from the next draw on,
	// after the refresh at the top.
	if(ui_do_button(&default_button, "Reset to defaults", 0, &reset, ui_draw_menu_button, nullptr))
		gameclient.binds->set_defaults();
}

void MENUS::render_settings_graphics(RECT main)
{
	// Static because the list is fetched rarely and each entry's address is the id of its row.
	static VIDEO_MODE modes[256];
	static int num_modes = -1;
	static int scrollbar = 0, all_modes = 0, fullscreen = 0, vsync = 0, fsaa = 0, quality = 0, compression = 0,
		   detail = 0;
	static int ui_color_slider[4] = {0};
	static float scroll_value = 0.0f;

	// -1 means not asked yet; an answer of 0 modes is kept and not asked for again.
	if(num_modes == -1)
		num_modes = gfx_get_video_modes(modes, 256);

	RECT left, right;
	ui_vsplit_l(&main, 300.0f, &left, &right);
	ui_vsplit_l(&right, 10.0f, nullptr, &right);

	// The box is the inverse of the variable, checked when it is 0, so it cannot go through
	// toggle, which shows the value as it is.
	if(checkbox(&all_modes, "Show only supported", config.gfx_display_all_modes == 0, &right))
	{
		config_set_gfx_display_all_modes(&config, config.gfx_display_all_modes ^ 1);
		// The list was fetched under the old setting and has to be replaced before it is drawn
		// below.
		num_modes = gfx_get_video_modes(modes, 256);
	}
	{
		RECT header, footer, list, scroll;
		ui_hsplit_t(&right, 20.0f, &header, &list);
		ui_hsplit_b(&list, 20.0f, &list, &footer);
		ui_draw_rect(&header, vec4(1, 1, 1, 0.25f), CORNER_TL | CORNER_TR, 5.0f);
		ui_do_label(&header, "Display Modes", 14.0f, 0, -1);
		ui_draw_rect(&footer, vec4(1, 1, 1, 0.25f), CORNER_BL | CORNER_BR, 5.0f);
		char buf[128];
		str_format(buf, sizeof(buf), "Current: %dx%d %d bit", config.gfx_screen_width, config.gfx_screen_height,
			config.gfx_color_depth);
		RECT text;
		ui_vsplit_l(&footer, 10.0f, nullptr, &text);
		ui_do_label(&text, buf, 14.0f, -1, -1);
		ui_draw_rect(&list, vec4(0, 0, 0, 0.15f), 0, 0.0f);
		ui_vsplit_r(&list, 15.0f, &list, &scroll);
		ui_hmargin(&scroll, 5.0f, &scroll);
		scroll_value = ui_do_scrollbar_v(&scrollbar, &scroll, scroll_value);

		int visible = (int)(list.h / 20.0f);
		// At full scroll the last mode sits in the bottom row: 100 modes with 15 visible give 85,
		// so rows 85 to 99 are drawn.
		int first = (int)(scroll_value * (num_modes - visible));
		if(first < 0)
			first = 0;
		for(int i = first; i < num_modes && i < first + visible; i++)
		{
			// Modes are compared by the reduced depth, since that is the value stored on a click.
			// Comparing raw channel sums would leave a mode of 15 bits without its highlight.
			int depth = video_mode_depth(&modes[i]);
			int selected = depth == config.gfx_color_depth && modes[i].width == config.gfx_screen_width &&
				modes[i].height == config.gfx_screen_height;
			str_format(buf, sizeof(buf), "  %dx%d %d bit", modes[i].width, modes[i].height, depth);
			RECT row = row_of(&list);
			if(ui_do_button(&modes[i], buf, selected, &row, ui_draw_list_row, nullptr))
			{
				config_set_gfx_color_depth(&config, depth);
				config_set_gfx_screen_width(&config, modes[i].width);
				config_set_gfx_screen_height(&config, modes[i].height);
				// selected was worked out before the three writes above, so it still tells whether
				// the click changed the mode. Clicking the current mode asks for no restart.
				if(!selected)
					need_restart = true;
			}
		}
	}

	if(toggle(&fullscreen, "Fullscreen", config.gfx_fullscreen, config_set_gfx_fullscreen, &left))
		need_restart = true;
	if(toggle(&vsync, "V-Sync", config.gfx_vsync, config_set_gfx_vsync, &left))
		need_restart = true;
	{
		RECT row = row_of(&left);
		if(ui_do_button(&fsaa, "FSAA samples", config.gfx_fsaa_samples, &row, ui_draw_checkbox_number, nullptr))
		{
			// Each press adds one sample and wraps after 16, as 17 % 17 = 0, which switches it off
			// again.
			config_set_gfx_fsaa_samples(&config, (config.gfx_fsaa_samples + 1) % 17);
			need_restart = true;
		}
	}
	ui_hsplit_t(&left, 40.0f, nullptr, &left);
	if(toggle(&quality, "Quality Textures", config.gfx_texture_quality, config_set_gfx_texture_quality, &left))
		need_restart = true;
	if(toggle(&compression, "Texture Compression", config.gfx_texture_compression,
		   config_set_gfx_texture_compression, &left))
		need_restart = true;
	toggle(&detail, "High Detail", config.gfx_high_detail, config_set_gfx_high_detail,
			&left);

	row_of(&left);
	ui_do_label(&left, "UI Color", 14.0f, -1, -1);
	row_of(&left);
	// Narrows left for good, so the four sliders below are indented on both sides.
	ui_vmargin(&left, 15.0f, &left);
	static const char *labels[4] = {"Hue", "Sat.", "Lht.", "Alpha"};
	// The sliders write through these pointers and not through the setters, so the clamp in the
	// loop is what holds the values within 0 to 255.
	int *vars[4] = {&config.ui_color_hue, &config.ui_color_sat, &config.ui_color_lht, &config.ui_color_alpha};
	for(int i = 0; i < 4; i++)
	{
		float v = slider_row(&ui_color_slider[i], &left, 0.0f, 50.0f, labels[i], *vars[i] / 255.0f);
		*vars[i] = clamp((int)(255 * v), 0, 255);
	}
}

void MENUS::render_settings_sound(RECT main)
{
	static int enable = 0, nonactive = 0, rate_box = 0, volume = 0;
	RECT left;
	ui_vsplit_l(&main, 300.0f, &left, nullptr);

	if(toggle(&enable, "Use Sounds", config.snd_enable, config_set_snd_enable, &left))
		need_restart = true;
	// Read after the toggle, so switching sound off hides the other rows in the same frame.
	if(!config.snd_enable)
		return;
	toggle(&nonactive, "Mute when not active", config.snd_nonactive_mute, config_set_snd_nonactive_mute,
			&left);

	{
		static char buf[64];
		// Refilled from the configuration on each draw, so the box shows the rate actually stored
		// after an edit, not the raw text typed. Emptying the box, for instance, asks for a rate
		// of 1.
		str_format(buf, sizeof(buf), "%d", config.snd_rate);
		RECT row = row_of(&left), label, box;
		ui_vsplit_l(&row, 110.0f, &label, &box);
		ui_vsplit_l(&box, 180.0f, &box, nullptr);
		ui_do_label(&label, "Sample Rate", 14.0f, -1, -1);
		if(ui_do_edit_box(&rate_box, &box, buf, sizeof(buf), 14.0f))
		{
			settings_set_sound_rate(buf);
			need_restart = true;
		}
	}

	ui_hsplit_t(&left, 5.0f, nullptr, &left);
	{
		RECT row = row_of(&left), label, slider;
		ui_vsplit_l(&row, 110.0f, &label, &slider);
		ui_hmargin(&slider, 2.0f, &slider);
		ui_do_label(&label, "Sound Volume", 14.0f, -1, -1);
		// The volume is kept in percent and the slider runs from 0 to 1, hence the factor of 100
		// both ways.
		float v = ui_do_scrollbar_h(&volume, &slider, config.snd_volume / 100.0f);
		config_set_snd_volume(&config, (int)(100 * v));
	}
}

void MENUS::render_settings(RECT main)
{
	static int settings_page = 0;
	static int tab_buttons[4] = {0};
	static const char *tabs[4] = {"Player", "Controls", "Graphics", "Sound"};

	int pressed = ui_do_page_tabs(&main, tab_buttons, tabs, 4, settings_page);
	if(pressed >= 0)
		settings_page = pressed;

	// The tabs receive main by value, so it is still whole when the notice is placed below.
	ui_margin(&main, 10.0f, &main);
	if(settings_page == 0)
		render_settings_player(main);
	else if(settings_page == 1)
		render_settings_controls(main);
	else if(settings_page == 2)
		render_settings_graphics(main);
	else
		render_settings_sound(main);

	// Drawn after the tab, over the bottom 40 of the page, and on whichever tab is open. The flag
	// is not cleared here, so the notice stays when the user changes tabs.
	if(need_restart)
	{
		RECT notice;
		ui_hsplit_b(&main, 40.0f, nullptr, &notice);
		ui_do_label(&notice, "You must restart the game for all settings to take effect.", 15.0f, -1, 220);
	}
}
