/* The effect spawners: game events and moving objects turned into
 * particles and sounds. The trail spawners are paced: each gets at most one
 * particle per 1/100 s however often it is called, so their particle count
 * does not grow with the frame rate.
 */
#ifndef GAME_CLIENT_COMPONENTS_EFFECTS_H
#define GAME_CLIENT_COMPONENTS_EFFECTS_H

#include <game/client/component.h>
#include <game/vmath.h>

#include <cstdint>

/* a random unit direction */
vec2 random_dir();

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

	/* calls of each spawner, paced or not, for the debug views and tests */
	int calls[NUM_EFFECTS] = {0};

	/* gate the smoke trail, the power-up shine and the flow decay */
	bool smoke_due = false;
	/* gates the bullet and skid trails */
	bool trail_due = false;

	void explosion(vec2 pos);
	void hammerhit(vec2 pos);
	void playerspawn(vec2 pos);
	/* client_id -1 for none: white blood */
	void playerdeath(vec2 pos, int client_id);
	void damage_indicator(vec2 pos, vec2 dir);
	void air_jump(vec2 pos);
	void skidtrail(vec2 pos, vec2 vel);
	void smoketrail(vec2 pos, vec2 vel);
	void bullettrail(vec2 pos);
	void powerupshine(vec2 pos, vec2 size);

	/* raises the pacing flags for this frame */
	void on_render() override;
	/* the same at a given time_get value */
	void update_pacing(int64_t now);

private:
	int64_t last_update_smoke = 0;
	int64_t last_update_trail = 0;
};

#endif
