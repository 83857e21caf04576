/* The game client on a small map of its own, with the client engine's
 * state as after entering a game and snapshots fed by SNAPFEED. */
#ifndef TESTS_GAME_CLIENT_GAMECLIENT_FIXTURE_H
#define TESTS_GAME_CLIENT_GAMECLIENT_FIXTURE_H

#include <engine/client/client_test_env.h>
#include <game/testmap.h>

#include <engine/client.h>
#include <engine/client/ec_client.h>
#include <engine/console.h>
#include <engine/map.h>
#include <engine/packer.h>
#include <game/client/components/effects.h>
#include <game/client/components/sounds.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/layers.h>

#include "snapfeed.h"

#include <vector>

/* A room 30 tiles wide with a floor at row 10 (y 320) and walls. */
static const std::vector<std::string> GAMECLIENT_TEST_MAP = {
	"##############################",
	"#............................#",
	"#............................#",
	"#............................#",
	"#............................#",
	"#............................#",
	"#............................#",
	"#............................#",
	"#............................#",
	"#............................#",
	"##############################",
};

/* a mox standing on the floor */
static const int FLOOR_Y = 320 - 14 - 1;

/* The game's commands and components, once per test program. */
inline void gameclient_test_console_init()
{
	static bool registered = false;
	if(registered)
		return;
	console_init();
	client_register_commands();
	modc_console_init();
	registered = true;
}

class GameClientTest : public ::testing::Test
{
protected:
	SNAPFEED feed;

	void SetUp() override
	{
		client_test_setup(client_test_name().c_str());
		gameclient_test_console_init();
		cls_reset();
		clc_reset();
		cls.state = CLIENTSTATE_ONLINE;

		ASSERT_TRUE(test_map_write(test_file_name(), GAMECLIENT_TEST_MAP));
		DATAFILE_t *df = map_open(test_file_name());
		ASSERT_NE(df, nullptr);
		map_set(df);
		ASSERT_TRUE(layers_init() && col_init());

		gameclient.tuning = TUNING_PARAMS();
		gameclient.suppress_events = false;
		gameclient.last_predicted_tick = -1;
		gameclient.predicted_char = CHARACTER_CORE();
		gameclient.predicted_prev_char = CHARACTER_CORE();
		gameclient.on_reset();
		for(int &n : gameclient.effects->calls)
			n = 0;
		gameclient.sounds->num_played = 0;
	}

	void TearDown() override
	{
		clc_reset();
		map_unload();
		remove(test_file_name());
	}

	/* Makes a packed game message the current incoming one and hands it
	   to the game client. fill packs the fields. */
	template<typename FILL>
	static void receive(int type, FILL fill)
	{
		msg_pack_start(type, MSGFLAG_VITAL);
		fill();
		msg_pack_end();
		const MSG_INFO *info = msg_get_info();
		ASSERT_NE(info, nullptr);
		static unsigned char copy[2048];
		mem_copy(copy, info->data, (unsigned)info->size);
		int system = 1;
		const int id = msg_unpack_start(copy, info->size, &system);
		ASSERT_EQ(system, 0);
		gameclient.on_message(id);
	}

	/* The game message the client packed last (what it just sent),
	   unpacked as the server reads it; null when it was another type. */
	static const void *last_sent(int type)
	{
		const MSG_INFO *info = msg_get_info();
		if(!info)
			return nullptr;
		static unsigned char copy[2048];
		mem_copy(copy, info->data, (unsigned)info->size);
		int system = 1;
		if(msg_unpack_start(copy, info->size, &system) != type || system)
			return nullptr;
		return netmsg_secure_unpack(type);
	}

	/* The core as the server runs it: n ticks from the item with the
	   tuning; with inputs, one a tick, the last held on when they end
	   (as the client's input ring answers), else without input. */
	static NETOBJ_CHARACTER_CORE run_core(const NETOBJ_CHARACTER_CORE &from, int n,
		const std::vector<NETOBJ_PLAYER_INPUT> &inputs = {}, const TUNING_PARAMS &tuning = TUNING_PARAMS())
	{
		WORLD_CORE world;
		world.tuning = tuning;
		CHARACTER_CORE core;
		core.world = &world;
		world.characters[0] = &core;
		core.read(&from);
		for(int i = 0; i < n; i++)
		{
			mem_zero(&core.input, sizeof(core.input));
			if(!inputs.empty())
				core.input = inputs[i < (int)inputs.size() ? i : inputs.size() - 1];
			core.tick(!inputs.empty());
			core.move();
			core.quantize();
		}
		NETOBJ_CHARACTER_CORE out = from;
		core.write(&out);
		out.tick = from.tick + n;
		return out;
	}

	static NETOBJ_CHARACTER_CORE written(const CHARACTER_CORE &core, int tick)
	{
		NETOBJ_CHARACTER_CORE out;
		mem_zero(&out, sizeof(out));
		core.write(&out);
		out.tick = tick;
		return out;
	}
};

inline bool operator==(const NETOBJ_CHARACTER_CORE &a, const NETOBJ_CHARACTER_CORE &b)
{
	return mem_comp(&a, &b, sizeof(a)) == 0;
}

inline bool operator!=(const NETOBJ_CHARACTER_CORE &a, const NETOBJ_CHARACTER_CORE &b)
{
	return !(a == b);
}

inline std::ostream &operator<<(std::ostream &os, const NETOBJ_CHARACTER_CORE &c)
{
	return os << "{tick " << c.tick << " pos " << c.x << "," << c.y << " vel " << c.vel_x << "," << c.vel_y << " hook "
		  << c.hook_state << " " << c.hook_x << "," << c.hook_y << " jumped " << c.jumped << "}";
}

#endif
