/* A 5 by 7 pixel font for ASCII 32 to 126, the one typeface of the generated
 * art (debug font, logo, tile numbers). */
#ifndef TOOLS_IMAGEGEN_FONT_H
#define TOOLS_IMAGEGEN_FONT_H

#include "canvas.h"

enum
{
	FONT_COLUMNS = 5,
	FONT_ROWS = 7,
};

// Row bits of a glyph, top row first, bit 4 the leftmost column; unknown
// characters give the "?" glyph.
const unsigned char *font_glyph(int c);

// The glyph's lit pixels as one shape: each pixel a square of `px` local
// units at (x, y) + (column, row) * px, rounded by `round` of its size.
SHAPE font_glyph_shape(int c, float x, float y, float px, float round = 0.25f);
SHAPE font_text_shape(const char *text, float x, float y, float px, float spacing = 1.0f, float round = 0.25f);
float font_text_width(const char *text, float px, float spacing = 1.0f);

#endif
