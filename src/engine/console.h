/* The command interpreter both programs share.
 *
 * A line splits into commands at ";" outside double quotes and ends at "#"
 * outside quotes; \" never toggles the quotes. Each command (cut to 1024
 * characters) is a command word and arguments parsed against the command's
 * parameter format:
 *   "i" "f" "s"  one word (or one quoted text), converted by the callback
 *   "r"          the rest of the line (or one quoted text)
 *   "?"          every argument after it is optional
 * In quotes, \\ gives \ and \" gives "; any other backslash stays.
 * Commands whose name begins with "+" see the key stroke ("1" press,
 * "0" release) as argument 0 and run on release too.
 */
#ifndef ENGINE_CONSOLE_H
#define ENGINE_CONSOLE_H

enum
{
	CONSOLE_MAX_COMMAND_LENGTH = 1024,
	CONSOLE_MAX_ARGS = 512,
	/* exec inside exec deeper than this is refused */
	CONSOLE_MAX_EXEC_DEPTH = 16,
	/* configuration-file lines longer than this are cut */
	CONSOLE_MAX_FILE_LINE = 4096,
};

struct CONSOLE_ARGS
{
	char string_storage[CONSOLE_MAX_COMMAND_LENGTH + 1];
	char *args_start;
	const char *command;
	const char *args[CONSOLE_MAX_ARGS];
	int num_args;
};

typedef void (*CONSOLE_CALLBACK)(CONSOLE_ARGS *result, void *user_data);
typedef void (*CONSOLE_PRINT_CALLBACK)(const char *line, void *user);
typedef void (*CONSOLE_POSSIBLE_CALLBACK)(const char *name, void *user);

struct CONSOLE_COMMAND
{
	const char *name;
	const char *params;
	int flags;
	CONSOLE_CALLBACK callback;
	void *user_data;
	const char *help;
	CONSOLE_COMMAND *next;
};

/* echo, exec, then the configuration table in force (engine_init). */
void console_init();
void console_register(CONSOLE_COMMAND *command);
void console_register_print_callback(CONSOLE_PRINT_CALLBACK callback, void *user);
void console_print(const char *line);

void console_execute_line(const char *line);
void console_execute_line_stroked(int stroke, const char *line);
void console_execute_file(const char *filename);

/* Lines from the remote console: exec refuses absolute paths and ".."
 * while such a line runs. Commands may ask console_is_remote(). */
void console_execute_line_remote(const char *line);
int console_is_remote();

CONSOLE_COMMAND *console_get_command(const char *name);
void console_possible_commands(const char *str, int flagmask, CONSOLE_POSSIBLE_CALLBACK callback, void *user);

int console_arg_num(CONSOLE_ARGS *result);
const char *console_arg_string(CONSOLE_ARGS *result, int index);
int console_arg_int(CONSOLE_ARGS *result, int index);
float console_arg_float(CONSOLE_ARGS *result, int index);

#endif
