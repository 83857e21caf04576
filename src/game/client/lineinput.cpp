/*
 * Edits zero-terminated text in place, keeping its length and cursor in step with the bytes.
 * LINEINPUT hands its own fields to lineinput_edit, which works on any buffer given by pointer. An
 * event is tried first as a typed character and then, if it is a press, as an editing key.
 */
#include "lineinput.h"

#include <string.h>

void LINEINPUT::clear()
{
	memset(str, 0, sizeof(str));
	len = 0;
	cursor_pos = 0;
}

void LINEINPUT::set(const char *text)
{
	size_t n = strnlen(text, MAX_SIZE - 1);
	memset(str, 0, sizeof(str));
	memcpy(str, text, n);
	len = (int)n;
	cursor_pos = len;
}

bool lineinput_edit(char *text, int size, int *len, int *cursor, INPUT_EVENT e)
{
	int &n = *len, &at = *cursor;
	if(at > n)
		at = n;
	if(at < 0)
		at = 0;
	bool changed = false;

	unsigned char c = (unsigned char)e.ch;
	/* 127 and the control characters are refused */
	if(((c >= 32 && c <= 126) || c >= 128) && n < size - 1 && at < size - 1)
	{
		// The count includes the terminating zero: in "abc" with the cursor at 1, three bytes move
		// right.
		memmove(text + at + 1, text + at, n - at + 1);
		text[at] = (char)c;
		at++;
		n++;
		changed = true;
	}

	if(!(e.flags & INPFLAG_PRESS))
		return changed;
	switch(e.key)
	{
	case KEYCODE_BACKSPACE:
		if(at > 0)
		{
			memmove(text + at - 1, text + at, n - at + 1);
			at--;
			n--;
			changed = true;
		}
		break;
	case KEYCODE_DELETE:
		if(at < n)
		{
			memmove(text + at, text + at + 1, n - at);
			n--;
			changed = true;
		}
		break;
	case KEYCODE_LEFT:
		if(at > 0)
			at--;
		break;
	case KEYCODE_RIGHT:
		if(at < n)
			at++;
		break;
	case KEYCODE_HOME:
		at = 0;
		break;
	case KEYCODE_END:
		at = n;
		break;
	default:
		break;
	}
	return changed;
}

void LINEINPUT::process_input(INPUT_EVENT e) { lineinput_edit(str, MAX_SIZE, &len, &cursor_pos, e); }
