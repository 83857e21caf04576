/* The game's console commands (server flag, no help text) and the vote
 * option list they fill.
 *
 * Commands can run before a map is loaded (from the command line or a
 * config file): those that need the controller do nothing until it exists.
 */
#include "gamecontext.h"

#include "entities/character.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/memheap.h>

/* ---- vote options ---- */

static MEMORY_HEAP *voteoption_heap = nullptr;
// Both ends are null while the list is empty and both are set from the first option on.
static GAMECONTEXT::VOTEOPTION *voteoption_first = nullptr;
static GAMECONTEXT::VOTEOPTION *voteoption_last = nullptr;

GAMECONTEXT::VOTEOPTION *GAMECONTEXT::first_vote_option()
{
	return voteoption_first;
}

// Appends at the tail, so walking from first_vote_option gives the options in the order they were
// added. The same command added twice is listed twice.
void GAMECONTEXT::add_vote_option(const char *command)
{
	// The heap is created on first use. If that fails the pointer stays null, and the next call
	// tries again.
	if(!voteoption_heap)
		voteoption_heap = memheap_create();
	int len = str_length(command);
	// command[1] already has room for the terminator, so len extra bytes are enough: a command of
	// 5 characters needs 6 bytes, 1 from the struct and 5 from len.
	VOTEOPTION *option = voteoption_heap ? (VOTEOPTION *)memheap_allocate(voteoption_heap, sizeof(VOTEOPTION) + len) : nullptr;
	if(!option)
	{
		dbg_msg("server", "no room for vote option '%s'", command);
		return;
	}
	option->next = nullptr;
	option->prev = voteoption_last;
	if(voteoption_last)
		voteoption_last->next = option;
	voteoption_last = option;
	if(!voteoption_first)
		voteoption_first = option;
	// The extra byte copies the terminator.
	mem_copy(option->command, command, len + 1);
	dbg_msg("server", "added option '%s'", option->command);
}

/* ---- commands ---- */

static int clamp_client_id(int client_id)
{
	// An id out of range is not refused but moved to the nearest slot, so -5 means client 0.
	// Callers can index players with the result, but must still expect an empty slot.
	return clamp(client_id, 0, MAX_CLIENTS - 1);
}

static void con_tune(CONSOLE_ARGS *args, void *user)
{
	const char *name = console_arg_string(args, 0);
	float value = console_arg_float(args, 1);
	// set fails for an unknown name as well as for a bad value. The get in the next branch tells
	// them apart, as it succeeds only for a known name.
	if(tuning.set(name, value))
	{
		dbg_msg("tuning", "%s changed to %.2f", name, value);
		// Sending checks the game type first: under DM, TDM or CTF the tuning goes back to the
		// defaults here, and those are what the clients receive.
		game.send_tuning_params(-1);
	}
	else if(float unchanged; tuning.get(name, &unchanged))
	{
		char line[256];
		// Quotes the value as it was typed, not as the float it was read as.
		str_format(line, sizeof(line), "Value %s out of range for %s", console_arg_string(args, 1), name);
		console_print(line);
	}
	else
		console_print("No such tuning parameter");
}

static void con_tune_reset(CONSOLE_ARGS *args, void *user)
{
	tuning = TUNING_PARAMS();
	game.send_tuning_params(-1);
	console_print("tuning reset");
}

static void con_tune_dump(CONSOLE_ARGS *args, void *user)
{
	for(int i = 0; i < TUNING_PARAMS::num(); i++)
	{
		float value = 0.0f;
		tuning.get(i, &value);
		dbg_msg("tuning", "%s %.2f", TUNING_PARAMS::names[i], value);
	}
}

static void con_change_map(CONSOLE_ARGS *args, void *user)
{
	if(game.controller)
		game.controller->change_map(console_arg_string(args, 0));
}

static void con_restart(CONSOLE_ARGS *args, void *user)
{
	if(!game.controller)
		return;
	// With an argument the command starts a warmup of that length, and without one a new round.
	if(console_arg_num(args))
		game.controller->do_warmup(console_arg_int(args, 0));
	else
		game.controller->startround();
}

static void con_broadcast(CONSOLE_ARGS *args, void *user)
{
	game.send_broadcast(console_arg_string(args, 0), -1);
}

static void con_say(CONSOLE_ARGS *args, void *user)
{
	// Chatter -1 is no client id, so the line is logged and sent as the server's own.
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, console_arg_string(args, 0));
}

static void con_set_team(CONSOLE_ARGS *args, void *user)
{
	int client_id = clamp_client_id(console_arg_int(args, 0));
	// Teams run from -1, the spectators, to 1, so a 5 ends up as team 1.
	int team = clamp(console_arg_int(args, 1), -1, 1);
	dbg_msg("", "%d %d", client_id, team);
	if(!game.players[client_id] || !game.controller)
		return;
	game.players[client_id]->set_team(team);
	// Checked after the move, so that the balance is judged with the player on the new team.
	game.controller->check_team_balance();
}

static void con_addvote(CONSOLE_ARGS *args, void *user)
{
	game.add_vote_option(console_arg_string(args, 0));
}

static void con_vote(CONSOLE_ARGS *args, void *user)
{
	// Only records the wish in vote_forced. A word other than yes or no leaves the earlier value
	// in place, though it is still logged.
	const char *wish = console_arg_string(args, 0);
	if(str_comp_nocase(wish, "yes") == 0)
		game.vote_forced = GAMECONTEXT::VOTE_FORCED_YES;
	else if(str_comp_nocase(wish, "no") == 0)
		game.vote_forced = GAMECONTEXT::VOTE_FORCED_NO;
	dbg_msg("server", "forcing vote %s", wish);
}

/* The admin moves of the race rules: a moved run ends without a time. */
static void move_character(int client_id, vec2 to)
{
	CHARACTER *chr = game.get_player_char(client_id);
	if(!chr)
		return;
	/* the entity too: the race rules read it on the next tick, and the old
	   spot may be the start, which would begin a new run */
	chr->pos = to;
	// The position is kept in both the entity and its core, and the two have to agree.
	chr->core.pos = to;
	chr->race_state = CHARACTER::RACE_FINISHED;
}

static bool in_race()
{
	return game.controller && game.controller->is_race();
}

static void con_teleport(CONSOLE_ARGS *args, void *user)
{
	int client_id = clamp_client_id(console_arg_int(args, 0));
	int target_id = clamp_client_id(console_arg_int(args, 1));
	if(!in_race() || !game.players[client_id] || !game.players[target_id])
		return;
	// The target is found by its view position, so it needs a player but no character. The client
	// being moved does need one; without it nothing happens.
	move_character(client_id, game.players[target_id]->view_pos);
}

static void con_teleport_to(CONSOLE_ARGS *args, void *user)
{
	int client_id = clamp_client_id(console_arg_int(args, 0));
	if(!in_race() || !game.players[client_id])
		return;
	// The coordinates are world units, the same that get_pos prints, so its output can be passed
	// back here.
	move_character(client_id, vec2((float)console_arg_int(args, 1), (float)console_arg_int(args, 2)));
}

static void con_get_pos(CONSOLE_ARGS *args, void *user)
{
	int client_id = clamp_client_id(console_arg_int(args, 0));
	// Unlike the teleports and kill_pl, this only reads, and it works in game types other than
	// race.
	PLAYER *p = game.players[client_id];
	if(!p)
		return;
	dbg_msg("Tele", "%s pos: %d @ %d", server_clientname(client_id), (int)p->view_pos.x, (int)p->view_pos.y);
}

static void con_kill_pl(CONSOLE_ARGS *args, void *user)
{
	int client_id = clamp_client_id(console_arg_int(args, 0));
	PLAYER *p = game.players[client_id];
	if(!in_race() || !p)
		return;
	// The announcement below follows without a look at whether the player had a character to kill.
	p->kill_character(WEAPON_GAME);
	char buf[128];
	str_format(buf, sizeof(buf), "%s Killed by admin", server_clientname(client_id));
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, buf);
}

// The second field describes the arguments: s and r are read as strings, i as a number, and ?
// makes the next one optional, which is why restart asks for the argument count. tune reads its i
// as a float.
static CONSOLE_COMMAND commands[] = {
	{"tune", "si", CFGFLAG_SERVER, con_tune, nullptr, "", nullptr},
	{"tune_reset", "", CFGFLAG_SERVER, con_tune_reset, nullptr, "", nullptr},
	{"tune_dump", "", CFGFLAG_SERVER, con_tune_dump, nullptr, "", nullptr},
	{"change_map", "r", CFGFLAG_SERVER, con_change_map, nullptr, "", nullptr},
	{"restart", "?i", CFGFLAG_SERVER, con_restart, nullptr, "", nullptr},
	{"broadcast", "r", CFGFLAG_SERVER, con_broadcast, nullptr, "", nullptr},
	{"say", "r", CFGFLAG_SERVER, con_say, nullptr, "", nullptr},
	{"set_team", "ii", CFGFLAG_SERVER, con_set_team, nullptr, "", nullptr},
	{"addvote", "r", CFGFLAG_SERVER, con_addvote, nullptr, "", nullptr},
	{"vote", "r", CFGFLAG_SERVER, con_vote, nullptr, "", nullptr},
	{"teleport", "ii", CFGFLAG_SERVER, con_teleport, nullptr, "", nullptr},
	{"teleport_to", "iii", CFGFLAG_SERVER, con_teleport_to, nullptr, "", nullptr},
	{"get_pos", "i", CFGFLAG_SERVER, con_get_pos, nullptr, "", nullptr},
	{"kill_pl", "i", CFGFLAG_SERVER, con_kill_pl, nullptr, "", nullptr},
};

void GAMECONTEXT::register_commands()
{
	// The console is given the address of each entry, so the loop must use a reference; a copy
	// would be gone after its pass.
	for(auto &command : commands)
		console_register(&command);
}
