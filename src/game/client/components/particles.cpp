/*
 * Keeps particles in a fixed pool, threaded by index into doubly linked lists: one of free entries
 * and one per group, with -1 as the end. add moves an entry from the free list to a group, and
 * update moves it back once its age passes its life span. on_render advances all groups by the
 * time since its last call, while render_group draws a single one.
 */
#include "particles.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <game/client/render.h>
#include <game/content.h>
#include <game/gamecore.h>
#include <game/mathutil.h>

void PARTICLE::set_default()
{
	velocity = vec2(0, 0);
	life_span = 0;
	start_size = 32;
	end_size = 32;
	rotation = 0;
	rotation_speed = 0;
	gravity = 0;
	friction = 0;
	flow_factor = 1;
	color = vec4(1, 1, 1, 1);
}

PARTICLES::PARTICLES()
{
	mem_zero(pool, sizeof(pool));
	on_reset();
}

void PARTICLES::on_reset()
{
	for(int i = 0; i < MAX_PARTICLES; i++)
	{
		pool[i].prev = i - 1;
		pool[i].next = i + 1;
	}
	pool[MAX_PARTICLES - 1].next = -1;
	free_head = 0;
	for(int &head : group_heads)
		head = -1;
}

void PARTICLES::add(int group, const PARTICLE *part)
{
	// With the pool used up, the new particle is dropped and living ones stay.
	if(group < 0 || group >= NUM_GROUPS || free_head == -1)
		return;

	const int id = free_head;
	free_head = pool[id].next;
	if(free_head != -1)
		pool[free_head].prev = -1;

	// The copy overwrites the links too, so free_head must be advanced before it and the new links
	// set after it.
	pool[id] = *part;
	pool[id].prev = -1;
	pool[id].next = group_heads[group];
	if(group_heads[group] != -1)
		pool[group_heads[group]].prev = id;
	group_heads[group] = id;
	pool[id].age = 0;
}

void PARTICLES::update(float dt)
{
	/* the render order updates twice a frame; the second may see no time
	   at all, and the velocity below is a displacement divided by dt */
	if(!(dt > 0.0f))
		return;

	friction_fraction += dt;
	if(friction_fraction > 2.0f) /* a long stall applies no friction */
		friction_fraction = 0;
	int friction_steps = 0;
	// Friction works in fixed steps, so its strength does not depend on the frame rate: 0.12
	// gathered runs two steps and carries about 0.02 over.
	while(friction_fraction > 0.05f)
	{
		friction_fraction -= 0.05f;
		friction_steps++;
	}

	for(int g = 0; g < NUM_GROUPS; g++)
	{
		int i = group_heads[g];
		while(i != -1)
		{
			PARTICLE &p = pool[i];
			// Read first, because freeing the particle points its next into the free list.
			const int next = p.next;

			p.velocity.y += p.gravity * dt;
			for(int f = 0; f < friction_steps; f++)
				p.velocity *= p.friction;

			vec2 displacement = p.velocity * dt;
			move_point(&p.position, &displacement, 0.1f + 0.9f * frandom(), nullptr);
			p.velocity = displacement * (1.0f / dt);

			p.age += dt;
			p.rotation += p.rotation_speed * dt;

			if(p.age > p.life_span)
			{
				if(p.prev != -1)
					pool[p.prev].next = p.next;
				else
					group_heads[g] = p.next;
				if(p.next != -1)
					pool[p.next].prev = p.prev;

				if(free_head != -1)
					pool[free_head].prev = i;
				p.prev = -1;
				p.next = free_head;
				free_head = i;
			}
			i = next;
		}
	}
}

void PARTICLES::on_render()
{
	const int64_t now = time_get();
	// The first call has no earlier time to measure from and only records one.
	if(last_time)
		update((float)((now - last_time) / (double)time_freq()));
	last_time = now;
}

void PARTICLES::render_group(int group)
{
	if(group < 0 || group >= NUM_GROUPS)
		return;
	gfx_blend_normal();
	gfx_texture_set(data->images[IMAGE_PARTICLES].id);
	gfx_quads_begin();
	for(int i = group_heads[group]; i != -1; i = pool[i].next)
	{
		const PARTICLE &p = pool[i];
		// Runs from 0 at birth to 1 at the end of life, blending the size; the test avoids
		// dividing by a zero life span.
		const float a = p.life_span > 0 ? p.age / p.life_span : 1.0f;
		const float size = p.start_size + (p.end_size - p.start_size) * a;
		select_sprite(p.sprite);
		gfx_quads_setrotation(p.rotation);
		gfx_setcolor(p.color.r, p.color.g, p.color.b, p.color.a);
		gfx_quads_draw(p.position.x, p.position.y, size, size);
	}
	gfx_quads_end();
	gfx_blend_normal();
}

void PARTICLES::RENDER_GROUP::on_render() { parts->render_group(group); }
