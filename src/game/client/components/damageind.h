/* Damage stars: up to 64 stars that fly out of a hit player, spin and
 * fade. A star flies 75 units along its direction during its first 0.15 s
 * of 0.75, then stays where it landed. */
#ifndef GAME_CLIENT_COMPONENTS_DAMAGEIND_H
#define GAME_CLIENT_COMPONENTS_DAMAGEIND_H

#include <game/client/component.h>
#include <game/vmath.h>

class DAMAGEIND : public COMPONENT
{
public:
	enum
	{
		MAX_ITEMS = 64,
	};

	struct ITEM
	{
		vec2 pos;
		vec2 dir;
		float life;
		float start_angle;
	};

	ITEM items[MAX_ITEMS];
	int num_items = 0;

	void create(vec2 pos, vec2 dir);
	/* where a star stands now; its angle and alpha for this frame */
	static vec2 item_position(const ITEM &item);
	/* advances every star by the frame time and drops those whose life
	   ran out; draw is called for each star that stays */
	template<typename DRAW>
	void step(float frame_time, DRAW draw)
	{
		for(int i = 0; i < num_items;)
		{
			const vec2 pos = item_position(items[i]);
			items[i].life -= frame_time;
			if(items[i].life < 0.0f)
			{
				items[i] = items[--num_items];
				continue;
			}
			draw(items[i], pos);
			i++;
		}
	}

	void on_render() override;
};

#endif
