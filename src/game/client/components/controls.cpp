#include "controls.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <game/client/gameclient.h>

#include "chat.h"
#include "menus.h"

#include <cmath>

int CONTROLS::snapinput(int *data)
{
	bool send = false;

	if(gameclient.chat->is_active())
		input_record.player_state = PLAYERSTATE_CHATTING;
	else if(gameclient.menus->is_active())
		input_record.player_state = PLAYERSTATE_IN_MENU;
	else
		input_record.player_state = PLAYERSTATE_PLAYING;

	if(input_record.player_state != last_data.player_state)
		send = true;
	last_data.player_state = input_record.player_state;

	if(input_record.player_state != PLAYERSTATE_PLAYING)
	{
		/* outside play the mox stands still; aim, fire and weapon stay as
		   last sent */
		last_data.direction = 0;
		last_data.jump = 0;
		last_data.hook = 0;
		input_record = last_data;
		left_held = 0;
		right_held = 0;
		mem_copy(data, &input_record, sizeof(input_record));
		if(time_get() > last_send_time + time_freq())
			send = true;
	}
	else
	{
		input_record.target_x = (int)aim_offset.x;
		input_record.target_y = (int)aim_offset.y;
		if(!input_record.target_x && !input_record.target_y)
			input_record.target_y = 1;

		input_record.direction = 0;
		if(left_held && !right_held)
			input_record.direction = -1;
		if(!left_held && right_held)
			input_record.direction = 1;

		if(config.dbg_stress)
		{
			const float t = client_localtime();
			mem_zero(&input_record, sizeof(input_record));
			input_record.direction = ((int)t / 2) & 1;
			input_record.jump = (int)t;
			input_record.fire = (int)(t * 10);
			input_record.hook = ((int)(t * 2)) & 1;
			input_record.wanted_weapon = ((int)t) % 6;
			input_record.target_x = (int)(sinf(t * 3) * 100.0f);
			input_record.target_y = (int)(cosf(t * 3) * 100.0f);
		}

		/* the aim alone is no reason to send */
		if(input_record.direction != last_data.direction || input_record.jump != last_data.jump ||
			input_record.fire != last_data.fire || input_record.hook != last_data.hook ||
			input_record.player_state != last_data.player_state ||
			input_record.wanted_weapon != last_data.wanted_weapon ||
			input_record.next_weapon != last_data.next_weapon || input_record.prev_weapon != last_data.prev_weapon)
			send = true;
		if(time_get() > last_send_time + time_freq() / 25)
			send = true;
	}

	last_data = input_record;

	if(!send)
		return 0;
	last_send_time = time_get();
	mem_copy(data, &input_record, sizeof(input_record));
	return (int)sizeof(input_record);
}
