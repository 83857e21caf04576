/* The whole road from data files to a picture: a window under Xvfb, sprites,
 * text in two sizes, and a screenshot through gfx whose regions are checked.
 * The picture stays in the test's save directory for a look by eye. */
#include "client_test_env.h"

#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>

#include <memory>
#include <string>

namespace {

struct PICTURE
{
	IMAGE_INFO img = {};
	~PICTURE()
	{
		if(img.data)
			mem_free(img.data);
	}
	const unsigned char *at(int x, int y) const
	{
		return (const unsigned char *)img.data + ((size_t)y * img.width + x) * 4;
	}
	/* pixels of the rectangle for which the test holds */
	template<typename TEST>
	int count(int x0, int y0, int x1, int y1, TEST test) const
	{
		int n = 0;
		for(int y = y0; y < y1; y++)
			for(int x = x0; x < x1; x++)
				n += test(at(x, y)) ? 1 : 0;
		return n;
	}
};

bool is_color(const unsigned char *p, int r, int g, int b, int tolerance = 10)
{
	return abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance;
}

const int BG_R = 51, BG_G = 64, BG_B = 89;

} // namespace

TEST(Scene, SpritesAndTextReachTheScreenshot)
{
	REQUIRE_XVFB();
	std::string savedir = client_test_setup("scene");
	ASSERT_EQ(gfx_init(), 0);
	std::unique_ptr<FONT_SET> fonts(new FONT_SET());
	ASSERT_EQ(font_set_load(fonts.get(), "fonts/default_font%d.tfnt", "fonts/default_font%d.png",
			  "fonts/default_font%d_b.png", 14, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36),
		0);
	gfx_text_set_default_font(fonts.get());

	gfx_clear(BG_R / 255.0f, BG_G / 255.0f, BG_B / 255.0f);
	gfx_mapscreen(0, 0, 800, 600);
	gfx_blend_normal();

	/* a missing image shows as the four-coloured square */
	int missing = gfx_load_texture("no_such_image.png", -1, 0);
	EXPECT_EQ(missing, gfx_invalid_texture());
	gfx_texture_set(missing);
	gfx_quads_begin();
	gfx_quads_drawTL(20, 20, 120, 120);
	gfx_quads_end();

	/* text in two sizes, and a paragraph wrapped at 360 units */
	const char *title = "Pellumbra";
	float title_width = gfx_text_width(nullptr, 36, title, -1);
	gfx_text_color(1, 1, 1, 1);
	gfx_text(nullptr, 200, 30, 36, title, -1);
	gfx_text_color(1, 0.85f, 0.3f, 1);
	gfx_text(nullptr, 200, 90, 12, "Frag limit 20, time limit 10 minutes. Grab the hook!", -1);
	gfx_text_color(1, 1, 1, 1);
	TEXT_CURSOR cursor;
	gfx_text_set_cursor(&cursor, 200, 120, 16, TEXTFLAG_RENDER);
	cursor.line_width = 360;
	gfx_text_ex(&cursor, "Kerning and wrapping: AVA Toto WAVE. The quick brown fox jumps over the lazy dog.", -1);
	EXPECT_GT(cursor.y, 120 + 16 - 1) << "the paragraph wrapped";

	gfx_screenshot();
	gfx_swap();

	PICTURE pic;
	ASSERT_EQ(image_png_load(&pic.img, (savedir + "/screenshots/screenshot0001.png").c_str()), 1);
	ASSERT_EQ(pic.img.width, 800);
	ASSERT_EQ(pic.img.height, 600);
	EXPECT_EQ(pic.count(0, 0, 800, 600, [](const unsigned char *p) { return p[3] != 255; }), 0);

	/* the invalid texture's quadrants, and the background around them */
	EXPECT_TRUE(is_color(pic.at(50, 50), 255, 0, 0));
	EXPECT_TRUE(is_color(pic.at(110, 50), 0, 255, 0));
	EXPECT_TRUE(is_color(pic.at(50, 110), 0, 0, 255));
	EXPECT_TRUE(is_color(pic.at(110, 110), 255, 255, 0));
	EXPECT_TRUE(is_color(pic.at(10, 10), BG_R, BG_G, BG_B));
	EXPECT_TRUE(is_color(pic.at(790, 590), BG_R, BG_G, BG_B));

	/* the title: white glyph pixels, a darker outline, nothing beyond its width */
	auto white = [](const unsigned char *p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
	auto darker = [](const unsigned char *p) { return p[0] < BG_R - 8 && p[2] < BG_B - 8; };
	int right = 200 + (int)title_width;
	EXPECT_GT(title_width, 120);
	EXPECT_LT(title_width, 260);
	EXPECT_GT(pic.count(200, 30, right, 66, white), 300);
	EXPECT_GT(pic.count(195, 25, right + 5, 70, darker), 100);
	EXPECT_EQ(pic.count(right + 4, 30, 600, 66, white), 0);
	EXPECT_EQ(pic.count(200, 0, 600, 28, white), 0);

	/* the small line: golden glyphs in its row only */
	auto golden = [](const unsigned char *p) { return p[0] > 180 && p[1] > 140 && p[2] < 140; };
	EXPECT_GT(pic.count(200, 90, 500, 102, golden), 40);
	EXPECT_EQ(pic.count(200, 70, 500, 88, golden), 0);

	/* the paragraph takes two lines, none of them past 560 */
	EXPECT_GT(pic.count(200, 120, 560, 136, white), 100);
	EXPECT_GT(pic.count(200, 136, 560, 152, white), 100);
	EXPECT_EQ(pic.count(200, 154, 800, 200, white), 0);
	EXPECT_EQ(pic.count(564, 110, 800, 180, white), 0);

	gfx_text_set_default_font(nullptr);
	gfx_shutdown();
}
