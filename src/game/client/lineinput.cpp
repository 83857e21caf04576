#include "lineinput.h"

#include <string.h>

enum
{
	KEYCODE_BACKSPACE = 8,
	KEYCODE_DELETE = 127,
	KEYCODE_RIGHT = 275,
	KEYCODE_LEFT = 276,
	KEYCODE_HOME = 278,
	KEYCODE_END = 279,
};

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
	len = (unsigned)n;
	cursor_pos = len;
}

void LINEINPUT::process_input(INPUT_EVENT e)
{
	if(cursor_pos > len)
		cursor_pos = len;

	unsigned char c = (unsigned char)e.ch;
	/* 127 and the control characters are refused */
	if(((c >= 32 && c <= 126) || c >= 128) && len < MAX_SIZE - 1 && cursor_pos < MAX_SIZE - 1)
	{
		memmove(str + cursor_pos + 1, str + cursor_pos, len - cursor_pos + 1);
		str[cursor_pos] = (char)c;
		cursor_pos++;
		len++;
	}

	if(!(e.flags & INPFLAG_PRESS))
		return;
	switch(e.key)
	{
	case KEYCODE_BACKSPACE:
		if(cursor_pos > 0)
		{
			memmove(str + cursor_pos - 1, str + cursor_pos, len - cursor_pos + 1);
			cursor_pos--;
			len--;
		}
		break;
	case KEYCODE_DELETE:
		if(cursor_pos < len)
		{
			memmove(str + cursor_pos, str + cursor_pos + 1, len - cursor_pos);
			len--;
		}
		break;
	case KEYCODE_LEFT:
		if(cursor_pos > 0)
			cursor_pos--;
		break;
	case KEYCODE_RIGHT:
		if(cursor_pos < len)
			cursor_pos++;
		break;
	case KEYCODE_HOME:
		cursor_pos = 0;
		break;
	case KEYCODE_END:
		cursor_pos = len;
		break;
	default:
		break;
	}
}
