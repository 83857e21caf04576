/*
 * Draws small scenes through the gfx_ calls, reads single pixels back with OpenGL and compares
 * them with the colours that geometry, texture mapping and blending should give. The fixture
 * prepares a save directory, opens an 800x600 window and clears it to black; its teardown shuts
 * the engine down and compares the number of allocated blocks with the count taken before
 * gfx_init. Pixels have to be read before gfx_swap, because a swap leaves the back buffer
 * undefined. The plain TEST cases call gfx_init and gfx_shutdown themselves, and two of them set
 * dbg_stress to run without a window.
 */
#include "client_test_env.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>

#include <GL/gl.h>
#include <SDL.h>

#include <string>
#include <vector>

namespace {

struct RGB
{
	int r, g, b;
};

/* A pixel of the frame being drawn, counted from the window's top-left. */
RGB read_pixel(int x, int y)
{
	unsigned char p[4];
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// glReadPixels counts rows from the bottom, so the row is flipped: in a window 600 pixels
	// high, y = 0 reads row 599. One RGBA pixel exactly fills the four bytes of p.
	glReadPixels(x, gfx_screenheight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(RGB got, RGB want, int tolerance = 8)
{
	// The bound is inclusive and applies to each channel alone: with the default 8, a wanted 128
	// accepts 120 to 136. This leaves room for rounding in blending and interpolation.
	if(abs(got.r - want.r) <= tolerance && abs(got.g - want.g) <= tolerance && abs(got.b - want.b) <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
					     << want.r << "," << want.g << "," << want.b << ")";
}

std::vector<unsigned char> solid_rgba(int w, int h, int r, int g, int b, int a)
{
	std::vector<unsigned char> v(w * h * 4);
	for(int i = 0; i < w * h; i++)
	{
		v[i * 4] = (unsigned char)r;
		v[i * 4 + 1] = (unsigned char)g;
		v[i * 4 + 2] = (unsigned char)b;
		v[i * 4 + 3] = (unsigned char)a;
	}
	return v;
}

class GfxWindow : public ::testing::Test
{
protected:
	std::string savedir;
	void SetUp() override
	{
		REQUIRE_XVFB();
		savedir = client_test_setup(client_test_name().c_str());
		// Counted after the test setup but before gfx_init, so what init allocates must be gone
		// again after gfx_shutdown. A test that receives image data has to free it too, or
		// TearDown reports the leak.
		blocks_before = mem_stats()->blocks_in_use;
		ASSERT_EQ(gfx_init(), 0);
		ASSERT_EQ(gfx_screenwidth(), 800);
		ASSERT_EQ(gfx_screenheight(), 600);
		gfx_clear(0, 0, 0);
	}
	int blocks_before = 0;
	void TearDown() override
	{
		gfx_shutdown();
		EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before) << "engine allocations left behind";
	}
};

} // namespace

TEST_F(GfxWindow, InvalidTextureShowsItsFourQuadrants)
{
	gfx_blend_normal();
	gfx_texture_set(gfx_invalid_texture());
	gfx_quads_begin();
	// The quad spans pixels 100 to 300 both ways, so its quadrants meet at 200 and the samples at
	// 150 and 250 sit in their middles. (90,90) lies outside and must keep the clear colour.
	gfx_quads_drawTL(100, 100, 200, 200);
	gfx_quads_end();
	EXPECT_TRUE(near(read_pixel(150, 150), {255, 0, 0}));
	EXPECT_TRUE(near(read_pixel(250, 150), {0, 255, 0}));
	EXPECT_TRUE(near(read_pixel(150, 250), {0, 0, 255}));
	EXPECT_TRUE(near(read_pixel(250, 250), {255, 255, 0}));
	EXPECT_TRUE(near(read_pixel(90, 90), {0, 0, 0}));
}

TEST_F(GfxWindow, FreeformCornersPairWithTheFreeSubsetOrder)
{
	/* after setsubset (0,0,1,1) the third point (bottom-left) gets (1,1):
	 * yellow, and the fourth (bottom-right) gets (0,1): blue */
	gfx_texture_set(gfx_invalid_texture());
	gfx_quads_begin();
	gfx_quads_setsubset(0, 0, 1, 1);
	// The expected colours fit a split along the diagonal from top-left to bottom-right. At
	// (200,150) top-left weighs 0.5, top-right 0.25 and bottom-right 0.25, which gives texture
	// point (0.25,0.25), the red quadrant. A split along the other diagonal would give
	// (0.75,0.25), which is green.
	gfx_quads_draw_freeform(100, 100, 300, 100, 100, 300, 300, 300);
	gfx_quads_end();
	/* sampled off the diagonal and off the edges, where the twisted mapping
	 * stays inside one quadrant of the texture */
	EXPECT_TRUE(near(read_pixel(200, 150), {255, 0, 0}));
	EXPECT_TRUE(near(read_pixel(260, 130), {0, 255, 0}));
	EXPECT_TRUE(near(read_pixel(130, 270), {255, 255, 0}));
	EXPECT_TRUE(near(read_pixel(290, 250), {0, 0, 255}));
}

TEST_F(GfxWindow, BigBatchesFlushWithoutLosingQuads)
{
	/* 10000 quads of 8x6 pixels in one batch: two flushes inside it */
	gfx_texture_set(-1);
	gfx_quads_begin();
	for(int i = 0; i < 10000; i++)
	{
		// Odd quads get (1, 0, 0.25) and even ones (0.5, 0.5, 0.25), so a quad that is lost or
		// shifted by one shows the wrong colour. 100 columns of 8 pixels and 100 rows of 6 cover
		// the whole window.
		float c = (i % 2) ? 1.0f : 0.5f;
		gfx_setcolor(c, 1.0f - c, 0.25f, 1.0f);
		gfx_quads_drawTL((float)(i % 100) * 8, (float)(i / 100) * 6, 8, 6);
	}
	gfx_quads_end();
	// The first and last quads plus three neighbours from deep inside the batch. Quad 8191 is in
	// column 91 and row 81, so its centre is read at pixel (732,489).
	for(int i : {0, 8190, 8191, 8192, 9999})
	{
		RGB want = (i % 2) ? RGB{255, 0, 64} : RGB{128, 128, 64};
		EXPECT_TRUE(near(read_pixel((i % 100) * 8 + 4, (i / 100) * 6 + 3), want, 2)) << "quad " << i;
	}
}

TEST_F(GfxWindow, CornerColoursRotationLinesBlendAndClip)
{
	gfx_texture_set(-1);
	gfx_blend_normal();

	/* a 100x20 bar rotated by 90 degrees about its centre stands upright */
	gfx_quads_begin();
	gfx_setcolor(0, 1, 0, 1);
	gfx_quads_setrotation(3.14159265f / 2);
	// gfx_quads_draw takes the centre, so unrotated the bar would cover x 50 to 150 and y 90 to
	// 110. Turned upright it covers x 90 to 110 and y 50 to 150: (100,60) becomes green and
	// (140,100) stays black.
	gfx_quads_draw(100, 100, 100, 20);
	gfx_quads_end();
	EXPECT_TRUE(near(read_pixel(100, 60), {0, 255, 0}));
	EXPECT_TRUE(near(read_pixel(140, 100), {0, 0, 0}));

	/* corner colours: red top-left, blue bottom-right */
	gfx_quads_begin();
	// Corners 0 and 1 are the top edge, 2 and 3 the bottom, so the colour fades downwards. This
	// batch sets no rotation; if the quarter turn above carried over, the fade would run sideways
	// and both samples would fail.
	gfx_setcolorvertex(0, 1, 0, 0, 1);
	gfx_setcolorvertex(1, 1, 0, 0, 1);
	gfx_setcolorvertex(2, 0, 0, 1, 1);
	gfx_setcolorvertex(3, 0, 0, 1, 1);
	gfx_quads_drawTL(300, 0, 100, 100);
	gfx_quads_end();
	// The centre of row 2 is 2.5 pixels down a 100-pixel fade, so red is 97.5 percent of 255,
	// about 249, and blue about 6.
	EXPECT_TRUE(near(read_pixel(350, 2), {250, 0, 5}, 10));
	EXPECT_TRUE(near(read_pixel(350, 97), {5, 0, 250}, 10));

	/* half-transparent white over red blends; additive saturates */
	gfx_quads_begin();
	gfx_setcolor(1, 0, 0, 1);
	gfx_quads_drawTL(500, 0, 200, 100);
	gfx_setcolor(1, 1, 1, 0.5f);
	gfx_quads_drawTL(500, 0, 100, 100);
	gfx_quads_end();
	// The blend mode is changed between batches, after gfx_quads_end, so the quads collected so
	// far are not drawn with the new mode.
	gfx_blend_additive();
	gfx_quads_begin();
	gfx_setcolor(0, 1, 0, 1);
	gfx_quads_drawTL(600, 0, 100, 100);
	gfx_quads_end();
	// White at alpha 0.5 over red gives 0.5 * 255 = 128 in green and blue while red stays 255. The
	// white quad covers only x 500 to 600, so the additive green at 650 lands on plain red and
	// gives yellow.
	EXPECT_TRUE(near(read_pixel(550, 50), {255, 128, 128}));
	EXPECT_TRUE(near(read_pixel(650, 50), {255, 255, 0}));

	/* lines */
	gfx_blend_normal();
	gfx_lines_begin();
	gfx_setcolor(1, 1, 0, 1);
	// y = 300.5 is the centre of pixel row 300. A whole number would put the line on the border
	// between two rows, and which one lights up would depend on rounding.
	gfx_lines_draw(10, 300.5f, 400, 300.5f);
	gfx_lines_end();
	EXPECT_TRUE(near(read_pixel(200, 300), {255, 255, 0}));

	/* only the clip rectangle is drawn; the scissor box counts from the bottom */
	gfx_clip_enable(0, 400, 100, 50);
	GLint box[4];
	glGetIntegerv(GL_SCISSOR_BOX, box);
	EXPECT_EQ(box[0], 0);
	// The clip rectangle ends at 400 + 50 = 450 from the top, which is 600 - 450 = 150 from the
	// bottom.
	EXPECT_EQ(box[1], 150);
	EXPECT_EQ(box[2], 100);
	EXPECT_EQ(box[3], 50);
	gfx_quads_begin();
	gfx_setcolor(1, 1, 1, 1);
	// The quad covers x 0 to 300 and y 350 to 550, more than the clip rectangle on three sides.
	// (50,380) is above the rectangle and (150,425) right of it, so both would turn white without
	// clipping.
	gfx_quads_drawTL(0, 350, 300, 200);
	gfx_quads_end();
	gfx_clip_disable();
	EXPECT_TRUE(near(read_pixel(50, 425), {255, 255, 255}));
	EXPECT_TRUE(near(read_pixel(50, 380), {0, 0, 0}));
	EXPECT_TRUE(near(read_pixel(150, 425), {0, 0, 0}));
}

TEST_F(GfxWindow, MapscreenScalesTheVirtualScreen)
{
	gfx_mapscreen(0, 0, 400, 300);
	float x0, y0, x1, y1;
	gfx_getscreen(&x0, &y0, &x1, &y1);
	EXPECT_EQ(x1, 400);
	EXPECT_EQ(y1, 300);
	gfx_texture_set(-1);
	gfx_quads_begin();
	// No colour is set in this batch, so the white expected below is the default colour. (310,250)
	// is just past the scaled right edge at 300.
	gfx_quads_drawTL(100, 100, 50, 50); /* pixels 200..300 */
	gfx_quads_end();
	EXPECT_TRUE(near(read_pixel(290, 290), {255, 255, 255}));
	EXPECT_TRUE(near(read_pixel(310, 250), {0, 0, 0}));
}

TEST_F(GfxWindow, TextureTableCountsMemoryAndIgnoresBadHandles)
{
	// The byte counts add up mipmap levels down to 2x2; the 1x1 level is not counted. A 4x4 RGBA
	// texture gives 4 * 4 * 4 = 64 plus 2 * 2 * 4 = 16. The halved 32x32 case starts at 16x16, so
	// its first level is 1024 bytes.
	struct CASE
	{
		int w, h, format, quality, flags, bytes;
	} cases[] = {
		{4, 4, IMG_RGBA, 1, 0, 64 + 16},
		{32, 32, IMG_RGBA, 0, 0, 1024 + 256 + 64 + 16}, /* halved */
		{32, 32, IMG_RGBA, 0, TEXLOAD_NORESAMPLE, 4096 + 1024 + 256 + 64 + 16},
		{16, 16, IMG_RGBA, 0, 0, 1024 + 256 + 64 + 16}, /* too small to halve */
		{32, 32, IMG_RGB, 0, 0, (1024 + 256 + 64 + 16 + 4) * 3}, /* RGB is never halved */
	};
	// Big enough for the largest case, 32 * 32 * 4 = 4096 bytes; the smaller and RGB cases use
	// only its beginning.
	std::vector<unsigned char> pixels = solid_rgba(32, 32, 10, 20, 30, 255);
	for(const CASE &c : cases)
	{
		// Set before the load, because the quality decides whether the texture is halved and so
		// how many bytes are counted.
		config.gfx_texture_quality = c.quality;
		int before = gfx_memory_usage();
		int tex = gfx_load_texture_raw(c.w, c.h, c.format, pixels.data(), c.format, c.flags);
		ASSERT_NE(tex, gfx_invalid_texture());
		EXPECT_EQ(gfx_memory_usage() - before, c.bytes) << c.w << "x" << c.h;
		gfx_unload_texture(tex);
		EXPECT_EQ(gfx_memory_usage(), before);
		/* a second unload of the freed slot and bad handles change nothing */
		gfx_unload_texture(tex);
		gfx_unload_texture(-7);
		gfx_unload_texture(GFX_MAX_TEXTURES + 3);
		gfx_unload_texture(gfx_invalid_texture());
		EXPECT_EQ(gfx_memory_usage(), before);
		// Binding a freed or out-of-range handle has no result to compare; the calls only have to
		// return.
		gfx_texture_set(tex);
		gfx_texture_set(GFX_MAX_TEXTURES + 3);
	}
	/* the freed slot was pushed once: two loads get two different slots */
	int a = gfx_load_texture_raw(4, 4, IMG_RGBA, pixels.data(), IMG_RGBA, 0);
	int b = gfx_load_texture_raw(4, 4, IMG_RGBA, pixels.data(), IMG_RGBA, 0);
	// Had the second unload put the slot on the free list twice, both loads would get the same
	// handle and overwrite each other. The two textures stay loaded, so shutdown also has to cope
	// with live ones.
	EXPECT_NE(a, b);

	/* oversized and absurd sizes are refused before anything is read */
	EXPECT_EQ(gfx_load_texture_raw(16385, 4, IMG_RGBA, pixels.data(), IMG_RGBA, 0), gfx_invalid_texture());
	EXPECT_EQ(gfx_load_texture_raw(-4, 4, IMG_RGBA, pixels.data(), IMG_RGBA, 0), gfx_invalid_texture());
}

TEST_F(GfxWindow, FullTextureTableGivesTheInvalidTexture)
{
	std::vector<unsigned char> pixel = solid_rgba(1, 1, 1, 2, 3, 255);
	std::vector<int> handles;
	// One less than the table size, because the invalid texture occupies a slot itself.
	for(int i = 0; i < GFX_MAX_TEXTURES - 1; i++)
	{
		int tex = gfx_load_texture_raw(1, 1, IMG_RGBA, pixel.data(), IMG_RGBA, 0);
		ASSERT_NE(tex, gfx_invalid_texture());
		handles.push_back(tex);
	}
	EXPECT_EQ(gfx_load_texture_raw(1, 1, IMG_RGBA, pixel.data(), IMG_RGBA, 0), gfx_invalid_texture());
	EXPECT_TRUE(client_test_logged("texture table full"));
	gfx_unload_texture(handles[100]);
	// Only one slot is free now, so the new texture has to get exactly that handle.
	EXPECT_EQ(gfx_load_texture_raw(1, 1, IMG_RGBA, pixel.data(), IMG_RGBA, 0), handles[100]);
}

TEST_F(GfxWindow, LoadsPngThroughTheFileSearch)
{
	// A two-letter name gives -1, the value used elsewhere for drawing untextured, while a longer
	// name that cannot be opened gives the invalid texture and a log line.
	EXPECT_EQ(gfx_load_texture("ab", -1, 0), -1);
	EXPECT_EQ(gfx_load_texture("abc", -1, 0), gfx_invalid_texture());
	EXPECT_TRUE(client_test_logged("[game/png]: failed to open file. filename='abc'"));

	/* a 2x2 RGBA written into the save directory, found there by name */
	std::vector<unsigned char> pixels = solid_rgba(2, 2, 0, 255, 255, 255);
	ASSERT_EQ(image_png_write((savedir + "/cyan.png").c_str(), 2, 2, pixels.data()), 0);
	IMAGE_INFO img;
	ASSERT_EQ(gfx_load_png(&img, "cyan.png"), 1);
	EXPECT_EQ(img.format, IMG_RGBA);
	// The caller owns the decoded pixels; without this the block count in TearDown would not
	// match.
	mem_free(img.data);
	int tex = gfx_load_texture("cyan.png", -1, 0);
	ASSERT_NE(tex, gfx_invalid_texture());
	gfx_texture_set(tex);
	gfx_quads_begin();
	gfx_quads_drawTL(0, 0, 50, 50);
	gfx_quads_end();
	EXPECT_TRUE(near(read_pixel(25, 25), {0, 255, 255}));
}

TEST_F(GfxWindow, ScreenshotsTakeTheNextFreeNumberAndNeverOverwrite)
{
	// These 1x1 images take numbers 1 to 3, and their size tells them apart from an 800x600
	// screenshot.
	std::vector<unsigned char> marker = solid_rgba(1, 1, 9, 9, 9, 255);
	for(int i = 1; i <= 3; i++)
	{
		std::string name = savedir + "/screenshots/screenshot000" + std::to_string(i) + ".png";
		ASSERT_EQ(image_png_write(name.c_str(), 1, 1, marker.data()), 0);
	}
	gfx_clear(0.0f, 0.5f, 1.0f);
	gfx_screenshot();
	gfx_swap();
	// The frame is cleared again because its content is undefined after the swap.
	gfx_clear(0.0f, 0.5f, 1.0f);
	gfx_screenshot();
	gfx_swap();

	for(const char *number : {"0004", "0005"})
	{
		IMAGE_INFO img;
		std::string name = savedir + "/screenshots/screenshot" + number + ".png";
		ASSERT_EQ(image_png_load(&img, name.c_str()), 1) << name;
		EXPECT_EQ(img.width, 800);
		EXPECT_EQ(img.height, 600);
		const unsigned char *p = (const unsigned char *)img.data;
		/* cleared with alpha 0, stored opaque */
		EXPECT_EQ(p[3], 255);
		// 0.5 * 255 is 127.5, so the stored value may be rounded either way.
		EXPECT_NEAR(p[1], 128, 2);
		EXPECT_EQ(p[2], 255);
		mem_free(img.data);
	}
	EXPECT_TRUE(client_test_logged("saved screenshot to '" + savedir + "/screenshots/screenshot0005.png'"));

	/* a direct screenshot onto an existing name leaves that file alone */
	gfx_screenshot_direct("screenshots/screenshot0002.png");
	IMAGE_INFO img;
	ASSERT_EQ(image_png_load(&img, (savedir + "/screenshots/screenshot0002.png").c_str()), 1);
	EXPECT_EQ(img.width, 1);
	mem_free(img.data);
}

TEST_F(GfxWindow, VideoModesFallBackToTheBuiltInList)
{
	config.gfx_display_all_modes = 1;
	VIDEO_MODE modes[64];
	ASSERT_EQ(gfx_get_video_modes(modes, 10), 10);
	EXPECT_EQ(modes[0].width, 320);
	EXPECT_EQ(modes[0].height, 240);
	EXPECT_EQ(modes[7].width, 1024);
	EXPECT_EQ(modes[7].height, 768);
	EXPECT_EQ(modes[9].width, 1280);
	EXPECT_EQ(modes[9].red, 8);
	ASSERT_EQ(gfx_get_video_modes(modes, 64), GFX_NUM_FAKE_MODES);
	// The sampled entries fit 28 sizes with 8 bits per colour, then the sizes again from 320 in
	// 5-6-5. Index 55 is 28 + 27, the last of the second run.
	EXPECT_EQ(modes[28].width, 320);
	EXPECT_EQ(modes[28].green, 6);
	EXPECT_EQ(modes[55].width, 2048);
	EXPECT_EQ(modes[55].blue, 5);
	config.gfx_display_all_modes = 0;
	// These modes come from the display, so their number cannot be known here.
	EXPECT_GE(gfx_get_video_modes(modes, 64), 0);
}

TEST(Gfx, FsaaFallsBackUntilAWindowOpens)
{
	REQUIRE_XVFB();
	client_test_setup("fsaa");
	config.gfx_fsaa_samples = 16;
	ASSERT_EQ(gfx_init(), 0);
	// gfx_init writes the sample count back to the config, so a display without 16 samples leaves
	// a lower number.
	EXPECT_LE(config.gfx_fsaa_samples, 16);
	EXPECT_EQ(gfx_screenwidth(), 800);
	char *title = nullptr, *icon = nullptr;
	// SDL keeps ownership of both strings, so they are compared before shutdown and not freed.
	SDL_WM_GetCaption(&title, &icon);
	EXPECT_STREQ(title, "Pellumbra");
	EXPECT_STREQ(icon, "Pellumbra");
	gfx_shutdown();
}

TEST(Gfx, StressModeOpensNoWindowAndStillCollectsBatches)
{
	client_test_setup("stress");
	config.dbg_stress = 1;
	ASSERT_EQ(gfx_init(), 0);
	EXPECT_EQ(gfx_screenwidth(), 800);
	std::vector<unsigned char> pixels = solid_rgba(4, 4, 1, 2, 3, 255);
	EXPECT_EQ(gfx_load_texture_raw(4, 4, IMG_RGBA, pixels.data(), IMG_RGBA, 0), gfx_invalid_texture());
	EXPECT_EQ(gfx_memory_usage(), 0);
	// 20000 quads and 40000 lines are 80000 vertices each. Repeating the round shows that a
	// finished batch leaves the next one able to begin.
	for(int round = 0; round < 3; round++)
	{
		gfx_quads_begin();
		for(int i = 0; i < 20000; i++)
			gfx_quads_draw(1, 2, 3, 4);
		gfx_quads_end();
		gfx_lines_begin();
		for(int i = 0; i < 40000; i++)
			gfx_lines_draw(0, 0, 1, 1);
		gfx_lines_end();
	}
	gfx_screenshot();
	gfx_swap();

	/* no cursor to grab: the mouse modes and motion are harmless no-ops */
	inp_mouse_mode_relative();
	inp_update();
	// Starting at 1 makes the zeros below prove that the call wrote them.
	int x = 1, y = 1;
	inp_mouse_relative(&x, &y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	inp_mouse_mode_absolute();
	gfx_shutdown();
}

TEST(GfxDeathTest, BatchMisuseStopsWithItsMessage)
{
	client_test_setup("death");
	config.dbg_stress = 1;
	ASSERT_EQ(gfx_init(), 0);
	// EXPECT_DEATH runs its statement in a child process, so a batch begun there does not stay
	// open here. The checks therefore do not depend on each other.
	EXPECT_DEATH(gfx_quads_drawTL(0, 0, 1, 1), "called quads_draw without begin");
	EXPECT_DEATH(gfx_lines_end(), "called end without begin");
	EXPECT_DEATH(
		{
			gfx_quads_begin();
			gfx_texture_set(-1);
		},
		"called gfx_texture_set within begin");
	// Quads and lines share one begun state, so opening quads inside a line batch counts as
	// beginning twice.
	EXPECT_DEATH(
		{
			gfx_lines_begin();
			gfx_quads_begin();
		},
		"called quads_begin twice");
	gfx_shutdown();
}
