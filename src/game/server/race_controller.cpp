#include "race_controller.h"

#include "gamecontext.h"
#include "player.h"
#include "race_collision.h"

#include <engine/config.h>
#include <engine/server.h>

GAMECONTROLLER_RACE::GAMECONTROLLER_RACE() : score(config.sv_map)
{
	gametype = "RACE";
	col_race_init();
}

void GAMECONTROLLER_RACE::tick()
{
	GAMECONTROLLER::tick();
	do_race_time_check();
}

void GAMECONTROLLER_RACE::do_race_time_check()
{
	if(game_over_tick != -1 || warmup)
		return;
	if(config.sv_timelimit > 0 &&
		(int64_t)(server_tick() - round_start_tick) >= (int64_t)config.sv_timelimit * server_tickspeed() * 60)
		endround();
}

int GAMECONTROLLER_RACE::on_character_death(CHARACTER *victim, PLAYER *killer, int weapon)
{
	return 0;
}

/* A reset score of 0 would beat every -int(time), so no finish after a
   warmup or restart could show on the scoreboard: racers start over as on
   entering. */
void GAMECONTROLLER_RACE::post_reset()
{
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(game.players[i])
		{
			game.players[i]->respawn();
			game.players[i]->score = RACE_SCORE_UNKNOWN;
		}
	}
}

SCORE *race_score()
{
	if(!game.controller || !game.controller->is_race())
		return nullptr;
	return &((GAMECONTROLLER_RACE *)game.controller)->score;
}
