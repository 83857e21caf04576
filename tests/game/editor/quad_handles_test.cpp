/* Quads edited in the map view by their handles: corners moved and
 * selected (shift adds and removes), texture coordinates moved with shift,
 * the point popup on a right click, the whole quad moved by its pivot, the
 * pivot alone with shift, the quad turned with ctrl. */
#include "editor_ui.h"

#include <game/client/render.h>

#include <cmath>

namespace {

const RECT VIEW = {80, 32, 720, 552};
const RECT TOOLBAR = {80, 16, 720, 16};

void draw_view() { do_map_editor(VIEW, TOOLBAR); }

class QuadHandles : public EditorUi
{
protected:
	void SetUp() override
	{
		EditorUi::SetUp();
		if(HasFatalFailure() || IsSkipped())
			return;
		LAYERGROUP *group = editor.map.new_group();
		layer = new LAYER_QUADS;
		group->add_layer(layer);
		layer->new_quad();
		editor.selected_group = 1;
		editor.selected_layer = 0;
		editor.selected_quad = -1;
		editor.selected_point_mask = 0;
		float p[4];
		group_mapping(group, p);
		left = p[0];
		top = p[1];
		per_unit_x = (p[2] - p[0]) / ui_screen()->w;
		per_unit_y = (p[3] - p[1]) / ui_screen()->h;
	}
	QUAD &quad() { return layer->quads[0]; }
	/* the UI position of a fixed-point world point */
	float sx(int fx) const { return (fx2f(fx) - left) / per_unit_x; }
	float sy(int fy) const { return (fx2f(fy) - top) / per_unit_y; }
	/* press on point v of the quad, move by (dx, dy) UI units in one frame,
	   release */
	void drag(int v, float dx, float dy, const std::vector<int> &keys = {})
	{
		float x = sx(quad().points[v].x), y = sy(quad().points[v].y);
		frame(x, y, 0, draw_view, 0, 0, keys);
		frame(x, y, LEFT, draw_view, 0, 0, keys);
		float tx = editor.mouse_locked ? x : x + dx, ty = editor.mouse_locked ? y : y + dy;
		frame(tx, ty, LEFT, draw_view, dx, dy, keys);
		frame(tx, ty, LEFT, draw_view, 0, 0, keys);
		frame(tx, ty, 0, draw_view, 0, 0, keys);
	}

	LAYER_QUADS *layer = nullptr;
	float left = 0, top = 0, per_unit_x = 1, per_unit_y = 1;
};

const std::vector<int> SHIFT = {SDLK_LSHIFT};
const std::vector<int> CTRL = {SDLK_LCTRL};

} // namespace

TEST_F(QuadHandles, CornersMoveTheSelectionAndShiftAddsAndRemoves)
{
	QUAD before = quad();
	drag(1, 20, 10);
	EXPECT_EQ(editor.selected_quad, 0);
	EXPECT_EQ(editor.selected_point_mask, 2) << "a pressed corner is selected alone";
	EXPECT_EQ(quad().points[1].x, before.points[1].x + f2fx(20 * per_unit_x));
	EXPECT_EQ(quad().points[1].y, before.points[1].y + f2fx(10 * per_unit_y));
	EXPECT_EQ(quad().points[0].x, before.points[0].x) << "corners not selected stay";

	struct
	{
		int corner;
		bool shift;
		int mask;
	} clicks[] = {
		{0, false, 1},
		{0, false, 1}, /* again: still alone */
		{3, true, 9}, /* shift adds */
		{3, true, 1}, /* and removes a selected one */
		{2, false, 4},
	};
	for(const auto &c : clicks)
	{
		click(sx(quad().points[c.corner].x), sy(quad().points[c.corner].y), LEFT, draw_view,
			c.shift ? SHIFT : std::vector<int>());
		EXPECT_EQ(editor.selected_point_mask, c.mask) << "corner " << c.corner << (c.shift ? " with shift" : "");
	}
	EXPECT_FALSE(editor.mouse_locked);
}

TEST_F(QuadHandles, ShiftMovesTheTextureAndARightClickOpensThePointPopup)
{
	QUAD before = quad();
	drag(0, 100, 0, SHIFT);
	EXPECT_EQ(quad().points[0].x, before.points[0].x) << "the corner stays";
	EXPECT_EQ(quad().texcoords[0].x, before.texcoords[0].x + f2fx(100 * per_unit_x * 0.001f));
	EXPECT_EQ(quad().texcoords[1].x, before.texcoords[1].x);
	EXPECT_FALSE(editor.mouse_locked) << "released with the button";

	/* the popup comes with the right button's release; the selected
	   corners stay what they were */
	float x = sx(quad().points[3].x), y = sy(quad().points[3].y);
	frame(x, y, 0, draw_view);
	frame(x, y, RIGHT, draw_view);
	EXPECT_EQ(ui_num_popups(), 0);
	frame(x, y, 0, draw_view);
	EXPECT_EQ(ui_num_popups(), 1);
	EXPECT_EQ(editor.selected_point_mask, 1);
}

TEST_F(QuadHandles, ThePivotMovesTheQuadOrWithShiftItselfAndCtrlTurnsTheQuad)
{
	QUAD before = quad();
	/* world units 32 a tile: move by whole units so the steps are exact */
	float dx = 64 / per_unit_x;
	drag(4, dx, 0);
	for(int v = 0; v < 5; v++)
		EXPECT_NEAR(quad().points[v].x, before.points[v].x + 64 * 1024, 2) << "point " << v;

	before = quad();
	drag(4, 0, 32 / per_unit_y, SHIFT);
	EXPECT_NEAR(quad().points[4].y, before.points[4].y + 32 * 1024, 2);
	EXPECT_EQ(quad().points[0].y, before.points[0].y);

	before = quad();
	float cx = editor.view_center_x;
	/* 100 units of motion turn by 0.2 radians about the pivot */
	drag(4, 100, 0, CTRL);
	EXPECT_EQ(editor.view_center_x, cx) << "ctrl on the pivot turns the quad, it does not pan";
	const POINT &pivot = quad().points[4];
	for(int v = 0; v < 4; v++)
	{
		double ox = before.points[v].x - pivot.x, oy = before.points[v].y - pivot.y;
		double a = 0.2;
		EXPECT_NEAR(quad().points[v].x, pivot.x + ox * cos(a) - oy * sin(a), 2) << "corner " << v;
		EXPECT_NEAR(quad().points[v].y, pivot.y + ox * sin(a) + oy * cos(a), 2) << "corner " << v;
		EXPECT_EQ(quad().texcoords[v].x, before.texcoords[v].x);
	}
	EXPECT_FALSE(editor.mouse_locked);

	/* the view took none of those presses: a drag on empty ground grabs */
	float x = VIEW.x + 20, y = VIEW.y + VIEW.h - 20;
	frame(x, y, 0, draw_view);
	frame(x, y, LEFT, draw_view);
	frame(x + 30, y, LEFT, draw_view, 30, 0);
	frame(x + 30, y, 0, draw_view);
	EXPECT_EQ(count_logged("grabbing"), 1);
}
