/*
 * Turns byte strings into glyph quads, or only measures them, starting from the pen kept in a
 * cursor. gfx_text_ex does the layout; for a wrapping cursor it asks wrap_run how much to place
 * next, and wrap_run finds out by calling gfx_text_ex again on scratch cursors. Those neither draw
 * nor wrap, which ends the recursion. gfx_text and gfx_text_width are one-shot calls on a fresh
 * cursor. The default font set and the text colour are shared state that later calls pick up.
 */
#include "text.h"

#include "graphics.h"

#include <base/system.h>

#include <math.h>

static FONT_SET *default_font_set = nullptr;
// The outline takes only the alpha, at 0.3 of its value: alpha 0.5 gives 0.15.
static float text_r = 1.0f, text_g = 1.0f, text_b = 1.0f, text_a = 1.0f;

/* A word runs up to and including its first space, tab or line feed. */
static int word_length(const char *text, int remaining)
{
	// In "ab cd" the first word is 3 characters long with its space; a last word without a blank
	// is all that remains.
	for(int i = 0; i < remaining; i++)
	{
		if(text[i] == ' ' || text[i] == '\t' || text[i] == '\n')
			return i + 1;
	}
	return remaining;
}

// Cuts to a whole pixel: 10.7 units at 2 pixels per unit is 21.4, cut to 21, which is 10.5 units.
static float snap(float v, float pixels_per_unit) { return truncf(v * pixels_per_unit) / pixels_per_unit; }

void gfx_text_set_default_font(FONT_SET *set) { default_font_set = set; }

void gfx_text_set_cursor(TEXT_CURSOR *cursor, float x, float y, float font_size, int flags)
{
	mem_zero(cursor, sizeof(*cursor));
	cursor->flags = flags;
	cursor->start_x = x;
	cursor->start_y = y;
	cursor->x = x;
	cursor->y = y;
	cursor->font_size = font_size;
	cursor->line_count = 1;
	cursor->charcount = 0;
	cursor->line_width = -1;
	cursor->font_set = nullptr;
}

/* How many characters of a run to lay out at the pen, and whether a new
 * line follows them, for a cursor that wraps at its line width. */
static int wrap_run(const TEXT_CURSOR *cursor, const char *text, int remaining, float pen_x, float pen_y,
	int at_line_start, int *new_line)
{
	int length = word_length(text, remaining);
	TEXT_CURSOR measure;
	gfx_text_set_cursor(&measure, pen_x, pen_y, cursor->font_size, 0);
	// Without this a cursor with its own font set would be measured in the default one.
	measure.font_set = cursor->font_set;
	gfx_text_ex(&measure, text, length);

	if(measure.x - pen_x > cursor->line_width)
	{
		/* wider than a whole line: cut it where the line ends */
		TEXT_CURSOR cutter;
		gfx_text_set_cursor(&cutter, pen_x, pen_y, cursor->font_size, TEXTFLAG_STOP_AT_END);
		cutter.font_set = cursor->font_set;
		cutter.start_x = cursor->start_x;
		cutter.line_width = cursor->line_width;
		gfx_text_ex(&cutter, text, length);
		*new_line = 1;
		// The word comes back here after a new line, so at least one character must be taken or
		// the loop in gfx_text_ex would never advance.
		if(at_line_start)
			return cutter.charcount > 0 ? cutter.charcount : 1; /* a new line would not help */
		// Up to three fitting characters are not split off: the whole word moves to the next line.
		// From four on the word is cut here.
		return cutter.charcount <= 3 ? 0 : cutter.charcount;
	}
	if(measure.x - cursor->start_x > cursor->line_width && !at_line_start)
	{
		*new_line = 1;
		return 0;
	}
	return length;
}

void gfx_text_ex(TEXT_CURSOR *cursor, const char *text, int length)
{
	FONT_SET *set = cursor->font_set ? cursor->font_set : default_font_set;
	if(length < 0)
		length = str_length(text);

	float screen_x0, screen_y0, screen_x1, screen_y1;
	gfx_getscreen(&screen_x0, &screen_y0, &screen_x1, &screen_y1);
	float fx = gfx_screenwidth() / (screen_x1 - screen_x0);
	float fy = gfx_screenheight() / (screen_y1 - screen_y0);

	// Text height is a whole number of pixels: font size 10 at 1.25 pixels per unit is 12.5, cut
	// to 12, so size becomes 9.6 units.
	float pixel_size = truncf(cursor->font_size * fy);
	float size = pixel_size / fy;
	FONT *font = font_set_pick(set, pixel_size);
	if(!font)
		return;

	float start_x = snap(cursor->x, fx), start_y = snap(cursor->y, fy);
	float draw_x = start_x, draw_y = start_y;
	int rendering = cursor->flags & TEXTFLAG_RENDER;
	int wraps = cursor->line_width > 0 && !(cursor->flags & TEXTFLAG_STOP_AT_END);
	int wrapped = 0;

	// Measuring skips the outline pass and makes no quad calls, so wrap_run can measure between
	// the outer call's gfx_quads_begin and gfx_quads_end.
	for(int pass = rendering ? 0 : 1; pass < 2; pass++)
	{
		const int text_pass = pass == 1;
		draw_x = start_x;
		draw_y = start_y;
		// A pen continued in mid-line gives 0 here, so even the first word of this call may move
		// to a new line.
		int at_line_start = draw_x <= snap(cursor->start_x, fx);
		int pos = 0;
		if(rendering)
		{
			gfx_texture_set(text_pass ? font->text_texture : font->outline_texture);
			gfx_quads_begin();
			if(text_pass)
				gfx_setcolor(text_r, text_g, text_b, text_a);
			else
				gfx_setcolor(0.0f, 0.0f, 0.0f, 0.3f * text_a);
		}

		int stopped = 0;
		while(pos < length && !stopped)
		{
			int new_line = 0;
			int run = length - pos;
			if(wraps)
				run = wrap_run(cursor, text + pos, length - pos, draw_x, draw_y, at_line_start, &new_line);
			if(run > length - pos)
				run = length - pos;

			for(int end = pos + run; pos < end; pos++)
			{
				// Unsigned, so that bytes from 128 up do not turn into negative table offsets.
				unsigned char c = (unsigned char)text[pos];
				if(c == '\n')
				{
					draw_x = snap(cursor->start_x, fx);
					draw_y = snap(draw_y + size, fy);
					at_line_start = 1;
					continue;
				}
				const float *glyph = &font->characters[c * FONT_GLYPH_VALUES];
				if(rendering)
				{
					gfx_quads_setsubset(glyph[GLYPH_TEX_X0], glyph[GLYPH_TEX_Y0], glyph[GLYPH_TEX_X1],
						glyph[GLYPH_TEX_Y1]);
					gfx_quads_drawTL(draw_x + glyph[GLYPH_OFFSET_X] * size, draw_y + glyph[GLYPH_OFFSET_Y] * size,
						glyph[GLYPH_WIDTH] * size, glyph[GLYPH_HEIGHT] * size);
				}
				/* kerning only with a character of this text */
				float kerning = pos + 1 < length ? font_kerning(font, text[pos], text[pos + 1]) : 0.0f;
				float advance = (glyph[GLYPH_ADVANCE_X] + kerning) * size;
				if((cursor->flags & TEXTFLAG_STOP_AT_END) && draw_x + advance - cursor->start_x > cursor->line_width)
				{
					// The character that did not fit is neither drawn nor counted, so charcount
					// tells wrap_run how many fit.
					stopped = 1;
					break;
				}
				draw_x += advance;
				at_line_start = 0;
				// Counted in the text pass alone, or drawing would count every character twice.
				if(text_pass)
					cursor->charcount++;
			}

			if(new_line && !stopped)
			{
				draw_x = snap(cursor->start_x, fx);
				draw_y = snap(draw_y + size, fy);
				at_line_start = 1;
				wrapped = 1;
			}
		}

		if(rendering)
			gfx_quads_end();
	}

	cursor->x = draw_x;
	if(wrapped)
		cursor->y = draw_y;
}

void gfx_text(FONT_SET *set, float x, float y, float size, const char *text, int max_width)
{
	TEXT_CURSOR cursor;
	gfx_text_set_cursor(&cursor, x, y, size, TEXTFLAG_RENDER);
	cursor.line_width = (float)max_width;
	gfx_text_ex(&cursor, text, -1);
}

float gfx_text_width(FONT_SET *set, float size, const char *text, int length)
{
	TEXT_CURSOR cursor;
	gfx_text_set_cursor(&cursor, 0, 0, size, 0);
	// The pen starts at 0, so its final x is the width; it stays 0 when no font is found.
	gfx_text_ex(&cursor, text, length);
	return cursor.x;
}

void gfx_text_color(float r, float g, float b, float a)
{
	text_r = r;
	text_g = g;
	text_b = b;
	text_a = a;
}
