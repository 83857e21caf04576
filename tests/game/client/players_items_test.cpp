/* Characters and items drawn from hand-made snapshot objects, without a
 * server: the mox where its object puts it, the weapon on the side it aims
 * to, the hook's chain out to the hook, the chat bubble, and the pickups,
 * flags, lasers and projectiles, read back from a window under Xvfb. */
#include "game_content.h"
#include "picture.h"

#include <engine/map.h>
#include <game/client/components/items.h>
#include <game/client/components/players.h>
#include <game/client/components/skins.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/testmap.h>

#include <string>
#include <vector>

TEST(PlayerParts, LaserAgeAndChainLength)
{
	struct
	{
		float ticks, delay, age;
	} ages[] = {{0, 150, 0}, {3.75f, 150, 0.5f}, {11.25f, 150, 1}, {-5, 150, 0}, {1, 0, 1}, {1, -20, 1}};
	for(const auto &c : ages)
		EXPECT_FLOAT_EQ(ITEMS::laser_age(c.ticks, c.delay), c.age) << c.ticks << " ticks, delay " << c.delay;
	EXPECT_EQ(PLAYERS::chain_links(24), 0);
	EXPECT_EQ(PLAYERS::chain_links(100), 4);
	EXPECT_EQ(PLAYERS::chain_links(1e9f), (int)PLAYERS::MAX_HOOK_CHAIN_LINKS);
}

namespace {

const int BG[3] = {50, 60, 90};

NETOBJ_CHARACTER character(int x, int y, int weapon, float angle)
{
	NETOBJ_CHARACTER c = {};
	c.x = x;
	c.y = y;
	c.angle = (int)(angle * 256);
	c.direction = 0;
	c.hooked_player = -1;
	c.health = 10;
	c.weapon = weapon;
	c.attacktick = 0;
	c.player_state = PLAYERSTATE_PLAYING;
	return c;
}

class PlayersItems : public WINDOW_TEST
{
protected:
	void SetUp() override
	{
		WINDOW_TEST::SetUp();
		if(!ready())
			return;
		load_game_content();

		/* a floor at y 320 for the characters to stand on */
		std::vector<std::string> rows(14, std::string(26, '.'));
		rows[10] = std::string(26, '#');
		std::string path = savedir + "/floor.map";
		ASSERT_TRUE(test_map_write(path.c_str(), rows));
		DATAFILE_t *df = map_open(path.c_str());
		ASSERT_TRUE(df);
		map_set(df);
		layers_init();
		col_init();

		for(int cid : {0, 1})
		{
			MOX_RENDER_INFO &info = gameclient.clients[cid].render_info;
			info.texture = gameclient.skins->get(gameclient.skins->find("default"))->org_texture;
			info.color_body = info.color_feet = vec4(1, 1, 1, 1);
		}
		gfx_mapscreen(0, 0, 800, 600);
		gfx_clear(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f);
		gfx_blend_normal();
	}
	bool background(const PICTURE &pic, int x, int y) { return near_color(pic.at(x, y), BG[0], BG[1], BG[2], 3); }
	int drawn(const PICTURE &pic, int x0, int y0, int x1, int y1)
	{
		return pic.count(x0, y0, x1, y1, [](const unsigned char *p) { return !near_color(p, BG[0], BG[1], BG[2], 3); });
	}

	PLAYERS players;
	ITEMS items;
};

} // namespace

TEST_F(PlayersItems, CharactersCarryTheirWeaponHookAndBubble)
{
	NETOBJ_PLAYER_INFO info = {};
	/* aiming right with the gun */
	NETOBJ_CHARACTER gunner = character(200, 300, WEAPON_GUN, 0);
	info.cid = 0;
	players.render_player(&gunner, &gunner, &info);
	/* aiming left with the shotgun, hooked to a point up right, chatting */
	NETOBJ_CHARACTER hooker = character(500, 300, WEAPON_SHOTGUN, (float)M_PI);
	hooker.hook_state = HOOK_STATE_GRABBED;
	hooker.hook_x = 700;
	hooker.hook_y = 100;
	hooker.player_state = PLAYERSTATE_CHATTING;
	info.cid = 1;
	players.render_player(&hooker, &hooker, &info);
	/* a client id beyond the records draws nothing */
	NETOBJ_CHARACTER stray = character(650, 450, WEAPON_GUN, 0);
	info.cid = 16;
	players.render_player(&stray, &stray, &info);
	PICTURE pic = take_picture("players");
	ASSERT_TRUE(pic.valid());

	/* the body where the object is, the gun out to its right only */
	EXPECT_EQ(drawn(pic, 190, 285, 210, 300), 300) << "the gunner's body";
	EXPECT_GT(drawn(pic, 236, 290, 266, 310), 60) << "the gun to the right";
	EXPECT_LT(drawn(pic, 134, 290, 164, 310), drawn(pic, 236, 290, 266, 310) / 4) << "nothing like it to the left";
	EXPECT_EQ(drawn(pic, 490, 285, 510, 300), 300) << "the hooker's body";
	EXPECT_GT(drawn(pic, 434, 290, 464, 310), 60) << "the shotgun to the left";

	/* the chain along the line to the hook, the head at its end, nothing beyond */
	for(float f : {0.3f, 0.5f, 0.7f, 0.95f})
	{
		int x = (int)(500 + (700 - 500) * f), y = (int)(300 + (100 - 300) * f);
		EXPECT_GT(drawn(pic, x - 4, y - 4, x + 4, y + 4), 8) << "chain at " << f;
	}
	EXPECT_EQ(drawn(pic, 720, 40, 790, 90), 0) << "past the hook";
	EXPECT_GT(drawn(pic, 500 + 24 - 20, 300 - 40 - 20, 500 + 24 + 20, 300 - 40 + 20), 100) << "the chat bubble";
	EXPECT_EQ(drawn(pic, 600, 400, 700, 500), 0) << "the stray id";
}

TEST_F(PlayersItems, ItemsDrawWherePickupsFlagsLasersAndShotsAre)
{
	NETOBJ_PICKUP health = {100, 100, PICKUP_HEALTH, 0};
	items.render_pickup(&health, &health);
	NETOBJ_PICKUP bad = {300, 100, 7, 0};
	items.render_pickup(&bad, &bad);
	NETOBJ_PICKUP rifle = {500, 100, PICKUP_WEAPON, WEAPON_RIFLE};
	items.render_pickup(&rifle, &rifle);
	NETOBJ_FLAG flag = {700, 300, TEAM_BLUE, FLAG_ATSTAND};
	items.render_flag(&flag, &flag);
	NETOBJ_LASER laser = {400, 500, 50, 500, 0};
	items.render_laser(&laser);
	NETOBJ_PROJECTILE shot = {600, 450, 100, 0, WEAPON_GUN, 0};
	items.render_projectile(&shot, 3);
	PICTURE pic = take_picture("items");
	ASSERT_TRUE(pic.valid());

	vec3 heart = picture_mean(pic, 90, 90, 110, 110);
	EXPECT_GT(heart.x, heart.z + 60) << "a red heart";
	EXPECT_EQ(drawn(pic, 260, 60, 340, 140), 0) << "a pickup type outside the table";
	EXPECT_GT(drawn(pic, 460, 85, 540, 115), 300) << "the rifle";
	vec3 cloth = picture_mean(pic, 700, 300 - 50, 715, 300 - 20);
	EXPECT_GT(cloth.z, cloth.x + 40) << "a blue flag above its stand";
	EXPECT_TRUE(pixel_is(pic, 200, 500, 128, 128, 255, 10)) << "the laser's inner beam";
	EXPECT_FALSE(background(pic, 200, 505)) << "its outer beam";
	EXPECT_TRUE(background(pic, 200, 510));
	EXPECT_GT(drawn(pic, 590, 440, 610, 460), 40) << "the shot at its start";
}

TEST_F(PlayersItems, NinjaSkinAndEmoticonTiming)
{
	/* client tick 0 offline: an emoticon from tick -5 is up, one from -100 is over */
	NETOBJ_PLAYER_INFO info = {};
	NETOBJ_CHARACTER ninja = character(150, 300, WEAPON_NINJA, 0);
	info.cid = 0;
	gameclient.clients[0].emoticon = 2;
	gameclient.clients[0].emoticon_start = -5;
	players.render_player(&ninja, &ninja, &info);
	NETOBJ_CHARACTER late = character(450, 300, WEAPON_GUN, 0);
	info.cid = 1;
	gameclient.clients[1].emoticon = 2;
	gameclient.clients[1].emoticon_start = -100;
	players.render_player(&late, &late, &info);

	/* without a ninja skin the ninja keeps its own */
	std::string data_dir = engine_datadir();
	engine_set_datadir((savedir + "/no_ninja").c_str());
	ASSERT_EQ(fs_makedir((savedir + "/no_ninja").c_str()), 0);
	ASSERT_EQ(fs_makedir((savedir + "/no_ninja/skins").c_str()), 0);
	std::vector<unsigned char> skin = read_whole_file((data_dir + "/skins/default.png").c_str());
	test_file_write((savedir + "/no_ninja/skins/default.png").c_str(), skin);
	gameclient.skins->init();
	engine_set_datadir(data_dir.c_str());
	ASSERT_EQ(gameclient.skins->find("x_ninja"), -1);
	NETOBJ_CHARACTER plain = character(650, 300, WEAPON_NINJA, 0);
	info.cid = 2;
	gameclient.clients[2].render_info = gameclient.clients[0].render_info;
	gameclient.clients[2].emoticon_start = -1;
	players.render_player(&plain, &plain, &info);
	PICTURE pic = take_picture("ninja_emoticons");
	ASSERT_TRUE(pic.valid());

	vec3 dark = picture_mean(pic, 140, 290, 160, 300), own = picture_mean(pic, 640, 290, 660, 300);
	EXPECT_LT(dark.x, 120) << "the ninja skin's dark body";
	EXPECT_GT(own.x, own.z + 60) << "the own orange body";
	EXPECT_GT(drawn(pic, 150 - 24, 300 - 55 - 24, 150 + 24, 300 - 55 + 24), 600) << "the emoticon over the ninja";
	EXPECT_EQ(drawn(pic, 450 - 24, 300 - 80, 450 + 24, 300 - 60), 0) << "the emoticon two seconds on";
}
