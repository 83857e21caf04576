/* The whole road from data files to a picture: a window under Xvfb, sprites
 * of every content image and of both skins, text in two sizes and the debug
 * font, then a screenshot through gfx whose regions are checked. The picture
 * stays in the test's save directory for a look by eye.
 *
 * Sprites are drawn at 1, 1/2 or 1/4 of their size on whole pixels, so each
 * screen pixel is one texel of one mipmap level; the test rebuilds that level
 * from the PNG and expects the region's mean colour of the texels blended
 * over the background. */
#include "client_test_env.h"

#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <game/content.h>

#include <math.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int BG[3] = {51, 64, 89};

struct MEAN
{
	double c[3];
};

/* The mean colour of a w x h region of the screenshot. */
MEAN screen_mean(const PICTURE &pic, int x, int y, int w, int h)
{
	MEAN m = {{0, 0, 0}};
	for(int j = y; j < y + h; j++)
		for(int i = x; i < x + w; i++)
			for(int k = 0; k < 3; k++)
				m.c[k] += pic.at(i, j)[k];
	for(double &v : m.c)
		v /= (double)w * h;
	return m;
}

/* The mean of a source rectangle at mipmap level `level` (2x2 boxes as GLU
 * builds them), each texel blended over the background. */
MEAN expected_mean(const IMAGE_INFO &src, int sx, int sy, int sw, int sh, int level)
{
	int w = sw, h = sh;
	std::vector<int> texels((size_t)w * h * 4);
	const unsigned char *pixels = (const unsigned char *)src.data;
	for(int y = 0; y < h; y++)
		for(int x = 0; x < w; x++)
			for(int k = 0; k < 4; k++)
				texels[((size_t)y * w + x) * 4 + k] = pixels[((size_t)(sy + y) * src.width + sx + x) * 4 + k];
	for(int l = 0; l < level; l++)
	{
		int hw = w / 2, hh = h / 2;
		std::vector<int> half((size_t)hw * hh * 4);
		for(int y = 0; y < hh; y++)
			for(int x = 0; x < hw; x++)
				for(int k = 0; k < 4; k++)
				{
					auto t = [&](int dx, int dy) { return texels[((size_t)(2 * y + dy) * w + 2 * x + dx) * 4 + k]; };
					half[((size_t)y * hw + x) * 4 + k] = (t(0, 0) + t(1, 0) + t(0, 1) + t(1, 1) + 2) / 4;
				}
		texels.swap(half);
		w = hw;
		h = hh;
	}
	MEAN m = {{0, 0, 0}};
	for(int i = 0; i < w * h; i++)
	{
		double a = texels[i * 4 + 3] / 255.0;
		for(int k = 0; k < 3; k++)
			m.c[k] += texels[i * 4 + k] * a + BG[k] * (1 - a);
	}
	for(double &v : m.c)
		v /= (double)w * h;
	return m;
}

class SCENE
{
public:
	struct ITEM
	{
		std::string what, file;
		int sx, sy, sw, sh; /* source rectangle in pixels */
		int x, y, level;
	};
	std::vector<ITEM> items;

	~SCENE()
	{
		for(auto &entry : images)
			mem_free(entry.second.img.data);
	}

	/* Draws the source rectangle at (x, y), shrunk by 2^level. */
	void draw(const std::string &what, const std::string &file, int sx, int sy, int sw, int sh, int x, int y,
		int level)
	{
		IMAGE_INFO &src = image(file);
		gfx_texture_set(texture(file));
		gfx_quads_begin();
		gfx_quads_setsubset(sx / (float)src.width, sy / (float)src.height, (sx + sw) / (float)src.width,
			(sy + sh) / (float)src.height);
		gfx_quads_drawTL((float)x, (float)y, (float)(sw >> level), (float)(sh >> level));
		gfx_quads_end();
		items.push_back({what, file, sx, sy, sw, sh, x, y, level});
	}

	/* A content sprite: its cells on its set's grid over the image. */
	void draw_sprite(int sprite, const std::string &file, int x, int y, int level)
	{
		const SPRITE *s = &data->sprites[sprite];
		IMAGE_INFO &src = image(file);
		int cw = src.width / s->set->gridx, ch = src.height / s->set->gridy;
		draw(s->name, file, s->x * cw, s->y * ch, s->w * cw, s->h * ch, x, y, level);
	}

	void draw_whole(const std::string &file, int x, int y, int level)
	{
		IMAGE_INFO &src = image(file);
		draw(file, file, 0, 0, src.width, src.height, x, y, level);
	}

	IMAGE_INFO &image(const std::string &file)
	{
		auto found = images.find(file);
		if(found == images.end())
		{
			ENTRY entry;
			EXPECT_EQ(gfx_load_png(&entry.img, file.c_str()), 1) << file;
			EXPECT_EQ(entry.img.format, IMG_RGBA) << file;
			entry.tex = gfx_load_texture_raw(entry.img.width, entry.img.height, entry.img.format, entry.img.data,
				entry.img.format, TEXLOAD_NORESAMPLE);
			found = images.emplace(file, entry).first;
		}
		return found->second.img;
	}

	int texture(const std::string &file) { return images[file].tex; }

private:
	struct ENTRY
	{
		IMAGE_INFO img = {};
		int tex = -1;
	};
	std::map<std::string, ENTRY> images;
};

bool is_color(const unsigned char *p, int r, int g, int b, int tolerance = 10)
{
	return abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance;
}

} // namespace

TEST(Scene, SpritesSkinsAndTextReachTheScreenshot)
{
	REQUIRE_XVFB();
	std::string savedir = client_test_setup("scene");
	ASSERT_EQ(gfx_init(), 0);
	std::unique_ptr<FONT_SET> fonts(new FONT_SET());
	ASSERT_EQ(font_set_load(fonts.get(), "fonts/default_font%d.tfnt", "fonts/default_font%d.png",
			  "fonts/default_font%d_b.png", 14, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36),
		0);
	gfx_text_set_default_font(fonts.get());

	gfx_clear(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f);
	gfx_mapscreen(0, 0, 800, 600);
	gfx_blend_normal();

	/* a missing image shows as the four-coloured square */
	int missing = gfx_load_texture("no_such_image.png", -1, 0);
	EXPECT_EQ(missing, gfx_invalid_texture());
	gfx_texture_set(missing);
	gfx_quads_begin();
	gfx_quads_drawTL(20, 20, 120, 120);
	gfx_quads_end();

	/* every content image, the two skins and the blob */
	SCENE scene;
	scene.draw_sprite(SPRITE_WEAPON_GUN_BODY, "game.png", 20, 160, 1);
	scene.draw_sprite(SPRITE_WEAPON_SHOTGUN_BODY, "game.png", 150, 160, 1);
	scene.draw_sprite(SPRITE_WEAPON_RIFLE_BODY, "game.png", 20, 230, 1);
	scene.draw_sprite(SPRITE_WEAPON_HAMMER_BODY, "game.png", 250, 230, 1);
	scene.draw_sprite(SPRITE_FLAG_RED, "game.png", 400, 160, 1);
	scene.draw_sprite(SPRITE_FLAG_BLUE, "game.png", 530, 160, 1);
	scene.draw_sprite(SPRITE_PICKUP_HEALTH, "game.png", 660, 160, 1);
	scene.draw_sprite(SPRITE_PICKUP_ARMOR, "game.png", 730, 160, 1);
	scene.draw_sprite(SPRITE_STAR1, "game.png", 660, 240, 1);
	scene.draw_sprite(SPRITE_PART_EXPL01, "particles.png", 730, 240, 2);
	scene.draw_sprite(SPRITE_HEARTS, "emoticons.png", 660, 320, 1);
	scene.draw_sprite(SPRITE_GHOST, "emoticons.png", 730, 320, 1);
	scene.draw_sprite(SPRITE_BROWSE_LOCK, "browse_icons.png", 660, 400, 0);
	scene.draw_sprite(SPRITE_BROWSE_HEART, "browse_icons.png", 730, 400, 0);
	scene.draw_sprite(SPRITE_MOX_BODY, "skins/default.png", 20, 340, 0);
	scene.draw_sprite(SPRITE_MOX_FOOT, "skins/default.png", 130, 340, 0);
	scene.draw_sprite(SPRITE_MOX_EYE_NORMAL, "skins/default.png", 130, 390, 0);
	scene.draw_sprite(SPRITE_MOX_BODY, "skins/x_ninja.png", 200, 340, 0);
	scene.draw_sprite(SPRITE_MOX_FOOT, "skins/x_ninja.png", 310, 340, 0);
	scene.draw_whole("gui_cursor.png", 590, 430, 0);
	scene.draw_whole("console_bar.png", 310, 390, 0);
	scene.draw_whole("console.png", 20, 450, 2);
	scene.draw_whole("blob.png", 100, 450, 2);
	scene.draw_whole("gui_logo.png", 544, 520, 2);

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

	/* the debug overlay's fixed grid font */
	scene.image("debug_font.png");
	gfx_texture_set(scene.texture("debug_font.png"));
	gfx_quads_text(20, 560, 16, 1, 1, 1, 1, "ticks: 1234 fps: 60");

	gfx_screenshot();
	gfx_swap();

	/* the first free number: 0001 when this test runs alone */
	std::string shot;
	for(const std::string &line : client_test_log())
		if(line.find("[client]: saved screenshot to '") == 0)
			shot = line.substr(31, line.size() - 32);
	ASSERT_EQ(shot.find(savedir + "/screenshots/screenshot"), 0u) << shot;
	PICTURE pic;
	ASSERT_EQ(image_png_load(&pic.img, shot.c_str()), 1);
	ASSERT_EQ(pic.img.width, 800);
	ASSERT_EQ(pic.img.height, 600);
	EXPECT_EQ(pic.count(0, 0, 800, 600, [](const unsigned char *p) { return p[3] != 255; }), 0);

	/* the invalid texture's quadrants, and the background around them */
	EXPECT_TRUE(is_color(pic.at(50, 50), 255, 0, 0));
	EXPECT_TRUE(is_color(pic.at(110, 50), 0, 255, 0));
	EXPECT_TRUE(is_color(pic.at(50, 110), 0, 0, 255));
	EXPECT_TRUE(is_color(pic.at(110, 110), 255, 255, 0));
	EXPECT_TRUE(is_color(pic.at(10, 10), BG[0], BG[1], BG[2]));
	EXPECT_TRUE(is_color(pic.at(790, 5), BG[0], BG[1], BG[2]));

	/* each sprite in its place with its own colours */
	for(const SCENE::ITEM &item : scene.items)
	{
		int w = item.sw >> item.level, h = item.sh >> item.level;
		MEAN got = screen_mean(pic, item.x, item.y, w, h);
		MEAN want = expected_mean(scene.image(item.file), item.sx, item.sy, item.sw, item.sh, item.level);
		double drawn = 0;
		for(int k = 0; k < 3; k++)
		{
			EXPECT_NEAR(got.c[k], want.c[k], 3.0) << item.what << " channel " << k;
			drawn += fabs(want.c[k] - BG[k]);
		}
		EXPECT_GT(drawn, 3.0) << item.what << " is more than background";
	}
	/* and recognisable: the flags are red and blue, the health heart red */
	MEAN red = screen_mean(pic, 400 + 32, 160 + 24, 64, 48);
	MEAN blue = screen_mean(pic, 530 + 32, 160 + 24, 64, 48);
	EXPECT_GT(red.c[0], red.c[2] + 40);
	EXPECT_GT(blue.c[2], blue.c[0] + 40);
	MEAN heart = screen_mean(pic, 660 + 20, 160 + 20, 24, 24);
	EXPECT_GT(heart.c[0], heart.c[1] + 60);

	/* the title: white glyph pixels, a darker outline, nothing beyond its width */
	auto white = [](const unsigned char *p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
	auto darker = [](const unsigned char *p) { return p[0] < BG[0] - 8 && p[2] < BG[2] - 8; };
	int right = 200 + (int)title_width;
	EXPECT_GT(title_width, 120);
	EXPECT_LT(title_width, 260);
	EXPECT_GT(pic.count(200, 30, right, 66, white), 300);
	EXPECT_GT(pic.count(195, 25, right + 5, 70, darker), 100);
	EXPECT_EQ(pic.count(right + 4, 30, 640, 66, white), 0);
	EXPECT_EQ(pic.count(200, 0, 640, 28, white), 0);

	/* the small line: golden glyphs in its row only */
	auto golden = [](const unsigned char *p) { return p[0] > 180 && p[1] > 140 && p[2] < 140; };
	EXPECT_GT(pic.count(200, 90, 500, 102, golden), 40);
	EXPECT_EQ(pic.count(200, 70, 500, 88, golden), 0);

	/* the paragraph takes two lines, none of them past 560 */
	EXPECT_GT(pic.count(200, 120, 560, 136, white), 100);
	EXPECT_GT(pic.count(200, 136, 560, 152, white), 100);
	EXPECT_EQ(pic.count(150, 154, 640, 159, white), 0);
	EXPECT_EQ(pic.count(564, 110, 640, 158, white), 0);

	/* the debug font's characters along their line */
	auto lit = [](const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
	EXPECT_GT(pic.count(20, 560, 20 + 19 * 8, 576, lit), 100);
	EXPECT_EQ(pic.count(20 + 19 * 8 + 8, 560, 300, 576, lit), 0);

	gfx_text_set_default_font(nullptr);
	gfx_shutdown();
}

/* Sprites are cut from the images by their cells, and the texture is
 * filtered: a drawing that reaches the edge of its cells shows up at the edge
 * of its neighbour. So the rim of every sprite's rectangle is clear wherever
 * it borders cells that are not its own (sprites may overlap on purpose,
 * and the image's own edges border nothing). */
TEST(ContentImages, SpritesStayInsideTheirCells)
{
	client_test_setup("content_images");
	struct SHEET
	{
		int set;
		const char *file;
	} sheets[] = {{SPRITESET_PARTICLES, "particles.png"}, {SPRITESET_GAME, "game.png"},
		{SPRITESET_MOX, "skins/default.png"}, {SPRITESET_MOX, "skins/x_ninja.png"},
		{SPRITESET_BROWSEICONS, "browse_icons.png"}, {SPRITESET_EMOTICONS, "emoticons.png"}};
	for(const SHEET &sheet : sheets)
	{
		const SPRITESET *set = &data->spritesets[sheet.set];
		PICTURE pic;
		ASSERT_EQ(gfx_load_png(&pic.img, sheet.file), 1) << sheet.file;
		ASSERT_EQ(pic.img.format, IMG_RGBA) << sheet.file;
		int cell = pic.img.width / set->gridx;
		ASSERT_EQ(pic.img.width, cell * set->gridx) << sheet.file;
		ASSERT_EQ(pic.img.height, cell * set->gridy) << sheet.file << ": square cells";
		if(sheet.set == SPRITESET_MOX)
		{
			EXPECT_EQ(cell, 32) << "the skins' body is the 96 x 96 pixels at the top left";
		}

		auto owner_elsewhere = [&](int sprite, int x, int y) {
			for(int i = 0; i < data->num_sprites; i++)
			{
				const SPRITE *o = &data->sprites[i];
				if(i != sprite && o->set == set && x >= o->x * cell && x < (o->x + o->w) * cell && y >= o->y * cell &&
					y < (o->y + o->h) * cell)
					return true;
			}
			return false;
		};
		for(int i = 0; i < data->num_sprites; i++)
		{
			const SPRITE *s = &data->sprites[i];
			if(s->set != set || s->w == 0)
				continue;
			int x0 = s->x * cell, y0 = s->y * cell, x1 = (s->x + s->w) * cell - 1, y1 = (s->y + s->h) * cell - 1;
			int leaks = 0;
			auto rim = [&](int x, int y, int outside_x, int outside_y) {
				bool borders_image = outside_x >= 0 && outside_y >= 0 && outside_x < pic.img.width &&
						     outside_y < pic.img.height;
				if(borders_image && !owner_elsewhere(i, x, y) && pic.at(x, y)[3] > 8)
					leaks++;
			};
			for(int x = x0; x <= x1; x++)
			{
				rim(x, y0, x, y0 - 1);
				rim(x, y1, x, y1 + 1);
			}
			for(int y = y0; y <= y1; y++)
			{
				rim(x0, y, x0 - 1, y);
				rim(x1, y, x1 + 1, y);
			}
			EXPECT_EQ(leaks, 0) << sheet.file << ": " << s->name << " reaches the edge of its cells";
		}
	}
}
