/* The real client against the real server: the built `pellumbra` in a
 * window under Xvfb joins a `pellumbra-server` on a small generated map
 * where a bot (the test client) already plays. The screen is read from
 * Xvfb's framebuffer, kept as a picture in the test's save directory, and
 * measured: the local mox (custom magenta) and the bot (the default skin's
 * orange) where the snapshots put them relative to each other, the map's
 * tiles under the view those positions give, and the bot's grenade in
 * flight. */
#include "generated_map.h"
#include "ingame_client.h"
#include "picture.h"

#include <game/client/render.h>
#include <support/bot.h>
#include <support/serverproc.h>

#include <cstdio>
#include <utility>
#include <string>
#include <vector>

namespace {

/* On an 800 by 600 window the HUD's rows of health, armor and ammo (its
   orange bullets) end above y 90 and the chat's band (its yellow server
   lines) starts at 400: the moxes are looked for between the two. */
const int HUD_ROWS_BOTTOM = 90;
const int CHAT_BAND_TOP = 400;

/* the centre of the pixels below the top rows that pass the test, and
   their number */
template<typename TEST>
vec2 centroid(const PICTURE &pic, int w, int h, TEST test, int *count, int top = HUD_ROWS_BOTTOM)
{
	double sx = 0, sy = 0;
	*count = 0;
	for(int y = top; y < h; y++)
		for(int x = 0; x < w; x++)
			if(test(pic.at(x, y)))
			{
				sx += x;
				sy += y;
				(*count)++;
			}
	return *count ? vec2((float)(sx / *count), (float)(sy / *count)) : vec2(0, 0);
}

/* the players' platforms high up, where the generated hills never reach */
const char *ARENA[] = {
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
	"#......................#",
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
} // namespace

TEST(InGame, BothMoxesAndTheTilesWhereTheSnapshotsPutThem)
{
	REQUIRE_XVFB();
	std::string savedir = client_test_setup(client_test_name().c_str());
	alarm(170);

	/* the arena through the project's map generator */
	std::vector<unsigned char> map_bytes = generated_map(savedir, "arena", ARENA);
	ASSERT_FALSE(map_bytes.empty());

	SERVER_PROCESS server;
	ASSERT_TRUE(server.write_file("maps/arena.map", map_bytes.data(), (int)map_bytes.size()));
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map arena"}));

	BOT bot("bot");
	ASSERT_TRUE(bot.open());
	ASSERT_TRUE(bot.connect(server.address()));
	ASSERT_TRUE(bot.run_until([&] { return bot.local_id() >= 0 && bot.character(bot.local_id()); }, 10000));
	ASSERT_TRUE(bot.load_collision());

	SERVER_PROCESS client;
	ASSERT_TRUE(start_ingame_client(client, server.port()));

	/* both in the game and standing still, as of the snapshot's tick */
	int other = -1;
	CHARACTER_CORE me, it;
	auto settled = [&] {
		for(int cid = 0; cid < PROTOCOL_MAX_CLIENTS; cid++)
			if(cid != bot.local_id() && bot.character(cid))
				other = cid;
		return other >= 0 && bot.predict(other, &me) && bot.predict(bot.local_id(), &it) && me.vel == vec2(0, 0) &&
		       it.vel == vec2(0, 0);
	};
	ASSERT_TRUE(bot.run_until(settled, 30000)) << "the client never entered the game";
	bot.run_for(1500);
	ASSERT_TRUE(settled());

	/* a slow build may still be drawing its first frames, or be caught
	   halfway through copying one to the screen: look again for a while */
	PICTURE pic;
	int n_local = 0, n_bot = 0;
	vec2 s_local, s_bot;
	for(int look = 0; look < 20; look++)
	{
		ASSERT_TRUE(picture_read_xwd(XVFB::screen_file(), &pic));
		ASSERT_GE(pic.img.width, 800);
		s_local = centroid(pic, 800, CHAT_BAND_TOP, magenta, &n_local);
		s_bot = centroid(pic, 800, CHAT_BAND_TOP, orange, &n_bot);
		if(n_local > 400 && n_bot > 400)
			break;
		bot.run_for(250);
	}
	ASSERT_TRUE(settled());
	std::string shot = savedir + "/ingame.png";
	image_png_write(shot.c_str(), pic.img.width, pic.img.height, pic.img.data);
	ASSERT_GT(n_local, 400) << "the local mox in its colour, see " << shot;
	ASSERT_GT(n_bot, 400) << "the bot in the default skin, see " << shot;

	/* the view: 800 pixels show calc_screen_params' width */
	float view_w, view_h;
	calc_screen_params(1150000, 1500, 1050, 800 / 600.0f, &view_w, &view_h);
	float scale = 800 / view_w;
	vec2 w_local = me.pos, w_bot = it.pos;
	vec2 expected = (w_bot - w_local) * scale, seen = s_bot - s_local;
	EXPECT_NEAR(seen.x, expected.x, 6) << "see " << shot;
	EXPECT_NEAR(seen.y, expected.y, 6) << "see " << shot;

	/* where the view lies, from the local mox; then the solid tiles in view
	   are earthen and the air above them sky */
	vec2 origin = w_local - s_local / scale;
	int earthen = 0, solid = 0, sky = 0, air = 0;
	for(int ty = 0; ty < 26; ty++)
		for(int tx = 0; tx < 24; tx++)
		{
			int x0 = (int)((tx * 32 + 6 - origin.x) * scale), y0 = (int)((ty * 32 + 6 - origin.y) * scale);
			int x1 = (int)((tx * 32 + 26 - origin.x) * scale), y1 = (int)((ty * 32 + 26 - origin.y) * scale);
			if(x0 < 0 || y0 < 0 || x1 > 800 || y1 > 600)
				continue;
			vec3 m = picture_mean(pic, x0, y0, x1, y1);
			if(ARENA[ty][tx] == '#')
			{
				solid++;
				earthen += m.x > m.z + 20;
			}
			else if(ty >= 1 && ty <= 4)
			{
				air++;
				sky += m.z > m.x + 30;
			}
		}
	EXPECT_GT(solid, 20);
	EXPECT_GT(air, 20);
	EXPECT_GE(earthen, solid * 9 / 10) << "see " << shot;
	EXPECT_GE(sky, air * 9 / 10) << "see " << shot;

	/* the bot caught a grenade launcher on its way down: a grenade fired
	   across the arena shows to its right while it flies */
	bot.want_weapon(WEAPON_GRENADE);
	bot.aim(100, -70);
	ASSERT_TRUE(bot.run_until([&] { return bot.character(bot.local_id())->weapon == WEAPON_GRENADE; }, 5000));
	bot.run_for(300);
	PICTURE aimed;
	ASSERT_TRUE(picture_read_xwd(XVFB::screen_file(), &aimed));
	bot.click_fire();
	ASSERT_TRUE(bot.run_until([&] { return !bot.items(NETOBJTYPE_PROJECTILE).empty(); }, 5000));
	EXPECT_EQ(((const NETOBJ_PROJECTILE *)bot.items(NETOBJTYPE_PROJECTILE)[0].second)->type, WEAPON_GRENADE);
	bot.run_for(200);
	PICTURE flight;
	ASSERT_TRUE(picture_read_xwd(XVFB::screen_file(), &flight));
	bool flying = !bot.items(NETOBJTYPE_PROJECTILE).empty();
	int explosions = bot.count_items_seen(NETOBJTYPE_EXPLOSION);

	/* then its explosion: the screen watched for up to six seconds at once (the
	   flash lasts 0.4 s), the frame with the most fire kept; fire, not
	   smoke or trail: bright red over little blue, away from the moxes,
	   where nothing else is fire-coloured */
	auto fire_in = [&](const PICTURE &frame) {
		int n = 0;
		for(int y = 0; y < 600; y++)
			for(int x = 0; x < 800; x++)
			{
				vec2 p((float)x, (float)y);
				if(distance(p, s_bot) < 60 || distance(p, s_local) < 60)
					continue;
				const unsigned char *a = aimed.at(x, y), *b = frame.at(x, y);
				n += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) > 60 && b[0] > 200 && b[0] > b[2] + 100;
			}
		return n;
	};
	PICTURE boom;
	int fire = -1;
	/* the sanitizer build on a loaded machine draws the flash late */
	int64_t watch_end = time_get() + 6 * time_freq();
	while(time_get() < watch_end && fire < 200)
	{
		bot.run_for(15);
		PICTURE frame;
		ASSERT_TRUE(picture_read_xwd(XVFB::screen_file(), &frame));
		int n = fire_in(frame);
		if(n > fire)
		{
			fire = n;
			std::swap(boom.img, frame.img);
		}
	}

	std::string flight_shot = savedir + "/grenade.png", boom_shot = savedir + "/explosion.png";
	image_png_write(flight_shot.c_str(), flight.img.width, flight.img.height, flight.img.data);
	image_png_write(boom_shot.c_str(), boom.img.width, boom.img.height, boom.img.data);
	EXPECT_TRUE(flying) << "the grenade exploded too soon";
	int bx = (int)s_bot.x, by = (int)s_bot.y;
	int changed = 0;
	for(int y = by - 120; y < by + 10; y++)
		for(int x = bx + 45; x < bx + 260; x++)
		{
			const unsigned char *a = aimed.at(x, y), *b = flight.at(x, y);
			changed += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) > 60;
		}
	EXPECT_GT(changed, 40) << "the grenade right of the bot, see " << flight_shot;
	EXPECT_TRUE(bot.items(NETOBJTYPE_PROJECTILE).empty()) << "the grenade still flies";
	EXPECT_GT(bot.count_items_seen(NETOBJTYPE_EXPLOSION), explosions);
	/* a slow build that catches only the flash's last frames still shows some */
	EXPECT_GT(fire, 20) << "the explosion, see " << boom_shot;

	client.stop();
	bot.disconnect();
	server.stop();
}
