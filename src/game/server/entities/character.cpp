/*
 * Runs a character from spawn() to death. An arriving input can switch weapons and fire at once
 * through on_direct_input(); tick() feeds the stored input to the core, tests for death tiles and
 * runs the weapons; tick_defered() moves the core, copies its position to pos and picks the core
 * to send; snap() writes the network object for one client. The alive flag is the shared gate:
 * once die() or destroy() clears it, ticks, snaps and damage return at once, though neither of the
 * two frees the object.
 */
#include "character.h"

#include "laser.h"
#include "projectile.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/packer.h>
#include <game/collision.h>
#include <game/content.h>
#include <game/server/clientpool.h>
#include <game/server/gamecontext.h>
#include <game/server/race_character.h>

#include <new>

static CLIENT_POOL<CHARACTER> pool;

// The client id picks the block, and the pool asserts that it is free, so a client's old character
// must be deleted before a new one is made.
void *CHARACTER::operator new(size_t size, int client_id)
{
	return pool.take(size, client_id);
}

void CHARACTER::operator delete(void *block)
{
	pool.give_back(block);
}

void CHARACTER::operator delete(void *block, int client_id)
{
	operator delete(block);
}

// Walks the counter from prev to cur and counts the even values it leaves. From 62 to 1 it passes
// 62, 63 and 0, which makes two presses; from 1 to 2 is only a release and gives 0.
int count_input(int prev, int cur)
{
	// Both ends must be masked: i stays within 0 to 63, so an unmasked cur of 64 would never be
	// reached and the loop would not end.
	prev &= 63;
	cur &= 63;
	int presses = 0;
	for(int i = prev; i != cur; i = (i + 1) & 63)
	{
		if(!(i & 1))
			presses++;
	}
	return presses;
}

/* An aim of (0, 0) has no direction; it points up instead, so that no shot
   or hook ever flies along a NaN. */
static void fix_aim(NETOBJ_PLAYER_INPUT *input)
{
	if(input->target_x == 0 && input->target_y == 0)
		input->target_y = -1;
}

CHARACTER::CHARACTER()
	: ENTITY(NETOBJTYPE_CHARACTER)
{
	proximity_radius = CHARACTER_CORE::phys_size;
}

// The world core holds a plain pointer to core, which must be gone before the block returns to the
// pool.
CHARACTER::~CHARACTER()
{
	unregister_core();
}

int CHARACTER::client_id() const
{
	return player ? player->client_id : -1;
}

// Clears the slot only while it still points to this core, so die(), destroy() and the destructor
// can each call it without harm.
void CHARACTER::unregister_core()
{
	int cid = client_id();
	if(client_id_valid(cid) && game.world.core.characters[cid] == &core)
		game.world.core.characters[cid] = nullptr;
}

// Sets neither health nor weapons: these keep the header's defaults until something else fills
// them. The controller's spawn hook comes last, when the character is already registered, inserted
// and alive.
bool CHARACTER::spawn(PLAYER *owner, vec2 spawn_pos, int spawn_team)
{
	player_state = PLAYERSTATE_UNKNOWN;
	emote_stop_tick = -1;
	last_action_tick = -1;
	active_weapon = game.controller->is_race() ? WEAPON_HAMMER : WEAPON_GUN;
	last_weapon = WEAPON_HAMMER;
	queued_weapon = -1;
	race_state = RACE_NONE;

	player = owner;
	pos = spawn_pos;
	team = spawn_team;

	// The core must be complete before it is copied below, or the first snapshot would carry a
	// core without its position.
	core.reset();
	core.world = &game.world.core;
	core.pos = pos;
	game.world.core.characters[player->client_id] = &core;

	/* the players tick after the world, so a character spawned there is
	   snapped before its first deferred tick: it goes out as spawned */
	reckoning_tick = server_tick();
	send_core = core;
	reckoning_core = core;

	game.world.insert_entity(this);
	alive = true;

	game.controller->on_character_spawn(this);
	return true;
}

// The quiet end: no kill message, no death sound and no respawn tick, unlike die().
void CHARACTER::destroy()
{
	unregister_core();
	alive = false;
}

void CHARACTER::reset()
{
	destroy();
}

// Asking for the weapon already in hand changes nothing, so last_weapon never becomes the same
// weapon through a repeated call. Whether the weapon is owned is for the caller to check; a number
// out of range ends as the hammer.
void CHARACTER::set_weapon(int weapon)
{
	if(weapon == active_weapon)
		return;
	last_weapon = active_weapon;
	queued_weapon = -1;
	active_weapon = weapon;
	if(active_weapon < 0 || active_weapon >= NUM_WEAPONS)
		active_weapon = WEAPON_HAMMER;
	game.create_sound(pos, SOUND_WEAPON_SWITCH);
}

void CHARACTER::set_emote(int new_emote, int stop_tick)
{
	emote = new_emote;
	emote_stop_tick = stop_tick;
}

bool CHARACTER::increase_health(int amount)
{
	// False tells the caller that nothing was taken. A partial gain still counts: 8 plus 5 gives
	// 10 and returns true.
	if(health >= 10)
		return false;
	health = clamp(health + amount, 0, 10);
	return true;
}

bool CHARACTER::increase_armor(int amount)
{
	if(armor >= 10)
		return false;
	armor = clamp(armor + amount, 0, 10);
	return true;
}

/* ---- input ---- */

void CHARACTER::on_predicted_input(NETOBJ_PLAYER_INPUT *new_input)
{
	// last_action_tick only times the blinking in snap().
	if(mem_comp(&input, new_input, sizeof(input)) != 0)
		last_action_tick = server_tick();
	input = *new_input;
	num_inputs++;
	fix_aim(&input);
}

void CHARACTER::on_direct_input(NETOBJ_PLAYER_INPUT *new_input)
{
	// The weapon code compares two successive inputs to find new presses, so the previous one is
	// shifted down first.
	latest_prev_input = latest_input;
	latest_input = *new_input;
	fix_aim(&latest_input);

	/* the first inputs of a spawn may still carry presses from before it */
	if(num_inputs > 2 && team != TEAM_SPECTATORS)
	{
		handle_weaponswitch();
		fire_weapon();
	}

	// Marks the presses as used. When handle_weapons() calls fire_weapon() later, it counts no new
	// press and can only go on firing a held automatic weapon; a press made during a reload is
	// dropped here too.
	latest_prev_input = latest_input;
}

/* ---- weapons ---- */

void CHARACTER::handle_weaponswitch()
{
	// Starting from the queued weapon lets presses add up while a reload holds the switch back.
	int wanted = queued_weapon != -1 ? queued_weapon : active_weapon;

	int next = count_input(latest_prev_input.next_weapon, latest_input.next_weapon);
	int prev = count_input(latest_prev_input.prev_weapon, latest_input.prev_weapon);

	/* each press moves to the next owned weapon; bounded for a character
	   that owns none */
	for(int steps = 0; next > 0 && steps < NUM_WEAPONS * 64; steps++)
	{
		// count_input() returns at most 32, and each press needs at most NUM_WEAPONS steps if one
		// weapon is owned, so the bound never cuts off real presses.
		wanted = (wanted + 1) % NUM_WEAPONS;
		if(weapons[wanted].got)
			next--;
	}
	for(int steps = 0; prev > 0 && steps < NUM_WEAPONS * 64; steps++)
	{
		// Adding NUM_WEAPONS keeps the remainder from going negative: 0 wraps to the last weapon.
		wanted = (wanted - 1 + NUM_WEAPONS) % NUM_WEAPONS;
		if(weapons[wanted].got)
			prev--;
	}

	/* a wish outside the weapons asks for none (and the minus one must not
	   overflow on a hostile number) */
	if(latest_input.wanted_weapon)
		wanted = input.wanted_weapon > 0 && input.wanted_weapon <= NUM_WEAPONS ? input.wanted_weapon - 1 : -1;

	if(wanted >= 0 && wanted < NUM_WEAPONS && wanted != active_weapon && weapons[wanted].got)
		queued_weapon = wanted;

	do_weaponswitch();
}

// A blocked switch stays queued and is tried again by fire_weapon() once the reload is over.
// Owning the ninja blocks it as well.
void CHARACTER::do_weaponswitch()
{
	if(reload_timer != 0 || queued_weapon == -1 || weapons[WEAPON_NINJA].got)
		return;
	set_weapon(queued_weapon);
}

void CHARACTER::fire_hammer(vec2 direction, vec2 proj_start)
{
	num_hit_objects = 0;
	game.create_sound(pos, SOUND_HAMMER_FIRE);
	if(game.controller->is_race())
		return;

	ENTITY *ents[64];
	int hits = 0;
	int num = game.world.find_entities(proj_start, CHARACTER_CORE::phys_size * 0.5f, ents, 64, NETOBJTYPE_CHARACTER);
	for(int i = 0; i < num; i++)
	{
		CHARACTER *target = (CHARACTER *)ents[i];
		if(target == this || !target->is_alive())
			continue;

		game.create_hammerhit(pos);
		target->take_damage(vec2(0, -1.0f), data->weapons.hammer.base->damage, player->client_id, active_weapon);

		// A target at exactly the same position gives no direction to normalize, so it is pushed
		// straight up.
		vec2 dir = vec2(0, -1.0f);
		if(length(target->pos - pos) > 0.0f)
			dir = normalize(target->pos - pos);
		// The upward part is longer than dir, so the sum is never zero and always points up. A
		// target straight to the right gets (1, -1.1), scaled to about (6.7, -7.4).
		target->core.vel += normalize(dir + vec2(0, -1.1f)) * 10.0f;
		hits++;
	}
	// Set before fire_weapon() looks at the timer, so a hit keeps this delay in place of the
	// hammer's usual one.
	if(hits)
		reload_timer = server_tickspeed() / 3;
}

/* Projectiles the shooter's own client draws at once, ahead of the
   snapshot that carries them. */
static void send_extra_projectiles(const NETMSG_SV_EXTRAPROJECTILE &msg, int client_id)
{
	if(msg.pack(0) == 0)
		server_send_msg(client_id);
}

void CHARACTER::fire_shotgun(vec2 direction, vec2 proj_start)
{
	static const float spreading[] = {-0.185f, -0.070f, 0, 0.070f, 0.185f};
	const int shots = 5;

	NETMSG_SV_EXTRAPROJECTILE msg;
	msg.num = shots;
	for(int i = -2; i <= 2; i++)
	{
		float a = get_angle(direction) + spreading[i + 2];
		// v is 0 for the outer pellets, 0.5 for the next and 1 for the middle one, so speed runs
		// from shotgun_speeddiff up to 1.
		float v = 1.0f - (float)abs(i) / 2.0f;
		float speed = mix((float)tuning.shotgun_speeddiff, 1.0f, v);
		PROJECTILE *proj = new PROJECTILE(WEAPON_SHOTGUN, player->client_id, proj_start, vec2(cosf(a), sinf(a)) * speed,
			(int)((float)tuning.shotgun_lifetime * (float)server_tickspeed()), 1, 0, 0, -1, WEAPON_SHOTGUN);
		proj->fill_info(&msg.projectiles[i + 2]);
	}
	send_extra_projectiles(msg, player->client_id);
	game.create_sound(pos, SOUND_SHOTGUN_FIRE);
}

// Reached from on_direct_input() for fresh presses and from handle_weapons() on each tick without
// a reload. A queued switch is made first, so the shot comes from the new weapon.
void CHARACTER::fire_weapon()
{
	if(reload_timer != 0)
		return;
	do_weaponswitch();

	vec2 direction = normalize(vec2((float)latest_input.target_x, (float)latest_input.target_y));

	bool fullauto = active_weapon == WEAPON_GRENADE || active_weapon == WEAPON_SHOTGUN || active_weapon == WEAPON_RIFLE;
	bool will_fire = count_input(latest_prev_input.fire, latest_input.fire) != 0;
	// An odd counter means the button is held. Ammo is required here, so holding the trigger on an
	// empty weapon does not repeat the empty click; a new press still makes it.
	if(fullauto && (latest_input.fire & 1) && weapons[active_weapon].ammo)
		will_fire = true;
	if(!will_fire)
		return;

	// Only exactly 0 is empty. A negative count passes here and is not reduced below, so it works
	// as unlimited ammo.
	if(!weapons[active_weapon].ammo)
	{
		// In ticks: at 50 ticks a second, 125 * 50 / 1000 gives 6.
		reload_timer = 125 * server_tickspeed() / 1000;
		game.create_sound(pos, SOUND_WEAPON_NOAMMO);
		return;
	}

	vec2 proj_start = pos + direction * CHARACTER_CORE::phys_size * 0.75f;
	switch(active_weapon)
	{
	case WEAPON_HAMMER:
		fire_hammer(direction, proj_start);
		break;

	case WEAPON_GUN:
	{
		PROJECTILE *proj = new PROJECTILE(WEAPON_GUN, player->client_id, proj_start, direction,
			(int)((float)tuning.gun_lifetime * (float)server_tickspeed()), 1, 0, 0, -1, WEAPON_GUN);
		NETMSG_SV_EXTRAPROJECTILE msg;
		msg.num = 1;
		proj->fill_info(&msg.projectiles[0]);
		send_extra_projectiles(msg, player->client_id);
		game.create_sound(pos, SOUND_GUN_FIRE);
		break;
	}

	case WEAPON_SHOTGUN:
		fire_shotgun(direction, proj_start);
		break;

	case WEAPON_GRENADE:
	{
		PROJECTILE *proj = new PROJECTILE(WEAPON_GRENADE, player->client_id, proj_start, direction,
			(int)((float)tuning.grenade_lifetime * (float)server_tickspeed()), 1, PROJECTILE::FLAG_EXPLODE, 0,
			SOUND_GRENADE_EXPLODE, WEAPON_GRENADE);
		NETMSG_SV_EXTRAPROJECTILE msg;
		msg.num = 1;
		proj->fill_info(&msg.projectiles[0]);
		send_extra_projectiles(msg, player->client_id);
		game.create_sound(pos, SOUND_GRENADE_FIRE);
		break;
	}

	case WEAPON_RIFLE:
		new LASER(pos, direction, tuning.laser_reach, player->client_id);
		game.create_sound(pos, SOUND_RIFLE_FIRE);
		break;

	// Only starts the dash; handle_ninja() carries it out on the following ticks. Emptying the hit
	// list lets a new dash strike earlier victims again.
	case WEAPON_NINJA:
		attack_tick = server_tick();
		ninja.activation_dir = direction;
		ninja.move_time_left = data->weapons.ninja.movetime * server_tickspeed() / 1000;
		num_hit_objects = 0;
		game.create_sound(pos, SOUND_NINJA_FIRE);
		break;
	}

	if(weapons[active_weapon].ammo > 0 && !(game.controller->is_race() && config.sv_infinite_ammo))
		weapons[active_weapon].ammo--;
	attack_tick = server_tick();
	// Keeps a delay that the weapon has already set itself, as a hammer hit does.
	if(!reload_timer)
		reload_timer = data->weapons.id[active_weapon].firedelay * server_tickspeed() / 1000;
}

void CHARACTER::handle_ninja()
{
	if(active_weapon != WEAPON_NINJA)
		return;

	if(server_tick() - ninja.activation_tick > data->weapons.ninja.duration * server_tickspeed() / 1000)
	{
		/* the power-up is over */
		weapons[WEAPON_NINJA].got = false;
		// If last_weapon is the ninja too, the gun takes over, so the character is not left
		// holding the power-up it just lost.
		active_weapon = last_weapon;
		if(active_weapon == WEAPON_NINJA)
			active_weapon = WEAPON_GUN;
		set_weapon(active_weapon);
		return;
	}

	/* no other weapon while the ninja lasts */
	set_weapon(WEAPON_NINJA);

	// Counts on below zero after a dash, so the test for exactly 0 brakes once. As the count drops
	// before the move, a start value of 5 gives four moving ticks.
	ninja.move_time_left--;
	if(ninja.move_time_left == 0)
		core.vel = core.vel * 0.2f;

	if(ninja.move_time_left <= 0)
		return;

	core.vel = ninja.activation_dir * (float)data->weapons.ninja.velocity;
	move_box(&core.pos, &core.vel, vec2(CHARACTER_CORE::phys_size, CHARACTER_CORE::phys_size), 0.0f);
	// move_box() has already moved the core for this tick; speed left over would make core.move()
	// in tick_defered() move it again.
	core.vel = vec2(0, 0);

	/* everything along the dash, each victim once per dash */
	const float radius = CHARACTER_CORE::phys_size * 2.0f;
	ENTITY *ents[64];
	int num = game.world.find_entities(pos, radius, ents, 64, NETOBJTYPE_CHARACTER);
	for(int i = 0; i < num; i++)
	{
		CHARACTER *victim = (CHARACTER *)ents[i];
		if(victim == this || !victim->is_alive())
			continue;
		bool already_hit = false;
		for(int j = 0; j < num_hit_objects; j++)
		{
			if(hit_objects[j] == victim)
				already_hit = true;
		}
		if(already_hit || distance(victim->pos, pos) > radius)
			continue;

		game.create_sound(victim->pos, SOUND_NINJA_HIT);
		// The bound keeps the write inside the array.
		if(num_hit_objects < MAX_HIT_OBJECTS)
			hit_objects[num_hit_objects++] = victim;
		victim->take_damage(vec2(0, 10.0f), data->weapons.ninja.base->damage, player->client_id, WEAPON_NINJA);
	}
}

void CHARACTER::handle_weapons()
{
	handle_ninja();

	if(reload_timer > 0)
	{
		// The tick that brings the timer to 0 still returns, so a delay of 6 blocks six ticks.
		reload_timer--;
		return;
	}

	fire_weapon();

	// Taken after fire_weapon(), which may have switched weapons.
	WEAPONSTAT &weapon = weapons[active_weapon];
	int regen_time = data->weapons.id[active_weapon].ammoregentime;
	if(!regen_time)
		return;
	// A shot just fired has set reload_timer, which restarts the wait for the next round.
	// Otherwise one round is added per regen_time milliseconds, up to 10.
	if(reload_timer <= 0)
	{
		if(weapon.ammo_regen_start < 0)
			weapon.ammo_regen_start = server_tick();
		if(server_tick() - weapon.ammo_regen_start >= regen_time * server_tickspeed() / 1000)
		{
			weapon.ammo = min(weapon.ammo + 1, 10);
			weapon.ammo_regen_start = -1;
		}
	}
	else
		weapon.ammo_regen_start = -1;
}

/* ---- damage and death ---- */

bool CHARACTER::take_damage(vec2 force, int damage, int from, int weapon)
{
	/* a character that already died or left with a world reset takes no more */
	if(!alive)
		return false;

	int own_id = player->client_id;
	bool race = game.controller->is_race();

	/* in race only one's own blasts push */
	if(!(race && from != own_id))
		core.vel += force;

	// Comes after the push, so a teammate's hit still moves the character even when it does no
	// damage.
	if(game.controller->is_friendly_fire(own_id, from) && !config.sv_teamdamage)
		return false;

	/* one's own shots hurt half as much, but never nothing */
	if(from == own_id)
		damage = max(1, damage / 2);

	if(race && (from != own_id || !config.sv_rocket_jump_damage))
		damage = 0;

	// Counts hits, not points. Each hit less than 25 ticks after the last turns the indicator by
	// another 0.25, so a quick series fans out; a longer pause starts again at 0.
	damage_taken++;
	if(server_tick() < damage_taken_tick + 25)
		game.create_damageind(pos, damage_taken * 0.25f, damage);
	else
	{
		damage_taken = 0;
		game.create_damageind(pos, 0, damage);
	}

	if(damage)
	{
		// With health 10, armor 3 and damage 5, one point goes to health, three to armor and the
		// last to health, leaving 8 and 0.
		if(armor)
		{
			/* one point always reaches health */
			if(damage > 1)
			{
				health--;
				damage--;
			}
			if(damage > armor)
			{
				damage -= armor;
				armor = 0;
			}
			else
			{
				armor -= damage;
				damage = 0;
			}
		}
		health -= damage;
	}

	damage_taken_tick = server_tick();

	PLAYER *attacker = from != own_id ? game.player(from) : nullptr;
	if(attacker)
		game.create_sound(attacker->view_pos, SOUND_HIT, cmask_one(from));

	if(health <= 0)
	{
		die(from, weapon);
		/* the killer grins */
		CHARACTER *killer = from != own_id ? game.get_player_char(from) : nullptr;
		if(killer)
			killer->set_emote(EMOTE_HAPPY, server_tick() + server_tickspeed());
		return false;
	}

	// damage is now what remained after the armor, so a large hit that the armor absorbed gives
	// the short sound.
	game.create_sound(pos, damage > 2 ? SOUND_PLAYER_PAIN_LONG : SOUND_PLAYER_PAIN_SHORT);
	set_emote(EMOTE_PAIN, server_tick() + 500 * server_tickspeed() / 1000);
	return true;
}

void CHARACTER::die(int killer, int weapon)
{
	/* dying twice (a hit after a world reset, a kill after a death in the
	   same tick) would announce a second kill */
	if(!alive)
		return;

	int own_id = player->client_id;
	// Called while the victim is still alive and registered, so the controller sees it whole; its
	// result goes into the kill message.
	int mode_special = game.controller->on_character_death(this, game.player(killer), weapon);

	dbg_msg("game", "kill killer='%d:%s' victim='%d:%s' weapon=%d special=%d", killer, server_clientname(killer), own_id,
		server_clientname(own_id), weapon, mode_special);

	NETMSG_SV_KILLMSG msg;
	msg.killer = killer;
	msg.victim = own_id;
	msg.weapon = weapon;
	msg.mode_special = mode_special;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(-1);

	game.create_sound(pos, SOUND_PLAYER_DIE);
	player->die_tick = server_tick();
	alive = false;
	// Leaves the world and the core list but is not deleted here, as take_damage() or tick() may
	// still be running on this object.
	game.world.remove_entity(this);
	unregister_core();
	game.create_death(pos, own_id);
	player->respawn_tick = server_tick() + server_tickspeed() / 2;
}

/* ---- ticks ---- */

void CHARACTER::tick()
{
	if(!alive)
		return;

	if(player->force_balanced)
	{
		char buf[128];
		str_format(buf, sizeof(buf), "You were moved to %s due to team balancing", game.controller->get_team_name(team));
		game.send_broadcast(buf, player->client_id);
		player->force_balanced = false;
	}

	// Only the core's tick runs here; its move waits for tick_defered().
	core.input = input;
	core.tick(true);

	race_character_tick(this);

	/* a touch of a death tile with any corner of the body kills */
	const float half = CHARACTER_CORE::phys_size / 2.0f;
	if((col_get((int)(pos.x + half), (int)(pos.y - half)) & COL_DEATH) ||
		(col_get((int)(pos.x + half), (int)(pos.y + half)) & COL_DEATH) ||
		(col_get((int)(pos.x - half), (int)(pos.y - half)) & COL_DEATH) ||
		(col_get((int)(pos.x - half), (int)(pos.y + half)) & COL_DEATH))
	{
		// Returning here keeps a character that just died from firing in the same tick.
		die(player->client_id, WEAPON_WORLD);
		return;
	}

	handle_weapons();

	player_state = input.player_state;
	prev_input = input;
}

// Prints the floats as raw bits too, since %f rounds and the exact values are needed to repeat the
// case.
static void log_stuck(bool before, bool after_move, bool after_quantize, vec2 start_pos, vec2 start_vel)
{
	union
	{
		float f;
		unsigned u;
	} px, py, vx, vy;
	px.f = start_pos.x;
	py.f = start_pos.y;
	vx.f = start_vel.x;
	vy.f = start_vel.y;
	dbg_msg("player", "STUCK!!! %d %d %d %f %f %f %f %x %x %x %x", before, after_move, after_quantize, start_pos.x,
		start_pos.y, start_vel.x, start_vel.y, px.u, py.u, vx.u, vy.u);
}

void CHARACTER::tick_defered()
{
	if(!alive)
		return;

	/* where the clients extrapolate the last core they were sent */
	{
		// A scratch world keeps the live characters out of the extrapolation. The pointer is
		// cleared below because this world ends with the block.
		WORLD_CORE scratch_world;
		reckoning_core.world = &scratch_world;
		reckoning_core.tick(false);
		reckoning_core.move();
		reckoning_core.quantize();
		reckoning_core.world = nullptr;
	}

	vec2 start_pos = core.pos;
	vec2 start_vel = core.vel;
	const vec2 box(CHARACTER_CORE::phys_size, CHARACTER_CORE::phys_size);
	bool stuck_before = test_box(core.pos, box);
	core.move();
	bool stuck_after_move = test_box(core.pos, box);
	core.quantize();
	bool stuck_after_quantize = test_box(core.pos, box);
	pos = core.pos;
	// Logs only when this tick's move or rounding caused it, not on every tick of a character
	// already stuck.
	if(!stuck_before && (stuck_after_move || stuck_after_quantize))
		log_stuck(stuck_before, stuck_after_move, stuck_after_quantize, start_pos, start_vel);

	int events = core.triggered_events;
	// The character's own client is left out of these sounds, except for a hook that attaches to a
	// player.
	int others = cmask_all_except_one(player->client_id);
	if(events & CORE_EVENT_GROUND_JUMP)
		game.create_sound(pos, SOUND_PLAYER_JUMP, others);
	if(events & CORE_EVENT_HOOK_ATTACH_PLAYER)
		game.create_sound(pos, SOUND_HOOK_ATTACH_PLAYER, cmask_all());
	if(events & CORE_EVENT_HOOK_ATTACH_GROUND)
		game.create_sound(pos, SOUND_HOOK_ATTACH_GROUND, others);
	if(events & CORE_EVENT_HOOK_HIT_NOHOOK)
		game.create_sound(pos, SOUND_HOOK_NOATTACH, others);

	if(team == TEAM_SPECTATORS)
		pos = vec2((float)input.target_x, (float)input.target_y);

	/* a new core goes out only when the clients' extrapolation went wrong,
	   or every three seconds */
	NETOBJ_CHARACTER predicted;
	NETOBJ_CHARACTER current;
	// The comparison covers every byte, so fields that write() leaves alone must start out equal.
	mem_zero(&predicted, sizeof(predicted));
	mem_zero(&current, sizeof(current));
	reckoning_core.write(&predicted);
	core.write(&current);
	if(reckoning_tick + server_tickspeed() * 3 < server_tick() || mem_comp(&predicted, &current, sizeof(NETOBJ_CHARACTER)) != 0)
	{
		// These three change together: snap() sends send_core with this tick, and reckoning_core
		// must start from the same state to match the clients.
		reckoning_tick = server_tick();
		send_core = core;
		reckoning_core = core;
	}
}

void CHARACTER::snap(int snapping_client)
{
	if(!alive || networkclipped(snapping_client))
		return;

	NETOBJ_CHARACTER *obj = (NETOBJ_CHARACTER *)snap_new_item(NETOBJTYPE_CHARACTER, player->client_id, sizeof(NETOBJ_CHARACTER));
	if(!obj)
		return;

	/* while paused the clients extrapolate nothing: send the core itself */
	if(game.world.paused)
	{
		core.write(obj);
		obj->tick = 0;
	}
	else
	{
		send_core.write(obj);
		obj->tick = reckoning_tick;
	}

	// Emotes expire here rather than in a tick; a stop tick of -1 has always passed.
	if(emote_stop_tick < server_tick())
	{
		emote = EMOTE_NORMAL;
		emote_stop_tick = -1;
	}
	obj->emote = emote;
	// Blinks for 4 ticks in every 250 since the last change of input, at remainders 246 to 249.
	if(obj->emote == EMOTE_NORMAL && (server_tick() - last_action_tick) % 250 > 245)
		obj->emote = EMOTE_BLINK;

	// Health, armor and ammo stay 0 for everyone but the character's own client.
	obj->ammocount = 0;
	obj->health = 0;
	obj->armor = 0;
	obj->weapon = active_weapon;
	obj->attacktick = attack_tick;
	obj->direction = input.direction;
	obj->player_state = player_state;

	if(player->client_id == snapping_client)
	{
		obj->health = health;
		obj->armor = armor;
		if(weapons[active_weapon].ammo > 0)
			obj->ammocount = weapons[active_weapon].ammo;
	}
}
