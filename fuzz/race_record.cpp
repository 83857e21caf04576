// Hostile race record files: the parser in both line layouts, and the
// records it keeps written back out, which must read as themselves.
#include <game/server/race_recordfile.h>

#include <base/system.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// Parses each input as a race record file, once per line layout, and checks the limits of every
// record kept. Those records are then formatted, parsed again and formatted once more, and the two
// texts must match. Log lines go to an empty logger, installed on the first call.
static void quiet(const char *line) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool logger = false;
	if(!logger)
	{
		dbg_logger(quiet);
		logger = true;
	}
	// The shift binds before the comparison, so the limit is 1048576 bytes.
	if(size > 1 << 20)
		return 0;

	for(bool checkpoints : {false, true})
	{
		std::vector<PLAYER_SCORE> records;
		recordfile_parse((const char *)data, (int)size, checkpoints, &records);
		dbg_assert(records.size() <= RECORD_MAX_RECORDS, "too many records");
		for(const PLAYER_SCORE &r : records)
		{
			dbg_assert(r.name[0] != 0 && r.name[RECORD_NAME_LENGTH - 1] == 0, "bad name");
			dbg_assert(r.address[RECORD_ADDRESS_LENGTH - 1] == 0, "bad address");
			dbg_assert(r.time > 0.0f && r.time < RECORD_MAX_TIME, "bad time");
		}

		std::string text;
		recordfile_format(records, checkpoints, &text);
		std::vector<PLAYER_SCORE> again;
		// Errors in the raw input are ignored above, but text written by recordfile_format must
		// parse without a single one.
		int errors = recordfile_parse(text.data(), (int)text.size(), checkpoints, &again);
		dbg_assert(errors == 0 && again.size() == records.size(), "written records do not read back");
		std::string text_again;
		recordfile_format(again, checkpoints, &text_again);
		dbg_assert(text == text_again, "written records change on a second round");
	}
	return 0;
}
