/* Kill messages, broadcasts and the message of the day from the server's
 * messages. */
#include "gameclient_fixture.h"

#include <engine/config.h>
#include <game/client/components/broadcast.h>
#include <game/client/components/killmessages.h>
#include <game/client/components/motd.h>
#include <game/client/lineinput.h>

#include <string>

// Packs server messages by hand and passes them to the client through receive, so the tests cover
// the path from message to component and then read the component's state.
class MessagesTest : public GameClientTest
{
protected:
	static void kill(int killer, int victim, int weapon)
	{
		receive(NETMSGTYPE_SV_KILLMSG, [&] {
			msg_pack_int(killer);
			msg_pack_int(victim);
			msg_pack_int(weapon);
			msg_pack_int(0);
		});
	}
	static void text_message(int type, const char *text)
	{
		receive(type, [&] { msg_pack_string(text, -1); });
	}
};

TEST_F(MessagesTest, KillMessagesKeepTheLastFiveForFiveHundredTicks)
{
	// The cast is unchecked, so the index has to follow the order of the client's components.
	KILLMESSAGES &km = *(KILLMESSAGES *)gameclient.all.components[21];
	const KILLMESSAGES::KILL_MESSAGE *list[KILLMESSAGES::MAX_MESSAGES];
	EXPECT_EQ(km.shown(client_tick(), list), 0);
	for(int i = 0; i < 7; i++)
		kill(i, (i + 1) % 16, WEAPON_GUN);
	// This is the eighth kill. The killers arrive as 0 to 6 and then 4, so the five kept are 3, 4,
	// 5, 6 and 4, oldest first.
	kill(4, 4, WEAPON_SELF);
	ASSERT_EQ(km.shown(client_tick(), list), 5);
	EXPECT_EQ(list[0]->killer, 3);
	EXPECT_EQ(list[4]->killer, list[4]->victim);
	EXPECT_EQ(list[4]->weapon, WEAPON_SELF);
	EXPECT_EQ(km.shown(client_tick() + 500, list), 5);
	EXPECT_EQ(km.shown(client_tick() + 501, list), 0);

	/* a killer outside 0..15 never reaches the ring */
	receive(NETMSGTYPE_SV_KILLMSG, [] {
		msg_pack_int(16);
		msg_pack_int(0);
		msg_pack_int(0);
		msg_pack_int(0);
	});
	// The newest entry is still the self-kill by 4.
	EXPECT_EQ(km.messages[km.current].killer, 4);
}

TEST_F(MessagesTest, BroadcastAndMessageOfTheDay)
{
	BROADCAST &bc = *(BROADCAST *)gameclient.all.components[23];
	text_message(NETMSGTYPE_SV_BROADCAST, "flag taken");
	EXPECT_TRUE(bc.is_shown());
	EXPECT_STREQ(bc.text, "flag taken");
	bc.end_time = time_get();
	EXPECT_FALSE(bc.is_shown());

	MOTD &motd = *gameclient.motd;
	config.cl_motd_time = 10;
	// The text carries a backslash and an n as two characters. They become a space and a newline,
	// which keeps the length.
	text_message(NETMSGTYPE_SV_MOTD, "welcome\\nrules: be kind");
	EXPECT_STREQ(motd.text, "welcome \nrules: be kind");
	EXPECT_TRUE(motd.is_active());
	EXPECT_FALSE(motd.on_input(INPUT_EVENT{INPFLAG_PRESS, 0, 'a'}));
	EXPECT_TRUE(motd.on_input(INPUT_EVENT{INPFLAG_PRESS, 0, KEYCODE_ESCAPE}));
	EXPECT_FALSE(motd.is_active());
	EXPECT_FALSE(motd.on_input(INPUT_EVENT{INPFLAG_PRESS, 0, KEYCODE_ESCAPE}));

	config.cl_motd_time = 0;
	text_message(NETMSGTYPE_SV_MOTD, "never shown");
	EXPECT_FALSE(motd.is_active());
	// With the time back at 10, the empty text alone keeps the message closed.
	config.cl_motd_time = 10;
	text_message(NETMSGTYPE_SV_MOTD, "");
	EXPECT_FALSE(motd.is_active());

	const std::string longtext(2000, 'm');
	text_message(NETMSGTYPE_SV_MOTD, longtext.c_str());
	// With its terminator the cut text fills 900 bytes.
	EXPECT_EQ(str_length(motd.text), 899);
}
