/* Kill messages: a ring of the last five kills, each shown for 500 ticks
 * at the top right, killer and victim with their moxes and the weapon
 * between them; a suicide shows the victim alone. */
#ifndef GAME_CLIENT_COMPONENTS_KILLMESSAGES_H
#define GAME_CLIENT_COMPONENTS_KILLMESSAGES_H

#include <game/client/component.h>

class KILLMESSAGES : public COMPONENT
{
public:
	enum
	{
		MAX_MESSAGES = 5,
		SHOW_TICKS = 500,
	};

	struct KILL_MESSAGE
	{
		int weapon = 0;
		int victim = 0;
		int killer = 0;
		int mode_special = 0;
		int tick = -100000;
	};

	KILL_MESSAGE messages[MAX_MESSAGES];
	int current = 0;

	/* the slots shown at a tick, oldest first; returns their number */
	int shown(int tick, const KILL_MESSAGE **out) const;

	void on_reset() override;
	void on_message(int msg_type, void *raw) override;
	void on_render() override;
};

#endif
