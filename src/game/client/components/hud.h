/* The HUD over the game: health, armor and ammo, the clock or "Sudden
 * Death", the team scores with the flags or their carriers, the warm-up,
 * the frame rate, the connection and team-balance warnings, the vote box
 * and the aim cursor. Drawn in a screen 300 units high. */
#ifndef GAME_CLIENT_COMPONENTS_HUD_H
#define GAME_CLIENT_COMPONENTS_HUD_H

#include <game/client/component.h>
#include <game/protocol.h>

class HUD : public COMPONENT
{
public:
	float width = 0;

	/* "%d:%02d" of the round's time: left with a time limit (0 once the
	   game is over), else gone */
	static void clock_text(const NETOBJ_GAME *game, int tick, int tick_speed, char *buf, int size);
	/* the warm-up's seconds left: whole above 4, with tenths below */
	static void warmup_text(int warmup_ticks, char *buf, int size);
	/* the team-balance warning shows */
	static bool teams_unbalanced(const NETOBJ_GAME *game, const int team_size[2], bool warn);

	void on_reset() override {}
	void on_render() override;

private:
	void render_healthandammo(const NETOBJ_CHARACTER *character);
	void render_goals();
	void render_fps();
	void render_connectionwarning();
	void render_teambalancewarning();
	void render_voting();
	void render_cursor();
};

#endif
