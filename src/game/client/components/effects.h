/* The effect spawners that turn game events into particles. Its slot
 * stands ready; the particles are not built yet, so each spawner only
 * counts its calls. */
#ifndef GAME_CLIENT_COMPONENTS_EFFECTS_H
#define GAME_CLIENT_COMPONENTS_EFFECTS_H

#include <game/client/component.h>
#include <game/vmath.h>

class EFFECTS : public COMPONENT
{
public:
	enum
	{
		EFFECT_EXPLOSION = 0,
		EFFECT_HAMMERHIT,
		EFFECT_PLAYERSPAWN,
		EFFECT_PLAYERDEATH,
		EFFECT_DAMAGE_INDICATOR,
		EFFECT_AIR_JUMP,
		EFFECT_SKIDTRAIL,
		EFFECT_SMOKETRAIL,
		EFFECT_BULLETTRAIL,
		EFFECT_POWERUPSHINE,
		NUM_EFFECTS
	};

	int calls[NUM_EFFECTS] = {0};

	void explosion(vec2 pos) { calls[EFFECT_EXPLOSION]++; }
	void hammerhit(vec2 pos) { calls[EFFECT_HAMMERHIT]++; }
	void playerspawn(vec2 pos) { calls[EFFECT_PLAYERSPAWN]++; }
	/* client_id -1 for none */
	void playerdeath(vec2 pos, int client_id) { calls[EFFECT_PLAYERDEATH]++; }
	void damage_indicator(vec2 pos, vec2 dir) { calls[EFFECT_DAMAGE_INDICATOR]++; }
	void air_jump(vec2 pos) { calls[EFFECT_AIR_JUMP]++; }
	void skidtrail(vec2 pos, vec2 vel) { calls[EFFECT_SKIDTRAIL]++; }
	void smoketrail(vec2 pos, vec2 vel) { calls[EFFECT_SMOKETRAIL]++; }
	void bullettrail(vec2 pos) { calls[EFFECT_BULLETTRAIL]++; }
	void powerupshine(vec2 pos, vec2 size) { calls[EFFECT_POWERUPSHINE]++; }
};

#endif
