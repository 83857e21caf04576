/*
 * Answers chat lines that begin with a slash. race_chat_command() compares the line with one
 * command after another, exactly for /info, /mods and /cmdlist and by prefix for /top5 and /rank,
 * whose argument follows. Those two need the record store, and without it they fall through to the
 * answer for a wrong command. A rank that was found goes to everyone, a failed lookup only to the
 * player who asked.
 */
#include "race_chat.h"

#include "gamecontext.h"
#include "player.h"
#include "race_controller.h"

#include <base/system.h>
#include <engine/server.h>

#include <climits>

int race_top5_start(const char *text)
{
	// With fewer than six characters text + 6 would point past the terminator; with exactly six it
	// points at it and the result is 0.
	if(str_length(text) < 6)
		return 0;
	int n = 0;
	// "12" gives 1 and then 12. Once n is too large to take another digit it becomes INT_MAX, and
	// further digits keep it there.
	for(const char *c = text + 6; *c >= '0' && *c <= '9'; c++)
		n = n > (INT_MAX - 9) / 10 ? INT_MAX : n * 10 + (*c - '0');
	return n;
}

// Needs a record store and an existing player, as neither pointer is tested; the caller checks the
// store.
static void rank_command(int client_id, const char *text)
{
	SCORE *score = race_score();
	PLAYER *player = game.players[client_id];
	bool own = str_comp(text, "/rank") == 0;
	// The line starts with "/rank" but is longer, so text + 6 is at worst its terminator, which
	// gives an empty name.
	const char *name = own ? server_clientname(client_id) : text + 6;

	int rank = 0;
	const PLAYER_SCORE *record = own ? score->search_score(client_id, true, &rank) : score->search_name(name, &rank, true);
	char line[256];
	if(record)
	{
		score_rank_line(line, sizeof(line), rank, record);
		if(!own)
		{
			// The line is public, so it names the player who asked about someone else.
			str_append(line, " (", sizeof(line));
			str_append(line, server_clientname(client_id), sizeof(line));
			str_append(line, ")", sizeof(line));
		}
		game.send_chat(-1, GAMECONTEXT::CHAT_ALL, line);
		// The stamp lies three seconds ahead, so a limit counted from last_chat lasts that much
		// longer after a public rank line.
		player->last_chat = time_get() + time_freq() * 3;
		return;
	}
	// A rank of -1 marks a name that fits several players; otherwise the name was not found.
	if(rank == -1)
		game.send_chat_target(client_id, "Several players were found.");
	else
	{
		str_format(line, sizeof(line), "%s is not ranked", name);
		game.send_chat_target(client_id, line);
	}
}

bool race_chat_command(int client_id, const char *text)
{
	if(text[0] != '/')
		return false;
	bool race = race_score() != nullptr;
	const char *name = server_clientname(client_id);
	char line[256];

	if(str_comp(text, "/info") == 0)
	{
		str_format(line, sizeof(line), "Race mod 2.3: run from start to finish against the clock; say /mods for more. (%s)", name);
		game.send_chat_target(client_id, line);
	}
	else if(str_comp(text, "/mods") == 0)
	{
		str_format(line, sizeof(line), "Mods in use: race timer, checkpoints, teleporters, speed-ups, jumpers and per-map records. (%s)", name);
		game.send_chat_target(client_id, line);
	}
	else if(race && str_comp_num(text, "/top5", 5) == 0)
		race_score()->top5_draw(client_id, race_top5_start(text));
	else if(race && str_comp_num(text, "/rank", 5) == 0)
		rank_command(client_id, text);
	else if(str_comp(text, "/cmdlist") == 0)
	{
		game.send_chat_target(client_id, "---Command List---");
		game.send_chat_target(client_id, "\"/info\" information about the mod");
		game.send_chat_target(client_id, "\"/mods\" shows the used mods");
		game.send_chat_target(client_id, "\"/rank\" shows your rank");
		game.send_chat_target(client_id, "\"/rank NAME\" shows the rank of a specific player");
		game.send_chat_target(client_id, "\"/top5 X\" shows the top 5");
	}
	else
	{
		game.send_chat_target(client_id, "Wrong command.");
		game.send_chat_target(client_id, "Say \"/cmdlist\" for list of command available.");
	}
	return true;
}
