/*
 * Turns game events into particles, sounds and pushes on the flow field. The trail and shine
 * effects can be requested every frame, so they spawn only while trail_due or smoke_due is set;
 * the other effects ignore these flags. update_pacing decides both flags once per rendered frame
 * and they hold until its next run, so all projectiles drawn in between get the same answer.
 */
#include "effects.h"
#include "damageind.h"

#include <base/system.h>
#include <game/client/gameclient.h>
#include <game/content.h>
#include <game/mathutil.h>

#include "flow.h"
#include "particles.h"
#include "skins.h"
#include "sounds.h"

static const float PI = 3.1415926535f;

vec2 random_dir() { return normalize(vec2(frandom() - 0.5f, frandom() - 0.5f)); }

static PARTICLE particle_at(vec2 pos, int sprite)
{
	PARTICLE p;
	// Defaults go in first, so the fields a caller does not set still hold values.
	p.set_default();
	p.position = pos;
	p.sprite = sprite;
	return p;
}

/* the falling, turning sprites of the shine and the air jump */
static PARTICLE spinner(vec2 pos, int sprite, float size, float friction)
{
	PARTICLE p = particle_at(pos, sprite);
	p.life_span = 0.5f;
	p.start_size = size;
	p.end_size = 0;
	p.rotation = frandom() * PI * 2;
	p.rotation_speed = PI * 2;
	p.gravity = 500;
	p.friction = friction;
	p.flow_factor = 0;
	return p;
}

/* the single large flash of a hammer hit and an explosion */
static void spawn_flash(vec2 pos)
{
	PARTICLE p = particle_at(pos, SPRITE_PART_EXPL01);
	p.life_span = 0.4f;
	p.start_size = 150.0f;
	p.end_size = 0;
	p.rotation = frandom() * PI * 2;
	gameclient.particles->add(PARTICLES::GROUP_EXPLOSIONS, &p);
}

void EFFECTS::hammerhit(vec2 pos)
{
	calls[EFFECT_HAMMERHIT]++;
	spawn_flash(pos);
	gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_HAMMER_HIT, 1.0f, pos);
}

void EFFECTS::bullettrail(vec2 pos)
{
	// Counted before the pacing check, so calls also includes requests that spawn nothing.
	calls[EFFECT_BULLETTRAIL]++;
	if(!trail_due)
		return;
	PARTICLE p = particle_at(pos, SPRITE_PART_BALL);
	p.life_span = 0.25f + frandom() * 0.25f;
	p.start_size = 8.0f;
	p.end_size = 0;
	p.friction = 0.7f;
	gameclient.particles->add(PARTICLES::GROUP_PROJECTILE_TRAIL, &p);
}

void EFFECTS::powerupshine(vec2 pos, vec2 size)
{
	calls[EFFECT_POWERUPSHINE]++;
	if(!smoke_due)
		return;
	// Drawn in separate statements because the order of evaluation inside a call's arguments is
	// not fixed. A draw of 0.75 with a width of 32 shifts the sprite 8 units to the right.
	const float rx = frandom();
	const float ry = frandom();
	PARTICLE p = spinner(pos + vec2((rx - 0.5f) * size.x, (ry - 0.5f) * size.y), SPRITE_PART_SLICE, 16.0f, 0.9f);
	gameclient.particles->add(PARTICLES::GROUP_GENERAL, &p);
}

void EFFECTS::air_jump(vec2 pos)
{
	calls[EFFECT_AIR_JUMP]++;
	PARTICLE p = spinner(pos + vec2(-6.0f, 16.0f), SPRITE_PART_AIRJUMP, 48.0f, 0.7f);
	p.velocity = vec2(0, -200);
	gameclient.particles->add(PARTICLES::GROUP_GENERAL, &p);
	// The same particle is added again 12 units to the right, so both puffs share one random start
	// angle and turn alike.
	p.position = pos + vec2(6.0f, 16.0f);
	gameclient.particles->add(PARTICLES::GROUP_GENERAL, &p);
	gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_PLAYER_AIRJUMP, 1.0f, pos);
}

void EFFECTS::damage_indicator(vec2 pos, vec2 dir)
{
	calls[EFFECT_DAMAGE_INDICATOR]++;
	gameclient.damageind->create(pos, dir);
}

/* the smoke puff of skid and smoke trails: only its size and colour differ */
static void spawn_smoke_puff(vec2 pos, vec2 vel, int group, float base_size, float size_range, vec4 color)
{
	PARTICLE p = particle_at(pos, SPRITE_PART_SMOKE);
	p.velocity = vel + random_dir() * 50.0f;
	p.life_span = 0.5f + frandom() * 0.5f;
	p.start_size = base_size + frandom() * size_range;
	p.end_size = 0;
	p.friction = 0.7f;
	p.gravity = frandom() * -500.0f;
	p.color = color;
	gameclient.particles->add(group, &p);
}

void EFFECTS::skidtrail(vec2 pos, vec2 vel)
{
	calls[EFFECT_SKIDTRAIL]++;
	if(!trail_due)
		return;
	spawn_smoke_puff(pos, vel, PARTICLES::GROUP_GENERAL, 24.0f, 12.0f, vec4(0.75f, 0.75f, 0.75f, 1.0f));
}

void EFFECTS::smoketrail(vec2 pos, vec2 vel)
{
	calls[EFFECT_SMOKETRAIL]++;
	if(!smoke_due)
		return;
	spawn_smoke_puff(pos, vel, PARTICLES::GROUP_PROJECTILE_TRAIL, 12.0f, 8.0f, vec4(1, 1, 1, 1));
}

void EFFECTS::explosion(vec2 pos)
{
	calls[EFFECT_EXPLOSION]++;

	for(int y = -8; y <= 8; y++)
		for(int x = -8; x <= 8; x++)
		{
			// The centre has no direction to push in, and its zero length cannot be normalized.
			if(x == 0 && y == 0)
				continue;
			// Falls from the centre to nothing at the corners: cell (4, 4) has strength 0.5 and
			// pushes with 2500, while (8, 8) pushes with 0. Cells lie 16 units apart, so the push
			// reaches 128 units along each axis.
			const float strength = 1.0f - length(vec2((float)x, (float)y)) / length(vec2(8, 8));
			gameclient.flow->add(pos + vec2((float)x, (float)y) * 16.0f,
				normalize(vec2((float)x, (float)y)) * 5000.0f * strength, 10.0f);
		}

	spawn_flash(pos);

	for(int i = 0; i < 24; i++)
	{
		PARTICLE p = particle_at(pos, SPRITE_PART_SMOKE);
		p.velocity = random_dir() * ((1.0f + frandom() * 0.2f) * 1000.0f);
		p.life_span = 0.5f + frandom() * 0.4f;
		p.start_size = 32.0f + frandom() * 8;
		p.end_size = 0;
		p.gravity = frandom() * -800.0f;
		p.friction = 0.4f;
		p.color = mix(vec4(0.75f, 0.75f, 0.75f, 1.0f), vec4(0.5f, 0.5f, 0.5f, 1.0f), frandom());
		gameclient.particles->add(PARTICLES::GROUP_GENERAL, &p);
	}
}

void EFFECTS::playerspawn(vec2 pos)
{
	calls[EFFECT_PLAYERSPAWN]++;
	for(int i = 0; i < 32; i++)
	{
		PARTICLE p = particle_at(pos, SPRITE_PART_SHELL);
		const float speed = frandom();
		// Cubing favours slow shells: a draw of 0.5 gives 75 of the possible 600, so they gather
		// near the spawn point and few fly far.
		p.velocity = random_dir() * (speed * speed * speed * 600.0f);
		p.life_span = 0.3f + frandom() * 0.3f;
		p.start_size = 64.0f + frandom() * 32;
		p.end_size = 0;
		p.rotation = frandom() * PI * 2;
		p.rotation_speed = frandom();
		p.gravity = frandom() * -400.0f;
		p.friction = 0.7f;
		p.color = vec4(0xb5 / 255.0f, 0x50 / 255.0f, 0xcb / 255.0f, 1.0f);
		gameclient.particles->add(PARTICLES::GROUP_GENERAL, &p);
	}
	gameclient.sounds->play(SOUNDS::CHN_WORLD, SOUND_PLAYER_SPAWN, 1.0f, pos);
}

void EFFECTS::playerdeath(vec2 pos, int client_id)
{
	calls[EFFECT_PLAYERDEATH]++;
	vec3 blood = vec3(1.0f, 1.0f, 1.0f);
	// The id is checked before it indexes clients; with an invalid one the blood stays white.
	if(client_id_valid(client_id))
		blood = gameclient.skins->get(gameclient.clients[client_id].skin_id)->blood_color;

	for(int i = 0; i < 64; i++)
	{
		// Needs the three splat sprites to have consecutive ids.
		PARTICLE p = particle_at(pos, SPRITE_PART_SPLAT01 + rand() % 3);
		p.velocity = random_dir() * ((frandom() + 0.1f) * 900.0f);
		p.life_span = 0.3f + frandom() * 0.3f;
		p.start_size = 24.0f + frandom() * 16;
		p.end_size = 0;
		p.rotation = frandom() * PI * 2;
		p.rotation_speed = (frandom() - 0.5f) * PI;
		p.gravity = 800.0f;
		p.friction = 0.8f;
		// Each splat is dimmed by its own amount, down to 75% of the blood colour.
		const vec3 c = blood * (0.75f + 0.25f * frandom());
		p.color = vec4(c.r, c.g, c.b, 0.75f);
		gameclient.particles->add(PARTICLES::GROUP_GENERAL, &p);
	}
}

void EFFECTS::update_pacing(int64_t now)
{
	/* both paced at 1/100 s */
	const int64_t interval = time_freq() / 100;
	// The timer restarts at now instead of advancing by one interval, so a long frame yields one
	// puff and no burst to catch up. With frames 2 ms apart the flag is set on every sixth, as 10
	// ms is not yet more than the interval; with frames of 16 ms it is set on each.
	trail_due = now - last_update_trail > interval;
	if(trail_due)
		last_update_trail = now;
	smoke_due = now - last_update_smoke > interval;
	if(smoke_due)
	{
		last_update_smoke = now;
		// The flow field advances on the smoke timer, so its update rate is capped however fast
		// frames are rendered.
		gameclient.flow->update();
	}
}

void EFFECTS::on_render() { update_pacing(time_get()); }
