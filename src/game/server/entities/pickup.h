/* A health, armor, weapon or ninja item lying on the map. Taken, it waits
 * out its respawn time and comes back; it stays until the world goes. */
#ifndef GAME_SERVER_ENTITIES_PICKUP_H
#define GAME_SERVER_ENTITIES_PICKUP_H

#include <game/server/entity.h>

class PICKUP : public ENTITY
{
public:
	enum
	{
		RADIUS = 14,
	};

	int type;
	int subtype;
	/* -1 while present, else the tick after which it returns */
	int spawn_tick;

	PICKUP(int type, int subtype = 0);

	void reset() override;
	void tick() override;
	void snap(int snapping_client) override;

private:
	/* The respawn time in seconds when the character took it, else -1. */
	int give_to(class CHARACTER *chr);
};

#endif
