/* The editor's panels and tools driven frame by frame in a window of the
 * test's own: the pointer and the buttons handed to the UI as the shell
 * does, keys pushed as window events, so shift, ctrl and typing reach the
 * editor the way a player's do. */
#ifndef TESTS_GAME_EDITOR_EDITOR_UI_H
#define TESTS_GAME_EDITOR_EDITOR_UI_H

#include "editor_test.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <game/editor/ed_shell.h>

#include <SDL.h>

#include <functional>
#include <vector>

enum
{
	LEFT = 1,
	RIGHT = 2,
};

inline void push_sdl_key(int type, int sym, int unicode = 0)
{
	SDL_Event e = {};
	e.type = (Uint8)type;
	e.key.type = (Uint8)type;
	e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	e.key.keysym.sym = (SDLKey)sym;
	e.key.keysym.unicode = (Uint16)unicode;
	SDL_PushEvent(&e);
}

class EditorUi : public ::testing::Test
{
protected:
	void SetUp() override
	{
		REQUIRE_XVFB();
		editor_test_setup();
		ASSERT_EQ(gfx_init(), 0);
		window = true;
		inp_update(); /* whatever the window system sent on opening */
		inp_clear_events();
		inp_clear_key_states();
		ui_reset();
		ui_close_popups();
		editor.mouse_locked = false;
		editor.file_dialog_open = 0;
		envelope_active_channels = 15;
	}
	void TearDown() override
	{
		ui_close_popups();
		ui_reset();
		editor.file_dialog_open = 0;
		editor.mouse_locked = false;
		editor.reset(false);
		brush.clear();
		if(window)
			gfx_shutdown();
	}

	/* One frame with the pointer at (x, y) in UI units, the buttons held
	   (LEFT, RIGHT), this frame's motion and the keys held; a key held over
	   several frames is pressed again in each, which the editor reads as
	   held. */
	void frame(float x, float y, int buttons, const std::function<void()> &draw, float dx = 0, float dy = 0,
		const std::vector<int> &keys = {})
	{
		for(int k : keys)
			push_sdl_key(SDL_KEYDOWN, k);
		inp_update();
		editor.mouse_dx = dx;
		editor.mouse_dy = dy;
		float wx, wy;
		editor_world_pointer(x, y, &wx, &wy);
		ui_update(x, y, wx, wy, buttons);
		editor.hint_text = nullptr;
		gfx_clear(0, 0, 0);
		draw();
		inp_clear_events();
	}

	/* hover (a widget is hot one frame after the pointer came), press,
	   release */
	void click(float x, float y, int button, const std::function<void()> &draw, const std::vector<int> &keys = {})
	{
		frame(x, y, 0, draw, 0, 0, keys);
		frame(x, y, button, draw, 0, 0, keys);
		frame(x, y, 0, draw, 0, 0, keys);
	}

	/* A whole editor frame as the client runs it, with the pointer put at
	   (x, y) and the events pushed before it. */
	void editor_frame(float x, float y)
	{
		mouse_x = x;
		mouse_y = y;
		inp_update();
		editor_update_and_render();
	}

	bool window = false;
};

#endif
