/* Configuration variables: the one global record `config`.
 *
 * Every variable of both programs is a field of `config`, described once in
 * engine/config_variables.h. The shared library carries all fields; each
 * program picks its table (client 108 variables, server 122) with
 * config_set_table before engine_init, and only that table is registered as
 * console commands, reset and saved.
 */
#ifndef ENGINE_CONFIG_H
#define ENGINE_CONFIG_H

#include <engine/console.h>

enum
{
	CFGFLAG_SAVE = 1,
	CFGFLAG_CLIENT = 2,
	CFGFLAG_SERVER = 4,
};

enum
{
	CFGTABLE_CLIENT = 1,
	CFGTABLE_SERVER = 2,
	CFGTABLE_BOTH = CFGTABLE_CLIENT | CFGTABLE_SERVER,
};

struct CONFIG_RECORD
{
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) int name;
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) char name[len];
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR
};

extern CONFIG_RECORD config;

/* Accessor pairs: config_get_<name> and config_set_<name>. Setters clamp
 * integers to the variable's range and cut strings to the field size. */
#define MACRO_CONFIG_INT(name, def, min, max, flags, desc, tables) \
	int config_get_##name(CONFIG_RECORD *c); \
	void config_set_##name(CONFIG_RECORD *c, int val);
#define MACRO_CONFIG_STR(name, len, def, flags, desc, tables) \
	const char *config_get_##name(CONFIG_RECORD *c); \
	void config_set_##name(CONFIG_RECORD *c, const char *str);
#include "config_variables.h"
#undef MACRO_CONFIG_INT
#undef MACRO_CONFIG_STR

typedef int (*CONFIG_INT_GETTER)(CONFIG_RECORD *c);
typedef void (*CONFIG_INT_SETTER)(CONFIG_RECORD *c, int val);
typedef const char *(*CONFIG_STR_GETTER)(CONFIG_RECORD *c);
typedef void (*CONFIG_STR_SETTER)(CONFIG_RECORD *c, const char *str);

/* The user data of a variable's console command. */
struct CONFIG_INT_VARIABLE_DATA
{
	CONFIG_INT_GETTER getter;
	CONFIG_INT_SETTER setter;
};

struct CONFIG_STR_VARIABLE_DATA
{
	CONFIG_STR_GETTER getter;
	CONFIG_STR_SETTER setter;
};

/* Which program's table is in force; CFGTABLE_CLIENT until changed. Call
 * before engine_init (console_init registers the table's commands). */
void config_set_table(int table);
int config_table();
/* Number of variables in the table in force. */
int config_num_variables();

/* Every variable of the table in force to its default, in table order. */
void config_reset();
/* One line per saved variable of the table in force, in table order, through
 * engine_config_write_line. Strings are written quoted with \ and " escaped
 * so that any value reads back as itself and runs nothing. */
void config_save();
/* Registers the table's variable commands, in table order (console_init). */
void config_register();

void int_variable_command(CONSOLE_ARGS *result, void *user_data);
void str_variable_command(CONSOLE_ARGS *result, void *user_data);

#endif
