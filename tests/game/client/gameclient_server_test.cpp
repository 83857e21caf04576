/* The game client inside the real client engine, against the real
 * dedicated server on a test map: what it sends when it joins and plays,
 * and how its prediction compares with what the server computed.
 *
 * No window: the frame's update (snapshots, input, prediction, network)
 * runs without rendering, and the test holds the keys by setting the
 * controls' record as the key commands would. */
#include "gameclient_fixture.h"

#include <engine/server/blackbox.h>
#include <game/server/rules_blackbox.h>
#include <support/bot.h>

#include <engine/client.h>
#include <engine/client/ec_client.h>
#include <engine/console.h>
#include <engine/network.h>
#include <game/client/components/controls.h>
#include <game/client/components/effects.h>
#include <game/client/components/sounds.h>
#include <game/client/gameclient.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

/* A room with a hookable ceiling 9 tiles above the floor. */
static const std::vector<std::string> PREDICT_MAP = {
	"##################################",
	"#................................#",
	"#................................#",
	"#................................#",
	"#................................#",
	"#................................#",
	"#................................#",
	"#................................#",
	"#................................#",
	"#.....S.....S....................#",
	"##################################",
};

/* Each tick's predictions of the local character, and the core the
   server's snapshot reports for each snapshot tick. */
struct PREDICTION_LOG
{
	std::map<int, std::vector<NETOBJ_CHARACTER_CORE>> predicted;
	std::map<int, NETOBJ_CHARACTER_CORE> server_core;
	int last_tick = -1;
	int last_predtick = -1;
	bool hooked = false;
	/* ticks whose input the server received too late, as its input timing
	   said: a loaded machine makes them, and the server's core for the
	   ticks predicted across them rightly differs */
	std::set<int> late;

	/* after every frame */
	void record()
	{
		if(client_tick() != last_tick && gameclient.snap.local_character)
		{
			server_core[client_tick()] = *gameclient.snap.local_character;
			last_tick = client_tick();
		}
		if(gameclient.last_predicted_tick != last_predtick || client_tick() != last_tick)
		{
			NETOBJ_CHARACTER_CORE core;
			mem_zero(&core, sizeof(core));
			gameclient.predicted_char.write(&core);
			core.tick = gameclient.last_predicted_tick;
			predicted[core.tick].push_back(core);
			last_predtick = gameclient.last_predicted_tick;
		}
		if(gameclient.predicted_char.hook_state == HOOK_STATE_GRABBED)
			hooked = true;
		if(clc.late_input_tick)
			late.insert(clc.late_input_tick);
	}

	/* a prediction of tick runs from a snapshot at most a few ticks back */
	bool across_late_input(int tick) const
	{
		auto first = late.lower_bound(tick - 10);
		return first != late.end() && *first <= tick;
	}
	int skipped = 0;

	int compared = 0;
	int differing = 0;
	int largest = 0; /* over every int of the core but the tick */
	int largest_position = 0; /* world units */

	void compare(const char *what)
	{
		for(const auto &[tick, cores] : predicted)
		{
			auto truth = server_core.find(tick);
			if(truth == server_core.end())
				continue;
			if(across_late_input(tick))
			{
				skipped += (int)cores.size();
				continue;
			}
			for(const NETOBJ_CHARACTER_CORE &core : cores)
			{
				compared++;
				const int *a = (const int *)&core;
				const int *b = (const int *)&truth->second;
				bool same = true;
				for(int i = 1; i < (int)(sizeof(core) / sizeof(int)); i++)
				{
					const int d = abs(a[i] - b[i]);
					largest = d > largest ? d : largest;
					same = same && d == 0;
				}
				const int dp = std::max(abs(core.x - truth->second.x), abs(core.y - truth->second.y));
				largest_position = dp > largest_position ? dp : largest_position;
				if(!same)
				{
					differing++;
					printf("tick %d: predicted %s\n        server    %s\n", tick, ::testing::PrintToString(core).c_str(),
						::testing::PrintToString(truth->second).c_str());
				}
			}
		}
		printf("%s: compared %d predictions over %d snapshot ticks: %d differ, largest difference %d "
		       "(position %d units); %d predictions across %d late inputs left out\n",
			what, compared, (int)server_core.size(), differing, largest, largest_position, skipped, (int)late.size());
		::testing::Test::RecordProperty("largest_difference", largest);
		::testing::Test::RecordProperty("largest_position_difference", largest_position);
	}
};

class GameClientServerTest : public ::testing::Test
{
protected:
	SERVER_PROCESS server;

	void SetUp() override
	{
		client_test_setup(client_test_name().c_str());
		gameclient_test_console_init();
		/* no window: textures come out as the invalid one, the rest is real */
		modc_init();
		str_copy(config.player_name, "predictor", sizeof(config.player_name));
		cls_reset();
		clc_reset();
		net_init();
		netcommon_init();
		NET_ADDRESS bind = {};
		bind.type = ADDRESS_IPV4;
		cls.net = netclient_open(bind, 0);
		ASSERT_NE(cls.net, nullptr);
		if(HostileServer())
			return;

		/* the dedicated server with its tuning changed, the mod type keeps it */
		ASSERT_TRUE(rules_map_write(server, "predict", PREDICT_MAP));
		ASSERT_TRUE(start_game_server(server, {"sv_gametype mod", "sv_map predict", "sv_spamprotection 0",
							      "tune ground_jump_impulse 15", "tune gravity 0.6"}));
		connect();
	}

	virtual bool HostileServer() const { return false; }

	void connect()
	{
		char address[64];
		str_format(address, sizeof(address), "127.0.0.1:%d", server.port());
		client_connect(address);
	}

	void TearDown() override
	{
		if(HasFailure())
			for(const std::string &line : server.lines())
				printf("server: %s\n", line.c_str());
		client_disconnect();
		if(cls.net)
			netclient_close(cls.net);
		cls.net = nullptr;
	}

	/* The engine's frames until cond holds (checked after each) or the
	   time is up; each frame calls between(). */
	template<typename COND, typename BETWEEN>
	bool frames(int timeout_ms, COND cond, BETWEEN between)
	{
		const int64_t end = time_get() + time_freq() * timeout_ms / 1000;
		while(time_get() < end)
		{
			client_update();
			between();
			if(cond())
				return true;
			thread_sleep(1);
		}
		return false;
	}
	template<typename COND>
	bool frames(int timeout_ms, COND cond)
	{
		return frames(timeout_ms, cond, [] {});
	}

	/* the server's log, while the client keeps running */
	bool server_logged(const char *text, size_t from)
	{
		return frames(3000, [&] { return server.count_lines(text, from) > 0; });
	}

	/* Right after joining the prediction clock has not settled and an
	   input may reach the server after its tick: a second standing still
	   first. Then four seconds of keys: run right, jump, hook the ceiling
	   up and to the left, let go, run left with two jumps. */
	void play(PREDICTION_LOG *log, const std::function<void()> &others = [] {})
	{
		CONTROLS *controls = gameclient.controls;
		frames(1000, [] { return false; }, [&] {
			others();
			log->record();
		});
		const int64_t start = time_get();
		frames(4000, [] { return false; }, [&] {
			others();
			log->record();
			const int phase = (int)((time_get() - start) * 4 / time_freq());
			controls->right_held = phase < 6 || (phase >= 12 && phase < 14);
			controls->left_held = phase >= 8 && phase < 12;
			controls->input_record.jump = phase == 2 || phase == 9 || phase == 11;
			controls->input_record.hook = (phase >= 4 && phase < 7) || phase == 13;
			controls->aim_offset = phase < 8 ? vec2(-80, -100) : vec2(100, -60);
		});
		controls->right_held = controls->left_held = 0;
		controls->input_record.jump = controls->input_record.hook = 0;
		frames(500, [] { return false; }, [&] {
			others();
			log->record();
		});
	}

	bool spawned()
	{
		return frames(8000, [] {
			return client_state() == CLIENTSTATE_ONLINE && gameclient.snap.local_character && clc.current_predtick > 0;
		});
	}
};

TEST_F(GameClientServerTest, JoinsAsItselfThenChangesNameTeamAndDies)
{
	ASSERT_TRUE(spawned());
	EXPECT_TRUE(server_logged("join player='0:predictor'", 0));
	const int cid = gameclient.snap.local_cid;
	ASSERT_EQ(cid, 0);
	EXPECT_STREQ(gameclient.clients[cid].name, "predictor");
	EXPECT_EQ(gameclient.snap.num_players, 1);

	/* the change info under a new name */
	str_copy(config.player_name, "renamed", sizeof(config.player_name));
	gameclient.send_info(false);
	EXPECT_TRUE(frames(3000, [&] { return str_comp(gameclient.clients[cid].name, "renamed") == 0; }));

	/* the kill command dies by its own hand */
	const size_t from = server.num_lines();
	console_execute_line("kill");
	EXPECT_TRUE(server_logged("kill killer='0:renamed' victim='0:renamed' weapon=-2", from));

	/* and the team command makes a spectator */
	console_execute_line("team -1");
	EXPECT_TRUE(frames(3000, [&] { return gameclient.snap.spectate && gameclient.clients[cid].team == -1; }));
	EXPECT_TRUE(server_logged("team_join player='0:renamed' team=-1", from));
}

/* Alone, every prediction of a tick equals the core the server's later
   snapshot reports for that tick. */
TEST_F(GameClientServerTest, PredictionEqualsTheServersCoreBitForBit)
{
	ASSERT_TRUE(spawned());
	/* the server's tuning, not the defaults */
	EXPECT_EQ(gameclient.tuning.gravity.get(), 60);
	EXPECT_EQ(gameclient.tuning.ground_jump_impulse.get(), 1500);

	PREDICTION_LOG log;
	play(&log);
	log.compare("alone");

	EXPECT_TRUE(log.hooked);
	EXPECT_GT(log.server_core.size(), 100u);
	EXPECT_GT(log.compared, 100);
	EXPECT_EQ(log.differing, 0);
	EXPECT_EQ(log.largest, 0);
}

/* With a bot pushing and running into the local mox the others are
   predicted without their input: what that costs is measured and
   reported, and stays within the reach of a few ticks' movement. */
TEST_F(GameClientServerTest, PredictionBesideAnotherPlayerIsMeasured)
{
	ASSERT_TRUE(spawned());
	BOT bot("pusher");
	ASSERT_TRUE(bot.open());
	ASSERT_TRUE(bot.connect(server.address()));
	ASSERT_TRUE(frames(5000, [&] { return bot.local_id() >= 0 && bot.character(bot.local_id()); }, [&] { bot.update(); }));

	PREDICTION_LOG log;
	play(&log, [&] {
		bot.update();
		/* run at the local mox, jump now and then */
		const NETOBJ_CHARACTER *self = bot.character(bot.local_id());
		const NETOBJ_CHARACTER *target = bot.character(0);
		if(self && target)
			bot.walk(target->x > self->x ? 1 : -1);
		bot.jump((bot.snapshot_tick() / 25) % 3 == 0);
	});
	log.compare("beside a bot");

	EXPECT_GT(log.compared, 100);
	EXPECT_LT(log.largest_position, 200);
}

/* The engine test server playing a server that sends what a correct one
   never would; the game client reads what is valid and drops the rest. */
class GameClientHostileServerTest : public GameClientServerTest
{
protected:
	bool HostileServer() const override { return true; }
};

TEST_F(GameClientHostileServerTest, OutOfRangeItemsAndMessagesAreDropped)
{
	ASSERT_TRUE(start_testserver(server, {"tg_hostile 1", "sv_map dm1"}));
	connect();
	const TUNING_PARAMS standard;
	ASSERT_TRUE(frames(8000, [] { return gameclient.snap.local_character != nullptr; }));
	frames(300, [] { return false; });

	const GAMECLIENT::SNAPSTATE &snap = gameclient.snap;
	const int cid = snap.local_cid;
	ASSERT_TRUE(client_id_valid(cid));
	EXPECT_STREQ(gameclient.clients[cid].name, "evil  name");
	EXPECT_STREQ(gameclient.clients[cid].skin_name, "default");
	EXPECT_EQ(snap.team_size[0], 1);
	EXPECT_EQ(snap.team_size[1], 0);
	EXPECT_EQ(snap.player_infos[12], nullptr);
	EXPECT_EQ(gameclient.clients[12].team, 0);
	EXPECT_EQ(snap.num_players, 1);
	EXPECT_EQ(snap.gameobj, nullptr);
	EXPECT_EQ(snap.flags[1], nullptr);
	EXPECT_FALSE(snap.characters[5].active);
	/* 5000 ticks behind: caught up by 50 and taken at the snapshot's tick */
	EXPECT_EQ(snap.local_character->tick, client_tick());
	EXPECT_EQ(gameclient.effects->calls[EFFECTS::EFFECT_PLAYERDEATH], 0);
	EXPECT_EQ(gameclient.sounds->num_played, 0);
	EXPECT_EQ(mem_comp(&gameclient.tuning, &standard, sizeof(standard)), 0);
	for(const GAMECLIENT::CLIENT_DATA &client : gameclient.clients)
		EXPECT_EQ(client.emoticon_start, -1);

	EXPECT_TRUE(client_test_logged("dropped weird message 'sv_emoticon' (10), failed on 'cid'"));
	EXPECT_TRUE(client_test_logged("dropped weird message 'sv_soundglobal' (5), failed on 'soundid'"));
	EXPECT_TRUE(client_test_logged("failed on '(type out of range)'"));
	EXPECT_TRUE(client_test_logged("invalid snapshot item(s)"));
}
