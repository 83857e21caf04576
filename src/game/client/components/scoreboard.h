/* The scoreboard: one score table, or one a team in team games, with the
 * result once the game is over, the score and time limits and the round,
 * and the spectators. Shown while its key is held, while the local player
 * is dead and when the game is over; the held key also hides the message
 * of the day. */
#ifndef GAME_CLIENT_COMPONENTS_SCOREBOARD_H
#define GAME_CLIENT_COMPONENTS_SCOREBOARD_H

#include <game/client/component.h>
#include <game/protocol.h>

class SCOREBOARD : public COMPONENT
{
public:
	/* the +scoreboard key is held */
	bool active = false;

	bool is_shown() const;
	/* The player infos of the current snapshot in a team, at most
	   PROTOCOL_MAX_CLIENTS, in snapshot order. Returns their number. */
	static int players_in(int team, const NETOBJ_PLAYER_INFO **out);
	/* The same, highest score first; equal scores keep their snapshot
	   order. */
	static int team_players(int team, const NETOBJ_PLAYER_INFO **out);

	void on_console_init() override;
	void on_reset() override { active = false; }
	void on_render() override;

private:
	void render_scoreboard(float x, float y, float w, int team, const char *title);
	void render_goals(float x, float y, float w);
	void render_spectators(float x, float y, float w);
};

#endif
