/* The client program as a player starts and leaves it: the quit chord
 * typed into its window, and the window closed (the window system's close
 * request, which SDL also makes of SIGTERM), both end the run the normal
 * way with the settings written. */
#include "client_test_env.h"

#include <support/serverproc.h>

#include <engine/engine_test_util.h>

#include <stdio.h>
#include <string>

namespace
{

std::string run_output(const std::string &cmd)
{
	std::string out;
	FILE *p = popen(cmd.c_str(), "r");
	if(!p)
		return out;
	char buf[256];
	while(fgets(buf, sizeof(buf), p))
		out += buf;
	pclose(p);
	return out;
}

struct CLIENT_PROGRAM : SERVER_PROCESS
{
	bool start(const std::vector<std::string> &lines)
	{
		if(!launch(PELLUMBRA_BINARY_DIR "/pellumbra", lines))
			return false;
		return wait_line("[client]: version ", 30000) >= 0;
	}
	std::string settings() { return test_read_file(std::string(dir()) + "/.pellumbra/settings.cfg"); }
};

} // namespace

TEST(ClientProgram, QuitChordInTheWindowWritesTheSettings)
{
	REQUIRE_XVFB();
	REQUIRE_XDOTOOL();
	CLIENT_PROGRAM client;
	ASSERT_TRUE(client.start({"player_name \"chord player\"", "cl_version_server version.invalid"}));
	std::string window = run_output("xdotool search --sync --pid " + std::to_string(client.pid()) + " 2>/dev/null | head -1");
	if(window.empty())
		window = run_output("xdotool search --sync --name '^Pellumbra$' | tail -1");
	ASSERT_FALSE(window.empty());
	window.erase(window.find_last_not_of("\n") + 1);

	/* held together for a few frames, as a player's fingers would */
	std::string keys = "xdotool mousemove --window " + window + " 200 200 keydown Control_L Shift_L q";
	ASSERT_EQ(system(keys.c_str()), 0);
	EXPECT_EQ(client.wait_exit(10000), 0);
	EXPECT_FALSE(client.sanitizer_report()) << "the client's own code leaked or erred";
	EXPECT_EQ(system("xdotool keyup q Shift_L Control_L"), 0);
	EXPECT_NE(client.settings().find("player_name \"chord player\""), std::string::npos) << client.settings();
}

TEST(ClientProgram, ClosingTheWindowQuitsTheNormalWay)
{
	REQUIRE_XVFB();
	CLIENT_PROGRAM client;
	ASSERT_TRUE(client.start({"player_name \"closing player\"", "cl_version_server version.invalid"}));
	kill(client.pid(), SIGTERM);
	EXPECT_EQ(client.wait_exit(10000), 0);
	EXPECT_FALSE(client.sanitizer_report()) << "the client's own code leaked or erred";
	EXPECT_NE(client.settings().find("player_name \"closing player\""), std::string::npos);
	EXPECT_EQ(client.settings().find("password"), std::string::npos);
}

/* A connect on the command line runs before settings.cfg: the address box
 * still ends up naming the server joined, and is saved as such. */
TEST(ClientProgram, ACommandLineConnectFillsTheAddressBoxOverTheSavedOne)
{
	REQUIRE_XVFB();
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1"}));
	CLIENT_PROGRAM client;
	ASSERT_TRUE(client.write_file(".pellumbra/settings.cfg", std::string("ui_server_address \"saved.invalid:8303\"\n")));
	const std::string address = "127.0.0.1:" + std::to_string(server.port());
	ASSERT_TRUE(client.start({"cl_version_server version.invalid", "connect " + address}));
	EXPECT_GE(server.wait_line("player has entered the game", 60000), 0);
	kill(client.pid(), SIGTERM);
	EXPECT_EQ(client.wait_exit(10000), 0);
	EXPECT_FALSE(client.sanitizer_report()) << "the client's own code leaked or erred";
	EXPECT_NE(client.settings().find("ui_server_address \"" + address + "\""), std::string::npos) << client.settings();
}
