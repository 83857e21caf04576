/* The race rules in a character's tick, after its core stepped: checkpoint
 * times, the running-time broadcast with the difference to the player's
 * record at the last checkpoint, regeneration, start and finish of a run,
 * speed-ups and jumpers, and teleporters.
 *
 * A run's time is t = (now - start tick) / tickspeed seconds. A finish
 * announces it, betters the score to -int(t) and hands the run to the
 * record store.
 */
#ifndef GAME_SERVER_RACE_CHARACTER_H
#define GAME_SERVER_RACE_CHARACTER_H

#include <game/vmath.h>

class CHARACTER;

/* Highest speed a race tile leaves a core with: the core's own cap, so the
   next move never runs more sub-steps than move_box allows. */
#define RACE_MAX_SPEED 6000.0f

void race_character_tick(CHARACTER *chr);

/* A grenade of a race game at cur flies on from the teleporter's
   destination (with sv_teleport and sv_teleport_grenade): its start
   position and tick become the destination and now. */
void race_grenade_teleport(int weapon, vec2 cur, vec2 *start_pos, int *start_tick);

/* The speed-up and jumper tiles (29 to 32) on a velocity, with the race
   settings; false for any other tile. */
bool race_tile_velocity(int index, vec2 *vel, int speedup_mult, int speedup_add, int jumper_add);

/* "Current time: ..." and, within the checkpoint display, the difference to
   the record's time at that checkpoint (0 when the record has none). */
void race_timer_text(char *buffer, int buffer_size, float time, bool show_checkpoint, float checkpoint_time, float record_checkpoint_time);

#endif
