/*
 * Turns key commands and mouse movement into the input record and decides in snapinput whether it
 * is due for the server. The console commands write straight into the record or into left_held and
 * right_held, which snapinput later folds into one direction. Mouse movement gathers in
 * aim_offset, from which on_render derives the world position aim_target. snapinput compares the
 * record with last_data, the record of its previous call, so anything that changes the record
 * outside it is noticed on the next call.
 */
#include "controls.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <game/collision.h>
#include <game/mathutil.h>
#include <game/client/gameclient.h>

#include "chat.h"
#include "menus.h"

#include <cmath>

// Steps only when the lowest bit disagrees with the stroke, so a repeated press or release changes
// nothing. The mask keeps that bit intact on wrapping: a press takes 62 to 63, and the release
// takes it to 64, masked to 0, which is even and so still reads as released.
void controls_counter_step(int *counter, int stroke)
{
	if((*counter & 1) != (stroke & 1))
		(*counter)++;
	*counter &= 63;
}

static int *held_field(void *user) { return (int *)user; }

static void con_key_state(CONSOLE_ARGS *result, void *user_data)
{
	*held_field(user_data) = console_arg_int(result, 0);
}

static void con_key_counter(CONSOLE_ARGS *result, void *user_data)
{
	controls_counter_step(held_field(user_data), console_arg_int(result, 0));
}

/* +weapon1..5: the weapon while held, none on release */
static void con_key_input_set(CONSOLE_ARGS *result, void *user_data)
{
	CONTROLS::KEY_INPUT_SET *set = (CONTROLS::KEY_INPUT_SET *)user_data;
	*set->field = console_arg_int(result, 0) ? set->value : 0;
}

/* +nextweapon, +prevweapon: a counter step, and no weapon wished */
static void con_key_input_next_prev(CONSOLE_ARGS *result, void *user_data)
{
	CONTROLS::KEY_INPUT_SET *set = (CONTROLS::KEY_INPUT_SET *)user_data;
	// Runs on press and release alike, since both edges must move the counter.
	controls_counter_step(set->field, console_arg_int(result, 0));
	set->controls->input_record.wanted_weapon = 0;
}

void CONTROLS::on_console_init()
{
	// Static, so the command table can keep pointing at these entries after the return. They are
	// filled on the first call only and stay bound to the object that made it.
	static KEY_INPUT_SET weapon_sets[] = {
		{this, &input_record.wanted_weapon, 1},
		{this, &input_record.wanted_weapon, 2},
		{this, &input_record.wanted_weapon, 3},
		{this, &input_record.wanted_weapon, 4},
		{this, &input_record.wanted_weapon, 5},
		{this, &input_record.next_weapon, 0},
		{this, &input_record.prev_weapon, 0},
	};
	// The indices into weapon_sets must follow its order: 0 to 4 hold weapons 1 to 5, while 5 and
	// 6 hold the two counters, whose value field is not read.
	static CONSOLE_COMMAND commands[] = {
		{"+left", "", CFGFLAG_CLIENT, con_key_state, &left_held, "Move left", nullptr},
		{"+right", "", CFGFLAG_CLIENT, con_key_state, &right_held, "Move right", nullptr},
		{"+jump", "", CFGFLAG_CLIENT, con_key_state, &input_record.jump, "Jump", nullptr},
		{"+hook", "", CFGFLAG_CLIENT, con_key_state, &input_record.hook, "Hook", nullptr},
		{"+fire", "", CFGFLAG_CLIENT, con_key_counter, &input_record.fire, "Fire", nullptr},
		{"+weapon1", "", CFGFLAG_CLIENT, con_key_input_set, &weapon_sets[0], "Switch to hammer", nullptr},
		{"+weapon2", "", CFGFLAG_CLIENT, con_key_input_set, &weapon_sets[1], "Switch to gun", nullptr},
		{"+weapon3", "", CFGFLAG_CLIENT, con_key_input_set, &weapon_sets[2], "Switch to shotgun", nullptr},
		{"+weapon4", "", CFGFLAG_CLIENT, con_key_input_set, &weapon_sets[3], "Switch to grenade", nullptr},
		{"+weapon5", "", CFGFLAG_CLIENT, con_key_input_set, &weapon_sets[4], "Switch to rifle", nullptr},
		{"+nextweapon", "", CFGFLAG_CLIENT, con_key_input_next_prev, &weapon_sets[5], "Switch to next weapon",
			nullptr},
		{"+prevweapon", "", CFGFLAG_CLIENT, con_key_input_next_prev, &weapon_sets[6],
			"Switch to previous weapon", nullptr},
	};
	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);
}

static bool game_paused() { return gameclient.snap.gameobj && gameclient.snap.gameobj->paused; }

bool CONTROLS::on_mousemove(float x, float y)
{
	if(game_paused())
		return false;
	aim_offset += vec2(x, y);

	/* 200 is the largest camera offset */
	const float follow = config.cl_mouse_followfactor / 100.0f;
	const float max_distance = (float)config.cl_mouse_max_distance;
	// A follow factor of 50 with a deadzone of 300 gives 200 / 0.5 + 300 = 700, unless
	// max_distance is smaller. A factor of 0 must not reach the division.
	const float limit = follow > 0 ? min(200.0f / follow + config.cl_mouse_deadzone, max_distance) : max_distance;

	if(gameclient.snap.spectate)
	{
		/* the upper bound last: on a narrow map it wins */
		aim_offset.x = max(aim_offset.x, 200.0f);
		aim_offset.y = max(aim_offset.y, 200.0f);
		// With a map width of 100, x stays within 200 and 3000; with a width of 10 the bounds
		// cross and x ends at 120.
		aim_offset.x = min(aim_offset.x, col_width() * 32.0f - 200.0f);
		aim_offset.y = min(aim_offset.y, col_height() * 32.0f - 200.0f);
		// Set here because on_render leaves aim_target alone while spectating.
		aim_target = aim_offset;
	}
	else if(length(aim_offset) > limit)
		aim_offset = normalize(aim_offset) * limit;
	return true;
}

// Recomputed for each frame because the character moves even when the mouse rests.
void CONTROLS::on_render()
{
	if(!game_paused() && !gameclient.snap.spectate)
		aim_target = gameclient.local_character_pos + aim_offset;
}

void CONTROLS::on_message(int msg_type, void *raw)
{
	if(msg_type != NETMSGTYPE_SV_WEAPONPICKUP || !config.cl_autoswitch_weapons)
		return;
	// Shifted by one because 0 means no weapon wished: weapon 0 is stored as 1, the same value
	// +weapon1 writes.
	input_record.wanted_weapon = ((const NETMSG_SV_WEAPONPICKUP *)raw)->weapon + 1;
}

int CONTROLS::snapinput(int *data) { return snapinput(data, time_get()); }

// Go by the return value, not by data: outside play data is filled even when the result is 0.
int CONTROLS::snapinput(int *data, int64_t now)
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
	// Must come before the branch below, which copies last_data over the record and would
	// otherwise bring the old state back.
	last_data.player_state = input_record.player_state;

	if(input_record.player_state != PLAYERSTATE_PLAYING)
	{
		/* outside play the mox stands still; aim, fire and weapon stay as
		   last sent */
		last_data.direction = 0;
		last_data.jump = 0;
		last_data.hook = 0;
		input_record = last_data;
		// A key still held when the chat opens must be pressed again afterwards to move.
		left_held = 0;
		right_held = 0;
		mem_copy(data, &input_record, sizeof(input_record));
		if(now > last_send_time + time_freq())
			send = true;
	}
	else
	{
		input_record.target_x = (int)aim_offset.x;
		input_record.target_y = (int)aim_offset.y;
		// Truncation can leave no direction: an aim of (0.4, -0.7) becomes (0, 0) and is sent as
		// (0, 1).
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
			// At t = 7.35 this gives direction 1, jump 7, fire 73, hook 0 and wanted weapon 1.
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
		if(now > last_send_time + time_freq() / 25)
			send = true;
	}

	// Stored even when nothing is sent. No button change is lost, since it sets send in the very
	// call that sees it.
	last_data = input_record;

	if(!send)
		return 0;
	last_send_time = now;
	mem_copy(data, &input_record, sizeof(input_record));
	return (int)sizeof(input_record);
}
