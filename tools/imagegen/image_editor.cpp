/* Editor images: the checker behind the map, the panel texture, the pointer
 * and the entities atlas in which the game layer is drawn: 16 by 16 tiles of
 * 64 pixels, tile i at column i mod 16, row i / 16, like every tile atlas. */
#include "art.h"
#include "font.h"

#include <cmath>
#include <cstdio>

using namespace palette;

// Paints the editor's pictures onto canvases the caller has already sized. The two backgrounds are
// computed pixel by pixel, while the atlas is built from shapes, one tile after another. For a
// tile, tile() or fit() sets the canvas view and then the clip, and the helpers called next paint
// in whatever view is current. Under tile() one local unit is one pixel; fit() switches to the
// units of a shared sprite drawing. Later paint covers earlier paint, so backings come before
// symbols and symbols before labels.
static const float PI = 3.14159265358979f;

void image_editor_checker(CANVAS &c)
{
	const int w = c.width(), h = c.height();
	c.shade_pixels(0, 0, w, h, [&](int x, int y) {
		// Integer division puts each axis in half 0 or 1, giving a 2 by 2 checker that repeats
		// without a seam. With w = 64, x = 31 gives 62 / 64 = 0 and x = 32 gives 1.
		bool light = ((x * 2 / w) + (y * 2 / h)) % 2 == 0;
		float g = light ? 0.62f : 0.48f;
		return RGBA{g, g, g, 1};
	});
}

void image_editor_background(CANVAS &c)
{
	const int n = c.width();
	c.shade_pixels(0, 0, n, c.height(), [&](int x, int y) {
		float u = float(x) / n * 16, v = float(y) / n * 16;
		// Stretching the noise makes horizontal streaks, as it varies 16 times faster down than
		// across. Over one width u * 0.25 runs 0..4, exactly the period of 4, so left and right
		// edges meet; v * 4 runs 0..64 over the same distance, 16 whole periods.
		float brushed = fbm(u * 0.25f, v * 4.0f, 4, 3, 5);
		float g = 0.7f + 0.25f * brushed;
		// Darkens one diagonal in every 16 pixels. The lines join across the edges of a repeated
		// texture only when its sides are multiples of 16.
		if((x + y) % 16 == 0)
			g *= 0.9f;
		return RGBA{g, g, g * 1.03f > 1 ? 1 : g * 1.03f, 1};
	});
}

void image_editor_cursor(CANVAS &c)
{
	image_gui_cursor(c);
}

// Tile drawings stay inside their 64 x 64 pixels: the atlas is sampled
// tile by tile.
static void clip_tile(CANVAS &c, int index)
{
	// Clips in canvas pixels, whatever the view: index 17 is column 1, row 1, so pixels 64..127
	// both ways. It must follow the view call, because setting a view lifts the clip.
	c.clip(index % 16 * 64, index / 16 * 64, index % 16 * 64 + 64, index / 16 * 64 + 64);
}

static void tile(CANVAS &c, int index)
{
	c.view(float(index % 16 * 64), float(index / 16 * 64), 1);
	clip_tile(c, index);
}

static void label(CANVAS &c, const char *text, float cy, float px, const RGBA &colour)
{
	// The width is measured at the default spacing of 1, the same value passed to the shape below;
	// if the two differed, the text would sit off centre.
	float w = font_text_width(text, px);
	SHAPE s = font_text_shape(text, 32 - w / 2, cy - FONT_ROWS * px / 2, px, 1.0f, 0.0f);
	c.fill(inflate(s, 1.6f), rgb(OUTLINE, 0.9f));
	c.fill(s, colour);
}

static void panel(CANVAS &c, unsigned colour, float alpha)
{
	c.fill(rect(1, 1, 62, 62, 6), rgb(OUTLINE, alpha));
	c.fill(rect(3, 3, 58, 58, 5), lit(colour, 3, 61, 1.2f, 0.8f));
}

static SHAPE arrow_right(float cx, float cy, float len, float head, float shaft)
{
	// Here head is both the length of the arrowhead and half its height, and shaft is half the
	// bar's thickness. With (32, 32, 44, 14, 6) the arrow runs x 10..54, the head starts at x 40
	// and spans y 18..46, and the bar spans y 26..38.
	return polygon({cx - len / 2, cy - shaft, cx + len / 2 - head, cy - shaft, cx + len / 2 - head, cy - head,
		cx + len / 2, cy, cx + len / 2 - head, cy + head, cx + len / 2 - head, cy + shaft, cx - len / 2, cy + shaft});
}

static void draw_arrow_tile(CANVAS &c, int index, int kind)
{
	tile(c, index);
	panel(c, kind == 3 ? GOLD_DARK : GREEN_DARK, 0.8f);
	RGBA col = rgb(kind == 3 ? 0xffe27a : 0xb8f5a0);
	// Kind 1 keeps this right-pointing arrow. Kind 0 mirrors it about x 32, kind 2 pairs a right
	// arrow above with a mirrored one below, and kind 3 stands two arrows upright. Their spans, y
	// 9..39 and 32..56, overlap, and uniting them lets a single outline run round both.
	SHAPE a = arrow_right(32, 32, 44, 14, 6);
	if(kind == 0)
		a = scale(a, 32, 32, -1, 1);
	else if(kind == 2)
		a = unite(arrow_right(37, 22, 34, 10, 4), scale(arrow_right(37, 42, 34, 10, 4), 32, 32, -1, 1));
	else if(kind == 3)
		a = unite(rotate(arrow_right(32, 24, 30, 12, 5), 32, 24, -PI / 2), rotate(arrow_right(32, 44, 24, 10, 4), 32, 44, -PI / 2));
	c.outlined(a, 2.0f, rgb(OUTLINE), solid(col));
}

static void draw_mox_tile(CANVAS &c, int index, unsigned colour)
{
	tile(c, index);
	c.fill(rect(2, 2, 60, 60, 8), rgb(colour, 0.25f));
	c.outlined(rect(14, 44, 16, 9, 4.5f), 2, rgb(OUTLINE), solid(shade(rgb(colour), 0.7f)));
	c.outlined(rect(34, 44, 16, 9, 4.5f), 2, rgb(OUTLINE), solid(shade(rgb(colour), 0.7f)));
	// The body comes after the two pills because it reaches down to y 47 and has to cover their
	// tops, which start at y 44.
	c.outlined(circle(32, 30, 17), 2.5f, rgb(OUTLINE), radial(27, 24, 20, shade(rgb(colour), 1.3f), rgb(colour)));
	c.fill(ellipse(29, 27, 2.2f, 3.4f), rgb(OUTLINE));
	c.fill(ellipse(37, 27, 2.2f, 3.4f), rgb(OUTLINE));
}

// A sprite drawing of w by h units fitted into the tile with a margin.
static void fit(CANVAS &c, int index, float w, float h)
{
	// The longer side gets 58 of the 64 pixels, leaving 3 at each end. A drawing of 8 by 2 units
	// gets scale 7.25 and covers 58 by 14.5 pixels, centred on the tile.
	float s = 58.0f / std::fmax(w, h);
	c.view(index % 16 * 64 + 32 - w * s / 2, index / 16 * 64 + 32 - h * s / 2, s);
	clip_tile(c, index);
}

static void draw_skull(CANVAS &c)
{
	// Coordinates are tile pixels, so tile() has to come first. Head and jaw are united before
	// outlining, or a dark line would cross the face where they meet.
	SHAPE skull = unite(circle(32, 28, 14), rect(24, 34, 16, 12, 3));
	c.outlined(skull, 2, rgb(OUTLINE), solid(rgb(0xf2efe6)));
	c.fill(circle(26.5f, 28, 4), rgb(OUTLINE));
	c.fill(circle(37.5f, 28, 4), rgb(OUTLINE));
	c.fill(polygon({32, 33, 34.5f, 37.5f, 29.5f, 37.5f}), rgb(OUTLINE));
	for(int i = 0; i < 3; i++)
		c.fill(rect(27.5f + i * 3.5f, 41, 1.6f, 5), rgb(OUTLINE));
}

void image_editor_entities(CANVAS &c)
{
	// Collision tiles.
	tile(c, 1);
	panel(c, 0x5c6270, 0.85f);
	// Diagonal stripes 14 units apart; the intersection keeps them on the panel's face and off its
	// rim.
	for(int i = -4; i < 5; i++)
		c.fill(intersect(capsule(i * 14.0f, 64, i * 14.0f + 64, 0, 1.2f), rect(3, 3, 58, 58, 5)), rgb(0xffffff, 0.12f));
	label(c, "SOLID", 32, 2.0f, rgb(0xe8ecf2));

	tile(c, 2);
	panel(c, 0xa3262a, 0.85f);
	draw_skull(c);

	for(int index : {3, 5})
	{
		tile(c, index);
		panel(c, 0x2c3442, 0.9f);
		// The half ring is centred 7 units left of the stem with radius 7, so its right end meets
		// the stem at x 32. Its width of 6 matches the stem's radius of 3.
		SHAPE hook = unite(capsule(32, 14, 32, 38, 3), intersect(ring(circle(25, 38, 7), 6), rect(10, 38, 30, 20)));
		c.outlined(hook, 2, rgb(OUTLINE), solid(rgb(METAL_LIGHT)));
		c.outlined(capsule(14, 50, 50, 14, 3.5f), 1.5f, rgb(OUTLINE), solid(rgb(RED)));
	}

	// Race tiles.
	draw_arrow_tile(c, 29, 0);
	draw_arrow_tile(c, 30, 1);
	draw_arrow_tile(c, 31, 2);
	draw_arrow_tile(c, 32, 3);

	tile(c, 33);
	panel(c, 0x2f8a3a, 0.85f);
	label(c, "START", 32, 2.0f, rgb(0xffffff));

	tile(c, 34);
	c.fill(rect(1, 1, 62, 62, 6), rgb(OUTLINE, 0.85f));
	c.fill(rect(3, 3, 58, 58, 5), [](float x, float y) {
		bool dark = ((int)(x / 8) + (int)(y / 8)) % 2 == 0;
		return dark ? rgb(0x202028) : rgb(0xf4f4f4);
	});
	c.fill(rect(4, 24, 56, 16, 3), rgb(0x1a1a22, 0.85f));
	label(c, "FINISH", 32, 1.5f, rgb(0xffe27a));

	// The pairs fill tiles 35..84 without a gap: n = 17 gives 35 and 36, n = 41 gives 83 and 84.
	for(int n = 17; n <= 41; n++)
	{
		char number[8];
		std::snprintf(number, sizeof(number), "%d", n);

		// Odd: checkpoint n, or the destination of teleporter n.
		tile(c, n * 2 + 1);
		c.fill(rect(2, 2, 60, 60, 8), rgb(0x7a3ab0, 0.45f));
		c.fill(ring(circle(32, 32, 24), 4), rgb(0xe0b0ff, 0.9f));
		c.fill(ring(circle(32, 32, 14), 3), rgb(0xe0b0ff, 0.7f));
		label(c, number, 32, 3.0f, rgb(0xffffff));

		// Even: teleporter n.
		tile(c, n * 2 + 2);
		c.fill(circle(32, 32, 29), radial(32, 32, 29, rgb(0x0a1a40, 0.95f), rgb(0x2a7cff, 0.6f)));
		// Three half rings of radius 10, 17 and 24, each turned 1.2 radians further than the last,
		// form the swirl.
		for(int i = 0; i < 3; i++)
			c.fill(intersect(ring(circle(32, 32, 10.0f + i * 7), 2.5f), rotate(rect(32, 0, 32, 64), 32, 32, i * 1.2f)),
				rgb(CYAN, 0.9f));
		label(c, number, 32, 3.0f, rgb(0xffffff));
	}

	// Entities: index 191 + entity number.
	draw_mox_tile(c, 192, 0xd8d8d8);
	draw_mox_tile(c, 193, RED);
	draw_mox_tile(c, 194, BLUE);
	// Backings for all six pickups are painted while the view is in tile pixels; the fit() calls
	// further down change the scale and add only the drawing.
	for(int i = 197; i <= 202; i++)
	{
		tile(c, i);
		c.fill(rect(2, 2, 60, 60, 8), rgb(0x000000, 0.25f));
	}
	tile(c, 195);
	c.fill(rect(2, 2, 60, 60, 8), rgb(RED, 0.3f));
	fit(c, 195, 4, 8);
	draw_flag(c, 0.08f, RED);
	tile(c, 196);
	c.fill(rect(2, 2, 60, 60, 8), rgb(BLUE, 0.3f));
	fit(c, 196, 4, 8);
	draw_flag(c, 0.08f, BLUE);
	tile(c, 197);
	draw_shield_icon(c, 32, 32, 52, 2.5f, true);
	tile(c, 198);
	draw_heart_icon(c, 32, 33, 52, 2.5f, true);
	fit(c, 199, 8, 2);
	// The outline is given in local units, so dividing 2.5 pixels by the view's scale keeps the
	// rim 2.5 pixels wide in the atlas.
	draw_shotgun(c, 2.5f / (58.0f / 8));
	fit(c, 200, 7, 2);
	draw_grenade_launcher(c, 2.5f / (58.0f / 7));
	// from the pommel at x 1.0 to the tip at 6.9, centred
	c.view(201 % 16 * 64 + 32 - 3.95f * 9.6f, 201 / 16 * 64 + 32 - 9.6f, 9.6f);
	clip_tile(c, 201);
	draw_ninja_sword(c, 0.27f);
	fit(c, 202, 7, 3);
	draw_rifle(c, 2.5f / (58.0f / 7));
}
