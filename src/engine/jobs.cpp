/*
 * Hands functions to detached worker threads through a linked list guarded by the pool lock.
 * Adding links the caller's item at the tail and then signals the semaphore, which wakes a worker
 * to unlink the head and run it. Progress comes back only through the item's status, which the
 * caller polls.
 */
#include "jobs.h"

static void jobs_worker(void *user)
{
	JOB_POOL *pool = (JOB_POOL *)user;
	for(;;)
	{
		semaphore_wait(pool->queued);
		lock_wait(pool->lock);
		JOB_ITEM *job = pool->first_job;
		if(job)
		{
			pool->first_job = job->next;
			if(pool->first_job)
				pool->first_job->prev = nullptr;
			else
				pool->last_job = nullptr;
		}
		// Released before the job runs, so a slow job holds up neither the other workers nor
		// jobs_add.
		lock_release(pool->lock);

		if(!job)
			continue;
		job->status.store(JOBSTATUS_RUNNING, std::memory_order_release);
		job->result = job->func(job->func_data);
		/* The caller may reuse the job as soon as it sees this. */
		job->status.store(JOBSTATUS_DONE, std::memory_order_release);
	}
}

int jobs_initpool(JOB_POOL *pool, int num_threads)
{
	pool->first_job = nullptr;
	pool->last_job = nullptr;
	pool->lock = lock_create();
	pool->queued = semaphore_create();
	if(!pool->lock || !pool->queued)
	{
		dbg_msg("jobs", "failed to create the pool's lock");
		return 0;
	}
	for(int i = 0; i < num_threads; i++)
	{
		THREAD thread = thread_create(jobs_worker, pool);
		if(!thread)
		{
			dbg_msg("jobs", "failed to start worker thread %d", i);
			continue;
		}
		/* Workers run until the process ends. */
		thread_detach(thread);
	}
	return 0;
}

int jobs_add(JOB_POOL *pool, JOB_ITEM *job, JOBFUNC func, void *data)
{
	// Relaxed is enough here: the lock below hands these fields to the worker.
	job->status.store(JOBSTATUS_PENDING, std::memory_order_relaxed);
	job->result = 0;
	job->func = func;
	job->func_data = data;
	job->next = nullptr;

	lock_wait(pool->lock);
	job->prev = pool->last_job;
	if(pool->last_job)
		pool->last_job->next = job;
	else
		pool->first_job = job;
	pool->last_job = job;
	lock_release(pool->lock);
	// Signalled after linking, so the woken worker finds the item in the list.
	semaphore_signal(pool->queued);
	return 0;
}

int jobs_status(JOB_ITEM *job) { return job->status.load(std::memory_order_acquire); }
