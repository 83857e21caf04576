/* Race runs: every run of the local player from the start tile is recorded
 * as "demos/<map>_tmp.demo" in the save directory; after the finish the
 * server's chat line gives the official time, and a run faster than the
 * map's stored best is kept as "demos/<map>_best_<seconds>.demo" (three
 * decimals), replacing the old best.
 *
 * The server's line reads "<name> finished in: <m> minute(s) <s> second(s)";
 * the game type "HpRACE" may put text before the name.
 */
#ifndef GAME_CLIENT_COMPONENTS_RACE_H
#define GAME_CLIENT_COMPONENTS_RACE_H

#include <game/client/component.h>
#include <game/vmath.h>

/* The run time in seconds when text announces name's finish, else -1. */
float race_parse_finish(const char *text, const char *name, const char *gametype);
/* The time a best-run file name carries after prefix, or -1 when it carries
   none. */
float race_best_time_of(const char *filename, const char *prefix);

class RACE : public COMPONENT
{
public:
	enum
	{
		STATE_IDLE = 0,
		STATE_RUNNING,
		STATE_FINISHED,
	};

	int state = STATE_IDLE;
	int finish_tick = 0;
	float time = 0.0f;
	char map[128] = {0};
	/* where the last frame saw the local mox */
	vec2 last_pos;
	bool has_last_pos = false;

	/* a move longer than this in one frame is a jump (spawn, teleporter) */
	static constexpr float MAX_FRAME_TRAVEL = 640.0f;
	/* under half a tile, so that no line is stepped over */
	static constexpr float PATH_STEP = 8.0f;

	void on_reset() override;
	void on_render() override;
	void on_message(int msg_type, void *raw) override;

	/* one frame's logic at a position, for the render step and the tests */
	void update_at(int x, int y, int now);
	/* The frame's logic for a move since the last frame: a slow frame or a
	   fast mox can pass a start or finish line between two frames. */
	void update_along(vec2 from, vec2 to, int now);
	/* files the finished run against the stored best; the recording has
	   stopped */
	void keep_best();
};

#endif
