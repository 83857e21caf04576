/* A rifle beam. Each evaluation draws one straight segment (from `from` to
 * `pos`); at a wall the beam reflects and the next segment follows after the
 * bounce delay, until its energy (reach in units) or its bounces run out or
 * it ends in a character. */
#ifndef GAME_SERVER_ENTITIES_LASER_H
#define GAME_SERVER_ENTITIES_LASER_H

#include <game/server/entity.h>

class LASER : public ENTITY
{
public:
	vec2 from;
	vec2 direction;
	float energy;
	int bounces;
	int eval_tick;
	int owner;

	LASER(vec2 pos, vec2 direction, float start_energy, int owner);

	void reset() override;
	void tick() override;
	void snap(int snapping_client) override;

	void do_bounce();

private:
	bool hit_character(vec2 from, vec2 to);
};

#endif
