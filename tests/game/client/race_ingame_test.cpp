/* A race as a player runs it: the real client in a window under Xvfb with
 * cl_auto_record 1 on a real race server, "d" held through xdotool across a
 * generated strip from its start line to its finish line. The run is
 * recorded from the start tile, the finish takes the time from the server's
 * line, and the run is kept as the map's best demo in the save directory;
 * a slower second run, after the bound kill, leaves that best alone. On the
 * project's race map the keys are pressed by the race tests' pilot, which
 * sees the mox through a spectating bot. */
#include "generated_map.h"
#include "ingame_client.h"

#include <engine/client/client_test_env.h>
#include <game/collision.h>
#include <game/mapitems.h>
#include <support/bot.h>
#include <support/race1.h>
#include <support/serverproc.h>
#include <support/xvfb.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <string>
#include <vector>

namespace {

/* the spawn left of the start line, the finish line eleven tiles on */
const char *STRIP[] = {
	"##############################",
	"#......s..........f..........#",
	"#......s..........f..........#",
	"#..S...s..........f..........#",
	"##############################",
};

std::vector<std::string> demos_in(const std::string &dir)
{
	std::vector<std::string> names;
	if(DIR *d = opendir(dir.c_str()))
	{
		while(dirent *e = readdir(d))
			if(e->d_name[0] != '.')
				names.push_back(e->d_name);
		closedir(d);
	}
	return names;
}

/* The save directory's demos after a kept run: one best-run demo of the
   map of at least min_size bytes and no running recording; its name */
std::string expect_one_best(const std::string &demos, const std::string &map, size_t min_size)
{
	std::string kept;
	int bests = 0;
	for(const std::string &name : demos_in(demos))
	{
		EXPECT_EQ(name.find(map + "_tmp"), std::string::npos) << name;
		if(name.rfind(map + "_best_", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".demo") == 0)
		{
			bests++;
			kept = name;
			EXPECT_GE(read_whole_file((demos + "/" + name).c_str()).size(), min_size) << name;
		}
	}
	EXPECT_EQ(bests, 1) << "in " << demos;
	return kept;
}

/* The pilot's input as keys held in the client's window: a and d for the
   direction, space for the jump; xdotool runs only when a key changes */
class KEY_HANDS
{
public:
	NETOBJ_PLAYER_INPUT held = {};

	bool press(const NETOBJ_PLAYER_INPUT &want)
	{
		std::string words;
		if(want.direction != held.direction)
		{
			if(held.direction)
				words += held.direction < 0 ? " keyup a" : " keyup d";
			if(want.direction)
				words += want.direction < 0 ? " keydown a" : " keydown d";
		}
		if((want.jump != 0) != (held.jump != 0))
			words += want.jump ? " keydown space" : " keyup space";
		held.direction = want.direction;
		held.jump = want.jump;
		return words.empty() || xdo(words);
	}

	void release() { press(NETOBJ_PLAYER_INPUT{}); }
};

} // namespace

TEST(RaceInGame, ARunOnTheRaceMapIsKeptAsTheBestDemo)
{
	REQUIRE_XVFB();
	REQUIRE_XDOTOOL();
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(280);

	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), race1_lines()));
	/* a spectator looks where the mox is, so the server sends it */
	BOT watcher("watcher");
	ASSERT_TRUE(watcher.open());
	ASSERT_TRUE(watcher.connect(server.address()));
	ASSERT_TRUE(watcher.run_until([&] { return watcher.local_id() >= 0; }, 10000));
	watcher.set_team(TEAM_SPECTATORS);
	ASSERT_TRUE(watcher.load_collision());

	SERVER_PROCESS client;
	ASSERT_TRUE(client.write_file(".pellumbra/settings.cfg", "cl_auto_record 1\n"));
	ASSERT_TRUE(start_ingame_client(client, server.port()));
	int local = -1;
	watcher.aim(3 * 32, 25 * 32);
	ASSERT_TRUE(watcher.run_until([&] {
		for(int cid = 0; cid < PROTOCOL_MAX_CLIENTS && local < 0; cid++)
			if(watcher.client_name(cid) == "local" && watcher.character(cid))
				local = cid;
		return local >= 0;
	}, 60000)) << "the client's mox never showed";
	ASSERT_GE(client.wait_line("bound f4 (285)", 20000), 0);
	xdo("mousemove 400 300");
	watcher.run_for(1500);

	/* The pilot decides on the mox as it will stand when the keys take
	   effect: the newest snapshot run forward by the keys' way through
	   the window system, the client and the network */
	const int LEAD_TICKS = 3;
	RACE_PILOT pilot;
	race1_route(&pilot, 0);
	KEY_HANDS hands;
	WORLD_CORE world;
	int seen_tick = -1;
	int64_t end = time_get() + time_freq() * 150;
	CHARACTER_CORE core = {};
	/* the last step's walk held on past its end, which the pilot sees
	   ahead of the mox, until the finish */
	while(time_get() < end && client.count_lines("[race]: best run ") == 0)
	{
		watcher.update();
		int tick = watcher.snapshot_tick();
		if(tick == seen_tick || !watcher.predict(local, &core))
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
			continue;
		}
		watcher.aim((int)core.pos.x, (int)core.pos.y);
		core.world = &world;
		for(int t = 0; t < LEAD_TICKS; t++)
		{
			core.input.direction = hands.held.direction;
			core.input.jump = hands.held.jump;
			core.tick(true);
			if(col_get_index((int)core.pos.x, (int)core.pos.y) == TILE_JUMPER)
				core.vel.y -= RACE1_JUMPER_ADD;
			core.move();
			core.quantize();
		}
		/* one decision a tick, a missed snapshot's too */
		NETOBJ_PLAYER_INPUT want = hands.held;
		for(int t = seen_tick < 0 ? tick : std::max(seen_tick + 1, tick - 4); t <= tick && !pilot.done(); t++)
			want = pilot.decide(core);
		seen_tick = tick;
		ASSERT_TRUE(hands.press(want));
	}
	hands.release();
	ASSERT_GE(client.wait_line("[race]: best run ", 10000), 0)
		<< "no best run kept; the pilot at step " << pilot.step << " of " << pilot.route.size() << " at "
		<< core.pos.x << "," << core.pos.y << " after " << pilot.failed_hops << " failed hops";
	EXPECT_GE(server.wait_line("local finished in: ", 5000), 0) << "the server timed no run";

	expect_one_best(std::string(client.dir()) + "/.pellumbra/demos", "race1", 1000);

	client.stop();
	EXPECT_FALSE(client.sanitizer_report());
	server.stop();
}

TEST(RaceInGame, ARunFromStartToFinishIsKeptAsTheBestDemo)
{
	REQUIRE_XVFB();
	REQUIRE_XDOTOOL();
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(240);

	std::vector<unsigned char> map_bytes = generated_map(savedir, "strip", STRIP);
	ASSERT_FALSE(map_bytes.empty());
	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/strip.map", map_bytes.data(), (int)map_bytes.size()));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map strip", "sv_gametype race"}));

	SERVER_PROCESS client;
	ASSERT_TRUE(client.write_file(".pellumbra/settings.cfg", "cl_auto_record 1\nbind k kill\n"));
	ASSERT_TRUE(start_ingame_client(client, server.port()));
	ASSERT_GE(server.wait_line("join player='0:local'", 60000), 0) << "the client never joined";
	/* standing on the floor left of the start line */
	ASSERT_GE(client.wait_line("bound f4 (285)", 20000), 0);
	xdo("mousemove 400 300");
	std::this_thread::sleep_for(std::chrono::milliseconds(2000));

	ASSERT_TRUE(xdo("keydown d"));
	int best = client.wait_line("[race]: best run ", 30000);
	ASSERT_TRUE(xdo("keyup d"));
	ASSERT_GE(best, 0) << "no best run kept";
	EXPECT_GE(server.wait_line("local finished in: ", 5000), 0) << "the server timed no run";

	/* one demo of the map's best run in the save directory, the running
	   recording gone */
	const std::string demos = std::string(client.dir()) + "/.pellumbra/demos";
	std::string kept = expect_one_best(demos, "strip", 100);

	/* k kills; from the spawn again, past the start line and a rest before
	   the finish, so slower */
	ASSERT_TRUE(xdo("keydown k"));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	ASSERT_TRUE(xdo("keyup k"));
	ASSERT_GE(server.wait_line("kill killer='0:local' victim='0:local'", 10000), 0) << "no kill";
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	ASSERT_TRUE(xdo("keydown d"));
	std::this_thread::sleep_for(std::chrono::milliseconds(700));
	ASSERT_TRUE(xdo("keyup d"));
	std::this_thread::sleep_for(std::chrono::milliseconds(2000));
	ASSERT_TRUE(xdo("keydown d"));
	bool finished = false;
	for(int waited = 0; waited < 30000 && !finished; waited += 100)
	{
		finished = server.count_lines("local finished in: ") >= 2;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(xdo("keyup d"));
	ASSERT_TRUE(finished) << "the second run was not timed";
	std::this_thread::sleep_for(std::chrono::milliseconds(2000));
	EXPECT_EQ(client.count_lines("[race]: best run "), 1) << "the slower run replaced the best";
	std::vector<std::string> names = demos_in(demos);
	EXPECT_NE(std::find(names.begin(), names.end(), kept), names.end()) << kept << " is gone";
	EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string &n) { return n.rfind("strip_best_", 0) == 0; }), 1);

	client.stop();
	EXPECT_FALSE(client.sanitizer_report());
	server.stop();
}
