/* Controls: the aim, the player's input record and the decision when it
 * must go to the server.
 *
 * The record goes out at once when a button or the wanted weapon changes,
 * and otherwise at most 25 times a second while playing (once a second in
 * the chat or a menu, with direction, jump and hook cleared); a change of
 * the aim alone rides on that refresh. Fire and the next and previous
 * weapon fields are counters masked to 63 whose lowest bit is the button:
 * a press and a release between two sends advance them by two.
 */
#ifndef GAME_CLIENT_COMPONENTS_CONTROLS_H
#define GAME_CLIENT_COMPONENTS_CONTROLS_H

#include <game/client/component.h>
#include <game/protocol.h>
#include <game/vmath.h>

#include <cstdint>

class CONTROLS : public COMPONENT
{
public:
	/* a command that writes one field of the record */
	struct KEY_INPUT_SET
	{
		CONTROLS *controls;
		int *field;
		int value;
	};

	/* from the local character; the free view position while spectating */
	vec2 aim_offset = vec2(0, 0);
	vec2 aim_target = vec2(0, 0);
	NETOBJ_PLAYER_INPUT input_record = {};
	int left_held = 0;
	int right_held = 0;

	/* Fills data with the record; its size in bytes when it must be sent,
	   else 0. The refresh is timed against now (time_get ticks). */
	int snapinput(int *data);
	int snapinput(int *data, int64_t now);

	void on_console_init() override;
	void on_render() override;
	void on_message(int msg_type, void *raw) override;
	bool on_mousemove(float x, float y) override;

private:
	NETOBJ_PLAYER_INPUT last_data = {};
	int64_t last_send_time = 0;
};

/* the counter step of fire and of the next and previous weapon fields */
void controls_counter_step(int *counter, int stroke);

#endif
