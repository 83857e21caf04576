/* The world, its entities and the event buffer, in process. */
#include "gamefixture.h"

#include <game/server/eventhandler.h>

namespace {

class World : public GAME_FIXTURE
{
};

TEST(ClientMask, Bits)
{
	EXPECT_EQ(cmask_all(), -1);
	EXPECT_EQ(cmask_one(3), 8);
	EXPECT_EQ(cmask_one(35), 8) << "taken modulo 32";
	EXPECT_TRUE(cmask_is_set(cmask_all_except_one(4), 3));
	EXPECT_FALSE(cmask_is_set(cmask_all_except_one(4), 4));
	EXPECT_FALSE(cmask_is_set(cmask_all_except_one(4), 31));
}

TEST(EventHandler, RefusesBeyond128EventsOr8192Bytes)
{
	EVENTHANDLER events;
	for(int i = 0; i < EVENTHANDLER::MAX_EVENTS; i++)
		ASSERT_TRUE(events.create(NETOBJTYPE_SPAWN, 8)) << i;
	EXPECT_FALSE(events.create(NETOBJTYPE_SPAWN, 8));
	events.clear();
	EXPECT_EQ(events.num_events, 0);

	ASSERT_TRUE(events.create(NETOBJTYPE_SOUNDWORLD, 4096));
	ASSERT_TRUE(events.create(NETOBJTYPE_SOUNDWORLD, 4092));
	EXPECT_FALSE(events.create(NETOBJTYPE_SOUNDWORLD, 4)) << "8192 bytes would be reached";
	EXPECT_EQ(events.num_events, 2);
}

TEST_F(World, Queries)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	int b = add_player("b");
	tick();
	ASSERT_TRUE(chr(a) && chr(b));
	place(a, vec2(300, 200));
	place(b, vec2(380, 200));

	/* newest first, cut at the count */
	ENTITY *found[4];
	ASSERT_EQ(game.world.find_entities(vec2(340, 200), 100, found, 1, NETOBJTYPE_CHARACTER), 1);
	EXPECT_EQ(found[0], (ENTITY *)chr(b));
	EXPECT_EQ(game.world.find_entities(vec2(340, 200), 100, found, 4, NETOBJTYPE_CHARACTER), 2);
	/* the entity's radius counts: 28 + 13 reaches 40 units away */
	EXPECT_EQ(game.world.find_entities(vec2(260, 200), 13, found, 4, NETOBJTYPE_CHARACTER), 1);

	/* radius 0 never finds anything; otherwise the nearest inside 2 * radius */
	EXPECT_FALSE(game.world.closest_character(vec2(300, 200), 0, nullptr));
	EXPECT_EQ(game.world.closest_character(vec2(310, 200), 20, nullptr), chr(a));
	EXPECT_EQ(game.world.closest_character(vec2(310, 200), 20, chr(a)), nullptr);

	/* the hit nearest to the segment wins, not the one nearest its start */
	place(a, vec2(300, 220));
	place(b, vec2(500, 205));
	vec2 at;
	EXPECT_EQ(game.world.intersect_character(vec2(280, 200), vec2(520, 200), 0, at, nullptr), chr(b));
	EXPECT_NEAR(at.x, 500.0f, 0.01f);
	EXPECT_EQ(at.y, 200.0f);
	EXPECT_EQ(game.world.intersect_character(vec2(280, 200), vec2(520, 200), 0, at, chr(b)), chr(a));
	EXPECT_FALSE(game.world.intersect_character(vec2(280, 150), vec2(520, 150), 0, at, nullptr));
}

TEST_F(World, NetworkClipping)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	tick();
	PICKUP *probe = new PICKUP(PICKUP_HEALTH);
	game.players[a]->view_pos = vec2(0, 0);

	struct
	{
		vec2 pos;
		bool clipped;
	} cases[] = {
		{vec2(1000, 0), false},
		{vec2(1001, 0), true},
		{vec2(0, 800), false},
		{vec2(0, -801), true},
		{vec2(900, 700), true}, /* inside the box, but 1140 away */
		{vec2(700, 700), false},
	};
	for(auto &c : cases)
	{
		probe->pos = c.pos;
		EXPECT_EQ(probe->networkclipped(a), c.clipped) << c.pos.x << "," << c.pos.y;
		EXPECT_FALSE(probe->networkclipped(-1)) << "the demo view sees everything";
	}
	EXPECT_TRUE(probe->networkclipped(5)) << "nobody looks from an empty slot";
}

TEST_F(World, MarkedEntitiesLeaveOnceAtTheEndOfTheTick)
{
	ASSERT_TRUE(load(open_arena()));
	int before = num_entities(NETOBJTYPE_PROJECTILE);
	PROJECTILE *p = new PROJECTILE(WEAPON_GUN, 0, vec2(200, 100), vec2(1, 0), 100, 1, 0, 0, -1, WEAPON_GUN);
	EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), before + 1);
	game.world.destroy_entity(p);
	game.world.destroy_entity(p);
	EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), before + 1) << "still there until the sweep";
	tick();
	EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), before);
}

/* A character that dies in its own tick leaves the world at once; the
   entities behind it in the list still tick. */
TEST_F(World, DeathDuringThePassSkipsNobody)
{
	std::vector<std::string> rows = open_arena();
	rows[3][10] = 'x';
	ASSERT_TRUE(load(rows));
	PROJECTILE *older = new PROJECTILE(WEAPON_GUN, 5, vec2(600, 64), vec2(0, 0), 100, 1, 0, 0, -1, WEAPON_GUN);
	int a = add_player("a");
	tick();
	ASSERT_TRUE(chr(a));
	place(a, vec2(10 * 32 + 16, 3 * 32 + 16));
	int span = older->lifespan;
	tick();
	EXPECT_FALSE(chr(a)) << "the death tile killed it";
	EXPECT_EQ(count_log("weapon=-1"), 1);
	EXPECT_EQ(older->lifespan, span - 1);
}

/* After a world reset a character is gone; nothing can make it die again. */
TEST_F(World, ResetCharacterNeverDiesTwice)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	int b = add_player("b");
	tick();
	CHARACTER *victim = chr(b);
	ASSERT_TRUE(victim);
	place(b, vec2(400, 200));
	victim->health = 1;

	game.world.reset();
	EXPECT_FALSE(victim->is_alive());
	EXPECT_FALSE(victim->take_damage(vec2(0, 0), 5, a, WEAPON_GUN));
	victim->die(a, WEAPON_GUN);
	EXPECT_EQ(count_log("kill killer="), 0);
	EXPECT_EQ(game.players[a]->score, 0);

	vec2 pos = victim->pos;
	victim->tick();
	victim->tick_defered();
	EXPECT_EQ(victim->pos, pos);

	/* the players respawn them */
	tick(2);
	EXPECT_TRUE(chr(a) && chr(b));
}

/* The character item: while paused the core itself with tick 0, else the
   reckoning core; an emote ends at its stop tick, and an idle character
   blinks for the last 4 ticks of every 250. */
TEST_F(World, CharacterItem)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	make_ingame(a);
	tick(3);
	CHARACTER *c = chr(a);
	ASSERT_TRUE(c);

	const NETOBJ_CHARACTER *item = (const NETOBJ_CHARACTER *)snap_item(snap_for(a), NETOBJTYPE_CHARACTER, a);
	ASSERT_TRUE(item);
	EXPECT_EQ(item->tick, c->reckoning_tick);

	game.world.paused = true;
	tick();
	c->core.pos = vec2(321, 123);
	item = (const NETOBJ_CHARACTER *)snap_item(snap_for(a), NETOBJTYPE_CHARACTER, a);
	ASSERT_TRUE(item);
	EXPECT_EQ(item->tick, 0);
	EXPECT_EQ(item->x, 321);
	EXPECT_EQ(item->y, 123);
	game.world.paused = false;

	struct
	{
		int emote;
		int stop_in;
		int idle_for;
		int shown;
	} cases[] = {
		{EMOTE_PAIN, 5, 0, EMOTE_PAIN},
		{EMOTE_PAIN, -1, 0, EMOTE_NORMAL}, /* its time is over */
		{EMOTE_NORMAL, -1, 245, EMOTE_NORMAL},
		{EMOTE_NORMAL, -1, 246, EMOTE_BLINK},
		{EMOTE_NORMAL, -1, 249, EMOTE_BLINK},
		{EMOTE_NORMAL, -1, 250, EMOTE_NORMAL},
		{EMOTE_ANGRY, 5, 246, EMOTE_ANGRY}, /* only a normal face blinks */
	};
	for(auto &t : cases)
	{
		/* one snapshot a tick */
		tick();
		c->set_emote(t.emote, server_tick() + t.stop_in);
		c->last_action_tick = server_tick() - t.idle_for;
		item = (const NETOBJ_CHARACTER *)snap_item(snap_for(a), NETOBJTYPE_CHARACTER, a);
		ASSERT_TRUE(item);
		EXPECT_EQ(item->emote, t.shown) << t.emote << " " << t.idle_for;
	}
}

/* The jump and hook sounds of a character's movement: the player hears
   its own jump and wall hook from its prediction, so they go to the others. */
TEST_F(World, MovementSounds)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("a");
	tick();
	ASSERT_TRUE(chr(a));
	/* settle on the floor */
	tick(30);
	ASSERT_EQ(chr(a)->core.vel.y, 0.0f);

	auto sound_mask = [&](int sound) {
		for(int i = 0; i < game.events.num_events; i++)
		{
			const NETOBJ_SOUNDWORLD *ev = (const NETOBJ_SOUNDWORLD *)((const char *)game.events.data + game.events.offsets[i]);
			if(game.events.types[i] == NETOBJTYPE_SOUNDWORLD && ev->soundid == sound)
				return game.events.client_masks[i];
		}
		return 0;
	};

	NETOBJ_PLAYER_INPUT input = {};
	input.target_y = -100;
	input.jump = 1;
	send_input(a, input);
	tick();
	EXPECT_EQ(sound_mask(SOUND_PLAYER_JUMP), cmask_all_except_one(a));

	/* the hook up to the ceiling */
	input.jump = 0;
	input.hook = 1;
	send_input(a, input);
	int mask = 0;
	for(int i = 0; i < 20 && !mask; i++)
	{
		tick();
		mask = sound_mask(SOUND_HOOK_ATTACH_GROUND);
	}
	EXPECT_EQ(mask, cmask_all_except_one(a));
}

TEST_F(World, EventsOfTheGame)
{
	ASSERT_TRUE(load(open_arena()));

	/* one indicator sits at a third of the arc, three at 1/5, 2/5, 3/5 */
	const float a = 4.712385f;
	const float s = a - 1.0471976f, e = a + 1.0471976f;
	struct
	{
		int amount;
		std::vector<float> at;
	} cases[] = {
		{1, {1.0f / 3}},
		{3, {1.0f / 5, 2.0f / 5, 3.0f / 5}},
	};
	for(auto &c : cases)
	{
		game.events.clear();
		game.create_damageind(vec2(10.7f, 20.2f), 0, c.amount);
		std::vector<const int *> inds = events_of(NETOBJTYPE_DAMAGEIND);
		ASSERT_EQ(inds.size(), c.at.size());
		for(size_t i = 0; i < inds.size(); i++)
		{
			const NETOBJ_DAMAGEIND *ind = (const NETOBJ_DAMAGEIND *)inds[i];
			EXPECT_EQ(ind->x, 10);
			EXPECT_EQ(ind->y, 20);
			EXPECT_NEAR(ind->angle, (s + (e - s) * c.at[i]) * 256.0f, 1.0f);
		}
	}

	/* sounds below 0 are none; a sound carries its mask */
	game.events.clear();
	game.create_sound(vec2(1, 2), -1);
	game.create_sound(vec2(1, 2), SOUND_HIT, cmask_one(3));
	ASSERT_EQ(game.events.num_events, 1);
	EXPECT_EQ(game.events.client_masks[0], 8);
	EXPECT_EQ(((const NETOBJ_SOUNDWORLD *)events_of(NETOBJTYPE_SOUNDWORLD)[0])->soundid, SOUND_HIT);

	/* two explosions at one spot are two events */
	game.events.clear();
	game.create_explosion(vec2(100, 100), 0, WEAPON_GRENADE, true);
	game.create_explosion(vec2(100, 100), 0, WEAPON_GRENADE, true);
	EXPECT_EQ(events_of(NETOBJTYPE_EXPLOSION).size(), 2u);
}

TEST_F(World, SnapshotsForEachClient)
{
	ASSERT_TRUE(load(open_arena()));
	int a = add_player("alice");
	int b = add_player("bob");
	make_ingame(a);
	make_ingame(b);
	tick();
	place(a, vec2(200, 100));
	place(b, vec2(1230, 100));
	tick();
	vec2 bob_at = chr(b)->pos;

	/* events reach the clients of their mask that look from less than
	   1500 units */
	int first = game.events.num_events;
	game.create_sound(bob_at + vec2(-1499, 0), SOUND_HIT);
	game.create_sound(bob_at + vec2(-1500, 0), SOUND_HIT);
	game.create_sound(bob_at, SOUND_HIT, cmask_all_except_one(b));
	SNAPSHOT *snap = snap_for(b);
	ASSERT_TRUE(snap);
	EXPECT_EQ(snap_count(snap, NETOBJTYPE_SOUNDWORLD), 1);
	EXPECT_TRUE(snap_item(snap, NETOBJTYPE_SOUNDWORLD, first)) << "the event's index is its id";

	/* both players in every snapshot; health only for one's own */
	for(int viewer : {a, b})
	{
		snap = snap_for(viewer);
		ASSERT_TRUE(snap);
		for(int cid : {a, b})
		{
			const NETOBJ_PLAYER_INFO *info = (const NETOBJ_PLAYER_INFO *)snap_item(snap, NETOBJTYPE_PLAYER_INFO, cid);
			ASSERT_TRUE(info);
			EXPECT_EQ(info->local, cid == viewer);
			EXPECT_EQ(info->cid, cid);
			const NETOBJ_CLIENT_INFO *client = (const NETOBJ_CLIENT_INFO *)snap_item(snap, NETOBJTYPE_CLIENT_INFO, cid);
			ASSERT_TRUE(client);
			char name[24];
			ints_to_str(client->name, 6, name);
			EXPECT_STREQ(name, cid == a ? "alice" : "bob");
		}
		/* more than 1000 units across: each sees only itself */
		EXPECT_FALSE(snap_item(snap, NETOBJTYPE_CHARACTER, viewer == a ? b : a));
		const NETOBJ_CHARACTER *own = (const NETOBJ_CHARACTER *)snap_item(snap, NETOBJTYPE_CHARACTER, viewer);
		ASSERT_TRUE(own);
		EXPECT_EQ(own->health, 10);
		EXPECT_EQ(own->ammocount, 10);
		EXPECT_EQ(own->weapon, WEAPON_GUN);
		EXPECT_TRUE(snap_item(snap, NETOBJTYPE_GAME, 0));
	}

	place(b, vec2(400, 100));
	tick();
	snap = snap_for(a);
	ASSERT_TRUE(snap);
	const NETOBJ_CHARACTER *other = (const NETOBJ_CHARACTER *)snap_item(snap, NETOBJTYPE_CHARACTER, b);
	ASSERT_TRUE(other);
	EXPECT_EQ(other->health, 0);
	EXPECT_EQ(other->armor, 0);
	EXPECT_EQ(other->ammocount, 0);
}

} // namespace
