/* Render module: the drawing functions every part of the game client and the
 * editor share.
 *
 * Sprites: select_sprite puts a content sprite's cells on its set's grid as
 * the texture rectangle of the next quads and remembers its shape;
 * draw_sprite draws that shape at a diagonal size. Both expect an open quad
 * batch, as do the rounded rectangles. render_mox opens its own.
 *
 * Map drawing works on the raw map records (mapitems.h) and needs no
 * component: the game client's map layers and the editor call the same
 * render_tilemap, render_quads and render_eval_envelope. Layer render flags
 * choose the pass: LAYERRENDERFLAG_OPAQUE the tiles flagged opaque (drawn
 * without blending), LAYERRENDERFLAG_TRANSPARENT the rest, and for tile
 * layers LAYERRENDERFLAG_EXTEND repeats the edge tiles beyond the layer.
 *
 * Main thread only.
 */
#ifndef GAME_CLIENT_RENDER_H
#define GAME_CLIENT_RENDER_H

#include <game/content.h>
#include <game/mapitems.h>
#include <game/protocol.h>
#include <game/vmath.h>

enum
{
	SPRITE_FLAG_FLIP_Y = 1,
	SPRITE_FLAG_FLIP_X = 2,

	CORNER_TL = 1,
	CORNER_TR = 2,
	CORNER_BL = 4,
	CORNER_BR = 8,
	CORNER_ALL = CORNER_TL | CORNER_TR | CORNER_BL | CORNER_BR,

	LAYERRENDERFLAG_OPAQUE = 1,
	LAYERRENDERFLAG_TRANSPARENT = 2,
	LAYERRENDERFLAG_EXTEND = 4,
};

/* What a mox is drawn with. */
struct MOX_RENDER_INFO
{
	int texture = -1;
	vec4 color_body = vec4(1, 1, 1, 1);
	vec4 color_feet = vec4(1, 1, 1, 1);
	float size = 1.0f; /* body diameter in world units */
	int got_airjump = 1; /* 0: the air jump is used, the feet go darker */
};

/* An evaluated pose of the four parts of a body animation. */
class ANIMSTATE
{
public:
	ANIM_KEYFRAME body;
	ANIM_KEYFRAME back_foot;
	ANIM_KEYFRAME front_foot;
	ANIM_KEYFRAME attach;

	void set(const ANIMATION *anim, float time);
	void add(const ANIMATION *anim, float time, float amount);
	/* the base pose plus idle, built on first use */
	static const ANIMSTATE *get_idle();
};

/* One part of an animation at a time: zeros without keyframes, the keyframe
   itself when there is one, the first containing pair mixed otherwise; before
   the first keyframe the first, after the last the last. */
ANIM_KEYFRAME anim_seq_eval(const ANIM_SEQUENCE *seq, float time);

/* the shape of the last selected sprite, its diagonal 1 */
extern float sprite_w_scale;
extern float sprite_h_scale;

void select_sprite(const SPRITE *sprite, int flags = 0, int sx = 0, int sy = 0);
/* nothing for an id outside the sprite table */
void select_sprite(int id, int flags = 0, int sx = 0, int sy = 0);
void draw_sprite(float x, float y, float size);
void draw_round_rect(float x, float y, float w, float h, float r);
/* hue, saturation and lightness 0..1 to red, green and blue */
vec3 hsl_to_rgb(vec3 hsl);
float hue_to_rgb(float lo, float hi, float h);
void draw_round_rect_ext(float x, float y, float w, float h, float r, int corners);

/* One line of text in the default font: align < 0 starts at x, 0 centres
   it on x, > 0 ends it at x. */
void draw_text_at(float x, float y, float size, const char *text, int align);

/* Outline pass, then fill: back foot, body (eyes in the fill pass), front
   foot. direction is the unit look direction, pos the centre. */
void render_mox(const ANIMSTATE *anim, const MOX_RENDER_INFO *info, int emote, vec2 direction, vec2 pos);

/* ---- map ---- */

inline float fx2f(int v) { return v / 1024.0f; }

/* (time offset in seconds, envelope index, four channels out) */
typedef void (*ENVELOPE_EVAL)(float time_offset, int env, float *channels, void *user);

/* Fills the four channels (the first `channels` of them interpolated) at
   time t seconds; the envelope loops over its last point's time. */
void render_eval_envelope(const ENVPOINT *points, int num_points, int channels, float t, float *result);

/* Draws the tiles in view (one tile of margin) at tile size `scale`; the
   caller sets texture and blending. */
void render_tilemap(const TILE *tiles, int width, int height, float scale, vec4 color, int flags);
/* Draws the quads of the chosen pass; eval may be null (no envelopes). */
void render_quads(const QUAD *quads, int num_quads, ENVELOPE_EVAL eval, void *user, int flags);
/* Skip counts of one layer: from column 1 on, each tile's skip byte is the
   number of empty tiles after it in its row, at most 254. */
void render_tilemap_generate_skip_layer(TILE *tiles, int width, int height);
/* the same for every tile layer of the loaded map (after layers_init) */
void render_tilemap_generate_skip();

/* The visible width and height of the game view for an aspect. */
void calc_screen_params(float amount, float wmax, float hmax, float aspect, float *w, float *h);
/* The world rectangle (left, top, right, bottom) a view shows. */
void mapscreen_to_world(float center_x, float center_y, float parallax_x, float parallax_y, float offset_x,
	float offset_y, float aspect, float zoom, float *points);

#endif
