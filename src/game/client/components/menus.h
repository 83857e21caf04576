/* The menus. Its slots (the menus and, first in the input order, the key
 * binder of the settings) stand ready; the menus are not built yet. The
 * loading bar of start-up is only counted. */
#ifndef GAME_CLIENT_COMPONENTS_MENUS_H
#define GAME_CLIENT_COMPONENTS_MENUS_H

#include <game/client/component.h>

class MENUS_KEYBINDER : public COMPONENT
{
public:
	bool take_key = false;
	bool got_key = false;
	INPUT_EVENT key = {0, 0, 0};
};

class MENUS : public COMPONENT
{
public:
	static MENUS_KEYBINDER binder;

	int loading_frames = 0;
	float loading_progress = 0.0f;

	bool is_active() const { return false; }
	/* one frame of the loading screen at progress 0..1 */
	void render_loading(float progress)
	{
		loading_frames++;
		loading_progress = progress;
	}
};

#endif
