/* The server's message of the day: a box shown for cl_motd_time seconds
 * from its arrival, or until Escape or the held scoreboard hides it. A
 * backslash and "n" in the text break the line. */
#ifndef GAME_CLIENT_COMPONENTS_MOTD_H
#define GAME_CLIENT_COMPONENTS_MOTD_H

#include <game/client/component.h>

#include <cstdint>

class MOTD : public COMPONENT
{
public:
	int64_t end_time = 0;
	char text[900] = {0};

	void clear() { end_time = 0; }
	bool is_active() const;

	void on_reset() override { clear(); }
	void on_message(int msg_type, void *raw) override;
	void on_render() override;
	bool on_input(INPUT_EVENT e) override;
};

#endif
