/* The base of every game-client component.
 *
 * A component is a static object that lives for the whole run; the game
 * client walks its two stacks (render and update order, input priority) and
 * calls these operations. The base holds nothing but its virtual table, in
 * this slot order; every default does nothing. on_mousemove and on_input
 * return true when the component consumed the motion or the event, which
 * ends the walk of the input stack. Components reach the game client and
 * each other through the global gameclient.
 */
#ifndef GAME_CLIENT_COMPONENT_H
#define GAME_CLIENT_COMPONENT_H

#include <engine/client/input.h>

class COMPONENT
{
public:
	virtual ~COMPONENT() {}
	/* new_state and old_state are CLIENTSTATE values (engine/client.h) */
	virtual void on_statechange(int new_state, int old_state) {}
	virtual void on_console_init() {}
	virtual void on_init() {}
	virtual void on_save() {}
	virtual void on_reset() {}
	virtual void on_render() {}
	virtual void on_mapload() {}
	/* raw is the record unpacked by the protocol's secure unpacker */
	virtual void on_message(int msg_type, void *raw) {}
	virtual bool on_mousemove(float x, float y) { return false; }
	virtual bool on_input(INPUT_EVENT e) { return false; }
};

#endif
