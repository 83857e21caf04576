/*
 * Draws sprites, rounded rectangles, text and the animated mox through the engine's quad calls,
 * and converts colours from HSL. Selecting a sprite sets the texture rectangle and two global
 * scales, which stay in force until the next selection, so a selection has to come right before
 * the drawing that relies on it. Poses are evaluated part by part from keyframes, may be summed,
 * and are then scaled to the mox's size when it is drawn.
 */
#include "render.h"

#include <engine/client/text.h>

#include <engine/client/graphics.h>
#include <engine/config.h>

#include <cmath>

float sprite_w_scale = 1.0f;
float sprite_h_scale = 1.0f;

void select_sprite(const SPRITE *sprite, int flags, int sx, int sy)
{
	int x = sprite->x + sx;
	int y = sprite->y + sy;
	int w = sprite->w;
	int h = sprite->h;
	float gx = (float)sprite->set->gridx;
	float gy = (float)sprite->set->gridy;

	// Dividing by the diagonal keeps the proportions: a sprite of 3 by 4 cells gives 0.6 and 0.8,
	// so draw_sprite at size 100 draws it 60 by 80.
	float d = sqrtf((float)(w * w + h * h));
	sprite_w_scale = w / d;
	sprite_h_scale = h / d;

	// Cells become fractions of the texture: x 2 and w 2 on a grid 8 wide give 0.25 to 0.5.
	float left = x / gx;
	float right = (x + w) / gx;
	float top = y / gy;
	float bottom = (y + h) / gy;
	// A flip swaps texture edges only; the quad's size and the scales stay as they are.
	if(flags & SPRITE_FLAG_FLIP_Y)
	{
		float t = top;
		top = bottom;
		bottom = t;
	}
	if(flags & SPRITE_FLAG_FLIP_X)
	{
		float t = left;
		left = right;
		right = t;
	}
	gfx_quads_setsubset(left, top, right, bottom);
}

void select_sprite(int id, int flags, int sx, int sy)
{
	// After a refused id the previous sprite's rectangle and scales remain selected.
	if(id < 0 || id >= data->num_sprites)
		return;
	select_sprite(&data->sprites[id], flags, sx, sy);
}

void draw_sprite(float x, float y, float size)
{
	gfx_quads_draw(x, y, size * sprite_w_scale, size * sprite_h_scale);
}

void draw_round_rect(float x, float y, float w, float h, float r)
{
	draw_round_rect_ext(x, y, w, h, r, CORNER_ALL);
}

/* One rounded corner: a fan of four quads about its centre (cx, cy); the
   arc point at angle a is centre + (ux cos a, uy sin a) x r. */
static void round_corner(float cx, float cy, float ux, float uy, float r)
{
	// A quarter turn is cut into eight steps, and each quad covers two of them.
	const float step = (float)M_PI / 2 / 8;
	for(int k = 0; k < 8; k += 2)
	{
		float a1 = k * step, a2 = (k + 1) * step, a3 = (k + 2) * step;
		gfx_quads_draw_freeform(cx, cy, cx + ux * cosf(a1) * r, cy + uy * sinf(a1) * r, cx + ux * cosf(a3) * r,
			cy + uy * sinf(a3) * r, cx + ux * cosf(a2) * r, cy + uy * sinf(a2) * r);
	}
}

void draw_round_rect_ext(float x, float y, float w, float h, float r, int corners)
{
	if(corners & CORNER_TL)
		round_corner(x + r, y + r, -1, -1, r);
	if(corners & CORNER_TR)
		round_corner(x + w - r, y + r, 1, -1, r);
	if(corners & CORNER_BL)
		round_corner(x + r, y + h - r, -1, 1, r);
	if(corners & CORNER_BR)
		round_corner(x + w - r, y + h - r, 1, 1, r);

	// The middle and four edge strips meet without overlapping, so a translucent colour is not
	// blended twice. This needs r to be at most half of w and of h.
	gfx_quads_drawTL(x + r, y + r, w - r * 2, h - r * 2);
	gfx_quads_drawTL(x + r, y, w - r * 2, r);
	gfx_quads_drawTL(x + r, y + h - r, w - r * 2, r);
	gfx_quads_drawTL(x, y + r, r, h - r * 2);
	gfx_quads_drawTL(x + w - r, y + r, r, h - r * 2);

	// A corner that is not rounded is filled with a square, drawn from the outer corner inwards by
	// negative sizes.
	if(!(corners & CORNER_TL))
		gfx_quads_drawTL(x, y, r, r);
	if(!(corners & CORNER_TR))
		gfx_quads_drawTL(x + w, y, -r, r);
	if(!(corners & CORNER_BL))
		gfx_quads_drawTL(x, y + h, r, -r);
	if(!(corners & CORNER_BR))
		gfx_quads_drawTL(x + w, y + h, -r, -r);
}

float hue_to_rgb(float lo, float hi, float h)
{
	// One wrap is enough because hsl_to_rgb shifts a hue in 0..1 by no more than a third.
	if(h < 0.0f)
		h += 1;
	if(h > 1.0f)
		h -= 1;
	// Over one turn the channel climbs from lo to hi in the first sixth, holds hi until a half,
	// falls back by two thirds and then stays at lo.
	if(6.0f * h < 1.0f)
		return lo + (hi - lo) * 6.0f * h;
	if(2.0f * h < 1.0f)
		return hi;
	if(3.0f * h < 2.0f)
		return lo + (hi - lo) * (2.0f / 3.0f - h) * 6.0f;
	return lo;
}

vec3 hsl_to_rgb(vec3 hsl)
{
	float h = hsl.x, s = hsl.y, l = hsl.z;
	if(s == 0.0f)
		return vec3(l, l, l);
	// For hue 0, saturation 1 and lightness 0.5, hi is 1 and lo is 0; the three shifted lookups
	// then give pure red.
	float hi = l < 0.5f ? l * (1.0f + s) : (l + s) - s * l;
	float lo = 2.0f * l - hi;
	return vec3(hue_to_rgb(lo, hi, h + 1.0f / 3.0f), hue_to_rgb(lo, hi, h), hue_to_rgb(lo, hi, h - 1.0f / 3.0f));
}

/* ---- animation ---- */

ANIM_KEYFRAME anim_seq_eval(const ANIM_SEQUENCE *seq, float time)
{
	if(seq->num_frames <= 0 || !seq->frames)
		return ANIM_KEYFRAME{0, 0, 0, 0};
	const ANIM_KEYFRAME *f = seq->frames;
	int n = seq->num_frames;
	if(n == 1)
		return f[0];
	for(int i = 1; i < n; i++)
	{
		// The keyframes must be in ascending time order for this search. Time 0.3 between
		// keyframes at 0.2 and 0.6 blends by 0.25.
		if(f[i - 1].time <= time && time <= f[i].time)
		{
			float span = f[i].time - f[i - 1].time;
			/* two keyframes at one time: the later one holds from there */
			float blend = span > 0 ? (time - f[i - 1].time) / span : 1.0f;
			ANIM_KEYFRAME r;
			r.time = time;
			r.x = mix(f[i - 1].x, f[i].x, blend);
			r.y = mix(f[i - 1].y, f[i].y, blend);
			r.angle = mix(f[i - 1].angle, f[i].angle, blend);
			return r;
		}
	}
	/* outside the keyframes (a negative walk phase): hold the nearer end */
	ANIM_KEYFRAME r = time < f[0].time ? f[0] : f[n - 1];
	r.time = time;
	return r;
}

void ANIMSTATE::set(const ANIMATION *anim, float time)
{
	body = anim_seq_eval(&anim->body, time);
	back_foot = anim_seq_eval(&anim->back_foot, time);
	front_foot = anim_seq_eval(&anim->front_foot, time);
	attach = anim_seq_eval(&anim->attach, time);
}

static void anim_add_keyframe(ANIM_KEYFRAME *dst, const ANIM_KEYFRAME *added, float amount)
{
	// The time field is left alone, so the sum keeps the time of the pose it is added to.
	dst->x += added->x * amount;
	dst->y += added->y * amount;
	dst->angle += added->angle * amount;
}

void ANIMSTATE::add(const ANIMATION *anim, float time, float amount)
{
	// Adds onto the values already held, so set must have run on this pose first. A part without
	// keyframes evaluates to zeros and changes nothing.
	ANIMSTATE add;
	add.set(anim, time);
	anim_add_keyframe(&body, &add.body, amount);
	anim_add_keyframe(&back_foot, &add.back_foot, amount);
	anim_add_keyframe(&front_foot, &add.front_foot, amount);
	anim_add_keyframe(&attach, &add.attach, amount);
}

const ANIMSTATE *ANIMSTATE::get_idle()
{
	static ANIMSTATE state;
	static bool init = false;
	// The animation table must be loaded before the first call, since the pose is computed once
	// and the same object is returned from then on.
	if(!init)
	{
		state.set(&data->animations[ANIM_BASE], 0);
		state.add(&data->animations[ANIM_IDLE], 0, 1.0f);
		init = true;
	}
	return &state;
}

/* ---- the mox ---- */

static int eye_sprite(int emote)
{
	switch(emote)
	{
	case EMOTE_PAIN: return SPRITE_MOX_EYE_PAIN;
	case EMOTE_HAPPY: return SPRITE_MOX_EYE_HAPPY;
	case EMOTE_SURPRISE: return SPRITE_MOX_EYE_SURPRISE;
	case EMOTE_ANGRY: return SPRITE_MOX_EYE_ANGRY;
	// EMOTE_BLINK also ends up here; render_mox_body makes the normal eye flat for it.
	default: return SPRITE_MOX_EYE_NORMAL;
	}
}

static void render_mox_foot(const ANIM_KEYFRAME *foot, const MOX_RENDER_INFO *info, bool outline, vec2 pos,
	float animscale)
{
	float size = info->size;
	// Halves the colour but not the alpha, and only in the fill pass, when the air jump is used
	// and the indicator is switched on.
	float shade = !outline && !info->got_airjump && config.cl_airjumpindicator ? 0.5f : 1.0f;
	// Keyframe angles are fractions of a full turn: 0.25 becomes a quarter turn in radians.
	gfx_quads_setrotation(foot->angle * (float)M_PI * 2);
	gfx_setcolor(info->color_feet.r * shade, info->color_feet.g * shade, info->color_feet.b * shade,
		info->color_feet.a);
	select_sprite(outline ? SPRITE_MOX_FOOT_OUTLINE : SPRITE_MOX_FOOT);
	gfx_quads_draw(pos.x + foot->x * animscale, pos.y + foot->y * animscale, size, size / 2);
}

static void render_mox_body(const ANIMSTATE *anim, const MOX_RENDER_INFO *info, bool outline, int emote,
	vec2 direction, vec2 pos, float animscale)
{
	float size = info->size;
	vec2 body(pos.x + anim->body.x * animscale, pos.y + anim->body.y * animscale);
	gfx_quads_setrotation(anim->body.angle * (float)M_PI * 2);
	gfx_setcolor(info->color_body.r, info->color_body.g, info->color_body.b, info->color_body.a);
	select_sprite(outline ? SPRITE_MOX_BODY_OUTLINE : SPRITE_MOX_BODY);
	gfx_quads_draw(body.x, body.y, size, size);
	if(outline)
		return;

	select_sprite(eye_sprite(emote));
	float eye_w = size * 0.40f;
	float eye_h = emote == EMOTE_BLINK ? size * 0.15f : eye_w;
	// The eyes move closer together as the look turns sideways: at size 64 each sits 4.8 units
	// from the middle looking straight up or down, and 4.16 looking fully left or right.
	float separation = (0.075f - 0.010f * fabsf(direction.x)) * size;
	vec2 offset(direction.x * 0.125f * size, (-0.05f + direction.y * 0.10f) * size);
	gfx_quads_draw(body.x - separation + offset.x, body.y + offset.y, eye_w, eye_h);
	// The negative width mirrors the same eye sprite for the other side.
	gfx_quads_draw(body.x + separation + offset.x, body.y + offset.y, -eye_w, eye_h);
}

void render_mox(const ANIMSTATE *anim, const MOX_RENDER_INFO *info, int emote, vec2 direction, vec2 pos)
{
	// Keyframe offsets are in units of a mox of size 64, so at size 32 they are halved.
	float animscale = info->size / 64.0f;
	gfx_texture_set(info->texture);
	gfx_quads_begin();
	// All outlines go down before any fill; otherwise the front foot's outline would be drawn over
	// the finished body.
	for(int pass = 0; pass < 2; pass++)
	{
		bool outline = pass == 0;
		render_mox_foot(&anim->back_foot, info, outline, pos, animscale);
		render_mox_body(anim, info, outline, emote, direction, pos, animscale);
		render_mox_foot(&anim->front_foot, info, outline, pos, animscale);
	}
	gfx_quads_end();
}

void draw_text_at(float x, float y, float size, const char *text, int align)
{
	// Text 80 wide with x at 100 starts at 60 when centred and at 20 when it ends at x;
	// left-aligned text needs no measuring.
	if(align >= 0)
	{
		const float w = gfx_text_width(nullptr, size, text, -1);
		x -= align == 0 ? w / 2 : w;
	}
	gfx_text(nullptr, x, y, size, text, -1);
}
