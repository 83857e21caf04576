/* Bakes the client's bitmap fonts from a TrueType face at build time.
 *
 * For every pixel size it writes three files into the output directory:
 * "default_font%d.tfnt" (the metrics, see engine/client/font.h),
 * "default_font%d.png" (white glyphs, coverage in alpha) and
 * "default_font%d_b.png" (the same rectangles holding a widened coverage,
 * drawn under the text as its outline). Character codes are Latin-1.
 *
 * Usage: fontgen <font.ttf> <output directory>
 */
#include <engine/client/font.h>
#include <engine/client/image.h>

#include <base/system.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>

// Pixel sizes to bake. Each one yields its own set of files, and main stops at the first size that
// fails.
static const int font_sizes[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36};

enum
{
	// Empty pixels kept between neighbouring cells and along the page border.
	CELL_SPACING = 1,
	MAX_PAGE_SIDE = 2048,
};

struct GLYPH
{
	// Set once the face has a glyph for the code and it rendered, even if it draws nothing. A
	// space is present with an advance but has null coverage, so kerning tests this field while
	// packing and drawing test coverage.
	int present;
	int width, height; /* of the cell, outline margin included */
	int x_offset, y_offset, advance;
	int x, y; /* place on the page */
	// Allocated by render_glyph and freed at the end of bake_size; null when there is nothing to
	// draw.
	unsigned char *coverage; /* width x height */
};

/* The outline reaches this many pixels beyond the glyph. */
static int outline_radius(int size)
{
	// Grows with the size but never falls below one pixel: 8 to 15 give 1, 16 to 20 give 2, 36
	// gives 4.
	int radius = (size + 4) / 10;
	return radius < 1 ? 1 : radius;
}

/* Where the baseline sits below the top of the line: capitals start just
 * under the top and descenders end just past the line's height. */
static int baseline_of(int size) { return (int)floorf(size * 0.78f + 0.5f); }

// Fills one glyph from the face at its current pixel size. A code without a glyph is no error: it
// returns 0 and leaves the record zeroed. Only a failed load returns -1.
static int render_glyph(FT_Face face, int code, int size, GLYPH *glyph)
{
	mem_zero(glyph, sizeof(*glyph));
	/* control codes have nothing to show or advance */
	if(code < 32 || (code >= 127 && code < 160))
		return 0;
	FT_UInt index = FT_Get_Char_Index(face, code);
	if(index == 0)
		return 0;
	if(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
	{
		dbg_msg("fontgen", "failed to render character %d at size %d", code, size);
		return -1;
	}
	FT_GlyphSlot slot = face->glyph;
	FT_Bitmap *bitmap = &slot->bitmap;
	int pad = outline_radius(size);
	glyph->present = 1;
	// FreeType counts in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, so
	// 400 (6.25 pixels) becomes 6.
	glyph->advance = (int)((slot->advance.x + 32) >> 6);
	if(bitmap->width == 0 || bitmap->rows == 0)
		return 0; /* a space: advance only */

	glyph->width = (int)bitmap->width + pad * 2;
	glyph->height = (int)bitmap->rows + pad * 2;
	// Both offsets move back by the margin, so the glyph itself stays put although its cell grew.
	// At size 20 the baseline is 16 and the margin 2, so a bitmap_top of 14 gives a y_offset of 0.
	glyph->x_offset = slot->bitmap_left - pad;
	glyph->y_offset = baseline_of(size) - slot->bitmap_top - pad;
	glyph->coverage = (unsigned char *)mem_alloc(glyph->width * glyph->height, 1);
	mem_zero(glyph->coverage, glyph->width * glyph->height);
	// Copied row by row because the bitmap's pitch may differ from its width. The margin around it
	// stays zero, leaving room for the outline.
	for(unsigned y = 0; y < bitmap->rows; y++)
	{
		const unsigned char *src = bitmap->buffer + (int)y * bitmap->pitch;
		mem_copy(glyph->coverage + (y + pad) * glyph->width + pad, src, bitmap->width);
	}
	return 0;
}

/* Shelf packing in character order; the page height needed for a width. */
static int pack_height(GLYPH *glyphs, int page_width, int place)
{
	int x = CELL_SPACING, y = CELL_SPACING, row = 0;
	for(int c = 0; c < FONT_NUM_CHARS; c++)
	{
		GLYPH *g = &glyphs[c];
		if(!g->coverage)
			continue;
		// A cell wider than the page fits on no shelf, so this width is ruled out.
		if(g->width + CELL_SPACING * 2 > page_width)
			return -1;
		// Starts a new shelf below the tallest cell of the current one. On a page 64 wide, cells
		// of 30x10 and 30x12 share the shelf at y 1; a third goes to y 14.
		if(x + g->width + CELL_SPACING > page_width)
		{
			x = CELL_SPACING;
			y += row + CELL_SPACING;
			row = 0;
		}
		if(place)
		{
			g->x = x;
			g->y = y;
		}
		x += g->width + CELL_SPACING;
		if(g->height > row)
			row = g->height;
	}
	return y + row + CELL_SPACING;
}

static int next_power_of_two(int v)
{
	int p = 1;
	while(p < v)
		p <<= 1;
	return p;
}

// Tries each power-of-two width without placing anything, then packs once more with the best width
// to store the positions. Returns -1, with the outputs untouched, when no page fits.
static int choose_page(GLYPH *glyphs, int *page_width, int *page_height)
{
	int best_area = -1;
	for(int w = 64; w <= MAX_PAGE_SIDE; w <<= 1)
	{
		int needed = pack_height(glyphs, w, 0);
		if(needed < 0)
			continue;
		int h = next_power_of_two(needed);
		// Pages are never taller than wide.
		if(h > MAX_PAGE_SIDE || h > w)
			continue;
		// The strict comparison keeps the narrower page on a tie: 128x128 wins over 256x64.
		if(best_area < 0 || w * h < best_area)
		{
			best_area = w * h;
			*page_width = w;
			*page_height = h;
		}
	}
	if(best_area < 0)
		return -1;
	pack_height(glyphs, *page_width, 1);
	return 0;
}

// Takes the strongest coverage within reach, weighted by distance, so overlapping neighbours don't
// add up and the result stays within 255.
static unsigned char outline_at(const GLYPH *g, int x, int y, int radius)
{
	float best = 0.0f;
	for(int dy = -radius; dy <= radius; dy++)
	{
		for(int dx = -radius; dx <= radius; dx++)
		{
			int sx = x + dx, sy = y + dy;
			// Stays inside the cell, so no neighbour on the page can bleed in.
			if(sx < 0 || sy < 0 || sx >= g->width || sy >= g->height)
				continue;
			// Full strength up to radius - 0.5, then a soft edge. With radius 2, a distance of 2
			// weighs 0.5 and the corner at 2.83 nothing.
			float weight = radius + 0.5f - sqrtf((float)(dx * dx + dy * dy));
			if(weight <= 0.0f)
				continue;
			if(weight > 1.0f)
				weight = 1.0f;
			float v = g->coverage[sy * g->width + sx] * weight;
			if(v > best)
				best = v;
		}
	}
	return (unsigned char)(best + 0.5f);
}

// Stores a 16-bit value low byte first whatever the host's byte order; index counts values, not
// bytes. Negative offsets come out as two's complement, -2 as fe ff.
static void put_s16(unsigned char *out, int index, int value)
{
	out[index * 2] = (unsigned char)(value & 0xff);
	out[index * 2 + 1] = (unsigned char)((value >> 8) & 0xff);
}

static int write_file(const char *path, const void *data, unsigned size)
{
	FILE_HANDLE file = io_open(path, FILE_WRITE);
	if(!file)
	{
		dbg_msg("fontgen", "failed to open '%s' for writing", path);
		return -1;
	}
	unsigned written = io_write(file, data, size);
	io_close(file);
	return written == size ? 0 : -1;
}

static int write_metrics(const char *path, FT_Face face, GLYPH *glyphs, int size, int page_width, int page_height)
{
	unsigned char *out = (unsigned char *)mem_alloc(FONT_FILE_SIZE, 1);
	mem_zero(out, FONT_FILE_SIZE);
	put_s16(out, 0, size);
	put_s16(out, 1, page_width);
	put_s16(out, 2, page_height);
	for(int c = 0; c < FONT_NUM_CHARS; c++)
	{
		const GLYPH *g = &glyphs[c];
		// Five header values come first, then seven per character: code 65 starts at value 460.
		// Header values 3 and 4 stay zero.
		int base = 5 + c * 7;
		put_s16(out, base + 0, g->x);
		put_s16(out, base + 1, g->y);
		put_s16(out, base + 2, g->width);
		put_s16(out, base + 3, g->height);
		put_s16(out, base + 4, g->x_offset);
		put_s16(out, base + 5, g->y_offset);
		put_s16(out, base + 6, g->advance);
	}

	int kerning_base = 5 + FONT_NUM_CHARS * 7;
	int pairs = 0;
	// Without kerning in the face the table stays zero. The distances are scaled to the face's
	// current size, so bake_size must have set it before.
	if(FT_HAS_KERNING(face))
	{
		for(int left = 0; left < FONT_NUM_CHARS; left++)
		{
			if(!glyphs[left].present)
				continue;
			FT_UInt left_index = FT_Get_Char_Index(face, left);
			for(int right = 0; right < FONT_NUM_CHARS; right++)
			{
				if(!glyphs[right].present)
					continue;
				FT_Vector delta;
				if(FT_Get_Kerning(face, left_index, FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &delta) != 0)
					continue;
				int value = (int)((delta.x + 32) >> 6);
				if(value == 0)
					continue;
				value = value < -128 ? -128 : value > 127 ? 127 : value;
				// The right character selects the row, the left one the column: left 86 with right
				// 65 lands at 16726 past the table's start.
				put_s16(out, kerning_base + right * 256 + left, value);
				pairs++;
			}
		}
	}
	int result = write_file(path, out, FONT_FILE_SIZE);
	mem_free(out);
	dbg_msg("fontgen", "size %d: page %dx%d, %d kerning pairs", size, page_width, page_height, pairs);
	return result;
}

static int write_pages(const char *text_path, const char *outline_path, GLYPH *glyphs, int size, int page_width,
	int page_height)
{
	unsigned bytes = (unsigned)page_width * page_height * 4;
	unsigned char *text = (unsigned char *)mem_alloc(bytes, 1);
	unsigned char *outline = (unsigned char *)mem_alloc(bytes, 1);
	/* white everywhere: the colour comes from the vertices, the shape from alpha */
	for(unsigned i = 0; i < bytes; i += 4)
	{
		text[i] = text[i + 1] = text[i + 2] = 255;
		outline[i] = outline[i + 1] = outline[i + 2] = 255;
		text[i + 3] = outline[i + 3] = 0;
	}
	int radius = outline_radius(size);
	for(int c = 0; c < FONT_NUM_CHARS; c++)
	{
		const GLYPH *g = &glyphs[c];
		if(!g->coverage)
			continue;
		for(int y = 0; y < g->height; y++)
		{
			for(int x = 0; x < g->width; x++)
			{
				// The + 3 picks the alpha byte of the pixel.
				unsigned offset = ((unsigned)(g->y + y) * page_width + g->x + x) * 4 + 3;
				text[offset] = g->coverage[y * g->width + x];
				outline[offset] = outline_at(g, x, y, radius);
			}
		}
	}
	int result = image_png_write(text_path, page_width, page_height, text);
	if(result == 0)
		result = image_png_write(outline_path, page_width, page_height, outline);
	mem_free(text);
	mem_free(outline);
	return result;
}

static int bake_size(FT_Face face, int size, const char *out_dir)
{
	if(FT_Set_Pixel_Sizes(face, 0, size) != 0)
	{
		dbg_msg("fontgen", "face cannot be set to size %d", size);
		return -1;
	}
	// Static, so it is reused by every size; this relies on the cleanup below leaving each
	// coverage null.
	static GLYPH glyphs[FONT_NUM_CHARS];
	int result = 0;
	for(int c = 0; c < FONT_NUM_CHARS && result == 0; c++)
		result = render_glyph(face, c, size, &glyphs[c]);

	int page_width = 0, page_height = 0;
	if(result == 0 && choose_page(glyphs, &page_width, &page_height) != 0)
	{
		dbg_msg("fontgen", "glyphs of size %d do not fit a page", size);
		result = -1;
	}
	if(result == 0)
	{
		char metrics[512], text[512], outline[512];
		str_format(metrics, sizeof(metrics), "%s/default_font%d.tfnt", out_dir, size);
		str_format(text, sizeof(text), "%s/default_font%d.png", out_dir, size);
		str_format(outline, sizeof(outline), "%s/default_font%d_b.png", out_dir, size);
		result = write_metrics(metrics, face, glyphs, size, page_width, page_height);
		if(result == 0)
			result = write_pages(text, outline, glyphs, size, page_width, page_height);
	}
	// Runs after failures too. If rendering stopped early, the glyphs not reached still have null
	// coverage from the previous cleanup or from static initialisation.
	for(int c = 0; c < FONT_NUM_CHARS; c++)
	{
		if(glyphs[c].coverage)
			mem_free(glyphs[c].coverage);
		glyphs[c].coverage = nullptr;
	}
	return result;
}

int main(int argc, char **argv)
{
	dbg_logger_stdout();
	if(argc != 3)
	{
		dbg_msg("fontgen", "usage: fontgen <font.ttf> <output directory>");
		return 1;
	}
	fs_makedir(argv[2]);
	FT_Library library;
	FT_Face face;
	if(FT_Init_FreeType(&library) != 0)
		return 1;
	if(FT_New_Face(library, argv[1], 0, &face) != 0)
	{
		dbg_msg("fontgen", "failed to open font '%s'", argv[1]);
		FT_Done_FreeType(library);
		return 1;
	}
	int result = 0;
	for(int size : font_sizes)
	{
		if(bake_size(face, size, argv[2]) != 0)
		{
			result = 1;
			// Leaves the loop instead of returning, so the face and then the library are still
			// released. Files of sizes already baked remain.
			break;
		}
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	return result;
}
