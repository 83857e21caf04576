/* Skins: 8 by 4 cells of 32 pixels. Body (0,0 3x3) and its outline (3,0 3x3),
 * hand (6,0) and its outline (7,0), foot (6,1 2x1) and its outline (6,2 2x1),
 * eyes on row 3 from column 2: normal, angry, pain, happy, dead, surprise.
 * Fill and outline sprites share their geometry: the renderer draws the
 * outline pass first at the same place, so only the rim of the outline
 * shows. Each eye is drawn left of its cell's centre: the renderer mirrors
 * the right eye, which spreads the pair apart. */
#include "art.h"

#include <cmath>

using namespace palette;

namespace
{
struct SKIN_STYLE
{
	unsigned body;
	unsigned feet;
	unsigned eye;
	bool headband;
};
}

static const float OUTLINE_W = 3.0f; // pixels

static void draw_body(CANVAS &c, const SKIN_STYLE &s)
{
	c.pixel_view();
	const float cx = 48, cy = 48, r = 40;
	c.fill(circle(3 * 32 + cx, cy, r + OUTLINE_W), rgb(OUTLINE));

	RGBA base = rgb(s.body);
	SHAPE body = circle(cx, cy, r);
	c.fill(body, [=](float x, float y) {
		float dx = x - cx, dy = y - cy;
		float d = std::sqrt(dx * dx + dy * dy) / r;
		float light = 1.0f - 0.22f * std::fmax(0.0f, (dy / r) * 0.7f + (dx / r) * 0.3f) * d;
		return shade(base, light);
	});
	c.fill(ellipse(cx - 13, cy - 19, 14, 8), rgb(0xffffff, 0.18f));
	c.fill(subtract(body, circle(cx - 4, cy - 5, r * 1.02f)), rgb(0x000000, 0.12f));
	if(s.headband)
	{
		SHAPE band = intersect(body, rotate(rect(0, cy - 24, 96, 13), cx, cy, -0.12f));
		c.fill(band, lit(RED, cy - 27, cy - 10));
		SHAPE tail1 = polygon({84, 30, 95, 22, 92, 36});
		SHAPE tail2 = polygon({84, 34, 95, 40, 88, 42});
		c.fill(intersect(unite(tail1, tail2), rect(0, 0, 96, 96)), rgb(RED_DARK));
	}
}

static void draw_hand(CANVAS &c, const SKIN_STYLE &s)
{
	c.pixel_view();
	c.fill(circle(7 * 32 + 16, 16, 10 + OUTLINE_W), rgb(OUTLINE));
	c.fill(circle(6 * 32 + 16, 16, 10), radial(6 * 32 + 13, 12, 12, shade(rgb(s.body), 1.2f), shade(rgb(s.body), 0.85f)));
}

static void draw_foot(CANVAS &c, const SKIN_STYLE &s)
{
	c.pixel_view();
	// A shoe in the lower part of the cell, so that it peeks out under the body.
	const float x = 6 * 32 + 11, w = 42, y = 8, h = 20;
	c.fill(inflate(rect(x, 2 * 32 + y, w, h, 9), OUTLINE_W), rgb(OUTLINE));
	SHAPE foot = rect(x, 32 + y, w, h, 9);
	c.fill(foot, lit(s.feet, 32 + y, 32 + y + h, 1.25f, 0.8f));
	c.fill(ellipse(x + 15, 32 + y + 5, 10, 3), rgb(0xffffff, 0.22f));
}

static void draw_eyes(CANVAS &c, const SKIN_STYLE &s)
{
	const RGBA ink = rgb(s.eye);
	const float ex = 12.5f, ey = 16, rx = 5.2f, ry = 7.6f;
	auto cell = [&](int i) { c.view(float((2 + i) * 32), 3 * 32, 1); };

	cell(0); // normal
	c.fill(ellipse(ex, ey, rx, ry), ink);
	c.fill(circle(ex - 1.5f, ey - 3, 1.6f), rgb(0xffffff, 0.9f));

	cell(1); // angry: the inner side of the brow comes down
	c.fill(subtract(ellipse(ex, ey + 1, rx, ry), polygon({0, 0, 32, 0, 32, ey + 0.5f, 0, ey - 6})), ink);

	cell(2); // pain: squeezed shut
	c.fill(unite(capsule(ex - 4, ey - 6, ex + 4, ey, 1.6f), capsule(ex + 4, ey, ex - 4, ey + 6, 1.6f)), ink);

	cell(3); // happy: closed arches
	c.fill(intersect(ring(circle(ex, ey + 3, 5.5f), 3.0f), rect(0, 0, 32, ey + 3)), ink);

	cell(4); // dead
	c.fill(unite(capsule(ex - 4.5f, ey - 4.5f, ex + 4.5f, ey + 4.5f, 1.5f), capsule(ex - 4.5f, ey + 4.5f, ex + 4.5f, ey - 4.5f, 1.5f)), ink);

	cell(5); // surprise: wide open
	c.fill(circle(ex, ey, 7.0f), ink);
	bool light_ink = ink.r + ink.g + ink.b > 1.5f;
	c.fill(circle(ex, ey, 5.2f), light_ink ? rgb(0x1a1412) : rgb(0xffffff));
	c.fill(circle(ex + 0.5f, ey + 0.5f, 2.4f), ink);
}

static void draw_skin(CANVAS &c, const SKIN_STYLE &s)
{
	draw_body(c, s);
	draw_hand(c, s);
	draw_foot(c, s);
	draw_eyes(c, s);
}

void image_skin_default(CANVAS &c)
{
	draw_skin(c, SKIN_STYLE{0xeea64c, 0xb8642e, 0x1a1412, false});
}

void image_skin_ninja(CANVAS &c)
{
	draw_skin(c, SKIN_STYLE{0x3c3c48, 0x25252e, 0xf4f4f8, true});
}
