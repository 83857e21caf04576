/* The envelope editor, the panel under the map view: envelopes created,
 * chosen and named in its tool row, their channels plotted over the
 * envelope's duration, keys added with a right click, dragged in value
 * (and with shift in time) and deleted with a right click on their handle,
 * each segment's curve type switched from the row above the graph. */
#include "ed_shell.h"

#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <game/client/render.h>

#include <algorithm>
#include <cmath>

int envelope_active_channels = 15;

static const char *const channel_names[4][4] = {
	{"X", "", "", ""},
	{"X", "Y", "", ""},
	{"X", "Y", "R", ""},
	{"R", "G", "B", "A"},
};
static const vec3 channel_colors[4] = {
	vec3(1.0f, 0.2f, 0.2f),
	vec3(0.2f, 1.0f, 0.2f),
	vec3(0.2f, 0.2f, 1.0f),
	vec3(1.0f, 1.0f, 0.2f),
};
static const char *const curve_names[NUM_CURVETYPES] = {"N", "L", "S", "F", "M"};

static int int_in_range(double v)
{
	return (int)std::max(std::min(v, 2147483647.0), -2147483648.0);
}

static ENVELOPE *new_envelope(int channels)
{
	ENVELOPE *env = editor.map.new_envelope(channels);
	/* a colour envelope starts as the quad's own colour (every factor 1.0),
	   a position envelope where the quad stands */
	int v = channels == 4 ? 1024 : 0;
	env->add_point(0, v, v, v, v);
	env->add_point(1000, v, v, v, v);
	return env;
}

/* "Color+", "Pos.+", the navigator, the name box and the channel toggles;
   null when no envelope is selected */
static ENVELOPE *do_envelope_toolbar(RECT *toolbar)
{
	static int new_color_id, new_pos_id, prev_id, next_id, name_id, channel_ids[4];
	MAP &map = editor.map;
	RECT button;
	ui_vsplit_r(toolbar, 50.0f, toolbar, &button);
	if(do_editor_button(&new_color_id, "Color+", 0, &button, draw_editor_button, 0, "Creates a new color envelope"))
		new_envelope(4);
	ui_vsplit_r(toolbar, 5.0f, toolbar, nullptr);
	ui_vsplit_r(toolbar, 50.0f, toolbar, &button);
	if(do_editor_button(&new_pos_id, "Pos.+", 0, &button, draw_editor_button, 0, "Creates a new pos envelope"))
		new_envelope(3);

	RECT shifter, dec, inc;
	ui_vsplit_l(toolbar, 60.0f, &shifter, toolbar);
	ui_vsplit_l(&shifter, 15.0f, &dec, &shifter);
	ui_vsplit_r(&shifter, 15.0f, &shifter, &inc);
	char buf[64];
	str_format(buf, sizeof(buf), "%d/%d", editor.selected_envelope + 1, map.envelopes.len());
	ui_draw_rect(&shifter, vec4(1, 1, 1, 0.5f), 0, 0.0f);
	ui_do_label(&shifter, buf, 10, 0, -1);
	/* the index is brought back into range at the next frame */
	if(do_editor_button(&prev_id, nullptr, 0, &dec, draw_dec_button, 0, "Previous Envelope"))
		editor.selected_envelope--;
	if(do_editor_button(&next_id, nullptr, 0, &inc, draw_inc_button, 0, "Next Envelope"))
		editor.selected_envelope++;

	if(editor.selected_envelope < 0 || editor.selected_envelope >= map.envelopes.len())
		return nullptr;
	ENVELOPE *envelope = map.envelopes[editor.selected_envelope];

	ui_vsplit_l(toolbar, 15.0f, nullptr, toolbar);
	ui_vsplit_l(toolbar, 35.0f, &button, toolbar);
	ui_do_label(&button, "Name:", 10, -1, -1);
	ui_vsplit_l(toolbar, 80.0f, &button, toolbar);
	ui_do_edit_box(&name_id, &button, envelope->name, sizeof(envelope->name), 10);

	/* a file may say anything here; only 1 to 4 channels have buttons */
	int channels = envelope->channels < 1 ? 0 : envelope->channels > 4 ? 4 : envelope->channels;
	ui_vsplit_l(toolbar, 15.0f, nullptr, toolbar);
	for(int c = 0; c < channels; c++)
	{
		ui_vsplit_l(toolbar, 15.0f, &button, toolbar);
		UI_DRAW_FUNC draw = c == 0 ? draw_editor_button_l : c == channels - 1 ? draw_editor_button_r :
											 draw_editor_button_m;
		if(channels == 1)
			draw = draw_editor_button;
		if(do_editor_button(&channel_ids[c], channel_names[channels - 1][c], (envelope_active_channels >> c) & 1,
			   &button, draw, 0, nullptr))
			envelope_active_channels ^= 1 << c;
	}
	return envelope;
}

/* where a key's time and value sit in the graph */
struct ENVELOPE_SCALE
{
	RECT graph;
	float duration; /* seconds, at least 1 */
	float top, bottom;

	float x_of(int time_ms) const { return graph.x + graph.w * (time_ms / 1000.0f / duration); }
	float y_of(float v) const { return graph.y + graph.h - graph.h * (v - bottom) / (top - bottom); }
	float time_per_unit() const { return duration / graph.w; }
	float value_per_unit() const { return (top - bottom) / graph.h; }
};

static void draw_curves(ENVELOPE *envelope, const ENVELOPE_SCALE &s, int channels)
{
	ui_clip_enable(&s.graph);
	gfx_texture_set(-1);
	gfx_lines_begin();
	int steps = (int)(s.graph.w / ui_screen()->w * gfx_screenwidth());
	for(int c = 0; c < channels; c++)
	{
		float k = (envelope_active_channels >> c) & 1 ? 1.0f : 0.5f;
		gfx_setcolor(channel_colors[c].r * k, channel_colors[c].g * k, channel_colors[c].b * k, 1);
		float results[4] = {0};
		envelope->eval(0.000001f, results);
		float prev_x = s.graph.x, prev_y = s.y_of(results[c]);
		for(int i = 1; i <= steps; i++)
		{
			float a = i / (float)steps;
			envelope->eval(a * s.duration, results);
			float x = s.graph.x + a * s.graph.w, y = s.y_of(results[c]);
			gfx_lines_draw(prev_x, prev_y, x, y);
			prev_x = x;
			prev_y = y;
		}
	}
	gfx_lines_end();
	ui_clip_disable();
}

static void do_curve_buttons(ENVELOPE *envelope, const ENVELOPE_SCALE &s, RECT curvebar)
{
	for(int i = 0; i + 1 < envelope->points.len(); i++)
	{
		ENVPOINT &p = envelope->points[i];
		float mid = (s.x_of(p.time) + s.x_of(envelope->points[i + 1].time)) / 2;
		RECT button = {mid - curvebar.h / 2, curvebar.y, curvebar.h, curvebar.h};
		bool known = p.curvetype >= 0 && p.curvetype < NUM_CURVETYPES;
		if(do_editor_button(&p.curvetype, known ? curve_names[p.curvetype] : "?", 0, &button, draw_editor_button, 0,
			   "Switch curve type"))
			p.curvetype = known ? (p.curvetype + 1) % NUM_CURVETYPES : CURVETYPE_STEP;
	}
}

/* a linear blend between the keys' colours, whatever the curve type */
static void draw_color_bar(ENVELOPE *envelope, const ENVELOPE_SCALE &s, RECT colorbar)
{
	gfx_texture_set(-1);
	gfx_quads_begin();
	for(int i = 0; i + 1 < envelope->points.len(); i++)
	{
		const ENVPOINT &a = envelope->points[i], &b = envelope->points[i + 1];
		float x0 = colorbar.x + colorbar.w * (a.time / 1000.0f / s.duration);
		float x1 = colorbar.x + colorbar.w * (b.time / 1000.0f / s.duration);
		float y0 = colorbar.y, y1 = colorbar.y + colorbar.h;
		for(int corner = 0; corner < 4; corner++)
		{
			const ENVPOINT &p = corner & 1 ? b : a;
			gfx_setcolorvertex(corner, fx2f(p.values[0]), fx2f(p.values[1]), fx2f(p.values[2]), fx2f(p.values[3]));
		}
		gfx_quads_draw_freeform(x0, y0, x1, y0, x0, y1, x1, y1);
	}
	gfx_quads_end();
}

/* the key handles; returns whether one was hot or active, with its time
   (seconds) and value */
static bool do_key_handles(ENVELOPE *envelope, const ENVELOPE_SCALE &s, int channels, float *cur_time,
	float *cur_value)
{
	bool found = false;
	gfx_texture_set(-1);
	gfx_quads_begin();
	for(int c = 0; c < channels; c++)
	{
		if(!((envelope_active_channels >> c) & 1))
			continue;
		for(int i = 0; i < envelope->points.len(); i++)
		{
			ENVPOINT &p = envelope->points[i];
			const void *id = &p.values[c];
			RECT handle = {s.x_of(p.time) - 2, s.y_of(fx2f(p.values[c])) - 2, 4, 4};
			if(ui_mouse_inside(&handle))
				ui_set_hot_item(id);
			float mod = 1.0f;
			if(ui_active_item() == id)
			{
				if(!ui_mouse_button(0))
					ui_set_active_item(nullptr);
				else
				{
					/* the first key always starts the envelope; a file's keys
					   may lie at the ends of the int range, so the sums are
					   kept in range */
					if(shift_held() && i != 0)
					{
						double t = p.time + std::trunc((double)editor.mouse_dx * s.time_per_unit() * 1000.0);
						t = std::max(t, envelope->points[i - 1].time + 1.0);
						if(i + 1 < envelope->points.len())
							t = std::min(t, envelope->points[i + 1].time - 1.0);
						p.time = int_in_range(t);
					}
					p.values[c] = int_in_range(p.values[c] - std::trunc((double)editor.mouse_dy * s.value_per_unit() * 1024.0));
				}
				mod = 100.0f;
			}
			if(ui_hot_item() == id)
			{
				if(ui_mouse_button_clicked(0))
					ui_set_active_item(id);
				editor.hint_text =
					"Left mouse to drag. Hold shift to alter time point aswell. Right click to delete.";
				mod = 100.0f;
				if(ui_mouse_button_clicked(1))
				{
					/* the keys after it move up; they show again next frame */
					envelope->points.removebyindex(i);
					if(ui_active_item() == id)
						ui_set_active_item(nullptr);
					break;
				}
			}
			if(mod > 1.0f)
			{
				found = true;
				*cur_time = p.time / 1000.0f;
				*cur_value = fx2f(p.values[c]);
			}
			gfx_setcolor(channel_colors[c].r * mod, channel_colors[c].g * mod, channel_colors[c].b * mod, 1.0f);
			gfx_quads_drawTL(handle.x, handle.y, handle.w, handle.h);
		}
	}
	gfx_quads_end();
	return found;
}

void render_envelopeeditor(RECT view)
{
	static int envelope_editor_id;
	MAP &map = editor.map;
	if(editor.selected_envelope < 0)
		editor.selected_envelope = 0;
	if(editor.selected_envelope >= map.envelopes.len())
		editor.selected_envelope--;

	RECT toolbar, curvebar, colorbar;
	ui_hsplit_t(&view, 15.0f, &toolbar, &view);
	ui_hsplit_t(&view, 15.0f, &curvebar, &view);
	ui_margin(&toolbar, 2.0f, &toolbar);
	ui_margin(&curvebar, 2.0f, &curvebar);

	ENVELOPE *envelope = do_envelope_toolbar(&toolbar);
	if(!envelope)
		return;
	int channels = envelope->channels < 1 ? 0 : envelope->channels > 4 ? 4 : envelope->channels;
	if(channels == 4)
	{
		ui_hsplit_t(&view, 20.0f, &colorbar, &view);
		ui_margin(&colorbar, 2.0f, &colorbar);
		render_background(colorbar, checker_texture, 16.0f, 1.0f);
	}
	render_background(view, checker_texture, 32.0f, 0.1f);

	ENVELOPE_SCALE s;
	s.graph = view;
	s.duration = envelope->end_time();
	if(s.duration < 1.0f)
		s.duration = 1.0f;
	envelope->find_top_bottom(envelope_active_channels);
	s.top = envelope->top < 1.0f ? 1.0f : envelope->top;
	s.bottom = envelope->bottom > 0.0f ? 0.0f : envelope->bottom;

	if(ui_mouse_inside(&view))
		ui_set_hot_item(&envelope_editor_id);
	if(ui_hot_item() == &envelope_editor_id)
	{
		editor.hint_text = "Press right mouse button to create a new point";
		if(ui_mouse_button_clicked(1))
		{
			float t = (ui_mouse_x() - view.x) * s.time_per_unit();
			float results[4] = {0};
			envelope->eval(t, results);
			envelope->add_point((int)(t * 1000.0f), f2fx(results[0]), f2fx(results[1]), f2fx(results[2]),
				f2fx(results[3]));
		}
	}

	draw_curves(envelope, s, channels);
	do_curve_buttons(envelope, s, curvebar);
	if(channels == 4)
		draw_color_bar(envelope, s, colorbar);

	float cur_time = 0, cur_value = 0;
	do_key_handles(envelope, s, channels, &cur_time, &cur_value);
	char buf[64];
	str_format(buf, sizeof(buf), "%.3f %.3f", cur_time, cur_value);
	ui_do_label(&toolbar, buf, 10, 0, -1);
}
