/* Storage for one object per client slot, outside the heap: players and
 * characters come from here (through their own operator new), so the
 * object of a slot always lies at the same place and a full server
 * allocates nothing for them. */
#ifndef GAME_SERVER_CLIENTPOOL_H
#define GAME_SERVER_CLIENTPOOL_H

#include <base/system.h>
#include <engine/clients.h>

#include <stddef.h>

template<class T>
class CLIENT_POOL
{
	alignas(T) unsigned char data[MAX_CLIENTS][sizeof(T)];
	bool used[MAX_CLIENTS] = {};

public:
	/* The slot's block, zeroed; the slot must be free. */
	void *take(size_t size, int client_id)
	{
		dbg_assert(size == sizeof(T), "size error");
		dbg_assert(client_id_valid(client_id), "client id out of range");
		dbg_assert(!used[client_id], "already used");
		used[client_id] = true;
		mem_zero(data[client_id], sizeof(T));
		return data[client_id];
	}

	void give_back(void *block)
	{
		int id = (int)(((unsigned char *)block - &data[0][0]) / sizeof(T));
		dbg_assert(client_id_valid(id) && used[id], "not used");
		used[id] = false;
		mem_zero(block, sizeof(T));
	}
};

#endif
