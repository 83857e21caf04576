/* Master-server registration: ask the four masters how many servers each
 * holds, send heartbeats to the one holding the fewest every 15 seconds,
 * answer its firewall check, and start over when it stops confirming.
 *
 *   0 start -> 1 update addresses (host lookups) -> 2 query count (up to 3 s)
 *   -> 3 heartbeat -> 4 registered on each "fwok" -> 3 one second later;
 *   3 -> 0 after 60 s without "fwok"; 4 -> 0 after 120 registrations;
 *   2 -> 5 when no master answered, 5 -> 0 after 60 s; "fwer" -> 5.
 */
#ifndef ENGINE_SERVER_ES_REGISTER_H
#define ENGINE_SERVER_ES_REGISTER_H

#include <engine/network.h>

enum
{
	REGISTERSTATE_START = 0,
	REGISTERSTATE_UPDATE_ADDRS,
	REGISTERSTATE_QUERY_COUNT,
	REGISTERSTATE_HEARTBEAT,
	REGISTERSTATE_REGISTERED,
	REGISTERSTATE_ERROR,
};

/* The endpoint the registration packets go through. */
void register_init(NET_SERVER *net);
void register_update();
/* 1 when the connectionless chunk was a registration packet. */
int register_process_packet(NET_CHUNK *packet);
void register_new_state(int state);

/* The same with an explicit clock, so the timers can be driven. */
void register_update_at(int64_t now);
int register_process_packet_at(NET_CHUNK *packet, int64_t now);
int register_state();
/* Index of the chosen master, -1 none. */
int register_chosen_master();

#endif
