/* A capture-the-flag flag: it stands at its stand, rides with the character
 * that grabbed it, and once dropped falls on its own until it is picked up
 * again or goes home. The CTF controller moves it and applies the rules;
 * the flag itself only resets and writes its snapshot item.
 */
#ifndef GAME_SERVER_ENTITIES_FLAG_H
#define GAME_SERVER_ENTITIES_FLAG_H

#include <game/server/entity.h>

class CHARACTER;

class FLAG : public ENTITY
{
public:
	enum
	{
		PHYS_SIZE = 14,
	};

	CHARACTER *carrying_character;
	vec2 vel;
	vec2 stand_pos;
	int team;
	bool at_stand;
	int drop_tick;
	int grab_tick;

	FLAG(int team, vec2 stand_pos);

	void reset() override;
	void snap(int snapping_client) override;
};

#endif
