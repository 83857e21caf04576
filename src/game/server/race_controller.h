/* The race game type: no teams, no kill scoring, a round that ends at the
 * time limit only, and the record store of the map. The race rules of the
 * character, the chat and the console test is_race() (race_character.h,
 * race_chat.h).
 */
#ifndef GAME_SERVER_RACE_CONTROLLER_H
#define GAME_SERVER_RACE_CONTROLLER_H

#include "gamecontroller.h"
#include "race_score.h"

enum
{
	/* a racer's score until a time is known */
	RACE_SCORE_UNKNOWN = -9999,
};

class GAMECONTROLLER_RACE : public GAMECONTROLLER
{
public:
	SCORE score;

	GAMECONTROLLER_RACE();

	void tick() override;
	int on_character_death(CHARACTER *victim, PLAYER *killer, int weapon) override;
	void post_reset() override;
	bool is_race() const override { return true; }

	void do_race_time_check();
};

/* The record store of the running race game, null in other game types. */
SCORE *race_score();

#endif
