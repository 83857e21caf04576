/* Reading snapshots into the game client's state, their events, and the
 * prediction of the characters. */
#include "gameclient_fixture.h"

#include <game/client/components/skins.h>

TEST_F(GameClientTest, InvalidItemsAreDroppedBeforeAnythingReadsThem)
{
	feed.player_info(3, 0, true);
	feed.show(100);

	/* each of these alone is invalid; together they leave nothing */
	feed.add<NETOBJ_PLAYER_INFO>(NETOBJTYPE_PLAYER_INFO, 16)->local = 1; /* id past the clients */
	NETOBJ_PLAYER_INFO *team = feed.player_info(2, 0, true);
	team->team = 5; /* no such team */
	feed.player_info(4, 0, true)->cid = -1;
	feed.client_info(20, "far", "default");
	feed.add(NETOBJTYPE_CHARACTER, 1, 40); /* short */
	feed.add(NETOBJTYPE_EXPLOSION, 7, 0); /* an event without its position */
	feed.add(NETOBJTYPE_FLAG, 2, sizeof(NETOBJ_FLAG));
	feed.add<NETOBJ_FLAG>(NETOBJTYPE_FLAG, 0)->carried_by = 16;
	feed.add(NETOBJTYPE_PICKUP, 9, sizeof(NETOBJ_PICKUP));
	((NETOBJ_PICKUP *)snapbuild_get_item_data(&feed.builder, (NETOBJTYPE_PICKUP << 16) | 9))->type = NUM_PICKUPS;
	feed.add(40, 0, 16); /* no such type */
	feed.add<NETOBJ_SOUNDWORLD>(NETOBJTYPE_SOUNDWORLD, 0)->soundid = NUM_SOUNDS;
	feed.add<NETOBJ_DEATH>(NETOBJTYPE_DEATH, 0)->cid = 99;
	config.debug = 1;
	feed.show(101);

	const GAMECLIENT::SNAPSTATE &snap = gameclient.snap;
	EXPECT_EQ(snap.local_cid, -1);
	EXPECT_TRUE(snap.spectate);
	EXPECT_EQ(snap.local_info, nullptr);
	EXPECT_EQ(snap.num_players, 0);
	EXPECT_EQ(snap.flags[0], nullptr);
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
	{
		EXPECT_EQ(snap.player_infos[i], nullptr);
		EXPECT_FALSE(snap.characters[i].active);
	}
	EXPECT_EQ(gameclient.clients[2].team, 0);
	EXPECT_EQ(gameclient.sounds->num_played, 0);
	for(int effect = 0; effect < EFFECTS::NUM_EFFECTS; effect++)
		EXPECT_EQ(gameclient.effects->calls[effect], 0) << effect;
	EXPECT_TRUE(client_test_logged("invalidated index=0 type=9 (player_info) size=24 id=16"));
	EXPECT_TRUE(client_test_logged("dropped 1"));
	/* the rejected items are gone from the game's view, not the engine's */
	EXPECT_EQ(snap_find_item(SNAP_CURRENT, NETOBJTYPE_PLAYER_INFO, 2), nullptr);
	EXPECT_GE(snapshot_get_item_index(clc.snapshots[SNAP_CURRENT]->snap, (NETOBJTYPE_PLAYER_INFO << 16) | 2), 0);
}

TEST_F(GameClientTest, ClientsArePlayersWithNamesSkinsAndTeams)
{
	struct CASE
	{
		int cid;
		const char *name;
		const char *skin;
		int team;
		const char *shown_name;
		const char *shown_skin;
	} cases[] = {
		{0, "ann", "pinky", 0, "ann", "pinky"},
		{1, "b\x01o\x1b" "b", "xmas", 1, "b o b", "default"}, /* control characters, a special skin */
		{2, "c\ta\nt", "a_b", 0, "c a t", "default"},
		{3, "a name of 23 characters", "x_ninja", -1, "a name of 23 characters", "default"},
		{15, "", "", 0, "", ""},
	};
	for(int snapshot = 0; snapshot < 2; snapshot++)
	{
		for(const CASE &c : cases)
		{
			NETOBJ_CLIENT_INFO *info = feed.client_info(c.cid, c.name, c.skin);
			info->use_custom_color = c.cid == 1;
			info->color_body = 0x00ff80;
			feed.player_info(c.cid, c.team, c.cid == 3);
		}
		feed.add<NETOBJ_GAME>(NETOBJTYPE_GAME, 0)->flags = GAMEFLAG_TEAMS;
		feed.show(200 + snapshot);
	}

	const GAMECLIENT::SNAPSTATE &snap = gameclient.snap;
	EXPECT_EQ(snap.num_players, 5);
	EXPECT_EQ(snap.team_size[0], 3);
	EXPECT_EQ(snap.team_size[1], 1);
	/* the local player spectates */
	EXPECT_EQ(snap.local_cid, 3);
	EXPECT_TRUE(snap.spectate);
	EXPECT_EQ(snap.local_character, nullptr);
	for(const CASE &c : cases)
	{
		const GAMECLIENT::CLIENT_DATA &client = gameclient.clients[c.cid];
		EXPECT_STREQ(client.name, c.shown_name) << c.cid;
		EXPECT_STREQ(client.skin_name, c.shown_skin) << c.cid;
		EXPECT_EQ(client.team, c.team) << c.cid;
		EXPECT_EQ(snap.player_infos[c.cid]->cid, c.cid);
	}

	/* a team game draws its players in the team colour, whatever their
	   own; a spectator keeps his */
	const vec4 red = SKINS::get_color(65387);
	const vec4 blue = SKINS::get_color(10223467);
	EXPECT_NEAR(red.x, 1.0f, 0.01f);
	EXPECT_NEAR(red.y, 0.42f, 0.01f);
	EXPECT_EQ(gameclient.clients[0].render_info.color_body.y, red.y);
	EXPECT_EQ(gameclient.clients[1].render_info.color_feet.z, blue.z);
	EXPECT_EQ(gameclient.clients[1].skin_info.color_body.x, SKINS::get_color(0x00ff80).x);
	EXPECT_EQ(gameclient.clients[3].render_info.color_body.y, 1.0f);
	EXPECT_EQ(gameclient.clients[3].render_info.size, 64.0f);
}

TEST_F(GameClientTest, CharactersAreCaughtUpToTheirSnapshotTick)
{
	feed.player_info(0, 0, true);
	feed.character(0, 97, 100, 100); /* in the air: it falls */
	feed.character(1, 90, 200, 100);
	feed.character(3, 90, 64, FLOOR_Y);
	feed.show(99);

	feed.player_info(0, 0, true);
	NETOBJ_CHARACTER *local = feed.character(0, 97, 100, 100);
	NETOBJ_CHARACTER *old = feed.character(1, 100 - 1000, 200, 100); /* far behind */
	const NETOBJ_CHARACTER local_item = *local;
	const NETOBJ_CHARACTER old_item = *old;
	feed.character(2, 100, 300, FLOOR_Y); /* not in the previous snapshot */
	/* the oldest core a server sends, renewed every three seconds: a mox
	   walking on the floor all that time */
	NETOBJ_CHARACTER *walking = feed.character(3, 100 - 151, 64, FLOOR_Y);
	walking->direction = 1;
	const NETOBJ_CHARACTER renewed_item = *walking;
	TUNING_PARAMS heavy;
	heavy.gravity = 3.0f;
	gameclient.tuning = heavy; /* the server's: not for catching up */
	feed.show(100);

	const GAMECLIENT::SNAPSTATE &snap = gameclient.snap;
	ASSERT_TRUE(snap.characters[0].active);
	const NETOBJ_CHARACTER_CORE &cur = snap.characters[0].cur;
	EXPECT_EQ(cur, run_core(local_item, 3));
	EXPECT_EQ(snap.characters[0].prev.tick, 99);
	EXPECT_EQ(snap.local_character, &snap.characters[0].cur);
	EXPECT_EQ(snap.local_prev_character, &snap.characters[0].prev);
	EXPECT_EQ(gameclient.local_character_pos, vec2((float)cur.x, (float)cur.y));

	/* caught up in full from three seconds back, as the server
	   extrapolates it */
	NETOBJ_CHARACTER_CORE renewed = run_core(renewed_item, 151);
	ASSERT_GT(renewed.x, run_core(renewed_item, 60).x) << "the fixture's mox stopped walking";
	renewed.tick = 100;
	EXPECT_EQ((const NETOBJ_CHARACTER_CORE &)snap.characters[3].cur, renewed);

	/* caught up by at most EVOLVE_MAX_TICKS, then taken as at the
	   snapshot's tick */
	NETOBJ_CHARACTER_CORE caught = run_core(old_item, EVOLVE_MAX_TICKS);
	caught.tick = 100;
	EXPECT_EQ((const NETOBJ_CHARACTER_CORE &)snap.characters[1].cur, caught);

	EXPECT_FALSE(snap.characters[2].active);

	/* a tick at or past the target leaves the item as it is */
	NETOBJ_CHARACTER ahead = local_item;
	ahead.tick = 120;
	const NETOBJ_CHARACTER before = ahead;
	evolve(&ahead, 100);
	EXPECT_EQ(mem_comp(&ahead, &before, sizeof(ahead)), 0);
}

TEST_F(GameClientTest, EventsPlayOnceUnlessADemoSeeks)
{
	auto events = [&] {
		feed.add<NETOBJ_EXPLOSION>(NETOBJTYPE_EXPLOSION, 0);
		feed.add<NETOBJ_SPAWN>(NETOBJTYPE_SPAWN, 1);
		feed.add<NETOBJ_HAMMERHIT>(NETOBJTYPE_HAMMERHIT, 2);
		feed.add<NETOBJ_DEATH>(NETOBJTYPE_DEATH, 3)->cid = 5;
		feed.add<NETOBJ_DAMAGEIND>(NETOBJTYPE_DAMAGEIND, 4)->angle = 402; /* pi/2 * 256 */
		feed.add<NETOBJ_SOUNDWORLD>(NETOBJTYPE_SOUNDWORLD, 5)->soundid = SOUND_HIT;
		feed.add<NETOBJ_SOUNDGLOBAL>(NETOBJTYPE_SOUNDGLOBAL, 6)->soundid = SOUND_HIT;
	};
	const int spawners[] = {EFFECTS::EFFECT_EXPLOSION, EFFECTS::EFFECT_PLAYERSPAWN, EFFECTS::EFFECT_HAMMERHIT,
		EFFECTS::EFFECT_PLAYERDEATH, EFFECTS::EFFECT_DAMAGE_INDICATOR};
	events();
	feed.show(10);
	for(int effect : spawners)
		EXPECT_EQ(gameclient.effects->calls[effect], 1) << effect;
	/* the world sound and those of the spawn and the hammer hit; global
	   sounds come as messages */
	EXPECT_EQ(gameclient.sounds->num_played, 3);
	EXPECT_TRUE(gameclient.new_tick);

	gameclient.suppress_events = true;
	events();
	feed.show(11);
	for(int effect : spawners)
		EXPECT_EQ(gameclient.effects->calls[effect], 1) << effect;
	EXPECT_EQ(gameclient.sounds->num_played, 3);
}

/* ---- prediction ---- */

class PredictionTest : public GameClientTest
{
protected:
	NETOBJ_CHARACTER start;

	/* the local player 0 on the floor at tick 100, another mox beside */
	void show_local(int tick = 100, bool paused = false)
	{
		for(int i = 0; i < 2; i++)
		{
			feed.player_info(0, 0, true);
			start = *feed.character(0, tick, 200, FLOOR_Y);
			feed.character(1, tick, 600, FLOOR_Y);
			feed.add<NETOBJ_GAME>(NETOBJTYPE_GAME, 0)->paused = paused;
			feed.show(tick - 1 + i);
		}
	}

	void predict_to(int tick)
	{
		clc.current_predtick = tick;
		gameclient.on_predict();
	}
};

TEST_F(PredictionTest, LocalCharacterReplaysTheSentInputsWithTheServersTuning)
{
	TUNING_PARAMS tuning;
	tuning.ground_jump_impulse = 20.0f;
	tuning.gravity = 0.7f;
	gameclient.tuning = tuning;
	show_local();

	std::vector<NETOBJ_PLAYER_INPUT> inputs(6);
	for(int i = 0; i < 6; i++)
	{
		inputs[i].direction = 1;
		inputs[i].target_x = 100;
		inputs[i].jump = i >= 2;
		SNAPFEED::sent_input(101 + i, inputs[i]);
	}
	predict_to(110);

	/* the last sent input holds on for the ticks past it */
	EXPECT_EQ(written(gameclient.predicted_char, 110), run_core(start, 10, inputs, tuning));
	EXPECT_EQ(written(gameclient.predicted_prev_char, 109), run_core(start, 9, inputs, tuning));
	EXPECT_NE(written(gameclient.predicted_char, 110), run_core(start, 10, inputs));
	EXPECT_TRUE(gameclient.new_predicted_tick);
	EXPECT_EQ(gameclient.last_predicted_tick, 110);

	/* the others run without input */
	NETOBJ_CHARACTER_CORE other = written(gameclient.clients[1].predicted, 110);
	NETOBJ_CHARACTER other_start = start;
	other_start.x = 600;
	EXPECT_EQ(other, run_core(other_start, 10, {}, tuning));
}

TEST_F(PredictionTest, PredictedSoundsPlayTheFirstTimeATickIsPredicted)
{
	show_local();
	NETOBJ_PLAYER_INPUT input = {};
	input.target_y = 1;
	for(int tick = 101; tick <= 104; tick++)
		SNAPFEED::sent_input(tick, input);
	input.jump = 1;
	SNAPFEED::sent_input(105, input);

	predict_to(105);
	EXPECT_EQ(gameclient.sounds->num_played, 1);
	EXPECT_EQ(gameclient.last_new_predicted_tick, 105);
	gameclient.new_predicted_tick = false;

	predict_to(106);
	EXPECT_EQ(gameclient.sounds->num_played, 1);
	EXPECT_TRUE(gameclient.new_predicted_tick);

	/* the same tick again: nothing new */
	gameclient.new_predicted_tick = false;
	predict_to(106);
	EXPECT_FALSE(gameclient.new_predicted_tick);
	EXPECT_EQ(gameclient.sounds->num_played, 1);
}

TEST_F(PredictionTest, PausedGameMirrorsTheSnapshot)
{
	show_local(100, true);
	NETOBJ_PLAYER_INPUT input = {};
	input.direction = -1;
	input.jump = 1;
	SNAPFEED::sent_input(101, input);
	predict_to(108);
	EXPECT_EQ(written(gameclient.predicted_char, 100), (const NETOBJ_CHARACTER_CORE &)*gameclient.snap.local_character);
	EXPECT_EQ(gameclient.sounds->num_played, 0);
}

TEST_F(PredictionTest, NothingIsPredictedWithoutALocalCharacter)
{
	feed.player_info(0, -1, true);
	feed.show(99);
	feed.player_info(0, -1, true);
	feed.show(100);
	gameclient.predicted_char.pos = vec2(5, 5);
	predict_to(105);
	EXPECT_EQ(gameclient.predicted_char.pos, vec2(5, 5));
	EXPECT_EQ(gameclient.last_new_predicted_tick, -1);
}

TEST_F(GameClientTest, ServerModeComesFromTheGameTypeAndTheTuning)
{
	struct CASE
	{
		const char *gametype;
		bool tuned;
		int mode;
	} cases[] = {
		{"DM", false, 0},
		{"CTF", true, 2},
		{"TDM", false, 0},
		{"race", false, 1},
		{"dm", false, 1}, /* the standard names are compared exactly */
		{"", true, 1}, /* no info yet: the mode stays */
	};
	for(const CASE &c : cases)
	{
		str_copy(clc.current_server_info.gametype, c.gametype, sizeof(clc.current_server_info.gametype));
		gameclient.tuning = TUNING_PARAMS();
		if(c.tuned)
			gameclient.tuning.hook_length.set(38001);
		feed.show(50);
		EXPECT_EQ(gameclient.servermode, c.mode) << c.gametype;
	}
}

TEST_F(PredictionTest, TheSameTickPredictedDifferentlyIsLoggedInDebug)
{
	config.debug = 1;
	show_local();
	NETOBJ_PLAYER_INPUT input = {};
	input.target_y = 1;
	SNAPFEED::sent_input(101, input);
	predict_to(104);
	predict_to(104);
	EXPECT_FALSE(client_test_logged("prediction error"));

	/* a different input for the same ticks: the run disagrees with the last */
	input.direction = 1;
	SNAPFEED::sent_input(102, input);
	predict_to(104);
	EXPECT_TRUE(client_test_logged("[client]: prediction error"));
	/* x: old, new, and the tick before (old, new) */
	EXPECT_TRUE(client_test_logged("[]: \t1 200 212  (200 206)"));
	EXPECT_TRUE(client_test_logged("[]: \t6 0 1  (0 1)")); /* the direction */
}

TEST_F(PredictionTest, LocalPositionMixesThePredictedTicksOrTheSnapshots)
{
	show_local();
	gameclient.predicted_prev_char.pos = vec2(100, 200);
	gameclient.predicted_char.pos = vec2(200, 100);
	clc.predintratick = 0.25f;
	clc.intratick = 0.5f;
	gameclient.update_local_character_pos();
	EXPECT_EQ(gameclient.local_character_pos, vec2(125, 175));

	/* without prediction the previous and current snapshot are mixed */
	config.cl_predict = 0;
	gameclient.update_local_character_pos();
	EXPECT_EQ(gameclient.local_character_pos, vec2(200.0f, (float)FLOOR_Y));
}

/* what the server passes on from a player's own input is clamped, so that
   no player hides his mox behind a strange input */
TEST_F(GameClientTest, StrangeInputFieldsOfACharacterAreClampedNotDropped)
{
	for(int tick = 99; tick <= 100; tick++)
	{
		NETOBJ_CHARACTER *c = feed.character(4, tick, 300, FLOOR_Y);
		c->direction = 7;
		c->player_state = 9;
		NETOBJ_CHARACTER *hidden = feed.character(5, tick, 400, FLOOR_Y);
		hidden->player_state = 9;
		hidden->health = 11; /* the server's own field out of range */
		feed.show(tick);
	}
	const GAMECLIENT::SNAPSTATE::CHARACTERINFO &c = gameclient.snap.characters[4];
	ASSERT_TRUE(c.active);
	EXPECT_EQ(c.cur.direction, 1);
	EXPECT_EQ(c.cur.player_state, PLAYERSTATE_CHATTING);
	EXPECT_FALSE(gameclient.snap.characters[5].active);
}
