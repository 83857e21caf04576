/*
 * Gathers events in one flat buffer and copies them into the clients' snapshots. create reserves a
 * record and returns its address for the caller to fill, while parallel arrays remember how to
 * find and address it. snap only reads, so it can run once per client before clear rewinds the
 * buffer.
 */
#include "eventhandler.h"

#include "gamecontext.h"

#include <base/system.h>
#include <engine/server.h>
#include <game/protocol.h>

EVENTHANDLER::EVENTHANDLER()
{
	clear();
}

void *EVENTHANDLER::create(int type, int size, int mask)
{
	// A record that would end exactly at MAX_DATASIZE is refused as well.
	if(num_events == MAX_EVENTS || size < 0 || current_offset + size >= MAX_DATASIZE)
		return nullptr;

	void *p = (char *)data + current_offset;
	offsets[num_events] = current_offset;
	types[num_events] = type;
	sizes[num_events] = size;
	client_masks[num_events] = mask;
	/* keep every record on an int boundary */
	current_offset += (size + 3) & ~3;
	num_events++;
	return p;
}

void EVENTHANDLER::clear()
{
	num_events = 0;
	current_offset = 0;
}

void EVENTHANDLER::snap(int snapping_client)
{
	PLAYER *viewer = snapping_client == -1 ? nullptr : game.player(snapping_client);
	if(snapping_client != -1 && !viewer)
		return;

	for(int i = 0; i < num_events; i++)
	{
		const char *record = (const char *)data + offsets[i];
		if(snapping_client != -1)
		{
			if(!cmask_is_set(client_masks[i], snapping_client))
				continue;
			const NETOBJ_COMMON *event = (const NETOBJ_COMMON *)record;
			if(distance(viewer->view_pos, vec2((float)event->x, (float)event->y)) >= (float)VIEW_RANGE)
				continue;
		}

		// The index serves as item id and keeps events of the same type apart.
		void *item = snap_new_item(types[i], i, sizes[i]);
		if(item)
			mem_copy(item, record, sizes[i]);
	}
}
