/* Chat: the input line (to all or to the team) and a ring of the last 10
 * lines, each shown for 15 seconds in the colours of its sender's team.
 * The chat, say and say_team commands; the chat sounds. */
#ifndef GAME_CLIENT_COMPONENTS_CHAT_H
#define GAME_CLIENT_COMPONENTS_CHAT_H

#include <game/client/component.h>
#include <game/client/lineinput.h>
#include <game/vmath.h>

#include <cstdint>

class CHAT : public COMPONENT
{
public:
	enum
	{
		MAX_LINES = 10,
		MODE_NONE = 0,
		MODE_ALL,
		MODE_TEAM,
		/* seconds a line shows */
		LINE_TIME = 15,
	};

	struct CHAT_LINE
	{
		int64_t time = 0;
		int client_id = -1;
		int team = 0;
		int name_color = -2;
		char name[64] = {0};
		char text[512] = {0};
	};

	LINEINPUT input;
	CHAT_LINE lines[MAX_LINES];
	int current_line = 0;
	int mode = MODE_NONE;

	bool is_active() const { return mode != MODE_NONE; }
	void say(int team, const char *text);
	void enable_mode(int team);
	void add_line(int client_id, int team, const char *text);
	/* the colours a line's name and text are drawn in */
	static vec4 name_color_of(const CHAT_LINE &line);
	static vec4 text_color_of(const CHAT_LINE &line);

	void on_statechange(int new_state, int old_state) override;
	void on_console_init() override;
	void on_render() override;
	void on_message(int msg_type, void *raw) override;
	bool on_input(INPUT_EVENT e) override;
};

#endif
