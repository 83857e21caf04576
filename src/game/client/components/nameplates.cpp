/*
 * Draws the names of active characters other than the local one. on_render picks the players from
 * the snapshot, and render_nameplate places each name between the previous and current position
 * and takes its opacity from plate_alpha.
 */
#include "nameplates.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/mathutil.h>

#include "controls.h"

#include <cmath>

float NAMEPLATES::plate_alpha(vec2 position, vec2 aim, bool always)
{
	if(always)
		return 1.0f;
	// The high power keeps the plate nearly solid at 100 units, gives about 0.56 at 190, and
	// reaches 0 at 200.
	return clamp(1.0f - powf(distance(position, aim) / 200.0f, 16.0f), 0.0f, 1.0f);
}

void NAMEPLATES::render_nameplate(const NETOBJ_CHARACTER *prev, const NETOBJ_CHARACTER *cur,
	const NETOBJ_PLAYER_INFO *info)
{
	if(info->local)
		return;
	const vec2 position =
		mix(vec2((float)prev->x, (float)prev->y), vec2((float)cur->x, (float)cur->y), client_intratick());
	const float alpha = plate_alpha(position, gameclient.controls->aim_target, config.cl_nameplates_always != 0);

	const char *name = gameclient.clients[info->cid].name;
	gfx_text_color(1, 1, 1, alpha);
	draw_text_at(position.x, position.y - 60, 28.0f, name, 0);
	if(config.debug)
	{
		char id[16];
		str_format(id, sizeof(id), "%d", info->cid);
		gfx_text(nullptr, position.x, position.y - 90, 28.0f, id, -1);
	}
	// The text colour outlives this call, so later text would inherit the fade.
	gfx_text_color(1, 1, 1, 1);
}

void NAMEPLATES::on_render()
{
	if(!config.cl_nameplates)
		return;
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
	{
		const GAMECLIENT::SNAPSTATE::CHARACTERINFO &character = gameclient.snap.characters[i];
		if(!character.active)
			continue;
		const NETOBJ_PLAYER_INFO *info = (const NETOBJ_PLAYER_INFO *)snap_find_item(SNAP_CURRENT, NETOBJTYPE_PLAYER_INFO, i);
		if(info && info == gameclient.snap.player_infos[i])
			render_nameplate(&character.prev, &character.cur, info);
	}
}
