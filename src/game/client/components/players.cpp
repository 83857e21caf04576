/*
 * Turns the game client's character states into quads, one frame at a time. on_render picks who
 * can be drawn and hands two tick states to render_player, which swaps in predicted states for the
 * local player and derives position, aim and pose. It then paints hook, weapon, body, chat bubble
 * and emoticon in that order, so later quads cover earlier ones. The drawing helpers take the
 * position worked out there, which keeps the parts together, and each opens and closes its own
 * quad batch. Only the skid sound timer outlives a frame.
 */
#include "players.h"

#include "controls.h"
#include "effects.h"
#include "flow.h"
#include "skins.h"
#include "sounds.h"

#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/sysmsg.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/gamecore.h>

#include <cmath>
#include <cstdlib>

// Takes an angle in 1/256 radian and drops the fraction, so 402.9 becomes 402, about 1.57 rad,
// straight down on screen. The finite test and the clamp come before the cast because converting a
// float outside int's range is undefined; NaN and infinity become angle 0, pointing right.
static vec2 get_direction(float angle_256)
{
	int angle = std::isfinite(angle_256) ? (int)clamp(angle_256, -1e9f, 1e9f) : 0;
	float a = angle / 256.0f;
	return vec2(cosf(a), sinf(a));
}

static bool is_local(int client_id)
{
	return client_id == gameclient.snap.local_cid;
}

void PLAYERS::on_render()
{
	/* the local player last, on top of everyone */
	for(int pass = 0; pass < 2; pass++)
		for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
		{
			// Pass 0 takes everyone but the local player, pass 1 only the local player. If
			// local_cid matches no slot, the second pass draws nothing.
			if(is_local(i) != (pass == 1) || !gameclient.snap.characters[i].active)
				continue;
			const void *prev_info = snap_find_item(SNAP_PREV, NETOBJTYPE_PLAYER_INFO, i);
			const void *info = snap_find_item(SNAP_CURRENT, NETOBJTYPE_PLAYER_INFO, i);
			// The player info must be in both snapshots; a client found in just one of them is
			// skipped this frame.
			if(!prev_info || !info)
				continue;
			NETOBJ_CHARACTER prev = gameclient.snap.characters[i].prev;
			NETOBJ_CHARACTER cur = gameclient.snap.characters[i].cur;
			render_player(&prev, &cur, (const NETOBJ_PLAYER_INFO *)info);
		}
}

// Counts the multiples of 24 strictly below the distance: 100 gives 24, 48, 72 and 96, so 4 links,
// while 24 or less gives none. A NaN distance fails the comparison and gives 0.
int PLAYERS::chain_links(float distance)
{
	int links = 0;
	for(float f = 24; f < distance && links < MAX_HOOK_CHAIN_LINKS; f += 24)
		links++;
	return links;
}

// Puts the hand at center + dir, then shifts it in a frame turned with dir: the offset's x runs
// along dir, its y across. For dir (1, 0) the across axis is (0, 1); for (-1, 0) it would be (0,
// -1), so it is negated to keep positive y on the lower side. The angle offset is mirrored to
// match. Callers pass a unit dir.
void PLAYERS::render_hand(const MOX_RENDER_INFO *info, vec2 center, vec2 dir, float angle_offset, vec2 post_rot_offset)
{
	const float basesize = 10.0f;
	vec2 hand_pos = center + dir;
	float hand_angle = get_angle(dir);
	vec2 dir_x = dir;
	vec2 dir_y(-dir.y, dir.x);
	if(dir.x < 0)
	{
		hand_angle -= angle_offset;
		dir_y = -dir_y;
	}
	else
		hand_angle += angle_offset;
	hand_pos += dir_x * post_rot_offset.x + dir_y * post_rot_offset.y;

	gfx_texture_set(info->texture);
	gfx_quads_begin();
	gfx_setcolor(info->color_body.r, info->color_body.g, info->color_body.b, info->color_body.a);
	gfx_quads_setrotation(hand_angle);
	// The outline goes first so that the hand, same place and size, lies on top of it.
	select_sprite(SPRITE_MOX_HAND_OUTLINE);
	gfx_quads_draw(hand_pos.x, hand_pos.y, 2 * basesize, 2 * basesize);
	select_sprite(SPRITE_MOX_HAND);
	gfx_quads_draw(hand_pos.x, hand_pos.y, 2 * basesize, 2 * basesize);
	gfx_quads_setrotation(0);
	gfx_quads_end();
}

void PLAYERS::render_player(const NETOBJ_CHARACTER *prev_char, const NETOBJ_CHARACTER *player_char,
	const NETOBJ_PLAYER_INFO *player_info)
{
	int cid = player_info->cid;
	// cid comes out of the snapshot item and indexes clients below, so it is checked first.
	if(!client_id_valid(cid))
		return;
	NETOBJ_CHARACTER prev = *prev_char;
	NETOBJ_CHARACTER player = *player_char;
	// A copy, so the texture, colours and size set below last for this draw only.
	MOX_RENDER_INFO render_info = gameclient.clients[cid].render_info;

	/* the ninja skin; team games keep their team colours on it */
	if(player.weapon == WEAPON_NINJA)
	{
		int ninja = gameclient.skins->find("x_ninja");
		// Without a loaded ninja skin the player keeps the normal look.
		if(ninja != -1)
		{
			const NETOBJ_GAME *game = gameclient.snap.gameobj;
			if(game && (game->flags & GAMEFLAG_TEAMS))
				render_info.texture = gameclient.skins->get(ninja)->color_texture;
			else
			{
				render_info.texture = gameclient.skins->get(ninja)->org_texture;
				render_info.color_body = vec4(1, 1, 1, 1);
				render_info.color_feet = vec4(1, 1, 1, 1);
			}
		}
	}
	render_info.size = 64.0f;

	float intratick = client_intratick();
	// Tests the snapshot's health, before prediction can replace player.
	if(player.health < 0)
		return;

	bool local = is_local(cid);
	bool demo = client_state() == CLIENTSTATE_DEMOPLAYBACK;
	float angle = mix((float)prev.angle, (float)player.angle, intratick) / 256.0f;
	/* an aim of (0, 0) has no angle: keep the snapshot's */
	vec2 aim = gameclient.controls->aim_offset;
	// The local aim is used directly, so the own weapon turns without waiting for a snapshot; a
	// demo has to show the recorded angle instead.
	if(local && !demo && (aim.x != 0 || aim.y != 0))
		angle = get_angle(aim);

	bool new_tick = gameclient.new_tick;
	const NETOBJ_CHARACTER *snap_local = gameclient.snap.local_character;
	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	if(local && config.cl_predict && !demo && snap_local && snap_local->health >= 0 && !(game && game->game_over))
	{
		// Both states, the tick fraction and new_tick switch together. Mixing predicted positions
		// by the snapshot's fraction would put the player at a place that belongs to neither
		// timeline.
		gameclient.predicted_char.write(&player);
		gameclient.predicted_prev_char.write(&prev);
		intratick = client_predintratick();
		new_tick = gameclient.new_predicted_tick;
	}

	vec2 direction = get_direction(angle * 256.0f);
	vec2 position = mix(vec2((float)prev.x, (float)prev.y), vec2((float)player.x, (float)player.y), intratick);
	vec2 vel = mix(vec2(prev.vel_x / 256.0f, prev.vel_y / 256.0f), vec2(player.vel_x / 256.0f, player.vel_y / 256.0f),
		intratick);
	gameclient.flow->add(position, vel * 100.0f, 10.0f);

	render_info.got_airjump = player.jumped & 2 ? 0 : 1;
	// The bit must be newly set and the tick fresh; otherwise each frame drawn within the same
	// tick would spawn the effect again.
	if(new_tick && (player.jumped & 2) && !(prev.jumped & 2))
		gameclient.effects->air_jump(position);

	/* no interpolation out of a dead state */
	if(prev.health < 0)
		position = vec2((float)player.x, (float)player.y);

	bool stationary = player.vel_x <= 1 && player.vel_x >= -1;
	// Probes the map 16 units below the centre at the newer state's position, not at the
	// interpolated one.
	bool inair = col_check_point((float)player.x, (float)player.y + 16) == 0;
	// The held direction opposes the motion, as with direction -1 while vel.x is positive. This
	// drops the walk pose and allows the skid below.
	bool want_other_dir = (player.direction == -1 && vel.x > 0) || (player.direction == 1 && vel.x < 0);

	ANIMSTATE pose;
	pose.set(&data->animations[ANIM_BASE], 0);
	// At most one of these layers goes on top of the base pose; braking on the ground gets none.
	// The walk phase follows x rather than time, so the steps keep pace with the ground: x = 250
	// gives phase 0.5.
	if(inair)
		pose.add(&data->animations[ANIM_INAIR], 0, 1.0f);
	else if(stationary)
		pose.add(&data->animations[ANIM_IDLE], 0, 1.0f);
	else if(!want_other_dir)
		pose.add(&data->animations[ANIM_WALK], fmodf(position.x, 100.0f) / 100.0f, 1.0f);

	// Seconds since the last attack. The hammer swing plays out in 0.2 s (ct * 5) and the ninja
	// swing in 0.5 s (ct * 2); after that the clamp holds the last pose.
	float ct = (client_prevtick() - player.attacktick) / (float)SERVER_TICK_SPEED + client_ticktime();
	if(player.weapon == WEAPON_HAMMER)
		pose.add(&data->animations[ANIM_HAMMER_SWING], clamp(ct * 5.0f, 0.0f, 1.0f), 1.0f);
	if(player.weapon == WEAPON_NINJA)
		pose.add(&data->animations[ANIM_NINJA_SWING], clamp(ct * 2.0f, 0.0f, 1.0f), 1.0f);

	// One timer shared by all players, so several skids at once still start a sound only after
	// more than a tenth of a second. The trail has no such limit and is added on each skidding
	// frame.
	static int64_t skid_sound_time = 0;
	if(!inair && want_other_dir && length(vel * 50) > 500.0f)
	{
		if(time_get() - skid_sound_time > time_freq() / 10)
		{
			gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_PLAYER_SKID, 0.25f, position);
			skid_sound_time = time_get();
		}
		gameclient.effects->skidtrail(position + vec2(-player.direction * 6.0f, 12.0f),
			vec2(-player.direction * 100.0f * length(vel), -50.0f));
	}

	// The hook end is mixed from both states, so both need an active hook.
	if(prev.hook_state > 0 && player.hook_state > 0)
		render_hook(&prev, &player, &render_info, position, intratick, cid);

	render_weapon(&prev, &player, &pose, &render_info, position, direction, angle, intratick);

	// Debug aid: a half transparent body at the snapshot's own position and fraction. Its distance
	// from the solid body shows how far prediction has moved the player.
	if(local && config.debug)
	{
		MOX_RENDER_INFO ghost = render_info;
		ghost.color_body.a = 0.5f;
		ghost.color_feet.a = 0.5f;
		const GAMECLIENT::SNAPSTATE::CHARACTERINFO &snapped = gameclient.snap.characters[cid];
		vec2 ghost_pos = mix(vec2((float)snapped.prev.x, (float)snapped.prev.y),
			vec2((float)snapped.cur.x, (float)snapped.cur.y), client_intratick());
		render_mox(&pose, &ghost, player.emote, direction, ghost_pos);
	}

	render_info.size = 64.0f;
	render_info.color_body.a = 1.0f;
	render_info.color_feet.a = 1.0f;
	render_mox(&pose, &render_info, player.emote, direction, position);

	if(player.player_state == PLAYERSTATE_CHATTING)
	{
		gfx_texture_set(data->images[IMAGE_EMOTICONS].id);
		gfx_quads_begin();
		select_sprite(SPRITE_DOTDOT);
		gfx_quads_draw(position.x + 24, position.y - 40, 64, 64);
		gfx_quads_end();
	}

	render_emoticon(cid, position);
}

void PLAYERS::render_hook(const NETOBJ_CHARACTER *prev, const NETOBJ_CHARACTER *player, const MOX_RENDER_INFO *info,
	vec2 position, float intratick, int client_id)
{
	vec2 hook_end;
	int hooked = player->hooked_player;
	if(hooked >= 0 && hooked < PROTOCOL_MAX_CLIENTS)
	{
		// A hook on the local player ends at that player's predicted position, since the
		// snapshot's hook position would trail behind the predicted body.
		if(is_local(hooked))
			hook_end = mix(gameclient.predicted_prev_char.pos, gameclient.predicted_char.pos, client_predintratick());
		else
		{
			/* the snapshot's own objects: the copies may hold prediction */
			const GAMECLIENT::SNAPSTATE::CHARACTERINFO &snapped = gameclient.snap.characters[client_id];
			hook_end = mix(vec2((float)snapped.prev.hook_x, (float)snapped.prev.hook_y),
				vec2((float)snapped.cur.hook_x, (float)snapped.cur.hook_y), client_intratick());
		}
	}
	else
		hook_end = mix(vec2((float)prev->hook_x, (float)prev->hook_y), vec2((float)player->hook_x, (float)player->hook_y),
			intratick);

	float d = distance(position, hook_end);
	// Points from the hook end back to the player, the way the links are laid out. The extra half
	// turn makes the head face away from the player.
	vec2 dir = normalize(position - hook_end);

	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	gfx_quads_setrotation(get_angle(dir) + (float)M_PI);
	select_sprite(SPRITE_HOOK_HEAD);
	gfx_quads_draw(hook_end.x, hook_end.y, 24, 16);
	select_sprite(SPRITE_HOOK_CHAIN);
	int links = chain_links(d);
	for(int i = 1; i <= links; i++)
	{
		vec2 p = hook_end + dir * (24.0f * i);
		gfx_quads_draw(p.x, p.y, 24, 16);
	}
	gfx_quads_setrotation(0);
	gfx_quads_end();

	render_hand(info, position, normalize(hook_end - position), -(float)M_PI / 2, vec2(20, 0));
}

void PLAYERS::render_weapon(const NETOBJ_CHARACTER *prev, const NETOBJ_CHARACTER *player, const ANIMSTATE *pose,
	const MOX_RENDER_INFO *info, vec2 position, vec2 direction, float angle, float intratick)
{
	// Clamped for the table lookup only. The branches below compare the raw number, so an unknown
	// weapon takes the last branch and is drawn with the nearest table entry.
	int iw = clamp(player->weapon, 0, NUM_WEAPONS - 1);
	const WEAPONSPEC *wspec = &data->weapons.id[iw];
	bool left = direction.x < 0;
	float attach_angle = pose->attach.angle * (float)M_PI * 2;

	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	gfx_quads_setrotation(attach_angle + angle);
	select_sprite(wspec->sprite_body, left ? SPRITE_FLAG_FLIP_Y : 0);

	// Each branch leaves the weapon's place in p, which the muzzle flash and the hand reuse.
	vec2 p;
	// Hammer and ninja ignore the aim angle: they stand a quarter turn up, plus the swing from the
	// pose, mirrored when facing left.
	if(player->weapon == WEAPON_HAMMER)
	{
		p = position + vec2(pose->attach.x, pose->attach.y);
		p.y += wspec->offsety;
		if(left)
		{
			gfx_quads_setrotation(-(float)M_PI / 2 - attach_angle);
			p.x -= wspec->offsetx;
		}
		else
			gfx_quads_setrotation(-(float)M_PI / 2 + attach_angle);
		draw_sprite(p.x, p.y, (float)wspec->visual_size);
	}
	else if(player->weapon == WEAPON_NINJA)
	{
		p = position;
		p.y += wspec->offsety;
		if(left)
		{
			gfx_quads_setrotation(-(float)M_PI / 2 - attach_angle);
			p.x -= wspec->offsetx;
			gameclient.effects->powerupshine(p + vec2(32, 0), vec2(32, 12));
		}
		else
		{
			gfx_quads_setrotation(-(float)M_PI / 2 + attach_angle);
			gameclient.effects->powerupshine(p - vec2(32, 0), vec2(32, 12));
		}
		draw_sprite(p.x, p.y, (float)wspec->visual_size);

		if(client_tick() - player->attacktick <= 8 && wspec->num_sprite_muzzles > 0)
		{
			const SPRITE *muzzle = wspec->sprite_muzzles[rand() % wspec->num_sprite_muzzles];
			vec2 moved = vec2((float)player->x, (float)player->y) - vec2((float)prev->x, (float)prev->y);
			// The burst trails the movement between the two states. Without movement there is no
			// direction to normalize, and it sits on the player.
			vec2 md = length(moved) > 0 ? normalize(moved) : vec2(0, 0);
			gfx_quads_setrotation(get_angle(md));
			select_sprite(muzzle);
			vec2 at = position - md * wspec->muzzleoffsetx;
			draw_sprite(at.x, at.y, 160.0f);
		}
	}
	else
	{
		// One half sine wave over 5 ticks pushes the weapon back by up to 10 units: 2 ticks plus a
		// fraction of 0.5 gives a = 0.5 and the full 10.
		float a = (client_tick() - player->attacktick + intratick) / 5.0f;
		float recoil = a < 1 ? sinf(a * (float)M_PI) : 0;
		p = position + direction * wspec->offsetx - direction * recoil * 10;
		p.y += wspec->offsety;
		draw_sprite(p.x, p.y, (float)wspec->visual_size);
	}

	if((player->weapon == WEAPON_GUN || player->weapon == WEAPON_SHOTGUN) && wspec->num_sprite_muzzles > 0)
	{
		int ticks = client_tick() - player->attacktick;
		float alpha = 0;
		if(ticks < wspec->muzzleduration + 3)
		{
			// The flash is drawn while alpha is above 0. With a muzzleduration of 5, 4 ticks and a
			// fraction of 0.5 give t = 0.9 and alpha 0.2, still shown; at t = 1 it is gone.
			float t = (ticks + intratick) / wspec->muzzleduration;
			alpha = mix(2.0f, 0.0f, clamp(t, 0.0f, 1.0f));
		}
		const SPRITE *muzzle = wspec->sprite_muzzles[rand() % wspec->num_sprite_muzzles];
		if(alpha > 0)
		{
			// The vector across the aim flips over when facing left, so the offset changes sign to
			// keep the flash on the same side of the barrel.
			float off_y = -wspec->muzzleoffsety;
			if(left)
				off_y = -off_y;
			select_sprite(muzzle, left ? SPRITE_FLAG_FLIP_Y : 0);
			vec2 muzzle_pos = p + direction * wspec->muzzleoffsetx + vec2(-direction.y, direction.x) * off_y;
			draw_sprite(muzzle_pos.x, muzzle_pos.y, (float)wspec->visual_size);
		}
	}
	gfx_quads_setrotation(0);
	gfx_quads_end();

	// render_hand sets its own texture and batch, so it must come after the weapon's batch has
	// ended.
	if(player->weapon == WEAPON_GUN)
		render_hand(info, p, direction, -3 * (float)M_PI / 4, vec2(-15, 4));
	else if(player->weapon == WEAPON_SHOTGUN)
		render_hand(info, p, direction, -(float)M_PI / 2, vec2(-5, 4));
	else if(player->weapon == WEAPON_GRENADE)
		render_hand(info, p, direction, -(float)M_PI / 2, vec2(-4, 7));
}

void PLAYERS::render_emoticon(int client_id, vec2 position)
{
	const GAMECLIENT::CLIENT_DATA &client = gameclient.clients[client_id];
	int tick = client_tick();
	int speed = client_tickspeed();
	// A start of -1 means no emoticon; otherwise it lasts two seconds' worth of ticks.
	if(client.emoticon_start == -1 || client.emoticon_start + 2 * speed <= tick)
		return;
	// Below 10 ticks per second speed / 10 would be 0, and it is a divisor below.
	if(client.emoticon < 0 || client.emoticon >= NUM_EMOTICONS || speed < 10)
		return;
	int since_start = tick - client.emoticon_start;
	int from_end = client.emoticon_start + 2 * speed - tick;

	// At 50 ticks per second the emoticon grows over the first 5 ticks, wiggles during the first
	// 10 and fades over the last 10.
	float alpha = from_end < speed / 5 ? from_end / (float)(speed / 5) : 1.0f;
	float h = since_start < speed / 10 ? since_start / (float)(speed / 10) : 1.0f;
	float wiggle = since_start < speed / 5 ? since_start / (float)(speed / 5) : 0.0f;

	gfx_texture_set(data->images[IMAGE_EMOTICONS].id);
	gfx_quads_begin();
	gfx_quads_setrotation((float)M_PI / 6 * sinf(5 * wiggle));
	gfx_setcolor(1, 1, 1, alpha);
	select_sprite(SPRITE_OOP + client.emoticon);
	// Height and centre change together, so the lower edge stays 23 units above the position while
	// the sprite grows upward.
	gfx_quads_draw(position.x, position.y - 23 - 32 * h, 64, 64 * h);
	gfx_quads_end();
}
