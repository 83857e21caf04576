/* Shared steps of the game layer's black-box tests: the dedicated server
 * on a map, bots that join it, and small arena maps written next to the
 * server (test map rows plus pickups: H health, A armor, G shotgun,
 * L grenade launcher, I rifle, N ninja; and race tiles: < > = speed-ups
 * left, right and both ways, ^ jumper, c checkpoint 18, T teleporter 17,
 * t its destination, U teleporter 19 without one). */
#ifndef TESTS_GAME_SERVER_GAMETEST_H
#define TESTS_GAME_SERVER_GAMETEST_H

#include <game/testmap.h>
#include <support/bot.h>
#include <support/serverproc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline unsigned char game_test_tile(char c)
{
	switch(c)
	{
	case 'H': return ENTITY_OFFSET + ENTITY_HEALTH_1;
	case 'A': return ENTITY_OFFSET + ENTITY_ARMOR_1;
	case 'G': return ENTITY_OFFSET + ENTITY_WEAPON_SHOTGUN;
	case 'L': return ENTITY_OFFSET + ENTITY_WEAPON_GRENADE;
	case 'I': return ENTITY_OFFSET + ENTITY_WEAPON_RIFLE;
	case 'N': return ENTITY_OFFSET + ENTITY_POWERUP_NINJA;
	case '<': return TILE_SPEEDUP_LEFT;
	case '>': return TILE_SPEEDUP_RIGHT;
	case '=': return TILE_SPEEDUP_BOTH;
	case '^': return TILE_JUMPER;
	case 'c': return 37;
	case 'T': return 36;
	case 't': return 35;
	case 'U': return 40;
	default: return test_map_tile(c);
	}
}

inline bool game_test_map_write(const char *path, const std::vector<std::string> &rows)
{
	std::vector<TILE> tiles;
	for(const std::string &row : rows)
		for(char c : row)
			tiles.push_back(TILE{game_test_tile(c), 0, 0, 0});
	return test_map_write_tiles(path, (int)rows[0].size(), (int)rows.size(), tiles);
}

/* The map's bytes, for a server directory. */
inline std::vector<unsigned char> game_test_map_bytes(const std::vector<std::string> &rows)
{
	std::string path = std::string(test_file_name()) + ".arena";
	if(!game_test_map_write(path.c_str(), rows))
		return {};
	std::vector<unsigned char> bytes = read_whole_file(path.c_str());
	remove(path.c_str());
	return bytes;
}

/* The dedicated server with an arena map as maps/<name>.map. */
inline bool start_arena_server(SERVER_PROCESS &server, const char *name, const std::vector<std::string> &rows,
	std::vector<std::string> lines = {})
{
	std::vector<unsigned char> bytes = game_test_map_bytes(rows);
	if(bytes.empty())
		return false;
	std::string path = std::string("maps/") + name + ".map";
	if(!server.write_file(path.c_str(), bytes.data(), (int)bytes.size()))
		return false;
	lines.insert(lines.begin(), std::string("sv_map ") + name);
	return server.start(SERVER_PROCESS::server_binary(), lines);
}

/* Connects and plays until the bot is in the game and sees its own
   character. */
inline bool join(BOT &bot, SERVER_PROCESS &server, const std::vector<BOT *> &others = {}, int timeout_ms = 10000)
{
	if(!bot.connect(server.address()))
		return false;
	std::vector<BOT *> all = others;
	all.push_back(&bot);
	return run_bots(all, [&] { return bot.state == TESTCLIENT::STATE_INGAME && bot.local_id() >= 0 && bot.character(bot.local_id()); },
		timeout_ms);
}

/* The bot's character at the newest snapshot tick; false without one. */
inline bool own_core(BOT &bot, CHARACTER_CORE *core)
{
	return bot.local_id() >= 0 && bot.predict(bot.local_id(), core);
}

/* Lines of the kind the server logs for every chat line. */
inline bool has_chat(const BOT &bot, int team, int cid, const std::string &text, size_t from = 0)
{
	for(size_t i = from; i < bot.chat.size(); i++)
	{
		if(bot.chat[i].team == team && bot.chat[i].cid == cid && bot.chat[i].text == text)
			return true;
	}
	return false;
}

#endif
