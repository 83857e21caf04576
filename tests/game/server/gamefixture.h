/* In-process game: the real game layer on an arena map, run tick by tick
 * by the test, with the server engine's own state standing in for the
 * clients (slots in the ready state, a server endpoint that is open but
 * has nobody connected, so sent messages go nowhere). The test sees the
 * players, entities and events directly and the log lines of the game. */
#ifndef TESTS_GAME_SERVER_GAMEFIXTURE_H
#define TESTS_GAME_SERVER_GAMEFIXTURE_H

#include "gametest.h"

#include <engine/config.h>
#include <engine/map.h>
#include <engine/packer.h>
#include <engine/server/es_server.h>
#include <game/server/entities/character.h>
#include <game/server/entities/laser.h>
#include <game/server/entities/pickup.h>
#include <game/server/entities/projectile.h>
#include <game/server/gamecontext.h>

#include <mutex>
#include <string>
#include <vector>

class GAME_FIXTURE : public ::testing::Test
{
public:
	static std::vector<std::string> &log_lines()
	{
		static std::vector<std::string> lines;
		return lines;
	}

	static void collect_log(const char *line)
	{
		log_lines().push_back(line);
	}

	/* log lines holding text, from index from on */
	static int count_log(const char *text, size_t from = 0)
	{
		int n = 0;
		for(size_t i = from; i < log_lines().size(); i++)
			n += log_lines()[i].find(text) != std::string::npos;
		return n;
	}

protected:
	std::string map_path;

	static void SetUpTestSuite()
	{
		static bool ready = false;
		if(!ready)
		{
			config_set_table(CFGTABLE_SERVER);
			console_init();
			config_reset();
			net_init();
			netcommon_init();
			mods_console_init();
			dbg_logger(collect_log);
			NET_ADDRESS bind = {};
			net_addr_from_str(&bind, "127.0.0.1");
			bind.port = 0;
			/* the endpoint is open, but nobody connects */
			server_open_network(bind, MAX_CLIENTS);
			ready = true;
		}
	}

	void SetUp() override
	{
		ASSERT_TRUE(srv.run.net != nullptr);
		config_reset();
		tuning = TUNING_PARAMS();
		server_state_reset();
		server_map_clear();
		log_lines().clear();
	}

	void TearDown() override
	{
		if(game.controller)
			mods_shutdown();
		server_state_reset();
		map_unload();
		if(!map_path.empty())
			remove(map_path.c_str());
	}

	/* The arena becomes the current map and the game starts on it. */
	bool load(const std::vector<std::string> &rows)
	{
		map_path = std::string(test_file_name()) + ".game";
		if(!game_test_map_write(map_path.c_str(), rows))
			return false;
		return start_on_map_file();
	}

	/* The map written to map_path becomes the current one; the game starts. */
	bool start_on_map_file()
	{
		DATAFILE_t *df = map_open(map_path.c_str());
		if(!df)
			return false;
		map_set(df);
		mods_init();
		return game.controller != nullptr;
	}

	/* A client that loaded the map and entered; its character spawns at
	   the next tick. */
	int add_player(const char *name)
	{
		for(int i = 0; i < MAX_CLIENTS; i++)
		{
			if(srv.run.clients[i].state != SRVCLIENT_STATE_EMPTY)
				continue;
			server_slot_set_up(i, SRVCLIENT_STATE_READY, name);
			mods_connected(i);
			mods_client_enter(i);
			return i;
		}
		return -1;
	}

	/* The client takes part in snapshot passes, one every tick. */
	void make_ingame(int cid)
	{
		server_slot_set_state(cid, SRVCLIENT_STATE_INGAME);
		server_slot_set_snap_rate(cid, SRVCLIENT_SNAPRATE_FULL);
	}

	/* A snapshot pass of the engine; the snapshot it built for the client. */
	SNAPSHOT *snap_for(int cid)
	{
		/* nobody acknowledges here; keep every client at the full rate */
		for(int i = 0; i < MAX_CLIENTS; i++)
			server_slot_set_snap_rate(i, SRVCLIENT_SNAPRATE_FULL);
		server_do_snap();
		SNAPSHOT *snap = nullptr;
		if(snapstorage_get(&srv.run.clients[cid].snapshots, server_tick(), nullptr, &snap, nullptr) < 0)
			return nullptr;
		return snap;
	}

	static const int *snap_item(SNAPSHOT *snap, int type, int id)
	{
		int index = snapshot_get_item_index(snap, (type << 16) | id);
		return index < 0 ? nullptr : (const int *)snapitem_data(snapshot_get_item(snap, index));
	}

	static int snap_count(SNAPSHOT *snap, int type)
	{
		int n = 0;
		for(int i = 0; i < snap->num_items; i++)
			n += snapitem_type(snapshot_get_item(snap, i)) == type;
		return n;
	}

	/* Ticks as the engine runs them, the events of the last tick kept. */
	void tick(int n = 1)
	{
		for(int i = 0; i < n; i++)
		{
			game.events.clear();
			server_advance_tick();
			game.tick();
		}
	}

	CHARACTER *chr(int cid) { return game.get_player_char(cid); }

	/* Moves a living character (entity and core) to a position at rest. */
	void place(int cid, vec2 pos)
	{
		CHARACTER *c = chr(cid);
		ASSERT_TRUE(c);
		c->pos = pos;
		c->core.pos = pos;
		c->core.vel = vec2(0, 0);
	}

	/* The input a client would send, as predicted and as direct input. */
	void send_input(int cid, const NETOBJ_PLAYER_INPUT &input)
	{
		NETOBJ_PLAYER_INPUT copy = input;
		mods_client_predicted_input(cid, &copy);
		copy = input;
		mods_client_direct_input(cid, &copy);
	}

	/* Hands a packed game message to the game as if client cid sent it. */
	void deliver(int cid, const std::function<void()> &pack)
	{
		pack();
		const MSG_INFO *info = msg_get_info();
		ASSERT_TRUE(info);
		std::vector<unsigned char> bytes(info->data, info->data + info->size);
		int system = 0;
		int id = msg_unpack_start(bytes.data(), (int)bytes.size(), &system);
		ASSERT_FALSE(system);
		mods_message(id, cid);
	}

	/* Events of the last tick of a type. */
	std::vector<const int *> events_of(int type)
	{
		std::vector<const int *> out;
		for(int i = 0; i < game.events.num_events; i++)
		{
			if(game.events.types[i] == type)
				out.push_back((const int *)((const char *)game.events.data + game.events.offsets[i]));
		}
		return out;
	}

	int num_entities(int type)
	{
		int n = 0;
		for(ENTITY *e = game.world.find_first(type); e; e = e->typenext())
			n++;
		return n;
	}
};

/* A floor to stand on, walls around: 40 by 8 tiles, two spawn points. */
inline std::vector<std::string> open_arena()
{
	return {
		"########################################",
		"#......................................#",
		"#......................................#",
		"#......................................#",
		"#......................................#",
		"#......................................#",
		"#..S................................S..#",
		"########################################",
	};
}

#endif
