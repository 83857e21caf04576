/* A bot that races: a RACE_PILOT steers it, and it keeps where its
 * character stood at the end of every tick it saw, so a test can count the
 * ticks between two race tiles.
 *
 * The pilot decides each input on the core predicted from the newest
 * snapshot with the inputs sent since, as a game client predicts; the
 * speed-up and jumper tiles are predicted with the settings given here,
 * teleporters are left to the next snapshot.
 */
#ifndef TESTS_SUPPORT_RACEBOT_H
#define TESTS_SUPPORT_RACEBOT_H

#include "bot.h"
#include "racepilot.h"

#include <map>

class RACEBOT : public BOT
{
public:
	RACE_PILOT pilot;
	bool steering = false;
	/* the server's sv_jumper_add, for the prediction */
	int jumper_add = 0;

	/* where the own character stood at the end of each tick seen */
	std::map<int, vec2> positions;

	RACEBOT(const char *bot_name) : BOT(bot_name) {}

	/* Tick of the first position on a tile index from from_tick on, and of
	   the last one before before_tick; -1 when none. */
	int first_tick_on(int tile_index, int from_tick = 0) const;
	int last_tick_on(int tile_index, int before_tick) const;

protected:
	int on_input(int *data, int tick) override;
	void on_snapshot() override;

private:
	void step_prediction(CHARACTER_CORE *core, int tick);

	WORLD_CORE world;
	CHARACTER_CORE known;
	int known_tick = -1;
	std::map<int, NETOBJ_PLAYER_INPUT> sent;
};

#endif
