/*
 * Shows a server text until a deadline, and end_time alone decides whether the box is up. An
 * arriving message fills the text and sets the deadline, which drawing and key handling then
 * consult.
 */
#include "motd.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <game/client/lineinput.h>
#include <game/client/render.h>
#include <game/protocol.h>

bool MOTD::is_active() const { return time_get() < end_time; }

void MOTD::on_message(int msg_type, void *raw)
{
	if(msg_type != NETMSGTYPE_SV_MOTD)
		return;
	const NETMSG_SV_MOTD *msg = (const NETMSG_SV_MOTD *)raw;
	str_utf8_copy(text, msg->message, sizeof(text));
	for(char *c = text; c[0] && c[1]; c++)
	{
		// Two characters replace two, so the text keeps its length and can be converted in place.
		if(c[0] == '\\' && c[1] == 'n')
		{
			c[0] = ' ';
			c[1] = '\n';
		}
	}
	// An empty text or a zero cl_motd_time also takes down a box still showing.
	if(text[0] && config.cl_motd_time)
		end_time = time_get() + time_freq() * config.cl_motd_time;
	else
		end_time = 0;
}

bool MOTD::on_input(INPUT_EVENT e)
{
	if(is_active() && (e.flags & INPFLAG_PRESS) && e.key == KEYCODE_ESCAPE)
	{
		clear();
		return true;
	}
	return false;
}

void MOTD::on_render()
{
	if(!is_active())
		return;
	const float width = 1200 * gfx_screenaspect();
	gfx_mapscreen(0, 0, width, 1200);

	const float w = 650, h = 800, x = width / 2 - w / 2, y = 150;
	gfx_blend_normal();
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(0, 0, 0, 0.5f);
	draw_round_rect(x, y, w, h, 40.0f);
	gfx_quads_end();

	gfx_text(nullptr, x + 40, y + 40, 32, text, (int)(w - 80));
}
