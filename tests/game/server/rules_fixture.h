/* The game rules in process: the game layer's fixture (the real game run
 * tick by tick by the test) on maps drawn with the rules' legend
 * (rules_blackbox.h), under a chosen game type. */
#ifndef TESTS_GAME_SERVER_RULES_FIXTURE_H
#define TESTS_GAME_SERVER_RULES_FIXTURE_H

#include "gamefixture.h"
#include "rules_blackbox.h"

#include <game/server/gamecontroller.h>

class RULES_FIXTURE : public GAME_FIXTURE
{
protected:
	/* The map becomes the current one and a game of that type starts. */
	bool load_rules(const char *gametype, const std::vector<std::string> &rows)
	{
		str_copy(config.sv_gametype, gametype, sizeof(config.sv_gametype));
		map_path = std::string(test_file_name()) + ".rules";
		return rules_map_write_file(map_path.c_str(), rows) && start_on_map_file();
	}

	PLAYER *player(int cid) { return game.players[cid]; }
};

#endif
