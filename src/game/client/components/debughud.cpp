/*
 * Draws two independent debug overlays as text and lines, each behind its own config switch.
 * on_render sets a screen mapping 300 units high first, and the positions in both overlays are
 * given in those units.
 */
#include "debughud.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/gamecore.h>
#include <game/protocol.h>
#include <game/tuning.h>

void DEBUGHUD::render_netcorrections()
{
	if(!config.debug || !gameclient.snap.local_character || !gameclient.snap.local_prev_character)
		return;
	const NETOBJ_CHARACTER *c = gameclient.snap.local_character;
	const TUNING_PARAMS &t = gameclient.tuning;
	// A velocity of (2560, 0) becomes 10 and then a speed of 500, the scale velocity_ramp is given
	// here and in the graph below.
	const float speed = length(vec2(c->vel_x / 256.0f, c->vel_y / 256.0f)) * 50.0f;
	const float ramp = velocity_ramp(speed, t.velramp_start, t.velramp_range, t.velramp_curvature);
	char text[512];
	str_format(text, sizeof(text), "%.0f\n%.0f\n%.2f\n%d %s\n%d %d", speed, speed * ramp, ramp,
		netobj_num_corrections(), netobj_corrected_on(), c->x, c->y);
	gfx_text(nullptr, 150, 50, 12, text, -1);
}

void DEBUGHUD::render_tuning()
{
	if(!config.dbg_tuning)
		return;
	const TUNING_PARAMS defaults;
	const TUNING_PARAMS &current = gameclient.tuning;
	const int num = TUNING_PARAMS::num();
	for(int i = 0; i < num; i++)
	{
		float def = 0, cur = 0;
		defaults.get(i, &def);
		current.get(i, &cur);
		if(def == cur)
			gfx_text_color(1, 1, 1, 1);
		else
			gfx_text_color(1, 0.25f, 0.25f, 1);
		const float y = 50.0f + 6 * i;
		char text[64];
		str_format(text, sizeof(text), "%.2f", def);
		draw_text_at(25, y, 5, text, 1);
		str_format(text, sizeof(text), "%.2f", cur);
		draw_text_at(45, y, 5, text, 1);
		gfx_text(nullptr, 50, y, 5, TUNING_PARAMS::names[i], -1);
	}

	const float height = 50.0f;
	// The graph's zero line lies below the table and moves down with its length: 30 rows put it at
	// 280.
	const float base = 50.0f + 6 * num + height;
	gfx_texture_set(-1);
	gfx_lines_begin();
	float prev = 1.0f;
	for(int i = 0; i < 100; i++)
	{
		const float speed = i / 100.0f * 3000;
		const float ramp = velocity_ramp(speed, current.velramp_start, current.velramp_range, current.velramp_curvature);
		// Speed 1500 with a ramp of 1 gives 1.5, drawn 75 units above the base.
		const float value = speed * ramp / 1000.0f;
		gfx_lines_draw((i - 1) * 2.0f, base - prev * height, i * 2.0f, base - value * height);
		prev = value;
	}
	gfx_lines_end();
	// The last table row may have left the text colour red.
	gfx_text_color(1, 1, 1, 1);
}

void DEBUGHUD::on_render()
{
	const float width = 300 * gfx_screenaspect();
	gfx_mapscreen(0, 0, width, 300);
	render_tuning();
	render_netcorrections();
}
