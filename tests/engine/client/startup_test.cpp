/* The built client program's start and exit: settings.cfg is read after the
 * command line and rewritten with every saved variable on exit. */
#include <engine/engine_test_util.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <sys/wait.h>

static int run_client(const std::string &home, const std::string &args)
{
	std::string cmd = "cd '" + home + "' && HOME='" + home + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
			  std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra' " + args + " >/dev/null 2>&1 </dev/null";
	int status = system(cmd.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClientStartup, SettingsWrittenOnExitAndReadBack)
{
	TEMP_DIR home;
	EXPECT_EQ(run_client(home.path, "'player_name \"x;quit\"' 'cl_predict 0' 'password secret'"), 0);
	std::string first = home.read(".pellumbra/settings.cfg");
	EXPECT_EQ(first.substr(0, first.find('\n')), "cl_predict 0");
	EXPECT_NE(first.find("\nplayer_name \"x;quit\"\n"), std::string::npos);
	EXPECT_NE(first.find("\ncl_auto_record 1\n"), std::string::npos);
	EXPECT_EQ(first.find("password"), std::string::npos);
	EXPECT_EQ(first.find("sv_"), std::string::npos);

	/* the second run reads it back and writes the same file */
	EXPECT_EQ(run_client(home.path, ""), 0);
	EXPECT_EQ(home.read(".pellumbra/settings.cfg"), first);
	EXPECT_EQ(home.read(".pellumbra/settings.cfg.tmp"), "<missing>");
}
