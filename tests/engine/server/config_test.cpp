/*
 * Pins down the server's table of config variables: its order, defaults, clamping and help texts.
 * The console is set up with that table first; the test then lists the registered names and runs
 * console lines, reading the results from the global config.
 */
#include <engine/engine_test_util.h>

#include <engine/config.h>
#include <engine/console.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(ServerConfig, TableOrderAndClamping)
{
	test_console_setup(CFGTABLE_SERVER);
	EXPECT_EQ(config_num_variables(), 122);

	std::vector<std::string> names;
	// The callback captures nothing, so the vector reaches it through the user pointer. Names
	// arrive last registered first, hence the reversal below.
	console_possible_commands("", CFGFLAG_SAVE | CFGFLAG_CLIENT | CFGFLAG_SERVER, [](const char *name, void *user) {
		((std::vector<std::string> *)user)->push_back(name);
	}, &names);
	std::reverse(names.begin(), names.end());
	// The 122 variables and the two commands echo and exec. The 2 in the indexes below skips those
	// commands, so the other number is the position in the table.
	ASSERT_EQ(names.size(), 124u);
	EXPECT_EQ(names[0], "echo");
	EXPECT_EQ(names[1], "exec");
	EXPECT_EQ(names[2 + 15], "cl_version_server");
	EXPECT_EQ(names[2 + 16], "player_use_custom_color");
	EXPECT_EQ(names[2 + 47], "dbg_tuning");
	const char *block[] = {"sv_reserved_slots", "sv_reserved_slots_pass", "sv_regen", "sv_strip", "sv_infinite_ammo",
		"sv_teleport", "sv_teleport_grenade", "sv_teleport_kill", "sv_rocket_jump_damage", "sv_pickup_respawn",
		"sv_speedup_mult", "sv_speedup_add", "sv_jumper_add", "sv_score_ip", "sv_checkpoint_save"};
	for(int i = 0; i < 15; i++)
		EXPECT_EQ(names[2 + 48 + i], block[i]);
	EXPECT_EQ(names[2 + 63], "player_name");
	EXPECT_EQ(names[123], "dbg_resizable");

	test_capture().clear();
	console_execute_line("cl_auto_record 1");
	EXPECT_EQ(test_capture().printed, (std::vector<std::string>{"No such command: cl_auto_record."}));

	EXPECT_EQ(config.sv_rocket_jump_damage, 1);
	EXPECT_EQ(config.sv_speedup_mult, 10);
	EXPECT_EQ(config.sv_score_ip, 1);
	struct
	{
		const char *line;
		int *field;
		int expected;
	} cases[] = {
		{"sv_reserved_slots 20", &config.sv_reserved_slots, 12},
		{"sv_speedup_mult 0", &config.sv_speedup_mult, 1},
		{"sv_speedup_mult -4", &config.sv_speedup_mult, 1},
		{"sv_speedup_add -500", &config.sv_speedup_add, -100},
		{"sv_jumper_add 101", &config.sv_jumper_add, 100},
		{"sv_pickup_respawn 11", &config.sv_pickup_respawn, 10},
		{"sv_regen -3", &config.sv_regen, -3},
	};
	// Out-of-range values are set to the nearest bound, not refused: 20 slots become 12, -500
	// becomes -100. The -3 for sv_regen is kept as it is.
	for(const auto &c : cases)
	{
		console_execute_line(c.line);
		EXPECT_EQ(*c.field, c.expected) << c.line;
	}
	// The overlong text is cut to 31 characters, not rejected.
	console_execute_line(("sv_reserved_slots_pass " + std::string(40, 'p')).c_str());
	EXPECT_EQ(std::string(config.sv_reserved_slots_pass), std::string(31, 'p'));
	EXPECT_STREQ(console_get_command("sv_teleport_kill")->help, "Teleporting one someone kills him");
	EXPECT_STREQ(console_get_command("sv_score_ip")->help, "");
}
