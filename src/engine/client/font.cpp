/*
 * Turns baked bitmap font metrics into tables for text layout and loads them in sets of several
 * pixel sizes. font_set_load builds the file names for each size, has font_load read the metrics
 * and font_parse convert them, then attaches the two texture pages. Layout picks a font by pixel
 * size and multiplies the stored fractions of the font size by the size it draws at. The pages go
 * through the graphics module, so gfx_init has to run first for them to be real textures.
 */
#include "font.h"

#include "graphics.h"

#include <base/system.h>
#include <engine/engine.h>

#include <stdarg.h>

enum
{
	FONT_HEADER_VALUES = 5,
	FONT_GLYPH_RECORD = 7,
	FONT_KERNING_OFFSET = (FONT_HEADER_VALUES + FONT_NUM_CHARS * FONT_GLYPH_RECORD) * 2,
};

static int read_s16(const unsigned char *data, int index)
{
	// The cast to short restores the sign: bytes FF FF combine to 65535 and come back as -1.
	return (short)(data[index * 2] | (data[index * 2 + 1] << 8));
}

int font_parse(FONT *font, const void *data, int size)
{
	const unsigned char *bytes = (const unsigned char *)data;
	if(size != FONT_FILE_SIZE)
	{
		dbg_msg("font/loading", "metrics are %d bytes, expected %d", size, (int)FONT_FILE_SIZE);
		return -1;
	}
	// The header is checked before anything is written, so a rejected file leaves the font
	// untouched and the divisions below have non-zero divisors.
	int font_size = read_s16(bytes, 0);
	int page_width = read_s16(bytes, 1);
	int page_height = read_s16(bytes, 2);
	if(font_size <= 0 || page_width <= 0 || page_height <= 0)
	{
		dbg_msg("font/loading", "bad metrics header: size=%d page=%dx%d", font_size, page_width, page_height);
		return -1;
	}

	font->text_texture = -1;
	font->outline_texture = -1;
	font->size = font_size;
	float scale = 1.0f / font_size;
	for(int c = 0; c < FONT_NUM_CHARS; c++)
	{
		int base = FONT_HEADER_VALUES + c * FONT_GLYPH_RECORD;
		// On a page 256 wide, x = 64 and w = 32 become texture coordinates 0.25 and 0.375; at font
		// size 20 that width is stored as 1.6.
		float x = (float)read_s16(bytes, base + 0);
		float y = (float)read_s16(bytes, base + 1);
		float w = (float)read_s16(bytes, base + 2);
		float h = (float)read_s16(bytes, base + 3);
		float *glyph = &font->characters[c * FONT_GLYPH_VALUES];
		glyph[GLYPH_TEX_X0] = x / page_width;
		glyph[GLYPH_TEX_Y0] = y / page_height;
		glyph[GLYPH_TEX_X1] = (x + w) / page_width;
		glyph[GLYPH_TEX_Y1] = (y + h) / page_height;
		glyph[GLYPH_WIDTH] = w * scale;
		glyph[GLYPH_HEIGHT] = h * scale;
		glyph[GLYPH_OFFSET_X] = read_s16(bytes, base + 4) * scale;
		glyph[GLYPH_OFFSET_Y] = read_s16(bytes, base + 5) * scale;
		glyph[GLYPH_ADVANCE_X] = read_s16(bytes, base + 6) * scale;
	}
	for(int i = 0; i < FONT_KERNING_SIZE; i++)
		font->kerning[i] = (signed char)bytes[FONT_KERNING_OFFSET + i * 2];
	return 0;
}

int font_load(FONT *font, const char *filename)
{
	FILE_HANDLE file = engine_openfile(filename, FILE_READ);
	if(!file)
		return -1;
	long length = io_length(file);
	int result = -1;
	if(length != FONT_FILE_SIZE)
		dbg_msg("font/loading", "'%s' is %ld bytes, expected %d", filename, length, (int)FONT_FILE_SIZE);
	else
	{
		unsigned char *data = (unsigned char *)mem_alloc(FONT_FILE_SIZE, 1);
		if(data && io_read(file, data, FONT_FILE_SIZE) == FONT_FILE_SIZE)
			result = font_parse(font, data, FONT_FILE_SIZE);
		else
			dbg_msg("font/loading", "failed to read '%s'", filename);
		if(data)
			mem_free(data);
	}
	io_close(file);
	return result;
}

int font_set_load(FONT_SET *set, const char *metrics_pattern, const char *text_pattern,
	const char *outline_pattern, int count, ...)
{
	va_list args;
	va_start(args, count);
	set->count = 0;
	// The variable arguments must be ints; sizes beyond the cap are dropped without an error.
	if(count > FONT_SET_MAX)
		count = FONT_SET_MAX;
	int result = 0;
	for(int i = 0; i < count; i++)
	{
		int size = va_arg(args, int);
		char metrics[256], text[256], outline[256];
		/* the patterns are the caller's own constants, each with one %d */
		str_format(metrics, sizeof(metrics), metrics_pattern, size);
		str_format(text, sizeof(text), text_pattern, size);
		str_format(outline, sizeof(outline), outline_pattern, size);

		FONT *font = &set->fonts[set->count];
		if(font_load(font, metrics) != 0)
		{
			dbg_msg("font/loading", "failed loading font %s.", metrics);
			result = -1;
			break;
		}
		if(size > 0) /* kerning divides by it */
			font->size = size;
		// This has to follow font_load, because font_parse resets both handles to -1.
		font->text_texture = gfx_load_texture(text, IMG_ALPHA, TEXLOAD_NORESAMPLE);
		font->outline_texture = gfx_load_texture(outline, IMG_ALPHA, TEXLOAD_NORESAMPLE);
		// Counted only once complete, so fonts loaded before a failure stay usable.
		set->count++;
	}
	va_end(args);
	return result;
}

FONT *font_set_pick(FONT_SET *set, float pixel_size)
{
	if(!set || set->count <= 0)
		return nullptr;
	// Relies on the sizes being in ascending order: with 12, 20 and 36 loaded, 14 picks 20 and 50
	// falls through to 36.
	for(int i = 0; i < set->count; i++)
	{
		if(set->fonts[i].size >= pixel_size)
			return &set->fonts[i];
	}
	return &set->fonts[set->count - 1];
}

void font_character_info(FONT *font, char c, float *tex_x0, float *tex_y0, float *tex_x1, float *tex_y1,
	float *width, float *height, float *x_offset, float *y_offset, float *x_advance)
{
	// Plain char may be signed; without the cast, codes above 127 would index before the table.
	const float *glyph = &font->characters[(unsigned char)c * FONT_GLYPH_VALUES];
	*tex_x0 = glyph[GLYPH_TEX_X0];
	*tex_y0 = glyph[GLYPH_TEX_Y0];
	*tex_x1 = glyph[GLYPH_TEX_X1];
	*tex_y1 = glyph[GLYPH_TEX_Y1];
	*width = glyph[GLYPH_WIDTH];
	*height = glyph[GLYPH_HEIGHT];
	*x_offset = glyph[GLYPH_OFFSET_X];
	*y_offset = glyph[GLYPH_OFFSET_Y];
	*x_advance = glyph[GLYPH_ADVANCE_X];
}

float font_kerning(FONT *font, char left, char right)
{
	// For 'A' (65) followed by 'V' (86) the index is 86 * 256 + 65 = 22081; a stored -2 at size 20
	// gives -0.1.
	return font->kerning[(unsigned char)right * 256 + (unsigned char)left] / (float)font->size;
}

float font_text_width(FONT *font, const char *text, int length, float size)
{
	if(length < 0)
		length = str_length(text);
	float width = 0.0f;
	for(int i = 0; i < length; i++)
	{
		width += font->characters[(unsigned char)text[i] * FONT_GLYPH_VALUES + GLYPH_ADVANCE_X];
		// Kerning belongs to a pair, so nothing is added after the last character.
		if(i + 1 < length)
			width += font_kerning(font, text[i], text[i + 1]);
	}
	return width * size;
}
