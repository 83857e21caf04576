/*
 * Runs the base rules of a match: it gathers spawn points and pickups from map entities, scores
 * kills, and leads rounds from warmup through play to game over. The win checks are not called by
 * the base tick; a game type calls the one that fits it. They end the round through endround,
 * which pauses the world, and ten seconds later tick rotates the map and starts the next round.
 * Team changes report to check_team_balance, which starts a timer, and tick moves players by force
 * once that timer runs out. Both game_over_tick and unbalanced_tick hold -1 while they are not
 * running.
 */
#include "gamecontroller.h"

#include "entities/character.h"
#include "entities/pickup.h"
#include "gamecontext.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/server.h>
#include <game/mapitems.h>

#include <climits>
#include <stdlib.h>

static const int TEAM_COLORS[2] = {65387, 10223467};

/* A negative length is no warmup; a huge one is cut where the tick count
   still fits an int (the game object's field is non-negative). */
static int warmup_ticks_for(int seconds)
{
	if(seconds <= 0)
		return 0;
	int tickspeed = server_tickspeed();
	// Cutting the seconds before multiplying avoids the overflow. At 50 ticks per second the limit
	// is 42949672 seconds, giving 2147483600 ticks.
	return min(seconds, INT_MAX / tickspeed) * tickspeed;
}

GAMECONTROLLER::GAMECONTROLLER()
{
	// With a warmup of 0 the first round is already running, without a call to startround;
	// otherwise tick calls it when the count runs out.
	warmup = warmup_ticks_for(config.sv_warmup);
	round_start_tick = server_tick();
}

GAMECONTROLLER::~GAMECONTROLLER()
{
}

bool GAMECONTROLLER::is_teamplay() const
{
	return (game_flags & GAMEFLAG_TEAMS) != 0;
}

bool GAMECONTROLLER::is_friendly_fire(int client_id1, int client_id2) const
{
	if(client_id1 == client_id2 || !is_teamplay())
		return false;
	PLAYER *p1 = game.player(client_id1);
	PLAYER *p2 = game.player(client_id2);
	return p1 && p2 && p1->team == p2->team;
}

bool GAMECONTROLLER::is_force_balanced()
{
	bool was = force_balanced;
	force_balanced = false;
	return was;
}

int GAMECONTROLLER::clampteam(int team) const
{
	// Negative numbers mean watching. Team games keep the lowest bit, so 0 and 1 stay and 3
	// becomes 1; without teams every player belongs to team 0.
	if(team < 0)
		return TEAM_SPECTATORS;
	if(is_teamplay())
		return team & 1;
	return 0;
}

/* ---- spawning ---- */

float GAMECONTROLLER::evaluate_spawn_pos(SPAWNEVAL *eval, vec2 pos)
{
	/* in race other characters never make a spawn point worse */
	if(is_race())
		return 0.0f;
	// Lower is better: each character adds the inverse of its distance, and a team mate adds half.
	// Enemies at 100 and 200 units give 0.01 + 0.005 = 0.015.
	float score = 0.0f;
	for(ENTITY *ent = game.world.find_first(NETOBJTYPE_CHARACTER); ent; ent = ent->typenext())
	{
		CHARACTER *chr = (CHARACTER *)ent;
		float scoremod = 1.0f;
		if(eval->friendly_team != -1 && chr->team == eval->friendly_team)
			scoremod = 0.5f;
		float d = distance(pos, chr->pos);
		// Avoids dividing by zero. An occupied point gets a huge score but can still be chosen
		// when there is no better one.
		if(d == 0.0f)
			score += scoremod * 1000000000.0f;
		else
			score += scoremod * (1.0f / d);
	}
	return score;
}

void GAMECONTROLLER::evaluate_spawn_type(SPAWNEVAL *eval, int type)
{
	for(int i = 0; i < num_spawn_points[type]; i++)
	{
		float s = evaluate_spawn_pos(eval, spawn_points[type][i]);
		// The first point is taken whatever its score, and a tie keeps the earlier one. The result
		// stays in eval, so calls for several lists compete for one best point. In race all points
		// score 0, so the first one stored wins.
		if(!eval->got || s < eval->score)
		{
			eval->got = true;
			eval->score = s;
			eval->pos = spawn_points[type][i];
		}
	}
}

bool GAMECONTROLLER::can_spawn(PLAYER *player, vec2 *out_pos)
{
	if(player->team == TEAM_SPECTATORS)
		return false;

	SPAWNEVAL eval;
	if(is_teamplay())
	{
		/* own team's points first, then the neutral ones, then the enemy's */
		eval.friendly_team = player->team;
		// List 0 is neutral, 1 red and 2 blue, hence the offset of one. A later list is tried when
		// the earlier ones hold no points at all, not when their points are crowded.
		evaluate_spawn_type(&eval, 1 + (player->team & 1));
		if(!eval.got)
		{
			evaluate_spawn_type(&eval, 0);
			if(!eval.got)
				evaluate_spawn_type(&eval, 1 + ((player->team + 1) & 1));
		}
	}
	else
	{
		evaluate_spawn_type(&eval, 0);
		evaluate_spawn_type(&eval, 1);
		evaluate_spawn_type(&eval, 2);
	}

	*out_pos = eval.pos;
	// Without any spawn point, out_pos has received the default position of SPAWNEVAL, so callers
	// must go by the return value.
	return eval.got;
}

bool GAMECONTROLLER::on_entity(int index, vec2 pos)
{
	// Relies on the spawn entity numbers being consecutive and in the order of the lists: neutral,
	// red, blue.
	if(index >= ENTITY_SPAWN && index <= ENTITY_SPAWN_BLUE)
	{
		int list = index - ENTITY_SPAWN;
		// Points beyond MAX_SPAWN_POINTS are dropped without a message.
		if(num_spawn_points[list] < MAX_SPAWN_POINTS)
			spawn_points[list][num_spawn_points[list]++] = pos;
		return false;
	}

	int type = -1;
	int subtype = 0;
	if(index == ENTITY_ARMOR_1)
		type = PICKUP_ARMOR;
	else if(index == ENTITY_HEALTH_1)
		type = PICKUP_HEALTH;
	else if(index == ENTITY_WEAPON_SHOTGUN)
	{
		type = PICKUP_WEAPON;
		subtype = WEAPON_SHOTGUN;
	}
	else if(index == ENTITY_WEAPON_GRENADE)
	{
		type = PICKUP_WEAPON;
		subtype = WEAPON_GRENADE;
	}
	else if(index == ENTITY_WEAPON_RIFLE)
	{
		type = PICKUP_WEAPON;
		subtype = WEAPON_RIFLE;
	}
	else if(index == ENTITY_POWERUP_NINJA && config.sv_powerups)
	{
		type = PICKUP_NINJA;
		subtype = WEAPON_NINJA;
	}

	if(type == -1)
		return false;
	PICKUP *pickup = new PICKUP(type, subtype);
	pickup->pos = pos;
	return true;
}

void GAMECONTROLLER::on_character_spawn(CHARACTER *chr)
{
	chr->health = 10;
	chr->weapons[WEAPON_HAMMER].got = true;
	chr->weapons[WEAPON_HAMMER].ammo = -1;
	chr->weapons[WEAPON_GUN].got = true;
	chr->weapons[WEAPON_GUN].ammo = 10;
}

int GAMECONTROLLER::on_character_death(CHARACTER *victim, PLAYER *killer, int weapon)
{
	// Without a killer nobody's score changes. The weapon plays no part here, so a death that
	// names the victim as killer costs a point whatever the cause.
	if(!killer)
		return 0;
	if(killer == victim->player)
		killer->score--; /* suicide */
	else if(is_teamplay() && victim->team == killer->team)
		killer->score--; /* team kill */
	else
		killer->score++;
	return 0;
}

void GAMECONTROLLER::on_player_info_change(PLAYER *player)
{
	// Keeps the index into TEAM_COLORS valid; spectators keep the colours they chose.
	if(!is_teamplay() || player->team < TEAM_RED || player->team > TEAM_BLUE)
		return;
	player->use_custom_color = 1;
	player->color_body = TEAM_COLORS[player->team];
	player->color_feet = TEAM_COLORS[player->team];
}

const char *GAMECONTROLLER::get_team_name(int team)
{
	if(is_teamplay())
	{
		if(team == TEAM_RED)
			return "red team";
		if(team == TEAM_BLUE)
			return "blue team";
		return "spectators";
	}
	if(team == 0)
		return "game";
	return "spectators";
}

/* players in teams 0 and 1, leaving one client out */
static void count_team_players(int *counts, int notthisid)
{
	counts[0] = 0;
	counts[1] = 0;
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		PLAYER *p = game.players[i];
		// Passing -1 as notthisid leaves nobody out, since no slot has that number.
		if(p && i != notthisid && (p->team == TEAM_RED || p->team == TEAM_BLUE))
			counts[p->team]++;
	}
}

int GAMECONTROLLER::get_auto_team(int notthisid)
{
	if(config.dbg_stress)
		return 0;

	int counts[2];
	count_team_players(counts, notthisid);
	int team = 0;
	// A tie goes to red. The limit on active players is tested afterwards, and a full game turns
	// the choice into spectators.
	if(is_teamplay())
		team = counts[TEAM_RED] > counts[TEAM_BLUE] ? TEAM_BLUE : TEAM_RED;

	if(can_join_team(team, notthisid))
		return team;
	return TEAM_SPECTATORS;
}

bool GAMECONTROLLER::can_join_team(int team, int notthisid)
{
	/* watching is always allowed */
	if(team == TEAM_SPECTATORS)
		return true;
	int counts[2];
	count_team_players(counts, notthisid);
	// With 16 clients and 2 spectator slots, 13 others playing leave room for one more, while 14
	// do not.
	return counts[0] + counts[1] < config.sv_max_clients - config.sv_spectator_slots;
}

bool GAMECONTROLLER::can_change_team(PLAYER *player, int jointeam) const
{
	jointeam = clampteam(jointeam);
	if(!is_teamplay() || jointeam == TEAM_SPECTATORS || !config.sv_teambalance_time)
		return true;

	/* the team sizes as they would be after the move */
	int t[2];
	// The player is still counted in the old team here, then moved on paper. A player who is in a
	// team is taken to come from the other one, so jointeam must differ from the present team.
	count_team_players(t, -1);
	t[jointeam]++;
	if(player->team == TEAM_RED || player->team == TEAM_BLUE)
		t[jointeam ^ 1]--;

	// An uneven result is accepted when the move helps the smaller team. From 1:5 a blue player
	// may join red, giving 2:4; from 3:3 a red player may not join blue, though that also gives
	// 2:4.
	if(abs(t[0] - t[1]) >= 2)
		return (t[0] < t[1] && jointeam == TEAM_RED) || (t[0] > t[1] && jointeam == TEAM_BLUE);
	return true;
}

bool GAMECONTROLLER::check_team_balance()
{
	if(!is_teamplay() || !config.sv_teambalance_time)
		return true;

	int t[2];
	count_team_players(t, -1);
	if(abs(t[0] - t[1]) >= 2)
	{
		dbg_msg("game", "Team is NOT balanced (red=%d blue=%d)", t[0], t[1]);
		// Keeps the tick at which the imbalance began. Restarting it on each call would let
		// frequent team changes put off the forced balancing.
		if(unbalanced_tick == -1)
			unbalanced_tick = server_tick();
		return false;
	}
	dbg_msg("game", "Team is balanced (red=%d blue=%d)", t[0], t[1]);
	unbalanced_tick = -1;
	return true;
}

/* ---- rounds ---- */

void GAMECONTROLLER::resetgame()
{
	game.world.reset_requested = true;
}

// Player scores are cleared here; startround clears the team scores itself and just requests the
// world reset.
void GAMECONTROLLER::post_reset()
{
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(game.players[i])
		{
			game.players[i]->respawn();
			game.players[i]->score = 0;
		}
	}
}

void GAMECONTROLLER::startround()
{
	resetgame();
	round_start_tick = server_tick();
	sudden_death = 0;
	game_over_tick = -1;
	game.world.paused = false;
	teamscore[TEAM_RED] = 0;
	teamscore[TEAM_BLUE] = 0;
	unbalanced_tick = -1;
	force_balanced = false;
	dbg_msg("game", "start round type='%s' teamplay='%d'", gametype, game_flags & GAMEFLAG_TEAMS);
}

void GAMECONTROLLER::endround()
{
	// Warmup has no round to end, so a win check or map change during it leaves the game running.
	if(warmup)
		return;
	game.world.paused = true;
	game_over_tick = server_tick();
	sudden_death = 0;
}

void GAMECONTROLLER::do_warmup(int seconds)
{
	// Zero or less stops a running warmup without starting a new round, because tick calls
	// startround when its own countdown reaches zero.
	warmup = warmup_ticks_for(seconds);
}

void GAMECONTROLLER::change_map(const char *to_map)
{
	str_copy(map_wish, to_map, sizeof(map_wish));
	// During warmup this does nothing, and the wish waits in map_wish until a later round is over.
	// Otherwise cyclemap picks it up ten seconds from now.
	endround();
}

static bool is_separator(char c)
{
	return c == ';' || c == ' ' || c == ',' || c == '\t';
}

void GAMECONTROLLER::cyclemap()
{
	if(map_wish[0] != 0)
	{
		dbg_msg("game", "rotating map to %s", map_wish);
		str_copy(config.sv_map, map_wish, sizeof(config.sv_map));
		map_wish[0] = 0;
		round_count = 0;
		return;
	}
	if(!str_length(config.sv_maprotation))
		return;
	// tick raises round_count after calling cyclemap, so the round just finished is not yet
	// included. With three rounds per map, counts 0 and 1 stay on the map and 2 moves on.
	if(round_count < config.sv_rounds_per_map - 1)
		return;

	/* the word after the current map, or the first word when the current
	   map is the last or not in the rotation; names match whole words only */
	const char *rotation = config.sv_maprotation;
	const char *current = config.sv_map;
	int current_len = str_length(current);
	const char *next = rotation;
	bool found = false;
	while(*next && !found)
	{
		while(*next && is_separator(*next))
			next++;
		int word_len = 0;
		while(next[word_len] && !is_separator(next[word_len]))
			word_len++;
		// Comparing lengths first keeps "dm1" from matching the start of "dm10". With the rotation
		// "dm1 dm2;dm10" and the current map dm1, the scan stops behind the first word and the
		// next one is dm2.
		if(word_len == current_len && word_len > 0 && str_comp_num(next, current, current_len) == 0)
			found = true;
		next += word_len;
	}
	while(*next && is_separator(*next))
		next++;
	if(!found || !*next)
	{
		next = rotation;
		while(*next && is_separator(*next))
			next++;
	}

	char buf[512];
	int len = 0;
	while(next[len] && !is_separator(next[len]) && len < (int)sizeof(buf) - 1)
	{
		buf[len] = next[len];
		len++;
	}
	buf[len] = 0;
	// A rotation made of nothing but separators leaves the map as it is.
	if(!len)
		return;

	round_count = 0;
	dbg_msg("game", "rotating map to %s", buf);
	str_copy(config.sv_map, buf, sizeof(config.sv_map));
}

/* ---- win checks and the tick ---- */

static bool time_limit_reached(int round_start_tick)
{
	// The product is 64 bits wide so that a large limit cannot overflow. Ten minutes at 50 ticks
	// per second are 30000 ticks; a limit of 0 turns the test off.
	return config.sv_timelimit > 0 &&
		(int64_t)(server_tick() - round_start_tick) >= (int64_t)config.sv_timelimit * server_tickspeed() * 60;
}

void GAMECONTROLLER::do_team_score_wincheck()
{
	// Without this guard a finished round would be ended again on each tick, moving game_over_tick
	// forward so that the next round never came.
	if(game_over_tick != -1 || warmup)
		return;
	bool score_reached = config.sv_scorelimit > 0 &&
		(teamscore[TEAM_RED] >= config.sv_scorelimit || teamscore[TEAM_BLUE] >= config.sv_scorelimit);
	if(score_reached || time_limit_reached(round_start_tick))
	{
		// A tie leads to sudden death. The limit stays reached, so the round ends at the first
		// check that finds the scores different.
		if(teamscore[TEAM_RED] != teamscore[TEAM_BLUE])
			endround();
		else
			sudden_death = 1;
	}
}

void GAMECONTROLLER::do_player_score_wincheck()
{
	if(game_over_tick != -1 || warmup)
		return;
	int topscore = 0;
	int topscore_count = 0;
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		PLAYER *p = game.players[i];
		if(!p)
			continue;
		// A new top score restarts the count and an equal one adds to it. Scores of 20, 20 and 7
		// with a limit of 20 give a count of two and sudden death; when one leader reaches 21, the
		// round ends.
		if(p->score > topscore)
		{
			topscore = p->score;
			topscore_count = 1;
		}
		else if(p->score == topscore)
			topscore_count++;
	}

	if((config.sv_scorelimit > 0 && topscore >= config.sv_scorelimit) || time_limit_reached(round_start_tick))
	{
		if(topscore_count == 1)
			endround();
		else
			sudden_death = 1;
	}
}

void GAMECONTROLLER::balance_teams()
{
	dbg_msg("game", "Balancing teams");

	int t[2] = {0, 0};
	int tscore[2] = {0, 0};
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		PLAYER *p = game.players[i];
		if(p && (p->team == TEAM_RED || p->team == TEAM_BLUE))
		{
			t[p->team]++;
			tscore[p->team] += p->score;
		}
	}

	if(abs(t[0] - t[1]) >= 2)
	{
		int m = t[0] > t[1] ? TEAM_RED : TEAM_BLUE;
		// Each move changes the difference by two, so half of it is enough: 6:2 moves two players
		// and 5:2 moves one.
		int num_balance = abs(t[0] - t[1]) / 2;
		for(int n = 0; n < num_balance; n++)
		{
			/* the player whose move leaves the smallest score difference */
			PLAYER *best = nullptr;
			int best_diff = 0;
			for(int i = 0; i < MAX_CLIENTS; i++)
			{
				PLAYER *p = game.players[i];
				if(!p || p->team != m)
					continue;
				// A move takes the score from one team and adds it to the other, hence the factor
				// of two. With team scores of 30 and 10, a player with 10 points gives a
				// difference of 0.
				int diff = abs(tscore[m ^ 1] + 2 * p->score - tscore[m]);
				if(!best || diff < best_diff)
				{
					best = p;
					best_diff = diff;
				}
			}
			if(!best)
				break;
			// Saved and written back, so a forced move leaves the player's score alone whatever
			// set_team does to it.
			int score_before = best->score;
			best->set_team(m ^ 1);
			best->score = score_before;
			best->respawn();
			best->force_balanced = true;
		}
		force_balanced = true;
	}
	// Cleared even when no move was needed; otherwise tick would call this function again every
	// tick.
	unbalanced_tick = -1;
}

void GAMECONTROLLER::update_browse_info()
{
	// Progress in percent, taken from whichever limit is closest, or -1 for none. With 20 percent
	// of the time gone and 12 of 20 points scored, 60 is reported.
	int64_t prog = -1;
	if(config.sv_timelimit > 0)
		prog = (int64_t)(server_tick() - round_start_tick) * 100 / ((int64_t)config.sv_timelimit * server_tickspeed() * 60);
	if(config.sv_scorelimit)
	{
		if(is_teamplay())
		{
			prog = max(prog, (int64_t)teamscore[TEAM_RED] * 100 / config.sv_scorelimit);
			prog = max(prog, (int64_t)teamscore[TEAM_BLUE] * 100 / config.sv_scorelimit);
		}
		else
		{
			for(int i = 0; i < MAX_CLIENTS; i++)
			{
				if(game.players[i])
					prog = max(prog, (int64_t)game.players[i]->score * 100 / config.sv_scorelimit);
			}
		}
	}
	if(warmup)
		prog = -1;
	server_setbrowseinfo(gametype, (int)clamp(prog, (int64_t)-1, (int64_t)100));
}

void GAMECONTROLLER::tick()
{
	if(warmup)
	{
		warmup--;
		// The new round takes its start tick here, so warmup does not count towards the time
		// limit.
		if(!warmup)
			startround();
	}

	if(game_over_tick != -1 && server_tick() > game_over_tick + server_tickspeed() * 10)
	{
		// The map is chosen before the round state is reset and before round_count grows, because
		// cyclemap decides by the number of earlier rounds.
		cyclemap();
		startround();
		round_count++;
	}

	if(is_teamplay() && unbalanced_tick != -1 &&
		(int64_t)server_tick() > unbalanced_tick + (int64_t)config.sv_teambalance_time * server_tickspeed() * 60)
		balance_teams();

	update_browse_info();
}

void GAMECONTROLLER::snap(int snapping_client)
{
	NETOBJ_GAME *gameobj = (NETOBJ_GAME *)snap_new_item(NETOBJTYPE_GAME, 0, sizeof(NETOBJ_GAME));
	if(!gameobj)
		return;
	gameobj->paused = game.world.paused;
	gameobj->game_over = game_over_tick != -1;
	gameobj->sudden_death = sudden_death;
	gameobj->score_limit = config.sv_scorelimit;
	gameobj->time_limit = config.sv_timelimit;
	gameobj->round_start_tick = round_start_tick;
	gameobj->flags = game_flags;
	gameobj->warmup = warmup;
	gameobj->round_num = str_length(config.sv_maprotation) ? config.sv_rounds_per_map : 0;
	gameobj->round_current = round_count + 1;

	PLAYER *viewer = game.player(snapping_client);
	// Without teams the red field carries the viewer's own score, so this object differs from
	// client to client.
	if(snapping_client == -1 || is_teamplay())
		gameobj->score_red = teamscore[TEAM_RED];
	else
		gameobj->score_red = viewer ? viewer->score : 0;
	gameobj->score_blue = teamscore[TEAM_BLUE];
}
