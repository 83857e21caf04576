/* Votes against the running server: kick and ban votes passed by a
 * majority, aborted when their target leaves, option votes with the stored
 * option's spelling, the refusals and their texts, the 60-second wait,
 * forced votes, and vote options that outlive a map change. */
#include "rules_fixture.h"

/* Everyone's brain: nothing pressed, a dead bot respawns. */
static void stand(PLAYBOT *bot)
{
	bot->input.direction = 0;
	bot->input.fire = bot->character_now() ? 0 : 1;
}

static int count_chat(const PLAYBOT &bot, const char *text)
{
	int n = 0;
	for(const PLAYBOT::CHAT_LINE &line : bot.chat)
		n += line.text.find(text) != std::string::npos;
	return n;
}

static bool chat_seen(const std::vector<PLAYBOT *> &bots, PLAYBOT &who, const char *text, int timeout_ms = 3000)
{
	return play(bots, [&] { return who.find_chat(text) >= 0; }, timeout_ms);
}

class VotesGame : public ::testing::Test
{
protected:
	SERVER_PROCESS server;
	PLAYBOT a{"alpha"}, b{"bravo"}, c{"charlie"};
	std::vector<PLAYBOT *> all = {&a, &b, &c};

	void start(std::vector<std::string> lines, std::vector<PLAYBOT *> more = {})
	{
		all.insert(all.end(), more.begin(), more.end());
		ASSERT_TRUE(start_game_server(server, lines));
		ASSERT_TRUE(join_bots(server, all));
		for(PLAYBOT *bot : all)
			bot->brain = stand;
	}
};

TEST_F(VotesGame, KickVotePassesWithMajority)
{
	start({"sv_vote_kick_bantime 0"});
	a.call_vote("kick", "2");
	ASSERT_TRUE(chat_seen(all, b, "alpha called for vote to kick 'charlie'"));
	ASSERT_TRUE(play(all, [&] { return !b.vote_sets.empty() && !b.vote_statuses.empty(); }, 2000));
	EXPECT_EQ(b.vote_sets.back().description, "Kick 'charlie'");
	EXPECT_EQ(b.vote_sets.back().command, "kick 2");
	EXPECT_GE(b.vote_sets.back().timeout, 23);
	EXPECT_LE(b.vote_sets.back().timeout, 25);
	/* the caller's yes is counted at once */
	ASSERT_TRUE(play(all, [&] { return b.vote_statuses.back().yes == 1; }, 2000));
	EXPECT_EQ(b.vote_statuses.back().no, 0);
	EXPECT_EQ(b.vote_statuses.back().pass, 2);
	EXPECT_EQ(b.vote_statuses.back().total, 3);

	/* two of three is a majority */
	b.vote(1);
	ASSERT_TRUE(chat_seen({&a, &b}, a, "Vote passed"));
	EXPECT_EQ(dropped_reason(c), "kicked by console");
	ASSERT_TRUE(play({&a, &b}, [&] { return a.vote_sets.back().timeout == 0; }, 2000));
	EXPECT_EQ(a.vote_sets.back().description, "");
	EXPECT_EQ(a.vote_sets.back().command, "");
	/* a passed vote does not hold back its caller */
	a.call_vote("kick", "1");
	ASSERT_TRUE(chat_seen({&a, &b}, b, "alpha called for vote to kick 'bravo'"));
}

TEST_F(VotesGame, KickVoteBansForTheBanTime)
{
	/* charlie plays from another host, so the ban hits only him */
	ASSERT_TRUE(c.open("127.0.0.2"));
	start({"sv_vote_kick_bantime 5"});
	a.call_vote("kick", "2");
	ASSERT_TRUE(play(all, [&] { return !b.vote_sets.empty(); }, 3000));
	EXPECT_EQ(b.vote_sets.back().command, "ban 2 5");
	c.vote(-1);
	b.vote(1);
	ASSERT_TRUE(chat_seen({&a, &b}, a, "Vote passed"));
	EXPECT_EQ(dropped_reason(c), "you have been banned for 5 minutes");
	EXPECT_GE(server.wait_line("banned 127.0.0.2", 1000), 0);
}

TEST_F(VotesGame, KickVoteAbortedWhenTargetLeaves)
{
	PLAYBOT d("delta");
	start({"sv_vote_kick_bantime 0"}, {&d});

	a.call_vote("kick", "2");
	ASSERT_TRUE(play(all, [&] { return !b.vote_sets.empty(); }, 3000));
	c.disconnect();
	ASSERT_TRUE(chat_seen({&a, &b, &d}, b, "Vote aborted"));
	ASSERT_TRUE(play({&a, &b, &d}, [&] { return b.vote_sets.back().timeout == 0; }, 2000));

	/* the ban form is called off too: the slot could be somebody else's by
	   the time the vote ends */
	ASSERT_TRUE(bot_rcon(a, {&a, &b, &d}, "sv_vote_kick_bantime 5", ""));
	b.call_vote("kick", "3");
	ASSERT_TRUE(play({&a, &b, &d}, [&] { return a.vote_sets.back().command == "ban 3 5"; }, 3000));
	d.disconnect();
	ASSERT_TRUE(play({&a, &b}, [&] { return count_chat(a, "Vote aborted") == 2; }, 3000));
	EXPECT_EQ(server.count_lines("banned"), 0);
}

TEST_F(VotesGame, VoteFailsWhenItsTimeRunsOut)
{
	start({"sv_vote_kick_bantime 0"});
	a.call_vote("kick", "2");
	ASSERT_TRUE(play(all, [&] { return !b.vote_sets.empty(); }, 3000));
	int64_t called_at = time_get();
	/* one yes and two who never vote */
	ASSERT_TRUE(chat_seen(all, a, "Vote failed", 30000));
	double lasted = (double)(time_get() - called_at) / time_freq();
	EXPECT_GE(lasted, 24.5);
	EXPECT_LE(lasted, 26.5);
	EXPECT_EQ(c.state, TESTCLIENT::STATE_INGAME);
}

TEST_F(VotesGame, RefusalsAndTheirTexts)
{
	start({"sv_vote_kick 1"});
	struct CASE
	{
		const char *type;
		const char *value;
		const char *answer;
	} cases[] = {
		{"kick", "abc", "Invalid client id to kick"},
		{"kick", "9", "Invalid client id to kick"},
		{"kick", "16", "Invalid client id to kick"},
		{"kick", "-1", "Invalid client id to kick"},
		{"kick", "1x", "Invalid client id to kick"},
		{"kick", "", "Invalid client id to kick"},
		{"option", "nope", "'nope' isn't an option on this server"},
	};
	for(const CASE &cs : cases)
	{
		size_t from = a.chat.size();
		a.call_vote(cs.type, cs.value);
		EXPECT_TRUE(play(all, [&] { return a.find_chat(cs.answer, from) >= 0; }, 2000)) << cs.type << " " << cs.value;
		/* only the caller hears it */
		EXPECT_EQ(b.find_chat(cs.answer), -1);
	}
	/* an unknown type is ignored */
	size_t before = a.chat.size();
	a.call_vote("shutdown", "now");
	play(all, nullptr, 300);
	EXPECT_EQ(a.chat.size(), before);
	EXPECT_TRUE(a.vote_sets.empty());

	ASSERT_TRUE(bot_rcon(a, all, "sv_vote_kick 0", ""));
	a.call_vote("kick", "1");
	EXPECT_TRUE(chat_seen(all, a, "Server does not allow voting to kick players"));
	EXPECT_TRUE(a.vote_sets.empty());
}

TEST_F(VotesGame, OptionVotesWaitsAndForcing)
{
	PLAYBOT d("delta");
	start({"addvote sv_scorelimit 7", "addvote restart 3", "addvote sv_scorelimit 7"}, {&d});
	/* options in the order added, duplicates kept */
	ASSERT_EQ(a.vote_options.size(), 3u);
	EXPECT_EQ(a.vote_options[0], "sv_scorelimit 7");
	EXPECT_EQ(a.vote_options[1], "restart 3");
	EXPECT_EQ(a.vote_options[2], "sv_scorelimit 7");

	/* the stored spelling is announced and voted on */
	a.call_vote("OPTION", "SV_SCORELIMIT 7");
	ASSERT_TRUE(chat_seen(all, b, "alpha called vote to change server option 'sv_scorelimit 7'"));
	ASSERT_TRUE(play(all, [&] { return !b.vote_sets.empty(); }, 2000));
	EXPECT_EQ(b.vote_sets.back().description, "sv_scorelimit 7");
	EXPECT_EQ(b.vote_sets.back().command, "sv_scorelimit 7");

	b.call_vote("option", "restart 3");
	EXPECT_TRUE(chat_seen(all, b, "Wait for current vote to end before calling a new one."));

	/* a vote that changes nothing sends nothing: the caller has voted */
	play(all, nullptr, 200);
	size_t statuses = b.vote_statuses.size();
	a.vote(-1);
	c.vote(0);
	play(all, nullptr, 300);
	EXPECT_EQ(b.vote_statuses.size(), statuses);

	/* two yes, one no: no majority yet, the vote goes on */
	b.vote(1);
	c.vote(-1);
	ASSERT_TRUE(play(all, [&] { return b.vote_statuses.back().no == 1 && b.vote_statuses.back().yes == 2; }, 2000));
	play(all, nullptr, 300);
	EXPECT_EQ(a.find_chat("Vote "), -1);
	/* two against two: everyone has voted, so it fails at once */
	d.vote(-1);
	ASSERT_TRUE(chat_seen(all, a, "Vote failed"));
	EXPECT_TRUE(bot_rcon(c, all, "sv_scorelimit", "Value: 20"));

	/* a failed caller waits a minute; others may call */
	a.call_vote("option", "restart 3");
	ASSERT_TRUE(chat_seen(all, a, "You must wait "));
	int wait = -1;
	sscanf(a.chat[a.find_chat("You must wait ")].text.c_str(), "You must wait %d seconds before making another vote", &wait);
	EXPECT_GE(wait, 55);
	EXPECT_LE(wait, 60);
	b.call_vote("option", "sv_scorelimit 7");
	ASSERT_TRUE(chat_seen(all, a, "bravo called vote to change server option 'sv_scorelimit 7'"));
	/* the administrator forces it through with one yes of four */
	size_t mark = server.num_lines();
	ASSERT_TRUE(bot_rcon(c, all, "vote yes", "forcing vote yes"));
	ASSERT_TRUE(chat_seen(all, a, "Vote passed"));
	EXPECT_TRUE(bot_rcon(c, all, "sv_scorelimit", "Value: 7"));

	/* and forces the next one down */
	b.call_vote("option", "restart 3");
	ASSERT_TRUE(chat_seen(all, a, "bravo called vote to change server option 'restart 3'"));
	ASSERT_TRUE(bot_rcon(c, all, "vote NO", "forcing vote NO"));
	ASSERT_TRUE(chat_seen(all, b, "Vote failed"));
	EXPECT_EQ(server.count_lines("start round", mark), 0);
	EXPECT_TRUE(bot_rcon(c, all, "vote maybe", "forcing vote maybe"));
}

TEST_F(VotesGame, OptionsOutliveMapChanges)
{
	start({"addvote sv_map dm2", "addvote sv_map dm1"});
	ASSERT_EQ(a.vote_options.size(), 2u);
	int clears = a.vote_clears;
	ASSERT_TRUE(bot_rcon(a, all, "addvote restart", "added option 'restart'"));
	ASSERT_TRUE(bot_rcon(a, all, "sv_map dm2", ""));
	ASSERT_TRUE(play(all, [&] { return a.map_name == "dm2" && a.vote_clears > clears && a.state == TESTCLIENT::STATE_INGAME; }, 10000));
	play(all, nullptr, 500);
	ASSERT_EQ(a.vote_options.size(), 3u);
	EXPECT_EQ(a.vote_options[0], "sv_map dm2");
	EXPECT_EQ(a.vote_options[2], "restart");
}

/* The count, in process: a majority of all players passes, a majority
   against or everyone having voted fails, anything else goes on. */
class VotesCounting : public RULES_FIXTURE
{
protected:
	void call_vote(int cid, const char *type, const char *value)
	{
		deliver(cid, [&] {
			NETMSG_CL_CALLVOTE msg;
			msg.type = type;
			msg.value = value;
			msg.pack(MSGFLAG_VITAL);
		});
	}

	void vote(int cid, int choice)
	{
		deliver(cid, [&] {
			NETMSG_CL_VOTE msg;
			msg.vote = choice;
			msg.pack(MSGFLAG_VITAL);
		});
	}
};

TEST_F(VotesCounting, MajorityOfAllPlayers)
{
	struct CASE
	{
		int players;
		std::vector<int> votes; /* of the players after the caller */
		const char *outcome; /* null: still running */
	} cases[] = {
		{1, {}, "Vote passed"},
		{2, {-1}, "Vote failed"},
		{3, {-1, -1}, "Vote failed"},
		{3, {1, 0}, "Vote passed"},
		{4, {1, 1, 0}, "Vote passed"},
		{4, {1, -1, -1}, "Vote failed"},
		{4, {1, -1, 0}, nullptr},
		{5, {1, -1, -1, 0}, nullptr},
		{5, {-1, -1, -1, 0}, "Vote failed"},
	};
	game.add_vote_option("say counted");
	bool first = true;
	for(const CASE &c : cases)
	{
		SCOPED_TRACE(c.players);
		if(!first)
		{
			TearDown();
			SetUp();
		}
		first = false;
		ASSERT_TRUE(load_rules("dm", {"##########", "#S.S.S.S.#", "##########"}));
		for(int i = 0; i < c.players; i++)
			add_player(("p" + std::to_string(i)).c_str());
		call_vote(0, "option", "say counted");
		ASSERT_GT(game.vote_end_time, 0);
		for(size_t i = 0; i < c.votes.size(); i++)
			vote((int)i + 1, c.votes[i]);
		tick();
		if(c.outcome)
		{
			EXPECT_EQ(count_log(c.outcome), 1);
			EXPECT_EQ(game.vote_end_time, 0);
		}
		else
		{
			EXPECT_EQ(count_log("Vote "), 0);
			EXPECT_GT(game.vote_end_time, 0);
		}
		/* the option's line ran only when it passed */
		bool passed = c.outcome && str_comp(c.outcome, "Vote passed") == 0;
		EXPECT_EQ(count_log("*** counted"), passed ? 1 : 0);
	}
}
