/*
 * Checks the editor's data model: the array under its lists, selection lookups, reordering and
 * deleting in the map, envelopes, and the opacity analysis of images. Much of it concerns indices,
 * which must be refused when out of range and renumbered when an item before them goes away. Tests
 * that use the global editor start with editor_test_setup(), which gives a map holding one game
 * group with one game layer.
 */
#include "editor_test.h"

#include <cmath>

TEST(EditorArray, GrowsByExactlyOneAndKeepsOrder)
{
	array<int> list;
	// size() is the capacity and len() the number of elements; a new list already has room for
	// one. add() returns the index of the new element.
	EXPECT_EQ(list.size(), 1);
	for(int n = 1; n <= 5; n++)
	{
		EXPECT_EQ(list.add(n * 10), n - 1);
		EXPECT_EQ(list.size(), n);
	}
	// Takes out 20 and closes the gap, leaving 10, 30, 40, 50.
	list.removebyindex(1);
	EXPECT_EQ(list.len(), 4);
	EXPECT_EQ(list[1], 30);
	EXPECT_EQ(list.find(50), 3);
	// remove() goes by value and returns whether it found one.
	EXPECT_EQ(list.remove(99), 0);
	EXPECT_EQ(list.remove(10), 1);
	EXPECT_EQ(list[0], 30);
	/* shrinking keeps the storage, growing past it reallocates */
	list.setsize(1);
	EXPECT_EQ(list.size(), 5);
	list.setsize(6);
	EXPECT_EQ(list.size(), 6);
	EXPECT_EQ(list[0], 30);
	/* adding an element of the list itself while it reallocates */
	array<int> self;
	self.add(7);
	// The capacity of 1 is used up, so this add reallocates while its argument may still refer to
	// the old storage. The value has to survive that.
	self.add(self[0]);
	EXPECT_EQ(self[1], 7);
}

TEST(EditorModel, DefaultMapAndSelectionOutOfRange)
{
	editor_test_setup();
	ASSERT_EQ(editor.map.groups.len(), 1);
	LAYERGROUP *game = editor.map.groups[0];
	EXPECT_STREQ(game->name, "Game");
	EXPECT_TRUE(game->game_group);
	ASSERT_EQ(game->layers.len(), 1);
	EXPECT_EQ(game->layers[0], editor.map.game_layer);
	EXPECT_EQ(editor.map.game_layer->width, 50);
	EXPECT_EQ(editor.map.game_layer->height, 50);
	EXPECT_EQ(editor.get_selected_layer(0), editor.map.game_layer);
	EXPECT_EQ(editor.get_selected_layer_type(0, LAYERTYPE_TILES), editor.map.game_layer);
	// The layer exists but has another type, which gives null just as a missing layer does.
	EXPECT_EQ(editor.get_selected_layer_type(0, LAYERTYPE_QUADS), nullptr);

	LAYER_QUADS *quads = new LAYER_QUADS;
	editor.map.new_group()->add_layer(quads);
	quads->new_quad();
	editor.selected_group = 1;
	editor.selected_quad = 0;
	EXPECT_NE(editor.get_selected_quad(), nullptr);
	// One below and one past the only quad.
	for(int quad : {-1, 1})
	{
		editor.selected_quad = quad;
		EXPECT_EQ(editor.get_selected_quad(), nullptr);
	}
	// Made valid again so that the nulls below come from the group index alone.
	editor.selected_quad = 0;
	for(int group : {-1, 2, 1000})
	{
		editor.selected_group = group;
		EXPECT_EQ(editor.get_selected_group(), nullptr);
		EXPECT_EQ(editor.get_selected_layer(0), nullptr);
		EXPECT_EQ(editor.get_selected_quad(), nullptr);
	}
	editor.selected_group = 1;
	editor.selected_layer = 1;
	EXPECT_EQ(editor.get_selected_layer(0), nullptr);

	editor.zoom_percent = 150;
	// Resetting replaces the map and the selection but keeps the view's zoom.
	editor.reset(true);
	EXPECT_EQ(editor.selected_group, 0);
	EXPECT_EQ(editor.selected_quad, -1);
	EXPECT_EQ(editor.zoom_percent, 150);
	EXPECT_EQ(editor.map.groups.len(), 1);
}

TEST(EditorModel, SwapsLeaveTheOrderForBadIndices)
{
	editor_test_setup();
	MAP &map = editor.map;
	LAYERGROUP *a = map.groups[0];
	LAYERGROUP *b = map.new_group();
	struct CASE
	{
		// The result is the index where the group ends up: the target after a swap, the starting
		// index after a refusal. A caller can therefore store it as the selection either way.
		int from, to, result;
		bool swapped;
	} cases[] = {{0, 1, 1, true}, {1, 0, 0, true}, {0, 0, 0, false}, {0, 2, 0, false}, {-1, 0, -1, false}, {1, 5, 1, false}};
	for(const CASE &c : cases)
	{
		EXPECT_EQ(map.swap_groups(c.from, c.to), c.result) << c.from << "->" << c.to;
		EXPECT_EQ(map.groups[0], c.swapped ? b : a) << c.from << "->" << c.to;
		// Undoes the swap so that each case starts with a in front.
		if(c.swapped)
			map.swap_groups(0, 1);
	}
	b->add_layer(new LAYER_QUADS);
	b->add_layer(new LAYER_TILES(3, 3));
	LAYER *first = b->layers[0];
	// Index 2 is one past the two layers, so the first stays at 0.
	EXPECT_EQ(b->swap_layers(0, 2), 0);
	EXPECT_EQ(b->swap_layers(0, 1), 1);
	EXPECT_EQ(b->layers[1], first);
	float w, h;
	b->get_size(&w, &h);
	// 3 tiles of 32 pixels; the quad layer without quads adds nothing.
	EXPECT_EQ(w, 96.0f);
	EXPECT_EQ(h, 96.0f);
}

TEST(EditorModel, DeletingTheGameGroupLeavesNoDanglingGameLayer)
{
	editor_test_setup();
	editor.map.new_group();
	// Past the end, so both groups stay.
	editor.map.delete_group(5);
	EXPECT_EQ(editor.map.groups.len(), 2);
	editor.map.delete_group(0);
	EXPECT_EQ(editor.map.groups.len(), 1);
	EXPECT_EQ(editor.map.game_layer, nullptr);
	EXPECT_EQ(editor.map.game_group, nullptr);
	/* saving such a map must not touch freed memory */
	EXPECT_EQ(editor.save("maps/nogame.map"), 1);
}

TEST(EditorModel, RemovingAnImageRenumbersLayers)
{
	editor_test_setup();
	MAP &map = editor.map;
	for(int i = 0; i < 4; i++)
		map.images.add(new EDITOR_IMAGE);
	LAYERGROUP *group = map.new_group();
	const int before[] = {-1, 0, 1, 2, 3};
	// Deleting image 2 leaves its users without an image and moves users of image 3 down to 2;
	// lower indices and -1 are unchanged.
	const int after[] = {-1, 0, 1, -1, 2};
	for(int image : before)
	{
		LAYER_TILES *tiles = new LAYER_TILES(2, 2);
		tiles->image = image;
		group->add_layer(tiles);
		LAYER_QUADS *quads = new LAYER_QUADS;
		quads->image = image;
		group->add_layer(quads);
	}
	map.delete_image(2);
	EXPECT_EQ(map.images.len(), 3);
	for(int i = 0; i < 5; i++)
	{
		// The layers were added in pairs, tiles at even positions and quads at odd ones.
		EXPECT_EQ(((LAYER_TILES *)group->layers[i * 2])->image, after[i]) << before[i];
		EXPECT_EQ(((LAYER_QUADS *)group->layers[i * 2 + 1])->image, after[i]) << before[i];
	}
}

TEST(EditorModel, EnvelopePointsAndRange)
{
	ENVELOPE empty(4);
	empty.resort();
	EXPECT_EQ(empty.end_time(), 0.0f);
	// With no points the range stays inverted, top far below bottom, so the first value seen would
	// replace both.
	EXPECT_EQ(empty.top, -1000000000.0f);
	EXPECT_EQ(empty.bottom, 1000000000.0f);

	ENVELOPE env(3);
	// Points are added out of time order and must come out sorted. Times are in milliseconds,
	// whereas end_time() is in seconds.
	env.add_point(1000, f2fx(2), 0, 0, f2fx(100)); /* channel 3 is not one of the 3 */
	env.add_point(0, f2fx(-1), f2fx(0.5f), 0, 0);
	env.add_point(1000, f2fx(4), 0, 0, 0);
	ASSERT_EQ(env.points.len(), 3);
	EXPECT_EQ(env.points[0].time, 0);
	EXPECT_EQ(env.points[0].curvetype, CURVETYPE_LINEAR);
	EXPECT_EQ(env.end_time(), 1.0f);
	EXPECT_EQ(env.top, 4.0f);
	EXPECT_EQ(env.bottom, -1.0f);
	// The argument is a mask of channels: 2 selects channel 1, whose highest value is 0.5. Channel
	// 2 holds only zeros.
	env.find_top_bottom(2);
	EXPECT_EQ(env.top, 0.5f);
	float out[4];
	EXPECT_EQ(env.eval(0.5f, out), 3);

	/* the quads' evaluator: an index past the envelopes gives zeros */
	editor_test_setup();
	ENVELOPE *e = editor.map.new_envelope(4);
	e->add_point(0, f2fx(3), f2fx(3), f2fx(3), f2fx(3));
	for(int index : {0, 1, -1})
	{
		// Filled with nines so that a zero shows the evaluator wrote it.
		float ch[4] = {9, 9, 9, 9};
		envelope_eval(0.0f, index, ch, &editor.map);
		EXPECT_EQ(ch[0], index == 0 ? 3.0f : 0.0f) << index;
	}
}

TEST(EditorModel, OpaqueCellsOfAnImage)
{
	struct CASE
	{
		int w, h;
		// The image is split into 16 by 16 cells, and one pixel of alpha 249 is enough to make its
		// cell not opaque.
		int opaque_cells; /* with cell 5 holding one pixel of alpha 249 */
	} cases[] = {
		{32, 32, 255},
		{256, 128, 0}, /* cells 16 by 8: no analysis */
		{8, 8, 256}, /* cells of no size: nothing tested, all opaque */
	};
	for(const CASE &c : cases)
	{
		EDITOR_IMAGE img;
		img.width = c.w;
		img.height = c.h;
		img.format = IMG_RGB;
		img.data = mem_alloc(c.w * c.h * 3, 1);
		memset(img.data, 200, c.w * c.h * 3);
		ASSERT_TRUE(img.widen_to_rgba());
		EXPECT_EQ(img.format, IMG_RGBA);
		unsigned char *px = (unsigned char *)img.data;
		int cw = c.w / 16;
		// Marks the first pixel in the bottom row of cell 5; for 32 by 32 that is column 10 of row
		// 1. With cells of no size the offset would be negative, before the buffer.
		if(cw > 0)
			px[((cw - 1) * c.w + 5 * cw) * 4 + 3] = 249;
		img.analyse_tileflags();
		int opaque = 0;
		for(unsigned char f : img.tileflags)
			opaque += f == TILEFLAG_OPAQUE;
		EXPECT_EQ(opaque, c.opaque_cells) << c.w << "x" << c.h;
		if(c.opaque_cells == 255)
		{
			// The count alone would also pass if the wrong cell had been marked.
			EXPECT_EQ(img.tileflags[5], 0);
		}
	}
}
