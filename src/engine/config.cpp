/*
 * Expands the list in config_variables.h several times under different macro definitions, to
 * produce the accessors, the console command records and the bodies that count, reset, register
 * and save. A console command reaches its variable through one of two shared callbacks, which find
 * the getter and setter in their user data. The table in force filters counting, registration and
 * saving, so it has to be chosen before those run.
 */
#include "config.h"

#include <base/system.h>
#include <engine/engine.h>

CONFIG_RECORD config;

static int config_table_in_force = CFGTABLE_CLIENT;

/* ---- accessors ---- */

#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) \
	int config_get_##name(CONFIG_RECORD *c) { return c->name; } \
	void config_set_##name(CONFIG_RECORD *c, int val) \
	{ \
		if((min) != 0 || (max) != 0) \
		{ \
			if(val < (min)) \
				val = (min); \
			if(val > (max)) \
				val = (max); \
		} \
		c->name = val; \
	}
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) \
	const char *config_get_##name(CONFIG_RECORD *c) { return c->name; } \
	void config_set_##name(CONFIG_RECORD *c, const char *str) { str_copy(c->name, str, len); }
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR

/* ---- console commands ---- */

void int_variable_command(CONSOLE_ARGS *result, void *user_data)
{
	// The format "?i" makes the argument optional: with one the variable is set, without one it is
	// printed. Text that is no number reads as 0 and is then clamped by the setter, so a range of
	// 1 to 10 stores 1. A minimum and maximum of 0 mean no limits.
	CONFIG_INT_VARIABLE_DATA *data = (CONFIG_INT_VARIABLE_DATA *)user_data;
	if(console_arg_num(result))
		data->setter(&config, console_arg_int(result, 0));
	else
	{
		char buf[1024];
		str_format(buf, sizeof(buf), "Value: %d", data->getter(&config));
		console_print(buf);
	}
}

void str_variable_command(CONSOLE_ARGS *result, void *user_data)
{
	// An empty quoted argument still counts as an argument, so a name followed by "" empties the
	// string instead of printing it.
	CONFIG_STR_VARIABLE_DATA *data = (CONFIG_STR_VARIABLE_DATA *)user_data;
	if(console_arg_num(result))
		data->setter(&config, console_arg_string(result, 0));
	else
	{
		char buf[1024];
		str_format(buf, sizeof(buf), "Value: %s", data->getter(&config));
		console_print(buf);
	}
}

// console_register links these records themselves into its list, not copies, so they need static
// storage.
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) \
	static CONFIG_INT_VARIABLE_DATA name##_data = {config_get_##name, config_set_##name}; \
	static CONSOLE_COMMAND name##_command = {#name, "?i", flags, int_variable_command, &name##_data, desc, nullptr};
// With "?r" the argument is the rest of the command, so a value with spaces also works unquoted.
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) \
	static CONFIG_STR_VARIABLE_DATA name##_data = {config_get_##name, config_set_##name}; \
	static CONSOLE_COMMAND name##_command = {#name, "?r", flags, str_variable_command, &name##_data, desc, nullptr};
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR

/* ---- table selection, reset, registration, save ---- */

void config_set_table(int table) { config_table_in_force = table; }
int config_table() { return config_table_in_force; }

// The comparison yields exactly 1 or 0 because config_num_variables adds the results up:
// CFGTABLE_BOTH (3) masked with the server table (2) leaves 2, which would count one variable
// twice.
static int config_in_table(int tables) { return (tables & config_table_in_force) != 0; }

int config_num_variables()
{
	int num = 0;
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) num += config_in_table(tables);
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) num += config_in_table(tables);
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR
	return num;
}

// Ignores the table in force and writes the fields directly, so defaults do not pass through the
// clamping setters.
void config_reset()
{
	/* Variables of the other program keep their defaults too, so a field
	 * that one program never registers still holds a sane value. */
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) config.name = def;
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) str_copy(config.name, def, len);
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR
}

void config_register()
{
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) \
	if(config_in_table(tables)) \
		console_register(&name##_command);
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) \
	if(config_in_table(tables)) \
		console_register(&name##_command);
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR
}

/* "name "value"" with \ and " escaped: the console's quoted argument
 * undoes exactly this, and the quotes keep ";" and "#" inside the value. */
static void config_format_string_line(char *line, int line_size, const char *name, const char *value)
{
	str_format(line, line_size, "%s \"", name);
	int pos = str_length(line);
	// One step can add two characters, and the closing quote and the terminator still follow. With
	// 2048 bytes the last step starts at 2044 at the latest, fills up to 2045 and leaves 2046 and
	// 2047 for those two. A longer value is cut.
	for(const char *s = value; *s && pos < line_size - 3; s++)
	{
		// The value a"b is written as "a\"b".
		if(*s == '\\' || *s == '"')
			line[pos++] = '\\';
		line[pos++] = *s;
	}
	line[pos++] = '"';
	line[pos] = 0;
}

void config_save()
{
	char line[2048];
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) \
	if(((flags) & CFGFLAG_SAVE) && config_in_table(tables)) \
	{ \
		str_format(line, sizeof(line), "%s %i", #name, config.name); \
		engine_config_write_line(line); \
	}
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) \
	if(((flags) & CFGFLAG_SAVE) && config_in_table(tables)) \
	{ \
		config_format_string_line(line, sizeof(line), #name, config.name); \
		engine_config_write_line(line); \
	}
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR
}
