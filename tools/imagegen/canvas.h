/* A small vector painter for the generated art.
 *
 * Shapes are signed distance functions in local units (negative inside). A
 * canvas maps local units to pixels through its current view (origin, scale,
 * rotation); painting a shape evaluates it per pixel inside its bounding box
 * and covers each pixel by clamp(0.5 - distance in pixels), which gives one
 * pixel of anti-aliasing at every edge whatever the scale. Colours are
 * straight-alpha sRGB on the outside and premultiplied inside the canvas.
 */
#ifndef TOOLS_IMAGEGEN_CANVAS_H
#define TOOLS_IMAGEGEN_CANVAS_H

#include <functional>
#include <string>
#include <vector>

struct RGBA
{
	float r, g, b, a;
};

RGBA rgb(unsigned hex, float alpha = 1.0f);
RGBA mix(const RGBA &a, const RGBA &b, float t);
RGBA shade(const RGBA &c, float factor); // factor above 1 lightens towards white
RGBA with_alpha(const RGBA &c, float alpha);

struct BOX
{
	float x0, y0, x1, y1;
};

struct SHAPE
{
	std::function<float(float, float)> sdf;
	BOX box;
	float distance(float x, float y) const { return sdf(x, y); }
};

// Primitives.
SHAPE circle(float cx, float cy, float r);
SHAPE ellipse(float cx, float cy, float rx, float ry);
SHAPE rect(float x, float y, float w, float h, float radius = 0.0f);
SHAPE capsule(float ax, float ay, float bx, float by, float r);
SHAPE polygon(const std::vector<float> &xy);
SHAPE star(float cx, float cy, float outer, float inner, int points, float rotation = 0.0f);
SHAPE heart(float cx, float cy, float size);

// Combinators.
SHAPE unite(const SHAPE &a, const SHAPE &b);
SHAPE subtract(const SHAPE &a, const SHAPE &b);
SHAPE intersect(const SHAPE &a, const SHAPE &b);
SHAPE inflate(const SHAPE &a, float r); // grows (or with r < 0 shrinks) the shape
SHAPE ring(const SHAPE &a, float width); // a band of width centred on the edge
SHAPE rotate(const SHAPE &a, float cx, float cy, float angle);
SHAPE translate(const SHAPE &a, float dx, float dy);
SHAPE scale(const SHAPE &a, float cx, float cy, float sx, float sy);

// Paints: a colour for each local point.
typedef std::function<RGBA(float, float)> PAINT;
PAINT solid(const RGBA &c);
PAINT linear(float x0, float y0, const RGBA &c0, float x1, float y1, const RGBA &c1);
PAINT radial(float cx, float cy, float r, const RGBA &inner, const RGBA &outer);

// Tileable value noise in 0..1 with the given period in lattice cells.
float noise(float x, float y, int period, unsigned seed);
float fbm(float x, float y, int period, int octaves, unsigned seed);

class CANVAS
{
public:
	CANVAS(int width, int height);

	int width() const { return m_width; }
	int height() const { return m_height; }

	// The view maps local (x, y) to pixels: origin + R(angle) * (x, y) * scale.
	// Setting a view lifts any clip.
	void view(float ox, float oy, float scale, float angle = 0.0f);
	// A view in which the cell rectangle (cx, cy, w, h) of a grid of
	// cell_px pixels spans local 0..w and 0..h in units of one cell.
	void cell_view(int cx, int cy, int cell_px);
	// The same, painting only inside those w x h cells: a sprite's drawing
	// never reaches the texels of its neighbours.
	void cell_view(int cx, int cy, int cell_px, int w, int h);
	// Paints only the pixels x0..x1-1, y0..y1-1 until the next view.
	void clip(int x0, int y0, int x1, int y1);
	void pixel_view() { view(0, 0, 1); }

	void fill(const SHAPE &shape, const PAINT &paint);
	void fill(const SHAPE &shape, const RGBA &colour) { fill(shape, solid(colour)); }
	// Outline outside the shape, then the fill: the cartoon look of the game.
	void outlined(const SHAPE &shape, float outline, const RGBA &line, const PAINT &paint);
	void outlined(const SHAPE &shape, float outline, const RGBA &line, const RGBA &colour)
	{
		outlined(shape, outline, line, solid(colour));
	}
	// Paints every pixel of a region by a function of its pixel coordinates.
	void shade_pixels(int x0, int y0, int x1, int y1, const std::function<RGBA(int, int)> &f);

	RGBA pixel(int x, int y) const;
	void set_pixel(int x, int y, const RGBA &c);
	void clear(int x0, int y0, int x1, int y1);

	bool write_png(const std::string &path) const;

private:
	void blend(int x, int y, const RGBA &c, float coverage);

	int m_width, m_height;
	std::vector<RGBA> m_pixels; // premultiplied
	float m_ox = 0, m_oy = 0, m_scale = 1, m_cos = 1, m_sin = 0;
	int m_clip_x0 = 0, m_clip_y0 = 0, m_clip_x1, m_clip_y1; // pixels painted: x0..x1-1, y0..y1-1
};

#endif
