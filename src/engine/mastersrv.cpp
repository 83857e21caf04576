/*
 * Keeps a fixed table of master servers, filled from built-in names or the cache file and
 * refreshed by background host lookups. needs_update steers it: -1 before a refresh, 1 while
 * lookups run, 0 once they have finished. A refresh queues a lookup for each entry, and polling
 * mastersrv_update then applies results as they arrive and saves the table after the last one.
 * While lookups run, the functions that would refill the table refuse, since a worker may be using
 * its entries.
 */
#include "mastersrv.h"

#include <engine/engine.h>
#include <engine/linereader.h>

#include <stdio.h>

struct MASTER_ENTRY
{
	char hostname[128];
	NET_ADDRESS addr;
	HOST_LOOKUP lookup;
	int lookup_taken; /* the finished lookup's outcome was applied */
};

static MASTER_ENTRY master_servers[MAX_MASTERSERVERS];
static int needs_update = -1;

static const char MASTERS_FILE[] = "masters.cfg";

// Clears the lookup as well as the address, so it may only run while no job is in flight.
// lookup_taken is left to mastersrv_refresh_addresses, which resets it before queueing.
static void mastersrv_clear_entry(MASTER_ENTRY *entry)
{
	entry->hostname[0] = 0;
	mem_zero(&entry->addr, sizeof(entry->addr));
	entry->lookup.hostname[0] = 0;
	mem_zero(&entry->lookup.addr, sizeof(entry->lookup.addr));
	entry->lookup.job.prev = entry->lookup.job.next = nullptr;
	entry->lookup.job.status.store(JOBSTATUS_PENDING);
	entry->lookup.job.result = 0;
}

/* Lookups in flight still belong to the worker thread. */
static int mastersrv_busy()
{
	if(needs_update != 1)
		return 0;
	dbg_msg("engine/mastersrv", "master server lookups are running, list left as it is");
	return 1;
}

int mastersrv_default()
{
	if(mastersrv_busy())
		return -1;
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		mastersrv_clear_entry(&master_servers[i]);
		str_format(master_servers[i].hostname, sizeof(master_servers[i].hostname), "master%d.pellumbra.org", i + 1);
	}
	return 0;
}

// Accepted lines fill the table from entry 0, and entries beyond them keep what they held: a file
// with two good lines replaces entries 0 and 1 and leaves 2 and 3. Returns -1 when the list is
// busy or the file cannot be opened.
int mastersrv_load()
{
	if(mastersrv_busy())
		return -1;
	FILE_HANDLE file = engine_openfile(MASTERS_FILE, FILE_READ);
	if(!file)
		return -1;

	LINE_READER lr;
	linereader_init(&lr, file);
	int count = 0;
	char *line;
	int discarded;
	while((line = linereader_get_cut(&lr, &discarded)))
	{
		char hostname[128];
		int ip[4];
		// The width 127 leaves room for the terminator in hostname. A line needs the name and all
		// four numbers; an empty one yields no fields and is skipped after the warning.
		if(sscanf(line, "%127s %d.%d.%d.%d", hostname, &ip[0], &ip[1], &ip[2], &ip[3]) != 5)
		{
			dbg_msg("engine/mastersrv", "warning: couldn't parse master server '%s'", line);
			continue;
		}
		if(count == MAX_MASTERSERVERS)
		{
			dbg_msg("engine/mastersrv", "warning: skipped master server '%s' due to limit of %d", line, MAX_MASTERSERVERS);
			continue;
		}
		MASTER_ENTRY *entry = &master_servers[count++];
		mastersrv_clear_entry(entry);
		str_copy(entry->hostname, hostname, sizeof(entry->hostname));
		for(int i = 0; i < 4; i++)
			entry->addr.ip[i] = (unsigned char)(ip[i] & 0xff);
		entry->addr.port = MASTERSERVER_PORT;
		/* 0.0.0.0 is what an unresolved entry was saved as. */
		int known = entry->addr.ip[0] | entry->addr.ip[1] | entry->addr.ip[2] | entry->addr.ip[3];
		entry->addr.type = known ? ADDRESS_IPV4 : ADDRESS_NONE;
	}
	io_close(file);
	return 0;
}

int mastersrv_save()
{
	FILE_HANDLE file = engine_openfile(MASTERS_FILE, FILE_WRITE);
	if(!file)
		return -1;
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		const NET_ADDRESS *addr = &master_servers[i].addr;
		char line[256];
		// The longest line is 127 characters of name, a space, 15 of address and a line feed, 144
		// in all, so it fits the buffer.
		str_format(line, sizeof(line), "%s %d.%d.%d.%d\n", master_servers[i].hostname, addr->ip[0], addr->ip[1], addr->ip[2], addr->ip[3]);
		io_write(file, line, str_length(line));
	}
	io_close(file);
	return 0;
}

int mastersrv_refresh_addresses()
{
	// Lookups are queued only from the initial state; a later call does nothing and still returns
	// 0.
	if(needs_update != -1)
		return 0;
	dbg_msg("engine/mastersrv", "refreshing master server addresses");
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		master_servers[i].lookup_taken = 0;
		engine_hostlookup(&master_servers[i].lookup, master_servers[i].hostname);
	}
	needs_update = 1;
	return 0;
}

int mastersrv_update()
{
	if(needs_update != 1)
		return needs_update;

	// Assumes that everything has finished until an entry proves otherwise. With entries 0 to 2
	// done and 3 pending, this poll applies three results and returns 1; the next one skips those
	// three through lookup_taken.
	needs_update = 0;
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		MASTER_ENTRY *entry = &master_servers[i];
		// The status must be read before the result and address, because only a finished job has
		// them ready.
		if(jobs_status(&entry->lookup.job) != JOBSTATUS_DONE)
		{
			needs_update = 1;
			continue;
		}
		if(entry->lookup_taken)
			continue;
		entry->lookup_taken = 1;
		if(entry->lookup.job.result != 0)
		{
			/* Keep what the cache knew; a failed lookup has no address. */
			dbg_msg("engine/mastersrv", "failed to resolve master server '%s'", entry->hostname);
			continue;
		}
		// The copy replaces the whole address including its port, so the port is set again
		// afterwards.
		entry->addr = entry->lookup.addr;
		entry->addr.port = MASTERSERVER_PORT;
	}
	if(needs_update)
		return needs_update;

	// Reached once per refresh: needs_update is now 0, and later polls return at the top.
	dbg_msg("engine/mastersrv", "saving addresses");
	return mastersrv_save();
}

int mastersrv_refreshing() { return needs_update; }

// An index outside the table gives a zeroed address instead of reading past the array.
NET_ADDRESS mastersrv_get(int index)
{
	if(index < 0 || index >= MAX_MASTERSERVERS)
	{
		NET_ADDRESS none;
		mem_zero(&none, sizeof(none));
		return none;
	}
	return master_servers[index].addr;
}

const char *mastersrv_name(int index)
{
	if(index < 0 || index >= MAX_MASTERSERVERS)
		return "";
	return master_servers[index].hostname;
}

void mastersrv_dump_servers()
{
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		const NET_ADDRESS *addr = &master_servers[i].addr;
		dbg_msg("mastersrv", "#%d = %d.%d.%d.%d", i, addr->ip[0], addr->ip[1], addr->ip[2], addr->ip[3]);
	}
}
