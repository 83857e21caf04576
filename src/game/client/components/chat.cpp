/*
 * Sends chat to the server and shows the lines that come back. The input line and the say commands
 * both end in say, which only sends; text appears once a server message reaches on_message and
 * add_line puts it into the ring. on_render then walks the ring backwards from current_line, the
 * newest entry. mode decides who owns the keyboard: while it is not MODE_NONE, on_input takes each
 * event.
 */
#include "chat.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/packer.h>
#include <game/client/gameclient.h>
#include <game/content.h>
#include <game/protocol.h>

#include "sounds.h"

static void con_say(CONSOLE_ARGS *result, void *user_data)
{
	((CHAT *)user_data)->say(0, console_arg_string(result, 0));
}

static void con_sayteam(CONSOLE_ARGS *result, void *user_data)
{
	((CHAT *)user_data)->say(1, console_arg_string(result, 0));
}

static void con_chat(CONSOLE_ARGS *result, void *user_data)
{
	const char *mode = console_arg_string(result, 0);
	if(str_comp(mode, "all") == 0)
		((CHAT *)user_data)->enable_mode(0);
	else if(str_comp(mode, "team") == 0)
		((CHAT *)user_data)->enable_mode(1);
	else
		dbg_msg("console", "expected all or team as mode");
}

void CHAT::on_console_init()
{
	static CONSOLE_COMMAND commands[] = {
		{"say", "r", CFGFLAG_CLIENT, con_say, this, "Say in chat", nullptr},
		{"say_team", "r", CFGFLAG_CLIENT, con_sayteam, this, "Say in team chat", nullptr},
		{"chat", "s", CFGFLAG_CLIENT, con_chat, this, "Enable chat with all/team mode", nullptr},
	};
	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);
}

void CHAT::on_statechange(int new_state, int old_state)
{
	// Only a change out of CLIENTSTATE_CONNECTING or a lower state clears the chat; leaving a
	// higher state keeps the lines.
	if(old_state > CLIENTSTATE_CONNECTING)
		return;
	mode = MODE_NONE;
	for(CHAT_LINE &line : lines)
		line.time = 0;
	current_line = 0;
}

void CHAT::say(int team, const char *text)
{
	NETMSG_CL_SAY msg;
	msg.team = team;
	// The text is borrowed, so it has to stay valid until pack has run.
	msg.message = text;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

void CHAT::enable_mode(int team)
{
	// A second chat command is ignored while the line is open; otherwise it would clear what has
	// been typed.
	if(mode != MODE_NONE)
		return;
	mode = team ? MODE_TEAM : MODE_ALL;
	input.clear();
	/* the opening key must not be typed into the line */
	inp_clear_events();
}

void CHAT::add_line(int client_id, int team, const char *text)
{
	// Advanced before writing, so current_line is the newest entry and the oldest is overwritten:
	// after 9 comes 0.
	current_line = (current_line + 1) % MAX_LINES;
	CHAT_LINE &line = lines[current_line];
	line.time = time_get();
	line.client_id = client_id;
	line.team = team;
	// -2 stands for no team colour.
	line.name_color = -2;

	if(client_id == -1)
	{
		str_copy(line.name, "*** ", sizeof(line.name));
		str_utf8_copy(line.text, text, sizeof(line.text));
	}
	else
	{
		/* the unpacker has kept the id in 0..15 */
		const GAMECLIENT::CLIENT_DATA &client = gameclient.clients[client_id];
		if(client.team == TEAM_SPECTATORS)
			line.name_color = -1;
		// There may be no game object yet, and without the teams flag the red and blue colours are
		// not used.
		const NETOBJ_GAME *game = gameclient.snap.gameobj;
		if(game && (game->flags & GAMEFLAG_TEAMS) && (client.team == TEAM_RED || client.team == TEAM_BLUE))
			line.name_color = client.team;
		// Name and colour are stored with the line, so a later rename or team change does not
		// alter lines already shown.
		str_utf8_copy(line.name, client.name, sizeof(line.name));
		str_format(line.text, sizeof(line.text), ": %s", text);
		// The format cuts by bytes and may split the last UTF-8 character, so the broken rest is
		// trimmed.
		str_utf8_trim_cut(line.text);
	}
	dbg_msg("chat", "%s%s", line.name, line.text);
}

void CHAT::on_message(int msg_type, void *raw)
{
	if(msg_type != NETMSGTYPE_SV_CHAT)
		return;
	const NETMSG_SV_CHAT *msg = (const NETMSG_SV_CHAT *)raw;
	add_line(msg->cid, msg->team, msg->message);
	gameclient.sounds->play(SOUNDS::CHN_GUI, msg->cid == -1 ? SOUND_CHAT_SERVER : SOUND_CHAT_CLIENT, 0, vec2(0, 0));
}

bool CHAT::on_input(INPUT_EVENT e)
{
	if(mode == MODE_NONE)
		return false;
	if((e.flags & INPFLAG_PRESS) && e.key == KEYCODE_ESCAPE)
		mode = MODE_NONE;
	else if((e.flags & INPFLAG_PRESS) && (e.key == KEYCODE_RETURN || e.key == KEYCODE_KP_ENTER))
	{
		// Enter on an empty line just closes it.
		if(input.get_length())
			say(mode == MODE_TEAM ? 1 : 0, input.get_string());
		mode = MODE_NONE;
	}
	else
		input.process_input(e);
	// Releases and unused keys are taken as well, so typing does not set off the key bindings
	// further down the stack.
	return true;
}

vec4 CHAT::name_color_of(const CHAT_LINE &line)
{
	if(line.client_id == -1)
		return vec4(1, 1, 0.5f, 1);
	// Checked before the colour, so a team message has a green name even when its sender is red or
	// blue.
	if(line.team)
		return vec4(0.45f, 0.9f, 0.45f, 1);
	switch(line.name_color)
	{
	case TEAM_RED: return vec4(1, 0.5f, 0.5f, 1);
	case TEAM_BLUE: return vec4(0.7f, 0.7f, 1, 1);
	case TEAM_SPECTATORS: return vec4(0.75f, 0.5f, 0.75f, 1);
	default: return vec4(0.8f, 0.8f, 0.8f, 1);
	}
}

vec4 CHAT::text_color_of(const CHAT_LINE &line)
{
	if(line.client_id == -1)
		return vec4(1, 1, 0.5f, 1);
	if(line.team)
		return vec4(0.65f, 1, 0.65f, 1);
	return vec4(1, 1, 1, 1);
}

void CHAT::on_render()
{
	// The screen is mapped to a height of 300 units, so positions and sizes do not depend on the
	// resolution.
	gfx_mapscreen(0, 0, 300 * gfx_screenaspect(), 300);
	const float x = 10;
	float y = 300 - 20;
	if(mode != MODE_NONE)
	{
		TEXT_CURSOR cursor;
		gfx_text_set_cursor(&cursor, x, y, 8, TEXTFLAG_RENDER);
		cursor.line_width = 200;
		if(mode == MODE_ALL)
			gfx_text_ex(&cursor, "All: ", -1);
		else if(mode == MODE_TEAM)
			gfx_text_ex(&cursor, "Team: ", -1);
		else
			gfx_text_ex(&cursor, "Chat: ", -1);
		gfx_text_ex(&cursor, input.get_string(), input.cursor_offset());
		// The caret is drawn with a copy of the cursor, so it takes no space and the text behind
		// it does not shift.
		TEXT_CURSOR marker = cursor;
		gfx_text_ex(&marker, "|", -1);
		gfx_text_ex(&cursor, input.get_string() + input.cursor_offset(), -1);
	}

	y -= 8;
	const int64_t now = time_get();
	for(int i = 0; i < MAX_LINES; i++)
	{
		// Adding MAX_LINES keeps the index from going negative: with current_line 2 and i 5 it is
		// 7.
		const CHAT_LINE &line = lines[(current_line - i + MAX_LINES) % MAX_LINES];
		// The walk goes from new to old, so the first expired line ends it.
		if(now > line.time + LINE_TIME * time_freq())
			break;

		TEXT_CURSOR measure;
		// Laid out once without drawing to learn its wrapped height: lines stack upwards, so the
		// top must be known before the text is drawn.
		gfx_text_set_cursor(&measure, x, 0, 7, 0);
		measure.line_width = 200;
		gfx_text_ex(&measure, line.name, -1);
		gfx_text_ex(&measure, line.text, -1);
		y -= measure.y + measure.font_size;
		if(y < 200)
			break;

		TEXT_CURSOR cursor;
		gfx_text_set_cursor(&cursor, x, y, 7, TEXTFLAG_RENDER);
		cursor.line_width = 200;
		const vec4 name = name_color_of(line), text = text_color_of(line);
		gfx_text_color(name.r, name.g, name.b, name.a);
		gfx_text_ex(&cursor, line.name, -1);
		gfx_text_color(text.r, text.g, text.b, text.a);
		gfx_text_ex(&cursor, line.text, -1);
	}
	// The text colour is shared state and would otherwise tint whatever is drawn next.
	gfx_text_color(1, 1, 1, 1);
}
