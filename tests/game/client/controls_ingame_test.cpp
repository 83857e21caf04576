/* The real client steered as a player steers it: keys and mouse through
 * xdotool on the client's window under Xvfb, against the real server,
 * while a bot (the test client) watches the snapshots and sees the local
 * mox walk, jump, hook, switch weapon and fire, and receives its emoticon.
 * The client mixes its sound into SDL's "disk" driver: the shots and the
 * explosion are in the stream, and no sample is clipped to -32768. */
#include "generated_map.h"

#include <engine/client/client_test_env.h>
#include <engine/engine_test_util.h>
#include <support/bot.h>
#include <support/serverproc.h>
#include <support/xvfb.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/* both spawns over a grenade launcher, on platforms over a deep room */
const char *FIELD[] = {
	"########################",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#....S.........S.......#",
	"#....L.........L.......#",
	"#....######....####....#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"########################",
};

std::vector<short> read_samples(const std::string &path, size_t from_byte)
{
	std::vector<unsigned char> bytes = read_whole_file(path.c_str());
	std::vector<short> samples;
	for(size_t i = from_byte & ~(size_t)1; i + 1 < bytes.size(); i += 2)
		samples.push_back((short)(bytes[i] | bytes[i + 1] << 8));
	return samples;
}

int count_loud(const std::vector<short> &samples)
{
	int n = 0;
	for(short s : samples)
		n += s > 200 || s < -200;
	return n;
}

} // namespace

TEST(ControlsInGame, BoundKeysAndTheMouseSteerTheMoxOnTheServer)
{
	REQUIRE_XVFB();
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(240);

	std::vector<unsigned char> map_bytes = generated_map(savedir, "field", FIELD);
	ASSERT_FALSE(map_bytes.empty());

	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/field.map", map_bytes.data(), (int)map_bytes.size()));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map field", "sv_spamprotection 0"}));

	BOT bot("watcher");
	ASSERT_TRUE(bot.open());
	ASSERT_TRUE(bot.connect(server.address()));
	ASSERT_TRUE(bot.run_until([&] { return bot.local_id() >= 0 && bot.character(bot.local_id()); }, 10000));

	const std::string stream = savedir + "/mix.raw";
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", stream.c_str(), 1);
	setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
	SERVER_PROCESS client;
	ASSERT_TRUE(client.start((std::string(PELLUMBRA_BINARY_DIR) + "/pellumbra").c_str(),
		{"gfx_screen_width 640", "gfx_screen_height 480", "gfx_fullscreen 0", "gfx_vsync 0", "snd_enable 1",
			"snd_rate 48000", "player_name local", "connect 127.0.0.1:" + std::to_string(server.port())},
		0, false));
	unsetenv("SDL_AUDIODRIVER");
	unsetenv("SDL_DISKAUDIOFILE");

	/* the local mox standing on the floor with its grenade launcher */
	int local = -1;
	auto me = [&]() -> const NETOBJ_CHARACTER * { return local >= 0 ? bot.character(local) : nullptr; };
	auto settled = [&] {
		for(int cid = 0; cid < PROTOCOL_MAX_CLIENTS; cid++)
			if(cid != bot.local_id() && bot.character(cid))
				local = cid;
		return me() && me()->vel_x == 0 && me()->vel_y == 0;
	};
	ASSERT_TRUE(bot.run_until(settled, 30000)) << "the client never entered the game";
	ASSERT_GE(client.wait_line("bound f4 (285) = vote no", 1000), 0) << "the defaults were not logged";
	bot.run_for(500);

	/* the pointer into the window: the keyboard follows it */
	ASSERT_TRUE(xdo("mousemove 320 240"));
	EXPECT_TRUE(bot.run_until([&] { return me()->player_state == PLAYERSTATE_PLAYING; }, 5000));

	/* a held walks left, d held walks right: first towards the far side
	   of the field, then back. The server sends a walking mox's core only
	   when the clients' extrapolation of it goes wrong, so the place is the
	   item run forward to the snapshot's tick, as a client sees it */
	ASSERT_TRUE(bot.load_collision());
	auto now = [&] {
		CHARACTER_CORE core;
		if(!bot.predict(local, &core))
			core.read(me());
		return core;
	};
	auto x_now = [&] { return (int)now().pos.x; };
	const bool on_left = me()->x < 12 * 32;
	const char *keys[2] = {on_left ? "d" : "a", on_left ? "a" : "d"};
	for(int leg = 0; leg < 2; leg++)
	{
		const int dir = (leg == 0) == on_left ? 1 : -1;
		const int from = x_now();
		ASSERT_TRUE(xdo(std::string("keydown ") + keys[leg]));
		const int64_t pressed = time_get();
		EXPECT_TRUE(bot.run_until([&] { return (x_now() - from) * dir > 64 && me()->direction == dir; }, 10000))
			<< "no walk with " << keys[leg] << ": from " << from << " to " << x_now() << ", direction " << me()->direction;
		/* the walk follows the key at once (two seconds allow a slow frame), not after the server's
		   three-second renewal of the core */
		EXPECT_LT((time_get() - pressed) * 1000 / time_freq(), 2000) << "the walk came late";
		ASSERT_TRUE(xdo(std::string("keyup ") + keys[leg]));
		EXPECT_TRUE(bot.run_until([&] { return me()->direction == 0; }, 10000));
	}

	/* space jumps */
	bot.run_for(500);
	const float y0 = now().pos.y;
	ASSERT_TRUE(xdo("keydown space"));
	bot.run_for(300);
	ASSERT_TRUE(xdo("keyup space"));
	EXPECT_TRUE(bot.run_until([&] { return now().pos.y < y0 - 32; }, 10000)) << "no jump";
	EXPECT_TRUE(bot.run_until([&] { return now().vel.y == 0 && now().pos.y == y0; }, 4000));

	/* the right button hooks: up and to the right, into the ceiling */
	ASSERT_TRUE(xdo("mousemove_relative -- 120 -200"));
	bot.run_for(200);
	ASSERT_TRUE(xdo("mousedown 3"));
	EXPECT_TRUE(bot.run_until([&] { return now().hook_state == HOOK_STATE_FLYING || now().hook_state == HOOK_STATE_GRABBED; },
		10000))
		<< "no hook";
	ASSERT_TRUE(xdo("mouseup 3"));
	EXPECT_TRUE(bot.run_until([&] { return now().hook_state <= HOOK_STATE_IDLE && now().vel.y == 0; }, 5000));

	/* 4 takes the grenade launcher; the left button fires it */
	ASSERT_TRUE(xdo("keydown 4"));
	bot.run_for(300);
	ASSERT_TRUE(xdo("keyup 4"));
	EXPECT_TRUE(bot.run_until([&] { return me()->weapon == WEAPON_GRENADE; }, 10000)) << "no weapon switch";
	bot.run_for(800);
	const size_t quiet_from = read_whole_file(stream.c_str()).size();
	const int fired = me()->attacktick;
	const int explosions = bot.count_items_seen(NETOBJTYPE_EXPLOSION);
	ASSERT_TRUE(xdo("click 1"));
	EXPECT_TRUE(bot.run_until([&] { return me()->attacktick != fired; }, 10000)) << "no shot";
	EXPECT_TRUE(bot.run_until([&] { return bot.count_items_seen(NETOBJTYPE_EXPLOSION) > explosions; }, 10000))
		<< "the grenade never exploded";
	bot.run_for(600);

	/* the selector: shift held, the pointer down; it stays in the window,
	   where the keyboard follows it. On a loaded machine Xvfb may hand a
	   step to the client late, so the gesture is tried up to three times */
	const size_t emoticons = bot.emoticons.size();
	for(int attempt = 0; attempt < 3 && bot.emoticons.size() == emoticons; attempt++)
	{
		ASSERT_TRUE(xdo("mousemove 320 240"));
		bot.run_for(300);
		ASSERT_TRUE(xdo("keydown shift"));
		bot.run_for(600);
		ASSERT_TRUE(xdo("mousemove_relative -- 0 150"));
		bot.run_for(600);
		ASSERT_TRUE(xdo("keyup shift"));
		bot.run_until([&] { return bot.emoticons.size() > emoticons; }, 4000);
	}
	EXPECT_GT(bot.emoticons.size(), emoticons) << "no emoticon";
	if(bot.emoticons.size() > emoticons)
	{
		EXPECT_EQ(bot.emoticons.back().cid, local);
		EXPECT_EQ(bot.emoticons.back().emoticon, 3);
	}

	/* the shot and the explosion in the mixed stream, nothing clipped */
	std::vector<short> all = read_samples(stream, 0), after = read_samples(stream, quiet_from);
	EXPECT_GT(all.size(), 48000u) << "the stream is missing";
	EXPECT_GT(count_loud(after), 2000) << "the shot and the explosion are silent";
	int clipped = 0;
	for(short s : all)
		clipped += s == -32768;
	EXPECT_EQ(clipped, 0);

	client.stop();
	FILE *log = fopen((savedir + "/client.log").c_str(), "w");
	if(log)
	{
		for(const std::string &line : client.lines())
			fprintf(log, "%s\n", line.c_str());
		fclose(log);
	}
	bot.disconnect();
	server.stop();
	/* the window system's own leaks (D-Bus, GL drivers) end the client's
	   run under the leak check; errors of its own code do not */
	EXPECT_EQ(client.count_lines("runtime error"), 0);
	EXPECT_EQ(client.count_lines("ERROR: AddressSanitizer"), 0);
}
