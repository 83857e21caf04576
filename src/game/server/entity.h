/* The base of everything that lives in the game world: characters,
 * projectiles, laser beams, pickups and flags.
 *
 * An entity holds one snapshot item id from construction to destruction
 * and sits in two lists of the world: all entities, and the entities of its
 * net object type. Constructing one does not insert it; each subclass calls
 * GAMEWORLD::insert_entity when it is ready. Entities come zero-filled from
 * the engine heap.
 */
#ifndef GAME_SERVER_ENTITY_H
#define GAME_SERVER_ENTITY_H

#include <game/vmath.h>

#include <cstddef>

class GAMEWORLD;

class ENTITY
{
	friend class GAMEWORLD;

	ENTITY *prev_entity;
	ENTITY *next_entity;
	ENTITY *prev_type_entity;
	ENTITY *next_type_entity;

protected:
	bool marked_for_destroy;
	int id;
	int objtype;

public:
	float proximity_radius;
	vec2 pos;

	ENTITY(int objtype);
	virtual ~ENTITY();

	static void *operator new(size_t size);
	static void operator delete(void *block);

	ENTITY *typenext() { return next_type_entity; }
	ENTITY *typeprev() { return prev_type_entity; }
	int object_type() const { return objtype; }
	int snap_id() const { return id; }
	bool is_marked_for_destroy() const { return marked_for_destroy; }

	virtual void destroy() { delete this; }
	virtual void reset() {}
	virtual void tick() {}
	virtual void tick_defered() {}
	virtual void snap(int snapping_client) {}

	/* True when the entity stays out of that client's snapshot: beyond
	   1000 units across, 800 up or down, or 1100 in a straight line from
	   the client's view. The demo view (-1) sees everything. */
	bool networkclipped(int snapping_client);
	bool networkclipped(int snapping_client, vec2 check_pos);
};

#endif
