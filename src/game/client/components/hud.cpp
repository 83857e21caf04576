/*
 * Draws the game's status over the world, once per frame and only while the snapshot has a game
 * object. on_render sets up a screen 300 units high and stores its width, which the other methods
 * use to place things at the right edge. The cursor is drawn in world units and replaces that
 * screen mapping, so it has to come last. The static helpers work from their arguments alone and
 * hold the rules for the clock, the warm-up and the team warning.
 */
#include "hud.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/client/ui.h>
#include <game/content.h>
#include <game/layers.h>
#include <game/mathutil.h>

#include "binds.h"
#include "camera.h"
#include "controls.h"
#include "voting.h"

/* the server counts the warm-up in its ticks */
static const int WARMUP_TICKS_PER_SECOND = 50;

// With a limit of 5 minutes, 50 ticks a second and 1000 ticks gone, 300 - 20 = 280 seconds are
// left, shown as "4:40"; without a limit the same tick shows "0:20".
void HUD::clock_text(const NETOBJ_GAME *game, int tick, int tick_speed, char *buf, int size)
{
	int seconds;
	if(game->time_limit)
	{
		seconds = game->time_limit * 60 - (tick - game->round_start_tick) / tick_speed;
		// Ticks go on after the end of the round, so the clock is held at 0 instead of being
		// computed.
		if(game->game_over)
			seconds = 0;
	}
	else
		seconds = (tick - game->round_start_tick) / tick_speed;
	str_format(buf, size, "%d:%02d", seconds / 60, seconds % 60);
}

// Tenths are cut, not rounded: 250 ticks give "5", 220 ticks give 4 whole seconds and 2200 / 50 =
// 44 tenths, so "4.4".
void HUD::warmup_text(int warmup_ticks, char *buf, int size)
{
	const int seconds = warmup_ticks / WARMUP_TICKS_PER_SECOND;
	if(seconds > 4)
		str_format(buf, size, "%d", seconds);
	else
		str_format(buf, size, "%d.%d", seconds, (warmup_ticks * 10 / WARMUP_TICKS_PER_SECOND) % 10);
}

bool HUD::teams_unbalanced(const NETOBJ_GAME *game, const int team_size[2], bool warn)
{
	if(!game || !(game->flags & GAMEFLAG_TEAMS) || !warn)
		return false;
	// A difference of one is accepted, as an odd number of players cannot be split evenly.
	const int diff = team_size[0] - team_size[1];
	return diff >= 2 || diff <= -2;
}

void HUD::render_goals()
{
	// Not checked for null: on_render has already returned if there is no game object.
	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	char text[64];
	if(!game->sudden_death)
		clock_text(game, client_tick(), client_tickspeed(), text, sizeof(text));
	else
		str_copy(text, "Sudden Death", sizeof(text));
	draw_text_at(width / 2, 2, 16, text, 0);

	if(!game->game_over && (game->flags & GAMEFLAG_TEAMS))
	{
		for(int t = 0; t < 2; t++)
		{
			// The red row is at 245 and the blue one 20 units below; the flag, name and mox
			// further down use the same step.
			const float y = 245.0f + 20 * t;
			gfx_blend_normal();
			gfx_texture_set(-1);
			gfx_quads_begin();
			if(t == 0)
				gfx_setcolor(1, 0, 0, 0.25f);
			else
				gfx_setcolor(0, 0, 1, 0.25f);
			draw_round_rect(width - 40, y, 50, 18, 5.0f);
			gfx_quads_end();

			str_format(text, sizeof(text), "%d", t ? game->score_blue : game->score_red);
			const bool ctf = (game->flags & GAMEFLAG_FLAGS) != 0;
			// With flags in play the score moves 5 units right to make room for the flag or
			// carrier beside it.
			draw_text_at(ctf ? width - 15 : width - 20, y, 14, text, 0);

			const NETOBJ_FLAG *flag = ctf ? gameclient.snap.flags[t] : nullptr;
			if(!flag)
				continue;
			// A flag at its stand is shown steadily. A dropped one blinks, ten ticks hidden and
			// ten shown: ticks 20 to 29 hide it, 30 to 39 show it.
			if(flag->carried_by == FLAG_ATSTAND || (flag->carried_by == FLAG_FREE && ((client_tick() / 10) & 1)))
			{
				gfx_blend_normal();
				gfx_texture_set(data->images[IMAGE_GAME].id);
				gfx_quads_begin();
				select_sprite(t == 0 ? SPRITE_FLAG_RED : SPRITE_FLAG_BLUE);
				gfx_quads_drawTL(width - 35, 246 + 20.0f * t, 8, 16);
				gfx_quads_end();
			}
			else if(flag->carried_by >= 0)
			{
				// The remainder keeps the index inside the clients array; negative values are
				// already excluded by the condition above.
				const int id = flag->carried_by % PROTOCOL_MAX_CLIENTS;
				const char *name = gameclient.clients[id].name;
				draw_text_at(width - 45, 247 + 20.0f * t, 10, name, 1);
				// A copy, so that the small size set for the HUD does not change the player's own
				// record.
				MOX_RENDER_INFO info = gameclient.clients[id].render_info;
				info.size = 18.0f;
				render_mox(ANIMSTATE::get_idle(), &info, EMOTE_NORMAL, vec2(1, 0), vec2(width - 30, 255 + 20.0f * t));
			}
		}
	}

	if(game->warmup)
	{
		// Half of the 300 * aspect width, so the middle of the screen.
		const float centre = 150 * gfx_screenaspect();
		draw_text_at(centre, 50, 24, "Warmup", 0);
		warmup_text(game->warmup, text, sizeof(text));
		draw_text_at(centre, 75, 24, text, 0);
	}
}

void HUD::render_fps()
{
	if(!config.cl_showfps)
		return;
	const float frame_time = client_frametime();
	char text[32];
	// A frame time of 0 shows 0 instead of dividing by it; 0.016 s shows 62, since the fraction is
	// cut.
	str_format(text, sizeof(text), "%d", frame_time > 0 ? (int)(1.0f / frame_time) : 0);
	draw_text_at(width - 10, 5, 12, text, 1);
}

void HUD::render_connectionwarning()
{
	if(client_connection_problems())
		draw_text_at(150 * gfx_screenaspect(), 50, 24, "Connection Problems...", 0);
}

void HUD::render_teambalancewarning()
{
	if(!teams_unbalanced(gameclient.snap.gameobj, gameclient.snap.team_size, config.cl_warning_teambalance != 0))
		return;
	// The time in half seconds, odd or even: the text changes between bright and dull yellow twice
	// a second.
	if((time_get() / (time_freq() / 2)) % 2 == 0)
		gfx_text_color(1, 1, 0.5f, 1);
	else
		gfx_text_color(0.7f, 0.7f, 0.2f, 1.0f);
	gfx_text(nullptr, 5, 50, 6, "Please balance teams!", -1);
	// The text colour stays set between calls, so it goes back to white for whatever is drawn
	// next.
	gfx_text_color(1, 1, 1, 1);
}

void HUD::render_voting()
{
	const VOTING *voting = gameclient.voting;
	if(!voting->is_voting())
		return;

	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(0, 0, 0, 0.40f);
	// Starts 10 units left of the screen, which hides the rounded left corners; the right edge is
	// at 109.
	draw_round_rect(-10, 60 - 2, 100 + 10 + 4 + 5, 28, 5.0f);
	gfx_quads_end();

	gfx_text_color(1, 1, 1, 1);
	gfx_text(nullptr, 5, 60, 6, voting->vote_description(), -1);
	char text[512];
	str_format(text, sizeof(text), "%ds left", voting->seconds_left());
	draw_text_at(105, 60, 6, text, 1);

	voting->render_bars({5, 60 + 10, 100, 4});

	// Both labels share this rectangle, one aligned left and the other right. The keys are looked
	// up each frame, so they follow a changed binding.
	const RECT labels = {5, 60 + 15, 100, 4};
	str_format(text, sizeof(text), "%s - Vote Yes", gameclient.binds->get_key("vote yes"));
	ui_do_label(&labels, text, 6, -1, -1);
	str_format(text, sizeof(text), "Vote No - %s", gameclient.binds->get_key("vote no"));
	ui_do_label(&labels, text, 6, 1, -1);
}

void HUD::render_cursor()
{
	if(!gameclient.snap.local_character)
		return;
	const MAPITEM_GROUP *group = layers_game_group();
	float points[4];
	const vec2 centre = gameclient.camera->view_center;
	// Builds the game group's view at the camera, so the aim position can be used directly in
	// world units. Without a group it falls back to parallax 1 and no offset.
	mapscreen_to_world(centre.x, centre.y, group ? group->parallax_x / 100.0f : 1.0f,
		group ? group->parallax_y / 100.0f : 1.0f, group ? (float)group->offset_x : 0.0f,
		group ? (float)group->offset_y : 0.0f, gfx_screenaspect(), 1.0f, points);
	gfx_mapscreen(points[0], points[1], points[2], points[3]);

	// A negative weapon would stay negative under % and index before the table.
	if(gameclient.snap.local_character->weapon < 0)
		return;
	const int weapon = gameclient.snap.local_character->weapon % NUM_WEAPONS;
	const vec2 aim = gameclient.controls->aim_target;
	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	select_sprite(data->weapons.id[weapon].sprite_cursor);
	draw_sprite(aim.x, aim.y, 64);
	gfx_quads_end();
}

// Three rows 12 units apart: health, armor, ammo. Health and armor always fill ten places, so
// health 7 gives seven full and three empty icons; ammo draws only what is left.
void HUD::render_healthandammo(const NETOBJ_CHARACTER *character)
{
	const float x = 5, y = 5;
	/* the snapshot checks keep these in 0..10; the rows never draw more */
	const int ammo = clamp(character->ammocount, 0, 10);
	const int health = clamp(character->health, 0, 10);
	const int armor = clamp(character->armor, 0, 10);
	if(character->weapon < 0)
		return;
	const int weapon = character->weapon % NUM_WEAPONS;

	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	select_sprite(data->weapons.id[weapon].sprite_proj);
	for(int i = 0; i < ammo; i++)
		gfx_quads_drawTL(x + i * 12, y + 24, 10, 10);
	for(int i = 0; i < 10; i++)
	{
		select_sprite(i < health ? SPRITE_HEALTH_FULL : SPRITE_HEALTH_EMPTY);
		gfx_quads_drawTL(x + i * 12, y, 10, 10);
	}
	for(int i = 0; i < 10; i++)
	{
		select_sprite(i < armor ? SPRITE_ARMOR_FULL : SPRITE_ARMOR_EMPTY);
		gfx_quads_drawTL(x + i * 12, y + 12, 10, 10);
	}
	gfx_quads_end();
}

void HUD::on_render()
{
	const GAMECLIENT::SNAPSTATE &snap = gameclient.snap;
	if(!snap.gameobj)
		return;

	// A 4:3 screen is 400 units wide. This must be set before the methods below, which read it.
	width = 300 * gfx_screenaspect();
	gfx_mapscreen(0, 0, width, 300);

	// Spectators and finished games have no health row, even if a local character is present.
	const bool spectator = snap.local_info && snap.local_info->team == TEAM_SPECTATORS;
	if(snap.local_character && !spectator && !snap.gameobj->game_over)
		render_healthandammo(snap.local_character);

	render_goals();
	render_fps();
	// A demo has no live connection to warn about.
	if(client_state() != CLIENTSTATE_DEMOPLAYBACK)
		render_connectionwarning();
	render_teambalancewarning();
	render_voting();
	render_cursor();
}
