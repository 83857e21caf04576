/* The envelope editor as a mapper uses it: envelopes made with "Color+" and
 * "Pos.+", walked with the navigator, keys added with a right click in the
 * graph, dragged in value and (with shift) in time between their
 * neighbours, deleted with a right click, curve types switched and
 * channels hidden. */
#include "editor_ui.h"

#include <game/client/render.h>

namespace {

/* the panel across the bottom half of an 800 by 600 UI screen: the tool
   row at 302..313, the curve row at 317..328, then the colour bar (colour
   envelopes) and the graph */
const RECT PANEL = {0, 300, 800, 300};
const float TOOL_Y = 307, CURVE_Y = 322.5f;
const float COLOR_PLUS_X = 773, POS_PLUS_X = 718, PREV_X = 9.5f, NEXT_X = 54.5f;
/* a position envelope's graph */
const RECT GRAPH = {0, 330, 800, 270};

void draw_panel() { render_envelopeeditor(PANEL); }

/* where a key of a position envelope with top 1 and bottom 0 is drawn */
float key_x(int ms) { return GRAPH.x + GRAPH.w * ms / 1000.0f; }
float key_y(int value) { return GRAPH.y + GRAPH.h - GRAPH.h * fx2f(value); }

ENVELOPE *ramp()
{
	ENVELOPE *env = editor.map.new_envelope(3);
	env->add_point(0, 0, 0, 0, 0);
	env->add_point(500, 512, 0, 0, 0);
	env->add_point(1000, 1024, 0, 0, 0);
	editor.selected_envelope = editor.map.envelopes.len() - 1;
	return env;
}

} // namespace

TEST_F(EditorUi, NewEnvelopesStartAtFullColourOrInPlaceAndTheNavigatorStaysInRange)
{
	frame(400, 100, 0, draw_panel);
	EXPECT_EQ(editor.selected_envelope, -1) << "no envelopes: nothing selected";

	click(COLOR_PLUS_X, TOOL_Y, LEFT, draw_panel);
	click(POS_PLUS_X, TOOL_Y, LEFT, draw_panel);
	MAP &map = editor.map;
	ASSERT_EQ(map.envelopes.len(), 2);
	struct
	{
		int channels, value;
	} want[] = {{4, 1024}, {3, 0}};
	for(int e = 0; e < 2; e++)
	{
		ENVELOPE *env = map.envelopes[e];
		EXPECT_EQ(env->channels, want[e].channels);
		ASSERT_EQ(env->points.len(), 2);
		EXPECT_EQ(env->points[0].time, 0);
		EXPECT_EQ(env->points[1].time, 1000);
		for(int p = 0; p < 2; p++)
			for(int c = 0; c < 4; c++)
				EXPECT_EQ(env->points[p].values[c], want[e].value) << "envelope " << e << " point " << p;
	}
	EXPECT_EQ(editor.selected_envelope, 0) << "a new envelope is not selected by itself";

	/* a step past either end is taken back at the next frame */
	for(int i = 0; i < 3; i++)
		click(NEXT_X, TOOL_Y, LEFT, draw_panel);
	frame(400, 100, 0, draw_panel);
	EXPECT_EQ(editor.selected_envelope, 1);
	for(int i = 0; i < 3; i++)
		click(PREV_X, TOOL_Y, LEFT, draw_panel);
	frame(400, 100, 0, draw_panel);
	EXPECT_EQ(editor.selected_envelope, 0);
}

TEST_F(EditorUi, RightClickAddsAKeyHoldingTheCurvesValue)
{
	ENVELOPE *env = ramp();
	/* 200 of 800 units: a quarter of the one second shown */
	click(200, 400, RIGHT, draw_panel);
	ASSERT_EQ(env->points.len(), 4);
	EXPECT_EQ(env->points[1].time, 250);
	EXPECT_EQ(env->points[1].values[0], 256);
	EXPECT_EQ(env->points[1].curvetype, CURVETYPE_LINEAR);
	EXPECT_EQ(env->points[2].time, 500) << "kept sorted";
}

TEST_F(EditorUi, DraggingAKeyChangesItsValueAndWithShiftItsTimeBetweenItsNeighbours)
{
	ENVELOPE *env = ramp();
	float x = key_x(500), y = key_y(512);
	frame(x, y, 0, draw_panel);
	frame(x, y, LEFT, draw_panel);
	/* 27 units up of a 270-unit graph showing 0 to 1 */
	frame(x, y, LEFT, draw_panel, 0, -27);
	frame(x, y, 0, draw_panel);
	EXPECT_EQ(env->points[1].values[0], 512 + 102);
	EXPECT_EQ(env->points[1].time, 500) << "without shift the time stays";

	y = key_y(env->points[1].values[0]);
	const std::vector<int> shift = {SDLK_LSHIFT};
	frame(x, y, 0, draw_panel, 0, 0, shift);
	frame(x, y, LEFT, draw_panel, 0, 0, shift);
	frame(x, y, LEFT, draw_panel, 800, 0, shift);
	EXPECT_EQ(env->points[1].time, 999) << "stops a millisecond before the next key";
	frame(x, y, LEFT, draw_panel, -2000, 0, shift);
	EXPECT_EQ(env->points[1].time, 1) << "stops a millisecond after the previous key";
	frame(x, y, 0, draw_panel, 0, 0, shift);

	/* the first key always starts the envelope (its three channels share
	   one place at the bottom left; the drag takes the one on top) */
	x = key_x(0);
	y = key_y(0);
	frame(x, y, 0, draw_panel, 0, 0, shift);
	frame(x, y, LEFT, draw_panel, 0, 0, shift);
	frame(x, y, LEFT, draw_panel, 300, 0, shift);
	frame(x, y, 0, draw_panel, 0, 0, shift);
	EXPECT_EQ(env->points[0].time, 0);
}

TEST_F(EditorUi, RightClickOnAKeyDeletesItEvenTheLastOne)
{
	ENVELOPE *env = ramp();
	click(key_x(1000) - 1, key_y(1024) + 1, RIGHT, draw_panel);
	ASSERT_EQ(env->points.len(), 2);
	EXPECT_EQ(env->points[1].time, 500);

	ENVELOPE *single = editor.map.new_envelope(3);
	single->add_point(0, 512, 512, 512, 0);
	editor.selected_envelope = 1;
	click(key_x(0) + 1, key_y(512), RIGHT, draw_panel);
	EXPECT_EQ(single->points.len(), 0);
	/* an envelope without keys still draws */
	frame(400, 400, 0, draw_panel);
}

TEST_F(EditorUi, CurveTypesStepRoundAndHiddenChannelsHaveNoHandles)
{
	ENVELOPE *env = editor.map.new_envelope(3);
	env->add_point(0, 0, 0, 0, 0);
	env->add_point(1000, 1024, 0, 0, 0);
	editor.selected_envelope = 0;
	const int want[] = {CURVETYPE_SLOW, CURVETYPE_FAST, CURVETYPE_SMOOTH, CURVETYPE_STEP, CURVETYPE_LINEAR};
	for(int expected : want)
	{
		click(400, CURVE_Y, LEFT, draw_panel);
		EXPECT_EQ(env->points[0].curvetype, expected);
	}
	/* a curve type no editor wrote, from a file */
	env->points[0].curvetype = 77;
	frame(400, CURVE_Y, 0, draw_panel);
	click(400, CURVE_Y, LEFT, draw_panel);
	EXPECT_EQ(env->points[0].curvetype, CURVETYPE_STEP);

	/* "X" off: a right click on its key reaches the graph and adds one */
	const float X_BUTTON = 214.5f;
	click(X_BUTTON, TOOL_Y, LEFT, draw_panel);
	EXPECT_EQ(envelope_active_channels, 14);
	click(key_x(1000) - 1, key_y(1024) + 1, RIGHT, draw_panel);
	EXPECT_EQ(env->points.len(), 3);
	click(X_BUTTON, TOOL_Y, LEFT, draw_panel);
	EXPECT_EQ(envelope_active_channels, 15);
}

TEST_F(EditorUi, AKeyFromAFileAtTheEndOfTheRangeStaysThereWhenDragged)
{
	ENVELOPE *env = editor.map.new_envelope(3);
	env->add_point(0, 0, 0, 0, 0);
	env->add_point(1000, 2147483000, 0, 0, 0);
	editor.selected_envelope = 0;
	/* its top is that key: drawn at the top of the graph */
	float x = key_x(1000) - 1, y = GRAPH.y + 1;
	frame(x, y, 0, draw_panel);
	frame(x, y, LEFT, draw_panel);
	frame(x, y, LEFT, draw_panel, 0, -270);
	frame(x, y, 0, draw_panel);
	EXPECT_EQ(env->points[1].values[0], 2147483647);
}
