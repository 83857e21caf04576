/* The menus' widgets driven frame by frame with synthetic mouse states and
 * input events, without a window: the key reader and its binder, the edit
 * box's limits, the list box's reach, the scroll bar's clamp, the colour
 * conversion and the menus' own input handling. */
#include <game/client/components/menus.h>

#include <engine/client/client_test_env.h>
#include <engine/client/graphics.h>
#include <engine/config.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class MenusWidgets : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(client_test_windowless_init(), 0);
		ui_reset();
		MENUS::binder.take_key = false;
		MENUS::binder.got_key = false;
		MENUS::num_inputevents = 0;
	}
	void TearDown() override { client_test_windowless_shutdown(); }

	static INPUT_EVENT press(int key) { return INPUT_EVENT{INPFLAG_PRESS, 0, key}; }
	static INPUT_EVENT ch(char c) { return INPUT_EVENT{0, c, 0}; }
	/* the events the menus collected for this frame's edit boxes */
	static void events(std::initializer_list<INPUT_EVENT> list)
	{
		MENUS::num_inputevents = 0;
		for(INPUT_EVENT e : list)
			MENUS::inputevents[MENUS::num_inputevents++] = e;
	}
};

} // namespace

/* The key reader remembers which reader it last grabbed for until that
   one sees the mouse let go, so both tests draw the same one, as the
   menus draw every reader every frame. */
static int reader_id;

TEST_F(MenusWidgets, KeyReaderWaitsThroughEscapeAndTakesTheNextKey)
{
	int &id = reader_id;
	RECT r = {0, 0, 100, 20};
	auto frame = [&](int buttons, int key) {
		ui_update(10, 10, 0, 0, buttons);
		return MENUS::ui_do_key_reader(&id, &r, key);
	};
	frame(0, 32);
	frame(0, 32);
	frame(1, 32); /* the click starts the capture */
	EXPECT_TRUE(MENUS::binder.take_key);
	EXPECT_EQ(ui_active_item(), &id);
	frame(0, 32);

	EXPECT_TRUE(MENUS::binder.on_input(press(27)));
	EXPECT_TRUE(MENUS::binder.take_key) << "Escape is swallowed, the reader keeps waiting";
	EXPECT_TRUE(MENUS::binder.on_input(INPUT_EVENT{INPFLAG_RELEASE, 0, 102}));
	EXPECT_TRUE(MENUS::binder.take_key) << "a release is no key";
	EXPECT_EQ(frame(0, 32), 32);

	EXPECT_TRUE(MENUS::binder.on_input(press(102)));
	EXPECT_FALSE(MENUS::binder.take_key);
	EXPECT_FALSE(MENUS::binder.on_input(press(103))) << "once the key arrived, input flows again";
	EXPECT_EQ(frame(0, 32), 102);
	EXPECT_EQ(ui_active_item(), nullptr);
	EXPECT_FALSE(MENUS::binder.got_key);
}

TEST_F(MenusWidgets, KeyBoundByAMouseClickDoesNotRestartWhileHeld)
{
	int &id = reader_id;
	RECT r = {0, 0, 100, 20};
	auto frame = [&](int buttons) {
		ui_update(10, 10, 0, 0, buttons);
		return MENUS::ui_do_key_reader(&id, &r, 0);
	};
	frame(0);
	frame(0);
	frame(1);
	frame(0);
	ASSERT_TRUE(MENUS::binder.take_key);
	/* the left button itself is the key being bound, and stays held */
	MENUS::binder.on_input(press(KEY_MOUSE_1));
	EXPECT_EQ(frame(1), KEY_MOUSE_1);
	for(int i = 0; i < 3; i++)
		frame(1);
	EXPECT_FALSE(MENUS::binder.take_key) << "the held button must not start a new capture";
	/* let go, press again: a new capture */
	frame(0);
	frame(1);
	EXPECT_TRUE(MENUS::binder.take_key);
}

TEST_F(MenusWidgets, EditBoxTakesSizeLessOneAndGivesTheKeyboardBackOnEnter)
{
	static char text[16];
	text[0] = 0;
	RECT r = {0, 0, 200, 20};
	auto frame = [&](int buttons) {
		ui_update(300, 300, 0, 0, buttons); /* outside, so clicks do not move the cursor */
		return MENUS::ui_do_edit_box(text, &r, text, sizeof(text), 14);
	};
	/* a click gives it the keyboard */
	ui_update(10, 10, 0, 0, 0);
	MENUS::ui_do_edit_box(text, &r, text, sizeof(text), 14);
	ui_update(10, 10, 0, 0, 0);
	MENUS::ui_do_edit_box(text, &r, text, sizeof(text), 14);
	ui_update(10, 10, 0, 0, 1);
	MENUS::ui_do_edit_box(text, &r, text, sizeof(text), 14);
	ASSERT_EQ(ui_last_active_item(), text);

	for(char c : std::string("twenty characters!!!"))
	{
		events({ch(c)});
		frame(0);
	}
	EXPECT_STREQ(text, "twenty characte");

	events({press(8), press(276), ch('\x01'), press(127)});
	EXPECT_EQ(frame(0), 1);
	EXPECT_STREQ(text, "twenty charac");

	events({press(13), ch('x')});
	frame(0);
	EXPECT_EQ(ui_last_active_item(), nullptr);
	events({ch('y')});
	EXPECT_EQ(frame(0), 0) << "without the keyboard nothing is typed";
	EXPECT_STREQ(text, "twenty characx");
}

TEST_F(MenusWidgets, HiddenEditBoxKeepsTheRealText)
{
	static char secret[32] = "";
	RECT r = {0, 0, 200, 20};
	ui_set_active_item(secret);
	events({ch('p'), ch('w')});
	ui_update(300, 300, 0, 0, 0);
	EXPECT_EQ(MENUS::ui_do_edit_box(secret, &r, secret, sizeof(secret), 14, true), 1);
	EXPECT_STREQ(secret, "pw");
}

TEST_F(MenusWidgets, ListBoxReachesItsLastRow)
{
	static int list_id;
	static int rows[100];
	RECT r = {0, 0, 300, 200};
	/* 100 rows of 20 in a list of 166: far more than two views */
	auto frame = [&](float scroll_mouse_y, int buttons, int *last_visible) {
		ui_update(292, scroll_mouse_y, 0, 0, buttons);
		MENUS::ui_do_listbox_start(&list_id, &r, 20, "Rows", 100, 0);
		*last_visible = -1;
		for(int i = 0; i < 100; i++)
			if(MENUS::ui_do_listbox_nextitem(&rows[i]).visible)
				*last_visible = i;
		return MENUS::ui_do_listbox_end();
	};
	int last;
	frame(30, 0, &last);
	EXPECT_LT(last, 20);
	/* drag the knob from the top to far past the bottom */
	frame(30, 0, &last);
	frame(30, 1, &last);
	frame(1000, 1, &last);
	frame(1000, 1, &last);
	EXPECT_EQ(last, 99);
	frame(1000, 0, &last);
}

TEST_F(MenusWidgets, ScrollBarHoldsItsEnds)
{
	static int id;
	RECT r = {0, 0, 15, 200};
	float v = 0;
	auto frame = [&](float y, int buttons) {
		ui_update(7, y, 0, 0, buttons);
		v = MENUS::ui_do_scrollbar_v(&id, &r, v);
	};
	frame(10, 0);
	frame(10, 0);
	frame(10, 1);
	frame(110, 1);
	EXPECT_NEAR(v, 100 / 167.0f, 1e-4);
	frame(5000, 1);
	EXPECT_FLOAT_EQ(v, 1);
	frame(-5000, 1);
	EXPECT_FLOAT_EQ(v, 0);
	frame(-5000, 0);
	EXPECT_EQ(ui_active_item(), nullptr);

	RECT h = {0, 0, 200, 15};
	ui_update(10, 7, 0, 0, 0);
	EXPECT_FLOAT_EQ(MENUS::ui_do_scrollbar_h(&id, &h, 2.0f), 2.0f) << "a value is drawn as given until dragged";
}

TEST_F(MenusWidgets, HslToRgb)
{
	struct
	{
		vec3 hsl, rgb;
	} cases[] = {
		{vec3(0, 1, 0.5f), vec3(1, 0, 0)},
		{vec3(1 / 3.0f, 1, 0.5f), vec3(0, 1, 0)},
		{vec3(2 / 3.0f, 1, 0.5f), vec3(0, 0, 1)},
		{vec3(0.5f, 0, 0.3f), vec3(0.3f, 0.3f, 0.3f)},
		{vec3(0, 1, 0.75f), vec3(1, 0.5f, 0.5f)},
	};
	for(auto &c : cases)
	{
		vec3 got = MENUS::hsl_to_rgb(c.hsl);
		EXPECT_NEAR(got.r, c.rgb.r, 1e-5);
		EXPECT_NEAR(got.g, c.rgb.g, 1e-5);
		EXPECT_NEAR(got.b, c.rgb.b, 1e-5);
	}
}

TEST_F(MenusWidgets, MenusTakeAllInputWhileOpenAndAtMost32Events)
{
	MENUS menus;
	EXPECT_TRUE(menus.is_active());
	for(int i = 0; i < 40; i++)
		EXPECT_TRUE(menus.on_input(ch('a')));
	EXPECT_EQ(MENUS::num_inputevents, 32);
	EXPECT_TRUE(menus.on_input(press(13)));
	EXPECT_TRUE(menus.enter_pressed);

	EXPECT_TRUE(menus.on_input(press(27)));
	EXPECT_FALSE(menus.is_active());
	EXPECT_FALSE(menus.on_input(ch('a'))) << "closed, the game gets the input";
	EXPECT_FALSE(menus.on_mousemove(5, 5));
	EXPECT_TRUE(menus.on_input(press(27)));
	EXPECT_TRUE(menus.is_active());
	EXPECT_TRUE(menus.on_mousemove(-50, 9000));
	EXPECT_FLOAT_EQ(menus.mouse_pos.x, 0);
	EXPECT_FLOAT_EQ(menus.mouse_pos.y, (float)gfx_screenheight());
}
