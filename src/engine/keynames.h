/* Key names: the words of bind lines and settings.cfg for the key codes
 * 0-511 (SDL 1.2 key symbols, then mouse buttons and wheel). Codes without
 * a name are "&" and the decimal number. */
#ifndef ENGINE_KEYNAMES_H
#define ENGINE_KEYNAMES_H

enum
{
	KEY_NAMES_COUNT = 512,
	KEY_NAME_SIZE = 16,
};

/* Entry 0, "first", for codes outside 0-511. */
const char *inp_key_name(int k);
/* The first code whose name equals the text exactly; -1 when none. */
int inp_key_code(const char *key_name);

#endif
