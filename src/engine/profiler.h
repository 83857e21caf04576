/* A small hierarchical profiler: static entries of their users, linked
 * into a tree afresh in every profiling tick (perf_next). Children are kept
 * newest first. */
#ifndef ENGINE_PROFILER_H
#define ENGINE_PROFILER_H

#include <stdint.h>

struct PERF_ENTRY
{
	const char *name;
	PERF_ENTRY *parent;
	PERF_ENTRY *first_child;
	PERF_ENTRY *next_child;
	int tick;
	int64_t start;
	int64_t total;
	int64_t biggest;
	int64_t last;
};

void perf_init();
void perf_next();
void perf_start(PERF_ENTRY *entry);
void perf_end();
void perf_dump(PERF_ENTRY *entry);

#endif
