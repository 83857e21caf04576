/*
 * Turns a held key and the mouse into one emoticon message, and stores the emoticons the server
 * reports for players. The key command only changes open; on_render notices the change by
 * comparing it with was_open, and sends the choice on the first frame after closing. While open,
 * on_render moves the pointer, asks emoticon_at what lies under it and draws the ring. emoticon_at
 * and the drawing loop must use the same angles, or the highlighted emoticon would not be the one
 * pointed at.
 */
#include "emoticon.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/packer.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>
#include <game/client/ui.h>
#include <game/content.h>
#include <game/protocol.h>

#include <cmath>

static const float PI = 3.1415926535f;

// Argument 0 is the key's state: nonzero opens the selector, 0 closes it. Nothing is sent here;
// that is left to on_render.
static void con_key_emoticon(CONSOLE_ARGS *result, void *user_data)
{
	((EMOTICON *)user_data)->open = console_arg_int(result, 0) != 0;
}

static void con_emote(CONSOLE_ARGS *result, void *user_data)
{
	((EMOTICON *)user_data)->emote(console_arg_int(result, 0));
}

void EMOTICON::on_console_init()
{
	// Being static, the array is filled on the first call only, so both commands keep the object
	// of that call as their user data.
	static CONSOLE_COMMAND commands[] = {
		{"+emote", "", CFGFLAG_CLIENT, con_key_emoticon, this, "Open emote selector", nullptr},
		{"emote", "i", CFGFLAG_CLIENT, con_emote, this, "Use emote", nullptr},
	};
	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);
}

void EMOTICON::on_reset()
{
	// With was_open cleared too, a selector that was open at the reset does not send its choice on
	// the next frame.
	was_open = false;
	open = false;
	chosen_emoticon = -1;
}

bool EMOTICON::on_mousemove(float x, float y)
{
	if(!open)
		return false;
	pointer_offset += vec2(x, y);
	return true;
}

void EMOTICON::emote(int emoticon)
{
	// The emote command passes on whatever number was typed, so the range is checked here and not
	// only in the ring.
	if(emoticon < 0 || emoticon >= NUM_EMOTICONS)
	{
		dbg_msg("emoticon", "no emoticon %d", emoticon);
		return;
	}
	NETMSG_CL_EMOTICON msg;
	msg.emoticon = emoticon;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

int EMOTICON::emoticon_at(vec2 pointer)
{
	// Near the centre the direction is too unsteady to choose by.
	if(length(pointer) <= CHOOSE_DISTANCE)
		return -1;
	// Each emoticon owns a sector of PI / 6 centred on its own angle, so half a sector is added
	// before dividing. Angle 0 gives 0.5, so emoticon 0; PI / 2 gives 3.5, so emoticon 3; an angle
	// just below -PI / 12 wraps round to 11.
	float a = get_angle(pointer) + PI / 12;
	if(a < 0)
		a += 2 * PI;
	/* the float sum may round up to a full turn */
	return min((int)(a / (2 * PI) * NUM_SELECTABLE), NUM_SELECTABLE - 1);
}

void EMOTICON::draw_circle(float x, float y, float r, int segments)
{
	// Each quad is a slice of two segments: the centre and three points on the rim. 64 segments
	// make 32 quads; an odd count would leave the last segment open.
	for(int i = 0; i + 2 <= segments; i += 2)
	{
		const float a1 = i / (float)segments * 2 * PI;
		const float a2 = (i + 1) / (float)segments * 2 * PI;
		const float a3 = (i + 2) / (float)segments * 2 * PI;
		gfx_quads_draw_freeform(x, y, x + cosf(a1) * r, y + sinf(a1) * r, x + cosf(a3) * r, y + sinf(a3) * r,
			x + cosf(a2) * r, y + sinf(a2) * r);
	}
}

void EMOTICON::on_render()
{
	if(!open)
	{
		// Runs once per closing, since was_open is cleared right after. -1 means nothing has been
		// chosen.
		if(was_open && chosen_emoticon != -1)
			emote(chosen_emoticon);
		was_open = false;
		return;
	}

	was_open = true;
	int mx = 0, my = 0;
	inp_mouse_relative(&mx, &my);
	pointer_offset += vec2((float)mx, (float)my);
	// Without the limit the pointer could run far out and need as long a way back before the
	// choice changed.
	if(length(pointer_offset) > POINTER_MAX)
		pointer_offset = normalize(pointer_offset) * (float)POINTER_MAX;
	const int under = emoticon_at(pointer_offset);
	// Over the middle the last choice is kept, so moving back to the centre does not cancel it.
	if(under != -1)
		chosen_emoticon = under;

	const RECT screen = *ui_screen();
	gfx_mapscreen(screen.x, screen.y, screen.w, screen.h);
	const vec2 c(screen.w / 2, screen.h / 2);

	gfx_blend_normal();
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(0, 0, 0, 0.3f);
	draw_circle(c.x, c.y, 160, 64);
	gfx_quads_end();

	gfx_texture_set(data->images[IMAGE_EMOTICONS].id);
	gfx_quads_begin();
	for(int i = 0; i < NUM_SELECTABLE; i++)
	{
		// Emoticon i sits at i * 30 degrees, the middle of its sector in emoticon_at. Taking off a
		// full turn does not move it.
		float g = 2 * PI * i / NUM_SELECTABLE;
		if(g > PI)
			g -= 2 * PI;
		const float size = i == chosen_emoticon ? 96.0f : 64.0f;
		// Relies on the emoticon sprites being numbered consecutively from SPRITE_OOP in emoticon
		// order.
		select_sprite(SPRITE_OOP + i);
		gfx_quads_draw(c.x + cosf(g) * 120, c.y + sinf(g) * 120, size, size);
	}
	gfx_quads_end();

	gfx_texture_set(data->images[IMAGE_CURSOR].id);
	gfx_quads_begin();
	gfx_setcolor(1, 1, 1, 1);
	gfx_quads_drawTL(c.x + pointer_offset.x, c.y + pointer_offset.y, 24, 24);
	gfx_quads_end();
}

void EMOTICON::on_message(int msg_type, void *raw)
{
	if(msg_type != NETMSGTYPE_SV_EMOTICON)
		return;
	/* the unpacker has checked the client id and the emoticon's range */
	const NETMSG_SV_EMOTICON *msg = (const NETMSG_SV_EMOTICON *)raw;
	gameclient.clients[msg->cid].emoticon = msg->emoticon;
	gameclient.clients[msg->cid].emoticon_start = client_tick();
}
