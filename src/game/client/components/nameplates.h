/* Name plates: each other player's name above the character, fading out
 * quickly once the aim is more than about 200 units away. */
#ifndef GAME_CLIENT_COMPONENTS_NAMEPLATES_H
#define GAME_CLIENT_COMPONENTS_NAMEPLATES_H

#include <game/client/component.h>
#include <game/protocol.h>
#include <game/vmath.h>

class NAMEPLATES : public COMPONENT
{
public:
	/* 1 with cl_nameplates_always, else fading with the aim's distance */
	static float plate_alpha(vec2 position, vec2 aim, bool always);
	void render_nameplate(const NETOBJ_CHARACTER *prev, const NETOBJ_CHARACTER *cur, const NETOBJ_PLAYER_INFO *info);
	void on_render() override;
};

#endif
