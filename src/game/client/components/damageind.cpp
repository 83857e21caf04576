/*
 * Keeps the live stars packed at the front of a fixed array, which create appends to and on_render
 * ages and draws through step.
 */
#include "damageind.h"

#include <engine/client.h>
#include <engine/client/graphics.h>
#include <game/client/render.h>
#include <game/content.h>

#include <cstdlib>

static const float PI = 3.1415926535f;

void DAMAGEIND::create(vec2 pos, vec2 dir)
{
	// When full, the new star is dropped.
	if(num_items >= MAX_ITEMS)
		return;
	ITEM &item = items[num_items++];
	item.pos = pos;
	item.dir = -dir;
	item.life = 0.75f;
	item.start_angle = (rand() / 2147483648.0f - 1.0f) * 2 * PI;
}

vec2 DAMAGEIND::item_position(const ITEM &item)
{
	// Life 0.675 gives t = 0.5, so the star is 37.5 units out.
	const float t = clamp((item.life - 0.6f) / 0.15f, 0.0f, 1.0f);
	return mix(item.pos + item.dir * 75.0f, item.pos, t);
}

void DAMAGEIND::on_render()
{
	gfx_texture_set(data->images[IMAGE_GAME].id);
	gfx_quads_begin();
	step(client_frametime(), [](const ITEM &item, vec2 pos) {
		// Fading starts below 0.1.
		gfx_setcolor(1.0f, 1.0f, 1.0f, item.life / 0.1f);
		gfx_quads_setrotation(item.start_angle + item.life * 2.0f);
		select_sprite(SPRITE_STAR1);
		draw_sprite(pos.x, pos.y, 48.0f);
	});
	gfx_quads_end();
}
