/*
 * Paints weapons, icons, a flag and a grenade as stacks of simple shapes, in the local units of
 * whatever view the caller has set on the canvas. Nothing is kept between calls: each drawing
 * builds its shapes, hands them to the canvas and returns. The order of calls inside a drawing is
 * its depth order, since later shapes cover earlier ones, so joints are hidden by drawing the
 * covering piece last. Most weapon pieces go through part, which adds an outline, or detail, which
 * does not; lit supplies their metal or wood gradients.
 */
#include "art.h"

#include <cmath>

using namespace palette;

static const float PI = 3.14159265358979f;

PAINT lit(unsigned base, float y0, float y1, float light, float dark)
{
	RGBA c = rgb(base);
	RGBA top = shade(c, light), bottom = shade(c, dark);
	float mid = y0 + (y1 - y0) * 0.35f;
	return [=](float, float y) {
		// The fmax and fmin hold the end colours outside y0..y1. They are needed because mix does
		// not limit its factor, and edge pixels can have their centres just outside the shape.
		if(y < mid)
			return mix(top, c, std::fmax(0.0f, (y - y0) / (mid - y0)));
		return mix(c, bottom, std::fmin(1.0f, (y - mid) / (y1 - mid)));
	};
}

// The outline grows outwards by ol, so a part takes up more room than its shape, and its outline
// also darkens whatever was drawn beside it before.
static void part(CANVAS &c, const SHAPE &s, float ol, const PAINT &p)
{
	c.outlined(s, ol, rgb(OUTLINE), p);
}

// Nothing clips a detail to the part below it, so its coordinates must stay within that part
// themselves.
static void detail(CANVAS &c, const SHAPE &s, unsigned colour, float alpha = 1.0f)
{
	c.fill(s, rgb(colour, alpha));
}

// The handle runs to x 3.07 and the head starts at 2.55, so the head has to come second to hide
// the handle's end.
void draw_hammer(CANVAS &c, float ol)
{
	SHAPE handle = capsule(0.35f, 1.5f, 2.9f, 1.5f, 0.17f);
	part(c, handle, ol, lit(WOOD, 1.33f, 1.67f));
	// The bands are exactly as tall as the handle, 1.33 to 1.67, and start at x 0.45, past the
	// rounded end that begins left of 0.35. Further left they would stick out at the corners.
	for(int i = 0; i < 4; i++)
		detail(c, rect(0.45f + i * 0.2f, 1.33f, 0.08f, 0.34f, 0.03f), WOOD_DARK);
	SHAPE head = rect(2.55f, 0.5f, 1.3f, 2.0f, 0.2f);
	part(c, head, ol, lit(METAL, 0.5f, 2.5f, 1.5f, 0.6f));
	detail(c, rect(2.55f, 0.5f, 1.3f, 0.32f, 0.16f), METAL_DARK);
	detail(c, rect(2.55f, 2.18f, 1.3f, 0.32f, 0.16f), METAL_DARK);
	detail(c, rect(2.7f, 0.9f, 0.18f, 1.2f, 0.09f), SHINE, 0.6f);
	c.outlined(circle(3.2f, 1.5f, 0.16f), ol * 0.6f, rgb(OUTLINE), radial(3.15f, 1.45f, 0.16f, rgb(SHINE), rgb(METAL)));
}

void draw_gun(CANVAS &c, float ol)
{
	SHAPE grip = polygon({0.95f, 0.95f, 1.7f, 0.95f, 1.5f, 1.85f, 0.68f, 1.85f});
	part(c, grip, ol, lit(0x3a3238, 0.95f, 1.85f));
	// Each line moves 0.06 left for 0.18 down, which roughly follows the slant of the grip.
	for(int i = 0; i < 3; i++)
		detail(c, capsule(0.95f - i * 0.06f, 1.25f + i * 0.18f, 1.45f - i * 0.06f, 1.25f + i * 0.18f, 0.025f), 0x231e22);
	// The rectangle starts at the circle's centre height, 1.05, so just the lower half of the ring
	// is left, hanging below the slide.
	SHAPE guard = intersect(ring(circle(1.95f, 1.05f, 0.26f), 0.08f), rect(1.6f, 1.05f, 0.8f, 0.5f));
	part(c, guard, ol * 0.6f, solid(rgb(METAL_DARK)));
	// This piece begins at x 3.1 and the slide, drawn next, ends at 3.35, so the overlap hides the
	// join.
	part(c, rect(3.1f, 0.6f, 0.7f, 0.36f, 0.06f), ol, lit(METAL_DARK, 0.6f, 0.96f));
	SHAPE slide = rect(0.7f, 0.45f, 2.65f, 0.62f, 0.12f);
	part(c, slide, ol, lit(METAL, 0.45f, 1.07f));
	for(int i = 0; i < 4; i++)
		detail(c, rect(0.9f + i * 0.12f, 0.55f, 0.05f, 0.4f, 0.02f), METAL_DARK);
	detail(c, rect(1.6f, 0.55f, 1.6f, 0.08f, 0.04f), SHINE, 0.7f);
	part(c, rect(3.15f, 0.34f, 0.14f, 0.14f, 0.03f), ol * 0.6f, solid(rgb(METAL_DARK)));
}

void draw_shotgun(CANVAS &c, float ol)
{
	SHAPE stock = polygon({0.15f, 0.6f, 2.35f, 0.62f, 2.65f, 1.05f, 2.05f, 1.22f, 0.25f, 1.72f, 0.1f, 1.55f});
	part(c, stock, ol, lit(WOOD, 0.6f, 1.72f));
	detail(c, capsule(0.35f, 0.78f, 2.1f, 0.78f, 0.05f), WOOD_LIGHT, 0.8f);
	detail(c, rect(0.12f, 0.62f, 0.22f, 1.05f, 0.08f), 0x2e2a2c);
	part(c, rect(3.5f, 0.82f, 4.0f, 0.24f, 0.08f), ol, lit(METAL_DARK, 0.82f, 1.06f));
	part(c, rect(3.4f, 0.48f, 4.45f, 0.32f, 0.1f), ol, lit(METAL, 0.48f, 0.8f));
	detail(c, rect(3.6f, 0.53f, 4.0f, 0.07f, 0.035f), SHINE, 0.7f);
	part(c, rect(7.55f, 0.44f, 0.3f, 0.4f, 0.06f), ol, solid(rgb(METAL_DARK)));
	// The receiver spans x 2.2 to 3.7, covering the end of the stock at 2.65 and the starts of
	// both tubes at 3.4 and 3.5. It must follow all three.
	SHAPE receiver = rect(2.2f, 0.45f, 1.5f, 0.8f, 0.14f);
	part(c, receiver, ol, lit(METAL_DARK, 0.45f, 1.25f, 1.6f));
	detail(c, rect(2.45f, 0.62f, 0.9f, 0.18f, 0.06f), 0x1f232b);
	SHAPE guard = intersect(ring(circle(2.65f, 1.25f, 0.22f), 0.07f), rect(2.3f, 1.25f, 0.8f, 0.5f));
	part(c, guard, ol * 0.6f, solid(rgb(METAL_DARK)));
	// Drawn after both tubes so that it wraps over them; its six grooves run from x 4.42 to 5.63,
	// inside its 4.2 to 5.95.
	SHAPE pump = rect(4.2f, 0.7f, 1.75f, 0.5f, 0.18f);
	part(c, pump, ol, lit(WOOD, 0.7f, 1.2f));
	for(int i = 0; i < 6; i++)
		detail(c, rect(4.42f + i * 0.23f, 0.78f, 0.06f, 0.34f, 0.03f), WOOD_DARK);
}

void draw_grenade_launcher(CANVAS &c, float ol)
{
	SHAPE stock = polygon({0.2f, 0.68f, 1.9f, 0.7f, 2.05f, 1.1f, 0.3f, 1.62f, 0.12f, 1.45f});
	part(c, stock, ol, lit(OLIVE_DARK, 0.68f, 1.62f, 1.5f));
	SHAPE grip = polygon({2.2f, 1.05f, 2.8f, 1.05f, 2.62f, 1.85f, 2.0f, 1.85f});
	part(c, grip, ol, lit(0x2f3326, 1.05f, 1.85f));
	SHAPE tube = rect(3.3f, 0.36f, 3.45f, 0.78f, 0.2f);
	part(c, tube, ol, lit(OLIVE, 0.36f, 1.14f));
	detail(c, rect(3.5f, 0.44f, 3.0f, 0.1f, 0.05f), 0xc7d49a, 0.6f);
	// The bands stand 0.05 proud of the tube above and below, 0.31 to 1.19 against 0.36 to 1.14.
	for(float x : {4.1f, 5.5f})
		part(c, rect(x, 0.31f, 0.2f, 0.88f, 0.06f), ol * 0.7f, lit(METAL_DARK, 0.31f, 1.19f));
	part(c, rect(6.5f, 0.3f, 0.38f, 0.9f, 0.1f), ol, lit(METAL_DARK, 0.3f, 1.2f));
	detail(c, ellipse(6.8f, 0.75f, 0.06f, 0.3f), 0x101014);
	// The body hides three joins at once: the stock's end, the top of the grip and the tube's
	// start at x 3.3.
	SHAPE body = rect(1.65f, 0.42f, 2.0f, 0.85f, 0.18f);
	part(c, body, ol, lit(OLIVE, 0.42f, 1.27f, 1.3f));
	detail(c, circle(2.3f, 0.85f, 0.22f), OLIVE_DARK);
	detail(c, circle(2.3f, 0.85f, 0.1f), METAL_LIGHT);
	part(c, rect(2.6f, 0.18f, 0.55f, 0.26f, 0.06f), ol * 0.7f, solid(rgb(METAL_DARK)));
}

void draw_rifle(CANVAS &c, float ol)
{
	SHAPE stock = polygon({0.18f, 1.0f, 1.85f, 1.05f, 2.1f, 1.65f, 0.38f, 2.2f, 0.12f, 1.98f});
	part(c, stock, ol, lit(0x4a5160, 1.0f, 2.2f, 1.5f));
	detail(c, polygon({0.5f, 1.3f, 1.6f, 1.3f, 1.7f, 1.55f, 0.6f, 1.85f}), 0x2a2f3a);
	SHAPE grip = polygon({2.35f, 1.75f, 2.95f, 1.75f, 2.75f, 2.6f, 2.12f, 2.6f});
	part(c, grip, ol, lit(0x2e323c, 1.75f, 2.6f));
	part(c, rect(4.3f, 1.12f, 2.55f, 0.5f, 0.14f), ol, lit(METAL, 1.12f, 1.62f));
	// The gradient's ends match the top and bottom of these pieces, 1.0 and 1.74, so the full
	// colour range shows on each.
	for(int i = 0; i < 4; i++)
		part(c, rect(4.65f + i * 0.48f, 1.0f, 0.22f, 0.74f, 0.08f), ol * 0.6f,
			linear(0, 1.0f, rgb(0xc8f4ff), 0, 1.74f, rgb(0x1f8fc0)));
	part(c, rect(6.7f, 1.05f, 0.22f, 0.64f, 0.06f), ol * 0.7f, solid(rgb(METAL_DARK)));
	// Comes after stock, grip and barrel because it covers where they meet; the barrel starts at x
	// 4.3, under the body's end at 4.6.
	SHAPE body = rect(1.6f, 0.92f, 3.0f, 0.95f, 0.25f);
	part(c, body, ol, lit(0xd5dbe4, 0.92f, 1.87f, 1.2f, 0.65f));
	part(c, rect(2.0f, 1.28f, 1.9f, 0.26f, 0.13f), ol * 0.5f, linear(2.0f, 0, rgb(0x2aa7e0), 3.9f, 0, rgb(0xaef0ff)));
	part(c, rect(2.2f, 0.46f, 1.75f, 0.36f, 0.16f), ol, lit(0x2e323c, 0.46f, 0.82f, 1.6f));
	detail(c, ellipse(3.9f, 0.64f, 0.07f, 0.14f), CYAN);
	// A small bridge from the scope's bottom at 0.82 to the body's top at 0.92; without it the
	// scope would float.
	part(c, rect(2.7f, 0.8f, 0.15f, 0.16f, 0.03f), ol * 0.5f, solid(rgb(METAL_DARK)));
}

void draw_ninja_sword(CANVAS &c, float ol)
{
	std::vector<float> blade;
	const int steps = 16;
	// The upper edge is listed left to right, then the tip, then the lower edge right to left, so
	// the polygon does not cross itself. The t * t terms bend the blade upwards more and more
	// towards the tip: the upper edge goes from 0.84 to 0.72.
	for(int i = 0; i <= steps; i++)
	{
		float t = float(i) / steps, x = 2.45f + t * 4.0f;
		blade.push_back(x);
		blade.push_back(0.84f - 0.12f * t * t);
	}
	blade.push_back(6.85f); // the tip, its outline short of the cell's edge
	blade.push_back(0.9f);
	for(int i = steps; i >= 0; i--)
	{
		float t = float(i) / steps, x = 2.45f + t * 4.1f;
		blade.push_back(x);
		blade.push_back(1.16f - 0.16f * t * t);
	}
	SHAPE b = polygon(blade);
	part(c, b, ol, linear(0, 0.74f, rgb(SHINE), 0, 1.16f, rgb(0x8d99aa)));
	// The blade overlapped with a copy of itself moved up 0.07 lacks a thin strip along the lower
	// edge. Subtracting that overlap from the blade leaves the strip, painted as the bright
	// cutting edge.
	SHAPE edge = intersect(b, translate(b, 0, -0.07f));
	c.fill(subtract(b, edge), rgb(0xffffff, 0.85f));
	c.fill(capsule(2.7f, 0.97f, 6.2f, 0.9f, 0.015f), rgb(0x7d8898, 0.8f));
	SHAPE handle = rect(1.16f, 0.83f, 1.16f, 0.34f, 0.1f); // all of it inside pickup_ninja's cells too
	part(c, handle, ol, solid(rgb(0x2a2430)));
	for(int i = 0; i < 5; i++)
	{
		float x = 1.3f + i * 0.21f;
		c.fill(polygon({x, 1.0f, x + 0.09f, 0.9f, x + 0.18f, 1.0f, x + 0.09f, 1.1f}), rgb(RED));
	}
	// The leftmost point is x 1.07 and the outline adds 0.7 * ol, so ol has to stay near or below
	// 0.1 for the sword to keep right of x 1.
	part(c, circle(1.2f, 1.0f, 0.13f), ol * 0.7f, radial(1.16f, 0.96f, 0.13f, rgb(0xffe08a), rgb(GOLD_DARK)));
	// Drawn last to cover the gap between the handle's end at 2.32 and the blade's start at 2.45.
	part(c, ellipse(2.38f, 1.0f, 0.1f, 0.34f), ol * 0.7f, lit(GOLD, 0.66f, 1.34f));
}

void draw_heart_icon(CANVAS &c, float cx, float cy, float size, float ol, bool full)
{
	SHAPE h = heart(cx, cy, size);
	if(!full)
	{
		// The outline colour also lies under the see-through fill, so the inside of an empty heart
		// is 0.7 + 0.8 * 0.3 = 0.94 opaque on a blank canvas.
		c.outlined(h, ol, rgb(OUTLINE, 0.8f), rgb(0x4a3338, 0.7f));
		return;
	}
	c.outlined(h, ol, rgb(OUTLINE), radial(cx - size * 0.15f, cy - size * 0.2f, size * 0.7f, rgb(RED_LIGHT), rgb(RED_DARK)));
	// The highlight is turned about its own centre, so the angle tilts it without moving it.
	c.fill(rotate(ellipse(cx - size * 0.22f, cy - size * 0.18f, size * 0.13f, size * 0.08f), cx - size * 0.22f, cy - size * 0.18f, -0.6f),
		rgb(0xffffff, 0.75f));
}

void draw_shield_icon(CANVAS &c, float cx, float cy, float size, float ol, bool full)
{
	float s = size;
	std::vector<float> v = {cx - 0.46f * s, cy - 0.42f * s, cx, cy - 0.5f * s, cx + 0.46f * s, cy - 0.42f * s,
		cx + 0.44f * s, cy + 0.05f * s, cx, cy + 0.5f * s, cx - 0.44f * s, cy + 0.05f * s};
	// Growing the polygon slightly rounds its sharp corners.
	SHAPE shield = inflate(polygon(v), 0.02f * s);
	if(!full)
	{
		c.outlined(shield, ol, rgb(OUTLINE, 0.8f), rgb(0x2e3846, 0.7f));
		return;
	}
	c.outlined(shield, ol, rgb(OUTLINE), solid(rgb(METAL_LIGHT)));
	// Shrinking by 0.09 of the size leaves a metal rim of that width around the blue field.
	SHAPE inner = inflate(shield, -0.09f * s);
	c.fill(inner, radial(cx - 0.15f * s, cy - 0.25f * s, 0.8f * s, rgb(BLUE_LIGHT), rgb(BLUE_DARK)));
	SHAPE half = intersect(inner, rect(cx, cy - s, s, 2 * s));
	c.fill(half, rgb(0x000000, 0.18f));
	c.fill(star(cx, cy - 0.04f * s, 0.2f * s, 0.09f * s, 5), rgb(GOLD));
}

void draw_flag(CANVAS &c, float ol, unsigned cloth)
{
	const float pole = 1.3f;
	std::vector<float> v;
	const int steps = 20;
	for(int i = 0; i <= steps; i++)
	{
		float t = float(i) / steps, x = pole + 0.05f + t * 2.5f;
		v.push_back(x);
		// The wave is multiplied by t, so the cloth is straight at the pole and swings most at the
		// free end. The lower edge also rises by 0.25, narrowing the cloth from 2.7 to 2.45.
		v.push_back(0.75f + 0.22f * std::sin(t * 2.4f * PI) * t);
	}
	for(int i = steps; i >= 0; i--)
	{
		float t = float(i) / steps, x = pole + 0.05f + t * 2.5f;
		v.push_back(x);
		v.push_back(3.45f + 0.22f * std::sin(t * 2.4f * PI) * t - 0.25f * t);
	}
	SHAPE banner = polygon(v);
	RGBA base = rgb(cloth);
	c.outlined(banner, ol, rgb(OUTLINE), [=](float x, float y) {
		float t = (x - pole) / 2.5f;
		// Shading uses the same 1.2 waves as the edges, so light and dark bands follow the folds.
		// At the pole's top corner fold is 1 and the factor 1.2; in a trough it falls to 0.75,
		// less a little further down.
		float fold = std::cos(t * 2.4f * PI) * 0.5f + 0.5f;
		float f = 0.75f + 0.45f * fold - (y - 0.75f) * 0.06f;
		return shade(base, f);
	});
	SHAPE emblem = star(pole + 1.2f, 2.05f, 0.55f, 0.24f, 5, 0.1f);
	c.fill(emblem, rgb(0xffffff, 0.85f));
	// The pole reaches x 1.41 and the cloth starts at 1.35, so drawing the pole second covers the
	// cloth's edge.
	c.outlined(capsule(pole, 0.5f, pole, 7.85f, 0.11f), ol, rgb(OUTLINE),
		linear(pole - 0.11f, 0, rgb(SHINE), pole + 0.11f, 0, rgb(METAL_DARK)));
	c.outlined(circle(pole, 0.38f, 0.2f), ol, rgb(OUTLINE), radial(pole - 0.06f, 0.32f, 0.22f, rgb(0xfff0b0), rgb(GOLD_DARK)));
}

// Everything scales with r. The cap is drawn first and pokes out 0.25 * r above the body, so the
// drawing reaches 1.25 * r plus the outline above cy.
void draw_grenade(CANVAS &c, float cx, float cy, float r, float ol)
{
	c.outlined(rect(cx - r * 0.3f, cy - r * 1.25f, r * 0.6f, r * 0.5f, r * 0.1f), ol, rgb(OUTLINE), solid(rgb(METAL)));
	c.outlined(circle(cx, cy, r), ol, rgb(OUTLINE), radial(cx - r * 0.35f, cy - r * 0.35f, r * 1.4f, rgb(0xa9bb6a), rgb(OLIVE_DARK)));
	// Cutting the band with the body's circle makes its ends follow the curve.
	c.fill(intersect(circle(cx, cy, r), rect(cx - r, cy - r * 0.15f, 2 * r, r * 0.3f)), rgb(METAL_DARK));
	c.fill(ellipse(cx - r * 0.35f, cy - r * 0.45f, r * 0.25f, r * 0.15f), rgb(0xffffff, 0.6f));
}
