/* Shared steps of the game-rule black-box tests: small maps drawn in ASCII
 * and written into the server's directory, the dedicated server on them,
 * and bots that join and play.
 *
 * Map legend: '.' air, '#' solid, 'x' death, 'S' spawn, 'R' / 'B' red and
 * blue spawn, 'r' / 'b' red and blue flag stand.
 */
#ifndef TESTS_GAME_SERVER_RULES_BLACKBOX_H
#define TESTS_GAME_SERVER_RULES_BLACKBOX_H

#include <engine/server/blackbox.h>
#include <game/testmap.h>
#include <support/playbot.h>

#include <engine/serverbrowse.h>
#include <game/mapitems.h>

#include <string>
#include <vector>

inline int rules_map_index(char c)
{
	switch(c)
	{
	case '#': return TILE_SOLID;
	case 'x': return TILE_DEATH;
	case 'S': return ENTITY_OFFSET + ENTITY_SPAWN;
	case 'R': return ENTITY_OFFSET + ENTITY_SPAWN_RED;
	case 'B': return ENTITY_OFFSET + ENTITY_SPAWN_BLUE;
	case 'r': return ENTITY_OFFSET + ENTITY_FLAGSTAND_RED;
	case 'b': return ENTITY_OFFSET + ENTITY_FLAGSTAND_BLUE;
	default: return TILE_AIR;
	}
}

inline bool rules_map_write_file(const char *path, const std::vector<std::string> &rows)
{
	std::vector<TILE> tiles;
	for(const std::string &row : rows)
		for(char c : row)
			tiles.push_back(TILE{(unsigned char)rules_map_index(c), 0, 0, 0});
	return test_map_write_tiles(path, (int)rows[0].size(), (int)rows.size(), tiles);
}

/* Writes maps/<name>.map below the server's directory. */
inline bool rules_map_write(SERVER_PROCESS &server, const char *name, const std::vector<std::string> &rows)
{
	std::string tmp = std::string(server.dir()) + "/" + name + ".tmp";
	if(!rules_map_write_file(tmp.c_str(), rows))
		return false;
	std::vector<unsigned char> bytes = read_whole_file(tmp.c_str());
	remove(tmp.c_str());
	return !bytes.empty() && server.write_file((std::string("maps/") + name + ".map").c_str(), bytes.data(), (int)bytes.size());
}

/* The centre of tile (column, row), as the map's entities get it. */
inline float tile_center(int tile) { return tile * 32.0f + 16.0f; }

/* The dedicated server with a remote console password of "rules". */
inline bool start_game_server(SERVER_PROCESS &server, std::vector<std::string> lines)
{
	lines.insert(lines.begin(), "sv_rcon_password rules");
	return server.start(SERVER_PROCESS::server_binary(), lines);
}

inline std::vector<TESTCLIENT *> as_clients(const std::vector<PLAYBOT *> &bots)
{
	return std::vector<TESTCLIENT *>(bots.begin(), bots.end());
}

/* Every bot pumped until cond holds (or for the whole time without one). */
inline bool play(const std::vector<PLAYBOT *> &bots, const std::function<bool()> &cond, int timeout_ms)
{
	return TESTCLIENT::run_all(as_clients(bots), cond, timeout_ms);
}

/* Joins one bot after the other (their client ids follow the order) while
   the ones already in keep playing; true when all are in the game. A bot
   opened on another address before keeps it. */
inline bool join_bots(SERVER_PROCESS &server, const std::vector<PLAYBOT *> &bots, int timeout_ms = 8000)
{
	std::vector<PLAYBOT *> in;
	for(PLAYBOT *bot : bots)
	{
		if(!bot->connect(server.address()))
			return false;
		in.push_back(bot);
		if(!play(in, [&] { return bot->state == TESTCLIENT::STATE_INGAME && bot->local_id() >= 0; }, timeout_ms))
			return false;
	}
	return true;
}

/* Until every bot's own character is in its snapshot. */
inline bool wait_spawned(const std::vector<PLAYBOT *> &bots, int timeout_ms = 8000)
{
	return play(bots, [&] {
		for(PLAYBOT *bot : bots)
		{
			if(!bot->character_now())
				return false;
		}
		return true;
	}, timeout_ms);
}

/* Logs the bot in on the remote console and runs a line; true when an
   output line holds text (any line when text is empty). */
inline bool bot_rcon(PLAYBOT &bot, const std::vector<PLAYBOT *> &all, const char *line, const char *text)
{
	if(!bot.rcon_authed)
	{
		bot.send_rcon_auth("rules");
		if(!play(all, [&] { return bot.rcon_authed == 1; }, 3000))
			return false;
	}
	size_t from = bot.rcon_lines.size();
	bot.send_rcon(line);
	return play(all, [&] { return text[0] ? bot.has_rcon_line(text, from) : bot.rcon_lines.size() > from; }, 3000);
}

/* The server-browser info reply as texts: token, version, name, map,
   game type, password flag, progression, players, ... Empty on no reply. */
inline std::vector<std::string> browse_info(SERVER_PROCESS &server)
{
	std::vector<std::string> fields;
	UDP_PEER browser;
	if(!browser.open("127.0.0.1"))
		return fields;
	std::vector<unsigned char> request(SERVERBROWSE_GETINFO, SERVERBROWSE_GETINFO + 8);
	request.push_back(1);
	unsigned char reply[2048];
	NET_ADDRESS from;
	if(!browser.send_connless(server.address(), request.data(), (int)request.size()))
		return fields;
	int size = browser.recv_connless(reply, sizeof(reply), &from, 2000);
	std::string current;
	for(int i = SERVERBROWSE_HEAD_SIZE; i < size; i++)
	{
		if(reply[i])
			current += (char)reply[i];
		else
		{
			fields.push_back(current);
			current.clear();
		}
	}
	return fields;
}

enum
{
	BROWSE_GAMETYPE = 4,
	BROWSE_PROGRESSION = 6,
};

#endif
