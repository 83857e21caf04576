/* Map images. grass_main: 16 by 16 tiles of 64 pixels; 0 empty, 1 dirt,
 * 2 grass on dirt, 3 stone, 4 lava, 5 to 15 edge and corner variants of dirt.
 * Every texture repeats with the tile, so neighbouring tiles join without a
 * seam. sky: a vertical gradient with clouds, repeating horizontally. */
#include "art.h"

#include <algorithm>
#include <cmath>

using namespace palette;

static const float PI = 3.14159265358979f;
static const int T = 64;

static RGBA dirt(int x, int y)
{
	float u = float(x) / T * 4, v = float(y) / T * 4;
	float n = fbm(u, v, 4, 4, 3);
	float speck = noise(u * 4, v * 4, 16, 9);
	RGBA c = mix(rgb(0x5e3a22), rgb(0x9a6438), n);
	if(speck > 0.82f)
		c = shade(c, 1.25f);
	else if(speck < 0.12f)
		c = shade(c, 0.75f);
	return c;
}

static RGBA stone(int x, int y)
{
	// Two rows of bricks a tile, the lower row shifted by half a brick.
	int row = y / 32, by = y % 32;
	int bx = (x + (row ? 16 : 0)) % T % 32;
	float n = fbm(float(x) / T * 4, float(y) / T * 4, 4, 3, 21);
	RGBA c = mix(rgb(0x6a6f78), rgb(0x9aa1ac), n);
	int edge = std::min({bx, 31 - bx, by, 31 - by});
	if(edge < 2)
		return rgb(0x3a3e46);
	if(edge < 4)
		c = shade(c, (bx < 4 || by < 4) ? 1.15f : 0.8f);
	return c;
}

static RGBA lava(int x, int y)
{
	float u = float(x) / T * 4, v = float(y) / T * 4;
	float n = fbm(u, v, 4, 4, 41);
	float crust = fbm(u * 1.5f + 3, v * 1.5f, 6, 3, 57);
	RGBA c = mix(rgb(0xd8320c), rgb(0xffd040), std::clamp((n - 0.3f) * 2.0f, 0.0f, 1.0f));
	if(crust > 0.62f)
		c = mix(c, rgb(0x3a1a12), std::clamp((crust - 0.62f) * 8, 0.0f, 1.0f));
	return c;
}

// Grass depth below the top of the tile at column x: repeats every tile.
static float grass_depth(int x)
{
	float t = float(x) / T * 2 * PI;
	return 14 + 3 * std::sin(t * 3) + 2 * std::sin(t * 7 + 1);
}

// Grass at a pixel lying `into` pixels inside a grass band of `depth`.
static RGBA grass(int x, int y, float into, float depth)
{
	float g = std::clamp(into / depth, 0.0f, 1.0f);
	RGBA c = mix(rgb(0x8ee05a), rgb(0x3f9a30), g);
	float n = noise(float(x) / 4, float(y) / 4, 16, 77);
	return shade(c, 0.9f + 0.2f * n);
}

enum
{
	EDGE_TOP = 1, // grass on top
	EDGE_LEFT_GRASS = 2,
	EDGE_RIGHT_GRASS = 4,
	EDGE_BOTTOM = 8, // rough underside into air
	EDGE_LEFT = 16,
	EDGE_RIGHT = 32,
};

// Distance of an irregular border from its side, repeating along the side.
static float rough(int along, unsigned seed)
{
	float t = float(along) / T * 2 * PI;
	return 5 + 2.5f * std::sin(t * 2 + seed) + 1.5f * std::sin(t * 5 + seed * 2);
}

static void dirt_tile(CANVAS &c, int index, int edges)
{
	int ox = index % 16 * T, oy = index / 16 * T;
	c.shade_pixels(ox, oy, ox + T, oy + T, [&](int px, int py) {
		int x = px - ox, y = py - oy;
		// Distance to the nearest open side, for the dark rim and the cut.
		float open = 1e9f;
		if(edges & EDGE_BOTTOM)
			open = std::min(open, float(T - 1 - y) - rough(x, 1));
		if(edges & EDGE_LEFT)
			open = std::min(open, float(x) - rough(y, 2));
		if(edges & EDGE_RIGHT)
			open = std::min(open, float(T - 1 - x) - rough(y, 3));
		if(open < 0)
			return RGBA{0, 0, 0, 0};
		RGBA col = dirt(x, y);
		if(open < 4)
			col = shade(col, 0.55f + 0.1f * open);
		// The grass band nearest to this pixel: its depth and how far in we are.
		float grass_at = 1e9f, into = 0, depth = 1;
		auto band = [&](float d, float b) {
			if(d - b < grass_at)
			{
				grass_at = d - b;
				into = d;
				depth = b;
			}
		};
		if(edges & EDGE_TOP)
			band(float(y), grass_depth(x));
		if(edges & EDGE_LEFT_GRASS)
			band(float(x), grass_depth(y) * 0.8f);
		if(edges & EDGE_RIGHT_GRASS)
			band(float(T - 1 - x), grass_depth(y) * 0.8f);
		if(grass_at < 0)
			col = grass(x, y, into, depth);
		else if(grass_at < 2.5f)
			col = shade(col, 0.6f);
		return col;
	});
	if(edges & EDGE_TOP)
	{
		// Blades poking up through the top edge, darker at their roots.
		c.view(float(ox), float(oy), 1);
		for(int i = 0; i < 12; i++)
		{
			float x = 3 + i * 5.2f + 1.5f * std::sin(i * 2.3f);
			float h = 3 + 2.5f * (0.5f + 0.5f * std::sin(i * 1.7f));
			c.fill(polygon({x - 1.6f, 4.5f, x + 0.5f, 4.5f - h, x + 1.6f, 4.5f}), rgb(0x9ae866));
		}
	}
}

void image_grass_main(CANVAS &c)
{
	dirt_tile(c, 1, 0);
	dirt_tile(c, 2, EDGE_TOP);
	c.shade_pixels(3 * T, 0, 4 * T, T, [](int x, int y) { return stone(x - 3 * T, y); });
	c.shade_pixels(4 * T, 0, 5 * T, T, [](int x, int y) { return lava(x - 4 * T, y); });
	dirt_tile(c, 5, EDGE_TOP | EDGE_LEFT_GRASS);
	dirt_tile(c, 6, EDGE_TOP | EDGE_RIGHT_GRASS);
	dirt_tile(c, 7, EDGE_BOTTOM);
	dirt_tile(c, 8, EDGE_LEFT);
	dirt_tile(c, 9, EDGE_RIGHT);
	dirt_tile(c, 10, EDGE_TOP | EDGE_LEFT_GRASS | EDGE_RIGHT_GRASS);
	dirt_tile(c, 11, EDGE_BOTTOM | EDGE_LEFT);
	dirt_tile(c, 12, EDGE_BOTTOM | EDGE_RIGHT);
	dirt_tile(c, 13, 0);
	{
		// Dirt with a buried stone.
		c.view(13 * T, 0, 1);
		c.outlined(ellipse(30, 36, 15, 10), 2, rgb(0x3a2a1e), lit(0x8f959e, 26, 46));
		c.fill(ellipse(26, 31, 6, 2.5f), rgb(0xffffff, 0.25f));
	}
	dirt_tile(c, 14, EDGE_TOP | EDGE_BOTTOM);
	c.shade_pixels(15 * T, 0, 16 * T, T, [](int x, int y) { return shade(dirt(x - 15 * T, y), 0.45f); });
}

void image_sky(CANVAS &c)
{
	const int w = c.width(), h = c.height();
	c.shade_pixels(0, 0, w, h, [&](int x, int y) {
		float v = float(y) / h;
		RGBA sky = mix(rgb(0x3f7fd8), rgb(0xc4e8ff), v);
		// Clouds stretch sideways: the noise varies slower across than down.
		float u = float(x) / w * 3;
		float cloud = fbm(u, v * 9, 3, 5, 101);
		float band = std::exp(-std::pow((v - 0.62f) / 0.22f, 2.0f));
		float amount = std::clamp((cloud * band - 0.32f) * 4.0f, 0.0f, 1.0f);
		RGBA white = mix(rgb(0xffffff), rgb(0xd8e6f4), std::clamp((cloud - 0.5f) * 2, 0.0f, 1.0f));
		return mix(sky, white, amount * 0.9f);
	});
}
