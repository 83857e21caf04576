/* Game messages from clients. Every message passes the protocol's secure
 * unpacker first; a message that fails it is logged and ignored, and so is
 * any message from a slot without a player. Spam limits are time stamps
 * on the player (0: never), compared with time_get.
 */
#include "gamecontext.h"

#include "entities/character.h"
#include "race_chat.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/packer.h>
#include <game/protocol.h>

/* True while less than `seconds` have passed since `last`. */
static bool too_soon(int64_t last, int seconds)
{
	// A stamp may lie in the future: on_say pushes last_chat ten seconds ahead, and this test then
	// stays true until the stamp itself plus the usual wait has passed.
	return last != 0 && time_get() < last + time_freq() * seconds;
}

// Unpacking comes before the player lookup, so a malformed message is logged even when its slot
// has no player. The unpacked data is untyped; each case must cast it to the struct that belongs
// to its msg_id.
void GAMECONTEXT::on_message(int msg_id, int client_id)
{
	void *raw = netmsg_secure_unpack(msg_id);
	if(!raw)
	{
		dbg_msg("server", "dropped weird message '%s' (%d), failed on '%s'", netmsg_get_name(msg_id), msg_id,
			netmsg_failed_on());
		return;
	}

	PLAYER *p = player(client_id);
	if(!p || !controller)
		return;

	switch(msg_id)
	{
	case NETMSGTYPE_CL_SAY:
		on_say(p, (NETMSG_CL_SAY *)raw);
		break;
	case NETMSGTYPE_CL_SETTEAM:
		on_set_team(p, ((NETMSG_CL_SETTEAM *)raw)->team);
		break;
	case NETMSGTYPE_CL_STARTINFO:
	{
		NETMSG_CL_STARTINFO *msg = (NETMSG_CL_STARTINFO *)raw;
		// Both info messages share on_info; msg_id tells it whether to announce a new name or to
		// send the joining data.
		on_info(p, msg_id, msg->name, msg->skin, msg->use_custom_color, msg->color_body, msg->color_feet);
		break;
	}
	case NETMSGTYPE_CL_CHANGEINFO:
	{
		NETMSG_CL_CHANGEINFO *msg = (NETMSG_CL_CHANGEINFO *)raw;
		on_info(p, msg_id, msg->name, msg->skin, msg->use_custom_color, msg->color_body, msg->color_feet);
		break;
	}
	case NETMSGTYPE_CL_EMOTICON:
		on_emoticon(p, ((NETMSG_CL_EMOTICON *)raw)->emoticon);
		break;
	case NETMSGTYPE_CL_KILL:
		on_kill(p);
		break;
	case NETMSGTYPE_CL_VOTE:
		on_vote(p, ((NETMSG_CL_VOTE *)raw)->vote);
		break;
	case NETMSGTYPE_CL_CALLVOTE:
		on_callvote(p, (NETMSG_CL_CALLVOTE *)raw);
		break;
	default:
		break;
	}
}

void GAMECONTEXT::on_say(PLAYER *p, const NETMSG_CL_SAY *msg)
{
	// The client chooses just between team chat and public chat. The team number comes from the
	// server's player, so nobody can write into another team's chat.
	int team = msg->team ? p->team : CHAT_ALL;

	if(config.sv_spamprotection && too_soon(p->last_chat, 1))
	{
		/* a dropped line restarts the wait; an impatient rank lookup waits longer */
		p->last_chat = time_get();
		// With the one-second limit, a stamp ten seconds ahead blocks chat for eleven seconds.
		if(controller->is_race() && str_comp(msg->message, "/rank") == 0)
			p->last_chat += time_freq() * 10;
		return;
	}
	// Stamped before the command check, so that chat commands count against the limit too.
	p->last_chat = time_get();

	/* "/" starts a chat command, answered by the race rules; never chat */
	if(race_chat_command(p->client_id, msg->message))
		return;
	send_chat(p->client_id, team, msg->message);
}

void GAMECONTEXT::on_set_team(PLAYER *p, int team)
{
	if(world.paused || team == p->team)
		return;
	if(config.sv_spamprotection && too_soon(p->last_setteam, 3))
		return;

	// The player is left out of the count, so someone already playing can still switch sides when
	// all places are taken.
	if(!controller->can_join_team(team, p->client_id))
	{
		char buf[128];
		str_format(buf, sizeof(buf), "Only %d active players are allowed", config.sv_max_clients - config.sv_spectator_slots);
		send_broadcast(buf, p->client_id);
		return;
	}
	if(!controller->can_change_team(p, team))
	{
		send_broadcast("Teams must be balanced, please join other team", p->client_id);
		return;
	}

	// Stamped after both checks, so a refused request costs no waiting time.
	p->last_setteam = time_get();
	p->set_team(team);
	// Must follow set_team: the check counts the teams as they now stand and starts or clears the
	// balancing timer.
	controller->check_team_balance();
}

void GAMECONTEXT::on_info(PLAYER *p, int msg_id, const char *name, const char *skin, int use_custom_color,
	int color_body, int color_feet)
{
	// A start info caught by this limit is dropped whole, including the vote list and the ready
	// message below.
	if(config.sv_spamprotection && too_soon(p->last_changeinfo, 5))
		return;
	p->last_changeinfo = time_get();

	p->use_custom_color = use_custom_color;
	p->color_body = color_body;
	p->color_feet = color_feet;

	char wanted[MAX_CLIENT_NAME * 4];
	str_copy(wanted, name, sizeof(wanted));
	for(char *c = wanted; *c; c++)
	{
		// The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would be
		// negative and turn into spaces.
		if((unsigned char)*c < 32)
			*c = ' ';
	}

	char oldname[MAX_CLIENT_NAME];
	// Copied before the new name is set. The comparison below uses the name read back from the
	// server, not the wanted one, so a request that leaves the name as it was announces nothing.
	str_copy(oldname, server_clientname(p->client_id), sizeof(oldname));
	server_setclientname(p->client_id, wanted);
	if(msg_id == NETMSGTYPE_CL_CHANGEINFO && str_comp(oldname, server_clientname(p->client_id)) != 0)
	{
		char chat[256];
		str_format(chat, sizeof(chat), "%s changed name to %s", oldname, server_clientname(p->client_id));
		send_chat(-1, CHAT_ALL, chat);
	}

	str_copy(p->skin_name, skin, sizeof(p->skin_name));
	// Runs after the colours are stored, because in team games the controller replaces them with
	// the team's colours.
	controller->on_player_info_change(p);

	if(msg_id != NETMSGTYPE_CL_STARTINFO)
		return;

	/* what a joining client needs before it enters */
	NETMSG_SV_VOTE_CLEAROPTIONS clear_msg;
	if(clear_msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(p->client_id);
	for(VOTEOPTION *option = first_vote_option(); option; option = option->next)
	{
		NETMSG_SV_VOTE_OPTION option_msg;
		option_msg.command = option->command;
		if(option_msg.pack(MSGFLAG_VITAL) == 0)
			server_send_msg(p->client_id);
	}
	send_tuning_params(p->client_id);

	// Sent last and flushed, after the vote options and tuning are queued.
	NETMSG_SV_READYTOENTER ready_msg;
	if(ready_msg.pack(MSGFLAG_VITAL | MSGFLAG_FLUSH) == 0)
		server_send_msg(p->client_id);
}

void GAMECONTEXT::on_emoticon(PLAYER *p, int emoticon)
{
	if(world.paused)
		return;
	if(config.sv_spamprotection && too_soon(p->last_emote, 3))
		return;
	p->last_emote = time_get();
	send_emoticon(p->client_id, emoticon);
}

void GAMECONTEXT::on_kill(PLAYER *p)
{
	/* self kills are limited whatever the spam protection says */
	if(world.paused || too_soon(p->last_kill, 3))
		return;
	p->last_kill = time_get();
	p->kill_character(WEAPON_SELF);
	// Set after the kill, so this value stands whatever the death wrote. Race players may return
	// at once; others wait three seconds, which is 150 ticks at 50 per second.
	p->respawn_tick = controller->is_race() ? server_tick() : server_tick() + server_tickspeed() * 3;
}
