/*
 * Keeps the entities in doubly linked lists threaded through the entities themselves: one list
 * over all of them and one per type. Insertion and removal always update both, so an entity is
 * either in both or in neither. Destruction takes two steps, a mark and a later sweep that unlinks
 * and destroys. A tick runs a pending reset first, then two passes over the full list unless the
 * world is paused, and sweeps even while paused.
 */
#include "gameworld.h"

#include "entities/character.h"
#include "gamecontext.h"

#include <base/system.h>
#include <game/protocol.h>

GAMEWORLD::GAMEWORLD()
{
	first_entity = nullptr;
	for(int i = 0; i < NUM_ENT_TYPES; i++)
		first_entity_types[i] = nullptr;
	reset_requested = false;
	paused = false;
	next_in_pass = nullptr;
}

GAMEWORLD::~GAMEWORLD()
{
	clear();
}

void GAMEWORLD::clear()
{
	/* each deletion unlinks the entity, so the head moves on */
	while(first_entity)
		delete first_entity;
	reset_requested = false;
	paused = false;
	next_in_pass = nullptr;
	core = WORLD_CORE();
}

ENTITY *GAMEWORLD::find_first(int type)
{
	if(type < 0 || type >= NUM_ENT_TYPES)
		return nullptr;
	return first_entity_types[type];
}

int GAMEWORLD::find_entities(vec2 pos, float radius, ENTITY **out, int max, int type)
{
	int num = 0;
	// A negative type walks the full list, any other its type list; a type out of range gets a
	// null head and so finds nothing.
	ENTITY *ent = type < 0 ? first_entity : find_first(type);
	while(ent && num < max)
	{
		if(distance(ent->pos, pos) < radius + ent->proximity_radius)
			out[num++] = ent;
		ent = type < 0 ? ent->next_entity : ent->next_type_entity;
	}
	return num;
}

CHARACTER *GAMEWORLD::intersect_character(vec2 pos0, vec2 pos1, float radius, vec2 &new_pos, ENTITY *notthis)
{
	// This bound grows with the segment, so a segment of zero length starts at 0 and hits no one.
	float closest_len = distance(pos0, pos1) * 100.0f;
	CHARACTER *closest = nullptr;
	for(ENTITY *ent = find_first(NETOBJTYPE_CHARACTER); ent; ent = ent->typenext())
	{
		if(ent == notthis)
			continue;
		vec2 intersect_pos = closest_point_on_line(pos0, pos1, ent->pos);
		// Candidates are ranked by distance to the segment, not by how early they lie along it:
		// one far along but near the line beats one beside pos0.
		float len = distance(ent->pos, intersect_pos);
		if(len < CHARACTER_CORE::phys_size + radius && len < closest_len)
		{
			new_pos = intersect_pos;
			closest_len = len;
			closest = (CHARACTER *)ent;
		}
	}
	return closest;
}

CHARACTER *GAMEWORLD::closest_character(vec2 pos, float radius, ENTITY *notthis)
{
	// For a radius below phys_size this bound is the tighter of the two limits, and a radius of 0
	// finds no one.
	float closest_range = radius * 2;
	CHARACTER *closest = nullptr;
	for(ENTITY *ent = find_first(NETOBJTYPE_CHARACTER); ent; ent = ent->typenext())
	{
		if(ent == notthis)
			continue;
		float len = distance(pos, ent->pos);
		if(len < CHARACTER_CORE::phys_size + radius && len < closest_range)
		{
			closest_range = len;
			closest = (CHARACTER *)ent;
		}
	}
	return closest;
}

void GAMEWORLD::insert_entity(ENTITY *ent)
{
	/* a listed entity has links or is the head */
	dbg_assert(!ent->next_entity && !ent->prev_entity && first_entity != ent, "err");
	dbg_assert(ent->objtype >= 0 && ent->objtype < NUM_ENT_TYPES, "entity type out of range");

	if(first_entity)
		first_entity->prev_entity = ent;
	ent->next_entity = first_entity;
	ent->prev_entity = nullptr;
	first_entity = ent;

	// A reference to the array slot, so that assigning type_head below changes the list head
	// itself.
	ENTITY *&type_head = first_entity_types[ent->objtype];
	if(type_head)
		type_head->prev_type_entity = ent;
	ent->next_type_entity = type_head;
	ent->prev_type_entity = nullptr;
	type_head = ent;
}

void GAMEWORLD::destroy_entity(ENTITY *ent)
{
	ent->marked_for_destroy = true;
}

void GAMEWORLD::remove_entity(ENTITY *ent)
{
	/* an entity in no list has no links and is no head */
	if(!ent->next_entity && !ent->prev_entity && first_entity != ent)
		return;

	if(ent == next_in_pass)
		next_in_pass = ent->next_entity;

	if(ent->prev_entity)
		ent->prev_entity->next_entity = ent->next_entity;
	else
		first_entity = ent->next_entity;
	if(ent->next_entity)
		ent->next_entity->prev_entity = ent->prev_entity;

	if(ent->prev_type_entity)
		ent->prev_type_entity->next_type_entity = ent->next_type_entity;
	else if(first_entity_types[ent->objtype] == ent)
		first_entity_types[ent->objtype] = ent->next_type_entity;
	if(ent->next_type_entity)
		ent->next_type_entity->prev_type_entity = ent->prev_type_entity;

	// Cleared links let a second removal return early and let the entity be inserted again.
	ent->next_entity = nullptr;
	ent->prev_entity = nullptr;
	ent->next_type_entity = nullptr;
	ent->prev_type_entity = nullptr;
}

void GAMEWORLD::remove_entities()
{
	ENTITY *ent = first_entity;
	while(ent)
	{
		// Read before destroy(), after which ent may no longer exist.
		ENTITY *next = ent->next_entity;
		if(ent->marked_for_destroy)
		{
			remove_entity(ent);
			ent->destroy();
		}
		ent = next;
	}
}

void GAMEWORLD::snap(int snapping_client)
{
	for(ENTITY *ent = first_entity; ent; ent = ent->next_entity)
		ent->snap(snapping_client);
}

void GAMEWORLD::reset()
{
	// An entity's reset() may mark it but must not unlink it: the loop reads next_entity
	// afterwards, and remove_entity() sets that to null, which would end the walk early.
	for(ENTITY *ent = first_entity; ent; ent = ent->next_entity)
		ent->reset();
	remove_entities();

	if(game.controller)
		game.controller->post_reset();
	// Sweeps again for whatever post_reset() marked.
	remove_entities();

	reset_requested = false;
}

void GAMEWORLD::tick()
{
	if(reset_requested)
		reset();

	if(!paused)
	{
		if(game.controller && game.controller->is_force_balanced())
			game.send_chat(-1, GAMECONTEXT::CHAT_ALL, "Teams have been balanced");

		for(ENTITY *ent = first_entity; ent; ent = next_in_pass)
		{
			next_in_pass = ent->next_entity;
			ent->tick();
		}
		// Starts only when the first pass is over, and from the current head, so an entity created
		// in that pass gets tick_defered() before its first tick().
		for(ENTITY *ent = first_entity; ent; ent = next_in_pass)
		{
			next_in_pass = ent->next_entity;
			ent->tick_defered();
		}
		next_in_pass = nullptr;
	}

	remove_entities();
}
