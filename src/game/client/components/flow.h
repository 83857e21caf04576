/* The flow grid: velocities, one cell per 16 world units, that explosions
 * and moving objects push into and that decay by 0.85 at the smoke pacing.
 * Nothing creates the grid during play (init has no caller and cl_flow is
 * read by nothing), so add and update find no grid and do nothing.
 */
#ifndef GAME_CLIENT_COMPONENTS_FLOW_H
#define GAME_CLIENT_COMPONENTS_FLOW_H

#include <game/client/component.h>
#include <game/vmath.h>

class FLOW : public COMPONENT
{
public:
	vec2 *cells = nullptr;
	int height = 0;
	int width = 0;
	int spacing = 16;

	~FLOW() override;

	/* a zeroed grid over the game layer, replacing any earlier one */
	void init();
	/* pushes vel into the cell at pos; size is not used */
	void add(vec2 pos, vec2 vel, float size);
	void update();
	/* the cell's velocity; (0, 0) without a grid or outside it */
	vec2 get(vec2 pos) const;
	void dbg_render();

private:
	vec2 *cell_at(vec2 pos) const;
};

#endif
