/* Plays the content's sound sets on the mixer's channels.
 *
 *   channel 0  interface sounds (chat)   volume 1.0
 *   channel 1  unused                    volume 1.0
 *   channel 2  world sounds, positional  volume 0.9
 *   channel 3  global sounds             volume 1.0
 *
 * A set with several members never plays the same member twice in a row.
 * The listener follows the camera's view centre.
 */
#ifndef GAME_CLIENT_COMPONENTS_SOUNDS_H
#define GAME_CLIENT_COMPONENTS_SOUNDS_H

#include <game/client/component.h>
#include <game/vmath.h>

class SOUNDS : public COMPONENT
{
public:
	enum
	{
		CHN_GUI = 0,
		CHN_MUSIC,
		CHN_WORLD,
		CHN_GLOBAL,
	};

	/* sets started, whether a member could play or not */
	int num_played = 0;

	void on_init() override;
	void on_render() override;

	/* The volume is not passed on: the mixer has no voice volume. */
	void play(int channel, int set, float volume, vec2 pos);
	/* play, after writing the sound into a running demo recording */
	void play_and_record(int channel, int set, float volume, vec2 pos);
};

#endif
