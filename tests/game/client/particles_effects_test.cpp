/* Particles, effect spawners and sound sets on the game client's test map:
 * the pool's lists stay whole when it fills and empties, time steps apply
 * friction in whole 0.05 s steps, and each spawner puts its particles
 * into its group with its sprite, paced where it is a trail. */
#include "gameclient_fixture.h"

#include <game/client/components/flow.h>
#include <game/client/components/particles.h>
#include <game/client/components/skins.h>
#include <engine/demo.h>
#include <engine/packer.h>
#include <engine/snapshot.h>

#include <set>

namespace {

// Gives the helpers and tests the client's one particle pool. Its slots are linked by index
// through next and prev, with -1 ending a list, and a slot sits either in the free list or in one
// group's list. The pool outlives a single check, so tests call on_reset before they count from
// zero again.
PARTICLES &parts() { return *gameclient.particles; }

/* every slot in exactly one list, each list linked both ways */
void expect_lists_whole()
{
	// Shared by the walks over the free list and the groups, so a slot linked into two lists fails
	// at its second insert. The final size check finds slots that are in no list.
	std::set<int> seen;
	auto walk = [&](int head) {
		int prev = -1;
		for(int i = head; i != -1; i = parts().pool[i].next)
		{
			// A failed ASSERT leaves just the lambda, and the remaining lists are still walked.
			// The range check has to come before the pool is indexed, and the checks after it also
			// end the walk on a list that loops back.
			ASSERT_TRUE(i >= 0 && i < PARTICLES::MAX_PARTICLES);
			ASSERT_EQ(parts().pool[i].prev, prev);
			ASSERT_TRUE(seen.insert(i).second) << "slot " << i << " in two lists";
			prev = i;
		}
	};
	walk(parts().free_head);
	for(int g = 0; g < PARTICLES::NUM_GROUPS; g++)
		walk(parts().group_heads[g]);
	EXPECT_EQ((int)seen.size(), (int)PARTICLES::MAX_PARTICLES);
}

// Has no guard against a loop, so it relies on the lists being whole.
int group_count(int group)
{
	int n = 0;
	for(int i = parts().group_heads[group]; i != -1; i = parts().pool[i].next)
		n++;
	return n;
}

/* a particle in the open air of the test map, living long */
PARTICLE floating(vec2 vel = vec2(0, 0))
{
	PARTICLE p;
	p.set_default();
	p.position = vec2(480, 160);
	p.sprite = SPRITE_PART_BALL;
	p.velocity = vel;
	// Longer than the time steps used below add up to, so a particle dies only where a test
	// shortens its life.
	p.life_span = 100;
	return p;
}

} // namespace

// Leaves one slot free at first, so that the last add can be followed by its index. The 8191 adds
// dealt over three groups give 2731, 2730 and 2730 particles.
TEST_F(GameClientTest, ParticlePoolFillsDropsAndReusesFreedSlots)
{
	PARTICLE p = floating();
	for(int i = 0; i < PARTICLES::MAX_PARTICLES - 1; i++)
		parts().add(i % 3, &p);
	ASSERT_NE(parts().free_head, -1);
	const int last = parts().free_head;
	parts().add(PARTICLES::GROUP_GENERAL, &p);
	EXPECT_EQ(parts().free_head, -1);
	// A new particle becomes the head of its group, which is how the tests find the slot they just
	// filled.
	EXPECT_EQ(parts().group_heads[PARTICLES::GROUP_GENERAL], last);
	expect_lists_whole();

	/* the 8193rd is dropped; once one dies the next takes its slot */
	const PARTICLE before = parts().pool[0];
	parts().add(PARTICLES::GROUP_EXPLOSIONS, &p);
	parts().add(-1, &p);
	parts().add(PARTICLES::NUM_GROUPS, &p);
	EXPECT_EQ(mem_comp(&parts().pool[0], &before, sizeof(before)), 0);
	// 8192 / 3 is 2730, the group's count from the first loop, so the dropped particle was not
	// linked in.
	EXPECT_EQ(group_count(PARTICLES::GROUP_EXPLOSIONS), PARTICLES::MAX_PARTICLES / 3);

	const int dying = parts().group_heads[PARTICLES::GROUP_PROJECTILE_TRAIL];
	// With no life left, an age of 0.001 s is enough to end this one, while the others have 100 s.
	parts().pool[dying].life_span = 0;
	parts().update(0.001f);
	EXPECT_EQ(parts().free_head, dying);
	expect_lists_whole();
	// The slot was freed by another group, so this also shows that slots are not tied to groups.
	parts().add(PARTICLES::GROUP_EXPLOSIONS, &p);
	EXPECT_EQ(parts().group_heads[PARTICLES::GROUP_EXPLOSIONS], dying);
	EXPECT_EQ(parts().free_head, -1);
	expect_lists_whole();

	gameclient.on_reset();
	for(int g = 0; g < PARTICLES::NUM_GROUPS; g++)
		EXPECT_EQ(parts().group_heads[g], -1);
	expect_lists_whole();
}

TEST_F(GameClientTest, ParticleTimeStepsFrictionAndBounces)
{
	PARTICLE p = floating(vec2(100, 0));
	p.friction = 0.5f;
	parts().add(PARTICLES::GROUP_GENERAL, &p);
	// Refers to the slot in the pool, not to p, so it shows what update does. It stands for this
	// particle only until the pool is reset.
	PARTICLE &live = parts().pool[parts().group_heads[PARTICLES::GROUP_GENERAL]];

	/* no time, or time backwards: nothing changes, nothing turns NaN */
	const PARTICLE before = live;
	for(float dt : {0.0f, -0.5f, -0.0f})
	{
		parts().update(dt);
		// Comparing bytes also catches a NaN, and a change in the links or the age.
		EXPECT_EQ(mem_comp(&live, &before, sizeof(before)), 0) << dt;
	}

	/* 0.12 s: two friction steps, 0.02 s carried into the next frame */
	parts().update(0.12f);
	// Each 0.05 s step halves the speed, so two steps take 100 to 25. The move uses the slowed
	// speed over the whole frame: 25 * 0.12 = 3.
	EXPECT_NEAR(live.velocity.x, 25.0f, 0.01f);
	EXPECT_NEAR(live.position.x, 480 + 3.0f, 0.01f);
	EXPECT_NEAR(live.age, 0.12f, 1e-6f);
	parts().update(0.04f);
	// The carried 0.02 s and the new 0.04 s make 0.06 s, enough for one more step: 25 becomes
	// 12.5. Without the carry there would be none.
	EXPECT_NEAR(live.velocity.x, 12.5f, 0.01f);

	/* a stall past 2 s applies none */
	parts().update(2.5f);
	// Counted in steps, 2.5 s would be 50 halvings and leave almost no speed.
	EXPECT_NEAR(live.velocity.x, 12.5f, 0.01f);

	/* falling onto the floor at y 320 turns the fall up, slower */
	PARTICLE drop = floating(vec2(0, 1000));
	drop.position = vec2(160, 300);
	parts().on_reset();
	parts().add(PARTICLES::GROUP_GENERAL, &drop);
	PARTICLE &d = parts().pool[parts().group_heads[PARTICLES::GROUP_GENERAL]];
	// At 1000 a second the drop would move 40 down, from 300 to 340 and through the floor at 320.
	// The blocked move leaves y where it was, and the speed turns upward at between about a tenth
	// and the whole of its size.
	parts().update(0.04f);
	EXPECT_EQ(d.position.y, 300.0f);
	EXPECT_LT(d.velocity.y, -99.0f);
	EXPECT_GE(d.velocity.y, -1000.0f);
}

TEST_F(GameClientTest, SpawnersFillTheirGroupsWithTheirSprites)
{
	EFFECTS &fx = *gameclient.effects;
	struct CASE
	{
		const char *name;
		std::function<void()> spawn;
		int group;
		int count;
		// Compared as a whole set, so playerdeath's 64 particles must show all three splat sprites
		// between them and no other.
		std::set<int> sprites;
		int sounds;
	} cases[] = {
		{"hammerhit", [&] { fx.hammerhit(vec2(300, 200)); }, PARTICLES::GROUP_EXPLOSIONS, 1, {SPRITE_PART_EXPL01}, 1},
		{"bullettrail", [&] { fx.bullettrail(vec2(300, 200)); }, PARTICLES::GROUP_PROJECTILE_TRAIL, 1,
			{SPRITE_PART_BALL}, 0},
		{"powerupshine", [&] { fx.powerupshine(vec2(300, 200), vec2(32, 12)); }, PARTICLES::GROUP_GENERAL, 1,
			{SPRITE_PART_SLICE}, 0},
		{"air_jump", [&] { fx.air_jump(vec2(300, 200)); }, PARTICLES::GROUP_GENERAL, 2, {SPRITE_PART_AIRJUMP}, 1},
		{"skidtrail", [&] { fx.skidtrail(vec2(300, 200), vec2(0, 0)); }, PARTICLES::GROUP_GENERAL, 1,
			{SPRITE_PART_SMOKE}, 0},
		{"smoketrail", [&] { fx.smoketrail(vec2(300, 200), vec2(0, 0)); }, PARTICLES::GROUP_PROJECTILE_TRAIL, 1,
			{SPRITE_PART_SMOKE}, 0},
		{"playerspawn", [&] { fx.playerspawn(vec2(300, 200)); }, PARTICLES::GROUP_GENERAL, 32, {SPRITE_PART_SHELL},
			1},
		{"playerdeath", [&] { fx.playerdeath(vec2(300, 200), -1); }, PARTICLES::GROUP_GENERAL, 64,
			{SPRITE_PART_SPLAT01, SPRITE_PART_SPLAT02, SPRITE_PART_SPLAT03}, 0},
	};
	for(CASE &c : cases)
	{
		parts().on_reset();
		gameclient.sounds->num_played = 0;
		// Raised by hand rather than through update_pacing, so the result does not depend on the
		// clock.
		fx.trail_due = fx.smoke_due = true;
		c.spawn();
		EXPECT_EQ(group_count(c.group), c.count) << c.name;
		std::set<int> sprites;
		for(int i = parts().group_heads[c.group]; i != -1; i = parts().pool[i].next)
			sprites.insert(parts().pool[i].sprite);
		EXPECT_EQ(sprites, c.sprites) << c.name;
		EXPECT_EQ(gameclient.sounds->num_played, c.sounds) << c.name;

		/* the paced ones do nothing while their flag is down */
		parts().on_reset();
		fx.trail_due = fx.smoke_due = false;
		c.spawn();
		// The name is a plain char pointer; wrapping the other side in std::string compares the
		// text instead of the addresses.
		const bool paced = c.name == std::string("bullettrail") || c.name == std::string("powerupshine") ||
				   c.name == std::string("skidtrail") || c.name == std::string("smoketrail");
		EXPECT_EQ(group_count(c.group), paced ? 0 : c.count) << c.name;
	}

	/* an explosion: its flash below the players, 24 smoke puffs above */
	parts().on_reset();
	// Both flags are still down from the last case, so the 24 puffs also show that an explosion is
	// not paced.
	fx.explosion(vec2(300, 200));
	EXPECT_EQ(group_count(PARTICLES::GROUP_EXPLOSIONS), 1);
	EXPECT_EQ(group_count(PARTICLES::GROUP_GENERAL), 24);
}

TEST_F(GameClientTest, DeathBloodIsWhiteWithoutAClientAndTheSkinsOtherwise)
{
	// -1 and the client limit lie just outside the valid ids and must give white. 3 is a valid id
	// and takes the blood colour of its skin.
	for(int cid : {-1, 3, (int)PROTOCOL_MAX_CLIENTS})
	{
		parts().on_reset();
		gameclient.clients[3].skin_id = 0;
		gameclient.effects->playerdeath(vec2(300, 200), cid);
		const vec3 blood = cid == 3 ? gameclient.skins->get(0)->blood_color : vec3(1, 1, 1);
		for(int i = parts().group_heads[PARTICLES::GROUP_GENERAL]; i != -1; i = parts().pool[i].next)
		{
			const vec4 c = parts().pool[i].color;
			// One brightness factor between 0.75 and 1 scales the three colour channels together.
			// It is recovered from red, which therefore must not be zero in the skin's blood
			// colour, and then checked against green and blue.
			const float f = c.r / blood.r;
			ASSERT_TRUE(f >= 0.75f - 1e-4f && f <= 1.0f + 1e-4f) << cid;
			EXPECT_NEAR(c.g, blood.g * f, 1e-4f) << cid;
			EXPECT_NEAR(c.b, blood.b * f, 1e-4f) << cid;
			EXPECT_EQ(c.a, 0.75f);
		}
	}
}

TEST_F(GameClientTest, PacingRaisesEachFlagAtMostOnceInAHundredthOfASecond)
{
	EFFECTS &fx = *gameclient.effects;
	const int64_t step = time_freq() / 100;
	// Starts ahead of the present, so pacing times left from earlier updates are more than a step
	// old.
	const int64_t t0 = time_get() + 10 * step;
	fx.update_pacing(t0);
	EXPECT_TRUE(fx.trail_due && fx.smoke_due);
	fx.update_pacing(t0 + step);
	EXPECT_FALSE(fx.trail_due || fx.smoke_due);
	// Exactly one step after the last raise is too early; one clock unit more is enough.
	fx.update_pacing(t0 + step + 1);
	EXPECT_TRUE(fx.trail_due && fx.smoke_due);

	/* a trail called four times a pace: one puff each time more than a
	   pace has passed, every fifth call */
	parts().on_reset();
	for(int frame = 0; frame < 100; frame++)
	{
		fx.update_pacing(t0 + 2 * step + frame * step / 4);
		fx.bullettrail(vec2(300, 200));
	}
	// The flags last rose at t0 + step + 1. Frame 0 comes just under a step later and gets
	// nothing; frame 1 gets the first puff. Four frames on is exactly one step, still too early,
	// so the next comes at frame 6, and so on to 96: 20 puffs.
	EXPECT_EQ(group_count(PARTICLES::GROUP_PROJECTILE_TRAIL), 20);
}

TEST_F(GameClientTest, FlowWithoutAGridDoesNothingAndWithOneStaysInside)
{
	FLOW &flow = *gameclient.flow;
	ASSERT_EQ(flow.cells, nullptr);
	flow.add(vec2(100, 100), vec2(5, 5), 10);
	flow.update();
	EXPECT_EQ(flow.get(vec2(100, 100)), vec2(0, 0));

	flow.init();
	ASSERT_NE(flow.cells, nullptr);
	EXPECT_EQ(flow.width, 60);
	EXPECT_EQ(flow.height, 22);
	gameclient.effects->explosion(vec2(480, 160));
	// The explosion pushes outward, so the flow points right on its right side and left on its
	// left.
	EXPECT_GT(flow.get(vec2(480 + 16, 160)).x, 0);
	EXPECT_LT(flow.get(vec2(480 - 16, 160)).x, 0);
	const vec2 v = flow.get(vec2(480 + 16, 160));
	flow.update();
	// One update keeps 85 percent of the flow.
	EXPECT_NEAR(flow.get(vec2(480 + 16, 160)).x, v.x * 0.85f, 1e-3f);
	/* far outside, and positions no int holds */
	for(vec2 far : {vec2(-1, 5), vec2(960, 5), vec2(1e30f, 5), vec2(5, -1e30f), vec2(NAN, 5)})
	{
		// Converting NaN or 1e30 to int is undefined in C++, so the range has to be checked while
		// the position is still a float.
		flow.add(far, vec2(1, 1), 10);
		EXPECT_EQ(flow.get(far), vec2(0, 0));
	}
	mem_free(flow.cells);
	// Cleared along with the free, because a null pointer is what marks the flow as having no
	// grid.
	flow.cells = nullptr;
}

TEST_F(GameClientTest, SoundSetsNeverRepeatAMemberAndUnknownSetsPlayNothing)
{
	SOUNDSET *two = &data->sounds[SOUND_HIT];
	ASSERT_EQ(two->num_sounds, 2);
	// Matches no member index, so the first play cannot fail the comparison.
	int previous = -2;
	for(int i = 0; i < 20; i++)
	{
		gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_HIT, 1.0f, vec2(0, 0));
		EXPECT_NE(two->last, previous);
		previous = two->last;
	}
	SOUNDSET *one = &data->sounds[SOUND_CTF_DROP];
	ASSERT_EQ(one->num_sounds, 1);
	gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_CTF_DROP, 1.0f, vec2(0, 0));
	// A set of one has no other member to change to, so the second play must accept the same one
	// and return.
	gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_CTF_DROP, 1.0f, vec2(0, 0));

	gameclient.sounds->num_played = 0;
	for(int set : {-1, (int)NUM_SOUNDS, 1 << 30})
		gameclient.sounds->play(SOUNDS::CHN_WORLD, set, 1.0f, vec2(0, 0));
	EXPECT_EQ(gameclient.sounds->num_played, 0);
}

namespace {
std::vector<std::string> demo_messages;
void on_demo_snapshot(const void *data, int size) {}
// Built with the size, since packed data may contain zero bytes that would end a C string early.
void on_demo_message(const void *data, int size) { demo_messages.emplace_back((const char *)data, size); }
} // namespace

TEST_F(GameClientTest, PredictedSoundsAreRecordedIntoTheDemoAndPlayed)
{
	static char snap[SNAPSHOT_MAX_SIZE];
	SNAP_BUILDER builder;
	snapbuild_init(&builder);
	const int snap_size = snapbuild_finish(&builder, snap);
	ASSERT_EQ(demorec_record_start("demos/sounds.demo", "0.5 test", "test", 0, "client"), 0);
	demorec_record_snapshot(100, snap, snap_size);
	// Played between two empty snapshots, so the recording is running and the sound is the one
	// message expected in it.
	gameclient.sounds->play_and_record(SOUNDS::CHN_WORLD, SOUND_PLAYER_JUMP, 1.0f, vec2(10, 20));
	demorec_record_snapshot(101, snap, snap_size);
	ASSERT_EQ(demorec_record_stop(), 0);
	EXPECT_EQ(gameclient.sounds->num_played, 1);

	demo_messages.clear();
	demorec_playback_registercallbacks(on_demo_snapshot, on_demo_message);
	ASSERT_EQ(demorec_playback_load("demos/sounds.demo"), 0);
	// The body is empty because nextframe itself hands the recorded data to the callbacks
	// registered above.
	while(!demorec_playback_info()->paused && demorec_playback_nextframe())
	{
	}
	demorec_playback_stop();
	/* the sound as one message of the demo, whole: this fixture runs no
	   engine start-up, so the codec builds itself for the recorder */
	ASSERT_EQ(demo_messages.size(), 1u);
	const std::string &m = demo_messages[0];
	int sys = -1;
	// Starts the unpacker that the later msg_unpack calls read from, so it has to come first. sys
	// begins at -1 so that the 0 checked next must have been written here.
	EXPECT_EQ(msg_unpack_start(m.data(), (int)m.size(), &sys), NETMSGTYPE_SV_SOUNDGLOBAL);
	EXPECT_EQ(sys, 0);
	EXPECT_EQ(msg_unpack_int(), SOUND_PLAYER_JUMP);
	EXPECT_FALSE(msg_unpack_error());
}
