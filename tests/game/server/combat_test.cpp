/* Weapons, damage, projectiles, lasers and pickups, in process. */
#include "gamefixture.h"

#include <game/content.h>

#include <climits>

namespace {

class Combat : public GAME_FIXTURE
{
protected:
	int a = -1;
	int b = -1;
	NETOBJ_PLAYER_INPUT input = {};

	/* two characters hanging in the air of the open arena, far apart */
	void SetUp() override
	{
		GAME_FIXTURE::SetUp();
		ASSERT_TRUE(load(open_arena()));
		a = add_player("a");
		b = add_player("b");
		tick();
		ASSERT_TRUE(chr(a) && chr(b));
		place(a, vec2(200, 100));
		place(b, vec2(900, 100));
		input.target_x = 100;
		input.target_y = 0;
		/* a character acts on direct input after its third input */
		for(int i = 0; i < 3; i++)
			send_input(a, input);
	}

	void click_fire()
	{
		input.fire += 2;
		send_input(a, input);
	}

	std::vector<PROJECTILE *> projectiles()
	{
		std::vector<PROJECTILE *> out;
		for(ENTITY *e = game.world.find_first(NETOBJTYPE_PROJECTILE); e; e = e->typenext())
			out.push_back((PROJECTILE *)e);
		return out;
	}

	bool has_sound(int sound)
	{
		for(const int *ev : events_of(NETOBJTYPE_SOUNDWORLD))
		{
			if(((const NETOBJ_SOUNDWORLD *)ev)->soundid == sound)
				return true;
		}
		return false;
	}
};

TEST_F(Combat, ExplosionFalloff)
{
	struct
	{
		float distance;
		int owner_is_victim;
		int health;
		vec2 push;
	} cases[] = {
		{0.0f, 0, 4, vec2(0, 12)}, /* at the centre: straight down, full 6 */
		{91.5f, 0, 7, vec2(6, 0)},
		{120.0f, 0, 9, vec2(2.0689654f, 0)},
		{121.0f, 0, 10, vec2(0, 0)}, /* int(damage) is 0: nothing at all */
		{0.0f, 1, 7, vec2(0, 12)}, /* one's own blast: half */
	};
	for(auto &c : cases)
	{
		CHARACTER *victim = chr(b);
		victim->health = 10;
		victim->armor = 0;
		victim->core.vel = vec2(0, 0);
		game.create_explosion(victim->pos - vec2(c.distance, 0), c.owner_is_victim ? b : a, WEAPON_GRENADE, false);
		EXPECT_EQ(victim->health, c.health) << c.distance;
		EXPECT_NEAR(victim->core.vel.x, c.push.x, 0.001f) << c.distance;
		EXPECT_NEAR(victim->core.vel.y, c.push.y, 0.001f) << c.distance;
	}
}

TEST_F(Combat, DamageThroughArmorAndOnOneself)
{
	struct
	{
		int damage;
		bool self;
		int health, armor;
		int health_after, armor_after;
	} cases[] = {
		{6, false, 10, 3, 7, 0}, /* one point reaches health, armor takes 3 */
		{2, false, 10, 5, 9, 4},
		{1, false, 10, 3, 10, 2},
		{4, true, 10, 0, 8, 0}, /* halved */
		{1, true, 10, 0, 9, 0},
		{0, true, 10, 0, 9, 0}, /* never nothing */
	};
	for(auto &c : cases)
	{
		CHARACTER *victim = chr(b);
		victim->health = c.health;
		victim->armor = c.armor;
		EXPECT_TRUE(victim->take_damage(vec2(0, 0), c.damage, c.self ? b : a, WEAPON_GUN));
		EXPECT_EQ(victim->health, c.health_after) << c.damage;
		EXPECT_EQ(victim->armor, c.armor_after) << c.damage;
		EXPECT_EQ(victim->emote, EMOTE_PAIN);
	}
}

TEST_F(Combat, DeathScoresAndAnnounces)
{
	chr(b)->health = 3;
	EXPECT_FALSE(chr(b)->take_damage(vec2(0, 0), 5, a, WEAPON_RIFLE));
	EXPECT_FALSE(chr(b));
	EXPECT_EQ(game.players[a]->score, 1);
	EXPECT_EQ(chr(a)->emote, EMOTE_HAPPY);
	EXPECT_EQ(count_log("kill killer='0:a' victim='1:b' weapon=4 special=0"), 1);
	EXPECT_EQ(events_of(NETOBJTYPE_DEATH).size(), 1u);
	EXPECT_EQ(game.players[b]->respawn_tick, server_tick() + 25);

	/* dying by one's own hand costs a point */
	chr(a)->take_damage(vec2(0, 0), 30, a, WEAPON_GRENADE);
	EXPECT_EQ(game.players[a]->score, 0);
}

TEST(CountInput, PressesOfACounter)
{
	struct
	{
		int prev, cur, presses;
	} cases[] = {
		{0, 0, 0}, {0, 1, 1}, {0, 2, 1}, {1, 2, 0}, {0, 4, 2}, {63, 1, 1}, {62, 2, 2}, {-1, 1, 1}, {64, 65, 1},
	};
	for(auto &c : cases)
		EXPECT_EQ(count_input(c.prev, c.cur), c.presses) << c.prev << " " << c.cur;
}

TEST_F(Combat, WeaponSwitching)
{
	CHARACTER *c = chr(a);
	c->weapons[WEAPON_SHOTGUN].got = true;
	c->weapons[WEAPON_RIFLE].got = true;
	ASSERT_EQ(c->active_weapon, WEAPON_GUN);

	/* next skips what is not owned */
	input.next_weapon += 4;
	send_input(a, input);
	EXPECT_EQ(c->active_weapon, WEAPON_RIFLE);
	EXPECT_EQ(c->last_weapon, WEAPON_GUN);
	input.prev_weapon += 6;
	send_input(a, input);
	EXPECT_EQ(c->active_weapon, WEAPON_HAMMER);

	/* a wish names the weapon plus one; one not owned is refused */
	input.wanted_weapon = WEAPON_SHOTGUN + 1;
	send_input(a, input);
	EXPECT_EQ(c->active_weapon, WEAPON_SHOTGUN);
	input.wanted_weapon = WEAPON_GRENADE + 1;
	send_input(a, input);
	EXPECT_EQ(c->active_weapon, WEAPON_SHOTGUN);
	/* wishes beyond the weapons, hostile ones too, ask for nothing */
	for(int wish : {NUM_WEAPONS + 1, -5, INT_MIN, INT_MAX})
	{
		input.wanted_weapon = wish;
		send_input(a, input);
		EXPECT_EQ(c->active_weapon, WEAPON_SHOTGUN) << wish;
		EXPECT_EQ(c->queued_weapon, -1) << wish;
	}
	input.wanted_weapon = 0;

	/* owning nothing, next presses find nothing and end */
	for(auto &w : c->weapons)
		w.got = false;
	input.next_weapon += 2;
	send_input(a, input);
	EXPECT_EQ(c->active_weapon, WEAPON_SHOTGUN);

	/* the ninja holds the hands */
	c->weapons[WEAPON_GUN].got = true;
	c->weapons[WEAPON_NINJA].got = true;
	input.wanted_weapon = WEAPON_GUN + 1;
	send_input(a, input);
	EXPECT_EQ(c->active_weapon, WEAPON_SHOTGUN);
}

TEST_F(Combat, GunAmmoReloadAndRegeneration)
{
	CHARACTER *c = chr(a);
	size_t before = projectiles().size();
	click_fire();
	std::vector<PROJECTILE *> shots = projectiles();
	ASSERT_EQ(shots.size(), before + 1);
	EXPECT_EQ(shots[0]->lifespan, 100);
	EXPECT_EQ(shots[0]->direction, vec2(1, 0));
	EXPECT_EQ(shots[0]->pos, c->pos + vec2(21, 0));
	EXPECT_EQ(c->weapons[WEAPON_GUN].ammo, 9);
	EXPECT_EQ(c->reload_timer, 125 * 50 / 1000);

	/* one shot back 500 ms after the reload ran out, and never above 10 */
	int ticks = 0;
	while(c->weapons[WEAPON_GUN].ammo == 9 && ticks < 100)
	{
		tick();
		ticks++;
	}
	EXPECT_EQ(c->weapons[WEAPON_GUN].ammo, 10);
	EXPECT_EQ(ticks, 6 + 1 + 25);
	tick(60);
	EXPECT_EQ(c->weapons[WEAPON_GUN].ammo, 10);

	/* without ammunition: a click costs 125 ms and says so */
	tick(10);
	c->weapons[WEAPON_GUN].ammo = 0;
	before = projectiles().size();
	game.events.clear();
	click_fire();
	EXPECT_EQ(projectiles().size(), before);
	EXPECT_EQ(c->reload_timer, 6);
	EXPECT_TRUE(has_sound(SOUND_WEAPON_NOAMMO));
}

TEST_F(Combat, AimOfNothingPointsUp)
{
	input.target_x = 0;
	input.target_y = 0;
	send_input(a, input);
	EXPECT_EQ(chr(a)->input.target_y, -1);
	size_t before = projectiles().size();
	click_fire();
	ASSERT_EQ(projectiles().size(), before + 1);
	EXPECT_EQ(projectiles()[0]->direction, vec2(0, -1));
}

TEST_F(Combat, ShotgunSpread)
{
	CHARACTER *c = chr(a);
	c->weapons[WEAPON_SHOTGUN].got = true;
	c->weapons[WEAPON_SHOTGUN].ammo = 10;
	c->set_weapon(WEAPON_SHOTGUN);
	size_t before = projectiles().size();
	click_fire();
	std::vector<PROJECTILE *> shots = projectiles();
	ASSERT_EQ(shots.size(), before + 5);

	/* newest first: the list runs from the last pellet to the first */
	const float angles[] = {0.185f, 0.070f, 0, -0.070f, -0.185f};
	const float speeds[] = {0.8f, 0.9f, 1.0f, 0.9f, 0.8f};
	for(int i = 0; i < 5; i++)
	{
		EXPECT_NEAR(atan2f(shots[i]->direction.y, shots[i]->direction.x), angles[i], 0.0001f) << i;
		EXPECT_NEAR(length(shots[i]->direction), speeds[i], 0.0001f) << i;
		EXPECT_EQ(shots[i]->lifespan, 10);
	}
	EXPECT_EQ(c->weapons[WEAPON_SHOTGUN].ammo, 9);
	EXPECT_EQ(c->reload_timer, 500 * 50 / 1000);
}

TEST_F(Combat, HammerNeverRunsOut)
{
	CHARACTER *c = chr(a);
	c->set_weapon(WEAPON_HAMMER);
	for(int i = 0; i < 3; i++)
	{
		/* each hit throws the target away: bring it back */
		place(a, vec2(200, 100));
		place(b, vec2(230, 100));
		game.events.clear();
		click_fire();
		/* up and away from the swing, on top of the hit's own push up; a
		   hit holds the hammer for a third of a second */
		vec2 throw_vel = vec2(0, -1.0f) + normalize(vec2(1, 0) + vec2(0, -1.1f)) * 10.0f;
		EXPECT_NEAR(chr(b)->core.vel.x, throw_vel.x, 0.0001f);
		EXPECT_NEAR(chr(b)->core.vel.y, throw_vel.y, 0.0001f);
		EXPECT_EQ(c->reload_timer, 50 / 3);
		std::vector<const int *> hits = events_of(NETOBJTYPE_HAMMERHIT);
		ASSERT_EQ(hits.size(), 1u);
		EXPECT_EQ(hits[0][0], 200) << "at the swinger";
		tick(20);
	}
	EXPECT_EQ(c->weapons[WEAPON_HAMMER].ammo, -1);
	ASSERT_TRUE(chr(b));
	EXPECT_EQ(chr(b)->health, 10 - 3 * 3);

	/* a swing at nothing costs the hammer's own fire delay */
	place(b, vec2(900, 100));
	click_fire();
	EXPECT_EQ(c->reload_timer, 125 * 50 / 1000);
}

TEST_F(Combat, ProjectileEnds)
{
	/* a grenade at the end of its life explodes with its sound; a bullet
	   just vanishes */
	struct
	{
		int weapon;
		int flags;
		int sound;
		bool explodes;
	} cases[] = {
		{WEAPON_GRENADE, PROJECTILE::FLAG_EXPLODE, SOUND_GRENADE_EXPLODE, true},
		{WEAPON_GUN, 0, SOUND_HIT, false},
	};
	for(auto &c : cases)
	{
		new PROJECTILE(c.weapon, a, vec2(600, 60), vec2(0, 0), 2, 1, c.flags, 0, c.sound, c.weapon);
		tick(3);
		EXPECT_EQ(has_sound(c.sound), c.explodes) << c.weapon;
		EXPECT_EQ(!events_of(NETOBJTYPE_EXPLOSION).empty(), c.explodes) << c.weapon;
		tick();
		EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), 0);
	}

	/* one that meets a character hurts it with its own push */
	place(b, vec2(700, 100));
	new PROJECTILE(WEAPON_GUN, a, vec2(600, 100), vec2(1, 0), 100, 1, 0, 0, -1, WEAPON_GUN);
	tick(3);
	EXPECT_EQ(chr(b)->health, 9);
	EXPECT_EQ(num_entities(NETOBJTYPE_PROJECTILE), 0);
}

TEST_F(Combat, LaserBounces)
{
	/* the right wall starts at x 1248: 100 units from the beam's start */
	tuning.laser_bounce_num = 1;
	LASER *laser = new LASER(vec2(1148, 60), vec2(1, 0), 800, a);
	EXPECT_NEAR(laser->energy, 700, 2);
	EXPECT_EQ(laser->bounces, 1);
	EXPECT_EQ(laser->direction, vec2(-1, 0));
	EXPECT_TRUE(has_sound(SOUND_RIFLE_BOUNCE)) << "the sound is an event of this tick";

	/* the next segment after the bounce delay: 700 units back, no wall */
	int delay = 150 * 50 / 1000 + 1;
	tick(delay);
	EXPECT_LT(laser->energy, 0);
	EXPECT_NEAR(laser->pos.x, 1248 - 2 - 700, 3);
	tick(delay);
	EXPECT_EQ(num_entities(NETOBJTYPE_LASER), 0);

	/* a second wall within reach ends the beam there */
	laser = new LASER(vec2(300, 60), vec2(-1, 0), 1500, a);
	EXPECT_EQ(laser->bounces, 1);
	tick(delay);
	EXPECT_EQ(laser->bounces, 2);
	EXPECT_LT(laser->energy, 0);
	EXPECT_NEAR(laser->pos.x, 1248, 4);
}

TEST_F(Combat, LaserHitsOthersNeverItsOwner)
{
	place(b, vec2(500, 100));
	chr(b)->health = 10;
	LASER *laser = new LASER(chr(a)->pos, vec2(1, 0), 800, a);
	EXPECT_LT(laser->energy, 0);
	EXPECT_EQ(laser->pos.x, 500.0f);
	EXPECT_EQ(chr(b)->health, 5);
	EXPECT_EQ(chr(a)->health, 10);

	/* fired by the character: from its centre, with the rifle's reach */
	CHARACTER *c = chr(a);
	c->weapons[WEAPON_RIFLE].got = true;
	c->weapons[WEAPON_RIFLE].ammo = 10;
	c->set_weapon(WEAPON_RIFLE);
	game.events.clear();
	click_fire();
	EXPECT_TRUE(has_sound(SOUND_RIFLE_FIRE));
	EXPECT_FALSE(chr(b)) << "the second beam finished it";
	EXPECT_EQ(count_log("victim='1:b' weapon=4"), 1);
	EXPECT_EQ(c->weapons[WEAPON_RIFLE].ammo, 9);
	EXPECT_EQ(c->reload_timer, 800 * 50 / 1000);
}

TEST_F(Combat, NinjaDashAndDuration)
{
	CHARACTER *c = chr(a);
	c->weapons[WEAPON_NINJA].got = true;
	c->weapons[WEAPON_NINJA].ammo = -1;
	c->ninja.activation_tick = server_tick();
	c->last_weapon = WEAPON_GUN;
	c->active_weapon = WEAPON_NINJA;
	place(b, c->pos + vec2(300, 0));

	float x0 = c->pos.x;
	click_fire();
	tick(12);
	EXPECT_NEAR(c->pos.x - x0, 9 * 50, 1) << "50 units a tick while the dash lasts";
	ASSERT_TRUE(chr(b));
	EXPECT_EQ(chr(b)->health, 1) << "the ninja's 9 damage, once per dash";

	/* 15 seconds after the pickup the old weapon is back */
	while(server_tick() <= c->ninja.activation_tick + 750)
	{
		EXPECT_EQ(c->active_weapon, WEAPON_NINJA);
		tick();
	}
	tick();
	EXPECT_EQ(c->active_weapon, WEAPON_GUN);
	EXPECT_FALSE(c->weapons[WEAPON_NINJA].got);
}

class Pickups : public GAME_FIXTURE
{
};

TEST_F(Pickups, TakenWithinFortyUnits)
{
	std::vector<std::string> rows = open_arena();
	rows[6][20] = 'H';
	rows[6][30] = 'G';
	ASSERT_TRUE(load(rows));
	int a = add_player("a");
	tick();
	const vec2 health_at(20 * 32 + 16, 6 * 32 + 16);
	struct
	{
		float distance;
		int health;
		int health_after;
	} cases[] = {
		{0, 10, 10}, /* full health: it stays */
		{41, 5, 5},
		{39, 5, 6},
	};
	for(auto &c : cases)
	{
		place(a, health_at + vec2(c.distance, 0));
		chr(a)->health = c.health;
		game.world.tick();
		EXPECT_EQ(chr(a)->health, c.health_after) << c.distance;
	}
	EXPECT_EQ(count_log("pickup player='0:a' item=0/0"), 1);

	/* back after 15 seconds */
	place(a, health_at);
	chr(a)->health = 5;
	tick(15 * 50);
	EXPECT_EQ(chr(a)->health, 5);
	tick(1);
	EXPECT_EQ(chr(a)->health, 6);

	/* a weapon at its maximum is left; below it tops up by 10 */
	place(a, vec2(30 * 32 + 16, 6 * 32 + 16));
	chr(a)->weapons[WEAPON_SHOTGUN].got = true;
	chr(a)->weapons[WEAPON_SHOTGUN].ammo = 10;
	tick();
	EXPECT_EQ(count_log("item=2/2"), 0);
	chr(a)->weapons[WEAPON_SHOTGUN].ammo = 3;
	tick();
	EXPECT_EQ(chr(a)->weapons[WEAPON_SHOTGUN].ammo, 10);
	EXPECT_EQ(count_log("item=2/2"), 1);
}

TEST_F(Pickups, NinjaAfterItsDelay)
{
	std::vector<std::string> rows = open_arena();
	rows[6][20] = 'N';
	ASSERT_TRUE(load(rows));
	int a = add_player("a");
	int b = add_player("b");
	tick();
	place(a, vec2(20 * 32 + 16, 6 * 32 + 16));
	place(b, vec2(500, 100));
	tick(90 * 50 - 2);
	EXPECT_NE(chr(a)->active_weapon, WEAPON_NINJA) << "90 seconds after the world starts";
	place(a, vec2(20 * 32 + 16, 6 * 32 + 16));
	tick(3);
	EXPECT_EQ(chr(a)->active_weapon, WEAPON_NINJA);
	EXPECT_EQ(chr(a)->emote, EMOTE_ANGRY);
	EXPECT_EQ(chr(b)->emote, EMOTE_SURPRISE);
}

} // namespace
