/* Bitmap fonts: one ".tfnt" metrics file and two pages per pixel size.
 *
 * The metrics file is exactly FONT_FILE_SIZE (134666) bytes of signed 16-bit
 * little-endian integers:
 *
 *   offset  count      field
 *   0       1          size: the pixel size the font was baked at
 *   2       1          page width in pixels
 *   4       1          page height in pixels
 *   6       2          unused
 *   10      256 x 7    per character code: x, y (top-left on the page), width,
 *                      height, x offset, y offset (of the top-left relative to
 *                      the pen, which sits at the top-left of the line), advance
 *   3594    65536      kerning in pixels at [right x 256 + left]; only the low
 *                      byte counts, as a signed 8-bit value
 *
 * In memory every glyph is converted once into page texture coordinates and
 * into multiples of the font size, so that layout only multiplies. The text
 * page carries the glyphs' coverage in alpha, the outline page a widened
 * coverage on the same rectangles.
 */
#ifndef ENGINE_CLIENT_FONT_H
#define ENGINE_CLIENT_FONT_H

enum
{
	FONT_FILE_SIZE = 134666,
	FONT_NUM_CHARS = 256,
	FONT_GLYPH_VALUES = 9,
	FONT_KERNING_SIZE = 65536,
	FONT_SET_MAX = 14,
};

/* glyph values in memory, in this order */
enum
{
	GLYPH_TEX_X0 = 0,
	GLYPH_TEX_Y0,
	GLYPH_TEX_X1,
	GLYPH_TEX_Y1,
	GLYPH_WIDTH,
	GLYPH_HEIGHT,
	GLYPH_OFFSET_X,
	GLYPH_OFFSET_Y,
	GLYPH_ADVANCE_X,
};

struct FONT
{
	int text_texture;
	int outline_texture;
	int size;
	float characters[FONT_NUM_CHARS * FONT_GLYPH_VALUES];
	signed char kerning[FONT_KERNING_SIZE];
};

struct FONT_SET
{
	int count;
	FONT fonts[FONT_SET_MAX];
};

/* Converts the bytes of a metrics file; -1 (with a log line) when it is not
 * exactly FONT_FILE_SIZE bytes or its size or a page side is not positive.
 * The textures are left at -1. */
int font_parse(FONT *font, const void *data, int size);

/* Reads a metrics file through the engine's file search; 0 or -1. */
int font_load(FONT *font, const char *filename);

/* Loads count sizes (at most FONT_SET_MAX) formatting each pattern with the
 * size; set->count is the number of fonts actually loaded. 0 when all loaded,
 * -1 at the first metrics file that fails. */
int font_set_load(FONT_SET *set, const char *metrics_pattern, const char *text_pattern,
	const char *outline_pattern, int count, ...);

/* The first font at least pixel_size big, else the biggest; null when empty. */
FONT *font_set_pick(FONT_SET *set, float pixel_size);

void font_character_info(FONT *font, char c, float *tex_x0, float *tex_y0, float *tex_x1, float *tex_y1,
	float *width, float *height, float *x_offset, float *y_offset, float *x_advance);
float font_kerning(FONT *font, char left, char right);
float font_text_width(FONT *font, const char *text, int length, float size);

#endif
