/* Engine start-up, paths and the settings-file writer.
 *
 * Files are opened through one search order: the name as given (working
 * directory), the save directory ($HOME/.pellumbra), the data directory.
 * Writes go only into the save directory, and only for plain relative
 * names: no absolute path, no ".." component. Without HOME there is no save
 * directory and nothing is written.
 */
#ifndef ENGINE_ENGINE_H
#define ENGINE_ENGINE_H

#include <base/system.h>
#include <engine/jobs.h>

enum
{
	LISTDIRTYPE_SAVE = 1,
	LISTDIRTYPE_CURRENT = 2,
	LISTDIRTYPE_DATA = 4,
	LISTDIRTYPE_ALL = LISTDIRTYPE_SAVE | LISTDIRTYPE_CURRENT | LISTDIRTYPE_DATA,
};

/* Loggers, platform report, network, save directory, console, host-lookup
 * worker, debug commands, configuration defaults. Pick the configuration
 * table (config_set_table) before calling it. */
void engine_init(const char *appname);
/* "-d", data-directory search, "-f" files, every argument as a console
 * line, "autoexec.cfg", the log file, the master-server list. */
void engine_parse_arguments(int argc, char **argv);
int engine_find_datadir(const char *argv0);

/* Builds and creates the save directory and its subdirectories; done by
 * engine_init. 0 when the save directory exists afterwards. */
int engine_init_savedir(const char *appname);
const char *engine_savedir();
const char *engine_datadir();
void engine_set_datadir(const char *path);

/* "%s/%s" of the save directory and the name; the empty text when there is
 * no save directory or the name may not be written there. */
const char *engine_savepath(const char *filename, char *buffer, int max);
/* 1 for a non-empty relative name without a ".." component: the names
 * that may be written, and that the remote console may execute. */
int engine_relative_name(const char *filename);
FILE_HANDLE engine_openfile(const char *filename, int flags);
void engine_getpath(char *buffer, int buffer_size, const char *filename, int flags);
void engine_listdir(int types, const char *path, FS_LISTDIR_CALLBACK cb, void *user);

/* The settings file "settings.cfg" in the save directory. */
int engine_config_write_start();
void engine_config_write_line(const char *line);
void engine_config_write_stop();

/* Host names resolved on the host-lookup pool's worker thread. */
struct HOST_LOOKUP
{
	JOB_ITEM job;
	char hostname[128];
	NET_ADDRESS addr;
};

extern JOB_POOL hostlookuppool;
/* Queues the lookup; poll jobs_status(&lookup->job) for JOBSTATUS_DONE.
 * The job's result is 0 when the name resolved (addr then holds it, port 0)
 * and -1 when it did not (addr is left untouched). */
void engine_hostlookup(HOST_LOOKUP *lookup, const char *hostname);

/* 1 for a chunk that may carry a password (connect info, remote-console
   login and lines): the packet dumps blank its data. */
int engine_chunk_is_secret(int flags, const unsigned char *data, int size);

#endif
