/* Broadcasts: a centred server text shown for 10 seconds; a newer one
 * replaces it at once. */
#ifndef GAME_CLIENT_COMPONENTS_BROADCAST_H
#define GAME_CLIENT_COMPONENTS_BROADCAST_H

#include <game/client/component.h>

#include <cstdint>

class BROADCAST : public COMPONENT
{
public:
	char text[1024] = {0};
	int64_t end_time = 0;

	bool is_shown() const;

	void on_reset() override;
	void on_message(int msg_type, void *raw) override;
	void on_render() override;
};

#endif
