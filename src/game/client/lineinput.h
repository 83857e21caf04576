/* A single-line text editor fed by input events, for the console and the
 * chat: at most 255 characters, a cursor, and the editing keys backspace,
 * delete, left, right, home and end. Typed characters arrive as events of
 * their own (flags 0), keys as press and release events. */
#ifndef GAME_CLIENT_LINEINPUT_H
#define GAME_CLIENT_LINEINPUT_H

#include <engine/client/input.h>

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
