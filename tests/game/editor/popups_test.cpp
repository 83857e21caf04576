/* The popup stack and the rules that keep the map whole: at most eight
 * popups, the ninth refused; popups whose selection went away close; the
 * game layer stays in the game group; the editor's shortcut keys are left
 * alone while an edit box has the keyboard or the file dialog is open. */
#include "editor_ui.h"

namespace {

int stay_open(RECT) { return 0; }

void draw_popups() { ui_do_popup_menu(); }

/* the first row of a 120 by 150 popup opened at (100, 100): its "<" and
   ">" buttons */
const float ROW0_Y = 111.5f, ROW0_DEC_X = 165, ROW0_INC_X = 210;

/* a two-tile brush, 1 then 2 */
LAYER_TILES *tile_brush()
{
	LAYER_TILES *b = new LAYER_TILES(2, 1);
	b->tiles[0].index = 1;
	b->tiles[1].index = 2;
	brush.add_layer(b);
	return b;
}

} // namespace

TEST_F(EditorUi, EightPopupsOpenTheNinthIsRefused)
{
	static int ids[9];
	for(int i = 0; i < 8; i++)
		EXPECT_TRUE(ui_invoke_popup_menu(&ids[i], 0, 10.0f * i, 10, 100, 100, stay_open));
	EXPECT_FALSE(ui_invoke_popup_menu(&ids[8], 0, 200, 10, 100, 100, stay_open));
	EXPECT_EQ(ui_num_popups(), 8);
	EXPECT_EQ(count_logged("too many popups"), 1);
	frame(500, 500, 0, draw_popups);
	EXPECT_EQ(ui_num_popups(), 8);

	/* a click outside closes the top one and nothing more */
	click(700, 500, LEFT, draw_popups);
	EXPECT_EQ(ui_num_popups(), 7);
}

TEST_F(EditorUi, PopupsWhoseSelectionWentAwayClose)
{
	MAP &map = editor.map;
	LAYERGROUP *group = map.new_group();
	LAYER_QUADS *quads = new LAYER_QUADS;
	group->add_layer(quads);
	quads->new_quad();
	EDITOR_IMAGE *img = new EDITOR_IMAGE;
	str_copy(img->name, "stones", sizeof(img->name));
	map.images.add(img);
	editor.selected_group = 1;
	editor.selected_layer = 0;
	editor.selected_quad = 0;
	editor.selected_point_mask = 1;
	editor.selected_image = 0;
	static int quad_id, point_id, image_id;
	ui_invoke_popup_menu(&quad_id, 0, 100, 100, 120, 150, popup_quad);
	ui_invoke_popup_menu(&point_id, 0, 300, 100, 120, 150, popup_point);
	ui_invoke_popup_menu(&image_id, 0, 500, 100, 120, 80, popup_image);
	frame(700, 500, 0, draw_popups);
	EXPECT_EQ(ui_num_popups(), 3) << "open while there is something to act on";

	/* a map opened by a keyboard shortcut meanwhile; a popup that closes
	   takes the top of the stack, so the lowest goes a frame later */
	editor.reset(true);
	frame(700, 500, 0, draw_popups);
	frame(700, 500, 0, draw_popups);
	EXPECT_EQ(ui_num_popups(), 0);
}

TEST_F(EditorUi, TheGameLayerStaysInTheGameGroup)
{
	MAP &map = editor.map;
	LAYERGROUP *other = map.new_group();
	LAYER_TILES *tiles = new LAYER_TILES(10, 10);
	other->add_layer(tiles);
	static int layer_popup_id;

	/* the game layer's sheet starts at "Order": its steps go nowhere */
	editor.selected_group = 0;
	editor.selected_layer = 0;
	ui_invoke_popup_menu(&layer_popup_id, 0, 100, 100, 120, 150, popup_layer);
	click(ROW0_INC_X, ROW0_Y, LEFT, draw_popups);
	click(ROW0_DEC_X, ROW0_Y, LEFT, draw_popups);
	click(ROW0_INC_X, ROW0_Y, LEFT, draw_popups, {SDLK_LSHIFT});
	EXPECT_EQ(map.game_group->layers.len(), 1);
	EXPECT_EQ(map.game_group->layers[0], (LAYER *)map.game_layer);
	EXPECT_EQ(other->layers.len(), 1);
	EXPECT_EQ(editor.selected_group, 0);
	ui_close_popups();

	/* another layer's first row is "Group": the same click moves it */
	editor.selected_group = 1;
	editor.selected_layer = 0;
	ui_invoke_popup_menu(&layer_popup_id, 0, 100, 100, 120, 150, popup_layer);
	click(ROW0_DEC_X, ROW0_Y, LEFT, draw_popups);
	ASSERT_EQ(map.game_group->layers.len(), 2);
	EXPECT_EQ(map.game_group->layers[1], (LAYER *)tiles);
	EXPECT_EQ(editor.selected_group, 0);
	EXPECT_EQ(editor.selected_layer, 1);
	EXPECT_EQ(other->layers.len(), 0);
}

TEST_F(EditorUi, ShortcutsWaitWhileAnEditBoxHasTheKeysOrTheFileDialogIsOpen)
{
	LAYER_TILES *b = tile_brush();
	editor.map.new_envelope(4);
	editor.envelope_panel_size = 1;
	auto flipped = [&] { return b->tiles[0].index == 2; };
	auto press = [&](int sym, int ch) {
		push_sdl_key(SDL_KEYDOWN, sym, ch);
		editor_frame(700, 100);
		push_sdl_key(SDL_KEYUP, sym);
		editor_frame(700, 100);
	};

	/* the envelope's name box: below the 16-unit menu bar, beside the
	   80-unit tool box, the 125-unit panel at the bottom over the 16-unit
	   status bar; its tool row's navigator, gap and label come first */
	const float NAME_X = 230, NAME_Y = 600 - 16 - 125 + 2 + 2 + 5;
	editor_frame(NAME_X, NAME_Y);
	SDL_Event down = {};
	down.type = SDL_MOUSEBUTTONDOWN;
	down.button.type = SDL_MOUSEBUTTONDOWN;
	down.button.button = 1;
	down.button.state = SDL_PRESSED;
	SDL_PushEvent(&down);
	editor_frame(NAME_X, NAME_Y);
	editor_frame(NAME_X, NAME_Y);
	ASSERT_TRUE(editor_edit_box_focused()) << "the click did not reach the name box";
	press(SDLK_n, 'n');
	EXPECT_FALSE(flipped()) << "typed into the name, not a shortcut";
	EXPECT_STREQ(editor.map.envelopes[0]->name, "n");
	press(SDLK_TAB, '\t');
	EXPECT_TRUE(editor.gui_visible);
	press(SDLK_RETURN, '\r');
	EXPECT_FALSE(editor_edit_box_focused());
	press(SDLK_n, 'n');
	EXPECT_TRUE(flipped()) << "with the name box left, n flips the brush";

	push_sdl_key(SDL_KEYDOWN, SDLK_LCTRL);
	press(SDLK_s, 's');
	ASSERT_EQ(editor.file_dialog_open, 1) << "ctrl+s opens the save dialog";
	press(SDLK_n, 'n');
	EXPECT_TRUE(flipped()) << "the file dialog takes the keys";
	EXPECT_STREQ(file_dialog_filename, "n");
	press(SDLK_ESCAPE, 27);
	EXPECT_EQ(editor.file_dialog_open, 0);
	press(SDLK_n, 'n');
	EXPECT_FALSE(flipped()) << "flipped back once the dialog is closed";
}
