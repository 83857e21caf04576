#include "gamecontroller_tdm.h"

#include "entities/character.h"
#include "player.h"

#include <game/protocol.h>

GAMECONTROLLER_TDM::GAMECONTROLLER_TDM()
{
	gametype = "TDM";
	game_flags = GAMEFLAG_TEAMS;
}

void GAMECONTROLLER_TDM::tick()
{
	do_team_score_wincheck();
	GAMECONTROLLER::tick();
}

int GAMECONTROLLER_TDM::on_character_death(CHARACTER *victim, PLAYER *killer, int weapon)
{
	GAMECONTROLLER::on_character_death(victim, killer, weapon);

	/* the killer may have left while their shot was still flying; team
	   changes and leaving the game count for nobody */
	if(killer && weapon != WEAPON_GAME)
	{
		if(killer == victim->player || killer->team == victim->team)
			teamscore[killer->team & 1]--;
		else
			teamscore[killer->team & 1]++;
	}
	return 0;
}
