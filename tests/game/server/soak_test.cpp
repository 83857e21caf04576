/* A minute of nonsense from hostile bots while others play: the server
 * keeps running and a newcomer still plays a normal game. */
#include "gametest.h"

#include <memory>

TEST(GameSoak, RandomInputsAndMessagesForAMinute)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_max_clients 16"}));

	// Owns the bots; the three lists below hold plain pointers, which stay valid as this vector
	// grows because each bot has its own heap allocation.
	std::vector<std::unique_ptr<BOT>> owned;
	std::vector<BOT *> chaos, fighters, all;
	for(int i = 0; i < 8; i++)
	{
		owned.emplace_back(new BOT(i < 4 ? "chaos" : "fighter"));
		BOT *bot = owned.back().get();
		// Seeds 1000 to 1007: different for each bot, the same on every run.
		bot->seed = 1000 + i;
		(i < 4 ? chaos : fighters).push_back(bot);
		all.push_back(bot);
		ASSERT_TRUE(bot->connect(server.address()));
	}
	// The minute starts only once all eight are in game and hold a snapshot.
	ASSERT_TRUE(run_bots(all, [&] {
		for(BOT *bot : all)
			if(bot->state != TESTCLIENT::STATE_INGAME || !bot->snapshot())
				return false;
		return true;
	}, 20000));

	int64_t end = time_get() + time_freq() * 60;
	while(time_get() < end)
	{
		run_bots_for(all, 5);
		for(BOT *bot : chaos)
			bot->chaos();
		for(BOT *bot : fighters)
			bot->fight();
	}
	ASSERT_TRUE(server.running());
	// Nothing is asked of the chaos bots, which may have been dropped by now.
	for(BOT *bot : fighters)
	{
		EXPECT_EQ(bot->state, TESTCLIENT::STATE_INGAME) << bot->drop_reason;
		EXPECT_EQ(bot->snap_crc_errors, 0);
		EXPECT_EQ(bot->bad_game_messages, 0);
	}

	BOT newcomer("newcomer");
	std::vector<BOT *> everyone = all;
	ASSERT_TRUE(join(newcomer, server, everyone));
	newcomer.say("still here");
	// Added only after joining, so that the wait below runs the newcomer along with the others.
	everyone.push_back(&newcomer);
	EXPECT_TRUE(run_bots(everyone, [&] { return has_chat(*fighters[0], 0, newcomer.local_id(), "still here"); }, 3000));
	EXPECT_GT(server.count_lines("[chat]"), 0);
	EXPECT_FALSE(server.sanitizer_report());
}
