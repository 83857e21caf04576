/* Particles: short-lived sprites that fly, fall, bounce off the map and
 * fade, drawn group by group at three depths of the render order.
 *
 * A fixed pool of MAX_PARTICLES records with index links: every slot is in
 * exactly one list, the free list or one group's list (newest first), so
 * adding, dying and iterating allocate nothing. A full pool drops new
 * particles. Friction is applied in whole 0.05 s steps, so damping does not
 * depend on the frame rate.
 */
#ifndef GAME_CLIENT_COMPONENTS_PARTICLES_H
#define GAME_CLIENT_COMPONENTS_PARTICLES_H

#include <game/client/component.h>
#include <game/vmath.h>

#include <cstdint>

struct PARTICLE
{
	vec2 position;
	vec2 velocity; /* units per second */
	int sprite; /* a row of the content's sprite table */
	float flow_factor; /* how much the flow grid would move it; unread */
	float life_span; /* seconds */
	float start_size;
	float end_size;
	float rotation; /* radians */
	float rotation_speed; /* radians per second */
	float gravity; /* added to the y velocity per second */
	float friction; /* velocity factor, 20 times a second */
	vec4 color;
	float age;
	int prev;
	int next;

	/* everything but position and sprite, which the caller sets */
	void set_default();
};

class PARTICLES : public COMPONENT
{
public:
	enum
	{
		MAX_PARTICLES = 8192,

		GROUP_PROJECTILE_TRAIL = 0,
		GROUP_EXPLOSIONS,
		GROUP_GENERAL,
		NUM_GROUPS
	};

	class RENDER_GROUP : public COMPONENT
	{
	public:
		PARTICLES *parts;
		int group;
		RENDER_GROUP(PARTICLES *owner, int group_number) : parts(owner), group(group_number) {}
		void on_render() override;
	};

	PARTICLE pool[MAX_PARTICLES];
	int free_head;
	int group_heads[NUM_GROUPS];

	RENDER_GROUP render_trail{this, GROUP_PROJECTILE_TRAIL};
	RENDER_GROUP render_explosions{this, GROUP_EXPLOSIONS};
	RENDER_GROUP render_general{this, GROUP_GENERAL};

	PARTICLES();

	/* copies the particle to the head of the group's list; dropped when
	   the pool is full or the group does not exist */
	void add(int group, const PARTICLE *part);
	/* advances every particle by dt seconds; dt <= 0 changes nothing */
	void update(float dt);
	void render_group(int group);

	void on_reset() override;
	void on_render() override;

private:
	float friction_fraction = 0.0f;
	int64_t last_time = 0;
};

#endif
