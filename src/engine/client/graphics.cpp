/*
 * Draws textured quads and lines in batches through OpenGL, in a window opened with SDL, and
 * manages the table of loaded textures. gfx_init has to come first: it opens the window, allocates
 * the vertex buffer and builds the texture table. A batch runs from a begin to its matching end;
 * draw calls in between copy the current colours and texture coordinates into the buffer, which
 * goes to GL when it fills up or the batch ends. Texture, blending, clipping and projection are GL
 * state read at that moment, so they should be set between batches. When no_gfx is set the GL work
 * is skipped, while sizes and the mapped screen are still kept for layout.
 */
#include "graphics.h"

#include "input.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/profiler.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <math.h>
#include <stdlib.h>

enum
{
	DRAWING_NONE = 0,
	DRAWING_QUADS = 1,
	DRAWING_LINES = 2,

	SCREENSHOT_MAX_NUMBER = 999,
};

// One interleaved vertex; flush passes the struct's size to GL as the stride, so the three
// pointers walk the same array.
struct GFX_VERTEX
{
	float pos[3];
	float tex[2];
	float color[4];
};

// A texture handle is an index into the table of these. Free slots are chained through next, with
// -1 as the end of the chain.
struct TEXTURE_SLOT
{
	GLuint tex;
	int memsize;
	int next;
	int used;
};

// Owned here: allocated by gfx_init and freed by gfx_shutdown. gfx_ready reports whether it
// exists.
static GFX_VERTEX *vertices = nullptr;
static int num_vertices = 0;
static int drawing = DRAWING_NONE;

static float rotation = 0.0f;
// Current colour and texture coordinate of each corner. put_vertex copies them, so a change
// affects only primitives drawn after it.
static float colors[4][4];
static float texcoords[4][2];

// The rectangle of logical coordinates mapped onto the window, which is separate from the window's
// size in pixels below.
static float screen_x0 = 0.0f, screen_y0 = 0.0f, screen_x1 = 0.0f, screen_y1 = 0.0f;
static int screen_width = -1;
static int screen_height = -1;

static TEXTURE_SLOT textures[GFX_MAX_TEXTURES];
static int first_free_texture = 0;
static long long memory_usage = 0;
// Handle of the placeholder texture, returned by loads that fail, so callers can bind the result
// without checking it.
static int invalid_texture = 0;

static int do_screenshot = 0;
// Kept between screenshots, so the search for a free name resumes where the last one stopped.
static int screenshot_counter = 1;

/* no window: stress runs, and any call before gfx_init */
static int no_gfx = 1;
static int draw_calls = 0;

static const unsigned char null_texture_data[4 * 4 * 4] = {
	255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
	255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
	0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255,
	0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255,
};

/* The window sizes offered when the window system lists none: first all
 * with 8/8/8 colour bits, then again with 5/6/5. */
static const int fake_mode_sizes[GFX_NUM_FAKE_MODES / 2][2] = {
	{320, 240}, {400, 300}, {640, 480}, {720, 400}, {768, 576}, {800, 600}, {1024, 600},
	{1024, 768}, {1152, 864}, {1280, 768}, {1280, 800}, {1280, 960}, {1280, 1024}, {1368, 768},
	{1400, 1050}, {1440, 900}, {1440, 1050}, {1600, 1000}, {1600, 1200}, {1680, 1050}, {1792, 1344},
	{1800, 1440}, {1856, 1392}, {1920, 1080}, {1920, 1200}, {1920, 1440}, {1920, 2400}, {2048, 1536},
};

static PERF_ENTRY perf_swap = {"glfwSwapBuffers", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};

/* ---- batches ---- */

static void flush()
{
	if(num_vertices == 0)
		return;
	if(!no_gfx)
	{
		// Filters belong to the bound texture, so this replaces the minification filter chosen
		// when it was uploaded.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glVertexPointer(3, GL_FLOAT, sizeof(GFX_VERTEX), vertices[0].pos);
		glTexCoordPointer(2, GL_FLOAT, sizeof(GFX_VERTEX), vertices[0].tex);
		glColorPointer(4, GL_FLOAT, sizeof(GFX_VERTEX), vertices[0].color);
		glEnableClientState(GL_VERTEX_ARRAY);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnableClientState(GL_COLOR_ARRAY);
		// The mode is read here, which is why the end functions flush before they reset drawing.
		glDrawArrays(drawing == DRAWING_QUADS ? GL_QUADS : GL_LINES, 0, num_vertices);
		draw_calls++;
	}
	// Also reached without a window: the batch is dropped, so the buffer cannot run over.
	num_vertices = 0;
}

/* Flushes as soon as another primitive of the same size would not fit. */
static void add_vertices(int count)
{
	// The vertices are already written; this only counts them. With room for 12, the first quad
	// leaves 4 in the buffer, and the second makes 8, where 8 + 4 reaches 12 and both are drawn.
	// The next primitive of that size therefore has room before put_vertex writes it.
	num_vertices += count;
	if(num_vertices + count >= GFX_VERTEX_BUFFER_SIZE)
		flush();
}

// Writes without advancing num_vertices, so a primitive's vertices are placed by index and then
// counted together by add_vertices. The z value is left as gfx_init set it.
static void put_vertex(int index, float x, float y, int corner)
{
	GFX_VERTEX *v = &vertices[num_vertices + index];
	v->pos[0] = x;
	v->pos[1] = y;
	v->tex[0] = texcoords[corner][0];
	v->tex[1] = texcoords[corner][1];
	mem_copy(v->color, colors[corner], sizeof(v->color));
}

void gfx_quads_begin()
{
	dbg_assert(drawing == DRAWING_NONE, "called quads_begin twice");
	// The mode is set before the resets because the setters assert that a batch is open. The
	// resets keep one batch's subset, rotation and colour from leaking into the next.
	drawing = DRAWING_QUADS;
	gfx_quads_setsubset(0, 0, 1, 1);
	gfx_quads_setrotation(0);
	gfx_setcolor(1, 1, 1, 1);
}

void gfx_quads_end()
{
	dbg_assert(drawing == DRAWING_QUADS, "called quads_end without begin");
	flush();
	drawing = DRAWING_NONE;
}

// The angle is in radians and applies to the quads drawn after it through gfx_quads_draw and
// gfx_quads_drawTL; freeform quads ignore it.
void gfx_quads_setrotation(float angle)
{
	dbg_assert(drawing == DRAWING_QUADS, "called gfx_quads_setrotation without begin");
	rotation = angle;
}

// Works for both kinds of batch; a line uses corner 0 for its start and corner 1 for its end.
// Other corner numbers are ignored.
void gfx_setcolorvertex(int corner, float r, float g, float b, float a)
{
	dbg_assert(drawing != DRAWING_NONE, "called gfx_quads_setcolorvertex without begin");
	if(corner < 0 || corner > 3)
		return;
	colors[corner][0] = r;
	colors[corner][1] = g;
	colors[corner][2] = b;
	colors[corner][3] = a;
}

void gfx_setcolor(float r, float g, float b, float a)
{
	dbg_assert(drawing != DRAWING_NONE, "called gfx_quads_setcolor without begin");
	for(int i = 0; i < 4; i++)
		gfx_setcolorvertex(i, r, g, b, a);
}

void gfx_quads_setsubset_free(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
	const float corners[4][2] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
	mem_copy(texcoords, corners, sizeof(texcoords));
}

void gfx_quads_setsubset(float tl_u, float tl_v, float br_u, float br_v)
{
	dbg_assert(drawing == DRAWING_QUADS, "called gfx_quads_setsubset without begin");
	/* corners 0..3: top-left, top-right, bottom-right, bottom-left */
	gfx_quads_setsubset_free(tl_u, tl_v, br_u, tl_v, br_u, br_v, tl_u, br_v);
}

// Here x and y are the centre of the quad, not its top-left corner.
void gfx_quads_draw(float x, float y, float w, float h)
{
	gfx_quads_drawTL(x - w / 2, y - h / 2, w, h);
}

void gfx_quads_drawTL(float x, float y, float w, float h)
{
	dbg_assert(drawing == DRAWING_QUADS, "called quads_draw without begin");
	float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
	// The quad turns about its own centre. For a 4 by 2 quad at the origin and a quarter turn, the
	// centre is (2, 1) and the top-left corner moves from (0, 0) to (3, -1).
	float cx = x + w / 2, cy = y + h / 2;
	float c = cosf(rotation), s = sinf(rotation);
	for(int i = 0; i < 4; i++)
	{
		float dx = corners[i][0] - cx, dy = corners[i][1] - cy;
		put_vertex(i, cx + c * dx - s * dy, cy + s * dx + c * dy, i);
	}
	add_vertices(4);
}

void gfx_quads_draw_freeform(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
	dbg_assert(drawing == DRAWING_QUADS, "called quads_draw_freeform without begin");
	/* given as a Z (tl, tr, bl, br), drawn around the rim (tl, tr, br, bl) */
	put_vertex(0, x0, y0, 0);
	put_vertex(1, x1, y1, 1);
	put_vertex(2, x3, y3, 3);
	put_vertex(3, x2, y2, 2);
	add_vertices(4);
}

// Opens and closes its own batch, so it must be called outside one, with the character page
// already bound by the caller.
void gfx_quads_text(float x, float y, float size, float r, float g, float b, float a, const char *text)
{
	float start_x = x;
	gfx_quads_begin();
	gfx_setcolor(r, g, b, a);
	for(; *text; text++)
	{
		signed char c = (signed char)*text;
		if(c == '\n')
		{
			x = start_x;
			y += size;
			continue;
		}
		// The page is a grid of 16 by 16 cells: 'A' is 65, so column 1 and row 4, giving u =
		// 0.0625 and v = 0.25.
		float u = (c % 16) / 16.0f, v = (c / 16) / 16.0f;
		gfx_quads_setsubset(u, v, u + 1.0f / 16.0f, v + 1.0f / 16.0f);
		gfx_quads_drawTL(x, y, size, size);
		// Cells are square but the pen moves only half a cell, so neighbouring quads overlap.
		x += size / 2;
	}
	gfx_quads_end();
}

// Only the colour is reset. Lines still carry texture coordinates, and texturing stays as
// gfx_texture_set last left it.
void gfx_lines_begin()
{
	dbg_assert(drawing == DRAWING_NONE, "called begin twice");
	drawing = DRAWING_LINES;
	gfx_setcolor(1, 1, 1, 1);
}

void gfx_lines_end()
{
	dbg_assert(drawing == DRAWING_LINES, "called end without begin");
	flush();
	drawing = DRAWING_NONE;
}

void gfx_lines_draw(float x0, float y0, float x1, float y1)
{
	dbg_assert(drawing == DRAWING_LINES, "called draw without begin");
	put_vertex(0, x0, y0, 0);
	put_vertex(1, x1, y1, 1);
	add_vertices(2);
}

/* ---- textures ---- */

static int texture_valid(int handle)
{
	// The range is tested first, so -1 and other stray handles do not index the table.
	return handle >= 0 && handle < GFX_MAX_TEXTURES && textures[handle].used;
}

static void build_texture_free_list()
{
	for(int i = 0; i < GFX_MAX_TEXTURES; i++)
	{
		textures[i].tex = 0;
		textures[i].memsize = 0;
		textures[i].used = 0;
		textures[i].next = i + 1;
	}
	// The loop linked the last slot to one past the table; -1 ends the chain, and
	// gfx_load_texture_raw reads it as a full table.
	textures[GFX_MAX_TEXTURES - 1].next = -1;
	first_free_texture = 0;
	memory_usage = 0;
}

/* Half the size, each channel the floor of the mean of a 2x2 block. */
static unsigned char *halve_rgba(const unsigned char *src, int w, int h)
{
	// An odd last column or row is dropped: a width of 5 becomes 2. The caller frees the result.
	int hw = w / 2, hh = h / 2;
	unsigned char *out = (unsigned char *)mem_alloc((unsigned)(hw * hh * 4), 1);
	if(!out)
		return nullptr;
	for(int y = 0; y < hh; y++)
	{
		const unsigned char *row0 = src + (size_t)(2 * y) * w * 4;
		const unsigned char *row1 = row0 + (size_t)w * 4;
		for(int x = 0; x < hw; x++)
		{
			for(int c = 0; c < 4; c++)
			{
				// The sum is formed as int, since four channels can reach 1020; 255, 255, 0 and 0
				// average to 127.
				int sum = row0[x * 8 + c] + row0[x * 8 + 4 + c] + row1[x * 8 + c] + row1[x * 8 + 4 + c];
				out[(y * hw + x) * 4 + c] = (unsigned char)(sum / 4);
			}
		}
	}
	return out;
}

static GLenum gl_pixel_format(int format)
{
	if(format == IMG_RGB)
		return GL_RGB;
	if(format == IMG_ALPHA)
		return GL_ALPHA;
	return GL_RGBA;
}

static GLint gl_store_format(int store_format)
{
	// These are generic compressed formats: the driver picks the actual one.
	if(config.gfx_texture_compression)
	{
		if(store_format == IMG_RGB)
			return GL_COMPRESSED_RGB_ARB;
		if(store_format == IMG_ALPHA)
			return GL_COMPRESSED_ALPHA_ARB;
		return GL_COMPRESSED_RGBA_ARB;
	}
	return (GLint)gl_pixel_format(store_format);
}

/* What the texture and its mipmap chain take on the card, as counted for
 * the memory statistics. */
static int texture_memory(int w, int h, int store_format)
{
	long long bpp = image_bytes_per_pixel(store_format);
	long long bytes = w * h * bpp;
	// An 8x8 texture at 4 bytes per pixel counts 256 + 64 + 16 = 336; the chain stops being
	// counted once a side is 2 or less.
	while(w > 2 && h > 2)
	{
		w /= 2;
		h /= 2;
		bytes += w * h * bpp;
	}
	return (int)bytes;
}

// Uploads pixels and returns a handle for gfx_unload_texture, or the placeholder's handle on
// failure. format describes the data passed in, store_format what GL should keep. The data stays
// the caller's.
int gfx_load_texture_raw(int w, int h, int format, const void *data, int store_format, int flags)
{
	if(no_gfx || config.dbg_stress)
		return invalid_texture;
	if(!data || image_data_size(w, h, format) < 0)
	{
		dbg_msg("gfx", "refusing texture of %dx%d", w, h);
		return invalid_texture;
	}
	if(first_free_texture < 0)
	{
		dbg_msg("gfx", "texture table full, %d textures loaded", (int)GFX_MAX_TEXTURES);
		return invalid_texture;
	}
	// Takes the head of the free chain.
	int tex = first_free_texture;
	first_free_texture = textures[tex].next;
	textures[tex].next = -1;
	textures[tex].used = 1;

	unsigned char *halved = nullptr;
	// Low quality halves only RGBA images with both sides above 16. If the smaller copy cannot be
	// allocated, the full size is uploaded instead.
	if(!(flags & TEXLOAD_NORESAMPLE) && config.gfx_texture_quality == 0 && format == IMG_RGBA && w > 16 && h > 16)
	{
		halved = halve_rgba((const unsigned char *)data, w, h);
		if(halved)
		{
			w /= 2;
			h /= 2;
			data = halved;
		}
	}

	glGenTextures(1, &textures[tex].tex);
	// The new texture stays bound afterwards, so callers should select their texture again before
	// drawing.
	glBindTexture(GL_TEXTURE_2D, textures[tex].tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gluBuild2DMipmaps(GL_TEXTURE_2D, gl_store_format(store_format), w, h, gl_pixel_format(format), GL_UNSIGNED_BYTE,
		data);

	// w and h are the halved sizes if halving took place. The amount is stored so that unloading
	// subtracts exactly what was added here.
	textures[tex].memsize = texture_memory(w, h, store_format);
	memory_usage += textures[tex].memsize;
	if(halved)
		mem_free(halved);
	return tex;
}

// Returns 0 when the file is not found, otherwise the decoder's result. After a success the caller
// has to release img->data with mem_free, as gfx_load_texture does.
int gfx_load_png(IMAGE_INFO *img, const char *filename)
{
	char path[1024];
	engine_getpath(path, sizeof(path), filename, FILE_READ);
	if(path[0] == 0)
	{
		dbg_msg("game/png", "failed to open file. filename='%s'", filename);
		return 0;
	}
	return image_png_load(img, path);
}

int gfx_load_texture(const char *filename, int store_format, int flags)
{
	// A name this short counts as no texture: -1 makes gfx_texture_set turn texturing off, whereas
	// a failed load shows the placeholder.
	if(str_length(filename) < 3)
		return -1;
	IMAGE_INFO img;
	if(!gfx_load_png(&img, filename))
		return invalid_texture;
	// A store format of -1 keeps the format of the file.
	if(store_format == -1)
		store_format = img.format;
	int handle = gfx_load_texture_raw(img.width, img.height, img.format, img.data, store_format, flags);
	mem_free(img.data);
	return handle;
}

int gfx_unload_texture(int handle)
{
	// The placeholder must survive, because every failed load shares its handle. Handles of free
	// slots are ignored too, so -1 or an immediate second unload does nothing.
	if(handle == invalid_texture || !texture_valid(handle))
		return 0;
	if(!no_gfx)
		glDeleteTextures(1, &textures[handle].tex);
	memory_usage -= textures[handle].memsize;
	textures[handle].tex = 0;
	textures[handle].memsize = 0;
	textures[handle].used = 0;
	// The slot goes to the front of the chain and is the next one handed out, so a handle kept
	// after unloading may soon name a different texture.
	textures[handle].next = first_free_texture;
	first_free_texture = handle;
	return 0;
}

void gfx_texture_set(int handle)
{
	// A batch is drawn with whatever is bound when it is flushed, so switching inside one would
	// retexture quads already queued.
	dbg_assert(drawing == DRAWING_NONE, "called gfx_texture_set within begin");
	if(no_gfx)
		return;
	// -1 draws in plain colours. Any other invalid handle leaves the previous texture in place.
	if(handle == -1)
		glDisable(GL_TEXTURE_2D);
	else if(texture_valid(handle))
	{
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, textures[handle].tex);
	}
}

int gfx_memory_usage()
{
	// The total is kept in 64 bits and capped here, so it cannot turn negative as an int.
	return memory_usage > 0x7fffffff ? 0x7fffffff : (int)memory_usage;
}

int gfx_invalid_texture() { return invalid_texture; }

int gfx_num_draw_calls() { return draw_calls; }

/* ---- screen, state and frame ---- */

void gfx_mapscreen(float x0, float y0, float x1, float y1)
{
	// Stored even without a window, so gfx_getscreen still answers for layout.
	screen_x0 = x0;
	screen_y0 = y0;
	screen_x1 = x1;
	screen_y1 = y1;
	if(no_gfx)
		return;
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	// Bottom and top are passed as y1 and y0, which makes y grow downwards. The depth range shows
	// z from -1 to -10, and the vertices sit at -5.
	glOrtho(x0, x1, y1, y0, 1.0f, 10.0f);
}

void gfx_getscreen(float *x0, float *y0, float *x1, float *y1)
{
	*x0 = screen_x0;
	*y0 = screen_y0;
	*x1 = screen_x1;
	*y1 = screen_y1;
}

void gfx_clip_enable(int x, int y, int w, int h)
{
	if(no_gfx)
		return;
	// GL measures the scissor box from the bottom of the window: with a height of 600, y = 100 and
	// h = 50 give 600 - 150 = 450.
	glScissor(x, screen_height - (y + h), w, h);
	glEnable(GL_SCISSOR_TEST);
}

void gfx_clip_disable()
{
	if(!no_gfx)
		glDisable(GL_SCISSOR_TEST);
}

void gfx_blend_none()
{
	if(!no_gfx)
		glDisable(GL_BLEND);
}

void gfx_blend_normal()
{
	if(no_gfx)
		return;
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void gfx_blend_additive()
{
	if(no_gfx)
		return;
	glEnable(GL_BLEND);
	// The source is scaled by its alpha and added, so overlapping quads only get brighter.
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void gfx_clear(float r, float g, float b)
{
	if(no_gfx)
		return;
	// GL applies the scissor box to clearing as well, so an active clip limits the area cleared.
	glClearColor(r, g, b, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Only leaves a request for the next gfx_swap; several requests in one frame give one picture.
void gfx_screenshot() { do_screenshot = 1; }

void gfx_screenshot_direct(const char *filename)
{
	if(no_gfx)
		return;
	char path[1024];
	engine_savepath(filename, path, sizeof(path));
	if(!path[0])
		return;
	FILE_HANDLE existing = io_open(path, FILE_READ);
	if(existing)
	{
		io_close(existing);
		dbg_msg("client", "not overwriting '%s'", path);
		return;
	}

	int w = screen_width, h = screen_height;
	unsigned row = (unsigned)w * 4;
	// One row more than the picture, used as scratch space for the flip below.
	unsigned char *pixels = (unsigned char *)mem_alloc(row * (h + 1), 1);
	if(!pixels)
		return;
	// Rows are packed without padding, matching the row size computed above.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

	/* GL's rows run bottom up; the spare last row carries the swaps */
	unsigned char *spare = pixels + row * h;
	// Swaps rows from the outside in; with 5 rows, 0 and 4 then 1 and 3 trade places, and the
	// middle one stays.
	for(int y = 0; y < h / 2; y++)
	{
		mem_copy(spare, pixels + row * y, row);
		mem_copy(pixels + row * y, pixels + row * (h - 1 - y), row);
		mem_copy(pixels + row * (h - 1 - y), spare, row);
	}
	/* the framebuffer's alpha is whatever blending left; the picture is opaque */
	for(unsigned i = 3; i < row * h; i += 4)
		pixels[i] = 255;

	dbg_msg("client", "saved screenshot to '%s'", path);
	image_png_write(path, w, h, pixels);
	mem_free(pixels);
}

static void take_pending_screenshot()
{
	char name[128];
	// Steps past names that already exist. The counter is not advanced after saving; the next
	// search finds the new file and moves on.
	for(; screenshot_counter <= SCREENSHOT_MAX_NUMBER; screenshot_counter++)
	{
		str_format(name, sizeof(name), "screenshots/screenshot%04d.png", screenshot_counter);
		FILE_HANDLE file = engine_openfile(name, FILE_READ);
		if(!file)
			break;
		io_close(file);
	}
	if(screenshot_counter > SCREENSHOT_MAX_NUMBER)
	{
		dbg_msg("client", "all %d screenshot names are taken, not taking a screenshot", SCREENSHOT_MAX_NUMBER);
		return;
	}
	gfx_screenshot_direct(name);
}

void gfx_swap()
{
	if(do_screenshot)
	{
		// Has to precede the swap: the picture is read from the back buffer, whose contents are
		// undefined afterwards.
		take_pending_screenshot();
		do_screenshot = 0;
	}
	if(no_gfx)
		return;
	perf_start(&perf_swap);
	SDL_GL_SwapBuffers();
	perf_end();
	// Waits until GL has completed the frame, so the driver cannot queue up commands.
	if(config.gfx_finish)
		glFinish();
}

/* ---- set-up and window ---- */

static int try_init()
{
	screen_width = config.gfx_screen_width;
	screen_height = config.gfx_screen_height;

	const SDL_VideoInfo *info = SDL_GetVideoInfo();
	Uint32 flags = SDL_OPENGL | SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWPALETTE;
	if(config.dbg_resizable)
		flags |= SDL_RESIZABLE;
	if(info && info->blit_hw)
		flags |= SDL_HWACCEL;
	if(config.gfx_fullscreen)
		flags |= SDL_FULLSCREEN;

	// GL attributes only take effect if set before SDL_SetVideoMode. They persist between
	// attempts, so the branch without multisampling clears them explicitly.
	if(config.gfx_fsaa_samples > 0)
	{
		SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
		SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, config.gfx_fsaa_samples);
	}
	else
	{
		SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
		SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
	}
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, config.gfx_vsync);

	SDL_WM_SetCaption("Pellumbra", "Pellumbra");
	SDL_Surface *surface = SDL_SetVideoMode(screen_width, screen_height, 0, flags);
	if(!surface)
	{
		dbg_msg("gfx", "unable to set video mode: %s", SDL_GetError());
		return -1;
	}
	/* what we got, should the window system have picked a size for us */
	screen_width = surface->w;
	screen_height = surface->h;
	return 0;
}

// Retries with ever more modest settings. With 2 samples configured it tries 2, 1 and 0, and then
// 640x480 without multisampling. The reductions are written into config, which therefore holds the
// settings of the last attempt.
static int gfx_init_window()
{
	if(try_init() == 0)
		return 0;
	while(config.gfx_fsaa_samples > 0)
	{
		config.gfx_fsaa_samples--;
		if(config.gfx_fsaa_samples)
			dbg_msg("gfx", "lowering FSAA to %d and trying again", config.gfx_fsaa_samples);
		else
			dbg_msg("gfx", "disabling FSAA and trying again");
		if(try_init() == 0)
			return 0;
	}
	if(config.gfx_screen_width != 640 || config.gfx_screen_height != 480)
	{
		dbg_msg("gfx", "setting resolution to 640x480 and trying again");
		config.gfx_screen_width = 640;
		config.gfx_screen_height = 480;
		if(try_init() == 0)
			return 0;
	}
	dbg_msg("gfx", "out of ideas. failed to init graphics");
	return -1;
}

static void set_gl_state()
{
	SDL_ShowCursor(0);
	// Comes before the switch to the modelview matrix, since gfx_mapscreen leaves the projection
	// matrix selected.
	gfx_mapscreen(0, 0, (float)screen_width, (float)screen_height);
	glEnable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	// Pixels with zero alpha are discarded before blending.
	glAlphaFunc(GL_GREATER, 0);
	glEnable(GL_ALPHA_TEST);
	glDepthMask(0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	/* image rows are tightly packed, RGB rows need not be 4-byte aligned */
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

int gfx_init()
{
	no_gfx = config.dbg_stress ? 1 : 0;

	Uint32 init_flags = 0;
	if(!no_gfx)
		init_flags |= SDL_INIT_VIDEO;
	if(config.snd_enable)
		init_flags |= SDL_INIT_AUDIO;
	if(config.cl_eventthread)
		init_flags |= SDL_INIT_EVENTTHREAD;
	if(SDL_Init(init_flags) < 0)
	{
		dbg_msg("gfx", "unable to init SDL: %s", SDL_GetError());
		// Keeps later calls away from GL, as there is no context for them.
		no_gfx = 1;
		return -1;
	}
	// SDL_Quit must be registered only once, even if gfx_init runs again.
	static int quit_registered = 0;
	if(!quit_registered)
	{
		atexit(SDL_Quit);
		quit_registered = 1;
	}

	if(!no_gfx && gfx_init_window() != 0)
	{
		no_gfx = 1;
		return -1;
	}
	if(no_gfx)
	{
		/* no window, but text layout and the UI still need a screen size */
		screen_width = config.gfx_screen_width;
		screen_height = config.gfx_screen_height;
	}

	// A repeated gfx_init replaces the buffer of the previous one.
	if(vertices)
		mem_free(vertices);
	vertices = (GFX_VERTEX *)mem_alloc(sizeof(GFX_VERTEX) * GFX_VERTEX_BUFFER_SIZE, 1);
	if(!vertices)
		return -1;
	// Depth is the same for everything drawn, so it is filled in once and put_vertex leaves it
	// alone.
	for(int i = 0; i < GFX_VERTEX_BUFFER_SIZE; i++)
		vertices[i].pos[2] = -5.0f;
	num_vertices = 0;
	drawing = DRAWING_NONE;
	draw_calls = 0;
	build_texture_free_list();

	if(!no_gfx)
		set_gl_state();
	else
		gfx_mapscreen(0, 0, (float)screen_width, (float)screen_height);

	inp_init();
	// The placeholder is loaded right after the table is rebuilt, so it takes slot 0. Resetting to
	// 0 first gives the same handle when the load is skipped or refused.
	invalid_texture = 0;
	invalid_texture = gfx_load_texture_raw(4, 4, IMG_RGBA, null_texture_data, IMG_RGBA, TEXLOAD_NORESAMPLE);
	return 0;
}

void gfx_shutdown()
{
	if(vertices)
		mem_free(vertices);
	vertices = nullptr;
	num_vertices = 0;
	drawing = DRAWING_NONE;
	// Later calls that check this flag return early instead of using the closed window.
	no_gfx = 1;
	SDL_Quit();
}

int gfx_ready() { return vertices != nullptr; }
int gfx_screenwidth() { return screen_width; }
int gfx_screenheight() { return screen_height; }
// Before the first gfx_init both sizes are -1, which gives 1.0.
float gfx_screenaspect() { return screen_width / (float)screen_height; }

/* without a window (never opened, shut down, stress runs) nothing has the focus */
int gfx_window_active() { return no_gfx ? 0 : SDL_GetAppState() & SDL_APPINPUTFOCUS; }
int gfx_window_open() { return no_gfx ? 0 : SDL_GetAppState() & SDL_APPACTIVE; }

void gfx_minimize()
{
	if(!no_gfx)
		SDL_WM_IconifyWindow();
}

void gfx_maximize() {}

static int fake_modes(VIDEO_MODE *list, int max)
{
	int count = 0;
	for(int pass = 0; pass < 2; pass++)
	{
		// count runs on across both passes, so max cuts the combined list: a max of 10 yields only
		// 8/8/8 modes.
		for(int i = 0; i < GFX_NUM_FAKE_MODES / 2 && count < max; i++, count++)
		{
			list[count].width = fake_mode_sizes[i][0];
			list[count].height = fake_mode_sizes[i][1];
			list[count].red = pass == 0 ? 8 : 5;
			list[count].green = pass == 0 ? 8 : 6;
			list[count].blue = pass == 0 ? 8 : 5;
		}
	}
	return count;
}

int gfx_get_video_modes(VIDEO_MODE *list, int max)
{
	if(max <= 0)
		return 0;
	if(config.gfx_display_all_modes)
		return fake_modes(list, max);
	SDL_Rect **modes = SDL_ListModes(nullptr, SDL_OPENGL | SDL_FULLSCREEN);
	// SDL returns null when no mode fits and -1 when any size is allowed; only the latter gets the
	// made-up list. Otherwise it is an array ended by a null pointer.
	if(!modes)
		return 0;
	if(modes == (SDL_Rect **)-1)
		return fake_modes(list, max);
	int count = 0;
	for(; modes[count] && count < max; count++)
	{
		list[count].width = modes[count]->w;
		list[count].height = modes[count]->h;
		list[count].red = 8;
		list[count].green = 8;
		list[count].blue = 8;
	}
	return count;
}
