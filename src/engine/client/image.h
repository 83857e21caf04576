/* Images: PNG decoding and writing through libpng.
 *
 * Pixels are 8 bits a channel, rows top to bottom, tightly packed (no row
 * padding). Only two PNG kinds are read: 8-bit RGB (colour type 2) and 8-bit
 * RGBA (colour type 6); everything else is refused. Images wider or higher
 * than IMAGE_MAX_SIDE are refused before anything is allocated, so a hostile
 * header cannot make us reserve more than 16384 x 16384 x 4 bytes.
 */
#ifndef ENGINE_CLIENT_IMAGE_H
#define ENGINE_CLIENT_IMAGE_H

enum
{
	IMG_RGB = 0,
	IMG_RGBA = 1,
	IMG_ALPHA = 2,

	IMAGE_MAX_SIDE = 16384,
};

struct IMAGE_INFO
{
	int width;
	int height;
	int format;
	void *data; /* mem_alloc'ed, owned by the caller */
};

/* 3, 4 or 1; 4 for anything that is not IMG_RGB or IMG_ALPHA. */
int image_bytes_per_pixel(int format);

/* Byte size of a w x h image, or -1 when a side is not 1..IMAGE_MAX_SIDE. */
long long image_data_size(int width, int height, int format);

/* Decodes a PNG held in memory into img; 1 on success, 0 on failure.
 * name only labels the log lines. */
int image_png_decode(IMAGE_INFO *img, const void *data, unsigned size, const char *name);

/* Reads and decodes the PNG file at path (no search); 1 on success. */
int image_png_load(IMAGE_INFO *img, const char *path);

/* Writes an 8-bit RGBA PNG to path (created or truncated); 0 on success. */
int image_png_write(const char *path, int width, int height, const void *rgba);

#endif
