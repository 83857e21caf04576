/* The pages of a connected client: the game page (teams, spectating,
 * disconnecting), the server info page and the call-vote page (a vote on
 * one of the server's options, or to kick a player). */
#include "menus.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/serverbrowser.h>
#include <engine/config.h>
#include <game/client/components/motd.h>
#include <game/client/components/voting.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/protocol.h>

// Draws the in-game menu pages and acts on their widgets in the same call, working from the
// current snapshot in gameclient. The team choices come from a separate function that touches no
// UI; it offers none while the local player or the game object is absent, which is what lets the
// game page use the game pointer in its loop. The vote page keeps its choice in two members: the
// list of the open tab writes them, and the vote button, handled after the list, reads them, so a
// click on a row counts in the same frame.
int MENUS::game_page_buttons(const NETOBJ_PLAYER_INFO *local, const NETOBJ_GAME *game, int *teams, int max)
{
	int n = 0;
	if(!local || !game)
		return 0;
	if(local->team != TEAM_SPECTATORS && n < max)
		teams[n++] = TEAM_SPECTATORS;
	// With teams, the sides the player is not on are offered: a red player gets spectate and blue.
	// Without teams TEAM_RED stands for simply playing, so a spectator gets that one entry.
	if(game->flags & GAMEFLAG_TEAMS)
	{
		if(local->team != TEAM_RED && n < max)
			teams[n++] = TEAM_RED;
		if(local->team != TEAM_BLUE && n < max)
			teams[n++] = TEAM_BLUE;
	}
	else if(local->team != TEAM_RED && n < max)
		teams[n++] = TEAM_RED;
	return n;
}

void MENUS::render_game(RECT main)
{
	static int disconnect_button = 0;
	static int team_buttons[4] = {0};

	RECT bar, button;
	ui_hsplit_t(&main, 45.0f, &bar, &main);
	ui_draw_rect(&bar, color_tabbar_active, CORNER_ALL, 10.0f);
	ui_hsplit_t(&bar, 10.0f, nullptr, &bar);
	ui_hsplit_t(&bar, 25.0f, &bar, nullptr);
	ui_vmargin(&bar, 10.0f, &bar);

	ui_vsplit_r(&bar, 120.0f, &bar, &button);
	if(ui_do_button(&disconnect_button, "Disconnect", 0, &button, ui_draw_menu_button, nullptr))
	{
		client_disconnect();
		// The rest of the page is about the game just left, so nothing more is drawn or handled in
		// this frame.
		return;
	}

	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	int teams[3];
	int n = game_page_buttons(gameclient.snap.local_info, game, teams, 3);
	// game can be null here, but then n is 0 and the body, which reads game->flags, does not run.
	for(int i = 0; i < n; i++)
	{
		const char *text = "Spectate";
		if(teams[i] == TEAM_RED)
			text = (game->flags & GAMEFLAG_TEAMS) ? "Join Red" : "Join Game";
		else if(teams[i] == TEAM_BLUE)
			text = "Join Blue";
		ui_vsplit_l(&bar, 10.0f, nullptr, &bar);
		ui_vsplit_l(&bar, 120.0f, &button, &bar);
		// The id goes by team and not by position, so a button keeps its identity when the row of
		// choices changes. Adding 1 lets a team number of -1 index the array.
		if(ui_do_button(&team_buttons[teams[i] + 1], text, 0, &button, ui_draw_menu_button, nullptr))
		{
			gameclient.send_switch_team(teams[i]);
			set_active(false);
		}
	}
}

void MENUS::serverinfo_text(const SERVER_INFO *info, int latency, char *buf, int size)
{
	// The address comes from the configuration and the ping from the caller; the remaining values
	// come from info. The lowest bit of flags marks a password.
	str_format(buf, size, "%s\n\nAddress: %s\nPing: %d\nVersion: %s\nPassword: %s\n", info->name,
		config.ui_server_address, latency, info->version, (info->flags & 1) ? "Yes" : "No");
}

/* a box of the server info page: its title and where its body goes */
static RECT info_box(RECT box, const char *title, float wrap)
{
	// box is a copy, so the caller's rectangle keeps its full size; render_serverinfo relies on
	// that when it places the favorite check box.
	ui_draw_rect(&box, vec4(1, 1, 1, 0.25f), CORNER_ALL, 10.0f);
	ui_margin(&box, 5.0f, &box);
	RECT t = box;
	t.x += 5.0f;
	ui_do_label(&t, title, 32.0f, -1, (int)wrap);
	RECT body = t;
	// 37 is the title's text size of 32 and a gap of 5; the height shrinks by the same amount so
	// that the bottom edge stays put.
	body.y += 37.0f;
	body.h -= 37.0f;
	return body;
}

void MENUS::render_serverinfo(RECT main)
{
	static int add_fav_button = 0;

	SERVER_INFO info;
	client_serverinfo(&info);
	const NETOBJ_PLAYER_INFO *local = gameclient.snap.local_info;
	// The ping is read from the local player, so without one the page stays blank.
	if(!local)
		return;

	ui_draw_rect(&main, color_tabbar_active, CORNER_ALL, 10.0f);
	ui_margin(&main, 10.0f, &main);

	RECT upper, motd, server, gameinfo;
	// Half less 5, followed by a gap of 10, makes equal halves: a height of 410 gives 200, 10 and
	// 200.
	ui_hsplit_t(&main, main.h / 2 - 5.0f, &upper, &motd);
	ui_hsplit_t(&motd, 10.0f, nullptr, &motd);
	ui_vsplit_l(&upper, upper.w / 2 - 5.0f, &server, &gameinfo);
	ui_vsplit_l(&gameinfo, 10.0f, nullptr, &gameinfo);

	{
		RECT body = info_box(server, "Server info", 250.0f);
		char buf[1024];
		serverinfo_text(&info, local->latency, buf, sizeof(buf));
		ui_do_label(&body, buf, 20.0f, -1, 250);

		// Measured from the whole box again, not from body, to sit in its lowest 20.
		RECT fav = server;
		ui_margin(&fav, 5.0f, &fav);
		ui_hsplit_b(&fav, 20.0f, nullptr, &fav);
		// Asked anew on each draw, so the box follows the favorites list itself and needs no copy
		// of the state here. The same answer decides between adding and removing.
		int is_fav = client_serverbrowse_isfavorite(&info.address);
		if(ui_do_button(&add_fav_button, "Favorite", is_fav, &fav, ui_draw_checkbox, nullptr))
		{
			if(is_fav)
				client_serverbrowse_removefavorite(&info.address);
			else
				client_serverbrowse_addfavorite(&info.address);
		}
	}

	{
		RECT body = info_box(gameinfo, "Game info", 250.0f);
		const NETOBJ_GAME *game = gameclient.snap.gameobj;
		/* without a game object the limits are unknown, shown as 0 */
		char buf[1024];
		str_format(buf, sizeof(buf), "\n\nGametype: %s\nMap: %s\nScore limit: %d\nTime limit: %d\n\nPlayers: %d/%d\n",
			info.gametype, info.map, game ? game->score_limit : 0, game ? game->time_limit : 0,
			gameclient.snap.num_players, info.max_players);
		ui_do_label(&body, buf, 20.0f, -1, 250);
	}

	RECT body = info_box(motd, "MOTD", -1.0f);
	// This box spans the page, so its text wraps at the box's own width and not at the 250 of the
	// two upper boxes.
	if(gameclient.motd)
		ui_do_label(&body, gameclient.motd->text, 16.0f, -1, (int)body.w);
}

const char *MENUS::format_command(const char *command) { return command; }

void MENUS::render_servercontrol_server(RECT main)
{
	static int votelist = 0;
	// The listbox wants the number of rows before the first one, hence a separate walk over the
	// linked list.
	int num_options = 0;
	for(VOTING::VOTE_OPTION *o = gameclient.voting->first; o; o = o->next)
		num_options++;

	ui_do_listbox_start(&votelist, &main, 24.0f, "Options", num_options, callvote_selected_option);
	for(VOTING::VOTE_OPTION *o = gameclient.voting->first; o; o = o->next)
	{
		LISTBOXITEM item = ui_do_listbox_nextitem(o);
		if(item.visible)
			ui_do_label(&item.rect, format_command(o->command), 16.0f, -1, -1);
	}
	// The choice is a position in the order of this walk, and is passed to callvote_option as
	// such.
	callvote_selected_option = ui_do_listbox_end();
}

void MENUS::render_servercontrol_kick(RECT main)
{
	static int player_buttons[MAX_CLIENTS] = {0};

	RECT header, footer;
	ui_hsplit_t(&main, 20.0f, &header, &main);
	ui_draw_rect(&header, vec4(1, 1, 1, 0.25f), CORNER_TL | CORNER_TR, 5.0f);
	ui_do_label(&header, "Players", 18.0f, 0, -1);
	ui_hsplit_b(&main, 20.0f, &main, &footer);
	ui_draw_rect(&footer, vec4(1, 1, 1, 0.25f), CORNER_BL | CORNER_BR, 5.0f);
	ui_draw_rect(&main, vec4(0, 0, 0, 0.15f), 0, 0);

	for(int id = 0; id < MAX_CLIENTS; id++)
	{
		// Unused slots take no row, yet button ids and the choice go by client id. The highlight
		// therefore stays on the same slot when rows above it vanish.
		if(!gameclient.snap.player_infos[id])
			continue;
		RECT row, icon, name;
		ui_hsplit_t(&main, button_height, &row, &main);
		// Drawn with an empty label and before the face and name, which go on top of the row's
		// background.
		if(ui_do_button(&player_buttons[id], "", callvote_selected_player == id, &row, ui_draw_list_row, nullptr))
			callvote_selected_player = id;

		ui_vsplit_l(&row, row.h, &icon, &name);
		// A copy, so that fitting the size to the row leaves the client's own render info alone.
		MOX_RENDER_INFO info = gameclient.clients[id].render_info;
		info.size = row.h;
		render_mox(ANIMSTATE::get_idle(), &info, EMOTE_NORMAL, vec2(1, 0),
			vec2(icon.x + icon.w / 2, icon.y + icon.h / 2));
		ui_do_label(&name, gameclient.clients[id].name, 18.0f, -1, -1);
	}
}

void MENUS::render_servercontrol(RECT main)
{
	static int control_page = 0;
	static int tab_buttons[2] = {0};
	static int callvote_button = 0;
	static const char *tabs[2] = {"Options", "Kick"};

	int pressed = ui_do_page_tabs(&main, tab_buttons, tabs, 2, control_page);
	if(pressed >= 0)
	{
		// Pressing a tab drops both choices, so a vote cannot use one made before the switch.
		control_page = pressed;
		callvote_selected_option = -1;
		callvote_selected_player = -1;
	}

	RECT bottom;
	ui_margin(&main, 10.0f, &main);
	// The strip is cut off before the list takes the rest. Its extra 10 goes to the margins of 5,
	// which leaves exactly button_height.
	ui_hsplit_b(&main, 10.0f + button_height, &main, &bottom);
	ui_hmargin(&bottom, 5.0f, &bottom);

	if(control_page == 0)
		render_servercontrol_server(main);
	else
		render_servercontrol_kick(main);

	RECT button;
	ui_vsplit_r(&bottom, 120.0f, &bottom, &button);
	if(ui_do_button(&callvote_button, "Call vote", 0, &button, ui_draw_menu_button, nullptr))
	{
		// The chosen player may have left since the click, so a kick needs both a valid id and a
		// player in the snapshot. The id is checked first because it indexes player_infos.
		if(control_page == 0)
			gameclient.voting->callvote_option(callvote_selected_option);
		else if(client_id_valid(callvote_selected_player) &&
			gameclient.snap.player_infos[callvote_selected_player])
		{
			gameclient.voting->callvote_kick(callvote_selected_player);
			set_active(false);
		}
	}
}
