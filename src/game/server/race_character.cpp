/*
 * Applies the race rules to one character per call, with the state of the run kept in the
 * character itself. A run goes from none to started on the begin tile and to finished on the end
 * tile, and its clock is the distance from the start tick. Checkpoints come before the broadcast,
 * so a time just taken can be shown in the same tick. Start, finish and velocity tiles exclude one
 * another within a tick, and the teleporter comes last.
 */
#include "race_character.h"

#include "entities/character.h"
#include "gamecontext.h"
#include "player.h"
#include "race_collision.h"
#include "race_controller.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/server.h>
#include <game/collision.h>
#include <game/mapitems.h>

bool race_tile_velocity(int index, vec2 *vel, int speedup_mult, int speedup_add, int jumper_add)
{
	/* in double as the rules were tuned with, stored back as float */
	double m = (float)speedup_mult / 10.0;
	switch(index)
	{
	case TILE_SPEEDUP_BOTH:
		// Pushes along the present direction: with speedup_mult 11 and speedup_add 2, m is 1.1, so
		// 10 becomes 13 and -10 becomes -13. Standing still counts as moving right.
		vel->x = vel->x >= 0 ? (float)(vel->x * m + speedup_add) : (float)(vel->x * m - speedup_add);
		break;
	case TILE_SPEEDUP_RIGHT:
		// Movement against the tile's direction is discarded, not scaled: with the same settings
		// -10 becomes 2. The left tile mirrors this.
		vel->x = vel->x >= 0 ? (float)(vel->x * m + speedup_add) : (float)speedup_add;
		break;
	case TILE_SPEEDUP_LEFT:
		vel->x = vel->x <= 0 ? (float)(vel->x * m - speedup_add) : (float)-speedup_add;
		break;
	case TILE_JUMPER:
		// Up is negative y, so the subtraction throws the core upwards.
		vel->y = vel->y - jumper_add;
		break;
	default:
		return false;
	}
	/* a core standing on a multiplying tile would otherwise grow its speed
	   every tick until it is no number at all */
	if(length(*vel) > RACE_MAX_SPEED)
		*vel = normalize(*vel) * RACE_MAX_SPEED;
	return true;
}

void race_timer_text(char *buffer, int buffer_size, float time, bool show_checkpoint, float checkpoint_time, float record_checkpoint_time)
{
	// Fractions are cut off: 83.9 seconds show as 1 min 23 sec.
	int seconds = (int)time;
	str_format(buffer, buffer_size, "Current time: %d min %d sec", seconds / 60, seconds % 60);
	if(show_checkpoint)
	{
		float diff = checkpoint_time - record_checkpoint_time;
		char line[64];
		// A negative difference, faster than the record, brings its own minus sign, so only the
		// plus is added: 12.5 against 13.0 shows -0.500.
		str_format(line, sizeof(line), "\nCheckpoint | Diff : %s%5.3f", diff >= 0 ? "+" : "", diff);
		str_append(buffer, line, buffer_size);
	}
}

static void broadcast_timer(CHARACTER *chr, float time, int now)
{
	int client_id = chr->player->client_id;
	int checkpoint = chr->race_last_checkpoint;
	float record_time = 0.0f;
	// record_time stays 0 unless a checkpoint was passed within its display period and the player
	// has a record; that 0 switches the checkpoint line off below.
	if(checkpoint && chr->race_checkpoint_display_tick > now)
	{
		SCORE *score = race_score();
		const PLAYER_SCORE *record = score ? score->search_score(client_id, false, nullptr) : nullptr;
		if(record)
			record_time = record->checkpoint_times[checkpoint];
	}
	char text[256];
	race_timer_text(text, sizeof(text), time, record_time != 0.0f, chr->race_checkpoint_times[checkpoint], record_time);
	game.send_broadcast(text, client_id);
	chr->race_broadcast_tick = now;
}

static void start_run(CHARACTER *chr, int now)
{
	chr->race_start_tick = now;
	chr->race_broadcast_tick = now;
	chr->race_state = CHARACTER::RACE_STARTED;
	/* a new attempt must not show the last one's checkpoint times */
	chr->race_last_checkpoint = 0;
	for(float &t : chr->race_checkpoint_times)
		t = 0.0f;
}

static void finish_run(CHARACTER *chr, float time)
{
	PLAYER *player = chr->player;
	int client_id = player->client_id;
	const char *name = server_clientname(client_id);
	int minutes;
	float seconds;
	score_split_time(time, &minutes, &seconds);

	char text[256];
	str_format(text, sizeof(text), "%s finished in: %d minute(s) %5.3f second(s)", name, minutes, seconds);
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, text);

	SCORE *score = race_score();
	// Looked up before parsePlayer() receives this run, so the gain is measured against the
	// earlier record. A player without one gets no such message.
	const PLAYER_SCORE *record = score ? score->search_score(client_id, false, nullptr) : nullptr;
	if(record && time < record->time)
	{
		str_format(text, sizeof(text), "New record: %5.3f second(s) better", record->time - time);
		game.send_chat(-1, GAMECONTEXT::CHAT_ALL, text);
	}

	// Leaving the started state makes the finish happen once, however long the character stands on
	// the end tile.
	chr->race_state = CHARACTER::RACE_FINISHED;
	// Higher is better: 75.4 seconds give -75, which replaces -80 but not -70.
	if(-(int)time > player->score)
		player->score = -(int)time;
	// Only the first 12 characters are compared, so every name that begins this way is kept out of
	// the records, though its finish is still announced and scored.
	if(score && str_comp_num(name, "nameless mox", 12) != 0)
		score->parsePlayer(client_id, time, chr->race_checkpoint_times);
}

static void enter_teleporter(CHARACTER *chr, vec2 dest)
{
	// The hook is let go and its end moved along with the core, so that it does not stretch from
	// the old place to the new one.
	chr->core.hooked_player = -1;
	chr->core.hook_state = HOOK_STATE_RETRACTED;
	chr->core.triggered_events |= CORE_EVENT_HOOK_RETRACT;
	chr->core.pos = dest;
	chr->core.hook_pos = dest;
	if(config.sv_strip)
	{
		// Hammer becomes the active and the last weapon because the loop below takes the others
		// away, and neither field may name a weapon the character no longer has.
		chr->active_weapon = WEAPON_HAMMER;
		chr->last_weapon = WEAPON_HAMMER;
		chr->weapons[WEAPON_HAMMER].got = true;
		for(int w = WEAPON_GUN; w <= WEAPON_RIFLE; w++)
			chr->weapons[w].got = false;
	}
}

void race_grenade_teleport(int weapon, vec2 cur, vec2 *start_pos, int *start_tick)
{
	if(weapon != WEAPON_GRENADE || !config.sv_teleport || !config.sv_teleport_grenade || !game.controller->is_race())
		return;
	vec2 dest;
	// 0 means no teleporter here. One without a destination makes teleport() fail, and the grenade
	// flies on unchanged.
	int teleporter = col_is_teleport((int)cur.x, (int)cur.y);
	if(teleporter && teleport(teleporter, &dest))
	{
		*start_pos = dest;
		*start_tick = server_tick();
	}
}

void race_character_tick(CHARACTER *chr)
{
	int now = server_tick();
	int tickspeed = server_tickspeed();
	int x = (int)chr->pos.x;
	int y = (int)chr->pos.y;
	// At 50 ticks a second, a start at tick 1000 and now at 1125 give 2.5 seconds. The value has
	// meaning only while a run is on.
	float time = (float)(now - chr->race_start_tick) / (float)tickspeed;
	bool running = chr->race_state == CHARACTER::RACE_STARTED;

	int checkpoint = col_is_checkpoint(x, y);
	if(checkpoint && running)
	{
		// Repeated on each tick spent on the tile, so the time that remains is that of the last
		// tick there.
		chr->race_last_checkpoint = checkpoint;
		chr->race_checkpoint_times[checkpoint] = time;
		chr->race_checkpoint_display_tick = now + tickspeed * 2;
	}

	if(running && now - chr->race_broadcast_tick >= tickspeed)
		broadcast_timer(chr, time, now);

	if(!game.controller->is_race())
		return;

	// sv_regen is the number of ticks between two points, and the test for above 0 also keeps the
	// modulo from dividing by zero. Health fills to 10 before armor gains anything.
	if(config.sv_regen > 0 && now % config.sv_regen == 0)
	{
		if(chr->health < 10)
			chr->health++;
		else if(chr->armor < 10)
			chr->armor++;
	}

	// Start and finish use the position read on entry, the velocity tiles the core's own position.
	// An end tile without a run falls through to the velocity branch, which ignores it.
	int index = col_get_index(x, y);
	// Without a grenade launcher the run restarts on each tick spent here, so the clock counts
	// from the last tick on the tile.
	if(index == TILE_BEGIN)
	{
		/* a grenade jumper could otherwise reset the clock in mid-run */
		if(!(chr->weapons[WEAPON_GRENADE].got && chr->race_state != CHARACTER::RACE_NONE))
			start_run(chr, now);
	}
	else if(index == TILE_END && running)
		finish_run(chr, time);
	else
		race_tile_velocity(col_get_index((int)chr->core.pos.x, (int)chr->core.pos.y), &chr->core.vel,
			config.sv_speedup_mult, config.sv_speedup_add, config.sv_jumper_add);

	if(config.sv_teleport)
	{
		// x and y still hold the position from the start of the call, so the tile at the
		// destination has no effect in this tick.
		vec2 dest;
		int teleporter = col_is_teleport(x, y);
		if(teleporter && teleport(teleporter, &dest))
			enter_teleporter(chr, dest);
	}
}
