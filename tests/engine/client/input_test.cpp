/*
 * Pushes made-up SDL events, or real key strokes through xdotool, and checks the event queue, the
 * per-key state and the mouse results that the inp_ calls report. frame() plays one turn of the
 * main loop: inp_update reads the events, the queue is copied out, then it is cleared. Press and
 * release counts outlive that clearing and describe the last update, so tests query them after
 * frame() and before the next one. The fixture opens a window first, because SDL delivers input
 * through it.
 */
#include "client_test_env.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>

#include <SDL.h>

#include <vector>

namespace {

void push_key(int type, int sym, int unicode)
{
	SDL_Event e = {};
	e.type = (Uint8)type;
	// SDL_Event is a union, so this is the same byte as e.type.
	e.key.type = (Uint8)type;
	e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	e.key.keysym.sym = (SDLKey)sym;
	e.key.keysym.unicode = (Uint16)unicode;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void push_button(int type, int button)
{
	SDL_Event e = {};
	e.type = (Uint8)type;
	e.button.type = (Uint8)type;
	e.button.button = (Uint8)button;
	e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
}

/* one frame: events read, handed over, cleared by the main loop */
std::vector<INPUT_EVENT> frame()
{
	inp_update();
	std::vector<INPUT_EVENT> events;
	for(int i = 0; i < inp_num_events(); i++)
		events.push_back(inp_get_event(i));
	// Only the queue is emptied here. Without it, events from this frame would turn up again in
	// the next one.
	inp_clear_events();
	return events;
}

class Input : public ::testing::Test
{
protected:
	void SetUp() override
	{
		REQUIRE_XVFB();
		client_test_setup(client_test_name().c_str());
		blocks_before = mem_stats()->blocks_in_use;
		ASSERT_EQ(gfx_init(), 0);
		// Clearing the key states and dropping one frame gives the tests an empty queue and no
		// held keys to start from.
		inp_clear_key_states();
		frame(); /* whatever the window system sent on opening */
	}
	int blocks_before = 0;
	void TearDown() override
	{
		gfx_shutdown();
		EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before) << "engine allocations left behind";
	}
};

} // namespace

TEST_F(Input, TypedKeysGiveACharacterEventBeforeThePress)
{
	push_key(SDL_KEYDOWN, SDLK_a, 'a');
	push_key(SDL_KEYDOWN, SDLK_LSHIFT, 0);
	std::vector<INPUT_EVENT> events = frame();
	// Each key press gives two entries, a character event with key 0 and then a press with ch 0,
	// so two keys make four.
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].flags, 0);
	EXPECT_EQ(events[0].ch, 'a');
	EXPECT_EQ(events[0].key, 0);
	EXPECT_EQ(events[1].flags, INPFLAG_PRESS);
	EXPECT_EQ(events[1].key, 97);
	EXPECT_EQ(events[1].ch, 0);
	/* shift types nothing: still a character event, with 0 */
	EXPECT_EQ(events[2].flags, 0);
	EXPECT_EQ(events[2].ch, 0);
	EXPECT_EQ(events[3].key, 304);
	EXPECT_EQ(inp_key_presses(97), 1);
	EXPECT_TRUE(inp_key_pressed(97));
	EXPECT_TRUE(inp_key_down(97));
	// inp_key_was_pressed looks at the frame before: false in the frame of the press, true in the
	// frame of the release below.
	EXPECT_FALSE(inp_key_was_pressed(97));

	push_key(SDL_KEYUP, SDLK_a, 0);
	events = frame();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].flags, INPFLAG_RELEASE);
	EXPECT_EQ(events[0].key, 97);
	EXPECT_EQ(inp_key_releases(97), 1);
	EXPECT_EQ(inp_key_presses(97), 0);
	EXPECT_TRUE(inp_key_was_pressed(97));

	// The queue is empty after frame(), so index 0 is already out of range; it gives a zeroed
	// event, as -1 does.
	EXPECT_EQ(inp_get_event(0).key, 0);
	EXPECT_EQ(inp_get_event(-1).flags, 0);
}

TEST_F(Input, MouseButtonsAndTheWheel)
{
	push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP);
	push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELUP);
	// SDL numbers the middle button 2 and the right one 3, while the engine's KEY_MOUSE_2 is SDL's
	// button 3.
	push_button(SDL_MOUSEBUTTONDOWN, 3);
	push_button(SDL_MOUSEBUTTONDOWN, 8);
	push_button(SDL_MOUSEBUTTONDOWN, 9); /* no key of its own */
	std::vector<INPUT_EVENT> events = frame();
	// Five events went in and button 9 left nothing. Mouse buttons give no character events,
	// unlike keys.
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].key, KEY_MOUSE_WHEEL_UP);
	EXPECT_EQ(events[0].flags, INPFLAG_PRESS);
	EXPECT_EQ(events[1].key, KEY_MOUSE_WHEEL_UP);
	EXPECT_EQ(events[1].flags, INPFLAG_RELEASE);
	EXPECT_EQ(events[2].key, KEY_MOUSE_2);
	EXPECT_EQ(events[3].key, KEY_MOUSE_8);
	EXPECT_EQ(inp_key_presses(KEY_MOUSE_WHEEL_UP), 1);
	EXPECT_EQ(inp_key_releases(KEY_MOUSE_WHEEL_UP), 1);
}

TEST_F(Input, QueueHoldsThirtyTwoEventsButCountsThemAll)
{
	// 20 presses with two entries each and 20 releases make 60 entries, more than the queue holds.
	// The counts must still reach 20 each, so they cannot depend on a free place in the queue.
	for(int i = 0; i < 40; i++)
		push_key(i % 2 ? SDL_KEYUP : SDL_KEYDOWN, SDLK_F1, 0);
	std::vector<INPUT_EVENT> events = frame();
	EXPECT_EQ(events.size(), (size_t)INPUT_MAX_EVENTS);
	EXPECT_EQ(inp_key_presses(SDLK_F1), 20);
	EXPECT_EQ(inp_key_releases(SDLK_F1), 20);
}

TEST_F(Input, CodesOutsideTheKeyRangeAreIgnored)
{
	push_key(SDL_KEYDOWN, 400, 0);
	std::vector<INPUT_EVENT> events = frame();
	ASSERT_EQ(events.size(), 1u); /* the character event only */
	EXPECT_EQ(events[0].flags, 0);
	// KEY_LAST itself is already outside the range. These queries must give 0 instead of reading
	// past the state tables.
	for(int key : {-1, (int)KEY_LAST, 400, 1023, 1024, 1 << 30})
	{
		EXPECT_EQ(inp_key_pressed(key), 0);
		EXPECT_EQ(inp_key_was_pressed(key), 0);
		EXPECT_EQ(inp_key_presses(key), 0);
		EXPECT_EQ(inp_key_releases(key), 0);
	}
}

TEST_F(Input, DoubleClickNeedsTwoReleasesWithinAQuarterSecond)
{
	push_button(SDL_MOUSEBUTTONDOWN, 1);
	push_button(SDL_MOUSEBUTTONUP, 1);
	frame();
	EXPECT_EQ(inp_mouse_doubleclick(), 0);
	thread_sleep(30);
	push_button(SDL_MOUSEBUTTONDOWN, 1);
	push_button(SDL_MOUSEBUTTONUP, 1);
	frame();
	EXPECT_EQ(inp_mouse_doubleclick(), 1);
	thread_sleep(300);
	// A release alone is enough to count as a click, but this one comes 300 ms after the last,
	// beyond the 250 ms limit.
	push_button(SDL_MOUSEBUTTONUP, 1);
	frame();
	EXPECT_EQ(inp_mouse_doubleclick(), 0);
}

TEST_F(Input, RelativeMotionIsScaledAndTruncated)
{
	int x, y;
	inp_mouse_mode_absolute();
	inp_mouse_relative(&x, &y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);

	config.inp_mousesens = 150;
	inp_mouse_mode_relative();
	struct CASE
	{
		// At sensitivity 150 the motion is multiplied by 1.5 and cut towards zero: 3 gives 4.5 and
		// then 4, -3 gives -4, and 1 gives 1. Rounding down would turn -4.5 into -5.
		int dx, dy, want_x, want_y;
	} cases[] = {{3, -3, 4, -4}, {-3, 3, -4, 4}, {10, 1, 15, 1}, {0, 0, 0, 0}};
	for(const CASE &c : cases)
	{
		// The offsets are taken from (400,300), the middle of the window, where the pointer must
		// be again when each case begins.
		SDL_WarpMouse((Uint16)(400 + c.dx), (Uint16)(300 + c.dy));
		frame();
		inp_mouse_relative(&x, &y);
		EXPECT_EQ(x, c.want_x) << c.dx;
		EXPECT_EQ(y, c.want_y) << c.dy;
		// Takes in the motion caused by moving the pointer back, so it is not counted in the next
		// case.
		frame();
	}
}

/* Keys pressed and released through the window system, as a player types:
   presses counted over frames of the given length for ms */
static int presses_over(int key, int frame_ms, int ms)
{
	int presses = 0;
	// Converts milliseconds to timer ticks. The time is checked before each frame, so the last one
	// may run past the end.
	int64_t end = time_get() + time_freq() * ms / 1000;
	while(time_get() < end)
	{
		frame();
		presses += inp_key_presses(key);
		thread_sleep(frame_ms);
	}
	return presses;
}

TEST_F(Input, HeldKeyRepeatsUntilReleased)
{
	REQUIRE_XDOTOOL();
	ASSERT_TRUE(xdo("mousemove 20 20"));
	frame();
	ASSERT_TRUE(xdo("keydown F6"));
	// The first 400 ms end before the 500 ms repeat delay, so only the real press counts. The next
	// 600 ms reach to about 1000 ms, which leaves room for some 500 / 30 = 16 repeats.
	int first = presses_over(SDLK_F6, 10, 400);
	int repeated = presses_over(SDLK_F6, 10, 600);
	ASSERT_TRUE(xdo("keyup F6"));
	// Gives the release time to arrive, and the frame after it takes it in before counting starts
	// again.
	thread_sleep(50);
	frame();
	int after = presses_over(SDLK_F6, 10, 300);
	EXPECT_EQ(first, 1) << "repeats before the delay";
	/* one every 30 ms from the 500th: a loaded machine loses some frames */
	EXPECT_GE(repeated, 4);
	EXPECT_LE(repeated, 24);
	EXPECT_EQ(after, 0) << "repeats after the release";
}

TEST_F(Input, KeyPressedAndReleasedWithinASlowFrameDoesNotRepeat)
{
	REQUIRE_XDOTOOL();
	ASSERT_TRUE(xdo("mousemove 20 20"));
	frame();
	ASSERT_TRUE(xdo("key F6"));
	// Longer than the repeat delay, so the press and the release are both waiting when the next
	// update runs, and the key must not be taken as held.
	thread_sleep(700);
	frame();
	EXPECT_EQ(inp_key_presses(SDLK_F6), 1);
	EXPECT_EQ(inp_key_releases(SDLK_F6), 1);
	// Frames of 700 ms are also longer than the delay, so a key wrongly kept as held would repeat
	// in them.
	EXPECT_EQ(presses_over(SDLK_F6, 700, 2100), 0) << "the released key went on repeating";
}
