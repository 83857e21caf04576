/* Chat: the chat lines and the chat input. Its slot stands ready; the
 * feature itself is not built yet. */
#ifndef GAME_CLIENT_COMPONENTS_CHAT_H
#define GAME_CLIENT_COMPONENTS_CHAT_H

#include <game/client/component.h>

class CHAT : public COMPONENT
{
public:
	/* the chat input is open */
	bool is_active() const { return false; }
};

#endif
