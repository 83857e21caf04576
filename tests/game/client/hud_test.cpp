/* The HUD's texts and warnings, the vote state from the server's messages
 * and the requests it sends, the damage stars and the name plates' fade. */
#include "gameclient_fixture.h"

#include <game/client/components/controls.h>
#include <game/client/components/damageind.h>
#include <game/client/components/hud.h>
#include <game/client/components/nameplates.h>
#include <game/client/components/voting.h>

#include <string>
#include <vector>

// The times follow from 50 ticks a second. Without a limit the clock counts up from the round's
// start: 3750 ticks after tick 100 are 75 seconds, "1:15". With a limit of 2 minutes it shows 120
// seconds less those elapsed, and 299 ticks still count as 5 whole seconds, so "1:55" holds until
// the sixth is complete. Once the game is over, a limited clock reads "0:00".
TEST(Hud, ClockCountsDownWithATimeLimitAndUpWithout)
{
	struct CASE
	{
		int time_limit, game_over, start, tick;
		const char *want;
	} cases[] = {
		{0, 0, 100, 100 + 50 * 75, "1:15"},
		{0, 1, 100, 100 + 50 * 75, "1:15"}, /* keeps counting after the end */
		{2, 0, 0, 50 * 5, "1:55"},
		{2, 0, 0, 50 * 5 + 49, "1:55"},
		{2, 1, 0, 50 * 5, "0:00"},
		{10, 0, 0, 0, "10:00"},
	};
	for(const CASE &c : cases)
	{
		NETOBJ_GAME game = {};
		game.time_limit = c.time_limit;
		game.game_over = c.game_over;
		game.round_start_tick = c.start;
		char text[32];
		HUD::clock_text(&game, c.tick, 50, text, sizeof(text));
		EXPECT_STREQ(text, c.want) << c.time_limit << " " << c.tick;
	}
}

// At 50 ticks a second, 250 ticks are exactly 5 seconds and lose the decimals. Below that the
// tenths are cut off, not rounded: 249 ticks are 4.98 seconds and give "4.9", and a single tick
// gives "0.0".
TEST(Hud, WarmupShowsTenthsOnlyBelowFiveSeconds)
{
	const std::pair<int, const char *> cases[] = {{225, "4.5"}, {250, "5"}, {249, "4.9"}, {1, "0.0"}, {600, "12"}};
	for(const auto &c : cases)
	{
		char text[32];
		HUD::warmup_text(c.first, text, sizeof(text));
		EXPECT_STREQ(text, c.second) << c.first;
	}
}

// The order of the two sizes does not matter, as 3 to 1 and 1 to 4 both warn. A false last
// argument, a missing game object or a game without the teams flag each silence the warning.
TEST(Hud, TeamBalanceWarnsFromADifferenceOfTwoInTeamGames)
{
	NETOBJ_GAME game = {};
	game.flags = GAMEFLAG_TEAMS;
	const int three_one[2] = {3, 1}, two_one[2] = {2, 1}, one_four[2] = {1, 4};
	EXPECT_TRUE(HUD::teams_unbalanced(&game, three_one, true));
	EXPECT_TRUE(HUD::teams_unbalanced(&game, one_four, true));
	EXPECT_FALSE(HUD::teams_unbalanced(&game, two_one, true));
	EXPECT_FALSE(HUD::teams_unbalanced(&game, three_one, false));
	EXPECT_FALSE(HUD::teams_unbalanced(nullptr, three_one, true));
	game.flags = 0;
	EXPECT_FALSE(HUD::teams_unbalanced(&game, three_one, true));
}

// The plate stays almost opaque for most of the range: at 150 of 200 units it must still be above
// 0.98, where a straight fade would give 0.25. Past 200 the alpha stays at zero instead of going
// negative, and a true last argument ignores the distance.
TEST(NamePlates, FadeWithTheAimsDistance)
{
	EXPECT_FLOAT_EQ(NAMEPLATES::plate_alpha(vec2(0, 0), vec2(200, 0), false), 0.0f);
	EXPECT_FLOAT_EQ(NAMEPLATES::plate_alpha(vec2(0, 0), vec2(0, 0), false), 1.0f);
	EXPECT_GT(NAMEPLATES::plate_alpha(vec2(0, 0), vec2(150, 0), false), 0.98f);
	EXPECT_FLOAT_EQ(NAMEPLATES::plate_alpha(vec2(0, 0), vec2(300, 0), false), 0.0f);
	EXPECT_FLOAT_EQ(NAMEPLATES::plate_alpha(vec2(0, 0), vec2(900, 0), true), 1.0f);
}

TEST(DamageStars, SixtyFourAtMostAndRemovalSwapsTheLastIn)
{
	DAMAGEIND stars;
	for(int i = 0; i < 65; i++)
		stars.create(vec2((float)i, 0), vec2(1, 0));
	EXPECT_EQ(stars.num_items, 64);
	// The 65th star, at x 64, is dropped; it does not overwrite the newest one kept, at x 63.
	EXPECT_EQ(stars.items[63].pos.x, 63.0f);

	/* flies 75 units against the given direction in 0.15 s, then stays */
	EXPECT_NEAR(DAMAGEIND::item_position(stars.items[5]).x, 5.0f, 0.01f);
	// Lowering the remaining life by hand stands in for time passing, since the position is worked
	// out from it.
	stars.items[5].life = 0.6f;
	EXPECT_NEAR(DAMAGEIND::item_position(stars.items[5]).x, 5.0f - 75, 0.01f);
	stars.items[5].life = 0.3f;
	EXPECT_NEAR(DAMAGEIND::item_position(stars.items[5]).x, 5.0f - 75, 0.01f);
	EXPECT_LE(stars.items[5].start_angle, 0.0f);
	EXPECT_GE(stars.items[5].start_angle, -2 * 3.1415927f);

	DAMAGEIND three;
	for(int i = 0; i < 3; i++)
		three.create(vec2((float)i, 0), vec2(0, 1));
	three.items[0].life = 0.01f;
	std::vector<float> drawn;
	// Star 0 runs out in this step, so star 2 moves into its slot. The loop must then visit that
	// slot again before going on: the drawn order is 2, 1, and moving straight to the next slot
	// would miss star 2 for a frame.
	three.step(0.02f, [&](const DAMAGEIND::ITEM &item, vec2) { drawn.push_back(item.pos.x); });
	ASSERT_EQ(three.num_items, 2);
	EXPECT_EQ(three.items[0].pos.x, 2.0f);
	EXPECT_EQ(drawn, (std::vector<float>{2.0f, 1.0f}));
}

class VotingTest : public GameClientTest
{
protected:
	VOTING &voting() { return *gameclient.voting; }

	static void option(const char *text)
	{
		receive(NETMSGTYPE_SV_VOTE_OPTION, [&] { msg_pack_string(text, -1); });
	}
};

TEST_F(VotingTest, OptionsKeepTheServersOrderUntilCleared)
{
	// Starts from an empty list, so that the indexes below count from the first option added here.
	receive(NETMSGTYPE_SV_VOTE_CLEAROPTIONS, [] {});
	option("sv_map alpha");
	option("sv_map beta");
	option("restart");
	std::vector<std::string> listed;
	for(VOTING::VOTE_OPTION *o = voting().first; o; o = o->next)
		listed.push_back(o->command);
	EXPECT_EQ(listed, (std::vector<std::string>{"sv_map alpha", "sv_map beta", "restart"}));
	// Checks the backward links too: with three options, two steps back from the last reach the
	// first.
	EXPECT_EQ(voting().last->prev->prev, voting().first);

	// Indexes start at 0, so 1 asks for the second option and sends its command as the value.
	voting().callvote_option(1);
	const NETMSG_CL_CALLVOTE *call = (const NETMSG_CL_CALLVOTE *)last_sent(NETMSGTYPE_CL_CALLVOTE);
	ASSERT_NE(call, nullptr);
	EXPECT_STREQ(call->type, "option");
	EXPECT_STREQ(call->value, "sv_map beta");

	/* past the end: nothing is sent */
	voting().vote(1);
	// Three options have indexes 0 to 2. Had this sent a call, it would have taken the vote's
	// place as the last message.
	voting().callvote_option(3);
	EXPECT_NE(last_sent(NETMSGTYPE_CL_VOTE), nullptr);

	/* a reset leaves the list; the server's clear empties it */
	gameclient.on_reset();
	EXPECT_NE(voting().first, nullptr);
	receive(NETMSGTYPE_SV_VOTE_CLEAROPTIONS, [] {});
	EXPECT_EQ(voting().first, nullptr);
	EXPECT_EQ(voting().last, nullptr);
}

TEST_F(VotingTest, SetStatusAndEndOfAVote)
{
	const std::string longtext(700, 'x');
	receive(NETMSGTYPE_SV_VOTE_SET, [&] {
		// The fields are the seconds left, the description and the command. The 700 letters are
		// cut to 511.
		msg_pack_int(30);
		msg_pack_string(longtext.c_str(), -1);
		msg_pack_string("kick 3", -1);
	});
	ASSERT_TRUE(voting().is_voting());
	EXPECT_EQ(str_length(voting().vote_description()), 511);
	EXPECT_STREQ(voting().command, "kick 3");
	EXPECT_GE(voting().seconds_left(), 29);
	EXPECT_LE(voting().seconds_left(), 30);

	// The order is yes, no, a third value that is not checked here, and the total.
	receive(NETMSGTYPE_SV_VOTE_STATUS, [] {
		msg_pack_int(3);
		msg_pack_int(1);
		msg_pack_int(0);
		msg_pack_int(5);
	});
	EXPECT_EQ(voting().yes, 3);
	EXPECT_EQ(voting().no, 1);
	EXPECT_EQ(voting().total, 5);

	/* the close time passing keeps the box until the server ends it */
	voting().close_time = time_get() - 3 * time_freq();
	EXPECT_TRUE(voting().is_voting());
	EXPECT_LE(voting().seconds_left(), -2);

	receive(NETMSGTYPE_SV_VOTE_SET, [] {
		// A time of 0 ends the vote, which also clears the counts and the description.
		msg_pack_int(0);
		msg_pack_string("", -1);
		msg_pack_string("", -1);
	});
	EXPECT_FALSE(voting().is_voting());
	EXPECT_EQ(voting().yes, 0);
	EXPECT_STREQ(voting().vote_description(), "");
}

TEST_F(VotingTest, CommandsSendVotesAndCalls)
{
	struct CASE
	{
		const char *line;
		int vote; /* 0: nothing sent */
	} cases[] = {{"vote yes", 1}, {"vote NO", -1}, {"vote Yes", 1}, {"vote maybe", 0}};
	for(const CASE &c : cases)
	{
		// Puts a message of another type last, so that the vote sent by the previous case cannot
		// pass for this one's.
		voting().callvote("marker", "");
		console_execute_line(c.line);
		const NETMSG_CL_VOTE *v = (const NETMSG_CL_VOTE *)last_sent(NETMSGTYPE_CL_VOTE);
		if(c.vote == 0)
		{
			EXPECT_EQ(v, nullptr) << c.line;
			continue;
		}
		ASSERT_NE(v, nullptr) << c.line;
		EXPECT_EQ(v->vote, c.vote) << c.line;
	}

	// The first word is the type and the rest of the line, spaces included, is the value.
	console_execute_line("callvote kick 7 please");
	const NETMSG_CL_CALLVOTE *call = (const NETMSG_CL_CALLVOTE *)last_sent(NETMSGTYPE_CL_CALLVOTE);
	ASSERT_NE(call, nullptr);
	EXPECT_STREQ(call->type, "kick");
	EXPECT_STREQ(call->value, "7 please");
	voting().callvote_kick(12);
	call = (const NETMSG_CL_CALLVOTE *)last_sent(NETMSGTYPE_CL_CALLVOTE);
	ASSERT_NE(call, nullptr);
	EXPECT_STREQ(call->value, "12");
}
