/*
 * Rasterises shapes given as signed distances, negative inside, and saves the result as a PNG.
 * Shape functions return a distance function with a bounding box, and combinators wrap these into
 * new ones; paints map a local point to a colour. The canvas fill walks the pixels of the box,
 * turns each centre back into local units, gets edge coverage from the distance and blends the
 * paint in. Stored pixels have colour already multiplied by alpha, while colours passed in and out
 * are not. Setting a view resets the clip, so a clip has to be set after it.
 */
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

static const float PI = 3.14159265358979f;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; higher bits are ignored.
// 0xff8a7a gives about 1, 0.54 and 0.48.
RGBA rgb(unsigned hex, float alpha)
{
	return RGBA{((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, alpha};
}

// t is not limited here, so a value outside 0..1 runs past the end colours; callers that need
// limits apply them first.
RGBA mix(const RGBA &a, const RGBA &b, float t)
{
	return RGBA{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Up to 1 the factor multiplies the channels; above 1 the excess moves them towards white,
// reaching it at 2. With 1.35 a channel of 0.4 becomes 0.4 + 0.6 * 0.35 = 0.61. Alpha is kept.
RGBA shade(const RGBA &c, float factor)
{
	if(factor <= 1.0f)
		return RGBA{c.r * factor, c.g * factor, c.b * factor, c.a};
	float t = std::min(factor - 1.0f, 1.0f);
	return RGBA{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

RGBA with_alpha(const RGBA &c, float alpha)
{
	return RGBA{c.r, c.g, c.b, alpha};
}

static BOX box_union(const BOX &a, const BOX &b)
{
	return BOX{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

static BOX box_grow(const BOX &a, float r)
{
	return BOX{a.x0 - r, a.y0 - r, a.x1 + r, a.y1 + r};
}

// The box must hold the whole shape, because fill looks at little beyond it; a box that is too
// small cuts the drawing off.
SHAPE circle(float cx, float cy, float r)
{
	return SHAPE{[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, BOX{cx - r, cy - r, cx + r, cy + r}};
}

SHAPE ellipse(float cx, float cy, float rx, float ry)
{
	// Scaled circle distance: exact on the axes, close enough elsewhere for
	// the gentle ellipses drawn here.
	float m = std::min(rx, ry);
	// Both radii must be above zero, as each divides a coordinate.
	return SHAPE{[=](float x, float y) {
		float dx = (x - cx) / rx, dy = (y - cy) / ry;
		float k = std::sqrt(dx * dx + dy * dy);
		return (k - 1.0f) * m;
	},
		BOX{cx - rx, cy - ry, cx + rx, cy + ry}};
}

SHAPE rect(float x, float y, float w, float h, float radius)
{
	float cx = x + w / 2, cy = y + h / 2;
	float hw = w / 2 - radius, hh = h / 2 - radius;
	return SHAPE{[=](float px, float py) {
		float qx = std::fabs(px - cx) - hw, qy = std::fabs(py - cy) - hh;
		float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
		// The first term measures from outside the inner box and is zero within it; the second is
		// the negative depth inside and zero outside.
		return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
	},
		BOX{x, y, x + w, y + h}};
}

SHAPE capsule(float ax, float ay, float bx, float by, float r)
{
	return SHAPE{[=](float x, float y) {
		float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
		float l = bax * bax + bay * bay;
		// The point is projected onto the segment and held between its ends, which makes the round
		// caps. Equal end points have no length to divide by, so h is 0 and the capsule becomes a
		// circle.
		float h = l > 0 ? std::clamp((pax * bax + pay * bay) / l, 0.0f, 1.0f) : 0.0f;
		return std::hypot(pax - bax * h, pay - bay * h) - r;
	},
		BOX{std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r}};
}

// Expects x and y alternating, with at least one point. The last point joins back to the first by
// itself, and either winding direction works.
SHAPE polygon(const std::vector<float> &xy)
{
	std::vector<float> v = xy;
	BOX box{v[0], v[1], v[0], v[1]};
	for(size_t i = 0; i < v.size(); i += 2)
		box = box_union(box, BOX{v[i], v[i + 1], v[i], v[i + 1]});
	// The points are captured by copy, so the shape stays valid after the caller's vector is gone.
	return SHAPE{[v](float x, float y) {
		size_t n = v.size() / 2;
		float d = 1e30f;
		bool inside = false;
		for(size_t i = 0, j = n - 1; i < n; j = i++)
		{
			float ex = v[j * 2] - v[i * 2], ey = v[j * 2 + 1] - v[i * 2 + 1];
			float wx = x - v[i * 2], wy = y - v[i * 2 + 1];
			float l = ex * ex + ey * ey;
			float h = l > 0 ? std::clamp((wx * ex + wy * ey) / l, 0.0f, 1.0f) : 0.0f;
			float bx = wx - ex * h, by = wy - ey * h;
			// Squared distances are compared, leaving one square root for the end.
			d = std::min(d, bx * bx + by * by);
			// Counts edges crossed by a horizontal ray; an odd count means inside. Using >= at one
			// end and < at the other makes a corner shared by two edges count properly instead of
			// twice.
			bool c1 = y >= v[i * 2 + 1], c2 = y < v[j * 2 + 1], c3 = ex * wy > ey * wx;
			if((c1 && c2 && c3) || (!c1 && !c2 && !c3))
				inside = !inside;
		}
		return inside ? -std::sqrt(d) : std::sqrt(d);
	},
		box};
}

SHAPE star(float cx, float cy, float outer, float inner, int points, float rotation)
{
	std::vector<float> v;
	for(int i = 0; i < points * 2; i++)
	{
		// The quarter turn back puts the first point straight up, as y grows downwards. Five
		// points give ten corners 36 degrees apart, outer and inner in turn.
		float a = rotation - PI / 2 + i * PI / points;
		float r = (i & 1) ? inner : outer;
		v.push_back(cx + std::cos(a) * r);
		v.push_back(cy + std::sin(a) * r);
	}
	return polygon(v);
}

SHAPE heart(float cx, float cy, float size)
{
	// The classic parametric heart, sampled into a polygon; size is its width.
	std::vector<float> v;
	const int steps = 96;
	// x runs from -16 to 16, so the sampled curve spans 32/34 of size, about 0.94.
	float k = size / 34.0f;
	for(int i = 0; i < steps; i++)
	{
		float t = 2 * PI * i / steps;
		float s = std::sin(t);
		float x = 16 * s * s * s;
		float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
		v.push_back(cx + x * k);
		// The curve has y upwards, hence the minus. It runs from -17 to about 12, so adding 2.5
		// centres it on cy.
		v.push_back(cy - (y + 2.5f) * k);
	}
	return polygon(v);
}

SHAPE unite(const SHAPE &a, const SHAPE &b)
{
	auto fa = a.sdf, fb = b.sdf;
	return SHAPE{[=](float x, float y) { return std::min(fa(x, y), fb(x, y)); }, box_union(a.box, b.box)};
}

// The part inside b gets a positive distance. The result can never be larger than a, so a's box
// still fits.
SHAPE subtract(const SHAPE &a, const SHAPE &b)
{
	auto fa = a.sdf, fb = b.sdf;
	return SHAPE{[=](float x, float y) { return std::max(fa(x, y), -fb(x, y)); }, a.box};
}

SHAPE intersect(const SHAPE &a, const SHAPE &b)
{
	auto fa = a.sdf, fb = b.sdf;
	BOX box{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1),
		std::min(a.box.y1, b.box.y1)};
	return SHAPE{[=](float x, float y) { return std::max(fa(x, y), fb(x, y)); }, box};
}

// A negative r shrinks the shape. The box is then left as it was, larger than needed but still
// valid.
SHAPE inflate(const SHAPE &a, float r)
{
	auto f = a.sdf;
	return SHAPE{[=](float x, float y) { return f(x, y) - r; }, box_grow(a.box, std::max(r, 0.0f))};
}

SHAPE ring(const SHAPE &a, float width)
{
	auto f = a.sdf;
	float h = width / 2;
	return SHAPE{[=](float x, float y) { return std::fabs(f(x, y)) - h; }, box_grow(a.box, h)};
}

// The angle is in radians, and a positive one turns clockwise on the image because y points down.
SHAPE rotate(const SHAPE &a, float cx, float cy, float angle)
{
	auto f = a.sdf;
	float c = std::cos(angle), s = std::sin(angle);
	// Rotate the box corners to bound the turned shape.
	BOX box{1e30f, 1e30f, -1e30f, -1e30f};
	float xs[2] = {a.box.x0, a.box.x1}, ys[2] = {a.box.y0, a.box.y1};
	for(float bx : xs)
		for(float by : ys)
		{
			float dx = bx - cx, dy = by - cy;
			float rx = cx + dx * c - dy * s, ry = cy + dx * s + dy * c;
			box = box_union(box, BOX{rx, ry, rx, ry});
		}
	return SHAPE{[=](float x, float y) {
		float dx = x - cx, dy = y - cy;
		// The sample point is turned back by the opposite angle and the unturned shape is asked
		// for its distance.
		return f(cx + dx * c + dy * s, cy - dx * s + dy * c);
	},
		box};
}

SHAPE translate(const SHAPE &a, float dx, float dy)
{
	auto f = a.sdf;
	return SHAPE{[=](float x, float y) { return f(x - dx, y - dy); },
		BOX{a.box.x0 + dx, a.box.y0 + dy, a.box.x1 + dx, a.box.y1 + dy}};
}

// A negative factor mirrors the shape, which is why the box corners are sorted again; zero is not
// allowed, as the point is divided by it. The smaller factor scales the distance so that uneven
// scaling does not overstate it.
SHAPE scale(const SHAPE &a, float cx, float cy, float sx, float sy)
{
	auto f = a.sdf;
	float m = std::min(std::fabs(sx), std::fabs(sy));
	float x0 = cx + (a.box.x0 - cx) * sx, x1 = cx + (a.box.x1 - cx) * sx;
	float y0 = cy + (a.box.y0 - cy) * sy, y1 = cy + (a.box.y1 - cy) * sy;
	return SHAPE{[=](float x, float y) { return f(cx + (x - cx) / sx, cy + (y - cy) / sy) * m; },
		BOX{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}};
}

PAINT solid(const RGBA &c)
{
	return [c](float, float) { return c; };
}

PAINT linear(float x0, float y0, const RGBA &c0, float x1, float y1, const RGBA &c1)
{
	float dx = x1 - x0, dy = y1 - y0, l = dx * dx + dy * dy;
	return [=](float x, float y) {
		// The point's position along the line from start to end is held to 0..1, so the end
		// colours continue beyond it. If both ends coincide, c0 is used throughout.
		float t = l > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / l, 0.0f, 1.0f) : 0.0f;
		return mix(c0, c1, t);
	};
}

PAINT radial(float cx, float cy, float r, const RGBA &inner, const RGBA &outer)
{
	return [=](float x, float y) { return mix(inner, outer, std::clamp(std::hypot(x - cx, y - cy) / r, 0.0f, 1.0f)); };
}

// A repeatable pseudo-random value from 0 to 1 for a grid point. Adding the period before the
// second remainder brings negatives into range: -1 with period 8 becomes 7. The unsigned
// multiplications wrap by design.
static float lattice(int x, int y, int period, unsigned seed)
{
	x = ((x % period) + period) % period;
	y = ((y % period) + period) % period;
	unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	h ^= h >> 16;
	return (h & 0xffffff) / float(0xffffff);
}

// Blends the four surrounding grid values, with eased weights so that no creases show at grid
// lines. Floor rather than a plain cast keeps the fractions in 0..1 for negative coordinates too.
// The result repeats every period units both ways.
float noise(float x, float y, int period, unsigned seed)
{
	int ix = (int)std::floor(x), iy = (int)std::floor(y);
	float fx = x - ix, fy = y - iy;
	float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
	float a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
	float c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
	return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fbm(float x, float y, int period, int octaves, unsigned seed)
{
	float sum = 0, amp = 0.5f, norm = 0;
	for(int i = 0; i < octaves; i++)
	{
		sum += noise(x, y, period, seed + i * 17) * amp;
		norm += amp;
		x *= 2;
		y *= 2;
		// The period doubles along with the coordinates, so every octave still repeats over the
		// caller's original period and the sum tiles without a seam.
		period *= 2;
		amp *= 0.5f;
	}
	// Dividing by the total weight brings the sum back to 0..1; three octaves weigh 0.875. At
	// least one octave is needed.
	return sum / norm;
}

CANVAS::CANVAS(int width, int height) :
	m_width(width), m_height(height), m_pixels((size_t)width * height, RGBA{0, 0, 0, 0}), m_clip_x1(width),
	m_clip_y1(height)
{
}

// Places the local origin at pixel ox, oy with scale pixels per unit. Any earlier clip is dropped.
void CANVAS::view(float ox, float oy, float scale, float angle)
{
	m_ox = ox;
	m_oy = oy;
	m_scale = scale;
	m_cos = std::cos(angle);
	m_sin = std::sin(angle);
	m_clip_x0 = 0;
	m_clip_y0 = 0;
	m_clip_x1 = m_width;
	m_clip_y1 = m_height;
}

void CANVAS::cell_view(int cx, int cy, int cell_px)
{
	view(float(cx * cell_px), float(cy * cell_px), float(cell_px));
}

void CANVAS::cell_view(int cx, int cy, int cell_px, int w, int h)
{
	cell_view(cx, cy, cell_px);
	// Has to follow the call above, which opens the clip to the full canvas. With 32 pixel cells,
	// cell 2, 0 and size 4 by 3 it allows x 64 to 191 and y 0 to 95.
	clip(cx * cell_px, cy * cell_px, (cx + w) * cell_px, (cy + h) * cell_px);
}

// Takes pixels, not local units, with x1 and y1 excluded. Limiting them to the canvas also keeps
// the loops in fill within it.
void CANVAS::clip(int x0, int y0, int x1, int y1)
{
	m_clip_x0 = std::clamp(x0, 0, m_width);
	m_clip_y0 = std::clamp(y0, 0, m_height);
	m_clip_x1 = std::clamp(x1, 0, m_width);
	m_clip_y1 = std::clamp(y1, 0, m_height);
}

// Checks the canvas edges but not the clip, which fill applies itself. Half-transparent white on
// an empty pixel is stored as 0.5 in all four channels.
void CANVAS::blend(int x, int y, const RGBA &c, float coverage)
{
	if(x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0)
		return;
	RGBA &d = m_pixels[(size_t)y * m_width + x];
	float a = std::clamp(c.a, 0.0f, 1.0f) * std::min(coverage, 1.0f);
	d.r = c.r * a + d.r * (1 - a);
	d.g = c.g * a + d.g * (1 - a);
	d.b = c.b * a + d.b * (1 - a);
	d.a = a + d.a * (1 - a);
}

void CANVAS::fill(const SHAPE &shape, const PAINT &paint)
{
	// Pixel bounds of the local box through the view.
	float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
	float xs[2] = {shape.box.x0, shape.box.x1}, ys[2] = {shape.box.y0, shape.box.y1};
	for(float lx : xs)
		for(float ly : ys)
		{
			float px = m_ox + (lx * m_cos - ly * m_sin) * m_scale;
			float py = m_oy + (lx * m_sin + ly * m_cos) * m_scale;
			minx = std::min(minx, px);
			maxx = std::max(maxx, px);
			miny = std::min(miny, py);
			maxy = std::max(maxy, py);
		}
	// The extra pixel on each side leaves room for the soft edge, which reaches half a pixel
	// beyond the shape.
	int x0 = std::max(m_clip_x0, (int)std::floor(minx) - 1), y0 = std::max(m_clip_y0, (int)std::floor(miny) - 1);
	int x1 = std::min(m_clip_x1 - 1, (int)std::ceil(maxx) + 1), y1 = std::min(m_clip_y1 - 1, (int)std::ceil(maxy) + 1);
	for(int y = y0; y <= y1; y++)
		for(int x = x0; x <= x1; x++)
		{
			// Pixel centre back into local units.
			float dx = (x + 0.5f - m_ox) / m_scale, dy = (y + 0.5f - m_oy) / m_scale;
			float lx = dx * m_cos + dy * m_sin, ly = -dx * m_sin + dy * m_cos;
			// Multiplying by the scale gives the distance in pixels, so edges are equally soft at
			// every size. Coverage is full from half a pixel inside, 0.5 on the edge and none from
			// half a pixel outside.
			float d = shape.sdf(lx, ly) * m_scale;
			float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
			if(coverage > 0)
				blend(x, y, paint(lx, ly), coverage);
		}
}

// The line colour fills the whole grown shape and the paint then covers all but the rim, so a
// see-through paint lets the line colour through.
void CANVAS::outlined(const SHAPE &shape, float outline, const RGBA &line, const PAINT &paint)
{
	fill(inflate(shape, outline), line);
	fill(shape, paint);
}

// Works in pixels and ignores both view and clip. Results are blended, so a transparent one leaves
// the pixel as it was.
void CANVAS::shade_pixels(int x0, int y0, int x1, int y1, const std::function<RGBA(int, int)> &f)
{
	for(int y = std::max(0, y0); y < std::min(m_height, y1); y++)
		for(int x = std::max(0, x0); x < std::min(m_width, x1); x++)
			blend(x, y, f(x, y), 1.0f);
}

// Divides alpha back out of the colour, with zero alpha handled first to avoid dividing by it. The
// position is not checked and must be on the canvas.
RGBA CANVAS::pixel(int x, int y) const
{
	const RGBA &p = m_pixels[(size_t)y * m_width + x];
	if(p.a <= 0)
		return RGBA{0, 0, 0, 0};
	return RGBA{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

// Replaces the pixel instead of blending. The position must be on the canvas.
void CANVAS::set_pixel(int x, int y, const RGBA &c)
{
	m_pixels[(size_t)y * m_width + x] = RGBA{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

void CANVAS::clear(int x0, int y0, int x1, int y1)
{
	for(int y = std::max(0, y0); y < std::min(m_height, y1); y++)
		for(int x = std::max(0, x0); x < std::min(m_width, x1); x++)
			m_pixels[(size_t)y * m_width + x] = RGBA{0, 0, 0, 0};
}

static unsigned char to_byte(float v)
{
	return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// Filtered textures blend fully transparent texels into their neighbours,
// so those texels take the colour of the nearest drawn ones instead of black:
// no dark fringes around sprites, at any mipmap level.
static void bleed_colours(std::vector<RGBA> &straight, int w, int h)
{
	std::vector<char> known(straight.size());
	for(size_t i = 0; i < straight.size(); i++)
		known[i] = straight[i].a > 0;
	std::vector<size_t> frontier;
	// Each pass spreads colour by one pixel, so transparent pixels more than 16 steps from
	// anything drawn stay black.
	for(int pass = 0; pass < 16; pass++)
	{
		frontier.clear();
		for(int y = 0; y < h; y++)
			for(int x = 0; x < w; x++)
			{
				size_t i = (size_t)y * w + x;
				if(known[i])
					continue;
				float r = 0, g = 0, b = 0;
				int n = 0;
				const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
				for(int k = 0; k < 4; k++)
				{
					int nx = x + dx[k], ny = y + dy[k];
					if(nx < 0 || ny < 0 || nx >= w || ny >= h || !known[(size_t)ny * w + nx])
						continue;
					const RGBA &q = straight[(size_t)ny * w + nx];
					r += q.r;
					g += q.g;
					b += q.b;
					n++;
				}
				if(n)
				{
					// Alpha stays 0, so the picture itself looks the same.
					straight[i] = RGBA{r / n, g / n, b / n, 0};
					frontier.push_back(i);
				}
			}
		if(frontier.empty())
			break;
		// New pixels count as known only once the pass is over; otherwise colour would run along
		// the scan direction within a single pass.
		for(size_t i : frontier)
			known[i] = 1;
	}
}

// Returns false if the file cannot be opened, libpng reports an error or closing fails.
bool CANVAS::write_png(const std::string &path) const
{
	std::vector<RGBA> straight(m_pixels.size());
	// PNG stores colour not multiplied by alpha, so the pixels are converted first.
	for(int y = 0; y < m_height; y++)
		for(int x = 0; x < m_width; x++)
			straight[(size_t)y * m_width + x] = pixel(x, y);
	bleed_colours(straight, m_width, m_height);

	FILE *file = std::fopen(path.c_str(), "wb");
	if(!file)
	{
		std::fprintf(stderr, "imagegen: cannot write '%s'\n", path.c_str());
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	// A libpng error in the calls below jumps back to this point with a nonzero value, so this one
	// branch does the clean-up for all of them.
	if(!png || !info || setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		std::fclose(file);
		std::fprintf(stderr, "imagegen: png error on '%s'\n", path.c_str());
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, m_width, m_height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	std::vector<unsigned char> row((size_t)m_width * 4);
	for(int y = 0; y < m_height; y++)
	{
		for(int x = 0; x < m_width; x++)
		{
			const RGBA &p = straight[(size_t)y * m_width + x];
			row[x * 4 + 0] = to_byte(p.r);
			row[x * 4 + 1] = to_byte(p.g);
			row[x * 4 + 2] = to_byte(p.b);
			row[x * 4 + 3] = to_byte(p.a);
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	// Closing writes out what is still buffered, so a full disk may show up just here.
	return std::fclose(file) == 0;
}
