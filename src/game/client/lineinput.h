/* A single-line text editor fed by input events, for the console and the
 * chat: at most 255 characters, a cursor, and the editing keys backspace,
 * delete, left, right, home and end. Typed characters arrive as events of
 * their own (flags 0), keys as press and release events. */
#ifndef GAME_CLIENT_LINEINPUT_H
#define GAME_CLIENT_LINEINPUT_H

#include <engine/client/input.h>

/* the keys the line editors and the panels that hold them read (SDL key
   symbols) */
enum
{
	KEYCODE_BACKSPACE = 8,
	KEYCODE_TAB = 9,
	KEYCODE_RETURN = 13,
	KEYCODE_ESCAPE = 27,
	KEYCODE_DELETE = 127,
	KEYCODE_KP_ENTER = 271,
	KEYCODE_UP = 273,
	KEYCODE_DOWN = 274,
	KEYCODE_RIGHT = 275,
	KEYCODE_LEFT = 276,
	KEYCODE_HOME = 278,
	KEYCODE_END = 279,
	KEYCODE_F1 = 282,
	KEYCODE_F15 = 296,
};

/* One event applied to a zero-terminated text of at most size - 1 bytes
   and its cursor (clamped to the length first): a typed character goes in
   at the cursor while there is room, and a press of backspace, delete,
   left, right, home or end edits or moves. True when the text changed. */
bool lineinput_edit(char *text, int size, int *len, int *cursor, INPUT_EVENT e);

class LINEINPUT
{
public:
	enum
	{
		MAX_SIZE = 256, /* 255 characters and the terminating zero */
	};

	LINEINPUT() { clear(); }
	void clear();
	/* keeps the first 255 characters */
	void set(const char *text);
	void process_input(INPUT_EVENT e);

	const char *get_string() const { return str; }
	int get_length() const { return len; }
	int cursor_offset() const { return cursor_pos; }

private:
	char str[MAX_SIZE];
	int len;
	int cursor_pos;
};

#endif
