/*
 * Keeps the state of the server's vote and its option list, and sends the local player's votes and
 * vote calls. on_message is where server data changes that state; the sending methods leave it
 * alone, so counts move only when the server reports them. Options are nodes on one heap, linked
 * in order of arrival, and their position in the list is the index callvote_option takes.
 */
#include "voting.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/packer.h>
#include <engine/memheap.h>
#include <game/client/gameclient.h>
#include <game/client/ui.h>
#include <game/protocol.h>

#include <cstddef>

static void con_callvote(CONSOLE_ARGS *result, void *user_data)
{
	((VOTING *)user_data)->callvote(console_arg_string(result, 0), console_arg_string(result, 1));
}

// Case does not matter, and a word other than yes or no sends nothing.
static void con_vote(CONSOLE_ARGS *result, void *user_data)
{
	const char *choice = console_arg_string(result, 0);
	if(str_comp_nocase(choice, "yes") == 0)
		((VOTING *)user_data)->vote(1);
	else if(str_comp_nocase(choice, "no") == 0)
		((VOTING *)user_data)->vote(-1);
}

VOTING::VOTING()
{
	clearoptions();
	on_reset();
}

VOTING::~VOTING()
{
	if(heap)
		memheap_destroy(heap);
}

void VOTING::on_console_init()
{
	// Static because the console is given the address of each entry, which must outlive this call.
	static CONSOLE_COMMAND commands[] = {
		{"callvote", "sr", CFGFLAG_CLIENT, con_callvote, this, "Call vote", nullptr},
		{"vote", "r", CFGFLAG_CLIENT, con_vote, this, "Vote yes/no", nullptr},
	};
	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);
}

int VOTING::seconds_left() const
{
	// Whole seconds, rounded towards zero: 2.9 seconds left gives 2. The result means something
	// only while is_voting is true, since close_time is 0 otherwise.
	return (int)((close_time - time_get()) / time_freq());
}

void VOTING::vote(int v)
{
	NETMSG_CL_VOTE msg;
	msg.vote = v;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

void VOTING::callvote(const char *type, const char *value)
{
	NETMSG_CL_CALLVOTE msg;
	msg.type = type;
	msg.value = value;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

void VOTING::callvote_option(int index)
{
	// Index 0 is the first option. An index past the end runs out of nodes and a negative one
	// fails the final test, so neither sends a vote.
	VOTE_OPTION *option = first;
	while(option && index > 0)
	{
		option = option->next;
		index--;
	}
	if(option && index == 0)
		callvote("option", option->command);
}

void VOTING::callvote_kick(int client_id)
{
	char id[32];
	str_format(id, sizeof(id), "%d", client_id);
	callvote("kick", id);
}

void VOTING::clearoptions()
{
	// Destroying the heap frees every option at once, so first and last must be cleared with it
	// and no option pointer may be kept across this call.
	if(heap)
		memheap_destroy(heap);
	heap = memheap_create();
	first = nullptr;
	last = nullptr;
}

void VOTING::on_reset()
{
	close_time = 0;
	description[0] = 0;
	command[0] = 0;
	yes = no = pass = total = 0;
}

void VOTING::on_message(int msg_type, void *raw)
{
	if(msg_type == NETMSGTYPE_SV_VOTE_CLEAROPTIONS)
	{
		clearoptions();
	}
	else if(msg_type == NETMSGTYPE_SV_VOTE_OPTION)
	{
		const NETMSG_SV_VOTE_OPTION *msg = (const NETMSG_SV_VOTE_OPTION *)raw;
		const int len = str_length(msg->command);
		// Sized for the actual text: with 8-byte pointers the links take 16 bytes, so a 7-letter
		// command needs 16 + 7 + 1 = 24.
		VOTE_OPTION *option =
			heap ? (VOTE_OPTION *)memheap_allocate(heap, (unsigned)(offsetof(VOTE_OPTION, command) + len + 1)) : nullptr;
		if(!option)
		{
			dbg_msg("voting", "no room for vote option '%s'", msg->command);
			return;
		}
		option->next = nullptr;
		option->prev = last;
		if(last)
			last->next = option;
		last = option;
		if(!first)
			first = option;
		mem_copy(option->command, msg->command, (unsigned)len + 1);
	}
	else if(msg_type == NETMSGTYPE_SV_VOTE_SET)
	{
		const NETMSG_SV_VOTE_SET *msg = (const NETMSG_SV_VOTE_SET *)raw;
		// A new vote starts with zero counts, and a timeout of 0 ends the running vote by leaving
		// everything reset.
		on_reset();
		if(msg->timeout)
		{
			str_utf8_copy(description, msg->description, sizeof(description));
			str_utf8_copy(command, msg->command, sizeof(command));
			close_time = time_get() + time_freq() * msg->timeout;
		}
	}
	else if(msg_type == NETMSGTYPE_SV_VOTE_STATUS)
	{
		const NETMSG_SV_VOTE_STATUS *msg = (const NETMSG_SV_VOTE_STATUS *)raw;
		yes = msg->yes;
		no = msg->no;
		pass = msg->pass;
		total = msg->total;
	}
}

void VOTING::render_bars(RECT bars) const
{
	const float h = bars.h;
	ui_draw_rect(&bars, vec4(0.8f, 0.8f, 0.8f, 0.5f), CORNER_ALL, h / 3);

	// Marks the middle of the bar; drawn before the counts, so they can cover it.
	RECT mid = {bars.x + (bars.w - h / 2) / 2, bars.y, h / 2, h};
	ui_draw_rect(&mid, vec4(0.4f, 0.4f, 0.4f, 0.5f), CORNER_ALL, h / 4);

	// Without voters there is nothing to divide by.
	if(total == 0)
		return;
	if(yes)
	{
		RECT r = bars;
		r.w = bars.w * yes / total;
		ui_draw_rect(&r, vec4(0.2f, 0.9f, 0.2f, 0.85f), CORNER_ALL, h / 3);
	}
	if(no)
	{
		RECT r = bars;
		r.w = bars.w * no / total;
		// No votes grow from the right edge towards the yes votes. In a bar 200 wide with total 8,
		// 4 yes fill 0 to 100, 2 no fill 150 to 200, and the gap is what remains.
		r.x = bars.x + bars.w - r.w;
		ui_draw_rect(&r, vec4(0.9f, 0.2f, 0.2f, 0.85f), CORNER_ALL, h / 3);
	}
}
