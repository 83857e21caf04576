/* The game world: every entity, one list per net object type, the physics
 * world core and the pause flag.
 *
 * Lists are newest first, so an entity created during a tick pass first
 * ticks on the next tick. Entities marked for destruction are swept at the
 * end of each tick, after the pass, so snapshots never see them.
 */
#ifndef GAME_SERVER_GAMEWORLD_H
#define GAME_SERVER_GAMEWORLD_H

#include "entity.h"

#include <game/gamecore.h>

class CHARACTER;

class GAMEWORLD
{
public:
	enum
	{
		NUM_ENT_TYPES = 10,
	};

	ENTITY *first_entity;
	ENTITY *first_entity_types[NUM_ENT_TYPES];
	bool reset_requested;
	bool paused;
	WORLD_CORE core;

	GAMEWORLD();
	~GAMEWORLD();

	/* Deletes every entity and returns the world to its empty state. */
	void clear();

	ENTITY *find_first(int type);
	/* Entities of a type (every entity for a negative type) nearer to pos
	   than radius plus their own radius, newest first, at most max. */
	int find_entities(vec2 pos, float radius, ENTITY **out, int max, int type = -1);
	/* The character closest to the segment pos0..pos1 among those whose
	   centre lies within a character size (CHARACTER_CORE::phys_size) plus radius of it; the hit point goes to new_pos. */
	CHARACTER *intersect_character(vec2 pos0, vec2 pos1, float radius, vec2 &new_pos, ENTITY *notthis = nullptr);
	/* The nearest character within a character size plus radius, and also within 2 * radius. */
	CHARACTER *closest_character(vec2 pos, float radius, ENTITY *notthis);

	void insert_entity(ENTITY *ent);
	void destroy_entity(ENTITY *ent);
	void remove_entity(ENTITY *ent);
	void remove_entities();

	void snap(int snapping_client);
	void tick();
	void reset();

private:
	/* The entity a tick pass visits next; removing it moves it on, so a
	   character that leaves the world during a pass (its death) never
	   makes the pass skip the entities behind it. */
	ENTITY *next_in_pass;
};

#endif
