/* The in-game consoles: the local one (0) and the remote console (1). Its
 * slot stands ready; the consoles are not built yet, so lines handed to
 * them are only counted. */
#ifndef GAME_CLIENT_COMPONENTS_CONSOLE_H
#define GAME_CLIENT_COMPONENTS_CONSOLE_H

#include <game/client/component.h>

class CONSOLE : public COMPONENT
{
public:
	int lines_received[2] = {0, 0};

	void print_line(int console, const char *line)
	{
		if(console == 0 || console == 1)
			lines_received[console]++;
	}
};

#endif
