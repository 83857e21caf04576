/* The server browser page: the sortable list with its icons and quick
 * search, the filter and details panels, the status line and the connect
 * area. It reads and drives the server browser of the client engine and
 * keeps its choices in the b_ and ui_ settings. */
#include "menus.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/client/serverbrowser.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/render.h>
#include <game/content.h>
#include <game/protocol.h>

#include <string.h>

namespace {

// These pick what a cell shows in the row loop's switch; spacers match no case there and stay
// blank.
enum
{
	COL_FLAG_LOCK = 0,
	COL_FLAG_PURE,
	COL_FLAG_FAV,
	COL_NAME,
	COL_GAMETYPE,
	COL_MAP,
	COL_PLAYERS,
	COL_PING,
	COL_SPACER = -1,
};

// The fixed fields describe a column, while rect and spacer are worked out anew each frame from
// the width of the list. The rows then take their cells from rect, which keeps them in line with
// the headers.
struct COLUMN
{
	int id;
	int sort; /* the b_sort value it selects, -1 none */
	const char *caption;
	int direction; /* -1 from the left, 1 from the right, 0 the rest */
	float width;
	RECT rect;
	RECT spacer;
};

/* a header's id is its own record: the blank captions stay apart */
COLUMN columns[] = {
	{COL_SPACER, -1, " ", -1, 2.0f, {}, {}},
	{COL_FLAG_LOCK, -1, " ", -1, 14.0f, {}, {}},
	{COL_FLAG_PURE, -1, " ", -1, 14.0f, {}, {}},
	{COL_FLAG_FAV, -1, " ", -1, 14.0f, {}, {}},
	{COL_NAME, BROWSESORT_NAME, "Name", 0, 300.0f, {}, {}},
	{COL_GAMETYPE, BROWSESORT_GAMETYPE, "Type", 1, 50.0f, {}, {}},
	{COL_MAP, BROWSESORT_MAP, "Map", 1, 100.0f, {}, {}},
	{COL_PLAYERS, BROWSESORT_NUMPLAYERS, "Players", 1, 60.0f, {}, {}},
	{COL_SPACER, -1, " ", 1, 10.0f, {}, {}},
	{COL_PING, BROWSESORT_PING, "Ping", 1, 40.0f, {}, {}},
};
const int num_columns = sizeof(columns) / sizeof(columns[0]);

const vec4 highlight_color(0.4f, 0.4f, 1.0f, 1.0f);

bool standard_gametype(const char *gametype)
{
	// The whole string must match, so a name that merely contains one of these, such as "TDM+",
	// counts as non-standard.
	return str_comp(gametype, "DM") == 0 || str_comp(gametype, "TDM") == 0 || str_comp(gametype, "CTF") == 0;
}

/* text through a cursor with the first case-insensitive match of the
   quick search in the highlight colour */
void text_highlighted(TEXT_CURSOR *cursor, const char *text, bool highlight)
{
	// No highlight asked for, an empty search or no match all end in a null pointer, and the text
	// is then drawn in one piece.
	const char *match = highlight && config.b_filter_string[0] ? str_find_nocase(text, config.b_filter_string) : nullptr;
	if(!match)
	{
		gfx_text_ex(cursor, text, -1);
		return;
	}
	int len = str_length(config.b_filter_string);
	// The three pieces share one cursor, so each continues where the last one ended. Searching
	// "ar" in "Big Arena" gives "Big ", then "Ar" in colour, then "ena".
	gfx_text_ex(cursor, text, (int)(match - text));
	gfx_text_color(highlight_color.r, highlight_color.g, highlight_color.b, highlight_color.a);
	gfx_text_ex(cursor, match, len);
	// White has to come back before the rest is drawn, or the highlight would run on into this
	// text and later ones.
	gfx_text_color(1, 1, 1, 1);
	gfx_text_ex(cursor, match + len, -1);
}

int browse_type()
{
	// Pages without a list of their own kind fall through to the Internet type.
	if(config.ui_page == PAGE_LAN)
		return BROWSETYPE_LAN;
	if(config.ui_page == PAGE_FAVORITES)
		return BROWSETYPE_FAVORITES;
	return BROWSETYPE_INTERNET;
}

} // namespace

void MENUS::render_serverbrowser_serverlist(RECT r)
{
	RECT headers, view = r, status;

	ui_hsplit_t(&view, listheader_height, &headers, &view);
	ui_draw_rect(&headers, vec4(1, 1, 1, 0.25f), CORNER_TL | CORNER_TR, 5.0f);
	ui_vsplit_r(&headers, 20, &headers, nullptr);

	// Columns from the left are cut off the header bar one after the other, and the next loop cuts
	// those from the right. It runs backwards so that the last entry, the ping, lands at the far
	// edge. The name column then gets what remains, so its width in the table isn't used.
	for(int i = 0; i < num_columns; i++)
		if(columns[i].direction == -1)
		{
			ui_vsplit_l(&headers, columns[i].width, &columns[i].rect, &headers);
			if(i + 1 < num_columns)
				ui_vsplit_l(&headers, 2, &columns[i].spacer, &headers);
		}
	for(int i = num_columns - 1; i >= 0; i--)
		if(columns[i].direction == 1)
		{
			ui_vsplit_r(&headers, columns[i].width, &headers, &columns[i].rect);
			ui_vsplit_r(&headers, 2, &headers, &columns[i].spacer);
		}
	for(int i = 0; i < num_columns; i++)
		if(columns[i].direction == 0)
			columns[i].rect = headers;

	for(int i = 0; i < num_columns; i++)
	{
		COLUMN &col = columns[i];
		// The button call comes before the sort test, so headers that can't sort are drawn as
		// well.
		if(ui_do_button(&col, col.caption, config.b_sort == col.sort, &col.rect, ui_draw_grid_header, nullptr) &&
			col.sort != -1)
		{
			// A second click on the current column flips the order between 0 and 1; another column
			// starts at 0. The order has to be settled before b_sort is overwritten, since the
			// test needs the old column.
			if(config.b_sort == col.sort)
				config.b_sort_order ^= 1;
			else
				config.b_sort_order = 0;
			config.b_sort = col.sort;
			client_serverbrowse_sort();
		}
	}

	ui_hsplit_b(&view, 28, &view, &status);
	ui_draw_rect(&view, vec4(0, 0, 0, 0.15f), 0, 0);

	RECT scroll;
	ui_vsplit_r(&view, 15, &view, &scroll);
	ui_hmargin(&scroll, 5, &scroll);

	int num_servers = client_serverbrowse_sorted_num();

	RECT message = view;
	message.y += view.h / 3;
	// The order of the tests matters: while the masters are being asked an empty list means
	// nothing yet, and an empty list must be told apart from one that the filters have emptied.
	if(client_serverbrowse_refreshingmasters())
		ui_do_label(&message, "Refreshing master servers", 16, 0, -1);
	else if(client_serverbrowse_num() == 0)
		ui_do_label(&message, "No servers found", 16, 0, -1);
	else if(num_servers == 0)
		ui_do_label(&message, "No servers match your filter criteria", 16, 0, -1);

	static float scrollvalue = 0;
	// The header is as high as a row, 17 units, so its height serves as the row height here. A
	// view of 340 holds 20 rows.
	int rows_fit = headers.h > 0 ? (int)(view.h / headers.h) : 0;
	// The extra 10 lets the list scroll past its end: 50 servers with 20 rows in view give 40
	// steps. A result below 1 becomes 0, which turns scrolling off and also keeps the divisions
	// below from dividing by zero.
	int scroll_num = num_servers - rows_fit + 10;
	if(scroll_num < 1)
		scroll_num = 0;
	if(scroll_num > 0)
	{
		// The scroll value runs from 0 to 1 over scroll_num rows, so 1 / scroll_num moves the list
		// by exactly one row.
		if(inp_key_presses(KEY_MOUSE_WHEEL_UP))
			scrollvalue -= 1.0f / scroll_num;
		if(inp_key_presses(KEY_MOUSE_WHEEL_DOWN))
			scrollvalue += 1.0f / scroll_num;
		scrollvalue = clamp(scrollvalue, 0.0f, 1.0f);
	}
	scrollvalue = ui_do_scrollbar_v(&scrollvalue, &scroll, scrollvalue);

	ui_clip_enable(&view);
	// The unshifted area is kept, because the rows are tested against it to see which of them
	// show.
	RECT original_view = view;
	// The rows are laid out from a start moved up by the scrolled distance: halfway through 40
	// steps that is 20 rows, or 340 units.
	view.y -= scrollvalue * scroll_num * headers.h;

	selected_server = -1;
	int num_players = 0;
	// Counted in a loop of its own, since the row loop can stop early and would miss players on
	// servers further down.
	for(int i = 0; i < num_servers; i++)
		num_players += client_serverbrowse_sorted_get(i)->num_players;

	int clicked = -1;
	for(int i = 0; i < num_servers; i++)
	{
		SERVER_INFO *item = client_serverbrowse_sorted_get(i);
		RECT row;
		ui_hsplit_t(&view, 17, &row, &view);

		// The selection is kept as an address and not as an index, so it follows its server when
		// the list is sorted anew. An address typed into the host box selects the matching row as
		// well.
		bool selected = str_comp(item->address_text, config.ui_server_address) == 0;
		if(selected)
		{
			selected_server = i;
			RECT sr;
			ui_margin(&row, 1.5f, &sr);
			ui_draw_rect(&sr, vec4(1, 1, 1, 0.5f), CORNER_ALL, 4.0f);
		}

		/* only what shows of the row takes clicks */
		float top = original_view.y, bottom = original_view.y + original_view.h;
		if(row.y + row.h > top && row.y < bottom)
		{
			RECT hit = row;
			// With the view's top at 100, a row from 95 to 112 is left with a hit area from 100 to
			// 112. Without this, the hidden part of a row would take clicks meant for the headers
			// or the status bar.
			if(hit.y < top)
			{
				hit.h -= top - hit.y;
				hit.y = top;
			}
			if(hit.y + hit.h > bottom)
				hit.h = bottom - hit.y;
			// The record's address is the id, and no draw function is given: the button only
			// catches clicks, and the cells are drawn below.
			if(ui_do_button(item, "", selected, &hit, nullptr, nullptr))
				clicked = i;
		}
		// Rows run downwards, so once one starts below the view the later ones do too, and a long
		// list costs little. While a widget is held the loop goes on through the rest.
		if(row.y > bottom && !ui_active_item())
			break;

		for(int c = 0; c < num_columns; c++)
		{
			const COLUMN &col = columns[c];
			// Across, the cell follows its column header; down, it follows the row.
			RECT cell = {col.rect.x, row.y, col.rect.w, row.h};
			char buf[64];
			switch(col.id)
			{
			case COL_FLAG_LOCK:
				if(item->flags & SERVER_FLAG_PASSWORD)
					ui_draw_browse_icon(SPRITE_BROWSE_LOCK, &cell);
				break;
			case COL_FLAG_PURE:
				if(!standard_gametype(item->gametype))
					ui_draw_browse_icon(SPRITE_BROWSE_UNPURE, &cell);
				break;
			case COL_FLAG_FAV:
				if(item->favorite)
					ui_draw_browse_icon(SPRITE_BROWSE_HEART, &cell);
				break;
			case COL_NAME:
			{
				TEXT_CURSOR cursor;
				// The text ends at the cell's width, so a long server name doesn't run into the
				// next column.
				gfx_text_set_cursor(&cursor, cell.x, cell.y, 12.0f * ui_scale(), TEXTFLAG_RENDER | TEXTFLAG_STOP_AT_END);
				cursor.line_width = cell.w;
				text_highlighted(&cursor, item->name, (item->quicksearch_hit & BROWSEQUICK_SERVERNAME) != 0);
				break;
			}
			case COL_GAMETYPE:
				ui_do_label(&cell, item->gametype, 12.0f, 0, -1);
				break;
			case COL_MAP:
				ui_do_label(&cell, item->map, 12.0f, -1, -1);
				break;
			case COL_PLAYERS:
				str_format(buf, sizeof(buf), "%i/%i", item->num_players, item->max_players);
				// The search can also hit a player's name, which has no column here, so the player
				// count is coloured to show why the server is listed.
				if(config.b_filter_string[0] && (item->quicksearch_hit & BROWSEQUICK_PLAYERNAME))
					gfx_text_color(highlight_color.r, highlight_color.g, highlight_color.b, highlight_color.a);
				ui_do_label(&cell, buf, 12.0f, 1, -1);
				gfx_text_color(1, 1, 1, 1);
				break;
			case COL_PING:
				str_format(buf, sizeof(buf), "%i", item->latency);
				ui_do_label(&cell, buf, 12.0f, 1, -1);
				break;
			default:
				break;
			}
		}
	}

	ui_clip_disable();

	// The click is acted on after the loop, so that the rows were all compared with the same
	// address and no two of them were drawn as selected. A double click connects as well.
	if(clicked >= 0)
	{
		SERVER_INFO *item = client_serverbrowse_sorted_get(clicked);
		str_copy(config.ui_server_address, item->address_text, sizeof(config.ui_server_address));
		if(inp_mouse_doubleclick())
			client_connect(config.ui_server_address);
	}

	/* status bar: quick search and the counts */
	RECT quicksearch, button;
	ui_draw_rect(&status, vec4(1, 1, 1, 0.25f), CORNER_BL | CORNER_BR, 5.0f);
	ui_margin(&status, 5, &status);
	ui_vsplit_l(&status, 250, &quicksearch, &status);
	const char *label = "Quick search: ";
	ui_do_label(&quicksearch, label, 14, -1, -1);
	// The label's width is measured so that the edit box starts right behind it. The box takes 135
	// units, and what is left of the 250 becomes the clear button.
	ui_vsplit_l(&quicksearch, gfx_text_width(nullptr, 14, label, -1), nullptr, &quicksearch);
	ui_vsplit_l(&quicksearch, 135, &button, &quicksearch);
	// The box edits the setting in place and returns 1 on a change; the list is then worked out
	// again with the new search text.
	if(ui_do_edit_box(&config.b_filter_string, &button, config.b_filter_string, sizeof(config.b_filter_string), 14))
		client_serverbrowse_sort();
	static int clear_button;
	if(ui_do_button(&clear_button, "x", 0, &quicksearch, ui_draw_menu_button, nullptr))
	{
		config.b_filter_string[0] = 0;
		client_serverbrowse_sort();
	}

	char buf[128];
	// The first number counts the servers that pass the filters, the second the known ones; the
	// players are those on the listed servers.
	str_format(buf, sizeof(buf), "%d of %d servers, %d players", num_servers, client_serverbrowse_num(), num_players);
	ui_vsplit_r(&status, gfx_text_width(nullptr, 14, buf, -1), &status, &button);
	ui_do_label(&button, buf, 14, -1, -1);
}

void MENUS::render_serverbrowser_filters(RECT r)
{
	RECT view, button;
	ui_margin(&r, 5, &view);

	// Each row ties a caption to its setting. The setting's address doubles as the checkbox's id,
	// so a new filter needs just one more entry.
	struct CHECK
	{
		const char *label;
		int *value;
	} checks[] = {
		{"Has people playing", &config.b_filter_empty},
		{"Server not full", &config.b_filter_full},
		{"No password", &config.b_filter_pw},
		{"Compatible Version", &config.b_filter_compatversion},
		{"Standard gametype", &config.b_filter_pure},
		{"Standard map", &config.b_filter_pure_map},
	};
	// Changes are gathered from the whole panel, so the list is sorted at most once a frame from
	// here.
	bool changed = false;
	for(const CHECK &c : checks)
	{
		ui_hsplit_t(&view, 20, &button, &view);
		if(ui_do_button(c.value, c.label, *c.value, &button, ui_draw_checkbox, nullptr))
		{
			*c.value ^= 1;
			changed = true;
		}
	}

	ui_hsplit_t(&view, 20, &button, &view);
	ui_do_label(&button, "Game types: ", 14, -1, -1);
	ui_vsplit_l(&button, 95, nullptr, &button);
	ui_margin(&button, 1, &button);
	if(ui_do_edit_box(&config.b_filter_gametype, &button, config.b_filter_gametype, sizeof(config.b_filter_gametype),
		   14))
		changed = true;

	{
		ui_hsplit_t(&view, 20, &button, &view);
		RECT editbox;
		ui_vsplit_l(&button, 40, &editbox, &button);
		ui_vsplit_l(&button, 5, nullptr, &button);
		static char ping[8];
		// The text is written anew from the number each frame, so what the player types lasts only
		// by way of b_filter_ping: "1500" is stored as 999 and shows as 999 in the next frame.
		// Three digits and the terminator fit into the 8 bytes.
		str_format(ping, sizeof(ping), "%d", config.b_filter_ping);
		if(ui_do_edit_box(&config.b_filter_ping, &editbox, ping, sizeof(ping), 14))
		{
			config.b_filter_ping = clamp(str_toint(ping), 0, 999);
			changed = true;
		}
		ui_do_label(&button, "Maximum ping", 14, -1, -1);
	}

	static int reset_button;
	ui_hsplit_b(&view, button_height, &view, &button);
	if(ui_do_button(&reset_button, "Reset Filter", 0, &button, ui_draw_menu_button, nullptr))
	{
		// A reset doesn't clear everything: the version and game type filters are switched on, and
		// the ping goes to 999, the highest value the box accepts. The quick search text is
		// emptied too, though its box is in the status bar.
		config.b_filter_full = 0;
		config.b_filter_empty = 0;
		config.b_filter_pw = 0;
		config.b_filter_ping = 999;
		config.b_filter_gametype[0] = 0;
		config.b_filter_string[0] = 0;
		config.b_filter_compatversion = 1;
		config.b_filter_pure = 1;
		changed = true;
	}
	if(changed)
		client_serverbrowse_sort();
}

/* a heading in its bar over a body; returns the body, inset */
static RECT detail_box(RECT box, const char *heading)
{
	RECT header;
	ui_hsplit_t(&box, 20, &header, &box);
	ui_draw_rect(&header, vec4(1, 1, 1, 0.25f), CORNER_TL | CORNER_TR, 4.0f);
	ui_draw_rect(&box, vec4(0, 0, 0, 0.15f), CORNER_BL | CORNER_BR, 4.0f);
	ui_vsplit_l(&header, 8, nullptr, &header);
	ui_do_label(&header, heading, 14, -1, -1);
	// 5 here and 3 from the margin put the body 8 units in on the left, in line with the heading
	// above.
	ui_vsplit_l(&box, 5, nullptr, &box);
	ui_margin(&box, 3, &box);
	return box;
}

void MENUS::render_serverbrowser_serverdetail(RECT r)
{
	RECT details, scoreboard;
	ui_hsplit_t(&r, 140, &details, &scoreboard);
	ui_hsplit_b(&details, 10, &details, nullptr);

	// The index was set by the list earlier in the same frame, so the list has to be drawn first.
	// At -1 there is no server, and both boxes keep their headings over empty bodies.
	const SERVER_INFO *server = selected_server >= 0 ? client_serverbrowse_sorted_get(selected_server) : nullptr;

	details = detail_box(details, "Server Details: ");
	if(server)
	{
		RECT fav, left, right, row;
		ui_hsplit_b(&details, 20, &details, &fav);
		static int fav_button;
		if(ui_do_button(&fav_button, "Favorite", server->favorite, &fav, ui_draw_checkbox, nullptr))
		{
			// The button doesn't change the flag itself: the browser is asked to add or remove the
			// address, and the checkbox shows what the record then says.
			if(server->favorite)
				client_serverbrowse_removefavorite(&server->address);
			else
				client_serverbrowse_addfavorite(&server->address);
		}

		ui_vsplit_l(&details, 5, nullptr, &details);
		ui_vsplit_l(&details, 80, &left, &right);
		// The labels and the values below are two arrays drawn in two columns with equal 15-unit
		// rows, so their entries must stay in the same order.
		const char *labels[] = {"Version:", "Game Type:", "Progression:", "Ping:"};
		for(const char *label : labels)
		{
			ui_hsplit_t(&left, 15, &row, &left);
			ui_do_label(&row, label, 12, -1, -1);
		}

		char progression[16], ping[16];
		// A negative progression means that there is none to show. Otherwise 75 becomes "75%", as
		// %% prints a single percent sign.
		if(server->progression < 0)
			str_copy(progression, "N/A", sizeof(progression));
		else
			str_format(progression, sizeof(progression), "%d%%", server->progression);
		str_format(ping, sizeof(ping), "%d", server->latency);
		const char *values[] = {server->version, server->gametype, progression, ping};
		for(const char *value : values)
		{
			ui_hsplit_t(&right, 15, &row, &right);
			ui_do_label(&row, value, 12, -1, -1);
		}
	}

	scoreboard = detail_box(scoreboard, "Scoreboard: ");
	if(server)
	{
		// The count is held to the size of the players array before it serves as a loop limit, so
		// a larger or negative number can't index outside it.
		int n = clamp(server->num_players, 0, (int)SERVER_INFO_MAX_PLAYERS);
		for(int i = 0; i < n; i++)
		{
			RECT row, name;
			ui_hsplit_t(&scoreboard, 16, &row, &scoreboard);
			char score[16];
			str_format(score, sizeof(score), "%d", server->players[i].score);
			ui_do_label(&row, score, 12, -1, -1);
			ui_vsplit_l(&row, 25, nullptr, &name);
			TEXT_CURSOR cursor;
			gfx_text_set_cursor(&cursor, name.x, name.y, 12, TEXTFLAG_RENDER | TEXTFLAG_STOP_AT_END);
			cursor.line_width = name.w;
			// No hit flag is checked here: text_highlighted looks for the match itself and draws a
			// name without one in plain white.
			text_highlighted(&cursor, server->players[i].name, true);
		}
	}
}

void MENUS::render_serverbrowser(RECT r)
{
	RECT main, toolbox, status, connect, button;
	ui_draw_rect(&r, color_tabbar_active, CORNER_ALL, 10.0f);
	ui_margin(&r, 10, &r);

	// The side column takes 200 units at the right and gives its lowest 80 to the connect area;
	// the status line is cut from beneath the list.
	ui_vsplit_r(&r, 200, &main, &toolbox);
	ui_hsplit_b(&toolbox, 80, &toolbox, &connect);
	ui_hsplit_b(&main, button_height + 5, &main, &status);

	// Comes before the side panel because it sets selected_server, which the details read.
	render_serverbrowser_serverlist(main);

	/* side panel: the two tabs, then filters or details */
	{
		RECT tabbar, filter_tab, info_tab;
		ui_vsplit_l(&toolbox, 5, nullptr, &toolbox);
		ui_hsplit_t(&toolbox, 22, &tabbar, &toolbox);
		ui_vsplit_mid(&tabbar, &filter_tab, &info_tab);
		ui_vsplit_r(&filter_tab, 5, &filter_tab, nullptr);
		ui_vsplit_l(&info_tab, 5, nullptr, &info_tab);
		static int filter_button, info_button;
		if(ui_do_button(&filter_button, "Filter", config.ui_toolbox_page == 0, &filter_tab, ui_draw_menu_tab_button,
			   nullptr))
			config.ui_toolbox_page = 0;
		if(ui_do_button(&info_button, "Info", config.ui_toolbox_page == 1, &info_tab, ui_draw_menu_tab_button,
			   nullptr))
			config.ui_toolbox_page = 1;
		ui_draw_rect(&toolbox, vec4(0, 0, 0, 0.15f), 0, 0);
		ui_hsplit_t(&toolbox, 5, nullptr, &toolbox);
		// Tested after the tabs, so a click switches the panel in the same frame. A stored value
		// other than 0 shows the details, though neither tab is lit unless it is 1.
		if(config.ui_toolbox_page == 0)
			render_serverbrowser_filters(toolbox);
		else
			render_serverbrowser_serverdetail(toolbox);
	}

	/* status line */
	{
		ui_hsplit_t(&status, 5, nullptr, &status);
		ui_vsplit_r(&status, 100, &status, &button);
		ui_vmargin(&button, 2, &button);
		static int refresh_button;
		// Asks again for the kind of list that the open page shows, so one button serves the three
		// browser pages.
		if(ui_do_button(&refresh_button, "Refresh", 0, &button, ui_draw_menu_button, nullptr))
			client_serverbrowse_refresh(browse_type());

		char buf[256];
		// "0" stands for no newer version to announce. Otherwise the notice takes the first line,
		// and the current version moves down by 16 to make room.
		if(str_comp(client_latestversion(), "0") != 0)
		{
			str_format(buf, sizeof(buf), "Pellumbra %s is out! Download it from the Pellumbra releases page.\n",
				client_latestversion());
			ui_do_label(&status, buf, 14, -1, -1);
			status.y += 16;
		}
		str_format(buf, sizeof(buf), "Current version: %s", GAME_VERSION);
		ui_do_label(&status, buf, 14, -1, -1);
	}

	/* connect area */
	{
		ui_vmargin(&connect, 5, &connect);
		// This area is built from the bottom up: the button first, then the address box, and the
		// label above it last.
		ui_hsplit_b(&connect, button_height, &connect, &button);
		ui_vsplit_r(&button, 120, nullptr, &button);
		ui_vmargin(&button, 2, &button);
		static int connect_button;
		// Enter does the same as the button. A row click copies its address into this setting, so
		// a picked server and a typed address connect the same way.
		if(ui_do_button(&connect_button, "Connect", 0, &button, ui_draw_menu_button, nullptr) || enter_pressed)
		{
			client_connect(config.ui_server_address);
			enter_pressed = false;
		}
		ui_hsplit_b(&connect, 5, &connect, nullptr);
		ui_hsplit_b(&connect, 20, &connect, &button);
		ui_do_edit_box(&config.ui_server_address, &button, config.ui_server_address, sizeof(config.ui_server_address),
			14);
		ui_hsplit_b(&connect, 20, &connect, &button);
		ui_do_label(&button, "Host address:", 14, -1, -1);
	}
}
