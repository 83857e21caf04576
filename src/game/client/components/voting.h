/* Server votes: the running vote (its texts, close time and counts) and the
 * list of options the server offers, kept on a memory heap that is thrown
 * away whole when the server clears the list. The vote and callvote
 * commands send the requests; the HUD and the menus read the state. */
#ifndef GAME_CLIENT_COMPONENTS_VOTING_H
#define GAME_CLIENT_COMPONENTS_VOTING_H

#include <game/client/component.h>
#include <game/client/rect.h>

#include <cstdint>

struct MEMORY_HEAP;

class VOTING : public COMPONENT
{
public:
	/* a node on the heap: the links, then the text and its terminator */
	struct VOTE_OPTION
	{
		VOTE_OPTION *next;
		VOTE_OPTION *prev;
		char command[1];
	};

	MEMORY_HEAP *heap = nullptr;
	int64_t close_time = 0;
	char description[512] = {0};
	char command[512] = {0};
	VOTE_OPTION *first = nullptr;
	VOTE_OPTION *last = nullptr;
	int yes = 0, no = 0, pass = 0, total = 0;

	VOTING();
	~VOTING() override;

	bool is_voting() const { return close_time != 0; }
	int seconds_left() const;
	const char *vote_description() const { return description; }

	void vote(int v);
	void callvote(const char *type, const char *value);
	void callvote_option(int index);
	void callvote_kick(int client_id);
	void clearoptions();
	void render_bars(RECT bars) const;

	void on_console_init() override;
	void on_reset() override;
	void on_message(int msg_type, void *raw) override;
};

#endif
