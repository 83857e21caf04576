/* Draws every character between the two map passes: others first, the
 * local player on top. Each gets its pose, the hook with its chain, the
 * weapon with recoil and muzzle flash, the hands, the mox, the chat bubble
 * and the emoticon; the local player is drawn where prediction has it. */
#ifndef GAME_CLIENT_COMPONENTS_PLAYERS_H
#define GAME_CLIENT_COMPONENTS_PLAYERS_H

#include <game/client/component.h>
#include <game/client/render.h>
#include <game/protocol.h>

class PLAYERS : public COMPONENT
{
public:
	enum
	{
		MAX_HOOK_CHAIN_LINKS = 1024,
	};

	void on_render() override;

	void render_player(const NETOBJ_CHARACTER *prev_char, const NETOBJ_CHARACTER *player_char,
		const NETOBJ_PLAYER_INFO *player_info);
	static void render_hand(const MOX_RENDER_INFO *info, vec2 center, vec2 dir, float angle_offset,
		vec2 post_rot_offset);

	/* the hook's chain links between hook end and mox, at most
	   MAX_HOOK_CHAIN_LINKS */
	static int chain_links(float distance);

private:
	void render_hook(const NETOBJ_CHARACTER *prev, const NETOBJ_CHARACTER *player, const MOX_RENDER_INFO *info,
		vec2 position, float intratick, int client_id);
	void render_weapon(const NETOBJ_CHARACTER *prev, const NETOBJ_CHARACTER *player, const ANIMSTATE *pose,
		const MOX_RENDER_INFO *info, vec2 position, vec2 direction, float angle, float intratick);
	void render_emoticon(int client_id, vec2 position);
};

#endif
