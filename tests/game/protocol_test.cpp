/*
 * Pins down the network protocol: names, sizes and ids of snapshot objects and messages, the range
 * checks on received data, and the text encodings. Object tests hand records straight to the
 * validators and watch the correction counter. Message tests pack a record or plain ints, turn the
 * packed bytes into the incoming message with receive(), and then unpack them by id. A failed
 * unpack gives null or -1, and netmsg_failed_on() tells which field was at fault.
 */
#include <game/protocol.h>

#include <engine/packer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProtocolTables, NamesAndSizes)
{
	// Sizes are in bytes, four for each int of the object: 60 for character_core is 15 ints.
	const struct
	{
		const char *name;
		int size;
	} objects[] = {{"invalid", 0}, {"player_input", 40}, {"projectile", 24}, {"laser", 20}, {"pickup", 16},
		{"flag", 16}, {"game", 48}, {"character_core", 60}, {"character", 88}, {"player_info", 24},
		{"client_info", 60}, {"common", 8}, {"explosion", 8}, {"spawn", 8}, {"hammerhit", 8}, {"death", 12},
		{"soundglobal", 12}, {"soundworld", 12}, {"damageind", 12}};
	// Fatal on purpose: the loop below indexes this table by type and would run past its end if a
	// type were added without a row here.
	ASSERT_EQ((int)(sizeof(objects) / sizeof(objects[0])), NUM_NETOBJTYPES);
	for(int type = 0; type < NUM_NETOBJTYPES; type++)
	{
		EXPECT_STREQ(netobj_get_name(type), objects[type].name);
		EXPECT_EQ(netobj_get_size(type), objects[type].size);
	}
	// 19 is the number of types, so it is the first id past the table.
	EXPECT_STREQ(netobj_get_name(19), "(out of range)");
	EXPECT_STREQ(netobj_get_name(-1), "(out of range)");
	EXPECT_EQ(netobj_get_size(19), 0);

	const char *messages[] = {"invalid", "sv_motd", "sv_broadcast", "sv_chat", "sv_killmsg", "sv_soundglobal",
		"sv_tuneparams", "sv_extraprojectile", "sv_readytoenter", "sv_weaponpickup", "sv_emoticon",
		"sv_vote_clearoptions", "sv_vote_option", "sv_vote_set", "sv_vote_status", "cl_say", "cl_setteam",
		"cl_startinfo", "cl_changeinfo", "cl_kill", "cl_emoticon", "cl_vote", "cl_callvote"};
	ASSERT_EQ((int)(sizeof(messages) / sizeof(messages[0])), NUM_NETMSGTYPES);
	for(int id = 0; id < NUM_NETMSGTYPES; id++)
		EXPECT_STREQ(netmsg_get_name(id), messages[id]);
	EXPECT_STREQ(netmsg_get_name(23), "(out of range)");

	EXPECT_STREQ(GAME_NETVERSION, "0.5 b67d1f1a1eea234e");
	EXPECT_EQ(NETOBJTYPE_CHARACTER, 8);
	EXPECT_EQ(NETMSGTYPE_CL_CALLVOTE, 22);
}

TEST(ProtocolValidate, CountsAndClampsOutOfRangeFields)
{
	NETOBJ_CHARACTER character = {};
	character.hooked_player = -1;
	character.emote = 9;

	/* The core's hook target -1 is counted, but only for the core type. */
	int before = netobj_num_corrections();
	// Passing the core's size with the larger record checks only its leading part. The emote of 9
	// lies outside it and is not counted here.
	EXPECT_EQ(netobj_validate(NETOBJTYPE_CHARACTER_CORE, &character, sizeof(NETOBJ_CHARACTER_CORE)), 0);
	EXPECT_EQ(netobj_num_corrections(), before + 1);
	EXPECT_STREQ(netobj_corrected_on(), "hooked_player");
	EXPECT_EQ(character.hooked_player, -1);

	// The counter only makes sense as a difference, so each step takes a fresh starting value.
	before = netobj_num_corrections();
	EXPECT_EQ(netobj_validate(NETOBJTYPE_CHARACTER, &character, sizeof(character)), 0);
	EXPECT_EQ(netobj_num_corrections(), before + 1);
	EXPECT_STREQ(netobj_corrected_on(), "emote");
	// The upper limit of emote is inclusive: 9 is brought down to NUM_EMOTES itself, not to one
	// less.
	EXPECT_EQ(character.emote, NUM_EMOTES);

	character.hooked_player = 40;
	netobj_validate(NETOBJTYPE_CHARACTER_CORE, &character, sizeof(NETOBJ_CHARACTER_CORE));
	// A hook target that is too high becomes -1, no target, rather than the highest client id.
	EXPECT_EQ(character.hooked_player, -1);

	NETOBJ_FLAG flag = {0, 0, 5, -7};
	before = netobj_num_corrections();
	// 12 bytes is one int short of a flag. A wrong size is refused before any field is corrected,
	// so the counter stays put.
	EXPECT_EQ(netobj_validate(NETOBJTYPE_FLAG, &flag, 12), -1);
	EXPECT_EQ(netobj_num_corrections(), before);
	EXPECT_EQ(netobj_validate(NETOBJTYPE_FLAG, &flag, sizeof(flag)), 0);
	EXPECT_EQ(netobj_num_corrections(), before + 2);
	// Both team (5) and carried_by (-7) are corrected; the name kept is that of the last one.
	EXPECT_STREQ(netobj_corrected_on(), "carried_by");
	EXPECT_EQ(flag.team, TEAM_BLUE);
	EXPECT_EQ(flag.carried_by, FLAG_ATSTAND);

	int junk[4] = {};
	EXPECT_EQ(netobj_validate(NETOBJTYPE_INVALID, junk, 0), -1);
	EXPECT_EQ(netobj_validate(NUM_NETOBJTYPES, junk, 16), -1);
	EXPECT_EQ(netobj_validate(-1, junk, 16), -1);
}

TEST(ProtocolValidate, DropsItemsWithImpossibleIds)
{
	NETOBJ_PLAYER_INFO info = {1, 3, 0, 10, 50, 5};
	// Player info ids run from 0 to 15 and flag ids from 0 to 1, while a pickup may have an id as
	// high as 40000.
	EXPECT_EQ(netobj_validate_item(NETOBJTYPE_PLAYER_INFO, 15, &info, sizeof(info)), 0);
	EXPECT_EQ(netobj_validate_item(NETOBJTYPE_PLAYER_INFO, 16, &info, sizeof(info)), -1);
	EXPECT_EQ(netobj_validate_item(NETOBJTYPE_PLAYER_INFO, -1, &info, sizeof(info)), -1);
	NETOBJ_FLAG flag = {0, 0, 0, FLAG_FREE};
	EXPECT_EQ(netobj_validate_item(NETOBJTYPE_FLAG, 1, &flag, sizeof(flag)), 0);
	EXPECT_EQ(netobj_validate_item(NETOBJTYPE_FLAG, 2, &flag, sizeof(flag)), -1);
	NETOBJ_PICKUP pickup = {0, 0, 1, 0};
	EXPECT_EQ(netobj_validate_item(NETOBJTYPE_PICKUP, 40000, &pickup, sizeof(pickup)), 0);
	EXPECT_EQ(netobj_validate_item(NUM_NETOBJTYPES, 0, &pickup, sizeof(pickup)), -1);
}

/* Stands for the receiving end: the packed message becomes an incoming one. */
class ProtocolMessage : public ::testing::Test
{
protected:
	unsigned char chunk[PACKER_BUFFER_SIZE];
	int size = 0;

	// Copies the packed bytes into the fixture, so the incoming message does not lean on the
	// packing buffer and outlasts this call. A failed ASSERT here leaves only this method; the
	// test that called it goes on.
	void receive()
	{
		const MSG_INFO *info = msg_get_info();
		ASSERT_NE(info, nullptr);
		size = info->size;
		memcpy(chunk, info->data, size);
		// Starts as 1 so that the 0 expected below must have come from the message.
		int system = 1;
		msg_unpack_start(chunk, size, &system);
		ASSERT_EQ(system, 0);
	}

	// Packs bare ints without a record's own pack(), which lets a test send values out of range or
	// stop short. Returns null when the unpacking fails.
	void *receive_ints(int id, const std::vector<int> &ints)
	{
		msg_pack_start(id, MSGFLAG_VITAL);
		for(int i : ints)
			msg_pack_int(i);
		msg_pack_end();
		receive();
		return netmsg_secure_unpack(id);
	}
};

TEST_F(ProtocolMessage, FailuresNameTheField)
{
	// One int for the count and six for each projectile. All the data the count promises is
	// present, so the failure must come from the count itself and not from running out of bytes.
	std::vector<int> too_many_projectiles((NETMSG_MAX_EXTRA_PROJECTILES + 1) * 6 + 1, 0);
	too_many_projectiles[0] = NETMSG_MAX_EXTRA_PROJECTILES + 1;
	// A range failure is reported even when later fields are missing: chat {2, 0} has no text, yet
	// names team. Chat {0} has no bad value and simply ends too early, and so does one projectile
	// with five of its six ints.
	const struct
	{
		int id;
		std::vector<int> ints;
		const char *failed_on;
	} cases[] = {
		{NETMSGTYPE_SV_CHAT, {2, 0}, "team"},
		{NETMSGTYPE_SV_CHAT, {0, 16}, "cid"},
		{NETMSGTYPE_SV_CHAT, {0}, "(unpack error)"},
		{NETMSGTYPE_SV_EMOTICON, {3, 15}, "emoticon"},
		{NETMSGTYPE_SV_KILLMSG, {0, 1, -4, 0}, "weapon"},
		{NETMSGTYPE_SV_VOTE_STATUS, {1, 2, 17, 3}, "pass"},
		{NETMSGTYPE_CL_VOTE, {2}, "vote"},
		{NETMSGTYPE_SV_EXTRAPROJECTILE, too_many_projectiles, "num"},
		{NETMSGTYPE_SV_EXTRAPROJECTILE, {-1}, "num"},
		{NETMSGTYPE_SV_EXTRAPROJECTILE, {1, 1, 2, 3, 4, 5}, "(unpack error)"},
		{NETMSGTYPE_SV_TUNEPARAMS, std::vector<int>(NETMSG_NUM_TUNEPARAMS - 1, 7), "(unpack error)"},
		{NETMSGTYPE_INVALID, {}, ""},
	};
	for(const auto &c : cases)
	{
		EXPECT_EQ(receive_ints(c.id, c.ints), nullptr) << netmsg_get_name(c.id);
		EXPECT_STREQ(netmsg_failed_on(), c.failed_on) << netmsg_get_name(c.id);
	}

	EXPECT_EQ(netmsg_secure_unpack(23), nullptr);
	EXPECT_STREQ(netmsg_failed_on(), "(type out of range)");
}

TEST_F(ProtocolMessage, PackedRecordsReadBack)
{
	// The control character \x02 comes back as a space. The escape ends before the t, which is not
	// a hex digit.
	NETMSG_SV_CHAT chat = {-1, -1, "hello\x02there"};
	ASSERT_EQ(chat.pack(MSGFLAG_VITAL), 0);
	EXPECT_EQ(msg_get_info()->flags, MSGFLAG_VITAL);
	receive();
	const NETMSG_SV_CHAT *chat_in = (const NETMSG_SV_CHAT *)netmsg_secure_unpack(NETMSGTYPE_SV_CHAT);
	ASSERT_NE(chat_in, nullptr);
	EXPECT_EQ(chat_in->team, -1);
	EXPECT_EQ(chat_in->cid, -1);
	EXPECT_STREQ(chat_in->message, "hello there");

	NETMSG_CL_CHANGEINFO info = {"nameless mox", "default", 1, 0x1234, -5};
	ASSERT_EQ(info.pack(MSGFLAG_VITAL), 0);
	receive();
	const NETMSG_CL_CHANGEINFO *info_in = (const NETMSG_CL_CHANGEINFO *)netmsg_secure_unpack(NETMSGTYPE_CL_CHANGEINFO);
	ASSERT_NE(info_in, nullptr);
	EXPECT_STREQ(info_in->name, "nameless mox");
	EXPECT_STREQ(info_in->skin, "default");
	EXPECT_EQ(info_in->use_custom_color, 1);
	EXPECT_EQ(info_in->color_body, 0x1234);
	EXPECT_EQ(info_in->color_feet, -5);

	NETMSG_SV_TUNEPARAMS tuning;
	for(int i = 0; i < NETMSG_NUM_TUNEPARAMS; i++)
		tuning.params[i] = i * 1000 - 7;
	ASSERT_EQ(tuning.pack(MSGFLAG_VITAL), 0);
	receive();
	const NETMSG_SV_TUNEPARAMS *tuning_in = (const NETMSG_SV_TUNEPARAMS *)netmsg_secure_unpack(NETMSGTYPE_SV_TUNEPARAMS);
	ASSERT_NE(tuning_in, nullptr);
	for(int i = 0; i < NETMSG_NUM_TUNEPARAMS; i++)
		EXPECT_EQ(tuning_in->params[i], i * 1000 - 7);

	NETMSG_SV_EXTRAPROJECTILE shot = {};
	shot.num = 2;
	// Only the second entry is filled, so reading it back also shows that the reader steps over a
	// whole projectile correctly.
	shot.projectiles[1] = {10, 20, -30, 40, WEAPON_SHOTGUN, 1000};
	ASSERT_EQ(shot.pack(0), 0);
	receive();
	const NETMSG_SV_EXTRAPROJECTILE *shot_in =
		(const NETMSG_SV_EXTRAPROJECTILE *)netmsg_secure_unpack(NETMSGTYPE_SV_EXTRAPROJECTILE);
	ASSERT_NE(shot_in, nullptr);
	EXPECT_EQ(shot_in->num, 2);
	EXPECT_EQ(shot_in->projectiles[1].vel_x, -30);
	EXPECT_EQ(shot_in->projectiles[1].start_tick, 1000);

	NETMSG_SV_READYTOENTER ready;
	ASSERT_EQ(ready.pack(MSGFLAG_VITAL), 0);
	receive();
	// No field is read back here, so the non-null result is the whole check.
	EXPECT_NE(netmsg_secure_unpack(NETMSGTYPE_SV_READYTOENTER), nullptr);
}

/* A reader of its own (a test bot's, the client's) decodes with the same
 * checks and leaves the engine's incoming message where it was. */
TEST_F(ProtocolMessage, AnyUnpackerDecodesWithoutTouchingTheIncomingMessage)
{
	NETMSG_SV_KILLMSG kill = {3, 4, WEAPON_GAME, 1};
	ASSERT_EQ(kill.pack(MSGFLAG_VITAL), 0);
	receive();

	PACKER p;
	packer_reset(&p);
	// Two messages back to back: -1, 7 and the text for the chat, then 0 and 16 for the emoticon.
	// The second unpack goes on where the first stopped, and 16 is out of range.
	packer_add_int(&p, -1);
	packer_add_int(&p, 7);
	packer_add_string(&p, "gg", 0);
	packer_add_int(&p, 0);
	packer_add_int(&p, 16);
	unsigned char bytes[64];
	memcpy(bytes, packer_data(&p), packer_size(&p));
	UNPACKER u;
	unpacker_reset(&u, bytes, packer_size(&p));

	NETMSG_ANY m;
	ASSERT_EQ(netmsg_unpack(NETMSGTYPE_SV_CHAT, &u, &m), 0);
	EXPECT_EQ(m.sv_chat.team, -1);
	EXPECT_EQ(m.sv_chat.cid, 7);
	EXPECT_STREQ(m.sv_chat.message, "gg");
	EXPECT_EQ(netmsg_unpack(NETMSGTYPE_SV_EMOTICON, &u, &m), -1);
	EXPECT_STREQ(netmsg_failed_on(), "emoticon");

	// Unpacked only now, after the other reader has both succeeded and failed, to show that the
	// kill message is still unread.
	const NETMSG_SV_KILLMSG *kill_in = (const NETMSG_SV_KILLMSG *)netmsg_secure_unpack(NETMSGTYPE_SV_KILLMSG);
	ASSERT_NE(kill_in, nullptr);
	EXPECT_EQ(kill_in->victim, 4);
	EXPECT_EQ(kill_in->weapon, WEAPON_GAME);
}

TEST_F(ProtocolMessage, LongStringsAreCutToFitOneChunk)
{
	/* Two-byte UTF-8 characters, so a cut in the middle of one would show. */
	std::string text;
	for(int i = 0; i < 1500; i++)
		text += "\xc3\xa9";

	NETMSG_SV_VOTE_SET vote = {30, text.c_str(), text.c_str()};
	ASSERT_EQ(vote.pack(MSGFLAG_VITAL), 0);
	EXPECT_LE(msg_get_info()->size, 1023);
	receive();
	const NETMSG_SV_VOTE_SET *vote_in = (const NETMSG_SV_VOTE_SET *)netmsg_secure_unpack(NETMSGTYPE_SV_VOTE_SET);
	ASSERT_NE(vote_in, nullptr);
	// The text is 3000 bytes, so both copies must be cut to share a chunk. An even length means
	// that no two-byte character was split, and equal lengths that neither string took the other's
	// room.
	const int length = (int)strlen(vote_in->description);
	EXPECT_GT(length, 400);
	EXPECT_EQ(length % 2, 0);
	EXPECT_EQ(strlen(vote_in->command), (size_t)length);

	NETMSG_SV_MOTD motd = {text.c_str()};
	ASSERT_EQ(motd.pack(MSGFLAG_VITAL), 0);
	EXPECT_LE(msg_get_info()->size, 1023);
	// A single string may fill nearly the whole chunk, so the limit cannot be a fixed small length
	// per string.
	EXPECT_GT(msg_get_info()->size, 1000);
}

TEST(ProtocolText, ClientInfoStrings)
{
	// Six ints hold 24 bytes and the last is the terminator, so 23 characters fit and the 24th is
	// dropped. The literal with \x01 is split because the b of bell would otherwise be read as
	// part of the hex escape.
	const struct
	{
		std::string in;
		std::string out;
	} cases[] = {
		{"", ""},
		{"nameless mox", "nameless mox"},
		{"abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvw"},
		{"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvw"},
		{"tab\tand\x01" "bell", "tab\tand bell"},
	};
	for(const auto &c : cases)
	{
		int ints[6];
		str_to_ints(ints, 6, c.in.c_str());
		EXPECT_EQ(ints[5] & 0xFF, 0);
		// Four characters come out of each int, terminator included.
		char out[6 * 4];
		ints_to_str(ints, 6, out);
		EXPECT_EQ(std::string(out), c.out);
	}

	/* The ints as they travel: each byte plus 128, the first in the high
	   byte, 128 past the end, the last byte of the last int zero. */
	int abc[3];
	str_to_ints(abc, 3, "abcde");
	// 'a' is 0x61, and adding 0x80 gives 0xe1 in the high byte.
	EXPECT_EQ((unsigned)abc[0], 0xe1e2e3e4u);
	EXPECT_EQ((unsigned)abc[1], 0xe5808080u);
	EXPECT_EQ((unsigned)abc[2], 0x80808000u);

	/* Byte 200 is -56 as a signed char: it travels as 72. */
	int ints[6];
	str_to_ints(ints, 6, "\xc8");
	EXPECT_EQ((unsigned)ints[0] >> 24, 72u);
	char out[24];
	ints_to_str(ints, 6, out);
	// On the way back 72 - 128 is -56, which is 200 as an unsigned char. The padding byte 128
	// turns into 0 and ends the string.
	EXPECT_EQ((unsigned char)out[0], 200);
	EXPECT_EQ(out[1], 0);
}

} // namespace
