/*
 * Translates between key codes and their text names through one table that both directions share.
 * Each lookup first makes sure the table is built, so callers need no set-up call. Code to name is
 * a plain index; name to code is a scan from the start of the table.
 */
#include "keynames.h"

#include <base/system.h>

struct KEY_NAME
{
	int code;
	const char *name;
};

/* Named codes; every other entry of the table is "&<code>". */
static const KEY_NAME named_keys[] = {
	{0, "first"}, {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
	{32, "space"}, {33, "exclaim"}, {34, "quotedbl"}, {35, "hash"}, {36, "dollar"}, {38, "ampersand"},
	{39, "quote"}, {40, "leftparen"}, {41, "rightparen"}, {42, "asterisk"}, {43, "plus"}, {44, "comma"},
	{45, "minus"}, {46, "period"}, {47, "slash"},
	{58, "colon"}, {59, "semicolon"}, {60, "less"}, {61, "equals"}, {62, "greater"}, {63, "question"}, {64, "at"},
	{91, "leftbracket"}, {92, "backslash"}, {93, "rightbracket"}, {94, "caret"}, {95, "underscore"}, {96, "backquote"},
	{127, "delete"},
	{266, "kp_period"}, {267, "kp_divide"}, {268, "kp_multiply"}, {269, "kp_minus"}, {270, "kp_plus"},
	{271, "kp_enter"}, {272, "kp_equals"},
	{273, "up"}, {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"}, {279, "end"},
	{280, "pageup"}, {281, "pagedown"},
	{300, "numlock"}, {301, "capslock"}, {302, "scrollock"}, {303, "rshift"}, {304, "lshift"}, {305, "rctrl"},
	{306, "lctrl"}, {307, "ralt"}, {308, "lalt"}, {309, "rmeta"}, {310, "lmeta"}, {311, "lsuper"}, {312, "rsuper"},
	{313, "mode"}, {314, "compose"}, {315, "help"}, {316, "print"}, {317, "sysreq"}, {318, "break"}, {319, "menu"},
	{320, "power"}, {321, "euro"}, {322, "undo"},
	{331, "mousewheelup"}, {332, "mousewheeldown"},
};

static char key_strings[KEY_NAMES_COUNT][KEY_NAME_SIZE];

/* Fills the table on first use: the numbered runs (digits, letters,
 * world_*, kp*, f*, mouse*) are generated, the rest comes from named_keys. */
static void keynames_build()
{
	static int built = 0;
	if(built)
		return;
	built = 1;
	// Each entry gets its numeric fallback first and the passes below overwrite the codes that
	// have a real name, so this loop has to run first. Code 200 starts as "&200" and ends as
	// "world_40".
	for(int k = 0; k < KEY_NAMES_COUNT; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "&%d", k);
	for(int k = 48; k <= 57; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "%c", k);
	for(int k = 97; k <= 122; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "%c", k);
	for(int k = 160; k <= 255; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "world_%d", k - 160);
	for(int k = 256; k <= 265; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "kp%d", k - 256);
	// Function keys count from 1: code 282 becomes "f1" and 296 becomes "f15".
	for(int k = 282; k <= 296; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "f%d", k - 281);
	for(int k = 323; k <= 330; k++)
		str_format(key_strings[k], KEY_NAME_SIZE, "mouse%d", k - 322);
	for(const KEY_NAME &key : named_keys)
		str_copy(key_strings[key.code], key.name, KEY_NAME_SIZE);
}

const char *inp_key_name(int k)
{
	keynames_build();
	// Folding a bad code to 0 keeps the index in range and the result non-null.
	if(k < 0 || k >= KEY_NAMES_COUNT)
		k = 0;
	return key_strings[k];
}

int inp_key_code(const char *key_name)
{
	keynames_build();
	// Only the final name of a code matches: "backspace" gives 8, while "&8" gives -1 because that
	// fallback was overwritten.
	for(int k = 0; k < KEY_NAMES_COUNT; k++)
	{
		if(str_comp(key_strings[k], key_name) == 0)
			return k;
	}
	return -1;
}
