/* The key commands, the input record's send decision, the mouse aim and
 * the camera, the key bindings with their settings lines, and the
 * emoticon selector's ring, on the game client's test map. */
#include "gameclient_fixture.h"

#include <engine/config.h>
#include <engine/engine_test_util.h>
#include <game/client/components/binds.h>
#include <game/client/components/camera.h>
#include <game/client/components/chat.h>
#include <game/client/components/controls.h>
#include <game/client/components/emoticon.h>
#include <game/client/components/menus.h>

#include <algorithm>
#include <string>

namespace {

CONTROLS &controls() { return *gameclient.controls; }
BINDS &binds() { return *gameclient.binds; }

class ControlsTest : public GameClientTest
{
protected:
	int data[10];

	void SetUp() override
	{
		GameClientTest::SetUp();
		controls().input_record = NETOBJ_PLAYER_INPUT();
		controls().left_held = controls().right_held = 0;
		controls().aim_offset = vec2(0, 0);
		gameclient.snap.spectate = false;
		gameclient.menus->menu_active = false;
		gameclient.chat->mode = CHAT::MODE_NONE;
		binds().set_defaults();
		send(); /* the state as last sent */
	}

	int send() { return controls().snapinput(data); }
	const NETOBJ_PLAYER_INPUT &sent() const { return *(const NETOBJ_PLAYER_INPUT *)data; }

	static void key(const char *name, bool press)
	{
		INPUT_EVENT e = {press ? INPFLAG_PRESS : INPFLAG_RELEASE, 0, BINDS::get_key_id(name)};
		ASSERT_NE(e.key, 0) << name;
		for(int i = 0; i < gameclient.input.num; i++)
			if(gameclient.input.components[i]->on_input(e))
				break;
	}
	static void tap(const char *name)
	{
		key(name, true);
		key(name, false);
	}
};

} // namespace

TEST_F(ControlsTest, BoundKeysChangeTheRecordAndEachChangeSendsIt)
{
	/* both movement keys: no direction; releasing one gives the other */
	key("a", true);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().direction, -1);
	key("d", true);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().direction, 0);
	key("a", false);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().direction, 1);
	key("d", false);
	key("space", true);
	key("mouse2", true);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().direction, 0);
	EXPECT_EQ(sent().jump, 1);
	EXPECT_EQ(sent().hook, 1);
	key("space", false);
	key("mouse2", false);
	ASSERT_EQ(send(), 40);

	/* a click between two sends: the counter moves by two and is sent */
	tap("mouse1");
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().fire, 2);
	key("mouse1", true);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().fire, 3);
	key("mouse1", true); /* a second press while held is no step */
	EXPECT_EQ(controls().input_record.fire, 3);
	key("mouse1", false);
	for(int i = 0; i < 30; i++)
		tap("mouse1");
	EXPECT_EQ(controls().input_record.fire, 0) << "the 64th step wraps";

	/* a weapon while its key is held; the release is a change too */
	key("3", true);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().wanted_weapon, 3);
	key("3", false);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().wanted_weapon, 0);
	key("4", true);
	tap("mousewheeldown");
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().next_weapon, 2);
	EXPECT_EQ(sent().wanted_weapon, 0);
	tap("mousewheelup");
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().prev_weapon, 2);

	/* the aim alone waits for the refresh; a zero aim goes as (0, 1) */
	controls().aim_offset = vec2(0, 0);
	send();
	controls().aim_offset = vec2(0.5f, -0.7f);
	EXPECT_EQ(send(), 0);
	EXPECT_EQ(controls().input_record.target_x, 0);
	EXPECT_EQ(controls().input_record.target_y, 1);
	thread_sleep(60);
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().target_y, 1);
	EXPECT_EQ(sent().player_state, PLAYERSTATE_PLAYING);

	/* opening a menu sends at once, standing still, aim and fire kept */
	controls().aim_offset = vec2(120, -40);
	key("d", true);
	key("space", true);
	ASSERT_EQ(send(), 40);
	const int fire = sent().fire;
	gameclient.menus->menu_active = true;
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().player_state, PLAYERSTATE_IN_MENU);
	EXPECT_EQ(sent().direction, 0);
	EXPECT_EQ(sent().jump, 0);
	EXPECT_EQ(sent().target_x, 120);
	EXPECT_EQ(sent().fire, fire);
	EXPECT_EQ(controls().right_held, 0);
	EXPECT_EQ(send(), 0);
	gameclient.menus->menu_active = false;
	ASSERT_EQ(send(), 40);
	EXPECT_EQ(sent().player_state, PLAYERSTATE_PLAYING);
}

/* The state says where the player is (chat over menu over play); outside
   play the unchanged record goes again once more than a second has passed,
   in play once more than 1/25 s has. */
TEST_F(ControlsTest, PlayerStateAndTheRefreshOfAnUnchangedRecord)
{
	struct CASE
	{
		bool chat, menu;
		int state;
		int64_t refresh;
	};
	const int64_t second = time_freq();
	const CASE cases[] = {
		{true, false, PLAYERSTATE_CHATTING, second},
		{false, true, PLAYERSTATE_IN_MENU, second},
		{true, true, PLAYERSTATE_CHATTING, second},
		{false, false, PLAYERSTATE_PLAYING, second / 25},
	};
	int64_t now = time_get();
	for(const CASE &c : cases)
	{
		SCOPED_TRACE(c.state);
		gameclient.chat->mode = c.chat ? CHAT::MODE_ALL : CHAT::MODE_NONE;
		gameclient.menus->menu_active = c.menu;
		now += 10 * second;
		/* a new state goes at once (play follows the chat and menu cases) */
		ASSERT_EQ(controls().snapinput(data, now), 40);
		EXPECT_EQ(sent().player_state, c.state);
		for(int round = 0; round < 3; round++)
		{
			EXPECT_EQ(controls().snapinput(data, now + c.refresh / 2), 0);
			EXPECT_EQ(controls().snapinput(data, now + c.refresh), 0) << "not more than the period yet";
			now += c.refresh + 1;
			ASSERT_EQ(controls().snapinput(data, now), 40) << "round " << round;
			EXPECT_EQ(sent().player_state, c.state);
		}
	}
}

TEST_F(ControlsTest, AimIsHeldWithinReachAndTheCameraFollowsPastTheDeadZone)
{
	struct
	{
		int followfactor, deadzone, max_distance;
		float limit;
	} cases[] = {
		{60, 300, 800, 200 / 0.6f + 300},
		{60, 300, 500, 500},
		{0, 300, 800, 800}, /* no follow: the distance limit alone */
		{200, 0, 800, 100},
	};
	const int saved[] = {config.cl_mouse_followfactor, config.cl_mouse_deadzone, config.cl_mouse_max_distance};
	for(auto &c : cases)
	{
		config.cl_mouse_followfactor = c.followfactor;
		config.cl_mouse_deadzone = c.deadzone;
		config.cl_mouse_max_distance = c.max_distance;
		controls().aim_offset = vec2(0, 0);
		EXPECT_TRUE(controls().on_mousemove(3000, -4000));
		EXPECT_NEAR(length(controls().aim_offset), c.limit, 0.01f) << c.followfactor;
		EXPECT_NEAR(controls().aim_offset.x / controls().aim_offset.y, -0.75f, 1e-4f);

		gameclient.local_character_pos = vec2(400, 200);
		gameclient.camera->on_render();
		const float follow = std::max(0.0f, c.limit - c.deadzone) * c.followfactor / 100.0f;
		EXPECT_NEAR(length(gameclient.camera->view_center - vec2(400, 200)), follow, 0.01f) << c.followfactor;
		EXPECT_LE(follow, 200.01f);
		EXPECT_EQ(gameclient.camera->zoom, 1.0f);
		controls().on_render();
		EXPECT_EQ(controls().aim_target, vec2(400, 200) + controls().aim_offset);
	}
	config.cl_mouse_followfactor = saved[0];
	config.cl_mouse_deadzone = saved[1];
	config.cl_mouse_max_distance = saved[2];

	/* a spectator moves the free view over the map, 200 units inside its
	   edges; the map is 352 units high, so the lower edge wins */
	gameclient.snap.spectate = true;
	controls().aim_offset = vec2(0, 0);
	controls().on_mousemove(-50, -50);
	EXPECT_EQ(controls().aim_offset, vec2(200, 352 - 200));
	controls().on_mousemove(5000, 0);
	EXPECT_EQ(controls().aim_offset, vec2(960 - 200, 352 - 200));
	EXPECT_EQ(controls().aim_target, controls().aim_offset);
	gameclient.camera->on_render();
	EXPECT_EQ(gameclient.camera->view_center, controls().aim_offset);
}

TEST_F(ControlsTest, KeyNamesCodesAndTheDefaults)
{
	struct
	{
		const char *name;
		int key;
	} cases[] = {
		{"a", 'a'}, {"space", 32}, {"f1", 282}, {"mouse1", 323}, {"mousewheeldown", 332}, {"&300", 300},
		{"&1", 1}, {"&332", 332}, {"&0", 0}, {"&333", 0}, {"&-5", 0}, {"&", 0}, {"&99999999999", 0},
		{"A", 0}, {"first", 0}, {"nokey", 0}, {"", 0},
	};
	for(auto &c : cases)
		EXPECT_EQ(BINDS::get_key_id(c.name), c.key) << c.name;

	int bound = 0;
	for(int key = 0; key < KEY_LAST; key++)
		bound += binds().get(key)[0] != 0;
	EXPECT_EQ(bound, 21);
	EXPECT_STREQ(binds().get_key("+jump"), "space");
	EXPECT_STREQ(binds().get_key("vote yes"), "f3");
	EXPECT_STREQ(binds().get_key("+jum"), "");
	EXPECT_STREQ(binds().get(-1), "");
	EXPECT_STREQ(binds().get(KEY_LAST), "");

	console_execute_line("unbind space");
	console_execute_line("bind &300 +jump");
	console_execute_line("bind nokey +fire");
	console_execute_line("unbind &333");
	EXPECT_STREQ(binds().get_key("+jump"), "numlock");
	EXPECT_STREQ(binds().get(32), "");
	console_execute_line("unbindall");
	for(int key = 0; key < KEY_LAST; key++)
		EXPECT_STREQ(binds().get(key), "");
}

TEST_F(ControlsTest, SavedLinesEscapeQuotesAndBackslashesAndReadBackWhole)
{
	const std::string quotes(127, '"'), slashes(127, '\\');
	const struct
	{
		const char *key;
		std::string command;
		const char *line; /* null: not checked */
	} cases[] = {
		{"tab", "+scoreboard", "bind tab \"+scoreboard\""},
		{"k", "say \"a\\b\"", "bind k \"say \\\"a\\\\b\\\"\""},
		{"mousewheeldown", quotes, nullptr},
		{"&300", slashes, nullptr},
		{"x", std::string(126, 'x') + "\"", nullptr},
	};
	char line[8 + 16 + 2 * BINDS::BIND_SIZE + 4];
	for(auto &c : cases)
	{
		const int key = BINDS::get_key_id(c.key);
		binds().bind(key, c.command.c_str());
		ASSERT_TRUE(binds().save_line(key, line, sizeof(line)));
		if(c.line)
		{
			EXPECT_STREQ(line, c.line);
		}
		binds().unbindall();
		console_execute_line(line);
		EXPECT_EQ(binds().get(key), c.command) << c.key;
	}

	/* a line buffer that is too short keeps whole escape pairs */
	binds().bind('q', slashes.c_str());
	char small[20];
	ASSERT_TRUE(binds().save_line('q', small, sizeof(small)));
	EXPECT_EQ(std::string(small), "bind q \"" + std::string(10, '\\') + "\"");
	EXPECT_FALSE(binds().save_line('w', small, sizeof(small)));

	/* a bound command is cut to 127 characters */
	binds().bind('q', std::string(300, 'c').c_str());
	EXPECT_EQ(std::string(binds().get('q')), std::string(127, 'c'));
}

TEST_F(ControlsTest, FunctionKeysRunAheadOfTheOthersAndPlainCommandsOnPressOnly)
{
	binds().bind('k', "+jump");
	binds().bind(BINDS::KEY_F1 + 4, "+hook");
	INPUT_EVENT k = {INPFLAG_PRESS, 0, 'k'}, f5 = {INPFLAG_PRESS, 0, BINDS::KEY_F1 + 4};
	INPUT_EVENT typed = {0, 'k', 0};
	EXPECT_FALSE(binds().special.on_input(k));
	EXPECT_EQ(controls().input_record.jump, 0);
	EXPECT_TRUE(binds().special.on_input(f5));
	EXPECT_EQ(controls().input_record.hook, 1);
	f5.flags = INPFLAG_RELEASE;
	EXPECT_TRUE(binds().special.on_input(f5));
	EXPECT_EQ(controls().input_record.hook, 0);
	EXPECT_TRUE(binds().on_input(k));
	EXPECT_EQ(controls().input_record.jump, 1);
	EXPECT_FALSE(binds().on_input(typed));
	EXPECT_FALSE(binds().on_input(INPUT_EVENT{INPFLAG_PRESS, 0, KEY_LAST}));

	/* a plain command runs on the press alone */
	binds().bind('j', "bind j +fire");
	EXPECT_TRUE(binds().on_input(INPUT_EVENT{INPFLAG_RELEASE, 0, 'j'}));
	EXPECT_STREQ(binds().get('j'), "bind j +fire");
	EXPECT_TRUE(binds().on_input(INPUT_EVENT{INPFLAG_PRESS, 0, 'j'}));
	EXPECT_STREQ(binds().get('j'), "+fire");
}

TEST_F(ControlsTest, APickedUpWeaponIsWishedOnlyWithAutoSwitch)
{
	for(int autoswitch : {0, 1})
	{
		config.cl_autoswitch_weapons = autoswitch;
		controls().input_record.wanted_weapon = 0;
		receive(NETMSGTYPE_SV_WEAPONPICKUP, [] { msg_pack_int(WEAPON_RIFLE); });
		EXPECT_EQ(controls().input_record.wanted_weapon, autoswitch ? WEAPON_RIFLE + 1 : 0);
		/* out of range: the unpacker drops it */
		receive(NETMSGTYPE_SV_WEAPONPICKUP, [] { msg_pack_int(NUM_WEAPONS); });
		EXPECT_EQ(controls().input_record.wanted_weapon, autoswitch ? WEAPON_RIFLE + 1 : 0);
	}
	config.cl_autoswitch_weapons = 0;

	/* the emoticons the server would refuse are not sent */
	for(const char *line : {"emote -1", "emote 15"})
	{
		console_execute_line(line);
		EXPECT_TRUE(client_test_logged(std::string("no emoticon ") + (line + 6))) << line;
	}
}

TEST(Emoticon, TheRingIsCutIntoTwelveFromJustAboveTheRight)
{
	struct
	{
		vec2 pointer;
		int emoticon;
	} cases[] = {
		{vec2(0, 0), -1}, {vec2(60, 80), -1}, {vec2(150, 0), 0}, {vec2(150, -30), 0}, {vec2(150, -45), 11},
		{vec2(0, 150), 3}, {vec2(-150, 0), 6}, {vec2(0, -150), 9}, {vec2(140, 39), 1},
	};
	for(auto &c : cases)
		EXPECT_EQ(EMOTICON::emoticon_at(c.pointer), c.emoticon) << c.pointer.x << "," << c.pointer.y;
}

/* The built client: the defaults are bound before settings.cfg runs, and
 * what it saves reads back the same on the next start. */
TEST(BindsStartup, ABindWithQuotesAndBackslashesSurvivesARestart)
{
	TEMP_DIR home;
	auto run = [&](const std::string &args) {
		std::string cmd = "cd '" + home.path + "' && HOME='" + home.path +
				  "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(PELLUMBRA_BINARY_DIR) +
				  "/pellumbra' " + args + " >log.txt 2>&1 </dev/null";
		EXPECT_EQ(system(cmd.c_str()), 0);
		return home.read("log.txt");
	};
	const std::string command = "say \"hi\" \\ there";

	std::string log = run("'bind k \"say \\\"hi\\\" \\\\ there\"' 'bind nokey +fire' 'unbind &333' 'unbind space'");
	EXPECT_NE(log.find("key nokey not found"), std::string::npos);
	EXPECT_NE(log.find("key &333 not found"), std::string::npos);
	EXPECT_NE(log.find("bound k (107) = " + command), std::string::npos);
	EXPECT_NE(log.find("unbound space (32)"), std::string::npos);

	const std::string saved = home.read(".pellumbra/settings.cfg");
	const size_t start = saved.find("\nunbindall\n");
	ASSERT_NE(start, std::string::npos);
	const std::string binds_part = saved.substr(start + 1);
	/* the defaults but space, and k, in key-code order */
	EXPECT_EQ(binds_part.substr(0, 60), "unbindall\nbind tab \"+scoreboard\"\nbind 1 \"+weapon1\"\nbind 2 \"+");
	EXPECT_NE(binds_part.find("\nbind k \"say \\\"hi\\\" \\\\ there\"\nbind t \"chat all\"\n"), std::string::npos);
	EXPECT_EQ(binds_part.find("bind space"), std::string::npos);
	EXPECT_EQ(std::count(binds_part.begin(), binds_part.end(), '\n'), 22);

	/* the defaults come first, then the saved lines replace them */
	log = run("");
	const size_t defaults = log.find("bound f4 (285) = vote no");
	const size_t restored = log.find("bound k (107) = " + command);
	ASSERT_NE(defaults, std::string::npos);
	ASSERT_NE(restored, std::string::npos);
	EXPECT_LT(defaults, restored);
	EXPECT_EQ(home.read(".pellumbra/settings.cfg"), saved);
}
