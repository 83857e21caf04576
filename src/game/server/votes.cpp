/* Votes: a player calls one (an option the administrator added with
 * addvote, or a kick), every player says yes or no once, and the count is
 * taken each tick. A majority of all players (spectators included) passes
 * it and runs its console line; a majority against, everyone having voted,
 * the 25 seconds running out or a forced "no" fail it.
 */
#include "gamecontext.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/packer.h>
#include <game/protocol.h>

static const int VOTE_SECONDS = 25;
static const int VOTE_CALL_WAIT_SECONDS = 60;

/* A client id written as plain decimal digits at the start of text; -1
   when there are none or the number is no client id. *end is set behind
   the digits. */
static int parse_client_id(const char *text, const char **end)
{
	int id = 0;
	const char *c = text;
	*end = text;
	for(; *c >= '0' && *c <= '9'; c++)
	{
		id = id * 10 + (*c - '0');
		if(id >= MAX_CLIENTS)
			return -1;
	}
	*end = c;
	return c == text ? -1 : id;
}

/* The client a vote line acts on: "kick <id>" or "ban <id> <minutes>";
   -1 for any other line. */
static int vote_line_target(const char *line)
{
	const char *rest = nullptr;
	if(str_comp_num(line, "kick ", 5) == 0)
		rest = line + 5;
	else if(str_comp_num(line, "ban ", 4) == 0)
		rest = line + 4;
	if(!rest)
		return -1;
	const char *end;
	int id = parse_client_id(rest, &end);
	return *end == 0 || *end == ' ' ? id : -1;
}

/* The player a kick vote names: nothing but the number of a client with a
   player; -1 otherwise. */
static int parse_kick_target(const char *value)
{
	const char *end;
	int id = parse_client_id(value, &end);
	if(id < 0 || *end != 0 || !game.players[id])
		return -1;
	return id;
}

void GAMECONTEXT::reset_vote()
{
	vote_caller = -1;
	vote_end_time = 0;
	vote_text[0] = 0;
	vote_line[0] = 0;
	vote_forced = VOTE_FORCED_NONE;
}

bool GAMECONTEXT::vote_running() const
{
	return vote_end_time != 0;
}

void GAMECONTEXT::start_vote(const char *description, const char *command)
{
	if(vote_running())
		return;
	vote_forced = VOTE_FORCED_NONE;
	for(PLAYER *p : players)
	{
		if(p)
			p->vote = 0;
	}
	vote_end_time = time_get() + time_freq() * VOTE_SECONDS;
	str_copy(vote_text, description, sizeof(vote_text));
	str_copy(vote_line, command, sizeof(vote_line));
	send_vote_set(-1);
	send_vote_status(-1);
}

void GAMECONTEXT::end_vote()
{
	vote_end_time = 0;
	send_vote_set(-1);
}

void GAMECONTEXT::send_vote_set(int client_id)
{
	NETMSG_SV_VOTE_SET msg;
	if(vote_end_time > 0)
	{
		int64_t left = (vote_end_time - time_get()) / time_freq();
		msg.timeout = (int)clamp(left, (int64_t)0, (int64_t)VOTE_SECONDS);
		msg.description = vote_text;
		msg.command = vote_line;
	}
	else
	{
		msg.timeout = 0;
		msg.description = "";
		msg.command = "";
	}
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(client_id);
}

void GAMECONTEXT::count_votes(int *yes, int *no, int *total) const
{
	*yes = 0;
	*no = 0;
	*total = 0;
	for(const PLAYER *p : players)
	{
		if(!p)
			continue;
		(*total)++;
		if(p->vote > 0)
			(*yes)++;
		else if(p->vote < 0)
			(*no)++;
	}
}

void GAMECONTEXT::send_vote_status(int client_id)
{
	int yes, no, total;
	count_votes(&yes, &no, &total);
	NETMSG_SV_VOTE_STATUS msg;
	msg.yes = yes;
	msg.no = no;
	msg.pass = total - yes - no;
	msg.total = total;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(client_id);
}

void GAMECONTEXT::abort_vote_kick_on_disconnect(int client_id)
{
	/* the slot may be taken by someone else before the vote ends: a kick
	   or ban by number must not hit them */
	if(vote_end_time > 0 && vote_line_target(vote_line) == client_id)
		vote_end_time = -1;
}

void GAMECONTEXT::on_callvote(PLAYER *p, const NETMSG_CL_CALLVOTE *msg)
{
	int caller = p->client_id;
	if(vote_running())
	{
		send_chat_target(caller, "Wait for current vote to end before calling a new one.");
		return;
	}

	int64_t now = time_get();
	int64_t wait_until = p->last_votecall + time_freq() * VOTE_CALL_WAIT_SECONDS;
	if(p->last_votecall != 0 && now < wait_until)
	{
		char buf[128];
		str_format(buf, sizeof(buf), "You must wait %d seconds before making another vote",
			(int)((wait_until - now) / time_freq()) + 1);
		send_chat_target(caller, buf);
		return;
	}

	char announcement[512];
	char description[VOTE_TEXT_SIZE];
	char command[VOTE_TEXT_SIZE];
	if(str_comp_nocase(msg->type, "option") == 0)
	{
		const VOTEOPTION *option = first_vote_option();
		while(option && str_comp_nocase(msg->value, option->command) != 0)
			option = option->next;
		if(!option)
		{
			char buf[512];
			str_format(buf, sizeof(buf), "'%s' isn't an option on this server", msg->value);
			send_chat_target(caller, buf);
			return;
		}
		/* a cut line would run something else than what was added */
		if(str_length(option->command) >= VOTE_TEXT_SIZE)
		{
			dbg_msg("server", "vote option '%s' is too long to be voted on", option->command);
			send_chat_target(caller, "This option is too long to be voted on");
			return;
		}
		/* the administrator's spelling runs, not the caller's */
		str_format(announcement, sizeof(announcement), "%s called vote to change server option '%s'",
			server_clientname(caller), option->command);
		str_copy(description, option->command, sizeof(description));
		str_copy(command, option->command, sizeof(command));
	}
	else if(str_comp_nocase(msg->type, "kick") == 0)
	{
		if(!config.sv_vote_kick)
		{
			send_chat_target(caller, "Server does not allow voting to kick players");
			return;
		}
		int target = parse_kick_target(msg->value);
		if(target < 0)
		{
			send_chat_target(caller, "Invalid client id to kick");
			return;
		}
		str_format(announcement, sizeof(announcement), "%s called for vote to kick '%s'", server_clientname(caller),
			server_clientname(target));
		str_format(description, sizeof(description), "Kick '%s'", server_clientname(target));
		if(config.sv_vote_kick_bantime)
			str_format(command, sizeof(command), "ban %d %d", target, config.sv_vote_kick_bantime);
		else
			str_format(command, sizeof(command), "kick %d", target);
	}
	else
		return;

	send_chat(-1, CHAT_ALL, announcement);
	start_vote(description, command);
	p->vote = 1;
	vote_caller = caller;
	p->last_votecall = now;
	send_vote_status(-1);
}

void GAMECONTEXT::on_vote(PLAYER *p, int vote)
{
	/* one vote each; a message that changes nothing sends nothing */
	if(vote_end_time <= 0 || p->vote != 0 || vote == 0)
		return;
	p->vote = vote;
	send_vote_status(-1);
}

void GAMECONTEXT::tick_vote()
{
	if(vote_end_time == 0)
		return;
	if(vote_end_time == -1)
	{
		send_chat(-1, CHAT_ALL, "Vote aborted");
		end_vote();
		return;
	}

	int yes, no, total;
	count_votes(&yes, &no, &total);
	int majority = total / 2 + 1;
	if(vote_forced == VOTE_FORCED_YES || yes >= majority)
	{
		/* the line may drop players or change what the vote holds */
		char line[VOTE_TEXT_SIZE];
		str_copy(line, vote_line, sizeof(line));
		console_execute_line(line);
		end_vote();
		send_chat(-1, CHAT_ALL, "Vote passed");
		/* a passed vote does not hold back its caller's next one */
		PLAYER *caller = player(vote_caller);
		if(caller)
			caller->last_votecall = 0;
	}
	else if(vote_forced == VOTE_FORCED_NO || time_get() > vote_end_time || no >= majority || yes + no == total)
	{
		end_vote();
		send_chat(-1, CHAT_ALL, "Vote failed");
	}
}
