/* The flow grid: velocities that explosions and movement push into. The
 * game never creates the grid, so every call on it does nothing. */
#ifndef GAME_CLIENT_COMPONENTS_FLOW_H
#define GAME_CLIENT_COMPONENTS_FLOW_H

#include <game/client/component.h>
#include <game/vmath.h>

class FLOW : public COMPONENT
{
public:
	/* pushes vel into the cell at pos; nothing without a grid */
	void add(vec2 pos, vec2 vel, float size) {}
};

#endif
