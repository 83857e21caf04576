/* Input: keyboard and mouse for one frame at a time.
 *
 * Key codes are 0..332: SDL 1.2 key symbols (0..322) as they are, then the
 * mouse buttons and the wheel. inp_update reads SDL's state and events once
 * a frame into a queue of at most INPUT_MAX_EVENTS events, a held-key table
 * for this frame and the previous one, and per-key press/release counters.
 * Codes outside 0..KEY_LAST-1 are ignored everywhere.
 *
 * Main thread only.
 */
#ifndef ENGINE_CLIENT_INPUT_H
#define ENGINE_CLIENT_INPUT_H

enum
{
	KEY_MOUSE_1 = 323,
	KEY_MOUSE_2 = 324,
	KEY_MOUSE_3 = 325,
	KEY_MOUSE_4 = 326,
	KEY_MOUSE_5 = 327,
	KEY_MOUSE_6 = 328,
	KEY_MOUSE_7 = 329,
	KEY_MOUSE_8 = 330,
	KEY_MOUSE_WHEEL_UP = 331,
	KEY_MOUSE_WHEEL_DOWN = 332,
	KEY_LAST = 333,

	INPFLAG_PRESS = 1,
	INPFLAG_RELEASE = 2,

	INPUT_MAX_EVENTS = 32,
};

struct INPUT_EVENT
{
	int flags; /* INPFLAG_PRESS, INPFLAG_RELEASE, or 0 for a typed character */
	char ch;
	int key;
};

void inp_init();
void inp_update();
/* 1 once the window was asked to close. */
int inp_window_closed();

int inp_num_events();
INPUT_EVENT inp_get_event(int index);
void inp_clear_events();

int inp_key_pressed(int key);
int inp_key_state(int key);
int inp_button_pressed(int key);
int inp_key_was_pressed(int key);
int inp_key_down(int key);
int inp_key_presses(int key);
int inp_key_releases(int key);
void inp_clear_key_states();

void inp_mouse_mode_relative();
void inp_mouse_mode_absolute();
void inp_mouse_relative(int *x, int *y);
int inp_mouse_doubleclick();
/* the three mouse buttons held this frame as bits: 1 left, 2 right, 4 middle */
int inp_mouse_buttons();

#endif
