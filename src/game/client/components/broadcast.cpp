/*
 * Keeps the latest server broadcast and draws it until end_time passes; an end_time of 0 hides it.
 */
#include "broadcast.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <game/client/render.h>
#include <game/protocol.h>

void BROADCAST::on_reset() { end_time = 0; }

bool BROADCAST::is_shown() const { return time_get() < end_time; }

void BROADCAST::on_message(int msg_type, void *raw)
{
	if(msg_type != NETMSGTYPE_SV_BROADCAST)
		return;
	const NETMSG_SV_BROADCAST *msg = (const NETMSG_SV_BROADCAST *)raw;
	// Copied because it is drawn in many later frames.
	str_utf8_copy(text, msg->message, sizeof(text));
	end_time = time_get() + time_freq() * 10;
}

void BROADCAST::on_render()
{
	gfx_mapscreen(0, 0, 300 * gfx_screenaspect(), 300);
	if(is_shown())
		draw_text_at(150 * gfx_screenaspect(), 35, 14, text, 0);
}
