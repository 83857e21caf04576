/*
 * Drives the configuration variables through the console: registration order and metadata first,
 * then defaults, clamping and string handling, and last a save and reload. The tests share the
 * global config and the console's command list, so each one begins with test_console_setup. A save
 * takes three calls in order, start, save and stop, and the resulting file is both read as raw
 * text and executed as console commands.
 */
#include "engine_test_util.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/engine.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// An empty prefix matches every name, and the reversal turns the console's newest-first listing
// into registration order.
static std::vector<std::string> registered_names()
{
	std::vector<std::string> names;
	console_possible_commands("", CFGFLAG_SAVE | CFGFLAG_CLIENT | CFGFLAG_SERVER, [](const char *name, void *user) {
		((std::vector<std::string> *)user)->push_back(name);
	}, &names);
	std::reverse(names.begin(), names.end());
	return names;
}

TEST(Config, ClientTable)
{
	test_console_setup(CFGTABLE_CLIENT);
	EXPECT_EQ(config_num_variables(), 108);
	std::vector<std::string> names = registered_names();
	/* echo, exec, then the table in order; commands registered by other tests
	 * of this program come after */
	ASSERT_GE(names.size(), 110u);
	EXPECT_EQ(names[0], "echo");
	EXPECT_EQ(names[1], "exec");
	EXPECT_EQ(names[2], "cl_predict");
	// The 2 skips echo and exec, so 2 + 107 is the last of the 108 table entries.
	EXPECT_EQ(names[2 + 15], "cl_version_server");
	EXPECT_EQ(names[2 + 16], "cl_auto_record");
	EXPECT_EQ(names[2 + 48], "dbg_tuning");
	EXPECT_EQ(names[2 + 49], "player_name");
	EXPECT_EQ(names[2 + 107], "dbg_resizable");
	EXPECT_EQ(console_get_command("sv_reserved_slots"), nullptr);

	// The flag value 1 marks what config_save writes: player_skin with 3 turns up in the saved
	// file of the last test, password with 2 does not.
	struct
	{
		const char *name;
		const char *params;
		int flags;
		const char *help;
	} commands[] = {
		{"cl_nameplates_always", "?i", 3, "Always show nameplats disregarding of distance"},
		{"gfx_alphabits", "?i", 3, "Alpha bits for framebuffer  (fullscreen only)"},
		{"sv_warmup", "?i", 4, "Number of seconds to do warpup before round starts"},
		{"player_skin", "?r", 3, "Player skin"},
		{"password", "?r", 2, "Password to the server"},
		{"debug", "?i", 6, "Debug mode"},
		{"cl_airjumpindicator", "?i", 3, ""},
	};
	for(const auto &c : commands)
	{
		CONSOLE_COMMAND *cmd = console_get_command(c.name);
		ASSERT_TRUE(cmd) << c.name;
		EXPECT_STREQ(cmd->params, c.params) << c.name;
		EXPECT_EQ(cmd->flags, c.flags) << c.name;
		EXPECT_STREQ(cmd->help, c.help) << c.name;
	}
}

TEST(Config, DefaultsAndClamping)
{
	test_console_setup(CFGTABLE_CLIENT);
	EXPECT_EQ(config.cl_predict, 1);
	EXPECT_EQ(config.snd_device, -1);
	EXPECT_EQ(config.ui_page, 5);
	EXPECT_EQ(config.sv_port, 8303);
	EXPECT_STREQ(config.player_name, "nameless mox");
	EXPECT_STREQ(config.ui_server_address, "localhost:8303");
	EXPECT_STREQ(config.sv_map, "dm1");
	EXPECT_STREQ(config.password, "");

	// A number outside a variable's range moves to the nearest bound, as 17 becomes 16 for
	// sv_max_clients, and text that is no number counts as 0.
	struct
	{
		const char *line;
		int *field;
		int expected;
	} cases[] = {
		{"cl_predict 5", &config.cl_predict, 1},
		{"cl_predict abc", &config.cl_predict, 0},
		{"ui_scale 0", &config.ui_scale, 1},
		{"gfx_color_depth 8", &config.gfx_color_depth, 16},
		{"inp_mousesens 1", &config.inp_mousesens, 5},
		{"sv_max_clients 0", &config.sv_max_clients, 1},
		{"sv_max_clients 17", &config.sv_max_clients, 16},
		{"cl_mouse_deadzone -50", &config.cl_mouse_deadzone, -50},
		{"snd_device 123456", &config.snd_device, 123456},
		{"b_filter_ping \"5\"", &config.b_filter_ping, 5},
	};
	for(const auto &c : cases)
	{
		console_execute_line(c.line);
		EXPECT_EQ(*c.field, c.expected) << c.line;
	}

	config_set_ui_scale(&config, 200000);
	EXPECT_EQ(config_get_ui_scale(&config), 100000);
}

TEST(Config, StringsAndValues)
{
	test_console_setup(CFGTABLE_CLIENT);
	// Forty characters are cut to 31. An unquoted value keeps its inner and trailing spaces, while
	// a quoted one ends at its closing quote.
	console_execute_line(("player_name " + std::string(40, 'n')).c_str());
	EXPECT_EQ(std::string(config.player_name), std::string(31, 'n'));
	console_execute_line("player_name two  words ");
	EXPECT_STREQ(config.player_name, "two  words ");
	console_execute_line("player_skin \"red\" ignored");
	EXPECT_STREQ(config.player_skin, "red");
	config_set_player_skin(&config, "blue");

	test_capture().clear();
	// Without an argument a variable prints its current value and stays unchanged.
	console_execute_line("cl_predict; player_skin");
	EXPECT_EQ(test_capture().printed, (std::vector<std::string>{"Value: 1", "Value: blue"}));
}

TEST(Config, SaveQuotesAndReadsBack)
{
	test_console_setup(CFGTABLE_CLIENT);
	TEMP_DIR home;
	setenv("HOME", home.path.c_str(), 1);
	ASSERT_EQ(engine_init_savedir("Pellumbra"), 0);

	static int quit_runs = 0;
	// Static because the command stays registered after this test returns. A count above 0 would
	// mean that part of a saved value ran as a command.
	static CONSOLE_COMMAND quit = {"t_quit", "", 2, [](CONSOLE_ARGS *, void *) { quit_runs++; }, nullptr, "", nullptr};
	console_register(&quit);

	// These break a writer that escapes too little. If the last value had its quote escaped but
	// not its backslash, the parser would read the two backslashes as one, take the quote as the
	// end of the string and run t_quit after the semicolon.
	const char *values[] = {"x;t_quit", "a\"b\\c#d", "  lead", "\"quoted\"", "end\\", "\\\";t_quit"};
	for(const char *value : values)
	{
		config_set_player_name(&config, value);
		config_set_b_filter_string(&config, value);
		config.cl_mouse_deadzone = -7;
		ASSERT_EQ(engine_config_write_start(), 0);
		config_save();
		engine_config_write_stop();

		std::string saved = home.read(".pellumbra/settings.cfg");
		std::vector<std::string> lines;
		std::istringstream in(saved);
		for(std::string line; std::getline(in, line);)
			lines.push_back(line);
		ASSERT_EQ(lines.size(), 67u);
		EXPECT_EQ(lines[0], "cl_predict 1");
		EXPECT_EQ(saved.find("password"), std::string::npos);
		EXPECT_EQ(saved.find("cl_editor"), std::string::npos);
		EXPECT_EQ(saved.find("sv_"), std::string::npos);
		EXPECT_NE(saved.find("\ncl_mouse_deadzone -7\n"), std::string::npos);
		EXPECT_NE(saved.find("\nplayer_skin \"default\"\n"), std::string::npos);

		// The reset makes sure the values checked below come from the file and not from the
		// setters above.
		config_reset();
		console_execute_file("settings.cfg");
		EXPECT_STREQ(config.player_name, value);
		EXPECT_STREQ(config.b_filter_string, value);
		EXPECT_EQ(config.cl_mouse_deadzone, -7);
	}
	EXPECT_EQ(quit_runs, 0);

	/* Files written before values were quoted still load. */
	home.write(".pellumbra/settings.cfg", "player_name old style name\ncl_predict 0\nplayer_skin  bluestripe\n");
	config_reset();
	console_execute_file("settings.cfg");
	EXPECT_STREQ(config.player_name, "old style name");
	EXPECT_STREQ(config.player_skin, "bluestripe");
	EXPECT_EQ(config.cl_predict, 0);

	/* Nothing is written while the settings file is closed. */
	config_save();
	EXPECT_EQ(home.read(".pellumbra/settings.cfg"), "player_name old style name\ncl_predict 0\nplayer_skin  bluestripe\n");

	/* A save the disk cuts short keeps the old file whole. */
	ASSERT_EQ(engine_config_write_start(), 0);
	config_save();
	{
		// The saved text has 67 lines and so cannot fit in 50 bytes. The limit is in force while
		// the file is closed, which is where the failure has to be noticed and the temporary file
		// removed.
		FILE_SIZE_LIMIT limit(50);
		engine_config_write_stop();
	}
	EXPECT_EQ(home.read(".pellumbra/settings.cfg"), "player_name old style name\ncl_predict 0\nplayer_skin  bluestripe\n");
	EXPECT_EQ(home.read(".pellumbra/settings.cfg.tmp"), "<missing>");
	unsetenv("HOME");
}
