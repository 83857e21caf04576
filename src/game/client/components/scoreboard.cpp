/*
 * Decides each frame whether the score overlay is visible and lays it out in a space 1200 units
 * high. A console command sets active, is_shown combines that with the player's and the game's
 * state, and on_render picks one or two score boxes with the goals and spectators below. Rows are
 * read afresh from the current snapshot by players_in, which team_players sorts for the score
 * boxes; nothing is cached between frames.
 */
#include "scoreboard.h"

#include "motd.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <engine/console.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/content.h>

static void con_key_scoreboard(CONSOLE_ARGS *result, void *user_data)
{
	((SCOREBOARD *)user_data)->active = console_arg_int(result, 0) != 0;
}

void SCOREBOARD::on_console_init()
{
	// Static, so the address given to console_register stays valid after the return. The
	// initializer runs once and therefore holds the object of the first call.
	static CONSOLE_COMMAND command = {
		"+scoreboard", "", CFGFLAG_CLIENT, con_key_scoreboard, this, "Show scoreboard", nullptr};
	console_register(&command);
}

bool SCOREBOARD::is_shown() const
{
	if(active)
		return true;
	const GAMECLIENT::SNAPSTATE &snap = gameclient.snap;
	// Someone in a playing team without a living character sees the board unasked; a spectator
	// does not.
	if(snap.local_info && snap.local_info->team != TEAM_SPECTATORS &&
		(!snap.local_character || snap.local_character->health < 0))
		return true;
	return snap.gameobj && snap.gameobj->game_over;
}

// Fills out in snapshot order. The caller provides room for PROTOCOL_MAX_CLIENTS entries, and the
// loop stops there. The pointers lead into the snapshot and are not copies.
int SCOREBOARD::players_in(int team, const NETOBJ_PLAYER_INFO **out)
{
	/* the items the game client validated: the others read as null */
	int n = 0;
	const int num = snap_num_items(SNAP_CURRENT);
	for(int i = 0; i < num && n < PROTOCOL_MAX_CLIENTS; i++)
	{
		SNAP_ITEM item;
		const void *data = snap_get_item(SNAP_CURRENT, i, &item);
		if(!data || item.type != NETOBJTYPE_PLAYER_INFO)
			continue;
		const NETOBJ_PLAYER_INFO *info = (const NETOBJ_PLAYER_INFO *)data;
		if(info->team == team)
			out[n++] = info;
	}
	return n;
}

// Bubble sort by score, highest first: after pass k the last k + 1 places are final. Scores 3, 5,
// 5 become 5, 5, 3 with the two fives in their old order.
int SCOREBOARD::team_players(int team, const NETOBJ_PLAYER_INFO **out)
{
	const int n = players_in(team, out);
	/* swaps only a lower score before a higher one, so ties stay put */
	for(int k = 0; k < n - 1; k++)
		for(int i = 0; i < n - 1 - k; i++)
			if(out[i]->score < out[i + 1]->score)
			{
				const NETOBJ_PLAYER_INFO *t = out[i];
				out[i] = out[i + 1];
				out[i + 1] = t;
			}
	return n;
}

static void draw_box(float x, float y, float w, float h, float r, vec4 color)
{
	gfx_blend_normal();
	// Texture -1 stands for none, so the box is filled with the plain colour.
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(color.r, color.g, color.b, color.a);
	draw_round_rect(x, y, w, h, r);
	gfx_quads_end();
}

void SCOREBOARD::render_goals(float x, float y, float w)
{
	draw_box(x - 10, y - 10, w, 50, 10, vec4(0, 0, 0, 0.5f));
	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	// The box is already drawn, so without a game object it just stays empty.
	if(!game)
		return;
	char text[64];
	// A limit of 0 leaves its column blank. The columns have fixed places, so the others do not
	// move up.
	if(game->score_limit)
	{
		str_format(text, sizeof(text), "Score Limit: %d", game->score_limit);
		gfx_text(nullptr, x + 20, y, 22, text, -1);
	}
	if(game->time_limit)
	{
		str_format(text, sizeof(text), "Time Limit: %d min", game->time_limit);
		gfx_text(nullptr, x + 220, y, 22, text, -1);
	}
	if(game->round_num && game->round_current)
	{
		str_format(text, sizeof(text), "Round %d/%d", game->round_current, game->round_num);
		gfx_text(nullptr, x + 450, y, 22, text, -1);
	}
}

void SCOREBOARD::render_spectators(float x, float y, float w)
{
	draw_box(x - 10, y - 10, w, 120, 10, vec4(0, 0, 0, 0.5f));

	char text[4096] = "Spectators: ";
	const NETOBJ_PLAYER_INFO *spectators[PROTOCOL_MAX_CLIENTS];
	const int n = players_in(TEAM_SPECTATORS, spectators);
	for(int i = 0; i < n; i++)
	{
		if(i > 0)
			str_append(text, ", ", sizeof(text));
		// str_append gets the full buffer size, so a long list is cut off instead of running past
		// the end.
		str_append(text, gameclient.clients[spectators[i]->cid].name, sizeof(text));
	}
	// The last argument limits the line width, so long lists wrap inside the box.
	gfx_text(nullptr, x + 10, y, 32, text, (int)(w - 20));
}

void SCOREBOARD::render_scoreboard(float x, float y, float w, int team, const char *title)
{
	draw_box(x - 10, y - 10, w, 750, 17, vec4(0, 0, 0, 0.5f));

	gfx_text(nullptr, x + 10, y, 48, title, -1);
	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	if(game)
	{
		char score[32];
		str_format(score, sizeof(score), "%d", team == TEAM_BLUE ? game->score_blue : game->score_red);
		draw_text_at(x + w - 30, y, 48, score, 1);
	}
	y += 54;

	const NETOBJ_PLAYER_INFO *players[PROTOCOL_MAX_CLIENTS];
	const int n = team_players(team, players);

	gfx_text(nullptr, x + 10, y, 24, "Score", -1);
	gfx_text(nullptr, x + 125, y, 24, "Name", -1);
	gfx_text(nullptr, x + w - 70, y, 24, "Ping", -1);
	y += 29;

	/* a full team fits its 750-high box in smaller rows */
	const bool small = n > 13;
	const float font_size = small ? 30.0f : 35.0f;
	const float row_height = small ? 40.0f : 50.0f;
	const float mox_scale = small ? 0.8f : 1.0f;
	const float mox_offset = small ? -5.0f : 0.0f;

	for(int i = 0; i < n; i++)
	{
		const NETOBJ_PLAYER_INFO *info = players[i];
		if(info->local)
			draw_box(x, y, w - 20, row_height * 0.95f, 17, vec4(1, 1, 1, 0.25f));

		char text[32];
		str_format(text, sizeof(text), "%4d", info->score);
		draw_text_at(x + 60, y, font_size, text, 1);
		gfx_text(nullptr, x + 128, y, font_size, gameclient.clients[info->cid].name, -1);
		str_format(text, sizeof(text), "%4d", info->latency);
		draw_text_at(x + w - 35, y, font_size, text, 1);

		const NETOBJ_FLAG *const *flags = gameclient.snap.flags;
		// Either flag may be missing from the snapshot, hence the null tests.
		if((flags[0] && flags[0]->carried_by == info->cid) || (flags[1] && flags[1]->carried_by == info->cid))
		{
			gfx_blend_normal();
			gfx_texture_set(data->images[IMAGE_GAME].id);
			gfx_quads_begin();
			// A carrier holds the other team's flag, so a blue player gets the red one.
			select_sprite(info->team == TEAM_BLUE ? SPRITE_FLAG_RED : SPRITE_FLAG_BLUE, SPRITE_FLAG_FLIP_X);
			gfx_quads_drawTL(x + 55, y - 15, 32, 64);
			gfx_quads_end();
		}

		// A copy, so the scaling does not add up in the client's own render info from frame to
		// frame.
		MOX_RENDER_INFO mox = gameclient.clients[info->cid].render_info;
		mox.size *= mox_scale;
		render_mox(ANIMSTATE::get_idle(), &mox, EMOTE_NORMAL, vec2(1, 0), vec2(x + 90, y + 28 + mox_offset));

		y += row_height;
	}
}

void SCOREBOARD::on_render()
{
	if(!is_shown())
		return;
	/* the held key puts the message of the day away for good */
	if(active)
		gameclient.motd->clear();

	// The width follows the aspect ratio while the height stays 1200, so positions are taken from
	// the centre c.
	const float width = 1200 * gfx_screenaspect();
	gfx_mapscreen(0, 0, width, 1200);
	const float c = width / 2, w = 650, x = c - 325;

	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	// Without a game object the two-team layout is used, and the result line is left out.
	if(!game || (game->flags & GAMEFLAG_TEAMS))
	{
		if(game && game->game_over)
		{
			const char *result = game->score_red > game->score_blue   ? "Red Team Wins!"
					     : game->score_blue > game->score_red ? "Blue Team Wins!"
										  : "DRAW!";
			draw_text_at(c, 45, 92, result, 0);
		}
		render_scoreboard(c - 670, 150, w, TEAM_RED, "Red Team");
		render_scoreboard(c + 20, 150, w, TEAM_BLUE, "Blue Team");
	}
	else
		render_scoreboard(x, 150, w, TEAM_RED, game->game_over ? "Game Over" : "Score Board");

	// The boxes start 10 units above the given y: the score box covers 140 to 890, the goals 915
	// to 965 and the spectators 990 to 1110, so they do not overlap.
	render_goals(x, 925, w);
	render_spectators(x, 1000, w);
}
