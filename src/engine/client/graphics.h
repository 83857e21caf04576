/* Graphics device: the window, the texture table and the quad/line batcher.
 *
 * Everything the client shows goes through these calls. Primitives collect in
 * one client-side array of GFX_VERTEX_BUFFER_SIZE vertices of 9 floats
 * (x, y, z, u, v, r, g, b, a; 36 bytes) that is drawn when a batch ends or
 * when it cannot take another primitive. Textures are small integer handles
 * into a table of GFX_MAX_TEXTURES slots; -1 means "no texture". A load that
 * fails returns the invalid texture, a 4x4 image of red, green, blue and
 * yellow quadrants, so a missing image shows as that square.
 *
 * Main thread only.
 */
#ifndef ENGINE_CLIENT_GRAPHICS_H
#define ENGINE_CLIENT_GRAPHICS_H

#include "image.h"

enum
{
	GFX_VERTEX_BUFFER_SIZE = 32768,
	GFX_MAX_TEXTURES = 4096,
	GFX_NUM_FAKE_MODES = 56,

	/* keep the full resolution whatever gfx_texture_quality says */
	TEXLOAD_NORESAMPLE = 1,
};

struct VIDEO_MODE
{
	int width, height;
	int red, green, blue;
};

/* set-up and window */
int gfx_init();
void gfx_shutdown();
/* 1 between gfx_init and gfx_shutdown: whether anything can be drawn */
int gfx_ready();
int gfx_screenwidth();
int gfx_screenheight();
float gfx_screenaspect();
int gfx_window_active();
int gfx_window_open();
void gfx_minimize();
void gfx_maximize();
int gfx_get_video_modes(VIDEO_MODE *list, int max);

/* textures */
int gfx_load_texture_raw(int w, int h, int format, const void *data, int store_format, int flags);
int gfx_load_texture(const char *filename, int store_format, int flags);
int gfx_load_png(IMAGE_INFO *img, const char *filename);
int gfx_unload_texture(int handle);
void gfx_texture_set(int handle);
int gfx_memory_usage();
int gfx_invalid_texture();

/* screen, state and frame */
void gfx_mapscreen(float x0, float y0, float x1, float y1);
void gfx_getscreen(float *x0, float *y0, float *x1, float *y1);
void gfx_clip_enable(int x, int y, int w, int h);
void gfx_clip_disable();
void gfx_blend_none();
void gfx_blend_normal();
void gfx_blend_additive();
void gfx_clear(float r, float g, float b);
void gfx_swap();
void gfx_screenshot();
void gfx_screenshot_direct(const char *filename);
/* batches handed to GL since gfx_init, for measuring a frame's cost */
int gfx_num_draw_calls();

/* batches */
void gfx_quads_begin();
void gfx_quads_end();
void gfx_quads_setrotation(float angle);
void gfx_setcolorvertex(int corner, float r, float g, float b, float a);
void gfx_setcolor(float r, float g, float b, float a);
void gfx_quads_setsubset(float tl_u, float tl_v, float br_u, float br_v);
void gfx_quads_setsubset_free(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
void gfx_quads_draw(float x, float y, float w, float h);
void gfx_quads_drawTL(float x, float y, float w, float h);
void gfx_quads_draw_freeform(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
void gfx_quads_text(float x, float y, float size, float r, float g, float b, float a, const char *text);
void gfx_lines_begin();
void gfx_lines_end();
void gfx_lines_draw(float x0, float y0, float x1, float y1);

#endif
