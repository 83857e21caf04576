/* Draws the current snapshot's projectiles, pickups, lasers and flags, in
 * the game group's world units between the two map passes. */
#ifndef GAME_CLIENT_COMPONENTS_ITEMS_H
#define GAME_CLIENT_COMPONENTS_ITEMS_H

#include <game/client/component.h>
#include <game/protocol.h>

class ITEMS : public COMPONENT
{
public:
	void on_render() override;

	void render_projectile(const NETOBJ_PROJECTILE *current, int item_id);
	void render_pickup(const NETOBJ_PICKUP *prev, const NETOBJ_PICKUP *current);
	void render_laser(const NETOBJ_LASER *current);
	void render_flag(const NETOBJ_FLAG *prev, const NETOBJ_FLAG *current);

	/* How far a laser has narrowed: 0 new, 1 gone; a bounce delay of 0 or
	   less (a server's tuning) counts as gone at once. */
	static float laser_age(float ticks_since_start, float bounce_delay_ms);
};

#endif
