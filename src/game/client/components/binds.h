/* Key bindings. Its slots (the bindings and, second in the input order,
 * the function keys ahead of console, chat and menus) stand ready; the
 * bindings are not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_BINDS_H
#define GAME_CLIENT_COMPONENTS_BINDS_H

#include <game/client/component.h>

class BINDS : public COMPONENT
{
public:
	class BINDS_SPECIAL : public COMPONENT
	{
	public:
		BINDS *binds;
		explicit BINDS_SPECIAL(BINDS *owner) : binds(owner) {}
	};

	BINDS_SPECIAL special{this};
};

#endif
