/*
 * Decodes PNG images from memory or from a file, and writes RGBA pixels out as PNG files. Both
 * ways of reading fill a PNG_READ and share one path, which sets libpng up, runs the guarded
 * decoder and then releases what was made. Writing has the same shape with PNG_WRITE. A libpng
 * error is logged and jumps back to the setjmp in the guarded function, which returns 0, so
 * releasing is left to its caller.
 */
#include "image.h"

#include <base/system.h>

#include <png.h>

/* libpng reports fatal errors by longjmp. Everything that must be released
 * after such a jump lives in this record, which belongs to the caller of the
 * function that calls setjmp, so its fields keep their values across it. */
struct PNG_READ
{
	png_structp png;
	png_infop info;
	const char *name;
	/* source: a memory block, or a file when file is set */
	const unsigned char *data;
	unsigned size;
	// Bytes of data already given to libpng. It never passes size, so size - pos cannot wrap.
	unsigned pos;
	FILE_HANDLE file;
	// Freed here when decoding fails, handed over through IMAGE_INFO when it succeeds.
	unsigned char *pixels;
	png_bytep *rows;
	int width, height, format;
	// Set when the image is refused by our own checks. libpng has logged nothing then, so
	// png_read_image_from does.
	int bad_format;
};

int image_bytes_per_pixel(int format)
{
	if(format == IMG_RGB)
		return 3;
	if(format == IMG_ALPHA)
		return 1;
	return 4;
}

long long image_data_size(int width, int height, int format)
{
	if(width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
		return -1;
	// The largest result is 16384 x 16384 x 4 = 1073741824, so it can be narrowed to unsigned once
	// -1 is ruled out.
	return (long long)width * height * image_bytes_per_pixel(format);
}

// libpng does not expect its error handler to return, so this one ends in a jump to the setjmp in
// png_read_guarded.
static void png_error_handler(png_structp png, png_const_charp message)
{
	PNG_READ *state = (PNG_READ *)png_get_error_ptr(png);
	dbg_msg("game/png", "%s. filename='%s'", message, state ? state->name : "");
	png_longjmp(png, 1);
}

static void png_warning_handler(png_structp png, png_const_charp message)
{
	/* ancillary-chunk complaints (colour profiles and the like) are harmless */
}

// Fills all of out or raises a libpng error; there is no return value to report a short read with.
static void png_read_source(png_structp png, png_bytep out, png_size_t length)
{
	PNG_READ *state = (PNG_READ *)png_get_io_ptr(png);
	if(state->file)
	{
		if(length > 0x7fffffff || io_read(state->file, out, (unsigned)length) != length)
			png_error(png, "unexpected end of file");
		return;
	}
	if(length > state->size - state->pos)
		png_error(png, "unexpected end of data");
	mem_copy(out, state->data + state->pos, (unsigned)length);
	state->pos += (unsigned)length;
}

// Leaves pixels, size and format in state and returns 1, or returns 0. It frees nothing, because a
// jump may cut it short at any libpng call.
static int png_read_guarded(PNG_READ *state)
{
	if(setjmp(png_jmpbuf(state->png)))
		return 0;

	// Set before the header is read, so that libpng itself stops at an oversized one.
	png_set_user_limits(state->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
	png_set_read_fn(state->png, state, png_read_source);
	png_read_info(state->png, state->info);

	png_uint_32 width, height;
	int bit_depth, color_type, interlace;
	png_get_IHDR(state->png, state->info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);
	// Palette, grey and 16-bit images are refused, not converted.
	if(bit_depth != 8 || (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_RGB_ALPHA))
	{
		state->bad_format = 1;
		return 0;
	}
	int format = color_type == PNG_COLOR_TYPE_RGB ? IMG_RGB : IMG_RGBA;
	long long bytes = image_data_size((int)width, (int)height, format);
	if(bytes < 0)
	{
		state->bad_format = 1;
		return 0;
	}

	// Lets libpng put the passes of an interlaced image together; this has to be asked for before
	// png_read_update_info.
	png_set_interlace_handling(state->png);
	png_read_update_info(state->png, state->info);
	unsigned row_bytes = (unsigned)width * image_bytes_per_pixel(format);
	// The row pointers below are row_bytes apart (300 for 100 RGB pixels). If libpng wrote longer
	// rows, the last one would run past the buffer.
	if(png_get_rowbytes(state->png, state->info) != row_bytes)
	{
		state->bad_format = 1;
		return 0;
	}

	state->pixels = (unsigned char *)mem_alloc((unsigned)bytes, 1);
	state->rows = (png_bytep *)mem_alloc(sizeof(png_bytep) * height, 1);
	if(!state->pixels || !state->rows)
		return 0;
	for(png_uint_32 y = 0; y < height; y++)
		state->rows[y] = state->pixels + (size_t)y * row_bytes;
	png_read_image(state->png, state->rows);

	state->width = (int)width;
	state->height = (int)height;
	state->format = format;
	return 1;
}

static int png_read_image_from(PNG_READ *state, IMAGE_INFO *img)
{
	state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, png_error_handler, png_warning_handler);
	if(state->png)
		state->info = png_create_info_struct(state->png);
	// A step that fails skips the rest, and the releases below run either way.
	int ok = state->png && state->info && png_read_guarded(state);
	if(state->bad_format)
		dbg_msg("game/png", "invalid format. filename='%s'", state->name);
	png_destroy_read_struct(state->png ? &state->png : nullptr, state->info ? &state->info : nullptr, nullptr);
	if(state->rows)
		mem_free(state->rows);
	if(!ok)
	{
		// An error in the middle of png_read_image arrives here with the pixels already allocated.
		if(state->pixels)
			mem_free(state->pixels);
		return 0;
	}
	img->width = state->width;
	img->height = state->height;
	img->format = state->format;
	img->data = state->pixels;
	return 1;
}

int image_png_decode(IMAGE_INFO *img, const void *data, unsigned size, const char *name)
{
	PNG_READ state = {};
	state.name = name;
	state.data = (const unsigned char *)data;
	state.size = size;
	return png_read_image_from(&state, img);
}

int image_png_load(IMAGE_INFO *img, const char *path)
{
	FILE_HANDLE file = io_open(path, FILE_READ);
	if(!file)
	{
		dbg_msg("game/png", "failed to open file. filename='%s'", path);
		return 0;
	}
	PNG_READ state = {};
	state.name = path;
	state.file = file;
	int ok = png_read_image_from(&state, img);
	io_close(file);
	return ok;
}

/* ---- writing ---- */

struct PNG_WRITE
{
	png_structp png;
	png_infop info;
	const char *name;
	FILE_HANDLE file;
	png_bytep *rows;
};

static void png_write_error_handler(png_structp png, png_const_charp message)
{
	PNG_WRITE *state = (PNG_WRITE *)png_get_error_ptr(png);
	dbg_msg("game/png", "%s. filename='%s'", message, state->name);
	png_longjmp(png, 1);
}

static void png_write_sink(png_structp png, png_bytep data, png_size_t length)
{
	PNG_WRITE *state = (PNG_WRITE *)png_get_io_ptr(png);
	if(length > 0x7fffffff || io_write(state->file, data, (unsigned)length) != length)
		png_error(png, "write failed");
}

// Needed although empty: without a flush function libpng falls back on its own, which takes the io
// pointer for a C FILE.
static void png_flush_sink(png_structp png) {}

static int png_write_guarded(PNG_WRITE *state, int width, int height, const void *rgba)
{
	if(setjmp(png_jmpbuf(state->png)))
		return 0;
	png_set_write_fn(state->png, state, png_write_sink, png_flush_sink);
	png_set_IHDR(state->png, state->info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(state->png, state->info);
	// Rows are packed, width * 4 bytes apart. The size_t cast comes first so that the whole
	// product is computed in that width.
	for(int y = 0; y < height; y++)
		state->rows[y] = (png_bytep)rgba + (size_t)y * width * 4;
	png_write_image(state->png, state->rows);
	png_write_end(state->png, nullptr);
	return 1;
}

int image_png_write(const char *path, int width, int height, const void *rgba)
{
	// Checked before the file is opened, so a refused size does not truncate an existing image.
	if(image_data_size(width, height, IMG_RGBA) < 0)
	{
		dbg_msg("game/png", "refusing to write a %dx%d image. filename='%s'", width, height, path);
		return -1;
	}
	PNG_WRITE state = {};
	state.name = path;
	state.file = io_open(path, FILE_WRITE);
	if(!state.file)
	{
		dbg_msg("game/png", "failed to open file for writing. filename='%s'", path);
		return -1;
	}
	state.rows = (png_bytep *)mem_alloc(sizeof(png_bytep) * height, 1);
	state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, png_write_error_handler, png_warning_handler);
	if(state.png)
		state.info = png_create_info_struct(state.png);
	int ok = state.rows && state.png && state.info && png_write_guarded(&state, width, height, rgba);
	png_destroy_write_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr);
	if(state.rows)
		mem_free(state.rows);
	// Closed before the removal below, since some platforms will not delete an open file.
	io_close(state.file);
	if(!ok)
	{
		/* never leave a broken image behind */
		fs_remove(path);
		return -1;
	}
	return 0;
}
