/* The race record store: the best time of every player who finished on the
 * current map, kept in one list sorted by time (the rank of a record is its
 * place counted from 1) and in the map's record file.
 *
 * The list lives on the main thread: it is changed and searched there only.
 * Every change queues a save with a copy of the list and the file name taken
 * when the store was made for the map, so a save can neither stall a tick
 * nor land in another map's file (race_recordfile.h).
 */
#ifndef GAME_SERVER_RACE_SCORE_H
#define GAME_SERVER_RACE_SCORE_H

#include "race_recordfile.h"

#include <string>
#include <vector>

/* "%d. %s Time: %d minute(s) %5.3f second(s)" */
void score_rank_line(char *buffer, int buffer_size, int rank, const PLAYER_SCORE *record);
/* whole minutes int(t) / 60 and the seconds left over */
void score_split_time(float time, int *minutes, float *seconds);

class SCORE
{
public:
	/* The store of the map being started: loads "<map>_record.dtb". */
	explicit SCORE(const char *map_name);
	/* Waits until the queued saves are on disk. */
	~SCORE();

	void load();
	void save();
	const char *file_name() const { return filename; }
	/* the records, fastest first */
	const std::vector<PLAYER_SCORE> &records() const;

	/* A record whose name contains name (any case) writes its rank; an
	   exact name returns at once. With allow_partial a single containing
	   record is returned too; two or more set the rank to -1 and return
	   null. rank may be null. */
	const PLAYER_SCORE *search_name(const char *name, int *rank, bool allow_partial) const;
	/* By address first when sv_score_ip is set and by_address is true,
	   else (or without a match) by exact name. */
	const PLAYER_SCORE *search_score(const char *name, const char *address, bool by_address, int *rank) const;

	/* A player entered: the record of that exact name takes the address. */
	void init_record(const char *name, const char *address);
	/* A finished run (checkpoint times indexed by number, 42 of them). */
	void add_run(const char *name, const char *address, float time, const float *checkpoint_times);

	/* The top-five listing from rank start (1 for 0 or 1): a header, up to
	   five rank lines and a closing line. */
	void top5_lines(int start, std::vector<std::string> *lines) const;

	/* The same for the player of a client id, with the name and address
	   the server engine has for it; top5_draw sends the listing to that
	   client's chat. */
	const PLAYER_SCORE *search_score(int client_id, bool by_address, int *rank) const;
	void initPlayer(int client_id);
	void parsePlayer(int client_id, float time, const float *checkpoint_times);
	void top5_draw(int client_id, int start) const;

private:
	char filename[256];
};

#endif
