/* A bot for the game-rule tests: the game layer's BOT with a brain that
 * steers it before every input, and what the rules tell it besides (the
 * vote set and status, global sounds). It reads the game object and the
 * flags of its newest snapshot, and characters as a client sees them.
 */
#ifndef TESTS_SUPPORT_PLAYBOT_H
#define TESTS_SUPPORT_PLAYBOT_H

#include "bot.h"

#include <functional>
#include <string>
#include <vector>

class PLAYBOT : public BOT
{
public:
	struct VOTE_SET
	{
		int timeout;
		std::string description;
		std::string command;
	};

	struct VOTE_STATUS
	{
		int yes, no, pass, total;
	};

	/* runs before each input is sent; may change `input` */
	std::function<void(PLAYBOT *)> brain;
	/* the tick the input being made is for */
	int input_tick = 0;

	int vote_clears = 0;
	std::vector<VOTE_SET> vote_sets;
	std::vector<VOTE_STATUS> vote_statuses;
	std::vector<int> global_sounds;

	PLAYBOT(const char *name) :
		BOT(name) {}

	/* Aims at a world position from the own character. */
	void aim_at(float x, float y);
	/* Walks towards x; true when within tolerance (and standing still). */
	bool walk_to(float x, float tolerance = 8.0f);
	void call_vote(const char *type, const char *value);
	void vote(int choice);

	/* A character (the own one by default) at the snapshot's tick, its
	   core run on from its item as a client does; null when it is not in
	   the snapshot (dead or out of view). */
	const NETOBJ_CHARACTER *character_now(int client_id = -1);
	/* the own player's info */
	const NETOBJ_PLAYER_INFO *own_info() { return player_info(local_id()); }
	const NETOBJ_GAME *game_info();
	const NETOBJ_FLAG *flag(int team);

	/* A chat line holding text, from index from on; -1 none. */
	int find_chat(const char *text, size_t from = 0) const;
	bool has_broadcast(const char *text) const;
	bool heard(int sound) const;

protected:
	void on_ready() override;
	int on_input(int *data, int tick) override;
	void on_message(int id, const NETMSG_ANY &m) override;

private:
	NETOBJ_CHARACTER now[PROTOCOL_MAX_CLIENTS] = {};
};

#endif
