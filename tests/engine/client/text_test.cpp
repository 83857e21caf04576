#include "client_test_env.h"

#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void put(std::vector<unsigned char> &file, int index, int value)
{
	file[index * 2] = (unsigned char)(value & 0xff);
	file[index * 2 + 1] = (unsigned char)((value >> 8) & 0xff);
}

/* A metrics file of pixel size 10 with made-up advances: 'a' and ' ' 15
 * pixels, 'b' 20, every other code 10; "AV" kerns by -5. */
std::vector<unsigned char> metrics_file(int size = 10, int page_w = 256, int page_h = 128)
{
	std::vector<unsigned char> file(FONT_FILE_SIZE);
	put(file, 0, size);
	put(file, 1, page_w);
	put(file, 2, page_h);
	for(int c = 0; c < 256; c++)
	{
		int base = 5 + c * 7;
		put(file, base + 0, (c % 16) * 16);
		put(file, base + 1, (c / 16) * 8);
		put(file, base + 2, 8);
		put(file, base + 3, 10);
		put(file, base + 4, 1);
		put(file, base + 5, -2);
		put(file, base + 6, c == 'a' || c == ' ' ? 15 : c == 'b' ? 20 : 10);
	}
	put(file, 5 + 256 * 7 + 'V' * 256 + 'A', -5);
	/* only the low byte counts: 0x1f7 reads as -9 */
	put(file, 5 + 256 * 7 + 'T' * 256 + 'o', 0x1f7);
	return file;
}

class Text : public ::testing::Test
{
protected:
	std::unique_ptr<FONT_SET> set{new FONT_SET()};
	void SetUp() override
	{
		client_test_setup(client_test_name().c_str());
		config.dbg_stress = 1; /* layout needs no window */
		ASSERT_EQ(gfx_init(), 0);
		std::vector<unsigned char> file = metrics_file();
		ASSERT_EQ(font_parse(&set->fonts[0], file.data(), (int)file.size()), 0);
		set->count = 1;
		gfx_text_set_default_font(set.get());
	}
	void TearDown() override
	{
		gfx_text_set_default_font(nullptr);
		gfx_shutdown();
	}

	TEXT_CURSOR layout(const char *text, float line_width, int flags = 0, int length = -1)
	{
		TEXT_CURSOR cursor;
		gfx_text_set_cursor(&cursor, 0, 0, 10, flags);
		cursor.line_width = line_width;
		gfx_text_ex(&cursor, text, length);
		return cursor;
	}
};

} // namespace

TEST_F(Text, MetricsAreConvertedToMultiplesOfTheSize)
{
	float v[9];
	font_character_info(&set->fonts[0], 'b', &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
	EXPECT_FLOAT_EQ(v[0], ('b' % 16) * 16 / 256.0f);
	EXPECT_FLOAT_EQ(v[1], ('b' / 16) * 8 / 128.0f);
	EXPECT_FLOAT_EQ(v[2], (('b' % 16) * 16 + 8) / 256.0f);
	EXPECT_FLOAT_EQ(v[3], (('b' / 16) * 8 + 10) / 128.0f);
	EXPECT_FLOAT_EQ(v[4], 0.8f);
	EXPECT_FLOAT_EQ(v[5], 1.0f);
	EXPECT_FLOAT_EQ(v[6], 0.1f);
	EXPECT_FLOAT_EQ(v[7], -0.2f);
	EXPECT_FLOAT_EQ(v[8], 2.0f);
	EXPECT_FLOAT_EQ(font_kerning(&set->fonts[0], 'A', 'V'), -0.5f);
	EXPECT_FLOAT_EQ(font_kerning(&set->fonts[0], 'V', 'A'), 0.0f);
	EXPECT_FLOAT_EQ(font_kerning(&set->fonts[0], 'o', 'T'), -0.9f);
	EXPECT_FLOAT_EQ(font_text_width(&set->fonts[0], "AV", -1, 10), 15.0f);
}

TEST_F(Text, RefusesMetricsOfTheWrongSizeOrWithEmptyFields)
{
	FONT font;
	std::vector<unsigned char> file = metrics_file();
	EXPECT_EQ(font_parse(&font, file.data(), FONT_FILE_SIZE - 1), -1);
	EXPECT_EQ(font_parse(&font, file.data(), 0), -1);
	for(int field = 0; field < 3; field++)
	{
		for(int value : {0, -4})
		{
			std::vector<unsigned char> bad = file;
			put(bad, field, value);
			EXPECT_EQ(font_parse(&font, bad.data(), FONT_FILE_SIZE), -1) << field << " " << value;
		}
	}

	/* a file one byte long is refused by the loader too */
	std::string path = std::string(engine_savedir()) + "/short.tfnt";
	FILE_HANDLE f = io_open(path.c_str(), FILE_WRITE);
	ASSERT_TRUE(f);
	io_write(f, file.data(), FONT_FILE_SIZE - 1);
	io_close(f);
	EXPECT_EQ(font_load(&font, "short.tfnt"), -1);
	EXPECT_EQ(font_load(&font, "missing.tfnt"), -1);
}

TEST_F(Text, WrapsWordsAtTheLineWidth)
{
	/* "aaa " and "bbb" are 60 units each: the second word goes down a line */
	TEXT_CURSOR c = layout("aaa bbb", 100);
	EXPECT_FLOAT_EQ(c.x, 60);
	EXPECT_FLOAT_EQ(c.y, 10);
	EXPECT_EQ(c.charcount, 7);
	EXPECT_EQ(c.line_count, 1);

	/* without a line width everything stays on one line */
	c = layout("aaa bbb", -1);
	EXPECT_FLOAT_EQ(c.x, 120);
	EXPECT_FLOAT_EQ(c.y, 0);
}

TEST_F(Text, SplitsWordsWiderThanALine)
{
	/* ten b of 20 units at a line of 100: five stay, five go down */
	TEXT_CURSOR c = layout("bbbbbbbbbb", 100);
	EXPECT_FLOAT_EQ(c.x, 100);
	EXPECT_FLOAT_EQ(c.y, 10);
	EXPECT_EQ(c.charcount, 10);

	/* after "aaaa " only one b would fit: too few to leave there */
	c = layout("aaaa bbbbbbbbbb", 100);
	EXPECT_FLOAT_EQ(c.x, 100);
	EXPECT_FLOAT_EQ(c.y, 20);
	EXPECT_EQ(c.charcount, 15);
}

TEST_F(Text, WrappingAlwaysMovesOn)
{
	/* lines narrower than a glyph: one character a line, and it ends */
	TEXT_CURSOR c = layout("abc def", 5);
	EXPECT_EQ(c.charcount, 7);
	EXPECT_FLOAT_EQ(c.y, 70); /* a new line after each */
	c = layout("bbbb", 45); /* two fit: fewer than four, on an empty line */
	EXPECT_EQ(c.charcount, 4);
	EXPECT_FLOAT_EQ(c.y, 10);
	c = layout(" \t\n\n  x", 0.001f);
	EXPECT_EQ(c.charcount, 5);

	/* a start left of the line start (negative positions snap toward 0) */
	TEXT_CURSOR n;
	gfx_text_set_cursor(&n, -10.4f, 0, 10, 0);
	n.line_width = 30;
	gfx_text_ex(&n, "aaaa aaaa", -1);
	EXPECT_EQ(n.charcount, 9);

	/* a font size under one pixel lays out with zero advances */
	TEXT_CURSOR tiny;
	gfx_text_set_cursor(&tiny, 0, 0, 0.4f, 0);
	tiny.line_width = 100;
	gfx_text_ex(&tiny, "aaaa bbbb", -1);
	EXPECT_FLOAT_EQ(tiny.x, 0);
}

TEST_F(Text, LineFeedsMoveThePenButNotTheCursorLine)
{
	TEXT_CURSOR c = layout("ab\ncd", -1);
	EXPECT_FLOAT_EQ(c.x, 20);
	EXPECT_FLOAT_EQ(c.y, 0);
	EXPECT_EQ(c.charcount, 4);
}

TEST_F(Text, StopAtEndCountsWhatFits)
{
	TEXT_CURSOR c = layout("aaaaaa", 50, TEXTFLAG_STOP_AT_END);
	EXPECT_EQ(c.charcount, 3);
	EXPECT_FLOAT_EQ(c.x, 45);
	EXPECT_FLOAT_EQ(c.y, 0);
}

TEST_F(Text, WidthsKernOnlyWithinTheMeasuredText)
{
	EXPECT_FLOAT_EQ(gfx_text_width(nullptr, 10, "", -1), 0);
	EXPECT_FLOAT_EQ(gfx_text_width(nullptr, 10, "abc", 0), 0);
	EXPECT_FLOAT_EQ(gfx_text_width(nullptr, 10, "AV", -1), 15);
	EXPECT_FLOAT_EQ(gfx_text_width(nullptr, 10, "AV", 1), 10);
	EXPECT_FLOAT_EQ(font_text_width(&set->fonts[0], "AV", 1, 10), 10);
	/* the size used is snapped to whole pixels: 10.7 draws at 10 */
	EXPECT_FLOAT_EQ(gfx_text_width(nullptr, 10.7f, "ab", -1), 35);
}

TEST_F(Text, PositionsSnapToWholePixels)
{
	/* 800 units across 1600 pixels: multiples of half a unit */
	gfx_shutdown();
	config.gfx_screen_width = 1600;
	config.gfx_screen_height = 1200;
	ASSERT_EQ(gfx_init(), 0);
	gfx_mapscreen(0, 0, 800, 600);
	struct CASE
	{
		float x, want;
	} cases[] = {{10.3f, 10.0f}, {10.7f, 10.5f}, {0.2f, 0.0f}, {-3.3f, -3.0f}};
	for(const CASE &c : cases)
	{
		TEXT_CURSOR cursor;
		gfx_text_set_cursor(&cursor, c.x, c.x, 10, 0);
		gfx_text_ex(&cursor, "", 0);
		EXPECT_FLOAT_EQ(cursor.x, c.want) << c.x;
	}
}

TEST(Fonts, TheBakedSetLoadsAndPicksBySize)
{
	client_test_setup("fontset");
	config.dbg_stress = 1;
	ASSERT_EQ(gfx_init(), 0);
	std::unique_ptr<FONT_SET> set(new FONT_SET());
	ASSERT_EQ(font_set_load(set.get(), "fonts/default_font%d.tfnt", "fonts/default_font%d.png",
			  "fonts/default_font%d_b.png", 14, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36),
		0);
	ASSERT_EQ(set->count, 14);
	struct CASE
	{
		float pixels;
		int size;
	} cases[] = {{12.5f, 13}, {21, 36}, {40, 36}, {5, 8}, {8, 8}, {20, 20}};
	for(const CASE &c : cases)
		EXPECT_EQ(font_set_pick(set.get(), c.pixels)->size, c.size) << c.pixels;

	/* the baker's glyphs sit on their pages and advance */
	for(int i = 0; i < set->count; i++)
	{
		FONT *font = &set->fonts[i];
		for(char ch : {'A', 'g', 'W', '0', (char)0xe9})
		{
			float v[9];
			font_character_info(font, ch, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
			EXPECT_GE(v[0], 0.0f);
			EXPECT_LE(v[2], 1.0f);
			EXPECT_LT(v[0], v[2]);
			EXPECT_LT(v[1], v[3]);
			EXPECT_GT(v[4], 0.0f);
			EXPECT_GT(v[8], 0.3f);
			EXPECT_LT(v[8], 1.2f);
		}
	}
	/* a kerned pair in the biggest size */
	EXPECT_LT(font_kerning(&set->fonts[13], 'A', 'V'), 0.0f);

	/* only the fonts that loaded count */
	EXPECT_EQ(font_set_load(set.get(), "fonts/default_font%d.tfnt", "fonts/default_font%d.png",
			  "fonts/default_font%d_b.png", 3, 8, 9, 7),
		-1);
	EXPECT_EQ(set->count, 2);
	EXPECT_TRUE(client_test_logged("[font/loading]: failed loading font fonts/default_font7.tfnt."));
	EXPECT_EQ(font_set_load(set.get(), "fonts/none%d.tfnt", "a", "b", 1, 8), -1);
	EXPECT_EQ(set->count, 0);
	EXPECT_EQ(font_set_pick(set.get(), 10), nullptr);
	gfx_shutdown();
}
