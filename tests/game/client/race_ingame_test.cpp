/* A race as a player runs it: the real client in a window under Xvfb with
 * cl_auto_record 1 on a real race server, "d" held through xdotool across a
 * generated strip from its start line to its finish line. The run is
 * recorded from the start tile, the finish takes the time from the server's
 * line, and the run is kept as the map's best demo in the save directory;
 * a slower second run, after the bound kill, leaves that best alone. */
#include "generated_map.h"
#include "ingame_client.h"

#include <engine/client/client_test_env.h>
#include <support/serverproc.h>
#include <support/xvfb.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <string>
#include <vector>

namespace {

/* the spawn left of the start line, the finish line eleven tiles on */
const char *STRIP[] = {
	"##############################",
	"#......s..........f..........#",
	"#......s..........f..........#",
	"#..S...s..........f..........#",
	"##############################",
};

std::vector<std::string> demos_in(const std::string &dir)
{
	std::vector<std::string> names;
	if(DIR *d = opendir(dir.c_str()))
	{
		while(dirent *e = readdir(d))
			if(e->d_name[0] != '.')
				names.push_back(e->d_name);
		closedir(d);
	}
	return names;
}

} // namespace

TEST(RaceInGame, ARunFromStartToFinishIsKeptAsTheBestDemo)
{
	REQUIRE_XVFB();
	if(system("command -v xdotool >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "xdotool is not installed";
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(240);

	std::vector<unsigned char> map_bytes = generated_map(savedir, "strip", STRIP);
	ASSERT_FALSE(map_bytes.empty());
	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/strip.map", map_bytes.data(), (int)map_bytes.size()));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map strip", "sv_gametype race"}));

	SERVER_PROCESS client;
	ASSERT_TRUE(client.write_file(".pellumbra/settings.cfg", "cl_auto_record 1\nbind k kill\n"));
	ASSERT_TRUE(start_ingame_client(client, server.port()));
	ASSERT_GE(server.wait_line("join player='0:local'", 60000), 0) << "the client never joined";
	/* standing on the floor left of the start line */
	ASSERT_GE(client.wait_line("bound f4 (285)", 20000), 0);
	xdo("mousemove 400 300");
	std::this_thread::sleep_for(std::chrono::milliseconds(2000));

	ASSERT_TRUE(xdo("keydown d"));
	int best = client.wait_line("[race]: best run ", 30000);
	ASSERT_TRUE(xdo("keyup d"));
	ASSERT_GE(best, 0) << "no best run kept";
	EXPECT_GE(server.wait_line("local finished in: ", 5000), 0) << "the server timed no run";

	/* one demo of the map's best run in the save directory, the running
	   recording gone */
	const std::string demos = std::string(client.dir()) + "/.pellumbra/demos";
	std::vector<std::string> names = demos_in(demos);
	int bests = 0;
	for(const std::string &name : names)
	{
		EXPECT_EQ(name.find("strip_tmp"), std::string::npos) << name;
		if(name.rfind("strip_best_", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".demo") == 0)
		{
			bests++;
			EXPECT_GT(read_whole_file((demos + "/" + name).c_str()).size(), 100u) << name;
		}
	}
	EXPECT_EQ(bests, 1) << "in " << demos;
	std::string kept;
	for(const std::string &name : names)
		if(name.rfind("strip_best_", 0) == 0)
			kept = name;

	/* k kills; from the spawn again, past the start line and a rest before
	   the finish, so slower */
	ASSERT_TRUE(xdo("keydown k"));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	ASSERT_TRUE(xdo("keyup k"));
	ASSERT_GE(server.wait_line("kill killer='0:local' victim='0:local'", 10000), 0) << "no kill";
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	ASSERT_TRUE(xdo("keydown d"));
	std::this_thread::sleep_for(std::chrono::milliseconds(700));
	ASSERT_TRUE(xdo("keyup d"));
	std::this_thread::sleep_for(std::chrono::milliseconds(2000));
	ASSERT_TRUE(xdo("keydown d"));
	bool finished = false;
	for(int waited = 0; waited < 30000 && !finished; waited += 100)
	{
		finished = server.count_lines("local finished in: ") >= 2;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(xdo("keyup d"));
	ASSERT_TRUE(finished) << "the second run was not timed";
	std::this_thread::sleep_for(std::chrono::milliseconds(2000));
	EXPECT_EQ(client.count_lines("[race]: best run "), 1) << "the slower run replaced the best";
	names = demos_in(demos);
	EXPECT_NE(std::find(names.begin(), names.end(), kept), names.end()) << kept << " is gone";
	EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string &n) { return n.rfind("strip_best_", 0) == 0; }), 1);

	client.stop();
	EXPECT_FALSE(client.sanitizer_report());
	server.stop();
}
