/* Snapshot events: sounds, explosions, deaths, spawns, hammer hits and
 * damage indicators created during the ticks. Each lives until the end of
 * the next snapshot pass and goes to the clients its mask names that look
 * at it from less than 1500 units (every event record starts with its x and
 * y position).
 */
#ifndef GAME_SERVER_EVENTHANDLER_H
#define GAME_SERVER_EVENTHANDLER_H

/* Client masks: bit n for client n. */
inline int cmask_all() { return -1; }
inline int cmask_one(int client_id) { return (int)(1u << (client_id & 31)); }
inline int cmask_all_except_one(int client_id) { return cmask_one(client_id) ^ 0x7fffffff; }
inline bool cmask_is_set(int mask, int client_id) { return (mask & cmask_one(client_id)) != 0; }

class EVENTHANDLER
{
public:
	enum
	{
		MAX_EVENTS = 128,
		MAX_DATASIZE = 128 * 64,
		/* how far a client's view reaches for events */
		VIEW_RANGE = 1500,
	};

	int types[MAX_EVENTS];
	int offsets[MAX_EVENTS];
	int sizes[MAX_EVENTS];
	int client_masks[MAX_EVENTS];
	int data[MAX_DATASIZE / 4];
	int current_offset;
	int num_events;

	EVENTHANDLER();
	/* Room for an event of size bytes (a multiple of 4, starting with x
	   and y), or null when the buffer is full: such events are dropped. */
	void *create(int type, int size, int mask = -1);
	void clear();
	void snap(int snapping_client);
};

#endif
