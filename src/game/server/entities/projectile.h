/* A gun bullet, shotgun pellet or grenade. Its position is never stored
 * per tick: it follows calc_pos from where and when it was fired, the same
 * curve the clients draw from the start values they are sent. */
#ifndef GAME_SERVER_ENTITIES_PROJECTILE_H
#define GAME_SERVER_ENTITIES_PROJECTILE_H

#include <game/protocol.h>
#include <game/server/entity.h>

class PROJECTILE : public ENTITY
{
public:
	enum
	{
		FLAG_EXPLODE = 1,
	};

	vec2 direction;
	int lifespan;
	int owner;
	int type;
	int flags;
	int damage;
	int sound_impact;
	int weapon;
	float force;
	int start_tick;

	PROJECTILE(int type, int owner, vec2 pos, vec2 direction, int lifespan, int damage, int flags, float force,
		int sound_impact, int weapon);

	/* Where it is `time` seconds after it was fired. */
	vec2 get_pos(float time);
	void fill_info(NETOBJ_PROJECTILE *proj);

	void reset() override;
	void tick() override;
	void snap(int snapping_client) override;
};

#endif
