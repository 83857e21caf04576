/*
 * Runs text commands: a line is split at its separators, each piece is copied into a CONSOLE_ARGS,
 * its first word is looked up in the list of registered commands, and the rest is parsed in place
 * against that command's format before the callback runs. Files go through the same path line by
 * line and may execute further files, which the exec chain and depth counter keep finite. The
 * command list, the print callback and the remote counter are shared by all calls.
 */
#include "console.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/linereader.h>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

// New records go in at the front, so of two commands with the same name the later one is found
// first.
static CONSOLE_COMMAND *first_command = nullptr;
static CONSOLE_PRINT_CALLBACK print_callback = nullptr;
static void *print_callback_userdata = nullptr;

/* Files being executed, innermost first; entries live in the frames of the
 * running console_execute_file calls. */
struct EXEC_FILE
{
	// Borrowed, not copied. For the exec command it points into the CONSOLE_ARGS of the command
	// still running, which outlives the entry.
	const char *filename;
	EXEC_FILE *prev;
};
static EXEC_FILE *exec_chain = nullptr;
static int exec_depth = 0;
// A counter rather than a flag, so that a nested remote line does not end the remote state of the
// outer one.
static int remote_depth = 0;

static int is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int console_arg_num(CONSOLE_ARGS *result) { return result->num_args; }

// A missing argument reads as an empty string, so callbacks may ask for an optional one without
// checking the count.
const char *console_arg_string(CONSOLE_ARGS *result, int index)
{
	if(index < 0 || index >= result->num_args)
		return "";
	return result->args[index];
}

int console_arg_int(CONSOLE_ARGS *result, int index)
{
	if(index < 0 || index >= result->num_args)
		return 0;
	/* Like atoi, but an out-of-range number saturates instead of being
	 * undefined. */
	errno = 0;
	// "12abc" gives 12 and "abc" gives 0. Where long is wider than int, 3000000000 arrives whole
	// and is cut to INT_MAX below; where it is not, strtol has already saturated.
	long value = strtol(result->args[index], nullptr, 10);
	if(value > INT_MAX)
		return INT_MAX;
	if(value < INT_MIN)
		return INT_MIN;
	return (int)value;
}

float console_arg_float(CONSOLE_ARGS *result, int index)
{
	if(index < 0 || index >= result->num_args)
		return 0.0f;
	return (float)strtod(result->args[index], nullptr);
}

// Stores the pointer alone, so the text must live as long as the result. Arguments past
// CONSOLE_MAX_ARGS are dropped silently.
static void console_add_arg(CONSOLE_ARGS *result, const char *arg)
{
	if(result->num_args < CONSOLE_MAX_ARGS)
		result->args[result->num_args++] = arg;
}

/* Parses the argument text in place against the format; 0 on success. */
static int console_parse_args(CONSOLE_ARGS *result, const char *format)
{
	// Each format letter takes one argument, '?' makes all that follow optional, and 'r' takes the
	// rest of the text. The format "i?r" on "5 big red" gives "5" and "big red". Other letters are
	// not checked against the argument's type, and words left over at the end are ignored.
	char *str = result->args_start;
	int optional = 0;
	for(const char *f = format; *f; f++)
	{
		if(*f == '?')
		{
			optional = 1;
			continue;
		}

		while(is_blank(*str))
			str++;
		if(!*str)
			return optional ? 0 : -1;

		if(*str == '"')
		{
			/* Quoted: unescape onto itself up to the closing quote. */
			str++;
			// Unescaping in place works because dst never gets ahead of str: an escape reads two
			// characters and writes one.
			char *arg = str;
			char *dst = str;
			for(;;)
			{
				// The text ended before the closing quote.
				if(!*str)
					return -1;
				if(*str == '"')
					break;
				if(str[0] == '\\' && (str[1] == '\\' || str[1] == '"'))
					str++;
				*dst++ = *str++;
			}
			*dst = 0;
			// Without escapes the terminator has just replaced the closing quote itself; either
			// way str steps past it.
			str++;
			console_add_arg(result, arg);
			continue;
		}

		console_add_arg(result, str);
		if(*f == 'r')
			return 0;
		while(*str && !is_blank(*str))
			str++;
		// At the end of the text str must stay on the terminator, or the next letter would read
		// beyond it.
		if(*str)
		{
			*str = 0;
			str++;
		}
	}
	return 0;
}

// Execution needs the exact case of the name, unlike console_get_command.
static CONSOLE_COMMAND *console_find_command(const char *name)
{
	for(CONSOLE_COMMAND *cmd = first_command; cmd; cmd = cmd->next)
	{
		if(str_comp(cmd->name, name) == 0)
			return cmd;
	}
	return nullptr;
}

CONSOLE_COMMAND *console_get_command(const char *name)
{
	for(CONSOLE_COMMAND *cmd = first_command; cmd; cmd = cmd->next)
	{
		if(str_comp_nocase(cmd->name, name) == 0)
			return cmd;
	}
	return nullptr;
}

void console_possible_commands(const char *str, int flagmask, CONSOLE_POSSIBLE_CALLBACK callback, void *user)
{
	for(CONSOLE_COMMAND *cmd = first_command; cmd; cmd = cmd->next)
	{
		// One shared flag bit is enough, and str may occur anywhere in the name, not just at its
		// start.
		if((cmd->flags & flagmask) && str_find_nocase(cmd->name, str))
			callback(cmd->name, user);
	}
}

void console_register(CONSOLE_COMMAND *command)
{
	/* A record linked twice would close the list into a loop. */
	for(CONSOLE_COMMAND *cmd = first_command; cmd; cmd = cmd->next)
	{
		if(cmd == command)
			return;
	}
	command->next = first_command;
	first_command = command;
}

void console_register_print_callback(CONSOLE_PRINT_CALLBACK callback, void *user)
{
	print_callback = callback;
	print_callback_userdata = user;
}

void console_print(const char *line)
{
	// Until a callback is registered, printed lines are dropped.
	if(print_callback)
		print_callback(line, print_callback_userdata);
}

static void console_printf(const char *fmt, ...) PRINTF_FORMAT(1, 2);
static void console_printf(const char *fmt, ...)
{
	char buf[256];
	va_list args;
	va_start(args, fmt);
	str_format_va(buf, sizeof(buf), fmt, args);
	va_end(args);
	console_print(buf);
}

/* Length of the command at the start of str and whether another follows. */
static int console_command_length(const char *str, int *more)
{
	// In echo "a;b"; quit the first semicolon is inside quotes, so the length is 10 and more is 1.
	// A '#' outside quotes leaves more at 0, which drops the rest of the line as a comment.
	int in_quotes = 0;
	*more = 0;
	const char *s = str;
	for(; *s; s++)
	{
		if(*s == '"')
		{
			if(s == str || s[-1] != '\\')
				in_quotes ^= 1;
		}
		else if(!in_quotes)
		{
			if(*s == ';')
			{
				*more = 1;
				break;
			}
			if(*s == '#')
				break;
		}
	}
	return (int)(s - str);
}

static void console_execute_command(int stroke, const char *stroke_text, const char *str, int length)
{
	CONSOLE_ARGS result;
	if(length > CONSOLE_MAX_COMMAND_LENGTH)
		length = CONSOLE_MAX_COMMAND_LENGTH;
	// Parsing writes terminators into the text, so it works on a copy; an over-long command is cut
	// first to fit.
	mem_copy(result.string_storage, str, length);
	result.string_storage[length] = 0;
	result.num_args = 0;

	char *s = result.string_storage;
	while(is_blank(*s))
		s++;
	result.command = s;
	while(*s && !is_blank(*s))
		s++;
	if(*s)
	{
		*s = 0;
		s++;
	}
	result.args_start = s;

	CONSOLE_COMMAND *command = console_find_command(result.command);
	if(!command)
	{
		console_printf("No such command: %s.", result.command);
		return;
	}

	// A '+' command gets the stroke as argument 0, "1" for press and "0" for release, and its
	// typed arguments follow from index 1.
	int is_stroke_command = command->name[0] == '+';
	if(is_stroke_command)
		console_add_arg(&result, stroke_text);
	// Other commands act on the press alone, or a bound key would run them twice.
	if(!stroke && !is_stroke_command)
		return;

	if(console_parse_args(&result, command->params) != 0)
	{
		console_printf("Invalid arguments... Usage: %s %s", command->name, command->params);
		return;
	}
	command->callback(&result, command->user_data);
}

void console_execute_line_stroked(int stroke, const char *line)
{
	const char *stroke_text = stroke ? "1" : "0";
	const char *str = line;
	for(;;)
	{
		int more;
		int length = console_command_length(str, &more);
		console_execute_command(stroke, stroke_text, str, length);
		if(!more)
			break;
		// Skips the command and its semicolon: a length of 10 moves on by 11.
		str += length + 1;
	}
}

void console_execute_line(const char *line) { console_execute_line_stroked(1, line); }

void console_execute_line_remote(const char *line)
{
	// Stays raised until the whole line is done, so lines of a file it executes count as remote
	// too.
	remote_depth++;
	console_execute_line(line);
	remote_depth--;
}

int console_is_remote() { return remote_depth > 0; }

void console_execute_file(const char *filename)
{
	// A file that is already running is skipped, which stops two files from executing each other
	// forever. Names are compared as text; the depth limit catches a loop that spells the same
	// file differently.
	for(EXEC_FILE *f = exec_chain; f; f = f->prev)
	{
		if(str_comp(f->filename, filename) == 0)
			return;
	}
	if(exec_depth >= CONSOLE_MAX_EXEC_DEPTH)
	{
		dbg_msg("console", "exec nesting deeper than %d, '%s' not executed", CONSOLE_MAX_EXEC_DEPTH, filename);
		return;
	}

	EXEC_FILE entry;
	entry.filename = filename;
	entry.prev = exec_chain;
	// The entry lives in this stack frame, so every path from here must reach the unlinking at the
	// end, including a failed open.
	exec_chain = &entry;
	exec_depth++;

	FILE_HANDLE file = engine_openfile(filename, FILE_READ);
	if(file)
	{
		dbg_msg("console", "executing '%s'", filename);
		LINE_READER lr;
		linereader_init(&lr, file);
		char *line;
		int discarded;
		while((line = linereader_get_cut(&lr, &discarded)))
		{
			/* The tail of an over-long line never runs as a command. */
			if(discarded > 0)
				dbg_msg("console", "'%s': line longer than %d characters, %d characters dropped", filename, CONSOLE_MAX_FILE_LINE, discarded);
			console_execute_line(line);
		}
		io_close(file);
	}
	else
		dbg_msg("console", "failed to open '%s'", filename);

	exec_depth--;
	exec_chain = entry.prev;
}

static void con_echo(CONSOLE_ARGS *result, void *user_data) { console_print(console_arg_string(result, 0)); }

static void con_exec(CONSOLE_ARGS *result, void *user_data)
{
	const char *name = console_arg_string(result, 0);
	/* A remote line may only name files below the search directories. */
	if(console_is_remote() && !engine_relative_name(name))
	{
		dbg_msg("console", "remote exec of '%s' refused: absolute path or '..'", name);
		return;
	}
	console_execute_file(name);
}

static CONSOLE_COMMAND echo_command = {"echo", "r", CFGFLAG_CLIENT | CFGFLAG_SERVER, con_echo, nullptr, "Echo the text", nullptr};
static CONSOLE_COMMAND exec_command = {"exec", "r", CFGFLAG_CLIENT | CFGFLAG_SERVER, con_exec, nullptr, "Execute the specified file", nullptr};

// The table must be chosen with config_set_table beforehand, since config_register adds just the
// variables of the table in force. A second call with the same table adds nothing, as
// console_register ignores records already linked.
void console_init()
{
	console_register(&echo_command);
	console_register(&exec_command);
	config_register();
}
