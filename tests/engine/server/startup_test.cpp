/* The built server program started as an operator would, checked from its
 * output and the files it leaves. */
#include <engine/engine_test_util.h>
#include <support/serverproc.h>

#include <base/detect.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdio.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <vector>

// Runs the server through a shell until it ends, then checks its exit status, its output and the
// files left in temporary directories. run_server fills a RUN_RESULT, strip_stamps checks and
// removes the time stamps, and index_of turns lines into positions so that their order can be
// compared. Both tests pass "shutdown", since run_server returns only once the output has ended.
struct RUN_RESULT
{
	// The exit code, or -1 when nothing was run or the shell did not exit normally.
	int status;
	std::vector<std::string> lines;
};

// The shell splits args, so a command with a space needs its own single quotes, as in 'sv_port 0'.
// env goes in front of the program and may be an assignment or a command such as "env -u HOME".
static RUN_RESULT run_server(const std::string &cwd, const std::string &env, const std::string &args)
{
	RUN_RESULT result = {-1, {}};
	const char *bin = getenv("PELLUMBRA_SERVER_BIN");
	if(!bin)
	{
		ADD_FAILURE() << "PELLUMBRA_SERVER_BIN not set";
		return result;
	}
	// Error output joins the stream that popen reads, and the && keeps the server from running in
	// the wrong directory if cd fails.
	std::string cmd = "cd '" + cwd + "' && " + env + " '" + std::string(bin) + "' " + args + " 2>&1 </dev/null";
	FILE *p = popen(cmd.c_str(), "r");
	if(!p)
		return result;
	char buf[8192];
	while(fgets(buf, sizeof(buf), p))
	{
		std::string line = buf;
		// The last line may come without a newline, so it is removed only where present.
		if(!line.empty() && line.back() == '\n')
			line.pop_back();
		result.lines.push_back(line);
	}
	int status = pclose(p);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

/* The lines without their time stamps; every line must carry one. */
static std::vector<std::string> strip_stamps(const std::vector<std::string> &lines)
{
	// "[65a1b2c3][server]: starting..." splits into the hexadecimal stamp and "[server]:
	// starting...".
	static const std::regex prefix("^\\[([0-9a-f]{8})\\](\\[[^\\]]+\\]: .*)$");
	std::vector<std::string> out;
	unsigned now = (unsigned)time(nullptr);
	for(const std::string &line : lines)
	{
		std::smatch m;
		if(!std::regex_match(line, m, prefix))
		{
			ADD_FAILURE() << "line without the log prefix: " << line;
			continue;
		}
		unsigned stamp = (unsigned)std::stoul(m[1].str(), nullptr, 16);
		// The subtraction is unsigned: a stamp five seconds old gives 5, while one a second ahead
		// of now wraps to 4294967295 and fails too.
		EXPECT_LE(now - stamp, 60u) << line;
		out.push_back(m[2].str());
	}
	return out;
}

// Finds the first line equal to the whole text, or gives -1.
static int index_of(const std::vector<std::string> &lines, const std::string &line)
{
	for(size_t i = 0; i < lines.size(); i++)
		if(lines[i] == line)
			return (int)i;
	return -1;
}

TEST(ServerStartup, SaveDirectoryLogAndOrder)
{
	TEMP_DIR home, work;
	// The nested file has to run in place, before second.cfg, as the expected order below shows.
	work.write("first.cfg", "exec nested.cfg\n");
	work.write("nested.cfg", "sv_port 8400\n");
	work.write("second.cfg", "\n");
	work.write("autoexec.cfg", "logfile server.log\n");
	std::string masters;
	// Two more than the four masters the server takes, hence the two warnings counted below.
	for(int i = 0; i < 6; i++)
		masters += "m" + std::to_string(i) + " 10.0.0." + std::to_string(i) + "\n";
	work.write("masters.cfg", masters);
	mkdir(work.file("gamedata").c_str(), 0755);
	/* the map from the working directory, and "shutdown" ends the server
	 * before its first loop pass */
	mkdir(work.file("maps").c_str(), 0755);
	std::vector<unsigned char> map = read_whole_file(PELLUMBRA_DATA_DIR "/maps/dm1.map");
	work.write("maps/dm1.map", std::string(map.begin(), map.end()));

	RUN_RESULT run = run_server(work.path, "HOME='" + home.path + "'", "-f first.cfg 'exec second.cfg' -d gamedata 'sv_port 0' shutdown");
	EXPECT_EQ(run.status, 0);
	std::vector<std::string> lines = strip_stamps(run.lines);
	ASSERT_GE(lines.size(), 3u);
	EXPECT_EQ(lines[0], "[server]: starting...");
	EXPECT_EQ(lines[1], std::string("[engine]: running on unix-linux-") + CONF_ARCH_STRING);
	EXPECT_EQ(lines[2], "[engine]: arch is little endian");

	for(const char *sub : {"", "/screenshots", "/maps", "/downloadedmaps", "/demos"})
		EXPECT_TRUE(fs_is_dir((home.file(".pellumbra") + sub).c_str())) << sub;

	std::string save = home.file(".pellumbra");
	std::vector<std::string> expected_order = {
		"[engine/datadir]: paths used:",
		"[engine/datadir]: \t.",
		"[engine/datadir]: \t" + save,
		"[engine/datadir]: \tgamedata",
		"[engine/datadir]: saving files to: " + save,
		"[console]: executing 'first.cfg'",
		"[console]: executing 'nested.cfg'",
		"[console]: executing 'second.cfg'",
		"[console]: executing 'autoexec.cfg'",
	};
	int last = -1;
	for(const std::string &line : expected_order)
	{
		int at = index_of(lines, line);
		// A missing line gives -1 and fails as well, because last is never below -1.
		EXPECT_GT(at, last) << line;
		last = at;
	}
	int skipped = 0;
	for(const std::string &line : lines)
		skipped += line.find("[engine/mastersrv]: warning: skipped master server") == 0;
	EXPECT_EQ(skipped, 2);

	/* the log file named in autoexec.cfg lies in the working directory;
	 * the server writes no settings file */
	EXPECT_NE(work.read("server.log"), "<missing>");
	EXPECT_EQ(home.read(".pellumbra/settings.cfg"), "<missing>");
}

TEST(ServerStartup, HomeUnsetSavesNothing)
{
	TEMP_DIR work;
	RUN_RESULT run = run_server(work.path, "env -u HOME", "'sv_port 0' shutdown");
	EXPECT_EQ(run.status, 0);
	std::vector<std::string> lines = strip_stamps(run.lines);
	EXPECT_NE(index_of(lines, "[engine]: HOME is not set: no save directory, nothing will be saved"), -1);
	// index_of compares whole lines, so this one matches only if no directory follows the colon.
	EXPECT_NE(index_of(lines, "[engine/datadir]: saving files to: "), -1);
	EXPECT_FALSE(fs_is_dir(work.file(".pellumbra").c_str()));
	// With an empty HOME put in front, the save directory would become this path in the root.
	EXPECT_FALSE(fs_is_dir("/.pellumbra"));
}
