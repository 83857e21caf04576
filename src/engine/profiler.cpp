/*
 * Times nested sections between perf_start and perf_end, where current is the innermost open entry
 * and the parent links serve as the stack. Raising perf_tick makes the entries of earlier ticks
 * stale at once, and each is cleared and relinked at its next perf_start.
 */
#include "profiler.h"

#include <base/system.h>

// Starts at 1 so that a zeroed static entry counts as stale at its first use.
static int perf_tick = 1;
static PERF_ENTRY *current = nullptr;

void perf_init() {}

void perf_next()
{
	perf_tick++;
	current = nullptr;
}

void perf_start(PERF_ENTRY *entry)
{
	if(entry->tick != perf_tick)
	{
		/* first use in this tick: link under the entry being timed */
		entry->parent = current;
		entry->next_child = nullptr;
		if(current)
		{
			entry->next_child = current->first_child;
			current->first_child = entry;
		}
		entry->first_child = nullptr;
		entry->tick = perf_tick;
		entry->total = 0;
		entry->biggest = 0;
	}
	current = entry;
	entry->start = time_get();
}

void perf_end()
{
	if(!current)
		return;
	current->last = time_get() - current->start;
	current->total += current->last;
	if(current->last > current->biggest)
		current->biggest = current->last;
	current = current->parent;
}

static void perf_dump_imp(PERF_ENTRY *entry, int depth)
{
	char buffer[512];
	int indent = depth * 2;
	// Leaves 64 bytes for the name and the figures, so the indent stops growing at 448 spaces,
	// depth 224.
	if(indent > (int)sizeof(buffer) - 64)
		indent = (int)sizeof(buffer) - 64;
	for(int i = 0; i < indent; i++)
		buffer[i] = ' ';
	float freq = (float)time_freq();
	str_format(&buffer[indent], sizeof(buffer) - indent, "%-20s %8.2f %8.2f", entry->name,
		(float)entry->total * 1000.0f / freq, (float)entry->biggest * 1000.0f / freq);
	dbg_msg("perf", "%s", buffer);
	for(PERF_ENTRY *child = entry->first_child; child; child = child->next_child)
		perf_dump_imp(child, depth + 1);
}

void perf_dump(PERF_ENTRY *entry) { perf_dump_imp(entry, 0); }
