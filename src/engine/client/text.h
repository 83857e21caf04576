/* Text layout and drawing over the bitmap fonts of font.h.
 *
 * A caller-owned TEXT_CURSOR carries the pen across calls. Positions are in
 * the virtual screen of gfx_mapscreen and snapped to whole window pixels at
 * the start of every line; the font of the set nearest the on-screen pixel
 * size is used. Drawing runs two passes over the same layout: a faint black
 * outline pass, then the text in the text colour.
 */
#ifndef ENGINE_CLIENT_TEXT_H
#define ENGINE_CLIENT_TEXT_H

#include "font.h"

enum
{
	TEXTFLAG_RENDER = 1,
	TEXTFLAG_STOP_AT_END = 4,
};

struct TEXT_CURSOR
{
	int flags;
	int line_count;
	int charcount; /* characters the layout advanced over */
	float start_x, start_y; /* where lines begin */
	float line_width; /* not above 0: no wrapping */
	float x, y; /* the pen */
	FONT_SET *font_set; /* null: the default set */
	float font_size; /* line height in virtual units */
};

void gfx_text_set_default_font(FONT_SET *set);
void gfx_text_set_cursor(TEXT_CURSOR *cursor, float x, float y, float font_size, int flags);
void gfx_text_ex(TEXT_CURSOR *cursor, const char *text, int length);
/* set is ignored: both draw and measure with the default set */
void gfx_text(FONT_SET *set, float x, float y, float size, const char *text, int max_width);
float gfx_text_width(FONT_SET *set, float size, const char *text, int length);
void gfx_text_color(float r, float g, float b, float a);

#endif
