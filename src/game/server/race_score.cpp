/*
 * Keeps the race records in one list in memory, sorted by time, and answers rank lookups from it.
 * A finished run goes from parsePlayer through add_run, which finds or creates the racer's record,
 * sorts the list again and queues a save. The list is static, so every SCORE object works on the
 * same records, and load replaces them all. Pointers returned by the searches point into that list
 * and hold only until the next load or add_run.
 */
#include "race_score.h"

#include "gamecontext.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/server.h>

#include <algorithm>

/* The one record list of the server: the store of the running map fills it. */
static std::vector<PLAYER_SCORE> top;

// 125.5 seconds gives 2 minutes and 5.5 seconds; the cast drops the fraction before the division.
void score_split_time(float time, int *minutes, float *seconds)
{
	*minutes = (int)time / 60;
	*seconds = time - *minutes * 60;
}

void score_rank_line(char *buffer, int buffer_size, int rank, const PLAYER_SCORE *record)
{
	int minutes;
	float seconds;
	score_split_time(record->time, &minutes, &seconds);
	str_format(buffer, buffer_size, "%d. %s Time: %d minute(s) %5.3f second(s)", rank, record->name, minutes, seconds);
}

SCORE::SCORE(const char *map_name)
{
	// The name must be built first, since load reads from it and later saves write to it.
	recordfile_name(filename, sizeof(filename), map_name);
	load();
}

SCORE::~SCORE()
{
	recordfile_wait();
}

void SCORE::load()
{
	recordfile_load(filename, config.sv_checkpoint_save != 0, &top);
}

void SCORE::save()
{
	recordfile_save(filename, top, config.sv_checkpoint_save != 0);
}

const std::vector<PLAYER_SCORE> &SCORE::records() const
{
	return top;
}

const PLAYER_SCORE *SCORE::search_name(const char *name, int *rank, bool allow_partial) const
{
	const PLAYER_SCORE *candidate = nullptr;
	int num_found = 0;
	for(int i = 0; i < (int)top.size(); i++)
	{
		const PLAYER_SCORE &record = top[i];
		// The containment test ignores case, but the exact test below does not: "Ann" is only a
		// partial match for "ann". If no name contains the text, rank is left unwritten.
		if(!str_find_nocase(record.name, name))
			continue;
		if(rank)
			*rank = i + 1;
		if(str_comp(record.name, name) == 0)
			return &record;
		if(allow_partial)
		{
			num_found++;
			candidate = &record;
		}
	}
	// Reached only without an exact match: "ann" against "anna" and "joanna" counts 2 and is
	// ambiguous.
	if(num_found > 1)
	{
		if(rank)
			*rank = -1;
		return nullptr;
	}
	return candidate;
}

const PLAYER_SCORE *SCORE::search_score(const char *name, const char *address, bool by_address, int *rank) const
{
	if(config.sv_score_ip && by_address)
	{
		for(int i = 0; i < (int)top.size(); i++)
		{
			if(str_comp(top[i].address, address) == 0)
			{
				if(rank)
					*rank = i + 1;
				return &top[i];
			}
		}
	}
	return search_name(name, rank, false);
}

void SCORE::init_record(const char *name, const char *address)
{
	for(PLAYER_SCORE &record : top)
	{
		if(str_comp(record.name, name) == 0)
		{
			str_copy(record.address, address, sizeof(record.address));
			save();
			return;
		}
	}
}

void SCORE::add_run(const char *name, const char *address, float time, const float *checkpoint_times)
{
	// Written as a negated range so that a NaN time, which fails both comparisons, is refused too.
	if(name[0] == 0 || !(time > 0.0f && time < RECORD_MAX_TIME))
	{
		dbg_msg("race", "run of '%s' in %f seconds not recorded", name, time);
		return;
	}

	const PLAYER_SCORE *found = search_score(name, address, true, nullptr);
	if(found)
	{
		// The search returns a const pointer; its offset in the list gives the writable record.
		PLAYER_SCORE *record = &top[found - top.data()];
		bool faster = time < record->time;
		for(int i = 0; i < RECORD_NUM_CHECKPOINTS; i++)
		{
			// A slower run only fills checkpoints still at 0, while a faster one replaces all of
			// them, even with zeros.
			if(record->checkpoint_times[i] == 0.0f || faster)
				record->checkpoint_times[i] = checkpoint_times[i];
		}
		if(faster)
		{
			record->time = time;
			str_copy(record->name, name, sizeof(record->name));
		}
	}
	else
	{
		PLAYER_SCORE record;
		mem_zero(&record, sizeof(record));
		str_copy(record.name, name, sizeof(record.name));
		str_copy(record.address, address, sizeof(record.address));
		mem_copy(record.checkpoint_times, checkpoint_times, sizeof(record.checkpoint_times));
		record.time = time;
		top.push_back(record);
	}

	// A stable sort leaves a new record behind older ones with an equal time. Sorting must precede
	// the cut below, which drops from the end.
	std::stable_sort(top.begin(), top.end());
	if((int)top.size() > RECORD_MAX_RECORDS)
	{
		dbg_msg("race", "more than %d records, the slowest dropped", RECORD_MAX_RECORDS);
		top.resize(RECORD_MAX_RECORDS);
	}
	save();
}

void SCORE::top5_lines(int start, std::vector<std::string> *lines) const
{
	lines->clear();
	lines->push_back("----------- Top 5 -----------");
	/* 64-bit so a start near INT_MAX cannot wrap */
	int64_t first = start > 1 ? (int64_t)start - 1 : 0;
	char line[256];
	// Start 6 covers indices 5 to 9, ranks 6 to 10; a start past the end leaves just the header
	// and closing line.
	for(int64_t i = first; i < first + 5 && i < (int64_t)top.size(); i++)
	{
		score_rank_line(line, sizeof(line), (int)i + 1, &top[i]);
		lines->push_back(line);
	}
	lines->push_back("-----------------------------");
}

const PLAYER_SCORE *SCORE::search_score(int client_id, bool by_address, int *rank) const
{
	char address[RECORD_ADDRESS_LENGTH];
	server_getip(client_id, address);
	return search_score(server_clientname(client_id), address, by_address, rank);
}

void SCORE::initPlayer(int client_id)
{
	char address[RECORD_ADDRESS_LENGTH];
	server_getip(client_id, address);
	init_record(server_clientname(client_id), address);
}

void SCORE::parsePlayer(int client_id, float time, const float *checkpoint_times)
{
	char address[RECORD_ADDRESS_LENGTH];
	server_getip(client_id, address);
	add_run(server_clientname(client_id), address, time, checkpoint_times);
}

void SCORE::top5_draw(int client_id, int start) const
{
	std::vector<std::string> lines;
	top5_lines(start, &lines);
	for(const std::string &line : lines)
		game.send_chat_target(client_id, line.c_str());
}
