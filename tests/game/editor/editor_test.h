/* Shared set-up of the editor tests: a scratch save directory per test,
 * the build's data directory, the captured log, and small container files
 * written through the project's own writer for fixtures. */
#ifndef TESTS_GAME_EDITOR_EDITOR_TEST_H
#define TESTS_GAME_EDITOR_EDITOR_TEST_H

#include "engine/client/client_test_env.h"

#include <engine/datafile.h>
#include <game/editor/ed_editor.h>

#include <functional>
#include <string>
#include <vector>

/* Fresh save directory and an editor on the default map, never logged in
   to a remote console. */
inline std::string editor_test_setup()
{
	std::string home = client_test_setup(client_test_name().c_str());
	editor.remote.authed = [] { return 0; };
	editor.reset(true);
	brush.clear();
	return home;
}

/* Path of a file below the save directory. */
inline std::string save_path(const char *name)
{
	return std::string(engine_savedir()) + "/" + name;
}

/* Writes a container file at the save-directory name with fill adding its
   items and blocks. */
inline bool write_container(const char *name, const std::function<void(DATAFILE_WRITER *)> &fill)
{
	DATAFILE_WRITER *df = datafile_create_path(save_path(name).c_str());
	if(!df)
		return false;
	fill(df);
	return datafile_finish(df) == 0;
}

inline int count_logged(const std::string &text)
{
	int n = 0;
	for(const std::string &line : client_test_log())
		n += line.find(text) != std::string::npos;
	return n;
}

#endif
