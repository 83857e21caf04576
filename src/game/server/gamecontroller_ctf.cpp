/*
 * Adds the flags to the base rules. The flags array holds one flag per team, or null where the map
 * has no stand, so each use checks for null. After the base tick and the win check, an unpaused
 * world lets each flag be at its stand, carried, or lying loose and falling. touch_flag handles
 * taking and returning, capture scores and resets both flags, and a carrier's death drops the
 * flag. grab_tick times the run, and drop_tick times the return of a loose flag.
 */
#include "gamecontroller_ctf.h"

#include "entities/character.h"
#include "entities/flag.h"
#include "gamecontext.h"

#include <base/system.h>
#include <engine/server.h>
#include <game/collision.h>
#include <game/gamecore.h>
#include <game/mapitems.h>
#include <game/protocol.h>

/* the capture line shows the run's time only up to a minute */
static const int CAPTURE_TIME_SHOWN_SECONDS = 60;

void ctf_format_capture_time(char *buffer, int buffer_size, int ticks, int tickspeed)
{
	// Multiplying in 64 bits first keeps the hundredths exact: 352 ticks at 50 per second give
	// 704, shown as "7.04". A tick speed of 0 gives "0.00".
	int64_t hundredths = tickspeed > 0 ? (int64_t)ticks * 100 / tickspeed : 0;
	str_format(buffer, buffer_size, "%d.%02d", (int)(hundredths / 100), (int)(hundredths % 100));
}

static const char *flag_color(int team)
{
	return team == TEAM_RED ? "red" : "blue";
}

GAMECONTROLLER_CTF::GAMECONTROLLER_CTF()
{
	gametype = "CTF";
	game_flags = GAMEFLAG_TEAMS | GAMEFLAG_FLAGS;
	flags[TEAM_RED] = nullptr;
	flags[TEAM_BLUE] = nullptr;
}

bool GAMECONTROLLER_CTF::on_entity(int index, vec2 pos)
{
	// The base class goes first, since spawn points and pickups are its work; flag stands mean
	// nothing to it.
	bool created = GAMECONTROLLER::on_entity(index, pos);
	if(index != ENTITY_FLAGSTAND_RED && index != ENTITY_FLAGSTAND_BLUE)
		return created;

	int team = index == ENTITY_FLAGSTAND_RED ? TEAM_RED : TEAM_BLUE;
	if(flags[team])
	{
		dbg_msg("game", "ignoring a second %s flag stand at (%d, %d)", flag_color(team), (int)pos.x, (int)pos.y);
		return false;
	}
	flags[team] = new FLAG(team, pos);
	return true;
}

int GAMECONTROLLER_CTF::on_character_death(CHARACTER *victim, PLAYER *killer, int weapon)
{
	int mode_special = GAMECONTROLLER::on_character_death(victim, killer, weapon);
	CHARACTER *killer_chr = killer ? killer->get_character() : nullptr;

	for(FLAG *flag : flags)
	{
		if(!flag)
			continue;
		if(killer_chr && flag->carrying_character == killer_chr)
			mode_special |= KILLMSG_KILLER_HAD_FLAG;
		if(flag->carrying_character != victim)
			continue;

		/* the flag stays where its carrier fell */
		game.create_sound_global(SOUND_CTF_DROP);
		flag->drop_tick = server_tick();
		flag->carrying_character = nullptr;
		flag->vel = vec2(0, 0);
		// Comes on top of the point from the base class, so killing an enemy carrier earns two.
		if(killer && killer->team != victim->team)
			killer->score++;
		mode_special |= KILLMSG_VICTIM_HAD_FLAG;
	}
	return mode_special;
}

void GAMECONTROLLER_CTF::tick()
{
	GAMECONTROLLER::tick();
	// Runs before the pause test, so a round that ends here stops the flags in the same tick.
	do_team_score_wincheck();

	/* the flags rest with the world while a round is over */
	if(game.world.paused)
		return;
	for(FLAG *flag : flags)
	{
		if(flag)
			tick_flag(flag);
	}
}

bool GAMECONTROLLER_CTF::carrier_in_world(FLAG *flag)
{
	// Looks for the carrier by comparing pointers and follows the stored one only after finding it
	// in the world, because a character that has left may already be deleted.
	for(ENTITY *ent = game.world.find_first(NETOBJTYPE_CHARACTER); ent; ent = ent->typenext())
	{
		if(ent == flag->carrying_character)
			return flag->carrying_character->is_alive() && flag->carrying_character->player;
	}
	return false;
}

void GAMECONTROLLER_CTF::tick_flag(FLAG *flag)
{
	/* a carrier that left the world without dying (its player went away
	   between two ticks) lets go where it was */
	if(flag->carrying_character && !carrier_in_world(flag))
	{
		flag->carrying_character = nullptr;
		flag->drop_tick = server_tick();
		flag->vel = vec2(0, 0);
	}

	// Tested before the carrier's position is copied, so a carried flag is judged by where it was
	// after the previous tick.
	if(col_get((int)flag->pos.x, (int)flag->pos.y) & COL_DEATH)
	{
		game.create_sound_global(SOUND_CTF_RETURN);
		flag->reset();
		return;
	}

	if(flag->carrying_character)
	{
		flag->pos = flag->carrying_character->pos;
		// The carrier belongs to the other team, so this is the carrier's own flag. While it is
		// away from its stand nothing is captured, and the carrier has to wait.
		FLAG *home = flags[flag->team ^ 1];
		if(home && home->at_stand && distance(flag->pos, home->pos) < FLAG_REACH)
			capture(flag);
		return;
	}

	// touch_flag must run first, since it changes what the other two tests read. It returns true
	// for a flag sent home but false for one just taken, which the last test catches.
	if(touch_flag(flag) || flag->at_stand || flag->carrying_character)
		return;

	if(server_tick() > flag->drop_tick + server_tickspeed() * FLAG_RETURN_SECONDS)
	{
		game.create_sound_global(SOUND_CTF_RETURN);
		flag->reset();
		return;
	}
	// Reached by loose flags alone; carried ones follow their carrier and those at home do not
	// fall.
	flag->vel.y += game.world.core.tuning.gravity;
	move_box(&flag->pos, &flag->vel, vec2(FLAG::PHYS_SIZE, FLAG::PHYS_SIZE), 0.5f);
}

void GAMECONTROLLER_CTF::capture(FLAG *flag)
{
	// The player cannot be null: tick_flag dropped any carrier without one earlier in this tick.
	// Read it before the flags are reset.
	PLAYER *carrier = flag->carrying_character->player;
	int capturing_team = flag->team ^ 1;
	teamscore[capturing_team] += 100;
	carrier->score += 5;
	dbg_msg("game", "flag_capture player='%d:%s'", carrier->client_id, server_clientname(carrier->client_id));

	char buf[512];
	int ticks = server_tick() - flag->grab_tick;
	if(ticks <= CAPTURE_TIME_SHOWN_SECONDS * server_tickspeed())
	{
		char time[32];
		ctf_format_capture_time(time, sizeof(time), ticks, server_tickspeed());
		str_format(buf, sizeof(buf), "the %s flag was captured by %s (%s seconds)", flag_color(flag->team),
			server_clientname(carrier->client_id), time);
	}
	else
		str_format(buf, sizeof(buf), "the %s flag was captured by %s", flag_color(flag->team),
			server_clientname(carrier->client_id));
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, buf);

	for(FLAG *f : flags)
	{
		if(f)
			f->reset();
	}
	game.create_sound_global(SOUND_CTF_CAPTURE);
}

/* A character next to a lying flag: its own team sends it home, the other
   team takes it. True when the flag went home. */
bool GAMECONTROLLER_CTF::touch_flag(FLAG *flag)
{
	ENTITY *close[MAX_CLIENTS];
	// Candidates are tried in the order found, not by distance, and the first that can act
	// decides.
	int num = game.world.find_entities(flag->pos, FLAG_REACH, close, MAX_CLIENTS, NETOBJTYPE_CHARACTER);
	for(int i = 0; i < num; i++)
	{
		CHARACTER *chr = (CHARACTER *)close[i];
		PLAYER *p = chr->player;
		// A hit on the line between flag and character means a wall, so flags cannot be touched
		// through it.
		if(!chr->is_alive() || !p || p->team == TEAM_SPECTATORS ||
			col_intersect_line(flag->pos, chr->pos, nullptr, nullptr))
			continue;

		if(p->team == flag->team)
		{
			// Skips instead of returning, so a defender beside the flag does not keep an enemy
			// later in the list from taking it.
			if(flag->at_stand)
				continue;
			p->score++;
			dbg_msg("game", "flag_return player='%d:%s'", p->client_id, server_clientname(p->client_id));
			game.create_sound_global(SOUND_CTF_RETURN);
			flag->reset();
			return true;
		}

		// Taking the flag from its stand earns the team a point and starts the run's clock.
		// Picking up a dropped flag does neither, so the capture time covers the whole run, drops
		// included.
		if(flag->at_stand)
		{
			teamscore[p->team & 1]++;
			flag->grab_tick = server_tick();
		}
		flag->at_stand = false;
		flag->carrying_character = chr;
		p->score++;
		dbg_msg("game", "flag_grab player='%d:%s'", p->client_id, server_clientname(p->client_id));
		for(int c = 0; c < MAX_CLIENTS; c++)
		{
			PLAYER *listener = game.player(c);
			// The sound is chosen for each listener: the team that lost its flag hears one,
			// everybody else, spectators included, the other.
			if(listener)
				game.create_sound_global(listener->team == flag->team ? SOUND_CTF_GRAB_EN : SOUND_CTF_GRAB_PL, c);
		}
		return false;
	}
	return false;
}
