/*
 * Turns SDL's keyboard and mouse into per-frame tables, press counters and an event queue for the
 * client to poll. inp_update swaps the two halves of the tables, so that the last frame stays
 * readable, copies what SDL reports as held and then adds the polled events on top. Characters and
 * key changes share one queue, which inp_update does not empty: its reader has to call
 * inp_clear_events. Mouse movement is fetched separately, by inp_mouse_relative.
 */
#include "input.h"

#include "graphics.h"

#include <base/system.h>
#include <engine/config.h>

#include <SDL.h>

#include <stdlib.h>

enum
{
	// Above KEY_LAST, so codes accepted by key_valid and the copied keyboard entries both stay
	// inside the tables.
	INPUT_TABLE_SIZE = 1024,
	/* keyboard entries copied from SDL's state array */
	INPUT_SDL_KEYS = 332,
};

static INPUT_EVENT input_events[INPUT_MAX_EVENTS];
static int num_events = 0;

/* two halves: this frame's and the previous frame's */
static unsigned char input_state[2][INPUT_TABLE_SIZE];
static unsigned char input_count[2][INPUT_TABLE_SIZE][2]; /* presses, releases */
// Index of this frame's half; input_current ^ 1 is the previous frame's.
static int input_current = 0;
static int input_grabbed = 0;
static int window_closed = 0;

/* Key repeat is made here rather than by SDL: its repeat runs on forever
   when a key's press and release are read in one frame, as on a slow frame */
enum
{
	REPEAT_DELAY_MS = 500,
	REPEAT_INTERVAL_MS = 30,
};
static int repeat_key = -1;
static Uint16 repeat_unicode = 0;
static int64_t repeat_next = 0;

static int64_t last_release = 0;
// Time between the last two left-button releases. INT64_MAX until there have been two, so that a
// first click is no double click.
static int64_t release_delta = INT64_MAX;
static int has_released = 0;

static int key_valid(int key) { return key >= 0 && key < KEY_LAST; }

/* without a window (stress runs) there is no cursor to show, move or grab */
static int have_window() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// A full queue drops the new event and keeps the older ones; the tables and counters are not
// affected.
static void add_event(char ch, int key, int flags)
{
	if(num_events >= INPUT_MAX_EVENTS)
		return;
	input_events[num_events].flags = flags;
	input_events[num_events].ch = ch;
	input_events[num_events].key = key;
	num_events++;
}

// The key must have passed key_valid, as it indexes the tables unchecked.
static void count_key(int key, int flags)
{
	unsigned char *counter = &input_count[input_current][key][flags == INPFLAG_PRESS ? 0 : 1];
	// Stops at 255, where one more would wrap the byte to 0.
	if(*counter < 255)
		(*counter)++;
	// A key pressed and released within one frame is missing from SDL's held state, yet must count
	// as pressed for this frame.
	if(flags == INPFLAG_PRESS)
		input_state[input_current][key] = 1;
	add_event(0, key, flags);
}

/* SDL 1.2 button numbers as events carry them: the wheel has codes of its own */
static int mouse_button_key(int button)
{
	switch(button)
	{
	case 1: return KEY_MOUSE_1;
	// SDL numbers the middle button 2 and the right one 3; the key codes have them the other way
	// round.
	case 3: return KEY_MOUSE_2;
	case 2: return KEY_MOUSE_3;
	case 4: return KEY_MOUSE_WHEEL_UP;
	case 5: return KEY_MOUSE_WHEEL_DOWN;
	case 6: return KEY_MOUSE_6;
	case 7: return KEY_MOUSE_7;
	case 8: return KEY_MOUSE_8;
	default: return -1;
	}
}

void inp_init()
{
	window_closed = 0;
	SDL_EnableUNICODE(1);
	SDL_EnableKeyRepeat(0, 0);
	repeat_key = -1;
}

static void add_key_press(int key, Uint16 unicode)
{
	// The character goes in as an event of its own, ahead of the key event. One press can thus
	// take two places, and 16 presses fill the queue of 32.
	if(unicode <= 254)
		add_event((char)(unicode & 0xff), 0, 0);
	if(key_valid(key))
		count_key(key, INPFLAG_PRESS);
}

/* the key pressed last, pressed again while it is held */
static void repeat_held_key()
{
	if(repeat_key < 0)
		return;
	int num_keys = 0;
	const Uint8 *keys = SDL_GetKeyState(&num_keys);
	// Checks SDL's state as well as the release event, so a key that is no longer held stops
	// repeating in any case.
	if(!keys || repeat_key >= num_keys || !keys[repeat_key])
	{
		repeat_key = -1;
		return;
	}
	int64_t now = time_get();
	if(now < repeat_next)
		return;
	add_key_press(repeat_key, repeat_unicode);
	/* one a frame at most: a slow frame does not pile them up */
	repeat_next += time_freq() * REPEAT_INTERVAL_MS / 1000;
	// With a repeat due at 500 ms and a frame at 700 ms, the next would be due at 530, already
	// past, so it is set to 730.
	if(repeat_next < now)
		repeat_next = now + time_freq() * REPEAT_INTERVAL_MS / 1000;
}

static void read_held_state()
{
	int num_keys = 0;
	const Uint8 *keys = SDL_GetKeyState(&num_keys);
	if(keys)
	{
		if(num_keys > INPUT_SDL_KEYS)
			num_keys = INPUT_SDL_KEYS;
		mem_copy(input_state[input_current], keys, (unsigned)num_keys);
	}

	Uint8 buttons = SDL_GetMouseState(nullptr, nullptr);
	if(buttons & SDL_BUTTON(1))
		input_state[input_current][KEY_MOUSE_1] = 1;
	if(buttons & SDL_BUTTON(3))
		input_state[input_current][KEY_MOUSE_2] = 1;
	if(buttons & SDL_BUTTON(2))
		input_state[input_current][KEY_MOUSE_3] = 1;
	for(int i = 4; i <= 8; i++)
	{
		// Button 6, for example, gives 326 + 6 - 4 = 328, which is KEY_MOUSE_6.
		if(buttons & SDL_BUTTON(i))
			input_state[input_current][KEY_MOUSE_4 + i - 4] = 1;
	}
}

void inp_update()
{
	// Gives the cursor back when the window loses focus.
	if(input_grabbed && !gfx_window_active())
		inp_mouse_mode_absolute();

	// The half that becomes current holds the frame before last, so it is cleared before it is
	// filled.
	input_current ^= 1;
	mem_zero(input_count[input_current], sizeof(input_count[input_current]));
	mem_zero(input_state[input_current], sizeof(input_state[input_current]));
	read_held_state();

	SDL_Event event;
	while(SDL_PollEvent(&event))
	{
		int key = -1;
		int flags = 0;
		switch(event.type)
		{
		case SDL_KEYDOWN:
			add_key_press(event.key.keysym.sym, event.key.keysym.unicode);
			// The newest press takes over the repeat from a key that is still held.
			repeat_key = event.key.keysym.sym;
			repeat_unicode = event.key.keysym.unicode;
			repeat_next = time_get() + time_freq() * REPEAT_DELAY_MS / 1000;
			break;
		case SDL_KEYUP:
			key = event.key.keysym.sym;
			flags = INPFLAG_RELEASE;
			if(key == repeat_key)
				repeat_key = -1;
			break;
		case SDL_MOUSEBUTTONUP:
			if(event.button.button == 1)
			{
				int64_t now = time_get();
				release_delta = has_released ? now - last_release : INT64_MAX;
				last_release = now;
				has_released = 1;
			}
			key = mouse_button_key(event.button.button);
			flags = INPFLAG_RELEASE;
			break;
		case SDL_MOUSEBUTTONDOWN:
			key = mouse_button_key(event.button.button);
			flags = INPFLAG_PRESS;
			break;
		case SDL_QUIT:
			/* the frame loop quits the normal way: settings are saved and
			 * a recording or a download is closed */
			window_closed = 1;
			break;
		default:
			break;
		}
		// Events without a key leave flags at 0, and unmapped buttons give -1; neither is counted.
		if(flags && key_valid(key))
			count_key(key, flags);
	}
	// Runs after the events, so a release read in this frame already ends the repeat.
	repeat_held_key();
}

int inp_num_events() { return num_events; }
int inp_window_closed() { return window_closed; }

INPUT_EVENT inp_get_event(int index)
{
	if(index < 0 || index >= num_events)
	{
		INPUT_EVENT none = {0, 0, 0};
		return none;
	}
	return input_events[index];
}

void inp_clear_events() { num_events = 0; }

int inp_key_pressed(int key) { return key_valid(key) ? input_state[input_current][key] : 0; }
int inp_key_state(int key) { return inp_key_pressed(key); }
int inp_button_pressed(int key) { return inp_key_pressed(key); }
int inp_key_was_pressed(int key) { return key_valid(key) ? input_state[input_current ^ 1][key] : 0; }
int inp_key_down(int key) { return inp_key_pressed(key) && !inp_key_was_pressed(key); }
int inp_key_presses(int key) { return key_valid(key) ? input_count[input_current][key][0] : 0; }
int inp_key_releases(int key) { return key_valid(key) ? input_count[input_current][key][1] : 0; }

// Clears both halves, so a key still held reads as newly down after the next inp_update.
void inp_clear_key_states()
{
	mem_zero(input_state, sizeof(input_state));
	mem_zero(input_count, sizeof(input_count));
}

void inp_mouse_mode_relative()
{
	input_grabbed = 1;
	if(!have_window())
		return;
	SDL_ShowCursor(0);
	if(config.inp_grab)
		SDL_WM_GrabInput(SDL_GRAB_ON);
}

void inp_mouse_mode_absolute()
{
	input_grabbed = 0;
	if(!have_window())
		return;
	SDL_ShowCursor(1);
	if(config.inp_grab)
		SDL_WM_GrabInput(SDL_GRAB_OFF);
}

void inp_mouse_relative(int *x, int *y)
{
	int nx = 0, ny = 0;
	if(have_window() && config.inp_grab)
		SDL_GetRelativeMouseState(&nx, &ny);
	else if(have_window() && input_grabbed)
	{
		// Without a grab the cursor is put back to the centre on each call, and its distance from
		// there is the movement. On an 800x600 screen a cursor at 410,295 gives 10,-5; a
		// sensitivity of 150 makes that 15,-7, as the cast cuts the fraction.
		int cx = gfx_screenwidth() / 2, cy = gfx_screenheight() / 2;
		SDL_GetMouseState(&nx, &ny);
		SDL_WarpMouse((Uint16)cx, (Uint16)cy);
		nx -= cx;
		ny -= cy;
	}
	float sensitivity = config.inp_mousesens / 100.0f;
	*x = (int)(nx * sensitivity);
	*y = (int)(ny * sensitivity);
}

int inp_mouse_buttons()
{
	return (inp_key_pressed(KEY_MOUSE_1) ? 1 : 0) | (inp_key_pressed(KEY_MOUSE_2) ? 2 : 0) |
		(inp_key_pressed(KEY_MOUSE_3) ? 4 : 0);
}

// Two left releases less than a quarter of a second apart. The answer stays the same until the
// next left release.
int inp_mouse_doubleclick() { return release_delta < time_freq() / 4 ? 1 : 0; }
