/* The demos page and the demo player bar. */
#include "menus.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>

#include <stdlib.h>

namespace
{
// Carries state through fs_listdir, which hands its callback a single user pointer. One instance
// serves both folders of a pass, so count runs on across them and is the next free row in
// menus->demos.
struct DEMOLIST_FETCH
{
	MENUS *menus;
	const char *folder;
	int count;
};
}

// First of two passes: counts the names so that demolist_populate can allocate the table in one
// go. Its name filter has to match the one in demolist_fetch_callback, or the table is sized for a
// different set of names.
static void demolist_count_callback(const char *name, int is_dir, void *user)
{
	// A leading dot covers "." and ".." as well as hidden files. is_dir is not looked at, so a
	// subfolder counts like a file.
	if(name[0] == '.')
		return;
	(*(int *)user)++;
}

static void demolist_fetch_callback(const char *name, int is_dir, void *user)
{
	DEMOLIST_FETCH *f = (DEMOLIST_FETCH *)user;
	/* a folder that grew between the two passes: the rest is dropped */
	if(name[0] == '.' || f->count >= f->menus->num_demos)
		return;
	// Taking the row raises the count, so after the pass f->count is the number of rows filled.
	MENUS::DEMO_ENTRY *e = &f->menus->demos[f->count++];
	// The path keeps the folder, because the same name can occur in both; the list shows the bare
	// name.
	str_format(e->path, sizeof(e->path), "%s/%s", f->folder, name);
	str_copy(e->name, name, sizeof(e->name));
}

void MENUS::demolist_populate()
{
	// Pointer and count are reset together before the early returns below, so an empty listing or
	// a failed allocation leaves an empty table and not a dangling one. Row pointers taken before
	// this call are dead.
	free(demos);
	demos = nullptr;
	num_demos = 0;

	char user_folder[512];
	str_format(user_folder, sizeof(user_folder), "%s/demos", client_user_directory());
	const char *folders[] = {user_folder, "demos"};

	int count = 0;
	for(const char *folder : folders)
		fs_listdir(folder, demolist_count_callback, &count);
	if(count == 0)
		return;
	demos = (DEMO_ENTRY *)calloc(count, sizeof(DEMO_ENTRY));
	if(!demos)
		return;
	// Set before the second pass because the fetch callback uses num_demos as the table's
	// capacity. Left at 0, every name would be dropped.
	num_demos = count;

	DEMOLIST_FETCH f = {this, nullptr, 0};
	for(const char *folder : folders)
	{
		f.folder = folder;
		fs_listdir(folder, demolist_fetch_callback, &f);
	}
	/* a folder that shrank between the passes leaves no empty rows */
	num_demos = f.count;
}

static void play_demo(const char *path)
{
	// Releases whatever widget holds the mouse, since the page that would release it may no longer
	// be drawn once the demo plays.
	ui_set_active_item(nullptr);
	if(client_demoplayer_play(path) != 0)
		dbg_msg("menus", "could not play demo '%s'", path);
}

void MENUS::render_demolist(RECT main)
{
	static int inited = 0;
	static int selected_item = -1;
	static int demolist_id = 0;
	static int refresh_button = 0;
	static int play_button = 0;

	// The folders are read on the first draw only; later changes on disk show up after Refresh.
	if(!inited)
	{
		demolist_populate();
		inited = 1;
	}

	ui_draw_rect(&main, color_tabbar_active, CORNER_ALL, 10.0f);
	ui_margin(&main, 10.0f, &main);

	RECT buttons, refresh, play;
	ui_hsplit_b(&main, button_height + 5.0f, &main, &buttons);
	ui_hsplit_t(&buttons, 5.0f, nullptr, &buttons);

	ui_do_listbox_start(&demolist_id, &main, 17.0f, "Demos", num_demos, selected_item);
	for(int i = 0; i < num_demos; i++)
	{
		// The row's address serves as its widget id, which is unique as long as the table stands.
		LISTBOXITEM item = ui_do_listbox_nextitem(&demos[i]);
		if(item.visible)
			ui_do_label(&item.rect, demos[i].name, item.rect.h * fontmod_height, -1, -1);
	}
	selected_item = ui_do_listbox_end();

	// The index is -1 before a choice, and demos is null when the list is empty, so it is checked
	// before it is used.
	bool valid = selected_item >= 0 && selected_item < num_demos;
	if(valid && inp_mouse_doubleclick())
	{
		play_demo(demos[selected_item].path);
		return;
	}

	// 250 is two buttons of 120 and the gap of 10 between them.
	ui_vsplit_r(&buttons, 250.0f, nullptr, &buttons);
	ui_vsplit_l(&buttons, 120.0f, &refresh, &buttons);
	ui_vsplit_l(&buttons, 10.0f, nullptr, &buttons);
	ui_vsplit_l(&buttons, 120.0f, &play, &buttons);
	if(ui_do_button(&refresh_button, "Refresh", 0, &refresh, ui_draw_menu_button, nullptr))
		demolist_populate();
	if(ui_do_button(&play_button, "Play", 0, &play, ui_draw_menu_button, nullptr))
	{
		// Checked afresh instead of using valid, because Refresh just above may have replaced the
		// table in this same frame.
		if(selected_item >= 0 && selected_item < num_demos)
			play_demo(demos[selected_item].path);
	}
}

// Steps down through 8, 4, 2, 1, 0.5 and 0.05. The comparisons are strict, so a speed exactly on a
// step moves to the next one: 2 gives 1, while 3 gives 2. The lowest step repeats.
float MENUS::demo_speed_slower(float speed)
{
	if(speed > 4.0f)
		return 4.0f;
	if(speed > 2.0f)
		return 2.0f;
	if(speed > 1.0f)
		return 1.0f;
	if(speed > 0.5f)
		return 0.5f;
	return 0.05f;
}

// Mirror of demo_speed_slower: 0.05 gives 0.5, 4 gives 8, and 8 stays 8.
float MENUS::demo_speed_faster(float speed)
{
	if(speed < 0.5f)
		return 0.5f;
	if(speed < 1.0f)
		return 1.0f;
	if(speed < 2.0f)
		return 2.0f;
	if(speed < 4.0f)
		return 4.0f;
	return 8.0f;
}

void MENUS::demo_speed_label(float speed, char *buf, int size)
{
	if(speed >= 1.0f)
		str_format(buf, size, "x%.0f", speed);
	else
		str_format(buf, size, "x%.1f", speed);
}

void MENUS::demo_time_label(const DEMOPLAYBACK_INFO *info, char *buf, int size)
{
	int pos = info->current_tick - info->first_tick;
	int total = info->last_tick - info->first_tick;
	// A current tick before the first one would otherwise print negative times.
	if(pos < 0)
		pos = 0;
	if(total < 0)
		total = 0;
	// The arithmetic takes 50 ticks a second, so 3000 a minute. Position 4600 gives 4600 / 3000 =
	// 1 and 92 % 60 = 32, shown as 1:32.
	str_format(buf, size, "%d:%02d / %d:%02d", pos / 3000, (pos / 50) % 60, total / 3000, (total / 50) % 60);
}

void MENUS::ui_draw_demoplayer_button(const void *id, const char *text, int checked, const RECT *r,
	const void *extra)
{
	// A checked button is fainter, not brighter: the pause button fades while the demo is paused,
	// the play button while it runs.
	vec4 c = checked ? vec4(1, 1, 1, 0.1f) : vec4(1, 1, 1, 0.5f);
	vec4 mul = button_color_mul(id);
	ui_draw_rect(r, vec4(c.r * mul.r, c.g * mul.g, c.b * mul.b, c.a * mul.a), CORNER_ALL, 5.0f);
	ui_do_label(r, text, 14.0f, 0, -1);
}

void MENUS::render_demoplayer(RECT main)
{
	static int seekbar_id = 0;
	static int pause_button = 0;
	static int play_button = 0;
	static int slowdown_button = 0;
	static int fastforward_button = 0;
	static int exit_button = 0;

	const DEMOPLAYBACK_INFO *info = client_demoplayer_getinfo();
	const float seekbar_height = 15.0f;
	// After the margin of 5 on both sides, 50 leaves 40: the seek bar's 15, a gap of 5 and buttons
	// of 20. 25 leaves just the 15 of the seek bar.
	float total_height = is_active() ? 50.0f : 25.0f;

	ui_hsplit_b(&main, total_height, nullptr, &main);
	ui_vsplit_l(&main, 250.0f, nullptr, &main);
	ui_vsplit_r(&main, 250.0f, &main, nullptr);
	ui_draw_rect(&main, color_tabbar_active, CORNER_TL | CORNER_TR, 10.0f);
	ui_margin(&main, 5.0f, &main);

	RECT seekbar, buttons;
	if(is_active())
	{
		ui_hsplit_t(&main, seekbar_height, &seekbar, &buttons);
		ui_hsplit_t(&buttons, 5.0f, nullptr, &buttons);
	}
	else
		seekbar = main;

	/* a demo without length has nowhere to seek to */
	int length = info->last_tick - info->first_tick;
	{
		// The cast forces a float division; in integers the result would be 0 until the very end.
		float amount = length > 0 ? (info->current_tick - info->first_tick) / (float)length : 0.0f;
		if(amount < 0.0f)
			amount = 0.0f;
		if(amount > 1.0f)
			amount = 1.0f;
		ui_draw_rect(&seekbar, vec4(0, 0, 0, 0.5f), CORNER_ALL, 5.0f);
		RECT filled = seekbar;
		// The fill starts at 10, twice the corner radius, so its rounded ends fit even at the
		// start. A bar 410 wide at half way is filled to 10 + 200 = 210.
		filled.w = 10.0f + (seekbar.w - 10.0f) * amount;
		ui_draw_rect(&filled, vec4(1, 1, 1, 0.5f), CORNER_ALL, 5.0f);

		char buf[64];
		demo_time_label(info, buf, sizeof(buf));
		ui_do_label(&seekbar, buf, seekbar.h * 0.70f, 0, -1);

		// A press over the bar makes it active, and it stays so until the button is released, even
		// if the mouse leaves the bar. The hot item is set at the end of the block, so a press is
		// matched against the hover seen earlier.
		if(ui_active_item() != &seekbar_id)
		{
			if(ui_hot_item() == &seekbar_id && ui_mouse_button(0))
				ui_set_active_item(&seekbar_id);
		}
		// Tested separately and not as an else, so the frame of the press already seeks.
		if(ui_active_item() == &seekbar_id)
		{
			if(!ui_mouse_button(0))
				ui_set_active_item(nullptr);
			else if(length > 0 && seekbar.w > 0.0f)
			{
				float fraction = (ui_mouse_x() - seekbar.x) / seekbar.w;
				// Both ends are excluded; dragging past the bar leaves the demo where it is.
				if(fraction > 0.0f && fraction < 1.0f)
				{
					/* the ticks replayed to reach the spot make no sound
					   and no effect */
					gameclient.on_reset();
					// Has to enclose just the seek: left on, it would also mute normal playback.
					gameclient.suppress_events = true;
					client_demoplayer_setpos(fraction);
					gameclient.suppress_events = false;
				}
			}
		}
		if(ui_mouse_inside(&seekbar))
			ui_set_hot_item(&seekbar_id);
	}

	// buttons was only cut out when the menu is active, so nothing below may run without it.
	if(!is_active())
		return;

	RECT button;
	ui_vsplit_l(&buttons, 20.0f, &button, &buttons);
	if(ui_do_button(&pause_button, "| |", info->paused, &button, ui_draw_demoplayer_button, nullptr))
		client_demoplayer_setpause(!info->paused);

	ui_vsplit_l(&buttons, 5.0f, nullptr, &buttons);
	ui_vsplit_l(&buttons, 20.0f, &button, &buttons);
	if(ui_do_button(&play_button, ">", !info->paused, &button, ui_draw_demoplayer_button, nullptr))
	{
		// Also returns to normal speed, which makes this button the way back from the two speed
		// buttons.
		client_demoplayer_setpause(0);
		client_demoplayer_setspeed(1.0f);
	}

	ui_vsplit_l(&buttons, 5.0f, nullptr, &buttons);
	ui_vsplit_l(&buttons, 20.0f, &button, &buttons);
	if(ui_do_button(&slowdown_button, "<<", 0, &button, ui_draw_demoplayer_button, nullptr))
		client_demoplayer_setspeed(demo_speed_slower(info->speed));

	ui_vsplit_l(&buttons, 5.0f, nullptr, &buttons);
	ui_vsplit_l(&buttons, 20.0f, &button, &buttons);
	if(ui_do_button(&fastforward_button, ">>", 0, &button, ui_draw_demoplayer_button, nullptr))
		client_demoplayer_setspeed(demo_speed_faster(info->speed));

	ui_vsplit_l(&buttons, 15.0f, nullptr, &buttons);
	{
		char buf[32];
		demo_speed_label(info->speed, buf, sizeof(buf));
		RECT label = buttons;
		ui_do_label(&label, buf, seekbar_height * 0.70f, -1, -1);
	}

	ui_vsplit_r(&buttons, 60.0f, &buttons, &button);
	if(ui_do_button(&exit_button, "Exit", 0, &button, ui_draw_demoplayer_button, nullptr))
		client_disconnect();
}
