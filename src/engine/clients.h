/* The number of client slots: one limit for the network endpoint, both
 * engines, the protocol's ranges and the game's per-client tables. A client
 * id that came from outside (a packet, a console argument, a snapshot item,
 * a game message) indexes such a table only after client_id_valid. */
#ifndef ENGINE_CLIENTS_H
#define ENGINE_CLIENTS_H

enum
{
	MAX_CLIENTS = 16,
};

inline bool client_id_valid(int client_id)
{
	return client_id >= 0 && client_id < MAX_CLIENTS;
}

#endif
