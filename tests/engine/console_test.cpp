/*
 * Feeds command lines and script files to the console and compares what was called, printed and
 * logged. The recording callbacks append one string per call to the shared list calls, while
 * printed and logged text lands in the capture from the test utilities. setup() empties both, so
 * it has to run before each case whose output is compared as a whole. Parsing is covered first,
 * then lookup, nested and remote execution, and the length limits of file lines.
 */
#include "engine_test_util.h"

#include <engine/console.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<std::string> calls;

// The user pointer carries the label of the command, so one callback serves several commands: t_sr
// with arguments x and "say hi" is recorded as t_sr|x|say hi.
static void record_call(CONSOLE_ARGS *args, void *user)
{
	std::string call = (const char *)user;
	for(int i = 0; i < console_arg_num(args); i++)
		call += "|" + std::string(console_arg_string(args, i));
	calls.push_back(call);
}

static void record_ints(CONSOLE_ARGS *args, void *user)
{
	std::string call = "ints";
	for(int i = 0; i < console_arg_num(args); i++)
		call += "|" + std::to_string(console_arg_int(args, i));
	calls.push_back(call);
}

// In the parameter strings s is one word, i an integer and r the rest of the line; parameters from
// the ? onward may be missing. The objects are static because the console keeps using them from
// test to test.
static CONSOLE_COMMAND cmd_s = {"t_s", "s", 2, record_call, (void *)"t_s", "", nullptr};
static CONSOLE_COMMAND cmd_opt = {"t_opt", "?i", 2, record_call, (void *)"t_opt", "", nullptr};
static CONSOLE_COMMAND cmd_sr = {"t_sr", "sr", 2, record_call, (void *)"t_sr", "", nullptr};
static CONSOLE_COMMAND cmd_ii = {"t_ii", "ii", 4, record_call, (void *)"t_ii", "", nullptr};
static CONSOLE_COMMAND cmd_ints = {"t_ints", "?ii", 4, record_ints, nullptr, "", nullptr};
static CONSOLE_COMMAND cmd_plain = {"t_plain", "", 2, record_call, (void *)"t_plain", "", nullptr};
// A name starting with + also runs on release and gets the stroke as an extra argument, 0 or 1.
// Other commands are skipped when the stroke is 0.
static CONSOLE_COMMAND cmd_fire = {"+t_fire", "", 2, record_call, (void *)"+t_fire", "", nullptr};

static void setup()
{
	test_console_setup();
	// The commands stay registered between tests, so a second setup() must not register them
	// again.
	static bool registered = false;
	if(!registered)
	{
		for(CONSOLE_COMMAND *c : {&cmd_s, &cmd_opt, &cmd_sr, &cmd_ii, &cmd_ints, &cmd_plain, &cmd_fire})
			console_register(c);
		registered = true;
	}
	calls.clear();
}

struct LINE_CASE
{
	const char *line;
	int stroke;
	std::vector<std::string> calls;
	std::vector<std::string> printed;
};

TEST(Console, ParsingRules)
{
	// With "echo " in front, the line is far over the 1024 characters kept per command, which
	// leaves 1024 - 5 = 1019 of the x characters. Both strings must outlive the cases, which hold
	// a bare pointer into long_line.
	const std::string long_word(1995, 'x');
	const std::string long_line = "echo " + long_word + "TAIL";
	// Quotes protect semicolons, and a backslash escapes just a quote or another backslash, so \n
	// inside quotes stays two characters. Empty commands are not skipped: ";;" is three of them,
	// each reported as unknown. Surplus arguments are dropped, and a number too large for an int
	// is held at 2147483647.
	const LINE_CASE cases[] = {
		{"echo \"a;b\"", 1, {}, {"a;b"}},
		{"echo a;echo b", 1, {}, {"a", "b"}},
		{"echo a # b", 1, {}, {"a "}},
		{"echo \"x\\\"y\"", 1, {}, {"x\"y"}},
		{"echo \"x\\\\y\"", 1, {}, {"x\\y"}},
		{"echo \"x\\ny\"", 1, {}, {"x\\ny"}},
		{"echo \"a\" b", 1, {}, {"a"}},
		{"echo   \"  x\"", 1, {}, {"  x"}},
		{long_line.c_str(), 1, {}, {std::string(1019, 'x')}},
		{"t_sr x \"say hi\"", 1, {"t_sr|x|say hi"}, {}},
		{"t_sr \"x\" say hi  there ", 1, {"t_sr|x|say hi  there "}, {}},
		{"t_s", 1, {}, {"Invalid arguments... Usage: t_s s"}},
		{"t_s \"abc", 1, {}, {"Invalid arguments... Usage: t_s s"}},
		{"t_s \"a\\\"b\";t_plain", 1, {"t_s|a\"b", "t_plain"}, {}},
		{"t_s \"a;b\" ; t_plain", 1, {"t_s|a;b", "t_plain"}, {}},
		{"t_opt", 1, {"t_opt"}, {}},
		{"t_ii\t1\n2 3", 1, {"t_ii|1|2"}, {}},
		{"t_plain ignored words", 1, {"t_plain"}, {}},
		{"+t_fire", 0, {"+t_fire|0"}, {}},
		{"+t_fire", 1, {"+t_fire|1"}, {}},
		{"t_plain", 0, {}, {}},
		{"nosuch", 0, {}, {"No such command: nosuch."}},
		{"", 1, {}, {"No such command: ."}},
		{"#comment", 1, {}, {"No such command: ."}},
		{";;", 1, {}, {"No such command: .", "No such command: .", "No such command: ."}},
		{"nosuch a;echo b", 1, {}, {"No such command: nosuch.", "b"}},
		{"T_PLAIN", 1, {}, {"No such command: T_PLAIN."}},
		{"t_plain\r", 1, {}, {"No such command: t_plain\r."}},
		{"t_ints 12abc -7 9", 1, {"ints|12|-7"}, {}},
		{"t_ints x 99999999999", 1, {"ints|0|2147483647"}, {}},
	};
	for(const LINE_CASE &c : cases)
	{
		setup();
		console_execute_line_stroked(c.stroke, c.line);
		EXPECT_EQ(calls, c.calls) << "line: " << c.line;
		EXPECT_EQ(test_capture().printed, c.printed) << "line: " << c.line;
	}
}

TEST(Console, Lookup)
{
	setup();
	// Lookup ignores case, unlike execution, where T_PLAIN is an unknown command.
	EXPECT_EQ(console_get_command("T_PLAIN"), &cmd_plain);
	EXPECT_EQ(console_get_command("nosuch"), nullptr);

	std::vector<std::string> names;
	console_possible_commands("T_I", 4, [](const char *name, void *user) {
		if(name[0] == 't')
			((std::vector<std::string> *)user)->push_back(name);
	}, &names);
	/* list order: most recently registered first */
	EXPECT_EQ(names, (std::vector<std::string>{"t_ints", "t_ii"}));

	// Nothing but the count is filled in, so the accessors have to test the index, negative ones
	// included, before they touch any other field.
	CONSOLE_ARGS args;
	args.num_args = 0;
	EXPECT_STREQ(console_arg_string(&args, 0), "");
	EXPECT_STREQ(console_arg_string(&args, -1), "");
	EXPECT_EQ(console_arg_int(&args, 3), 0);
	EXPECT_EQ(console_arg_float(&args, 0), 0.0f);
}

TEST(Console, ExecChainNestingAndRemote)
{
	setup();
	TEMP_DIR dir;
	/* A file that executes itself runs once. */
	dir.write("self.cfg", "echo once\nexec " + dir.file("self.cfg") + "\n");
	console_execute_line(("exec " + dir.file("self.cfg")).c_str());
	EXPECT_EQ(test_capture().printed, (std::vector<std::string>{"once"}));
	EXPECT_TRUE(test_capture().logged_contains("[console]: executing '" + dir.file("self.cfg") + "'"));

	/* A chain of 20 distinct files stops at the nesting limit. */
	setup();
	for(int i = 0; i < 20; i++)
		dir.write("n" + std::to_string(i) + ".cfg", "echo " + std::to_string(i) + "\nexec " + dir.file("n" + std::to_string(i + 1) + ".cfg") + "\n");
	console_execute_file(dir.file("n0.cfg").c_str());
	// Files n0 to n15 print their numbers; the exec in n15 is the one refused, hence a single
	// warning.
	ASSERT_EQ(test_capture().printed.size(), (size_t)CONSOLE_MAX_EXEC_DEPTH);
	EXPECT_EQ(test_capture().printed.back(), std::to_string(CONSOLE_MAX_EXEC_DEPTH - 1));
	EXPECT_EQ(test_capture().count_logged("exec nesting deeper than 16"), 1);

	/* Carriage return line feed endings give an empty line after each. */
	setup();
	dir.write("crlf.cfg", "echo a\r\necho b");
	// In a file the carriage return ends a line by itself and the line feed ends an empty one. The
	// last line runs although no line ending follows it.
	console_execute_file(dir.file("crlf.cfg").c_str());
	EXPECT_EQ(test_capture().printed, (std::vector<std::string>{"a", "No such command: .", "b"}));

	/* Missing file */
	setup();
	console_execute_file(dir.file("missing.cfg").c_str());
	EXPECT_TRUE(test_capture().logged_contains("[console]: failed to open '" + dir.file("missing.cfg") + "'"));

	/* The remote console may not leave the search directories. */
	const char *refused[] = {"/etc/passwd", "../x.cfg", "a/../../x.cfg", ".."};
	for(const char *name : refused)
	{
		setup();
		console_execute_line_remote((std::string("exec ") + name).c_str());
		EXPECT_TRUE(test_capture().logged_contains("remote exec of '" + std::string(name) + "' refused")) << name;
		// No failed open in the log shows that the name was turned down before the file system was
		// asked.
		EXPECT_FALSE(test_capture().logged_contains("failed to open")) << name;
	}
	EXPECT_FALSE(console_is_remote());
	setup();
	// Two dots that merely begin a file name are allowed, so this one gets as far as the open and
	// fails there.
	console_execute_line_remote("exec ..hidden.cfg");
	EXPECT_TRUE(test_capture().logged_contains("failed to open '..hidden.cfg'"));
}

TEST(Console, OverlongFileLineIsCut)
{
	setup();
	TEMP_DIR dir;
	/* 4096 characters are kept; the tail, which looks like a command, never
	 * runs. */
	std::string head = "echo " + std::string(1019, 'a') + ";echo " + std::string(4096 - 1024 - 6, 'b');
	// The parts add up as 1024 for the first echo, 6 for ";echo " and 3066 for the b characters.
	// The 16 dropped characters are ";t_plain;t_plain".
	ASSERT_EQ(head.size(), 4096u);
	dir.write("long.cfg", head + ";t_plain;t_plain\necho next\n");
	console_execute_file(dir.file("long.cfg").c_str());
	EXPECT_TRUE(calls.empty());
	ASSERT_EQ(test_capture().printed.size(), 3u);
	EXPECT_EQ(test_capture().printed[0], std::string(1019, 'a'));
	EXPECT_EQ(test_capture().printed[1], std::string(1019, 'b')); /* the command itself is cut to 1024 */
	EXPECT_EQ(test_capture().printed[2], "next");
	EXPECT_EQ(test_capture().count_logged("line longer than 4096 characters, 16 characters dropped"), 1);
}
