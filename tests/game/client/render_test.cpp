/* The arithmetic of the render module: sprite shapes, keyframe blending,
 * envelopes with every curve, skip counts and the world rectangle of a view.
 * What it looks like on screen is render_scene_test.cpp's. */
#include <game/client/render.h>

#include <engine/client/client_test_env.h>
#include <engine/client/graphics.h>
#include <engine/config.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

/* the batcher without a window, for the calls that need an open batch */
class RenderBatch : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(client_test_windowless_init(), 0);
		gfx_quads_begin();
	}
	void TearDown() override
	{
		gfx_quads_end();
		client_test_windowless_shutdown();
	}
};

} // namespace

TEST_F(RenderBatch, SpriteShapeIsItsCellsOverTheirDiagonal)
{
	SPRITESET set = {nullptr, 8, 4};
	SPRITE wide = {"wide", &set, 1, 1, 4, 2};
	select_sprite(&wide);
	EXPECT_NEAR(sprite_w_scale, 0.894f, 0.001f);
	EXPECT_NEAR(sprite_h_scale, 0.447f, 0.001f);

	/* ids outside the table keep the last shape */
	select_sprite(data->num_sprites, SPRITE_FLAG_FLIP_X | SPRITE_FLAG_FLIP_Y);
	select_sprite(-1);
	EXPECT_NEAR(sprite_w_scale, 0.894f, 0.001f);
	select_sprite(SPRITE_MOX_BODY);
	EXPECT_NEAR(sprite_w_scale, 0.7071f, 0.001f);
	EXPECT_NEAR(sprite_h_scale, 0.7071f, 0.001f);
}

TEST(Animation, SequencesBlendTheirContainingPair)
{
	ANIM_KEYFRAME two[] = {{0, 0, 0, 0}, {1, 8, -4, 0.5f}};
	ANIM_KEYFRAME one[] = {{0.3f, 5, 6, 0.25f}};
	ANIM_KEYFRAME same_time[] = {{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {0.5f, 10, 0, 0}, {1, 20, 0, 0}};
	struct CASE
	{
		ANIM_SEQUENCE seq;
		float t;
		float x, y, angle;
	} cases[] = {
		{{0, nullptr}, 0.5f, 0, 0, 0},
		{{1, one}, 0.9f, 5, 6, 0.25f},
		{{1, one}, -3, 5, 6, 0.25f},
		{{2, two}, 0.25f, 2, -1, 0.125f},
		{{2, two}, 1, 8, -4, 0.5f},
		/* before the first and after the last: the nearer end holds */
		{{2, two}, -0.25f, 0, 0, 0},
		{{2, two}, 1.5f, 8, -4, 0.5f},
		/* a zero-length pair gives no NaN: the first pair reaching 0.5 wins */
		{{4, same_time}, 0.5f, 2, 0, 0},
		{{4, same_time}, 0.75f, 15, 0, 0},
	};
	for(const CASE &c : cases)
	{
		ANIM_KEYFRAME k = anim_seq_eval(&c.seq, c.t);
		EXPECT_FLOAT_EQ(k.x, c.x) << c.seq.num_frames << " frames at " << c.t;
		EXPECT_FLOAT_EQ(k.y, c.y) << c.seq.num_frames << " frames at " << c.t;
		EXPECT_FLOAT_EQ(k.angle, c.angle) << c.seq.num_frames << " frames at " << c.t;
	}
}

TEST(Animation, PosesAddAndTheIdlePoseIsBaseWithIdle)
{
	const ANIMSTATE *idle = ANIMSTATE::get_idle();
	EXPECT_EQ(idle, ANIMSTATE::get_idle());
	EXPECT_FLOAT_EQ(idle->body.y, -4);
	EXPECT_FLOAT_EQ(idle->back_foot.x, -7);
	EXPECT_FLOAT_EQ(idle->back_foot.y, 10);
	EXPECT_FLOAT_EQ(idle->front_foot.x, 7);
	EXPECT_FLOAT_EQ(idle->attach.x, 0);

	/* the walk at 0.1 lies halfway between its first two keyframes */
	ANIMSTATE s;
	s.set(&data->animations[ANIM_BASE], 0);
	s.add(&data->animations[ANIM_WALK], 0.1f, 0.5f);
	EXPECT_FLOAT_EQ(s.body.y, -4 + 0.5f * -0.5f);
	EXPECT_FLOAT_EQ(s.back_foot.x, 0.5f * 0);
	EXPECT_FLOAT_EQ(s.front_foot.angle, 0.5f * 0.25f);
	EXPECT_FLOAT_EQ(s.front_foot.time, 0) << "adding leaves the times";
}

TEST(Envelope, CurvesShapeTheSegmentAndTheTimeLoops)
{
	auto point = [](int time, int curve, float v0, float v1 = 0) {
		return ENVPOINT{time, curve, {(int)(v0 * 1024), (int)(v1 * 1024), 0, 0}};
	};
	struct CASE
	{
		const char *what;
		int curve;
		float t;
		float want;
	} cases[] = {
		{"linear at 0.25 s", CURVETYPE_LINEAR, 0.25f, 0.25f},
		{"linear, two loops later", CURVETYPE_LINEAR, 2.25f, 0.25f},
		{"step holds the first point", CURVETYPE_STEP, 0.75f, 0},
		{"slow", CURVETYPE_SLOW, 0.5f, 0.125f},
		{"fast", CURVETYPE_FAST, 0.5f, 0.875f},
		{"smooth", CURVETYPE_SMOOTH, 0.25f, 0.15625f},
		{"an unknown curve is linear", 77, 0.5f, 0.5f},
	};
	for(const CASE &c : cases)
	{
		ENVPOINT points[] = {point(0, c.curve, 0, 3), point(1000, CURVETYPE_LINEAR, 1, 7)};
		float r[4];
		render_eval_envelope(points, 2, 1, c.t, r);
		EXPECT_NEAR(r[0], c.want, 1e-4) << c.what;
		EXPECT_EQ(r[1], 0) << c.what << ": only the asked channels";
	}
}

TEST(Envelope, DegenerateEnvelopesGiveNumbers)
{
	float r[4] = {9, 9, 9, 9};
	render_eval_envelope(nullptr, 0, 4, 1.0f, r);
	EXPECT_EQ(std::vector<float>(r, r + 4), std::vector<float>({0, 0, 0, 0}));

	ENVPOINT one[] = {{500, CURVETYPE_LINEAR, {1024, 2048, -512, 256}}};
	render_eval_envelope(one, 1, 1, 123.0f, r);
	EXPECT_EQ(std::vector<float>(r, r + 4), std::vector<float>({1, 2, -0.5f, 0.25f})) << "all four values";

	/* a last point at time 0 and points sharing a time */
	ENVPOINT zero[] = {{0, CURVETYPE_LINEAR, {0, 0, 0, 0}}, {0, CURVETYPE_LINEAR, {1024, 0, 0, 0}}};
	render_eval_envelope(zero, 2, 4, 3.0f, r);
	EXPECT_EQ(r[0], 1);
	ENVPOINT shared[] = {{0, CURVETYPE_LINEAR, {0, 0, 0, 0}}, {0, CURVETYPE_LINEAR, {1024, 0, 0, 0}},
		{1000, CURVETYPE_LINEAR, {2048, 0, 0, 0}}};
	for(float t : {0.0f, 0.5f, 1.0f})
	{
		render_eval_envelope(shared, 3, 4, t, r);
		EXPECT_FALSE(std::isnan(r[0])) << t;
	}
	render_eval_envelope(shared, 3, 4, 0.5f, r);
	EXPECT_FLOAT_EQ(r[0], 1.5f);
	/* before the first point, or no number at all: the last point */
	render_eval_envelope(shared, 3, 4, -0.25f, r);
	EXPECT_EQ(r[0], 2);
	render_eval_envelope(shared, 3, 4, NAN, r);
	EXPECT_EQ(r[0], 2);

	/* more channels than there are fill the four */
	ENVPOINT two[] = {{0, CURVETYPE_LINEAR, {0, 0, 0, 1024}}, {1000, CURVETYPE_LINEAR, {1024, 1024, 1024, 1024}}};
	render_eval_envelope(two, 2, 9, 0.5f, r);
	EXPECT_EQ(std::vector<float>(r, r + 4), std::vector<float>({0.5f, 0.5f, 0.5f, 1}));
}

TEST(TileSkip, EmptyRunsAreCountedUpTo254FromColumnOne)
{
	const int w = 320;
	std::vector<TILE> tiles(w * 2, TILE{0, 0, 0, 0});
	tiles[0] = TILE{1, 0, 7, 0}; /* column 0 keeps its stored byte */
	tiles[3].index = 1;
	tiles[300].index = 1;
	tiles[w + 5].index = 1;
	tiles[w + 6].index = 1;
	tiles[w + 319].index = 1;
	render_tilemap_generate_skip_layer(tiles.data(), w, 2);
	EXPECT_EQ(tiles[0].skip, 7);
	EXPECT_EQ(tiles[1].skip, 1);
	EXPECT_EQ(tiles[3].skip, 254);
	EXPECT_EQ(tiles[258].skip, 41) << "the rest of the run up to the tile at 300";
	EXPECT_EQ(tiles[300].skip, 19) << "to the row's end";
	EXPECT_EQ(tiles[w - 1].skip, 0);
	EXPECT_EQ(tiles[w + 5].skip, 0);
	EXPECT_EQ(tiles[w + 6].skip, 254);
	EXPECT_EQ(tiles[w + 100].skip, 218);
}

TEST(MapScreen, ViewKeepsItsAreaWithinTheLimits)
{
	struct CASE
	{
		float aspect;
		float w, h;
	} cases[] = {
		{4 / 3.0f, 1238.3f, 928.7f},
		{16 / 9.0f, 1429.8f, 804.3f},
		{2.5f, 1500, 600}, /* too wide: the width is capped */
		{0.5f, 525, 1050}, /* too high: the height is capped */
	};
	for(const CASE &c : cases)
	{
		float w, h;
		calc_screen_params(1150000, 1500, 1050, c.aspect, &w, &h);
		EXPECT_NEAR(w, c.w, 0.2f) << c.aspect;
		EXPECT_NEAR(h, c.h, 0.2f) << c.aspect;
	}

	/* parallax scales the centre, the offset moves it, zoom the size */
	float p[4];
	mapscreen_to_world(1000, 400, 0.5f, 0.25f, 30, -20, 2.5f, 2.0f, p);
	EXPECT_FLOAT_EQ(p[0], 530 - 1500);
	EXPECT_FLOAT_EQ(p[1], 80 - 600);
	EXPECT_FLOAT_EQ(p[2], 530 + 1500);
	EXPECT_FLOAT_EQ(p[3], 80 + 600);
}
