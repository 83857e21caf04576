/* Job pool: worker threads that run queued functions one at a time, in the
 * order they were added; an idle worker sleeps until a job is added. The
 * caller owns each JOB_ITEM and keeps it alive, unqueued, until its status
 * is JOBSTATUS_DONE. Status and result are
 * written by the worker and read by the polling thread: the status is an
 * atomic stored last (release) and read first (acquire), so a reader that
 * sees JOBSTATUS_DONE also sees the job's outputs.
 */
#ifndef ENGINE_JOBS_H
#define ENGINE_JOBS_H

#include <base/system.h>

#include <atomic>

enum
{
	JOBSTATUS_PENDING = 0,
	JOBSTATUS_RUNNING = 1,
	JOBSTATUS_DONE = 2,
};

typedef int (*JOBFUNC)(void *data);

struct JOB_ITEM
{
	JOB_ITEM *prev;
	JOB_ITEM *next;
	std::atomic<int> status;
	int result;
	JOBFUNC func;
	void *func_data;
};

struct JOB_POOL
{
	LOCK lock;
	JOB_ITEM *first_job;
	JOB_ITEM *last_job;
	SEMAPHORE queued; /* signalled once per added job; idle workers sleep on it */
};

int jobs_initpool(JOB_POOL *pool, int num_threads);
int jobs_add(JOB_POOL *pool, JOB_ITEM *job, JOBFUNC func, void *data);
int jobs_status(JOB_ITEM *job);

#endif
