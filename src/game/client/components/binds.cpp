/*
 * Keeps one console command per key code and runs it as keys go down and up. Events enter through
 * on_input of BINDS or, for the function keys, of BINDS_SPECIAL, and both end in run, which looks
 * the key up in the shared keybindings table. The console commands change that table after
 * get_key_id has turned a key name into a code. on_save writes the table out as lines that the
 * same commands can read back.
 */
#include "binds.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/keynames.h>

BINDS::BINDS() { mem_zero(keybindings, sizeof(keybindings)); }

void BINDS::bind(int key, const char *command)
{
	if(key < 0 || key >= KEY_LAST)
		return;
	// The stored copy is tested below, so an empty command takes the unbinding path without a case
	// of its own.
	str_copy(keybindings[key], command, sizeof(keybindings[key]));
	if(!keybindings[key][0])
		dbg_msg("binds", "unbound %s (%d)", inp_key_name(key), key);
	else
		dbg_msg("binds", "bound %s (%d) = %s", inp_key_name(key), key, keybindings[key]);
}

void BINDS::unbindall()
{
	// Clearing the first byte is enough, since an empty string is what marks a key as unbound.
	for(char *slot : keybindings)
		slot[0] = 0;
}

const char *BINDS::get(int key) const
{
	// Code 0 is also what get_key_id returns for "not found", so it yields no command here.
	if(key > 0 && key < KEY_LAST)
		return keybindings[key];
	return "";
}

const char *BINDS::get_key(const char *command) const
{
	// Unbound keys are skipped, so asking for "" does not report the first free key.
	for(int key = 0; key < KEY_LAST; key++)
		if(keybindings[key][0] && str_comp(keybindings[key], command) == 0)
			return inp_key_name(key);
	return "";
}

int BINDS::get_key_id(const char *name)
{
	// A lone "&" is not a code and falls through to the name search.
	if(name[0] == '&' && name[1])
	{
		bool digits = true;
		for(const char *c = name + 1; *c; c++)
			digits = digits && *c >= '0' && *c <= '9';
		// At most four digits keeps the number far from overflowing: "&282" gives 282, while
		// "&99999" is looked up as a name.
		if(digits && str_length(name + 1) <= 4)
		{
			const int key = str_toint(name + 1);
			if(key > 0 && key < KEY_LAST)
				return key;
		}
	}
	for(int key = 0; key < KEY_LAST; key++)
		if(str_comp(name, inp_key_name(key)) == 0)
			return key;
	return 0;
}

void BINDS::set_defaults()
{
	static const struct
	{
		const char *key;
		const char *command;
	} defaults[] = {
		{"f1", "toggle_local_console"},
		{"f2", "toggle_remote_console"},
		{"tab", "+scoreboard"},
		{"f10", "screenshot"},
		{"a", "+left"},
		{"d", "+right"},
		{"space", "+jump"},
		{"mouse1", "+fire"},
		{"mouse2", "+hook"},
		{"lshift", "+emote"},
		{"1", "+weapon1"},
		{"2", "+weapon2"},
		{"3", "+weapon3"},
		{"4", "+weapon4"},
		{"5", "+weapon5"},
		{"mousewheelup", "+prevweapon"},
		{"mousewheeldown", "+nextweapon"},
		{"t", "chat all"},
		{"y", "chat team"},
		{"f3", "vote yes"},
		{"f4", "vote no"},
	};
	// Keys without a default must end up unbound too, so the table is emptied first.
	unbindall();
	for(const auto &d : defaults)
		bind(get_key_id(d.key), d.command);
}

bool BINDS::run(INPUT_EVENT e) const
{
	// Returning false for an unbound key leaves the event to the rest of the input stack.
	if(e.key <= 0 || e.key >= KEY_LAST || !keybindings[e.key][0])
		return false;
	// Press and release run the same command and differ only in the stroke, which lets a command
	// such as "+left" act while the key is held.
	console_execute_line_stroked(e.flags & INPFLAG_PRESS ? 1 : 0, keybindings[e.key]);
	return true;
}

bool BINDS::on_input(INPUT_EVENT e) { return run(e); }

bool BINDS::BINDS_SPECIAL::on_input(INPUT_EVENT e)
{
	if(e.key < KEY_F1 || e.key > KEY_F15)
		return false;
	return binds->run(e);
}

/* ---- console commands ---- */

static int key_from_arg(CONSOLE_ARGS *result)
{
	const char *name = console_arg_string(result, 0);
	const int key = BINDS::get_key_id(name);
	if(!key)
		dbg_msg("binds", "key %s not found", name);
	return key;
}

static void con_bind(CONSOLE_ARGS *result, void *user_data)
{
	const int key = key_from_arg(result);
	// Code 0 means the name was not found, which key_from_arg has already reported.
	if(key)
		((BINDS *)user_data)->bind(key, console_arg_string(result, 1));
}

static void con_unbind(CONSOLE_ARGS *result, void *user_data)
{
	const int key = key_from_arg(result);
	if(key)
		((BINDS *)user_data)->bind(key, "");
}

static void con_unbindall(CONSOLE_ARGS *result, void *user_data) { ((BINDS *)user_data)->unbindall(); }

static void con_dump_binds(CONSOLE_ARGS *result, void *user_data)
{
	const BINDS *binds = (const BINDS *)user_data;
	for(int key = 0; key < KEY_LAST; key++)
		if(binds->get(key)[0])
			dbg_msg("binds", "%s (%d) = %s", inp_key_name(key), key, binds->get(key));
}

void BINDS::on_console_init()
{
	// Static, so the entries outlive this call after their addresses are handed to
	// console_register. They take "this" from the first call only.
	static CONSOLE_COMMAND commands[] = {
		{"dump_binds", "", CFGFLAG_CLIENT, con_dump_binds, this, "Dump binds", nullptr},
		{"unbindall", "", CFGFLAG_CLIENT, con_unbindall, this, "Unbind all keys", nullptr},
		{"unbind", "s", CFGFLAG_CLIENT, con_unbind, this, "Unbind key", nullptr},
		{"bind", "sr", CFGFLAG_CLIENT, con_bind, this, "Bind key to execute the command", nullptr},
	};
	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);
	set_defaults();
}

/* ---- settings file ---- */

bool BINDS::save_line(int key, char *line, int size) const
{
	if(key < 0 || key >= KEY_LAST || !keybindings[key][0])
		return false;
	str_format(line, size, "bind %s \"", inp_key_name(key));
	int pos = str_length(line);
	/* room for an escape pair, the closing quote and the terminator: a
	   pair is never split, so the line always reads back */
	for(const char *c = keybindings[key]; *c && pos + 4 <= size; c++)
	{
		// The command say "hi" on the key t is written as bind t "say \"hi\"".
		if(*c == '"' || *c == '\\')
			line[pos++] = '\\';
		line[pos++] = *c;
	}
	line[pos++] = '"';
	line[pos] = 0;
	return true;
}

void BINDS::on_save()
{
	// Without this line, a default key the player has unbound would come back at the next start.
	client_save_line("unbindall");
	/* "bind ", the longest key name, a space and a full command escaped */
	char line[8 + KEY_NAME_SIZE + 2 * BIND_SIZE + 4];
	for(int key = 0; key < KEY_LAST; key++)
		if(save_line(key, line, sizeof(line)))
			client_save_line(line);
}
