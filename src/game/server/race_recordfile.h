/* Race record file: "<map>_record.dtb" in the server's working directory.
 *
 * Plain text, one value a line, every line ending in a single line feed,
 * records one after another in list order (fastest first):
 *
 *   name           up to 31 characters
 *   time           seconds as printf's %g writes them (65.3125, 123.457)
 *   address        "a.b.c.d", up to 15 characters
 *   [checkpoints]  only with sv_checkpoint_save: the times of checkpoints
 *                  17 to 41, 25 values, each %g and one space
 *
 * Empty lines where a name is due are skipped. Reading must use the
 * checkpoint setting the file was written with; a file read with the other
 * one, or one with broken records, loads with errors, and its first
 * overwrite copies it to "<file>.bak" so nothing is lost for good.
 *
 * Saves never write in place: the text goes to "<file>.tmp", which is then
 * renamed over the file. One writer thread works a queue of pending saves,
 * each holding its own file name and copy of the records; a save asked for
 * while an earlier one for the same file still waits replaces it, so a
 * burst of finishes costs one write and the game never waits for a disk.
 */
#ifndef GAME_SERVER_RACE_RECORDFILE_H
#define GAME_SERVER_RACE_RECORDFILE_H

#include <string>
#include <vector>

enum
{
	RECORD_NAME_LENGTH = 32,
	RECORD_ADDRESS_LENGTH = 16,
	/* indexed by checkpoint number; only 17 to 41 are ever set */
	RECORD_NUM_CHECKPOINTS = 42,
	RECORD_FIRST_CHECKPOINT = 17,
	RECORD_FILE_CHECKPOINTS = 25,

	/* beyond these a file is damaged or hostile, not a busy server's */
	RECORD_MAX_FILE_SIZE = 64 * 1024 * 1024,
	RECORD_MAX_RECORDS = 100000,
};

/* Times above this cannot come from a run: the tick counter would have
   wrapped first. Keeps every minutes-and-seconds split in int range. */
#define RECORD_MAX_TIME 1.0e8f

struct PLAYER_SCORE
{
	char name[RECORD_NAME_LENGTH];
	float time;
	char address[RECORD_ADDRESS_LENGTH];
	float checkpoint_times[RECORD_NUM_CHECKPOINTS];

	bool operator<(const PLAYER_SCORE &other) const { return time < other.time; }
};

/* "<map>_record.dtb" */
void recordfile_name(char *buffer, int buffer_size, const char *map_name);

/* Parses file bytes into records appended to out. Returns the number of
   records skipped (bad time, missing line, checkpoint line that is not
   numbers, over RECORD_MAX_RECORDS), each with a log line. */
int recordfile_parse(const char *data, int size, bool with_checkpoints, std::vector<PLAYER_SCORE> *out);
/* The file text of the records. */
void recordfile_format(const std::vector<PLAYER_SCORE> &records, bool with_checkpoints, std::string *out);

/* Clears out, then reads the file (a missing one gives no records). Waits
   for queued saves first so a reload reads what was last saved. Returns
   the number of errors; a file with errors is copied to "<file>.bak" by
   the next save of it. */
int recordfile_load(const char *filename, bool with_checkpoints, std::vector<PLAYER_SCORE> *out);
/* Queues a save of a copy of records to filename and returns at once. */
void recordfile_save(const char *filename, const std::vector<PLAYER_SCORE> &records, bool with_checkpoints);
/* Writes synchronously: temporary file, then rename; the .bak copy first
   when the file loaded with errors. 1 on success, 0 with a log line. */
int recordfile_write(const char *filename, const std::vector<PLAYER_SCORE> &records, bool with_checkpoints);
/* Blocks until every queued save has been written (server shutdown, map
   change, reload). */
void recordfile_wait();

/* Saves waiting in the queue (not yet taken by the writer). */
int recordfile_pending();
/* Files written by the writer thread since start. */
int recordfile_num_written();
/* While held the writer thread is not started and queued saves only
   coalesce; recordfile_wait releases the hold. Lets tests line saves up. */
void recordfile_hold(bool hold);

#endif
