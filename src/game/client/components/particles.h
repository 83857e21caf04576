/* Particles, drawn group by group at three depths of the render order.
 * Its slots stand ready; the particles are not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_PARTICLES_H
#define GAME_CLIENT_COMPONENTS_PARTICLES_H

#include <game/client/component.h>

class PARTICLES : public COMPONENT
{
public:
	enum
	{
		GROUP_PROJECTILE_TRAIL = 0,
		GROUP_EXPLOSIONS,
		GROUP_GENERAL,
		NUM_GROUPS
	};

	class RENDER_GROUP : public COMPONENT
	{
	public:
		PARTICLES *parts;
		int group;
		RENDER_GROUP(PARTICLES *owner, int group_number) : parts(owner), group(group_number) {}
	};

	RENDER_GROUP render_trail{this, GROUP_PROJECTILE_TRAIL};
	RENDER_GROUP render_explosions{this, GROUP_EXPLOSIONS};
	RENDER_GROUP render_general{this, GROUP_GENERAL};
};

#endif
