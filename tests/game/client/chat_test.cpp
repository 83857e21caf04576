/* Chat: the lines from the server's messages with their names, texts and
 * colours; the input line and what it sends; a fresh connection's reset. */
#include "gameclient_fixture.h"

#include <game/client/components/chat.h>
#include <game/client/components/sounds.h>

#include <string>

// Plays both ends of the chat: messages arrive as if from the server, and characters and keys go
// straight to the component's input handler.
class ChatTest : public GameClientTest
{
protected:
	CHAT &chat() { return *gameclient.chat; }
	const CHAT::CHAT_LINE &newest() { return chat().lines[chat().current_line]; }

	// Packs the fields in the order the client reads them: team, sender, text. A sender of -1 is
	// the server itself.
	static void chat_message(int team, int cid, const char *text)
	{
		receive(NETMSGTYPE_SV_CHAT, [&] {
			msg_pack_int(team);
			msg_pack_int(cid);
			msg_pack_string(text, -1);
		});
	}

	// Characters come as events without flags or key, while press sends a key without a character.
	void type(const char *text)
	{
		for(const char *c = text; *c; c++)
			chat().on_input(INPUT_EVENT{0, *c, 0});
	}
	bool press(int key) { return chat().on_input(INPUT_EVENT{INPFLAG_PRESS, 0, key}); }
};

TEST_F(ChatTest, LinesTakeTheSendersNameAndTeamColours)
{
	str_copy(gameclient.clients[3].name, "ferrik", sizeof(gameclient.clients[3].name));
	NETOBJ_GAME game = {};
	game.flags = GAMEFLAG_TEAMS;

	// team_game decides whether a game object is present, client_team is the sender's team, and
	// msg_team marks a message to the team only. Without team play a red player's name stays grey.
	struct CASE
	{
		int team_game, client_team, msg_team;
		vec4 name;
	} cases[] = {
		{1, TEAM_BLUE, 0, vec4(0.7f, 0.7f, 1, 1)},
		{1, TEAM_BLUE, 1, vec4(0.45f, 0.9f, 0.45f, 1)}, /* team message green, not blue */
		{1, TEAM_RED, 0, vec4(1, 0.5f, 0.5f, 1)},
		{0, TEAM_RED, 0, vec4(0.8f, 0.8f, 0.8f, 1)},
		{0, TEAM_SPECTATORS, 0, vec4(0.75f, 0.5f, 0.75f, 1)},
	};
	for(const CASE &c : cases)
	{
		gameclient.snap.gameobj = c.team_game ? &game : nullptr;
		gameclient.clients[3].team = c.client_team;
		chat_message(c.msg_team, 3, "hello there");
		EXPECT_STREQ(newest().name, "ferrik");
		// The separator belongs to the text, not to the name, so it also counts towards the text's
		// length.
		EXPECT_STREQ(newest().text, ": hello there");
		const vec4 got = CHAT::name_color_of(newest());
		EXPECT_EQ(got.r, c.name.r) << c.client_team << " " << c.msg_team;
		EXPECT_EQ(got.g, c.name.g) << c.client_team << " " << c.msg_team;
		EXPECT_EQ(got.b, c.name.b) << c.client_team << " " << c.msg_team;
	}
	// The pointer refers to a local of this test and must not outlive it.
	gameclient.snap.gameobj = nullptr;

	const int played = gameclient.sounds->num_played;
	chat_message(0, -1, "round over");
	EXPECT_STREQ(newest().name, "*** ");
	EXPECT_STREQ(newest().text, "round over");
	EXPECT_EQ(CHAT::text_color_of(newest()).b, 0.5f);
	EXPECT_EQ(gameclient.sounds->num_played, played + 1);
	bool logged = false;
	// Other lines may have been logged too, so the whole log is searched.
	for(const std::string &line : client_test_log())
		logged |= line.find("[chat]: *** round over") != std::string::npos;
	EXPECT_TRUE(logged);

	/* ten lines in the ring, the newest overwriting the oldest */
	for(int i = 0; i < 12; i++)
		chat_message(0, -1, std::to_string(i).c_str());
	EXPECT_STREQ(newest().text, "11");
	// Twelve messages in ten slots leave "2" to "11", and the slot after the newest holds the
	// oldest.
	EXPECT_STREQ(chat().lines[(chat().current_line + 1) % 10].text, "2");
}

TEST_F(ChatTest, LongTextsAreCutWithoutHalfACharacter)
{
	/* "\xc3\xa9" five hundred times: 1000 bytes */
	std::string text;
	for(int i = 0; i < 500; i++)
		text += "\xc3\xa9";
	str_copy(gameclient.clients[0].name, "ana", sizeof(gameclient.clients[0].name));
	chat_message(0, 0, text.c_str());
	/* ": " and 254 whole characters; the 511th byte would be half of one */
	EXPECT_EQ(str_length(newest().text), 510);
	chat_message(0, -1, text.c_str());
	// A server line has no ": " in front, so the same 510 bytes are 255 whole characters here.
	EXPECT_EQ(str_length(newest().text), 510);
}

TEST_F(ChatTest, ReturnSendsTheLineAsTypedEscapeAndEmptySendNothing)
{
	EXPECT_FALSE(chat().is_active());
	EXPECT_FALSE(press(KEYCODE_RETURN)) << "closed, the chat takes nothing";

	console_execute_line("chat team");
	ASSERT_TRUE(chat().is_active());
	EXPECT_EQ(chat().mode, CHAT::MODE_TEAM);
	type("gg, all: well \"played\"");
	// While the chat is open it also takes key releases, so they do not reach the game.
	EXPECT_TRUE(chat().on_input(INPUT_EVENT{INPFLAG_RELEASE, 0, 'x'}));
	EXPECT_TRUE(press(KEYCODE_RETURN));
	EXPECT_FALSE(chat().is_active());
	const NETMSG_CL_SAY *say = (const NETMSG_CL_SAY *)last_sent(NETMSGTYPE_CL_SAY);
	ASSERT_NE(say, nullptr);
	EXPECT_EQ(say->team, 1);
	// The comma, colon and quotes arrive unchanged: typed text is not parsed like a console line.
	EXPECT_STREQ(say->message, "gg, all: well \"played\"");

	/* Escape and an empty line send nothing */
	for(int key : {(int)KEYCODE_ESCAPE, (int)KEYCODE_RETURN})
	{
		NETMSG_CL_KILL marker; /* packed last, unless a say follows */
		marker.pack(MSGFLAG_VITAL);
		console_execute_line("chat all");
		EXPECT_EQ(chat().mode, CHAT::MODE_ALL);
		// Only the Escape pass has text to discard; the Return pass submits an empty line.
		if(key == KEYCODE_ESCAPE)
			type("never sent");
		EXPECT_TRUE(press(key));
		EXPECT_FALSE(chat().is_active());
		EXPECT_EQ(last_sent(NETMSGTYPE_CL_SAY), nullptr) << key;
	}

	console_execute_line("say  two spaces");
	const NETMSG_CL_SAY *all = (const NETMSG_CL_SAY *)last_sent(NETMSGTYPE_CL_SAY);
	ASSERT_NE(all, nullptr);
	EXPECT_EQ(all->team, 0);
	// The console drops both spaces after the command's name and keeps the one inside the text.
	EXPECT_STREQ(all->message, "two spaces");
	console_execute_line("say_team x");
	all = (const NETMSG_CL_SAY *)last_sent(NETMSGTYPE_CL_SAY);
	ASSERT_NE(all, nullptr);
	EXPECT_EQ(all->team, 1);
}

TEST_F(ChatTest, AFreshConnectionStartsEmpty)
{
	chat_message(0, -1, "old news");
	// Opens the input line, so that the reset has both an open line and an old message to clear.
	chat().enable_mode(0);
	// Not every change of state is a fresh connection: this one must leave the lines alone.
	chat().on_statechange(CLIENTSTATE_ONLINE, CLIENTSTATE_DEMOPLAYBACK);
	EXPECT_NE(newest().time, 0);
	chat().on_statechange(CLIENTSTATE_LOADING, CLIENTSTATE_CONNECTING);
	EXPECT_FALSE(chat().is_active());
	EXPECT_EQ(chat().current_line, 0);
	// A received line has a time other than 0, so 0 in all of them shows that the whole ring was
	// cleared, not just the newest line.
	for(const CHAT::CHAT_LINE &line : chat().lines)
		EXPECT_EQ(line.time, 0);
}
