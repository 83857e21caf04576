/* The debug HUD: with dbg_tuning the tuning table (changed values in red)
 * and the velocity ramp as a graph; with debug the local character's speed
 * and the net object corrections. */
#ifndef GAME_CLIENT_COMPONENTS_DEBUGHUD_H
#define GAME_CLIENT_COMPONENTS_DEBUGHUD_H

#include <game/client/component.h>

class DEBUGHUD : public COMPONENT
{
public:
	void render_tuning();
	void render_netcorrections();
	void on_render() override;
};

#endif
