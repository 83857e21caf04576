/*
 * Stores kill messages in a ring and draws the recent ones as rows in a screen 1800 units high.
 * on_message writes the slot after current and makes it the new current; shown walks the ring from
 * the slot after that and drops what is too old. Nothing is removed: a message disappears by its
 * tick alone, and its slot is reused later.
 */
#include "killmessages.h"

#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/content.h>
#include <game/protocol.h>

void KILLMESSAGES::on_reset()
{
	current = 0;
	// Far enough back that an empty slot counts as expired even at tick 0.
	for(KILL_MESSAGE &m : messages)
		m.tick = -100000;
}

void KILLMESSAGES::on_message(int msg_type, void *raw)
{
	if(msg_type != NETMSGTYPE_SV_KILLMSG)
		return;
	/* the unpacker keeps killer and victim in 0..15 and the weapon in
	   -3..5; negative weapons draw no icon */
	const NETMSG_SV_KILLMSG *msg = (const NETMSG_SV_KILLMSG *)raw;
	current = (current + 1) % MAX_MESSAGES;
	KILL_MESSAGE &m = messages[current];
	m.weapon = msg->weapon;
	m.victim = msg->victim;
	m.killer = msg->killer;
	m.mode_special = msg->mode_special;
	m.tick = client_tick();
}

// out needs room for MAX_MESSAGES entries. With current at 2 the slots are visited as 3, 4, 0, 1,
// 2, so the newest comes last. A message from tick 1000 is still shown at 1500 and gone at 1501.
int KILLMESSAGES::shown(int tick, const KILL_MESSAGE **out) const
{
	int n = 0;
	for(int i = 0; i < MAX_MESSAGES; i++)
	{
		const KILL_MESSAGE &m = messages[(current + i + 1) % MAX_MESSAGES];
		if(tick > m.tick + SHOW_TICKS)
			continue;
		out[n++] = &m;
	}
	return n;
}

static void draw_flag(int sprite, int flags, float x, float y)
{
	gfx_blend_normal();
	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	select_sprite(sprite, flags);
	gfx_quads_drawTL(x, y, 28, 56);
	gfx_quads_end();
}

void KILLMESSAGES::on_render()
{
	const float width = 1800 * gfx_screenaspect();
	gfx_mapscreen(0, 0, width, 1800);
	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	const bool ctf = game && (game->flags & GAMEFLAG_FLAGS);

	const KILL_MESSAGE *list[MAX_MESSAGES];
	const int n = shown(client_tick(), list);
	float y = 20;
	for(int i = 0; i < n; i++)
	{
		const KILL_MESSAGE &m = *list[i];
		const GAMECLIENT::CLIENT_DATA &victim = gameclient.clients[m.victim];
		const GAMECLIENT::CLIENT_DATA &killer = gameclient.clients[m.killer];
		const float font_size = 36;
		// Each row is laid out from right to left: every x is taken from the one before, starting
		// with the width of the victim's name.
		const float x0 = width - 10;
		draw_text_at(x0, y, font_size, victim.name, 1);
		const float x1 = x0 - gfx_text_width(nullptr, font_size, victim.name, -1) - 24;

		// Players carry the other team's flag, so a red victim is drawn with the blue one.
		if(ctf && (m.mode_special & KILLMSG_VICTIM_HAD_FLAG))
			draw_flag(victim.team == TEAM_RED ? SPRITE_FLAG_BLUE : SPRITE_FLAG_RED, 0, x1, y - 16);
		render_mox(ANIMSTATE::get_idle(), &victim.render_info, EMOTE_PAIN, vec2(-1, 0), vec2(x1, y + 28));

		const float x2 = x1 - 76;
		// Negative weapons must not reach the table. Their space stays empty, so the killer keeps
		// the same place.
		if(m.weapon >= 0)
		{
			gfx_texture_set(data->images[IMAGE_GAME].id);
			gfx_quads_begin();
			select_sprite(data->weapons.id[m.weapon].sprite_body);
			draw_sprite(x2, y + 28, 96);
			gfx_quads_end();
		}

		if(m.killer != m.victim)
		{
			const float x3 = x2 - 52;
			if(ctf && (m.mode_special & KILLMSG_KILLER_HAD_FLAG))
				draw_flag(killer.team == TEAM_RED ? SPRITE_FLAG_BLUE : SPRITE_FLAG_RED, SPRITE_FLAG_FLIP_X, x3 - 56,
					y - 16);
			render_mox(ANIMSTATE::get_idle(), &killer.render_info, EMOTE_ANGRY, vec2(1, 0), vec2(x3 - 24, y + 28));
			draw_text_at(x3 - 56, y, font_size, killer.name, 1);
		}
		y += 44;
	}
}
