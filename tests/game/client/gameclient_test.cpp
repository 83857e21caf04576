/* The game client's spine: the two component orders, its console commands
 * and the game messages it reads itself. */
#include "gameclient_fixture.h"

#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/sound.h>
#include <game/content.h>

#include <game/client/components/binds.h>
#include <game/client/components/broadcast.h>
#include <game/client/components/camera.h>
#include <game/client/components/chat.h>
#include <game/client/components/console.h>
#include <game/client/components/controls.h>
#include <game/client/components/damageind.h>
#include <game/client/components/debughud.h>
#include <game/client/components/emoticon.h>
#include <game/client/components/hud.h>
#include <game/client/components/items.h>
#include <game/client/components/killmessages.h>
#include <game/client/components/mapimages.h>
#include <game/client/components/maplayers.h>
#include <game/client/components/menus.h>
#include <game/client/components/motd.h>
#include <game/client/components/nameplates.h>
#include <game/client/components/particles.h>
#include <game/client/components/players.h>
#include <game/client/components/race.h>
#include <game/client/components/scoreboard.h>
#include <game/client/components/skins.h>
#include <game/client/components/voting.h>

#include <typeinfo>

/* Later components fill these slots; the order itself never changes. */
TEST_F(GameClientTest, StacksHoldEveryComponentInItsSlot)
{
	// Render order by slot, 0 to 29. PARTICLES, MAPLAYERS and PARTICLES::RENDER_GROUP each occur
	// more than once, so types alone can't prove which object sits in such a slot; the pointer
	// checks after the loop settle that.
	const std::type_info *render[] = {&typeid(SKINS), &typeid(MAPIMAGES), &typeid(EFFECTS), &typeid(PARTICLES),
		&typeid(BINDS), &typeid(CONTROLS), &typeid(CAMERA), &typeid(SOUNDS), &typeid(VOTING), &typeid(PARTICLES),
		&typeid(MAPLAYERS), &typeid(PARTICLES::RENDER_GROUP), &typeid(PARTICLES::RENDER_GROUP), &typeid(ITEMS),
		&typeid(PLAYERS), &typeid(MAPLAYERS), &typeid(NAMEPLATES), &typeid(PARTICLES::RENDER_GROUP),
		&typeid(DAMAGEIND), &typeid(HUD), &typeid(EMOTICON), &typeid(KILLMESSAGES), &typeid(CHAT),
		&typeid(BROADCAST), &typeid(DEBUGHUD), &typeid(SCOREBOARD), &typeid(MOTD), &typeid(MENUS),
		&typeid(CONSOLE), &typeid(RACE)};
	GAMECLIENT::STACK &all = gameclient.all;
	// Fatal on purpose: the loop runs to all.num and indexes render[], which has 30 entries, so a
	// longer stack would read past the table.
	ASSERT_EQ(all.num, 30);
	for(int i = 0; i < all.num; i++)
	{
		// typeid of the dereferenced pointer gives the type of the object itself, not COMPONENT.
		EXPECT_EQ(typeid(*all.components[i]), *render[i]) << "render slot " << i;
	}

	/* the particles twice, their groups in depth order, the map around
	   the items and players */
	EXPECT_EQ(all.components[3], gameclient.particles);
	// The same pointer as slot 3: one particles object is entered twice, where two separate
	// objects would also have passed the type check.
	EXPECT_EQ(all.components[9], gameclient.particles);
	EXPECT_EQ(all.components[11], &gameclient.particles->render_trail);
	EXPECT_EQ(all.components[12], &gameclient.particles->render_explosions);
	EXPECT_EQ(all.components[17], &gameclient.particles->render_general);
	// Both map layer slots have the same class, so only the type field shows that the background
	// is drawn before items and players and the foreground after them. The casts rely on the slot
	// types compared above.
	EXPECT_EQ(((MAPLAYERS *)all.components[10])->type, MAPLAYERS::TYPE_BACKGROUND);
	EXPECT_EQ(((MAPLAYERS *)all.components[15])->type, MAPLAYERS::TYPE_FOREGROUND);
	EXPECT_EQ(all.components[0], gameclient.skins);
	EXPECT_EQ(all.components[6], gameclient.camera);
	EXPECT_EQ(all.components[7], gameclient.sounds);
	EXPECT_EQ(all.components[29], gameclient.race);

	// Input order, compared by object. Slot 6 is null because it is checked by its type after the
	// loop.
	COMPONENT *input[] = {&MENUS::binder, &gameclient.binds->special, gameclient.console, gameclient.chat,
		gameclient.motd, gameclient.menus, nullptr, gameclient.controls, gameclient.binds};
	ASSERT_EQ(gameclient.input.num, 9);
	for(int i = 0; i < 9; i++)
	{
		if(input[i])
		{
			EXPECT_EQ(gameclient.input.components[i], input[i]) << "input slot " << i;
		}
	}
	EXPECT_EQ(typeid(*gameclient.input.components[6]), typeid(EMOTICON));
}

TEST_F(GameClientTest, StackRefusesMoreThanSixtyFourEntries)
{
	// A stack of its own, so filling it leaves the game client's two stacks alone. One component
	// is enough, as add takes the same pointer repeatedly.
	GAMECLIENT::STACK stack;
	COMPONENT component;
	for(int i = 0; i < GAMECLIENT::STACK::MAX_COMPONENTS; i++)
		ASSERT_TRUE(stack.add(&component));
	// The 65th add must report failure, leave num at 64 and log the reason.
	EXPECT_FALSE(stack.add(&component));
	EXPECT_EQ(stack.num, 64);
	EXPECT_TRUE(client_test_logged("component stack full"));
}

TEST_F(GameClientTest, ServerCommandsOnlySayTheyAreNotHere)
{
	const char *lines[] = {"tune gravity 1", "tune_reset", "tune_dump", "change_map dm2", "restart 3",
		"broadcast hello", "set_team 1 1", "addvote sv_map dm2"};
	// Several of the lines would change the tuning if they ran, so a copy is kept for the byte
	// comparison at the end.
	const TUNING_PARAMS before = gameclient.tuning;
	for(const char *line : lines)
	{
		// Cleared for each line, so the size of 1 below means this command gave exactly one
		// answer.
		client_test_log().clear();
		console_execute_line(line);
		EXPECT_TRUE(client_test_logged("[client]: this command is not available on the client")) << line;
		EXPECT_EQ(client_test_log().size(), 1u) << line;
	}
	EXPECT_EQ(mem_comp(&before, &gameclient.tuning, sizeof(before)), 0);

	for(const char *name : {"team", "kill"})
	{
		CONSOLE_COMMAND *command = console_get_command(name);
		ASSERT_NE(command, nullptr) << name;
		// Equality, not a bit test: a further flag on either command fails here.
		EXPECT_EQ(command->flags, CFGFLAG_CLIENT) << name;
	}
	EXPECT_STREQ(console_get_command("team")->help, "Switch team");
	EXPECT_STREQ(console_get_command("set_team")->params, "ii");
}

TEST_F(GameClientTest, TuningIsTakenWholeOrNotAtAll)
{
	int values[NETMSG_NUM_TUNEPARAMS];
	// Each value differs from the others (1000, 1007, 1014, ...), so a swapped or shifted field
	// shows up.
	for(int i = 0; i < NETMSG_NUM_TUNEPARAMS; i++)
		values[i] = 1000 + i * 7;

	receive(NETMSGTYPE_SV_TUNEPARAMS, [&] {
		for(int v : values)
			msg_pack_int(v);
	});
	/* raw hundredths, compared as the server keeps them */
	EXPECT_EQ(mem_comp(&gameclient.tuning, values, sizeof(values)), 0);
	// Field 3 counted from 0: 1000 + 3 * 7 = 1021, and get() returns that raw value unscaled.
	EXPECT_EQ(gameclient.tuning.ground_jump_impulse.get(), 1000 + 3 * 7);

	/* one value short: nothing changes */
	receive(NETMSGTYPE_SV_TUNEPARAMS, [&] {
		// 5 is none of the values set before, so even a single field stored before the message
		// runs out would break the comparison.
		for(int i = 0; i < NETMSG_NUM_TUNEPARAMS - 1; i++)
			msg_pack_int(5);
	});
	EXPECT_EQ(mem_comp(&gameclient.tuning, values, sizeof(values)), 0);
}

TEST_F(GameClientTest, MessagesThatFailTheUnpackerChangeNothing)
{
	receive(NETMSGTYPE_SV_EMOTICON, [] {
		msg_pack_int(16); /* no such client */
		msg_pack_int(3);
	});
	EXPECT_TRUE(client_test_logged("dropped weird message 'sv_emoticon' (10), failed on 'cid'"));
	// The message ends after the client id, so the missing second field is reported as an unpack
	// error and not under a field name.
	receive(NETMSGTYPE_SV_EMOTICON, [] { msg_pack_int(2); });
	EXPECT_TRUE(client_test_logged("dropped weird message 'sv_emoticon' (10), failed on '(unpack error)'"));
	receive(77, [] {});
	EXPECT_TRUE(client_test_logged("dropped weird message '(out of range)' (77), failed on '(type out of range)'"));
	for(const GAMECLIENT::CLIENT_DATA &client : gameclient.clients)
		EXPECT_EQ(client.emoticon_start, -1);

	// A recognisable tick, since the accepted emoticon must be stamped with the current one.
	// Client 15 is the highest id, next to the 16 refused above.
	clc.current_tick = 4321;
	receive(NETMSGTYPE_SV_EMOTICON, [] {
		msg_pack_int(15);
		msg_pack_int(14);
	});
	EXPECT_EQ(gameclient.clients[15].emoticon, 14);
	EXPECT_EQ(gameclient.clients[15].emoticon_start, 4321);
}

TEST_F(GameClientTest, GlobalSoundIsSilentWhileADemoSeeks)
{
	// The same message is sent twice and only suppress_events differs, so the count going from 0
	// to 1 comes from the flag alone.
	auto sound = [] { msg_pack_int(SOUND_CTF_CAPTURE); };
	gameclient.suppress_events = true;
	receive(NETMSGTYPE_SV_SOUNDGLOBAL, sound);
	EXPECT_EQ(gameclient.sounds->num_played, 0);
	gameclient.suppress_events = false;
	receive(NETMSGTYPE_SV_SOUNDGLOBAL, sound);
	EXPECT_EQ(gameclient.sounds->num_played, 1);
}

TEST_F(GameClientTest, StartUpLoadsFontsImagesAndSoundsBehindTheLoadingBar)
{
	REQUIRE_XVFB();
	config.snd_enable = 1;
	ASSERT_EQ(gfx_init(), 0);
	ASSERT_EQ(snd_init(), 0);
	// Drops what opening graphics and sound logged, so the lines looked for below come from
	// modc_init.
	client_test_log().clear();

	modc_init();

	/* one frame of the bar before each image and each sound set */
	const int steps = NUM_IMAGES + NUM_SOUNDS;
	EXPECT_EQ(gameclient.menus->loading_frames, steps);
	// The bar is drawn before each load, so its last frame counts one step less than all: with 4
	// steps it would stop at 0.75.
	EXPECT_FLOAT_EQ(gameclient.menus->loading_progress, (steps - 1) / (float)steps);

	EXPECT_EQ(default_font.count, 14);
	EXPECT_EQ(default_font.fonts[13].size, 36);
	EXPECT_TRUE(client_test_logged("[font]: gfx memory used for font textures: "));
	// The text is matched in part, so the line above would also accept an amount of 0; this one
	// rules it out.
	EXPECT_FALSE(client_test_logged("[font]: gfx memory used for font textures: 0"));
	EXPECT_TRUE(client_test_logged("game started in "));
	EXPECT_EQ(config.cl_threadsoundloading, 0);

	for(int i = 0; i < NUM_IMAGES; i++)
	{
		// Entries without a filename have no texture to load.
		if(data->images[i].filename)
		{
			EXPECT_GT(data->images[i].id, gfx_invalid_texture()) << data->images[i].filename;
		}
	}
	for(int s = 0; s < NUM_SOUNDS; s++)
	{
		for(int i = 0; i < data->sounds[s].num_sounds; i++)
			EXPECT_GE(data->sounds[s].sounds[i].id, 0) << data->sounds[s].sounds[i].filename;
	}

	// The checks after modc_init are all EXPECTs, so a failed one still gets here and both devices
	// are closed, in the reverse order of opening.
	snd_shutdown();
	gfx_shutdown();
}
