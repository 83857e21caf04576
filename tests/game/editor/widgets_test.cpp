/* The editor's own widgets: the value selector's accumulated motion (shift
 * twenty times finer), a disabled button that never clicks, and the file
 * dialog's row count and full name box. */
#include "editor_ui.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

const RECT SELECTOR = {100, 100, 60, 12};

} // namespace

TEST_F(EditorUi, ValueSelectorStepsByItsScaleAndKeepsTheRest)
{
	static int id;
	int value = 50;
	// Each frame feeds the returned value back in, so changes add up over the frames of a drag.
	auto draw = [&] { value = ui_do_value_selector(&id, &SELECTOR, "", value, 0, 100, 2.0f); };
	frame(110, 105, 0, draw);
	frame(110, 105, LEFT, draw);
	EXPECT_TRUE(editor.mouse_locked) << "the pointer stays while dragging";
	// 25 units at 2.0 a step make 12 steps, 50 to 62, and leave 1.0 in the accumulator.
	frame(110, 105, LEFT, draw, 25, 0);
	EXPECT_EQ(value, 62);
	EXPECT_FLOAT_EQ(value_selector_accum, 1.0f);
	frame(110, 105, 0, draw);
	EXPECT_FALSE(editor.mouse_locked);

	/* with shift 40 units make 2.0, which does not exceed the scale */
	const std::vector<int> shift = {SDLK_LSHIFT};
	// A new press starts from an empty accumulator: with the 1.0 left over, the 40 units below
	// would already step.
	frame(110, 105, 0, draw, 0, 0, shift);
	frame(110, 105, LEFT, draw, 0, 0, shift);
	frame(110, 105, LEFT, draw, 40, 0, shift);
	EXPECT_EQ(value, 62);
	// One more unit makes 41 / 20 = 2.05, just over the scale, hence a single step.
	frame(110, 105, LEFT, draw, 1, 0, shift);
	EXPECT_EQ(value, 63);
	/* and the range holds */
	frame(110, 105, LEFT, draw, -1000, 0);
	EXPECT_EQ(value, 0);
	frame(110, 105, 0, draw);
}

TEST_F(EditorUi, DisabledButtonNeverClicks)
{
	static int id;
	const RECT r = {10, 10, 40, 12};
	int clicks = 0;
	// The two clicks differ only in the argument after the label, -1 here and 0 below. The sum
	// runs over every frame of a click, so a total of 1 also shows that the button reports it
	// once.
	click(20, 15, LEFT, [&] { clicks += do_editor_button(&id, "Add Quad", -1, &r, draw_editor_button, 0, ""); });
	EXPECT_EQ(clicks, 0);
	click(20, 15, LEFT, [&] { clicks += do_editor_button(&id, "Add Quad", 0, &r, draw_editor_button, 0, ""); });
	EXPECT_EQ(clicks, 1);
}

TEST_F(EditorUi, FileDialogCountsRowsAndAFullNameTakesNoMore)
{
	mkdir(save_path("maps").c_str(), 0755);
	mkdir(save_path("small").c_str(), 0755);
	// The maps folder gets four files, but .hidden must not become a row: counted, it would raise
	// the largest index to 3.
	for(const char *name : {"maps/one.map", "maps/two.map", "maps/three.map", "maps/.hidden", "small/only.map"})
	{
		FILE *f = fopen(save_path(name).c_str(), "wb");
		ASSERT_NE(f, nullptr) << name;
		fclose(f);
	}
	// files_num outlives a single dialog and may already be larger from earlier use, so the
	// expectations take the maximum.
	int before = files_num;
	invoke_file_dialog(LISTDIRTYPE_SAVE, "Open Map", "Open", "maps/", "", callback_open_map);
	frame(400, 300, 0, render_file_dialog);
	EXPECT_EQ(files_num, std::max(before, 2)) << "three rows: the largest index reached is 2";
	invoke_file_dialog(LISTDIRTYPE_SAVE, "Open Map", "Open", "small/", "", callback_open_map);
	frame(400, 300, 0, render_file_dialog);
	EXPECT_EQ(files_num, std::max(before, 2)) << "a shorter folder keeps the scroll range";

	std::string full(511, 'a');
	invoke_file_dialog(LISTDIRTYPE_SAVE, "Save Map", "Save", "maps/", full.c_str(), callback_save_map);
	frame(400, 300, 0, render_file_dialog);
	push_sdl_key(SDL_KEYDOWN, SDLK_b, 'b');
	frame(400, 300, 0, render_file_dialog);
	EXPECT_EQ(str_length(file_dialog_filename), 511);
	EXPECT_EQ(editor.file_dialog_open, 1);
	// The dialog flag is shared editor state, cleared here so that the dialog does not stay open
	// after the test.
	editor.file_dialog_open = 0;
}
