/* The four master servers: host names, resolved addresses and the cache
 * file "masters.cfg" (one "name a.b.c.d" line per entry; the port is always
 * 8300 and not stored).
 *
 * An entry whose address is not known (never resolved, the lookup failed,
 * or the cache said 0.0.0.0) has the address type ADDRESS_NONE: callers
 * send nothing to it.
 */
#ifndef ENGINE_MASTERSRV_H
#define ENGINE_MASTERSRV_H

#include <base/system.h>

enum
{
	MAX_MASTERSERVERS = 4,
	MASTERSERVER_PORT = 8300,
};

int mastersrv_default();
int mastersrv_load();
int mastersrv_save();

/* Starts one host lookup per entry, once per run. */
int mastersrv_refresh_addresses();
/* Polled while refreshing: takes finished lookups and writes the cache when
 * all four are done. Returns 1 while lookups are pending. */
int mastersrv_update();
int mastersrv_refreshing();

NET_ADDRESS mastersrv_get(int index);
const char *mastersrv_name(int index);
void mastersrv_dump_servers();

#endif
