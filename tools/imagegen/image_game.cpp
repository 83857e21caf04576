/* game.png (32 by 16 cells) and particles.png (8 by 8 cells): every sprite
 * sits in the cell rectangle its row of the content table names. */
#include "art.h"

#include <game/content.h>

#include <cmath>

using namespace palette;

// Draws the sprites of two sheets at the places given by the content table, so the table has to be
// loaded before either entry point runs. sprite_view() turns a sprite number into a clipped view
// in which one local unit is one cell, and the code after it paints in those units. The entry
// points derive the cell size from the canvas width; image_game() also derives an outline width
// and hands both to its helpers. The view is state held by the canvas, so a drawing lands in the
// sprite selected last.
static const float PI = 3.14159265358979f;

// The view of one sprite's cells, painting nowhere else.
static void sprite_view(CANVAS &c, int sprite, int cell)
{
	// The sprite's own width and height set the clip. If the table gives a sprite another size,
	// the drawing is cut or leaves room, since the coordinates below are fixed.
	const SPRITE &s = data->sprites[sprite];
	c.cell_view(s.x, s.y, cell, s.w, s.h);
}

// Weapon cursors: white crosshairs with a dark rim, 2 by 2 cells.
static void cursor_part(CANVAS &c, const SHAPE &s)
{
	// The rim goes under the white, so a cursor's parts have to be united and passed in one call;
	// a second call would lay its rim over white already painted.
	c.fill(inflate(s, 0.05f), rgb(OUTLINE, 0.85f));
	c.fill(s, rgb(0xffffff));
}

static void draw_cursors(CANVAS &c, int cell)
{
	const float cx = 1.0f, cy = 1.0f;
	auto ticks = [&](float r0, float r1, float w, float angle) {
		SHAPE s = capsule(cx, cy - r0, cx, cy - r1, w);
		SHAPE all = s;
		for(int i = 1; i < 4; i++)
			all = unite(all, rotate(s, cx, cy, i * PI / 2));
		return rotate(all, cx, cy, angle);
	};
	SHAPE dot = circle(cx, cy, 0.06f);

	sprite_view(c, SPRITE_WEAPON_HAMMER_CURSOR, cell);
	cursor_part(c, unite(ring(circle(cx, cy, 0.3f), 0.08f), dot));
	sprite_view(c, SPRITE_WEAPON_GUN_CURSOR, cell);
	cursor_part(c, unite(ticks(0.18f, 0.5f, 0.045f, 0), dot));
	sprite_view(c, SPRITE_WEAPON_SHOTGUN_CURSOR, cell);
	cursor_part(c, unite(unite(ring(circle(cx, cy, 0.55f), 0.07f), ticks(0.3f, 0.5f, 0.04f, 0)), dot));
	sprite_view(c, SPRITE_WEAPON_GRENADE_CURSOR, cell);
	cursor_part(c, unite(unite(ring(circle(cx, cy, 0.4f), 0.07f), ticks(0.5f, 0.78f, 0.045f, PI / 4)), dot));
	sprite_view(c, SPRITE_WEAPON_NINJA_CURSOR, cell); // a throwing star
	cursor_part(c, subtract(star(cx, cy, 0.62f, 0.2f, 4, PI / 4), circle(cx, cy, 0.1f)));
	sprite_view(c, SPRITE_WEAPON_RIFLE_CURSOR, cell);
	// The widest cursor: 0.88 plus the stroke's 0.025 plus the rim's 0.05 reaches 0.955, just
	// inside the one cell from centre to edge.
	cursor_part(c, unite(unite(ticks(0.12f, 0.88f, 0.025f, 0), ring(circle(cx, cy, 0.32f), 0.05f)), dot));
}

static void draw_hook(CANVAS &c, int cell, float ol)
{
	sprite_view(c, SPRITE_HOOK_CHAIN, cell); // a link along x, its rim inside the cell
	// The band straddles the edge of the rectangle, so the link spans x 0.075..0.925. That leaves
	// 0.075 of a cell at each end for the outline.
	SHAPE link = ring(rect(0.13f, 0.3f, 0.74f, 0.4f, 0.2f), 0.11f);
	c.outlined(link, ol * 0.8f, rgb(OUTLINE), lit(METAL_LIGHT, 0.2f, 0.8f));

	sprite_view(c, SPRITE_HOOK_HEAD, cell); // pointing right, its barbs facing back
	SHAPE shaft = capsule(0.44f, 0.5f, 1.6f, 0.5f, 0.085f);
	SHAPE eye = ring(circle(0.28f, 0.5f, 0.13f), 0.08f);
	// The rectangle keeps only the upper right quarter of the ring, and the triangle below becomes
	// the barb at its top end.
	SHAPE upper = intersect(ring(circle(1.28f, 0.5f, 0.3f), 0.1f), rect(1.28f, 0.1f, 0.5f, 0.4f));
	SHAPE upper_barb = polygon({1.34f, 0.12f, 1.34f, 0.3f, 1.08f, 0.26f});
	upper = unite(upper, upper_barb);
	// A vertical scale of -1 about y 0.5 mirrors the arm, so changes to the upper arm carry over
	// to the lower one.
	SHAPE lower = scale(upper, 1.28f, 0.5f, 1.0f, -1.0f);
	SHAPE tip = polygon({1.52f, 0.37f, 1.9f, 0.5f, 1.52f, 0.63f});
	// All parts become one shape before outlining; outlined one by one, they would show dark rims
	// across the joints.
	SHAPE hook = unite(unite(unite(shaft, eye), unite(upper, lower)), tip);
	c.outlined(hook, ol * 0.8f, rgb(OUTLINE), lit(METAL_LIGHT, 0.15f, 0.85f));
}

static void draw_bits(CANVAS &c, int cell, float ol)
{
	const RGBA w = rgb(0xffffff);
	// Parts 1 to 6 are laid out around (0.5, 0.5) for a single cell, parts 7 to 9 around (1, 1)
	// for two by two.
	sprite_view(c, SPRITE_PART1, cell);
	c.outlined(circle(0.5f, 0.5f, 0.28f), ol, rgb(OUTLINE), radial(0.4f, 0.4f, 0.35f, w, rgb(0xb0b0b0)));
	sprite_view(c, SPRITE_PART2, cell);
	c.fill(star(0.5f, 0.5f, 0.42f, 0.14f, 4), radial(0.5f, 0.5f, 0.42f, w, rgb(0xffffff, 0.3f)));
	sprite_view(c, SPRITE_PART3, cell);
	c.outlined(rotate(rect(0.25f, 0.25f, 0.5f, 0.5f, 0.06f), 0.5f, 0.5f, 0.5f), ol, rgb(OUTLINE), lit(0xd8d8d8, 0.2f, 0.8f));
	sprite_view(c, SPRITE_PART4, cell);
	c.outlined(polygon({0.5f, 0.18f, 0.82f, 0.78f, 0.18f, 0.78f}), ol, rgb(OUTLINE), lit(0xe0e0e0, 0.18f, 0.78f));
	sprite_view(c, SPRITE_PART5, cell);
	c.fill(ring(circle(0.5f, 0.5f, 0.3f), 0.1f), w);
	sprite_view(c, SPRITE_PART6, cell);
	c.outlined(unite(circle(0.5f, 0.6f, 0.22f), polygon({0.5f, 0.15f, 0.7f, 0.52f, 0.3f, 0.52f})), ol, rgb(OUTLINE),
		radial(0.45f, 0.55f, 0.3f, w, rgb(0xc0c0c0)));
	sprite_view(c, SPRITE_PART7, cell); // a puff
	c.fill(unite(unite(circle(0.75f, 1.1f, 0.45f), circle(1.2f, 0.85f, 0.5f)), circle(1.3f, 1.25f, 0.42f)),
		radial(1.0f, 0.9f, 0.9f, w, rgb(0xffffff, 0.2f)));
	sprite_view(c, SPRITE_PART8, cell); // a burst
	c.fill(star(1.0f, 1.0f, 0.9f, 0.35f, 8), radial(1.0f, 1.0f, 0.9f, w, rgb(0xffffff, 0.1f)));
	sprite_view(c, SPRITE_PART9, cell); // a spiral of dots
	for(int i = 0; i < 10; i++)
	{
		// Ten dots make just over one turn, as the last angle is 6.3 radians. The last dot sits
		// 0.775 from the centre with radius 0.158 and so ends at 0.933, inside the cells.
		float a = i * 0.7f, r = 0.1f + i * 0.075f;
		c.fill(circle(1.0f + std::cos(a) * r, 1.0f + std::sin(a) * r, 0.05f + i * 0.012f), w);
	}
}

static void draw_stars(CANVAS &c, int cell, float ol)
{
	const int points[3] = {5, 4, 6};
	// Fractions of the outer radius: 0.38 puts the five-pointed star's inner corners at 0.85 *
	// 0.38 = 0.323.
	const float inner[3] = {0.38f, 0.28f, 0.45f};
	for(int i = 0; i < 3; i++)
	{
		// Adding i to the first id needs the three star sprites to be numbered consecutively; the
		// splats and muzzles below rely on the same.
		sprite_view(c, SPRITE_STAR1 + i, cell);
		SHAPE s = star(1.0f, 1.05f, 0.85f, 0.85f * inner[i], points[i]);
		c.outlined(s, ol, rgb(OUTLINE), radial(0.85f, 0.8f, 0.9f, rgb(0xfff6c0), rgb(GOLD_DARK)));
	}
}

// A muzzle flash starting at the left edge and bursting to the right: a
// flame cone with a few spikes, hot white at its root. The spikes are fitted
// into the w x h cells with room for the glow around them.
static void draw_flash(CANVAS &c, float w, float h, float spread, unsigned seed)
{
	// The margin includes the glow because the fitting below measures the bare spikes. The glow
	// then adds 0.1 and still ends 0.06 short of the cell edge.
	const float glow = 0.1f, margin = 0.06f + glow;
	std::vector<float> v;
	const int spikes = 7;
	float reach_x = 0, reach_y = 0;
	for(int i = 0; i <= spikes * 2; i++)
	{
		// Fifteen points fan out over the angle spread, centred on the x axis. Odd points are the
		// notches at 0.55, even ones the spikes at 0.6..1.0, varied by the seed. The next line
		// shortens both towards the sides, down to 65 % at the outermost points.
		float t = float(i) / (spikes * 2);
		float a = (t - 0.5f) * spread;
		float len = (i & 1) ? 0.55f : 0.8f + 0.2f * std::sin(seed * 3.1f + i * 1.7f);
		len *= 1.0f - 0.35f * std::fabs(t - 0.5f) * 2;
		v.push_back(std::cos(a) * len);
		v.push_back(std::sin(a) * len);
		// Records the furthest extent along x and to either side, which the scaling below divides
		// by. The spread must be above 0: with all points on the axis, reach_y would be 0.
		reach_x = std::fmax(reach_x, v[v.size() - 2]);
		reach_y = std::fmax(reach_y, std::fabs(v.back()));
	}
	const float root = 0.15f + margin;
	// Stretches each axis on its own so the spikes just fill the room. For 3 by 2 cells the root
	// is at x 0.31, the furthest point lands on x 2.84, and y stays within 0.16..1.84.
	const float sx = (w - margin - root) / reach_x, sy = (h / 2 - margin) / reach_y;
	for(size_t i = 0; i < v.size(); i += 2)
	{
		v[i] = root + v[i] * sx;
		v[i + 1] = h / 2 + v[i + 1] * sy;
	}
	// The polygon has no corner at the root itself, so an ellipse starting exactly there fills the
	// foot of the flame.
	SHAPE burst = unite(polygon(v), ellipse(root + 0.35f, h / 2, 0.35f, h * 0.22f));
	c.fill(inflate(burst, glow), rgb(0xff6a10, 0.45f));
	c.fill(burst, linear(root, 0, rgb(0xffe890), w * 0.85f, 0, rgb(0xff9a20, 0.85f)));
	// Scaling about the root keeps the hot core anchored at the base while it covers about half
	// the flame.
	c.fill(inflate(scale(burst, root, h / 2, 0.55f, 0.5f), -0.02f), rgb(0xfffbe8, 0.95f));
}

static void draw_muzzles(CANVAS &c, int cell)
{
	for(int i = 0; i < 3; i++)
	{
		sprite_view(c, SPRITE_WEAPON_GUN_MUZZLE1 + i, cell);
		// The 3 by 2 passed here has to agree with the sprite's size in the table, as one fits the
		// spikes and the other clips them. The spread grows from frame to frame, and the shotgun's
		// seeds start at 7 to give it different spikes.
		draw_flash(c, 3.0f, 2.0f, 1.4f + i * 0.3f, i + 1);
	}
	for(int i = 0; i < 3; i++)
	{
		sprite_view(c, SPRITE_WEAPON_SHOTGUN_MUZZLE1 + i, cell);
		draw_flash(c, 3.0f, 2.0f, 2.2f + i * 0.25f, i + 7);
	}
	// Ninja slashes: crescents sweeping along x, 7 by 4 cells.
	for(int i = 0; i < 3; i++)
	{
		sprite_view(c, SPRITE_WEAPON_NINJA_MUZZLE1 + i, cell);
		float r = 2.6f + i * 0.35f, thick = 0.55f - i * 0.1f;
		SHAPE outer = ellipse(3.5f, 2.0f + r * 0.35f, 3.2f, r);
		// Taking away the same ellipse moved down leaves a sliver along its top. It is 0.8, 0.7
		// and 0.6 of a cell thick in the middle for the three frames.
		SHAPE crescent = subtract(outer, translate(outer, 0.0f, thick + 0.25f));
		// Holds the slash 0.2 inside the cells, so the halo of 0.12 added next is not cut by the
		// clip.
		crescent = intersect(crescent, rect(0.2f, 0.2f, 6.6f, 3.6f));
		c.fill(inflate(crescent, 0.12f), rgb(0x9fe8ff, 0.35f));
		c.fill(crescent, linear(0.2f, 0, rgb(0xffffff, 0.1f), 5.5f, 0, rgb(0xffffff, 0.95f)));
	}
}

static void draw_projectiles(CANVAS &c, int cell, float ol)
{
	sprite_view(c, SPRITE_WEAPON_GUN_PROJ, cell); // a bullet
	// The glow fades to alpha 0 and is painted first, so the solid bullet covers its bright
	// middle.
	c.fill(capsule(0.35f, 1.0f, 1.45f, 1.0f, 0.3f), radial(1.2f, 1.0f, 1.0f, rgb(0xffd060, 0.6f), rgb(0xff8000, 0.0f)));
	c.outlined(capsule(0.85f, 1.0f, 1.45f, 1.0f, 0.14f), ol * 0.6f, rgb(0x8a3a00), lit(0xffe27a, 0.86f, 1.14f));
	sprite_view(c, SPRITE_WEAPON_SHOTGUN_PROJ, cell); // a pellet
	c.fill(circle(1.0f, 1.0f, 0.45f), radial(1.0f, 1.0f, 0.45f, rgb(0xffd060, 0.6f), rgb(0xff8000, 0.0f)));
	c.outlined(circle(1.0f, 1.0f, 0.22f), ol * 0.6f, rgb(0x6a3000), radial(0.92f, 0.92f, 0.25f, rgb(0xfff4c0), rgb(0xe08a20)));
	sprite_view(c, SPRITE_WEAPON_GRENADE_PROJ, cell);
	draw_grenade(c, 1.0f, 1.08f, 0.55f, ol);
	sprite_view(c, SPRITE_WEAPON_RIFLE_PROJ, cell); // a charge
	c.fill(circle(1.0f, 1.0f, 0.8f), radial(1.0f, 1.0f, 0.8f, rgb(0x9fe8ff, 0.8f), rgb(0x2a6cff, 0.0f)));
	c.outlined(rect(0.7f, 0.5f, 0.6f, 1.0f, 0.15f), ol * 0.7f, rgb(OUTLINE), lit(0x6fdcff, 0.5f, 1.5f, 1.5f, 0.6f));
	c.fill(rect(0.82f, 0.62f, 0.14f, 0.76f, 0.07f), rgb(0xffffff, 0.8f));
}

void image_game(CANVAS &c)
{
	// Integer division: the width should be a multiple of 32, and at least 32, or cell would be 0.
	// Dividing by the cell size keeps the outline at 3.5 pixels at any resolution.
	const int cell = c.width() / 32;
	const float ol = 3.5f / cell;

	draw_cursors(c, cell);
	draw_hook(c, cell, ol);
	draw_bits(c, cell, ol);
	draw_stars(c, cell, ol);

	// Full and empty icons share position, size and outline and differ only in the last flag, so
	// one can replace the other without a shift.
	sprite_view(c, SPRITE_HEALTH_FULL, cell);
	draw_heart_icon(c, 1.0f, 1.0f, 1.6f, ol * 1.4f, true);
	sprite_view(c, SPRITE_HEALTH_EMPTY, cell);
	draw_heart_icon(c, 1.0f, 1.0f, 1.6f, ol * 1.4f, false);
	sprite_view(c, SPRITE_ARMOR_FULL, cell);
	draw_shield_icon(c, 1.0f, 1.0f, 1.65f, ol * 1.4f, true);
	sprite_view(c, SPRITE_ARMOR_EMPTY, cell);
	draw_shield_icon(c, 1.0f, 1.0f, 1.65f, ol * 1.4f, false);

	sprite_view(c, SPRITE_PICKUP_HEALTH, cell); // pickups glow to catch the eye in the world
	c.fill(circle(1.0f, 1.0f, 0.95f), radial(1.0f, 1.0f, 0.95f, rgb(0xff9a9a, 0.45f), rgb(0xff4040, 0.0f)));
	draw_heart_icon(c, 1.0f, 1.02f, 1.45f, ol, true);
	sprite_view(c, SPRITE_PICKUP_ARMOR, cell);
	c.fill(circle(1.0f, 1.0f, 0.95f), radial(1.0f, 1.0f, 0.95f, rgb(0xa0c4ff, 0.45f), rgb(0x4070ff, 0.0f)));
	draw_shield_icon(c, 1.0f, 1.0f, 1.45f, ol, true);

	// These weapon drawings also serve the editor's atlas at another scale, which is why the
	// outline width is passed in.
	sprite_view(c, SPRITE_WEAPON_HAMMER_BODY, cell);
	draw_hammer(c, ol);
	sprite_view(c, SPRITE_WEAPON_GUN_BODY, cell);
	draw_gun(c, ol);
	sprite_view(c, SPRITE_WEAPON_SHOTGUN_BODY, cell);
	draw_shotgun(c, ol);
	sprite_view(c, SPRITE_WEAPON_GRENADE_BODY, cell);
	draw_grenade_launcher(c, ol);
	sprite_view(c, SPRITE_WEAPON_NINJA_BODY, cell);
	draw_ninja_sword(c, ol);
	sprite_view(c, SPRITE_WEAPON_RIFLE_BODY, cell);
	draw_rifle(c, ol);

	draw_projectiles(c, cell, ol);
	draw_muzzles(c, cell);

	sprite_view(c, SPRITE_FLAG_BLUE, cell);
	draw_flag(c, ol, BLUE);
	sprite_view(c, SPRITE_FLAG_RED, cell);
	draw_flag(c, ol, RED);
}

// Particles are tinted by the effects, so they are white and grey.
static PAINT soft(float cx, float cy, float r, float alpha = 1.0f)
{
	// The lambda captures by value because the paint outlives this call. Opacity is (1 - t²)², so
	// it levels off at the centre and reaches 0 smoothly at r; halfway out it is 0.75² = 0.5625 of
	// alpha. r must not be 0.
	return [=](float x, float y) {
		float t = std::fmin(std::hypot(x - cx, y - cy) / r, 1.0f);
		return RGBA{1, 1, 1, alpha * (1 - t * t) * (1 - t * t)};
	};
}

static SHAPE splat(float cx, float cy, float r, unsigned seed)
{
	SHAPE s = circle(cx, cy, r * 0.55f);
	for(int i = 0; i < 7; i++)
	{
		float a = i * 2.0f * PI / 7 + seed * 0.9f;
		// A droplet's centre lies 0.15..0.75 of r from the middle and its radius is 0.08..0.24 of
		// r, so a splat never reaches beyond 0.99 r. Around (0.5, 0.5) with r 0.42 it stays inside
		// its cell.
		float d = r * (0.45f + 0.3f * std::sin(seed * 5.3f + i * 2.1f));
		float rr = r * (0.16f + 0.08f * std::cos(seed * 1.7f + i * 3.3f));
		s = unite(s, circle(cx + std::cos(a) * d, cy + std::sin(a) * d, rr));
		// A thinner arm ties the droplet to the centre, so droplets beyond the body do not float
		// free.
		s = unite(s, capsule(cx, cy, cx + std::cos(a) * d, cy + std::sin(a) * d, rr * 0.6f));
	}
	return s;
}

void image_particles(CANVAS &c)
{
	const int cell = c.width() / 8;
	sprite_view(c, SPRITE_PART_SLICE, cell); // a twinkle
	c.fill(star(0.5f, 0.5f, 0.48f, 0.07f, 4), soft(0.5f, 0.5f, 0.5f));
	c.fill(circle(0.5f, 0.5f, 0.2f), soft(0.5f, 0.5f, 0.2f));
	sprite_view(c, SPRITE_PART_BALL, cell);
	c.fill(circle(0.5f, 0.5f, 0.48f), soft(0.5f, 0.5f, 0.48f));
	for(int i = 0; i < 3; i++)
	{
		sprite_view(c, SPRITE_PART_SPLAT01 + i, cell);
		c.fill(splat(0.5f, 0.5f, 0.42f, i + 1), radial(0.42f, 0.42f, 0.5f, rgb(0xffffff), rgb(0xb8b8b8)));
	}
	sprite_view(c, SPRITE_PART_SMOKE, cell);
	const float puffs[5][3] = {{0.5f, 0.55f, 0.3f}, {0.33f, 0.45f, 0.2f}, {0.66f, 0.42f, 0.22f}, {0.45f, 0.32f, 0.2f},
		{0.62f, 0.62f, 0.2f}};
	// Each puff fades out at its own radius, and overlapping puffs add up, which makes the middle
	// denser than the fringe.
	for(const auto &p : puffs)
		c.fill(circle(p[0], p[1], p[2]), soft(p[0], p[1], p[2], 0.6f));
	sprite_view(c, SPRITE_PART_SHELL, cell); // a glowing bubble
	c.fill(circle(1.0f, 1.0f, 0.9f), radial(1.0f, 1.0f, 0.9f, rgb(0xffffff, 0.15f), rgb(0xffffff, 0.0f)));
	c.fill(ring(circle(1.0f, 1.0f, 0.7f), 0.16f), radial(1.0f, 1.0f, 0.8f, rgb(0xffffff, 0.4f), rgb(0xffffff, 0.95f)));
	c.fill(ellipse(0.75f, 0.7f, 0.18f, 0.1f), rgb(0xffffff, 0.9f));
	sprite_view(c, SPRITE_PART_AIRJUMP, cell); // a flattened puff ring
	// The hole sits 0.08 higher than the outer ellipse, so the ring is 0.12 thick at the top and
	// 0.28 at the bottom.
	c.fill(subtract(ellipse(1.0f, 1.0f, 0.9f, 0.45f), ellipse(1.0f, 0.92f, 0.6f, 0.25f)),
		radial(1.0f, 1.0f, 0.9f, rgb(0xffffff, 0.95f), rgb(0xffffff, 0.3f)));
	sprite_view(c, SPRITE_PART_EXPL01, cell); // drawn untinted, so it has its own colours
	// Four layers about (2, 2), from the widest and faintest to a small white core; each has to
	// follow the larger one it brightens.
	c.fill(circle(2.0f, 2.0f, 1.95f), radial(2.0f, 2.0f, 1.95f, rgb(0xffb347, 0.7f), rgb(0xff5a00, 0.0f)));
	c.fill(star(2.0f, 2.0f, 1.85f, 1.1f, 12), radial(2.0f, 2.0f, 1.85f, rgb(0xffd27a, 0.95f), rgb(0xe8400c, 0.6f)));
	c.fill(star(2.0f, 2.0f, 1.3f, 0.85f, 9, 0.3f), radial(2.0f, 2.0f, 1.3f, rgb(0xfffbe8), rgb(0xffa020, 0.9f)));
	c.fill(circle(2.0f, 2.0f, 0.6f), radial(2.0f, 2.0f, 0.6f, rgb(0xffffff), rgb(0xfff0b0, 0.9f)));
}
