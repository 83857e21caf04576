/* The render module on screen: tile layers from a 16 x 16 atlas whose cells
 * tell their index and orientation by colour, quads with envelopes, rounded
 * rectangles and the mox, read back from a window under Xvfb. */
#include "picture.h"

#include <game/client/render.h>

#include <memory>
#include <vector>

namespace {

const int BG[3] = {50, 60, 90};

class RenderScene : public WINDOW_TEST
{
protected:
	void SetUp() override
	{
		WINDOW_TEST::SetUp();
		if(ready())
			clear();
	}
	void clear()
	{
		gfx_mapscreen(0, 0, 800, 600);
		gfx_clear(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f);
		gfx_blend_normal();
	}
	bool background(const PICTURE &pic, int x, int y) { return near_color(pic.at(x, y), BG[0], BG[1], BG[2]); }
};

/* Cell n of the atlas: blue is n, red is high in the cell's right half and
   green in its lower half, so a quadrant shows index and flips. */
int make_atlas()
{
	std::vector<unsigned char> px(1024 * 1024 * 4);
	for(int y = 0; y < 1024; y++)
		for(int x = 0; x < 1024; x++)
		{
			unsigned char *p = &px[(y * 1024 + x) * 4];
			p[0] = x % 64 < 32 ? 40 : 220;
			p[1] = y % 64 < 32 ? 40 : 220;
			p[2] = (unsigned char)((y / 64) * 16 + x / 64);
			p[3] = 255;
		}
	return gfx_load_texture_raw(1024, 1024, IMG_RGBA, px.data(), IMG_RGBA, TEXLOAD_NORESAMPLE);
}

/* the quadrant (qx, qy) of the tile drawn at screen tile (tx, ty), 32 pixels a tile */
const unsigned char *quadrant(const PICTURE &pic, int tx, int ty, int qx, int qy, int oy = 0)
{
	return pic.at(tx * 32 + 8 + qx * 16, oy + ty * 32 + 8 + qy * 16);
}

} // namespace

TEST_F(RenderScene, TileLayerDrawsItsCellsWithFlipsInTheirPasses)
{
	int atlas = make_atlas();
	const int w = 12, h = 4;
	std::vector<TILE> tiles(w * h, TILE{0, 0, 0, 0});
	auto put = [&](int x, int y, int index, int flags) { tiles[y * w + x] = TILE{(unsigned char)index, (unsigned char)flags, 0, 0}; };
	put(1, 1, 1, 0);
	put(3, 1, 18, TILEFLAG_VFLIP);
	put(5, 1, 35, TILEFLAG_HFLIP);
	put(7, 1, 52, TILEFLAG_VFLIP | TILEFLAG_HFLIP);
	put(9, 1, 255, TILEFLAG_OPAQUE);
	put(0, 3, 7, 0);
	put(11, 3, 9, 0);
	render_tilemap_generate_skip_layer(tiles.data(), w, h);

	/* the transparent pass on top, the opaque pass 300 pixels lower */
	gfx_texture_set(atlas);
	render_tilemap(tiles.data(), w, h, 32, vec4(1, 1, 1, 1), LAYERRENDERFLAG_TRANSPARENT);
	gfx_mapscreen(0, -300, 800, 300);
	gfx_blend_none();
	render_tilemap(tiles.data(), w, h, 32, vec4(1, 1, 1, 1), LAYERRENDERFLAG_OPAQUE);
	gfx_blend_normal();
	PICTURE passes = take_picture("tile_passes");
	ASSERT_TRUE(passes.valid());

	struct CASE
	{
		int tx, index, tl_r, tl_g;
	} cases[] = {{1, 1, 40, 40}, {3, 18, 220, 40}, {5, 35, 40, 220}, {7, 52, 220, 220}};
	for(const CASE &c : cases)
	{
		const unsigned char *tl = quadrant(passes, c.tx, 1, 0, 0), *br = quadrant(passes, c.tx, 1, 1, 1);
		EXPECT_TRUE(near_color(tl, c.tl_r, c.tl_g, c.index)) << "tile " << c.index << " top left";
		EXPECT_TRUE(near_color(br, 260 - c.tl_r, 260 - c.tl_g, c.index)) << "tile " << c.index << " bottom right";
		EXPECT_TRUE(background(passes, c.tx * 32 + 16, 300 + 48)) << "tile " << c.index << " in the opaque pass";
	}
	EXPECT_TRUE(background(passes, 9 * 32 + 16, 48)) << "the opaque tile in the transparent pass";
	EXPECT_TRUE(near_color(quadrant(passes, 9, 1, 0, 0, 300), 40, 40, 255)) << "the opaque tile in its pass";
	EXPECT_TRUE(background(passes, 2 * 32 + 16, 48)) << "an empty tile";
	EXPECT_TRUE(background(passes, 16, 5 * 32 + 16)) << "nothing below the layer without the extend flag";

	/* scrolled 320 units left of the layer: the edge tiles repeat outwards */
	clear();
	gfx_texture_set(atlas);
	gfx_mapscreen(-320, 0, 480, 600);
	render_tilemap(tiles.data(), w, h, 32, vec4(1, 1, 1, 1), LAYERRENDERFLAG_TRANSPARENT | LAYERRENDERFLAG_EXTEND);
	PICTURE extended = take_picture("tile_extend");
	ASSERT_TRUE(extended.valid());
	for(int tx : {0, 4, 9})
	{
		EXPECT_TRUE(near_color(quadrant(extended, tx, 3, 0, 0), 40, 40, 7)) << "column 0 repeated at " << tx;
		EXPECT_TRUE(near_color(quadrant(extended, tx, 7, 1, 1), 220, 220, 7)) << "and below the layer at " << tx;
	}
	EXPECT_TRUE(near_color(quadrant(extended, 10 + 11, 3, 0, 0), 40, 40, 9)) << "the last column in place";
	EXPECT_TRUE(near_color(quadrant(extended, 10 + 12, 3, 0, 0), 40, 40, 9)) << "and repeated after it";
	EXPECT_TRUE(near_color(quadrant(extended, 10 + 1, 1, 0, 0), 40, 40, 1)) << "the layer itself in place";
	gfx_unload_texture(atlas);
}

TEST_F(RenderScene, SkipCountsNeverHideATileInView)
{
	int atlas = make_atlas();
	const int w = 600;
	std::vector<TILE> tiles(w, TILE{0, 0, 0, 0});
	tiles[3].index = 1;
	tiles[290].index = 2;
	tiles[540].index = 3;
	render_tilemap_generate_skip_layer(tiles.data(), w, 1);
	gfx_texture_set(atlas);
	gfx_mapscreen(280 * 32, 0, 280 * 32 + 800, 600);
	render_tilemap(tiles.data(), w, 1, 32, vec4(1, 1, 1, 1), LAYERRENDERFLAG_TRANSPARENT);
	PICTURE pic = take_picture("tile_skip");
	ASSERT_TRUE(pic.valid());
	EXPECT_TRUE(near_color(quadrant(pic, 10, 0, 0, 0), 40, 40, 2));
	EXPECT_EQ(pic.count(0, 0, 800, 600, [](const unsigned char *p) { return !near_color(p, BG[0], BG[1], BG[2]); }),
		32 * 32)
		<< "one tile in view";
	gfx_unload_texture(atlas);
}

namespace {

/* the test's envelopes: 0 red, 1 moved by (100, 50) and turned 90 degrees */
void test_envelopes(float time_offset, int env, float *channels, void *user)
{
	const std::vector<ENVPOINT> *envs = (const std::vector<ENVPOINT> *)user;
	render_eval_envelope(&envs[env][0], (int)envs[env].size(), 4, time_offset, channels);
}

QUAD test_quad(int x0, int y0, int x1, int y1, int alpha)
{
	QUAD q = {};
	int px[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
	for(int i = 0; i < 4; i++)
	{
		q.points[i] = POINT{px[i][0] * 1024, px[i][1] * 1024};
		q.colors[i] = COLOR{255, 255, 255, alpha};
	}
	q.points[4] = POINT{(x0 + x1) / 2 * 1024, (y0 + y1) / 2 * 1024};
	q.pos_env = -1;
	q.color_env = -1;
	return q;
}

} // namespace

TEST_F(RenderScene, QuadsFollowTheirColourAndPositionEnvelopes)
{
	std::vector<ENVPOINT> envs[2] = {
		{{0, CURVETYPE_LINEAR, {1024, 0, 0, 1024}}},
		{{0, CURVETYPE_LINEAR, {0, 0, 0, 0}}, {1000, CURVETYPE_LINEAR, {200 * 1024, 100 * 1024, 180 * 1024, 0}}},
	};
	std::vector<QUAD> quads;
	quads.push_back(test_quad(50, 50, 150, 150, 255));
	quads.back().color_env = 0;
	/* half a second into the position envelope */
	quads.push_back(test_quad(200, 280, 400, 320, 255));
	quads.back().pos_env = 1;
	quads.back().pos_env_offset = 500;
	quads.push_back(test_quad(500, 50, 600, 150, 0));
	/* corner colours: a red top edge fading to a blue bottom */
	quads.push_back(test_quad(650, 400, 750, 500, 255));
	quads.back().colors[0] = quads.back().colors[1] = COLOR{255, 0, 0, 255};
	quads.back().colors[2] = quads.back().colors[3] = COLOR{0, 0, 255, 255};

	gfx_texture_set(-1);
	gfx_blend_none();
	render_quads(quads.data(), (int)quads.size(), test_envelopes, envs, LAYERRENDERFLAG_OPAQUE);
	gfx_blend_normal();
	render_quads(quads.data(), (int)quads.size(), test_envelopes, envs, LAYERRENDERFLAG_TRANSPARENT);
	PICTURE pic = take_picture("quads");
	ASSERT_TRUE(pic.valid());

	EXPECT_TRUE(pixel_is(pic, 100, 100, 255, 0, 0)) << "white corners times the red envelope";
	EXPECT_EQ(pic.count(500, 50, 600, 150, [](const unsigned char *p) { return !near_color(p, BG[0], BG[1], BG[2]); }), 0)
		<< "an invisible quad leaves nothing in the unblended pass";

	/* the 200 x 40 bar centred on (300, 300), moved by (100, 50) and turned
	   upright: 40 x 200 about (400, 350) */
	auto white = [](const unsigned char *p) { return near_color(p, 255, 255, 255); };
	EXPECT_GT(pic.count(385, 255, 415, 445, white), 30 * 190 * 95 / 100);
	EXPECT_EQ(pic.count(200, 280, 375, 320, white), 0) << "nothing left where the bar lay";
	EXPECT_EQ(pic.count(425, 330, 520, 370, white), 0);

	vec3 top = picture_mean(pic, 660, 402, 740, 406), bottom = picture_mean(pic, 660, 494, 740, 498);
	EXPECT_GT(top.x, 240);
	EXPECT_LT(top.z, 15);
	EXPECT_GT(bottom.z, 240);
	EXPECT_LT(bottom.x, 15);
}

TEST_F(RenderScene, RoundRectanglesRoundOnlyTheirMaskedCorners)
{
	struct CASE
	{
		int corners;
		float x, y;
	} cases[] = {{CORNER_ALL, 50, 50}, {0, 300, 50}, {CORNER_TL | CORNER_BR, 550, 50}, {CORNER_TR, 50, 300},
		{CORNER_BL, 300, 300}};
	const float w = 200, h = 120, r = 30;
	gfx_texture_set(-1);
	gfx_quads_begin();
	for(const CASE &c : cases)
		draw_round_rect_ext(c.x, c.y, w, h, r, c.corners);
	gfx_quads_end();
	PICTURE pic = take_picture("round_rects");
	ASSERT_TRUE(pic.valid());

	for(const CASE &c : cases)
	{
		int x = (int)c.x, y = (int)c.y;
		struct
		{
			int mask, px, py, arc_x, arc_y;
		} corners[] = {{CORNER_TL, x + 2, y + 2, x + 12, y + 12}, {CORNER_TR, x + 197, y + 2, x + 187, y + 12},
			{CORNER_BL, x + 2, y + 117, x + 12, y + 107}, {CORNER_BR, x + 197, y + 117, x + 187, y + 107}};
		for(const auto &k : corners)
		{
			bool rounded = c.corners & k.mask;
			EXPECT_EQ(background(pic, k.px, k.py), rounded) << "corner " << k.mask << " of mask " << c.corners;
			/* 12 pixels in along the diagonal lies on the arc's inside */
			EXPECT_TRUE(pixel_is(pic, k.arc_x, k.arc_y, 255, 255, 255)) << "corner " << k.mask << " of mask " << c.corners;
		}
		EXPECT_TRUE(pixel_is(pic, x + 100, y + 1, 255, 255, 255));
		EXPECT_TRUE(pixel_is(pic, x + 1, y + 60, 255, 255, 255));
		EXPECT_TRUE(pixel_is(pic, x + 100, y + 60, 255, 255, 255));
		EXPECT_TRUE(background(pic, x + 100, y + 122));
		EXPECT_TRUE(background(pic, x + 203, y + 60));
	}
}

namespace {

/* pixels of the eye's dark ink inside a body's disc */
struct INK
{
	int count = 0;
	float x = 0, y = 0;
};

INK eye_ink(const PICTURE &pic, float cx, float cy, float radius)
{
	INK ink;
	for(int y = (int)(cy - radius); y <= (int)(cy + radius); y++)
		for(int x = (int)(cx - radius); x <= (int)(cx + radius); x++)
		{
			const unsigned char *p = pic.at(x, y);
			if((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius || p[0] + p[1] + p[2] > 150)
				continue;
			ink.count++;
			ink.x += x;
			ink.y += y;
		}
	if(ink.count)
	{
		ink.x /= ink.count;
		ink.y /= ink.count;
	}
	return ink;
}

} // namespace

TEST_F(RenderScene, MoxEyesFollowTheLookAndTheFeetShowTheAirJump)
{
	MOX_RENDER_INFO info;
	info.texture = gfx_load_texture("skins/default.png", -1, 0);
	info.size = 64;
	const ANIMSTATE *idle = ANIMSTATE::get_idle();

	/* green behind the translucent one */
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(0, 1, 0, 1);
	gfx_quads_drawTL(500, 100, 100, 100);
	gfx_quads_end();

	config.cl_airjumpindicator = 1;
	render_mox(idle, &info, EMOTE_NORMAL, vec2(1, 0), vec2(150, 150));
	MOX_RENDER_INFO used = info;
	used.got_airjump = 0;
	render_mox(idle, &used, EMOTE_NORMAL, vec2(1, 0), vec2(350, 150));
	MOX_RENDER_INFO ghost = info;
	ghost.color_body.a = ghost.color_feet.a = 0.5f;
	render_mox(idle, &ghost, EMOTE_NORMAL, vec2(1, 0), vec2(550, 150));
	render_mox(idle, &info, EMOTE_NORMAL, vec2(0, -1), vec2(150, 400));
	render_mox(idle, &info, EMOTE_NORMAL, vec2(0, 1), vec2(350, 400));
	render_mox(idle, &info, EMOTE_BLINK, vec2(0, -1), vec2(550, 400));
	PICTURE pic = take_picture("mox");
	ASSERT_TRUE(pic.valid());

	/* the body (centre 4 units above the position) is the same in both,
	   the fill of the feet half as bright with the air jump used */
	double full = 0, dark = 0;
	int differ = 0;
	for(int y = 110; y < 184; y++)
		for(int x = 100; x < 200; x++)
		{
			const unsigned char *a = pic.at(x, y), *b = pic.at(x + 200, y);
			int da = a[0] + a[1] + a[2], db = b[0] + b[1] + b[2];
			if(y < 140 || da < 90)
				EXPECT_NEAR(da, db, 8) << "body or outline pixel " << x << ", " << y;
			else if(da - db > 30)
			{
				differ++;
				full += da;
				dark += db;
			}
		}
	EXPECT_GT(differ, 150) << "the front foot's fill";
	EXPECT_NEAR(dark / full, 0.5, 0.1);

	/* the translucent mox lets the green through where the other is orange */
	vec3 solid = picture_mean(pic, 140, 136, 160, 156), seen = picture_mean(pic, 540, 136, 560, 156);
	EXPECT_GT(solid.x, 150);
	EXPECT_GT(seen.y - seen.x, solid.y - solid.x + 40);

	/* looking up raises the eyes 0.15 of the size above the body centre;
	   looking down drops them 0.05 below; a blink squashes them */
	INK up = eye_ink(pic, 150, 396, 26), down = eye_ink(pic, 350, 396, 26), blink = eye_ink(pic, 550, 396, 26);
	ASSERT_GT(up.count, 20);
	ASSERT_GT(down.count, 20);
	EXPECT_NEAR(up.y, 396 - 0.15f * 64, 2.5f);
	EXPECT_NEAR(down.y, 396 + 0.05f * 64, 2.5f);
	EXPECT_NEAR(up.x, 150, 1.5f);
	EXPECT_NEAR(down.x - 200, 150, 1.5f);
	EXPECT_GT(blink.count, 0);
	EXPECT_LT(blink.count, up.count * 0.6f);
	gfx_unload_texture(info.texture);
}
