/* The immediate-mode UI's state machine and layout, and the line input,
 * driven frame by frame without a window. What widgets look like is in the
 * menus' tests. */
#include <game/client/lineinput.h>
#include <game/client/ui.h>

#include <engine/config.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The configuration and the UI's mouse, hot and active items are global, so each test starts by
// resetting both. Without that, a scale or a held button left by one test would change the next.
class Ui : public ::testing::Test
{
protected:
	void SetUp() override
	{
		config_set_table(CFGTABLE_CLIENT);
		config_reset();
		ui_reset();
	}

	/* one frame with the mouse at (x, y): the button's result */
	int frame(const void *id, const RECT &r, float x, float y, int buttons, int checked = 0)
	{
		// The update has to come before the button: it takes in the mouse and turns the item that
		// asked to be hot in the last frame into the hot one, which ui_do_button then works from.
		ui_update(x, y, x * 3, y * 3, buttons);
		return ui_do_button(id, "", checked, &r, nullptr, nullptr);
	}
};

void expect_rect(const RECT &got, RECT want, const char *what)
{
	EXPECT_FLOAT_EQ(got.x, want.x) << what;
	EXPECT_FLOAT_EQ(got.y, want.y) << what;
	EXPECT_FLOAT_EQ(got.w, want.w) << what;
	EXPECT_FLOAT_EQ(got.h, want.h) << what;
}

} // namespace

TEST_F(Ui, SplitsAndMarginsScaleTheirCut)
{
	const RECT src = {0, 0, 100, 50};
	struct CASE
	{
		const char *what;
		int scale;
		void (*split)(const RECT *, float, RECT *, RECT *);
		float cut;
		RECT first, second;
	} cases[] = {
		{"hsplit_t", 100, ui_hsplit_t, 10, {0, 0, 100, 10}, {0, 10, 100, 40}},
		{"hsplit_t at 50%", 50, ui_hsplit_t, 10, {0, 0, 100, 5}, {0, 5, 100, 45}},
		{"hsplit_b", 100, ui_hsplit_b, 10, {0, 0, 100, 40}, {0, 40, 100, 10}},
		{"vsplit_l", 100, ui_vsplit_l, 30, {0, 0, 30, 50}, {30, 0, 70, 50}},
		{"vsplit_r at 200%", 200, ui_vsplit_r, 10, {0, 0, 80, 50}, {80, 0, 20, 50}},
	};
	for(const CASE &c : cases)
	{
		// The scale is a percentage applied to the cut alone, not to the source. At 200 a cut of
		// 10 from the right takes 20, leaving 80 on the left; at 50 it takes 5.
		config.ui_scale = c.scale;
		RECT a, b;
		c.split(&src, c.cut, &a, &b);
		expect_rect(a, c.first, c.what);
		expect_rect(b, c.second, c.what);
	}

	config.ui_scale = 50;
	RECT m;
	// A margin of 10 at 50% takes 5 from each side, so 100 by 50 shrinks by 10 both ways to 90 by
	// 40.
	ui_margin(&src, 10, &m);
	expect_rect(m, {5, 5, 90, 40}, "margin");
	ui_vmargin(&src, 10, &m);
	expect_rect(m, {5, 0, 90, 50}, "vmargin");
	ui_hmargin(&src, 10, &m);
	expect_rect(m, {0, 5, 100, 40}, "hmargin");

	/* the middle split is never scaled */
	RECT odd = {0, 0, 101, 20}, l, r;
	// The scale is still 50 here, so halves of 50.5 show that it plays no part. The odd width
	// shows that the halves are not rounded to whole units.
	ui_vsplit_mid(&odd, &l, &r);
	expect_rect(l, {0, 0, 50.5f, 20}, "vsplit_mid left");
	expect_rect(r, {50.5f, 0, 50.5f, 20}, "vsplit_mid right");
}

TEST_F(Ui, SplitsMayWriteOverTheirSourceOrDropAnOutput)
{
	RECT r = {10, 20, 100, 50}, bottom;
	// The source is also the first output. The bottom needs the old height of 50 to get 50 - 10 =
	// 40; read after the top was written, the height would already be 10.
	ui_hsplit_t(&r, 10, &r, &bottom);
	expect_rect(r, {10, 20, 100, 10}, "top over source");
	expect_rect(bottom, {10, 30, 100, 40}, "bottom from the old source");

	r = {10, 20, 100, 50};
	// A null output is skipped, and the other is still worked out from the full source: x is 10 +
	// 30 and the width 100 - 30.
	ui_vsplit_l(&r, 30, nullptr, &r);
	expect_rect(r, {40, 20, 70, 50}, "right over source");
	ui_margin(&r, 5, &r);
	expect_rect(r, {45, 25, 60, 40}, "margin over source");
}

TEST_F(Ui, ScaleAndScreen)
{
	config.ui_scale = 150;
	EXPECT_FLOAT_EQ(ui_scale(), 1.5f);
	ui_set_scale(0.737f);
	// 0.737 is 73.7 percent, and the fraction is cut off, not rounded up to 74.
	EXPECT_EQ(config.ui_scale, 73);
	EXPECT_FLOAT_EQ(ui_screen()->h, 600);
}

TEST_F(Ui, MouseInsideIncludesTheEdges)
{
	RECT r = {10, 10, 20, 20};
	struct
	{
		float x, y;
		int inside;
	} cases[] = {{10, 10, 1}, {30, 30, 1}, {30, 20, 1}, {30.01f, 20, 0}, {9.99f, 20, 0}, {20, 30.5f, 0}};
	for(auto &c : cases)
	{
		ui_update(c.x, c.y, 0, 0, 0);
		EXPECT_EQ(ui_mouse_inside(&r), c.inside) << c.x << "," << c.y;
	}
}

TEST_F(Ui, MouseButtonsAndWorldPosition)
{
	ui_update(1, 2, 3, 4, 1);
	EXPECT_EQ(ui_mouse_button(0), 1);
	EXPECT_EQ(ui_mouse_button_clicked(0), 1);
	EXPECT_EQ(ui_mouse_button(1), 0);
	// The buttons are a bit mask, so 3 holds both. A click is a button that is down now and was up
	// in the update before: the left one was already down, so only the right one counts.
	ui_update(1, 2, 3, 4, 3);
	EXPECT_EQ(ui_mouse_button_clicked(0), 0);
	EXPECT_EQ(ui_mouse_button_clicked(1), 1);
	EXPECT_FLOAT_EQ(ui_mouse_world_x(), 3);
	EXPECT_FLOAT_EQ(ui_mouse_world_y(), 4);
}

TEST_F(Ui, ButtonBecomesHotAFrameLateAndClicksOnReleaseInside)
{
	// A widget is known by the address of its id; the value is never used here.
	static int id;
	RECT r = {0, 0, 50, 20};
	EXPECT_EQ(frame(&id, r, 10, 10, 0), 0);
	EXPECT_EQ(ui_hot_item(), nullptr); /* asked for, granted next frame */
	EXPECT_EQ(ui_next_hot_item(), &id);
	EXPECT_EQ(frame(&id, r, 10, 10, 0), 0);
	EXPECT_EQ(ui_hot_item(), &id);
	EXPECT_EQ(frame(&id, r, 10, 10, 1), 0);
	EXPECT_EQ(ui_active_item(), &id);
	EXPECT_EQ(frame(&id, r, 12, 10, 1), 0); /* held: nothing yet */
	// The click is reported on the release, as 1 for the left button. The mouse may move while
	// held, as long as it is inside at the end.
	EXPECT_EQ(frame(&id, r, 12, 10, 0), 1);
	EXPECT_EQ(ui_active_item(), nullptr);
	EXPECT_EQ(ui_last_active_item(), &id);
	ui_clear_last_active_item();
	EXPECT_EQ(ui_last_active_item(), nullptr);
}

// Each case is a list of frames, and only the result of the last one is compared. Most start with
// two idle frames inside, the first to ask for the hot state and the second to get it. The two
// cases that arrive with the button down differ in where it was pressed: at x 80, outside, it
// gives no click, while in the very frame that reaches x 10 it does.
TEST_F(Ui, ButtonPressAndReleaseCases)
{
	static int id;
	RECT r = {0, 0, 50, 20};
	struct STEP
	{
		float x;
		int buttons;
	};
	struct CASE
	{
		const char *what;
		int checked;
		std::vector<STEP> steps;
		int result; /* of the last step */
	} cases[] = {
		{"left click", 0, {{10, 0}, {10, 0}, {10, 1}, {10, 0}}, 1},
		{"right click", 0, {{10, 0}, {10, 0}, {10, 2}, {10, 0}}, 2},
		{"both held: the right wins", 0, {{10, 0}, {10, 0}, {10, 3}, {10, 0}}, 2},
		{"right still held after the left let go", 0, {{10, 0}, {10, 0}, {10, 3}, {10, 2}}, 0},
		{"pressed, dragged out, released", 0, {{10, 0}, {10, 0}, {10, 1}, {80, 1}, {80, 0}}, 0},
		{"pressed outside, dragged on, released", 0, {{80, 0}, {80, 1}, {10, 1}, {10, 1}, {10, 0}}, 0},
		{"pressed in the frame the mouse arrived", 0, {{80, 0}, {10, 1}, {10, 1}, {10, 0}}, 1},
		{"negative checked never clicks", -1, {{10, 0}, {10, 0}, {10, 1}, {10, 0}}, 0},
	};
	for(const CASE &c : cases)
	{
		// Clears the hot and active items the case before may have left, as all cases share one
		// id.
		ui_reset();
		int result = -1;
		for(const STEP &s : c.steps)
			result = frame(&id, r, s.x, 10, s.buttons, c.checked);
		EXPECT_EQ(result, c.result) << c.what;
		// One case ends with the right button still down, so its button is still active and is
		// left out of this check.
		if(c.steps.back().buttons == 0)
		{
			EXPECT_EQ(ui_active_item(), nullptr) << c.what;
		}
	}
}

TEST_F(Ui, ActiveItemStaysHotWhereverTheMouseGoes)
{
	static int a, b;
	RECT ra = {0, 0, 50, 20}, rb = {0, 30, 50, 20};
	// Both buttons run in every frame, as a widget can only claim the mouse while it is run. The
	// sum tells them apart: 10 is a left click on a, 1 a left click on b, 0 neither.
	auto both = [&](float y, int buttons) {
		ui_update(10, y, 0, 0, buttons);
		int ca = ui_do_button(&a, "", 0, &ra, nullptr, nullptr);
		int cb = ui_do_button(&b, "", 0, &rb, nullptr, nullptr);
		return ca * 10 + cb;
	};
	both(10, 0);
	both(10, 0);
	both(10, 1);
	EXPECT_EQ(ui_active_item(), &a);
	// Two frames, because a new hot item takes over a frame late; after one alone, b could not
	// have become hot yet anyway.
	both(40, 1);
	both(40, 1);
	EXPECT_EQ(ui_hot_item(), &a);
	/* the release over b clicks neither */
	EXPECT_EQ(both(40, 0), 0);
	/* b is hot from the next frame on */
	both(40, 0);
	EXPECT_EQ(ui_hot_item(), &b);
}

TEST(LineInput, TypesAndEditsAtTheCursor)
{
	auto ch = [](char c) { return INPUT_EVENT{0, c, 0}; };
	auto key = [](int k) { return INPUT_EVENT{INPFLAG_PRESS, 0, k}; };
	LINEINPUT in;
	for(char c : std::string("pelumbra"))
		in.process_input(ch(c));
	EXPECT_STREQ(in.get_string(), "pelumbra");
	// Each press moves the cursor one to the left, from 8 to 3, so the l goes in after "pel" and
	// the cursor ends at 4.
	for(int i = 0; i < 5; i++)
		in.process_input(key(276));
	in.process_input(ch('l'));
	EXPECT_STREQ(in.get_string(), "pellumbra");
	EXPECT_EQ(in.cursor_offset(), 4);

	in.process_input(key(278)); /* home */
	in.process_input(key(8)); /* nothing before the cursor */
	in.process_input(key(127));
	EXPECT_STREQ(in.get_string(), "ellumbra");
	in.process_input(key(279)); /* end */
	in.process_input(key(127)); /* nothing after it */
	in.process_input(key(275));
	EXPECT_EQ(in.cursor_offset(), 8);
	in.process_input(key(8));
	EXPECT_STREQ(in.get_string(), "ellumbr");
	/* releases and other keys edit nothing */
	in.process_input(INPUT_EVENT{INPFLAG_RELEASE, 0, 8});
	in.process_input(key(13));
	EXPECT_STREQ(in.get_string(), "ellumbr");

	/* control characters and 127 are refused, bytes from 128 taken */
	for(char c : {'\t', '\n', '\x1b', '\x7f'})
		in.process_input(ch(c));
	// Length and cursor count bytes: this two-byte UTF-8 character arrives as two events and
	// brings the length from 7 to 9.
	in.process_input(ch('\xc3'));
	in.process_input(ch('\xa9'));
	EXPECT_STREQ(in.get_string(), "ellumbr\xc3\xa9");
	EXPECT_EQ(in.get_length(), 9);

	in.clear();
	EXPECT_STREQ(in.get_string(), "");
	EXPECT_EQ(in.cursor_offset(), 0);
}

TEST(LineInput, HoldsAtMost255Characters)
{
	LINEINPUT in;
	std::string long_text(300, 'a');
	in.set(long_text.c_str());
	EXPECT_EQ(in.get_length(), 255);
	EXPECT_EQ(in.cursor_offset(), 255);
	in.process_input(INPUT_EVENT{0, 'b', 0});
	EXPECT_EQ(in.get_length(), 255);
	EXPECT_EQ(std::string(in.get_string()), std::string(255, 'a'));

	/* in the middle of a full line too */
	in.process_input(INPUT_EVENT{INPFLAG_PRESS, 0, 278});
	// A full line refuses the character even at its start; it does not push the last one out to
	// make room.
	in.process_input(INPUT_EVENT{0, 'b', 0});
	EXPECT_EQ(in.get_string()[0], 'a');

	in.set("ab");
	EXPECT_EQ(in.get_length(), 2);
	// The shorter text must end with its own terminator, or the rest of the 255 old characters
	// would show behind it.
	EXPECT_EQ(in.get_string()[2], 0);
}
