/* The emoticon selector: while its key is held a ring of the twelve
 * selectable emoticons is shown and the pointer picks one; releasing the
 * key sends it. Emoticons the server reports for players are stored in the
 * game client's records. */
#ifndef GAME_CLIENT_COMPONENTS_EMOTICON_H
#define GAME_CLIENT_COMPONENTS_EMOTICON_H

#include <game/client/component.h>
#include <game/vmath.h>

class EMOTICON : public COMPONENT
{
public:
	enum
	{
		NUM_SELECTABLE = 12,
		/* the pointer's reach and where choosing starts, in UI units */
		POINTER_MAX = 140,
		CHOOSE_DISTANCE = 100,
	};

	bool was_open = false;
	bool open = false;
	vec2 pointer_offset = vec2(0, 0);
	int chosen_emoticon = -1;

	/* sends the emoticon; numbers the server would refuse are not sent */
	void emote(int emoticon);
	/* the emoticon under a pointer offset, -1 for none */
	static int emoticon_at(vec2 pointer_offset);
	void draw_circle(float x, float y, float r, int segments);

	void on_console_init() override;
	void on_reset() override;
	void on_render() override;
	void on_message(int msg_type, void *raw) override;
	bool on_mousemove(float x, float y) override;
};

#endif
