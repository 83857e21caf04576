/* Interface images: emoticons, browser icons, pointer, logo, console
 * background and bar, the menu vignette and the debug font. */
#include "art.h"
#include "font.h"

#include <algorithm>
#include <cmath>

using namespace palette;

// Paints the interface pictures, each entry point filling the canvas it is given. Icons and
// emoticons are composed of shapes in units of one cell, the logo and debug font are placed in
// pixels, and the console textures and vignette are computed per pixel. Outline widths are written
// as pixels divided by the scale, so they look alike at any image size. The helpers paint in the
// current view and set none themselves, so a caller selects the cell first and then layers from
// back to front.
static const float PI = 3.14159265358979f;

// A speech bubble filling a 1 by 1 cell, its tail at the bottom left.
static void bubble(CANVAS &c, float ol)
{
	// The tail is united with the oval so that the outline runs round both without a line between
	// them.
	SHAPE body = unite(ellipse(0.5f, 0.46f, 0.43f, 0.37f), polygon({0.2f, 0.66f, 0.4f, 0.76f, 0.12f, 0.95f}));
	c.outlined(body, ol, rgb(OUTLINE), linear(0, 0.1f, rgb(0xffffff), 0, 0.85f, rgb(0xd5dce8)));
}

static void face(CANVAS &c, float ol, unsigned colour)
{
	RGBA base = rgb(colour);
	c.outlined(circle(0.5f, 0.47f, 0.3f), ol, rgb(OUTLINE), radial(0.42f, 0.37f, 0.4f, shade(base, 1.3f), shade(base, 0.75f)));
}

static void centred_text(CANVAS &c, const char *text, float cx, float cy, float px, const RGBA &colour)
{
	// Measured at the default spacing of 1, which has to match the spacing given to the shape for
	// the text to be centred.
	float w = font_text_width(text, px);
	c.fill(font_text_shape(text, cx - w / 2, cy - FONT_ROWS * px / 2, px, 1.0f, 0.3f), colour);
}

static void music_note(CANVAS &c, float x, float y, float s)
{
	// (x, y) is the centre of the note's head, and s scales all its parts. The stem rises 0.4 * s
	// from there, and the flag starts at the stem's right edge, x + 0.09 * s. For y 0.6 and s 0.9
	// the stem ends at y 0.24.
	SHAPE head = rotate(ellipse(x, y, 0.09f * s, 0.065f * s), x, y, -0.4f);
	SHAPE stem = rect(x + 0.055f * s, y - 0.4f * s, 0.035f * s, 0.4f * s);
	SHAPE flag = polygon({x + 0.09f * s, y - 0.4f * s, x + 0.24f * s, y - 0.25f * s, x + 0.21f * s, y - 0.21f * s,
		x + 0.09f * s, y - 0.3f * s});
	c.fill(unite(unite(head, stem), flag), rgb(0x27358a));
}

static void x_eye(CANVAS &c, float x, float y, float r)
{
	c.fill(unite(capsule(x - r, y - r, x + r, y + r, r * 0.28f), capsule(x - r, y + r, x + r, y - r, r * 0.28f)), rgb(OUTLINE));
}

void image_emoticons(CANVAS &c)
{
	const int cell = c.width() / 4;
	const float ol = 4.0f / cell;
	// This form of cell_view sets no clip, so every emoticon has to stay within 0..1 by its own
	// coordinates or it would paint into a neighbour.
	auto at = [&](int x, int y) { c.cell_view(x, y, cell); };

	at(0, 0); // oop
	bubble(c, ol);
	centred_text(c, "OOP", 0.5f, 0.45f, 0.034f, rgb(0xe0582a));
	c.fill(unite(circle(0.79f, 0.3f, 0.045f), polygon({0.75f, 0.28f, 0.79f, 0.18f, 0.83f, 0.28f})), rgb(0x4aa8ff));

	at(1, 0); // exclamation
	bubble(c, ol);
	c.outlined(unite(capsule(0.5f, 0.22f, 0.5f, 0.5f, 0.065f), circle(0.5f, 0.64f, 0.065f)), ol * 0.6f, rgb(RED_DARK),
		solid(rgb(RED)));

	at(2, 0); // hearts
	bubble(c, ol);
	draw_heart_icon(c, 0.4f, 0.5f, 0.34f, ol * 0.7f, true);
	draw_heart_icon(c, 0.64f, 0.34f, 0.22f, ol * 0.7f, true);

	at(3, 0); // drop
	bubble(c, ol);
	SHAPE drop = unite(circle(0.5f, 0.54f, 0.14f), polygon({0.37f, 0.49f, 0.5f, 0.2f, 0.63f, 0.49f}));
	c.outlined(drop, ol * 0.7f, rgb(0x1c4f9a), radial(0.46f, 0.48f, 0.2f, rgb(0xbfe4ff), rgb(0x3a8ee8)));

	at(0, 1); // dotdot: the chat bubble
	bubble(c, ol);
	for(int i = 0; i < 3; i++)
		c.fill(circle(0.3f + i * 0.2f, 0.47f, 0.055f), rgb(0x3a3f4c));

	at(1, 1); // music1
	bubble(c, ol);
	music_note(c, 0.45f, 0.6f, 0.9f);

	at(2, 1); // music2
	bubble(c, ol);
	music_note(c, 0.34f, 0.62f, 0.75f);
	music_note(c, 0.58f, 0.52f, 0.75f);

	at(3, 1); // ghost
	bubble(c, ol);
	{
		// The hem runs from x 0.68 back to 0.32 in nine points, alternating between y 0.68 and
		// 0.62. The two points added after the loop close the body at y 0.4, where the head circle
		// is exactly as wide, 0.5 ± 0.18, so the sides run on smoothly.
		std::vector<float> hem;
		for(int i = 0; i <= 8; i++)
		{
			hem.push_back(0.68f - i * 0.045f);
			hem.push_back(0.66f + ((i & 1) ? -0.04f : 0.02f));
		}
		hem.insert(hem.end(), {0.32f, 0.4f, 0.68f, 0.4f});
		SHAPE ghost = unite(circle(0.5f, 0.4f, 0.18f), polygon(hem));
		c.outlined(ghost, ol * 0.6f, rgb(0x6a7a9a), solid(rgb(0xf2f6ff)));
		c.fill(ellipse(0.44f, 0.4f, 0.03f, 0.05f), rgb(OUTLINE));
		c.fill(ellipse(0.56f, 0.4f, 0.03f, 0.05f), rgb(OUTLINE));
		c.fill(ellipse(0.5f, 0.5f, 0.035f, 0.025f), rgb(OUTLINE));
	}

	at(0, 2); // sushi
	bubble(c, ol);
	c.outlined(rect(0.26f, 0.45f, 0.48f, 0.18f, 0.08f), ol * 0.6f, rgb(0x9aa0aa), solid(rgb(0xfbfbf4)));
	c.outlined(rect(0.23f, 0.33f, 0.54f, 0.15f, 0.07f), ol * 0.6f, rgb(0xb0401a), linear(0, 0.33f, rgb(0xffa070), 0, 0.48f, rgb(0xf0602a)));
	for(int i = 0; i < 3; i++)
		c.fill(capsule(0.33f + i * 0.13f, 0.36f, 0.38f + i * 0.13f, 0.45f, 0.012f), rgb(0xffffff, 0.8f));
	c.fill(rect(0.44f, 0.32f, 0.12f, 0.32f, 0.02f), rgb(0x1d3320));

	at(1, 2); // splatmox: flattened
	bubble(c, ol);
	for(int i = 0; i < 5; i++)
	{
		// Angles of 18, 54, 90, 126 and 162 degrees; subtracting the sine puts the drops in an arc
		// above the flattened body.
		float a = PI * (0.1f + i * 0.2f);
		c.fill(circle(0.5f + std::cos(a) * 0.3f, 0.52f - std::sin(a) * 0.2f, 0.03f), rgb(RED));
	}
	c.outlined(ellipse(0.5f, 0.56f, 0.3f, 0.11f), ol * 0.7f, rgb(OUTLINE), lit(0xe9a04a, 0.45f, 0.67f));
	x_eye(c, 0.42f, 0.54f, 0.03f);
	x_eye(c, 0.58f, 0.54f, 0.03f);

	at(2, 2); // devilmox
	bubble(c, ol);
	// The sign s mirrors the horn about x 0.5. Both horns are drawn before the face, which hides
	// their roots.
	for(float s : {-1.0f, 1.0f})
		c.outlined(polygon({0.5f + s * 0.13f, 0.25f, 0.5f + s * 0.27f, 0.12f, 0.5f + s * 0.24f, 0.3f}), ol * 0.6f, rgb(OUTLINE),
			solid(rgb(0x5a1010)));
	face(c, ol * 0.7f, 0xd83030);
	c.fill(polygon({0.36f, 0.38f, 0.47f, 0.44f, 0.36f, 0.46f}), rgb(0xfff060));
	c.fill(polygon({0.64f, 0.38f, 0.53f, 0.44f, 0.64f, 0.46f}), rgb(0xfff060));
	// Only the part of the ring below y 0.52 is kept, which leaves a grin.
	c.fill(intersect(ring(circle(0.5f, 0.5f, 0.14f), 0.035f), rect(0.3f, 0.52f, 0.4f, 0.2f)), rgb(OUTLINE));

	at(3, 2); // zomg: shocked
	bubble(c, ol);
	face(c, ol * 0.7f, 0xe9a04a);
	for(float x : {0.42f, 0.58f})
	{
		c.outlined(circle(x, 0.42f, 0.06f), ol * 0.5f, rgb(OUTLINE), solid(rgb(0xffffff)));
		c.fill(circle(x, 0.43f, 0.022f), rgb(OUTLINE));
	}
	c.fill(ellipse(0.5f, 0.6f, 0.05f, 0.065f), rgb(0x4a1a1a));

	at(0, 3); // zzz
	bubble(c, ol);
	// The letters shrink as they rise to the right, with font pixels of 0.036, 0.03 and 0.024.
	c.fill(font_glyph_shape('Z', 0.24f, 0.46f, 0.036f, 0.3f), rgb(0x3a5cc0));
	c.fill(font_glyph_shape('z', 0.46f, 0.33f, 0.03f, 0.3f), rgb(0x3a5cc0));
	c.fill(font_glyph_shape('z', 0.64f, 0.2f, 0.024f, 0.3f), rgb(0x3a5cc0));

	at(2, 3); // deadmox
	bubble(c, ol);
	face(c, ol * 0.7f, 0x9aa0a8);
	x_eye(c, 0.41f, 0.42f, 0.045f);
	x_eye(c, 0.59f, 0.42f, 0.045f);
	c.fill(capsule(0.42f, 0.6f, 0.58f, 0.6f, 0.015f), rgb(OUTLINE));
	c.fill(ellipse(0.54f, 0.64f, 0.035f, 0.045f), rgb(0xe86a7a));
}

void image_browse_icons(CANVAS &c)
{
	// Icons are square cells in one row, so the height gives the cell size and the first argument
	// of cell_view picks the column.
	const int cell = c.height();
	const float ol = 3.0f / cell;
	c.cell_view(0, 0, cell); // lock
	// The shackle is a closed loop reaching below y 0.6; the body painted next starts at y 0.42
	// and hides its lower end.
	c.outlined(ring(rect(0.3f, 0.12f, 0.4f, 0.5f, 0.2f), 0.09f), ol, rgb(OUTLINE), lit(METAL_LIGHT, 0.1f, 0.6f));
	c.outlined(rect(0.2f, 0.42f, 0.6f, 0.46f, 0.08f), ol, rgb(OUTLINE), lit(GOLD, 0.42f, 0.88f));
	c.fill(unite(circle(0.5f, 0.6f, 0.07f), rect(0.47f, 0.6f, 0.06f, 0.15f)), rgb(0x5a3a08));
	c.cell_view(1, 0, cell); // heart: a favourite
	draw_heart_icon(c, 0.5f, 0.52f, 0.82f, ol, true);
	c.cell_view(3, 0, cell); // unpure: a warning sign
	SHAPE tri = polygon({0.5f, 0.1f, 0.93f, 0.86f, 0.07f, 0.86f});
	c.outlined(tri, ol, rgb(OUTLINE), lit(GOLD, 0.1f, 0.86f));
	c.fill(unite(capsule(0.5f, 0.36f, 0.5f, 0.6f, 0.045f), circle(0.5f, 0.73f, 0.05f)), rgb(OUTLINE));
}

void image_gui_cursor(CANVAS &c)
{
	const float s = float(c.width());
	// With the width as scale the arrow is described in 0..1 and fits a canvas of any size, which
	// lets the editor's pointer reuse it.
	c.view(0, 0, s);
	const float ol = 2.5f / s;
	SHAPE arrow = polygon({0.06f, 0.04f, 0.06f, 0.8f, 0.25f, 0.62f, 0.38f, 0.92f, 0.5f, 0.86f, 0.37f, 0.57f, 0.62f, 0.57f});
	c.fill(translate(arrow, 0.04f, 0.04f), rgb(0x000000, 0.35f));
	c.outlined(arrow, ol, rgb(OUTLINE), linear(0, 0, rgb(0xffffff), 0, 0.9f, rgb(0xc9d2e0)));
}

void image_gui_logo(CANVAS &c)
{
	const char *name = "PELLUMBRA";
	// Measures the text at a pixel size of 1 and scales it up to take 86 % of the canvas width.
	// The spacing of 1.2 has to be the same in both measurements and in the shape, or the logo is
	// no longer centred.
	float px = c.width() * 0.86f / font_text_width(name, 1.0f, 1.2f);
	float w = font_text_width(name, px, 1.2f);
	float x = (c.width() - w) / 2, y = (c.height() - FONT_ROWS * px) / 2;
	c.pixel_view();
	SHAPE text = font_text_shape(name, x, y, px, 1.2f, 0.0f);
	SHAPE thick = inflate(text, px * 0.22f);
	// Back to front: shadow, dark rim, coloured letters, gloss. The rim reaches 0.25 px beyond the
	// thickened letters, and the shadow is that same outline moved down and to the right.
	c.fill(translate(inflate(thick, px * 0.25f), px * 0.25f, px * 0.35f), rgb(0x000000, 0.35f));
	c.fill(inflate(thick, px * 0.25f), rgb(OUTLINE));
	c.fill(thick, linear(0, y, rgb(0xffe27a), 0, y + FONT_ROWS * px, rgb(0xe8622a)));
	// Intersecting with a rectangle that ends 1.6 font pixels below the top lightens only the
	// upper part of the letters.
	c.fill(intersect(thick, rect(0, 0, (float)c.width(), y + px * 1.6f)), rgb(0xffffff, 0.35f));
}

void image_console(CANVAS &c)
{
	const int n = c.width();
	c.shade_pixels(0, 0, n, c.height(), [&](int x, int y) {
		float u = float(x) / n * 8, v = float(y) / n * 8;
		// u covers 0..8 across the image, exactly one noise period, so the texture repeats without
		// a seam.
		float grain = fbm(u, v, 8, 4, 11);
		// One wave every n / 8 pixels along x + y: a step of n pixels adds eight whole turns, so
		// the diagonal weave meets itself at the edges too.
		float weave = 0.5f + 0.5f * std::sin((x + y) * 2 * PI / (n / 8.0f));
		float g = 0.55f + 0.3f * grain + 0.08f * weave;
		return RGBA{g, g, g * 1.04f > 1 ? 1 : g * 1.04f, 1};
	});
}

void image_console_bar(CANVAS &c)
{
	const int w = c.width(), h = c.height();
	c.shade_pixels(0, 0, w, h, [&](int x, int y) {
		float v = (y + 0.5f) / h;
		// Brightness falls from 1.0 at the top to 0.75 in the middle, then faster to 0.35 at the
		// bottom. Both halves give 0.75 at v = 0.5, so no step shows there.
		float bevel = v < 0.5f ? 1.0f - v * 0.5f : 0.75f - (v - 0.5f) * 0.8f;
		// Hazard stripes run diagonally and repeat with the texture width.
		bool stripe = ((x + y) % w) < w / 2;
		RGBA base = stripe ? rgb(GOLD) : rgb(0x2a2a30);
		return shade(base, bevel);
	});
}

void image_blob(CANVAS &c)
{
	const int w = c.width(), h = c.height();
	c.shade_pixels(0, 0, w, h, [&](int x, int y) {
		float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
		float r = std::sqrt(dx * dx + dy * dy);
		// Distance is a fraction of the image size: up to 0.15 from the centre the picture is
		// clear, and from 0.55 on it is solid. The middle of an edge, at 0.5, gives t = 0.875 and
		// an alpha of about 0.96; the corners reach 1.
		float t = std::clamp((r - 0.15f) / 0.4f, 0.0f, 1.0f);
		return RGBA{1, 1, 1, t * t * (3 - 2 * t)};
	});
}

void image_debug_font(CANVAS &c)
{
	// 16 by 16 cells by character code; the text renderer advances half a
	// cell per character, so each glyph lives in the left half of its cell.
	const float cell = c.width() / 16.0f;
	// Five columns of 0.085 take 0.425 of the cell. With the left inset of 0.06 used below, a
	// glyph ends at 0.485, within the half cell the text advances.
	const float px = cell * 0.085f;
	c.pixel_view();
	for(int ch = 32; ch < 127; ch++)
	{
		// The code gives the cell directly: 'A' is 65, so column 1, row 4. The remaining height is
		// split evenly above and below the seven rows.
		float x = (ch % 16) * cell + cell * 0.06f, y = (ch / 16) * cell + (cell - FONT_ROWS * px) / 2;
		SHAPE g = font_glyph_shape(ch, x, y, px, 0.2f);
		// The dark rim goes down before the white glyph, which keeps the letters readable on
		// bright backgrounds.
		c.fill(inflate(g, px * 0.45f), rgb(0x000000, 0.7f));
		c.fill(g, rgb(0xffffff));
	}
}
