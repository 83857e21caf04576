/* Capture the flag: each team has a flag on its stand. Touching the enemy
 * flag takes it along; bringing it within reach of the own flag while that
 * one stands at home is a capture worth 100 to the team. Touching the own
 * flag away from home sends it back; a dropped flag goes home by itself
 * after 30 seconds, or at once in a death tile.
 */
#ifndef GAME_SERVER_GAMECONTROLLER_CTF_H
#define GAME_SERVER_GAMECONTROLLER_CTF_H

#include "gamecontroller.h"

class FLAG;

/* "7.04": seconds (modulo a minute) and hundredths of a flag run, counted
   from whole ticks so that no float rounding shows in the chat. */
void ctf_format_capture_time(char *buffer, int buffer_size, int ticks, int tickspeed);

class GAMECONTROLLER_CTF : public GAMECONTROLLER
{
public:
	enum
	{
		/* how close a character must come to a flag to touch it */
		FLAG_REACH = 32,
		FLAG_RETURN_SECONDS = 30,
	};

	FLAG *flags[2];

	GAMECONTROLLER_CTF();
	void tick() override;
	bool on_entity(int index, vec2 pos) override;
	int on_character_death(CHARACTER *victim, PLAYER *killer, int weapon) override;

private:
	void tick_flag(FLAG *flag);
	bool carrier_in_world(FLAG *flag);
	void capture(FLAG *flag);
	bool touch_flag(FLAG *flag);
};

#endif
