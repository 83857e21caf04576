/* The console component: what it lets through, the slide and its
 * reversal, history browsing, Tab completion and the help row, the cut of
 * long lines, the remote console's login that keeps no password, and lines
 * logged on another thread reaching the backlog on the main thread. Then
 * the real client in a window against the real server, driven by keys. */
#include "gameclient_fixture.h"
#include "ingame_client.h"
#include "picture.h"

#include <engine/sysmsg.h>
#include <support/serverproc.h>
#include <game/client/components/console.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

class ConsoleTest : public GameClientTest
{
protected:
	CONSOLE &console() { return *gameclient.console; }
	CONSOLE::INSTANCE &local() { return console().local_console; }
	CONSOLE::INSTANCE &remote() { return console().remote_console; }

	void SetUp() override
	{
		GameClientTest::SetUp();
		/* the engine's logger into the console, as engine_init adds it */
		dbg_logger(console_print);
		console().console_state = CONSOLE::CONSOLE_CLOSED;
		console().console_type = CONSOLE::CONSOLETYPE_LOCAL;
		for(CONSOLE::INSTANCE *i : {&local(), &remote()})
		{
			i->input.clear();
			i->history_entry = nullptr;
			i->completion_chosen = -1;
			i->completion_buffer[0] = 0;
			i->command = nullptr;
		}
	}

	/* characters arrive before their key's press, as from the window */
	static void type(CONSOLE::INSTANCE &c, const char *text)
	{
		for(const char *p = text; *p; p++)
		{
			c.on_input(INPUT_EVENT{0, *p, 0});
			c.on_input(INPUT_EVENT{INPFLAG_PRESS, 0, (unsigned char)*p});
			c.on_input(INPUT_EVENT{INPFLAG_RELEASE, 0, (unsigned char)*p});
		}
	}
	static void press(CONSOLE::INSTANCE &c, int key)
	{
		c.on_input(INPUT_EVENT{INPFLAG_PRESS, 0, key});
		c.on_input(INPUT_EVENT{INPFLAG_RELEASE, 0, key});
	}

	static std::vector<std::string> lines_of(RINGBUFFER *ring)
	{
		std::vector<std::string> lines;
		for(char *l = (char *)ringbuf_first(ring); l; l = (char *)ringbuf_next(ring, l))
			lines.push_back(l);
		return lines;
	}
	static std::string newest(RINGBUFFER *ring)
	{
		const char *l = (const char *)ringbuf_last(ring);
		return l ? l : "";
	}

	static std::vector<std::string> matches(const char *text, int mask)
	{
		std::vector<std::string> names;
		console_possible_commands(
			text, mask, [](const char *name, void *user) { ((std::vector<std::string> *)user)->push_back(name); },
			&names);
		return names;
	}
};

TEST_F(ConsoleTest, ClosedPassesEverythingOpenKeepsOnlyFunctionKeys)
{
	const INPUT_EVENT a = {INPFLAG_PRESS, 0, 'a'}, f1 = {INPFLAG_PRESS, 0, KEYCODE_F1},
			  f15 = {INPFLAG_PRESS, 0, KEYCODE_F15}, ch = {0, 'q', 0};
	EXPECT_FALSE(console().on_input(a));
	EXPECT_FALSE(console().on_input(ch));

	console_execute_line("toggle_local_console");
	ASSERT_EQ(console().console_state, CONSOLE::CONSOLE_OPENING);
	EXPECT_TRUE(console().on_input(ch));
	EXPECT_TRUE(console().on_input(a));
	EXPECT_FALSE(console().on_input(f1));
	EXPECT_FALSE(console().on_input(f15));
	EXPECT_TRUE(console().on_input(INPUT_EVENT{INPFLAG_PRESS, 0, KEYCODE_F15 + 1}));
	EXPECT_STREQ(local().input.get_string(), "q");

	/* Escape closes the panel and is not typed */
	EXPECT_TRUE(console().on_input(INPUT_EVENT{INPFLAG_PRESS, 0, KEYCODE_ESCAPE}));
	EXPECT_EQ(console().console_state, CONSOLE::CONSOLE_CLOSING);
	EXPECT_STREQ(local().input.get_string(), "q");
}

TEST_F(ConsoleTest, SlideReversesFromWhereItStandsAndSwitchesWithoutAnimation)
{
	CONSOLE &c = console();
	const float t0 = 10.0f;
	c.toggle_at(CONSOLE::CONSOLETYPE_LOCAL, t0);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_OPENING);
	EXPECT_NEAR(c.update_state_at(t0 + 0.05f), 0.5f, 1e-4f);
	EXPECT_NEAR(c.panel_height(0.5f, 360), 360 * std::sin(std::acos(0.5f)), 1e-3f);

	/* toggled again halfway: closing, done 0.05 s later */
	c.toggle_at(CONSOLE::CONSOLETYPE_LOCAL, t0 + 0.05f);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_CLOSING);
	EXPECT_NEAR(c.state_change_end, t0 + 0.1f, 1e-4f);
	EXPECT_NEAR(c.panel_height(c.update_state_at(t0 + 0.05f), 360), c.panel_height(0.5f, 360), 1e-2f);
	c.update_state_at(t0 + 0.09f);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_CLOSING);
	EXPECT_EQ(c.update_state_at(t0 + 0.1f), 1.0f);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_CLOSED);

	/* open local, then the remote one: shown at once, the panel stays */
	c.toggle_at(CONSOLE::CONSOLETYPE_LOCAL, t0 + 1);
	c.update_state_at(t0 + 1.2f);
	ASSERT_EQ(c.console_state, CONSOLE::CONSOLE_OPEN);
	EXPECT_EQ(c.panel_height(1.0f, 360), 360.0f);
	c.toggle_at(CONSOLE::CONSOLETYPE_REMOTE, t0 + 1.3f);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_OPEN);
	EXPECT_EQ(c.current_console(), &remote());
	/* toggling the shown one closes */
	c.toggle_at(CONSOLE::CONSOLETYPE_REMOTE, t0 + 1.4f);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_CLOSING);

	/* a closing panel toggled to the other console opens again with it */
	c.toggle_at(CONSOLE::CONSOLETYPE_LOCAL, t0 + 1.42f);
	EXPECT_EQ(c.console_state, CONSOLE::CONSOLE_OPENING);
	EXPECT_EQ(c.current_console(), &local());
	EXPECT_NEAR(c.state_change_end, t0 + 1.42f + 0.02f, 1e-4f);
}

TEST_F(ConsoleTest, HistoryBrowsesOlderAndNewerAndRunsTheLines)
{
	press(local(), KEYCODE_UP);
	EXPECT_STREQ(local().input.get_string(), "") << "an empty history changes nothing";
	press(local(), KEYCODE_RETURN);
	EXPECT_TRUE(lines_of(local().history).empty()) << "an empty line is not kept";

	type(local(), "player_name first");
	press(local(), KEYCODE_RETURN);
	EXPECT_STREQ(config.player_name, "first");
	type(local(), "player_name second");
	press(local(), KEYCODE_KP_ENTER);
	EXPECT_STREQ(config.player_name, "second");
	EXPECT_STREQ(local().input.get_string(), "");

	const char *after_up[] = {"player_name second", "player_name first", "player_name first"};
	for(const char *want : after_up)
	{
		press(local(), KEYCODE_UP);
		EXPECT_STREQ(local().input.get_string(), want);
	}
	press(local(), KEYCODE_DOWN);
	EXPECT_STREQ(local().input.get_string(), "player_name second");
	press(local(), KEYCODE_DOWN);
	EXPECT_STREQ(local().input.get_string(), "") << "after the newest the line clears";

	/* not browsing, Down leaves what is typed */
	type(local(), "half");
	press(local(), KEYCODE_DOWN);
	EXPECT_STREQ(local().input.get_string(), "half");

	/* a recalled line runs again */
	local().input.clear();
	press(local(), KEYCODE_UP);
	press(local(), KEYCODE_UP);
	press(local(), KEYCODE_RETURN);
	EXPECT_STREQ(config.player_name, "first");
	EXPECT_EQ(lines_of(local().history).back(), "player_name first");
	EXPECT_EQ(local().history_entry, nullptr);
}

TEST_F(ConsoleTest, TabCyclesTheMatchesOfTheTypedTextInListOrder)
{
	const std::vector<std::string> names = matches("ech", CFGFLAG_CLIENT);
	ASSERT_FALSE(names.empty());
	EXPECT_NE(std::find(names.begin(), names.end(), "echo"), names.end());

	type(local(), "ech");
	EXPECT_STREQ(local().completion_buffer, "ech");
	for(size_t i = 0; i < names.size() + 1; i++)
	{
		press(local(), KEYCODE_TAB);
		EXPECT_EQ(local().input.get_string(), names[i % names.size()]) << i;
		EXPECT_EQ(local().completion_chosen, (int)(i % names.size()));
		EXPECT_STREQ(local().completion_buffer, "ech") << "Tab keeps the text it completes";
	}

	/* another key starts over from what the line holds now */
	type(local(), " ");
	EXPECT_EQ(local().completion_chosen, -1);
	EXPECT_EQ(std::string(local().completion_buffer), names[0] + " ");

	/* the remote console offers the server's commands */
	const std::vector<std::string> server = matches("tune", CFGFLAG_SERVER);
	ASSERT_FALSE(server.empty());
	clc.rcon_authed = 1;
	type(remote(), "tune");
	press(remote(), KEYCODE_TAB);
	EXPECT_EQ(remote().input.get_string(), server[0]);
	clc.rcon_authed = 0;
}

TEST_F(ConsoleTest, HelpRowNamesTheCommandOfTheFirstWord)
{
	type(local(), "bind x");
	EXPECT_TRUE(matches(local().completion_buffer, CFGFLAG_CLIENT).empty());
	ASSERT_NE(local().command, nullptr);
	EXPECT_STREQ(local().command->name, "bind");

	local().input.clear();
	type(local(), "ECHO hello");
	ASSERT_NE(local().command, nullptr) << "the word is looked up without case";
	EXPECT_STREQ(local().command->name, "echo");

	local().input.clear();
	type(local(), "nosuchcommand x");
	EXPECT_EQ(local().command, nullptr);
}

TEST_F(ConsoleTest, BacklogCutsLongLinesAtWholeCharacters)
{
	const std::string plain(300, 'k');
	console().print_line(0, plain.c_str());
	EXPECT_EQ(newest(local().backlog), plain.substr(0, 255));

	/* "\xc3\xa9" 150 times: byte 255 would be half a character */
	std::string accents;
	for(int i = 0; i < 150; i++)
		accents += "\xc3\xa9";
	console().print_line(1, accents.c_str());
	EXPECT_EQ(newest(remote().backlog), accents.substr(0, 254));
	console().print_line(2, "nowhere");
	console().print_line(-1, "nowhere");
	EXPECT_EQ(newest(remote().backlog), accents.substr(0, 254));
	EXPECT_EQ(newest(local().backlog), plain.substr(0, 255));

	/* what the engine logs lands in the local backlog */
	dbg_msg("consoletest", "logged %d", 7);
	EXPECT_NE(newest(local().backlog).find("[consoletest]: logged 7"), std::string::npos);

	/* the ring drops its oldest lines and keeps the newest */
	for(int i = 0; i < 2000; i++)
		console().print_line(1, (std::to_string(i) + std::string(100, '.')).c_str());
	std::vector<std::string> kept = lines_of(remote().backlog);
	EXPECT_LT(kept.size(), 2000u);
	EXPECT_EQ(kept.back(), "1999" + std::string(100, '.'));
	EXPECT_EQ(ringbuf_check(remote().backlog), nullptr);
}

TEST_F(ConsoleTest, RemoteLoginSendsThePasswordAndKeepsItNowhere)
{
	ASSERT_EQ(client_rcon_authed(), 0);
	type(remote(), "echo");
	EXPECT_STREQ(remote().completion_buffer, "") << "no completion from a password";
	EXPECT_EQ(remote().command, nullptr) << "no help from a password";
	press(remote(), KEYCODE_TAB);
	EXPECT_STREQ(remote().input.get_string(), "echo");
	press(remote(), KEYCODE_RETURN);

	const MSG_INFO *info = msg_get_info();
	ASSERT_NE(info, nullptr);
	static unsigned char copy[256];
	mem_copy(copy, info->data, (unsigned)info->size);
	int system = 0;
	ASSERT_EQ(msg_unpack_start(copy, info->size, &system), SYSMSG_RCON_AUTH);
	EXPECT_EQ(system, 1);
	EXPECT_STREQ(msg_unpack_string(), "");
	EXPECT_STREQ(msg_unpack_string(), "echo");
	EXPECT_TRUE(lines_of(remote().history).empty());
	EXPECT_STREQ(remote().input.get_string(), "");
	press(remote(), KEYCODE_UP);
	EXPECT_STREQ(remote().input.get_string(), "");

	/* logged in, lines go as commands and are kept */
	clc.rcon_authed = 1;
	type(remote(), "status");
	press(remote(), KEYCODE_RETURN);
	info = msg_get_info();
	mem_copy(copy, info->data, (unsigned)info->size);
	ASSERT_EQ(msg_unpack_start(copy, info->size, &system), SYSMSG_RCON_CMD);
	EXPECT_STREQ(msg_unpack_string(), "status");
	EXPECT_EQ(lines_of(remote().history), (std::vector<std::string>{"status"}));
	clc.rcon_authed = 0;
}

TEST_F(ConsoleTest, LinesLoggedOnAnotherThreadWaitForTheMainThread)
{
	console().flush_pending();
	const std::string before = newest(local().backlog);
	std::thread worker([] {
		for(int i = 0; i < 200; i++)
			dbg_msg("worker", "line %d", i);
	});
	worker.join();
	EXPECT_EQ(newest(local().backlog), before) << "the worker wrote into the backlog";

	console().flush_pending();
	std::vector<std::string> lines = lines_of(local().backlog);
	std::vector<std::string> from_worker;
	for(const std::string &l : lines)
		if(l.find("[worker]: line ") != std::string::npos)
			from_worker.push_back(l.substr(l.find("line ")));
	ASSERT_EQ(from_worker.size(), 200u);
	for(int i = 0; i < 200; i++)
		EXPECT_EQ(from_worker[i], "line " + std::to_string(i));

	/* a main-thread line comes after what waited */
	std::thread one([] { dbg_msg("worker", "waited"); });
	one.join();
	dbg_msg("main", "after");
	lines = lines_of(local().backlog);
	ASSERT_GE(lines.size(), 2u);
	EXPECT_NE(lines[lines.size() - 2].find("[worker]: waited"), std::string::npos);
	EXPECT_NE(lines.back().find("[main]: after"), std::string::npos);
}

/* ---- as a player meets it ---- */

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

/* Keys held as a player holds them. A press and its release that reach
   the client in one frame can leave SDL repeating the key as if it were
   still held, so each key stays down for a moment, and a line is typed a
   key at a time: a frame also takes at most 32 input events. */
bool tap(const std::string &key) { return xdo("keydown " + key + " sleep 0.15 keyup " + key + " sleep 0.1"); }

bool type_keys(const std::string &text)
{
	bool ok = true;
	for(char c : text)
		ok &= tap(c == ' ' ? std::string("space") : std::string(1, c));
	return ok;
}

const char *const RCON_PASSWORD = "moxkeeper42";

/* The panel of the 800x600 window, fully open: its bar's yellow stripes
   across rows 350 to 360, and above them the tint of the shown console,
   dark red for the remote one and grey for the local one. */
bool panel_open(const PICTURE &pic)
{
	if(!pic.valid())
		return false;
	const vec3 bar = picture_mean(pic, 0, 352, 800, 358);
	return bar.z < 70 && bar.x > bar.z + 35;
}
bool remote_shown(const PICTURE &pic)
{
	if(!panel_open(pic))
		return false;
	const vec3 tint = picture_mean(pic, 0, 25, 800, 312);
	return tint.x > tint.y + 20 && tint.x > tint.z + 20;
}
bool local_shown(const PICTURE &pic)
{
	if(!panel_open(pic))
		return false;
	const vec3 tint = picture_mean(pic, 0, 25, 800, 312);
	return fabsf(tint.x - tint.y) < 8 && fabsf(tint.y - tint.z) < 8;
}

} // namespace

/* The real client in a window under Xvfb against the real server with a
   remote-console password, driven by keys through xdotool: F2 opens the
   remote console, the typed password logs in, commands run on the server
   and come back from the history with Up; F1 shows the local console,
   where a line runs the client's own command. The password shows nowhere:
   not in the history, not in a log, not in a file the client wrote. */
TEST(ConsolePlayer, RemoteLoginRunsServerCommandsAndThePasswordStaysSecret)
{
	REQUIRE_XVFB();
	REQUIRE_XDOTOOL();
	const std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(280);

	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {std::string("sv_rcon_password ") + RCON_PASSWORD, "sv_spamprotection 0"}));

	SERVER_PROCESS client;
	ASSERT_TRUE(start_ingame_client(client, server.port()));
	ASSERT_GE(server.wait_line("join player='0:local'", 60000), 0) << "the client never joined";
	xdo("mousemove 400 300");

	auto shot = [&](const char *name) {
		PICTURE pic;
		EXPECT_TRUE(picture_read_xwd(XVFB::screen_file(), &pic));
		if(pic.valid())
			image_png_write((savedir + "/" + name + ".png").c_str(), pic.img.width, pic.img.height, pic.img.data);
		return pic;
	};
	/* a frame showing what the test waits for, or the last one after the
	   time-out */
	auto wait_shot = [&](const char *name, auto holds, int timeout_ms) {
		for(int waited = 0;; waited += 250)
		{
			PICTURE pic = shot(name);
			if((pic.valid() && holds(pic)) || waited >= timeout_ms)
				return holds(pic);
			sleep_ms(250);
		}
	};
	/* On a loaded machine a key may still be lost or come twice: a toggle
	   is pressed until what it shows holds over two looks, and a line is
	   typed again until the server saw it. */
	auto show = [&](const char *key, const char *name, auto holds) {
		for(int attempt = 0; attempt < 3; attempt++)
		{
			tap(key);
			if(wait_shot(name, holds, 20000))
			{
				sleep_ms(1500);
				if(wait_shot(name, holds, 0))
					return true;
			}
		}
		return false;
	};
	auto enter_line = [&](SERVER_PROCESS &seen_by, const std::string &text, const char *seen, int attempts) {
		for(int attempt = 0; attempt < attempts; attempt++)
		{
			const size_t from = seen_by.num_lines();
			type_keys(text);
			sleep_ms(500);
			tap("Return");
			if(seen_by.wait_line(seen, 15000, from) >= 0)
				return true;
		}
		return false;
	};

	/* F2: the remote console over the game, asking for the password */
	ASSERT_TRUE(show("F2", "remote_console", remote_shown)) << "see remote_console.png";

	/* the password as stars; Return logs in (a third wrong one would ban) */
	type_keys(RCON_PASSWORD);
	sleep_ms(1000);
	shot("password_typed");
	tap("Return");
	bool authed = server.wait_line("cid=0 authed", 15000) >= 0;
	if(!authed)
		authed = enter_line(server, RCON_PASSWORD, "cid=0 authed", 1);
	EXPECT_TRUE(authed) << "the typed password did not log in";

	/* a command runs on the server, whose answer comes back */
	EXPECT_TRUE(enter_line(server, "echo rconline", "rcon='echo rconline'", 3)) << "the command did not reach the server";
	EXPECT_TRUE(wait_shot("remote_logged_in", remote_shown, 30000)) << "see remote_logged_in.png";

	/* Up recalls the command; Up pressed more often than there are lines
	   stays on the oldest, which is never the password */
	for(int ups : {1, 5})
	{
		const size_t from = server.num_lines();
		for(int i = 0; i < ups; i++)
			tap("Up");
		sleep_ms(500);
		tap("Return");
		EXPECT_GE(server.wait_line("rcon='echo rcon", 15000, from), 0) << "nothing recalled with " << ups;
	}

	/* F1 shows the local console in the same panel */
	EXPECT_TRUE(show("F1", "local_console", local_shown)) << "see local_console.png";

	/* Tab puts the first match in the line and marks it in yellow on the
	   completion row below the input */
	type_keys("ech");
	sleep_ms(500);
	tap("Tab");
	EXPECT_TRUE(wait_shot("completion",
		[](const PICTURE &pic) {
			return pic.valid() && pic.count(0, 337, 400, 349, [](const unsigned char *p) {
				return p[0] > 170 && p[1] > 120 && p[2] < 70;
			}) > 40;
		},
		30000))
		<< "see completion.png";
	for(int i = 0; i < 6; i++)
		tap("BackSpace");

	/* a local line runs the client's own command: its chat reaches the
	   server, not the server's console */
	EXPECT_TRUE(enter_line(server, "say localline", ":local: localline", 3)) << "the local line did not run";
	EXPECT_EQ(server.count_lines("rcon='say"), 0) << "the local line went to the server's console";

	/* Escape closes the panel; the local console's quit writes the settings */
	tap("Escape");
	EXPECT_TRUE(wait_shot("closed", [&](const PICTURE &pic) { return pic.valid() && !panel_open(pic); }, 30000))
		<< "see closed.png";
	EXPECT_TRUE(show("F1", "local_again", local_shown)) << "see local_again.png";
	for(int attempt = 0; attempt < 3 && client.running(); attempt++)
	{
		type_keys("quit");
		sleep_ms(500);
		tap("Return");
		client.wait_exit(20000);
	}
	EXPECT_EQ(client.wait_exit(1000), 0) << "the client did not quit";
	EXPECT_FALSE(client.sanitizer_report()) << "the client's own code leaked or erred";
	client.stop();
	shot("at_the_end");
	if(FILE *log = fopen((savedir + "/client.log").c_str(), "w"))
	{
		for(const std::string &line : client.lines())
			fprintf(log, "%s\n", line.c_str());
		fclose(log);
	}

	/* the password in no log line and no file the client wrote */
	for(const std::string &line : client.lines())
		EXPECT_EQ(line.find(RCON_PASSWORD), std::string::npos) << line;
	for(const std::string &line : server.lines())
	{
		if(line.find("rcon") == std::string::npos)
			continue;
		EXPECT_EQ(line.find(RCON_PASSWORD), std::string::npos) << line;
	}
	static std::vector<std::string> files;
	files.clear();
	nftw(
		client.dir(),
		[](const char *path, const struct stat *, int kind, FTW *) {
			if(kind == FTW_F)
				files.push_back(path);
			return 0;
		},
		16, FTW_PHYS);
	int settings = 0;
	for(const std::string &path : files)
	{
		settings += path.find("settings.cfg") != std::string::npos;
		std::vector<unsigned char> bytes = read_whole_file(path.c_str());
		EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find(RCON_PASSWORD), std::string::npos) << path;
	}
	EXPECT_EQ(settings, 1) << "settings.cfg was not written";

	server.stop();
	EXPECT_EQ(client.count_lines("runtime error"), 0);
	EXPECT_EQ(client.count_lines("ERROR: AddressSanitizer"), 0);
}
