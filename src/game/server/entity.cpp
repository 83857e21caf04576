/*
 * Ties an entity's snapshot id and memory to its lifetime and decides which clients see it. The
 * constructor takes an id but leaves the list links null. The destructor unlinks the entity from
 * the world and gives the id back.
 */
#include "entity.h"

#include "gamecontext.h"

#include <base/system.h>
#include <engine/server.h>

ENTITY::ENTITY(int type)
{
	objtype = type;
	pos = vec2(0, 0);
	proximity_radius = 0;
	marked_for_destroy = false;
	id = snap_new_id();
	prev_entity = nullptr;
	next_entity = nullptr;
	prev_type_entity = nullptr;
	next_type_entity = nullptr;
}

ENTITY::~ENTITY()
{
	game.world.remove_entity(this);
	snap_free_id(id);
}

void *ENTITY::operator new(size_t size)
{
	void *block = mem_alloc_debug("src/game/server/entity", 0, (unsigned)size, sizeof(void *));
	dbg_assert(block != nullptr, "out of memory");
	mem_zero(block, (unsigned)size);
	return block;
}

void ENTITY::operator delete(void *block)
{
	mem_free(block);
}

bool ENTITY::networkclipped(int snapping_client)
{
	return networkclipped(snapping_client, pos);
}

bool ENTITY::networkclipped(int snapping_client, vec2 check_pos)
{
	if(snapping_client == -1)
		return false;
	PLAYER *player = game.player(snapping_client);
	if(!player)
		return true;

	float dx = player->view_pos.x - check_pos.x;
	float dy = player->view_pos.y - check_pos.y;
	// The box alone lets its corners through: 950 across and 750 down passes, but is about 1210
	// away and fails the distance test.
	if(fabsf(dx) > 1000.0f || fabsf(dy) > 800.0f)
		return true;
	return distance(player->view_pos, check_pos) > 1100.0f;
}
