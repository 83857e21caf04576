/*
 * Checks the byte limits and failure rules of the packer, the unpacker and the message calls.
 * Values go into a fixed 2048-byte buffer and are read back in the order they were added. A
 * refused add or read sets an error flag that stays until the next reset. The message calls take
 * no object and share one current message: start, add fields, end, then fetch it with
 * msg_get_info.
 */
#include <engine/config.h>
#include <engine/packer.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Packer, IntNeedsSixFreeBytes)
{
	PACKER p;
	packer_reset(&p);
	packer_add_raw(&p, std::string(2042, 'x').data(), 2042);
	ASSERT_EQ(packer_size(&p), 2042);
	// Exactly six bytes are free here, so the int is accepted, although the value 1 takes only one
	// of them.
	packer_add_int(&p, 1);
	EXPECT_FALSE(p.error);
	EXPECT_EQ(packer_size(&p), 2043);
	// Five bytes are free now. One would do for this value, but the check asks for six, so the int
	// is refused and the size stays.
	packer_add_int(&p, 1);
	EXPECT_TRUE(p.error);
	EXPECT_EQ(packer_size(&p), 2043);
}

TEST(Packer, StringLimitAndOverflow)
{
	PACKER p;
	packer_reset(&p);
	packer_add_string(&p, "abcdef", 3);
	EXPECT_EQ(packer_size(&p), 4);
	EXPECT_EQ(std::string((const char *)packer_data(&p)), "abc");
	// A limit of 0 means no limit: five characters and a NUL take the size from 4 to 10.
	packer_add_string(&p, "whole", 0);
	EXPECT_EQ(packer_size(&p), 10);

	/* A string that reaches the last byte sets the error and writes no NUL. */
	packer_reset(&p);
	packer_add_raw(&p, std::string(2040, 'x').data(), 2040);
	packer_add_string(&p, "12345678", 0);
	EXPECT_TRUE(p.error);
	EXPECT_EQ(packer_size(&p), 2048);
	packer_add_int(&p, 0);
	EXPECT_EQ(packer_size(&p), 2048);

	/* A NUL in the last byte fills the buffer; the next string is refused,
	   not written past its end. */
	for(const char *next : {"", "x"})
	{
		packer_reset(&p);
		packer_add_raw(&p, std::string(2040, 'x').data(), 2040);
		packer_add_string(&p, "1234567", 0);
		EXPECT_FALSE(p.error);
		EXPECT_EQ(packer_size(&p), 2048);
		packer_add_string(&p, next, 0);
		EXPECT_TRUE(p.error);
		EXPECT_EQ(packer_size(&p), 2048);
	}
}

TEST(Packer, RawKeepsOneByteFree)
{
	PACKER p;
	packer_reset(&p);
	const std::string run(PACKER_BUFFER_SIZE, 'r');
	// An oversized run is refused as a whole, not cut to fit, so the size stays 0.
	packer_add_raw(&p, run.data(), PACKER_BUFFER_SIZE);
	EXPECT_TRUE(p.error);
	EXPECT_EQ(packer_size(&p), 0);
	packer_reset(&p);
	packer_add_raw(&p, run.data(), PACKER_BUFFER_SIZE - 1);
	EXPECT_FALSE(p.error);
	packer_reset(&p);
	packer_add_raw(&p, run.data(), -1);
	EXPECT_TRUE(p.error);
}

TEST(Unpacker, ReadsBackWhatWasPacked)
{
	PACKER p;
	packer_reset(&p);
	packer_add_int(&p, -70000);
	packer_add_string(&p, "tab\there\x01\x1f!", 0);
	packer_add_raw(&p, "RAW", 3);
	packer_add_int(&p, 5);

	unsigned char data[PACKER_BUFFER_SIZE];
	memcpy(data, packer_data(&p), packer_size(&p));
	UNPACKER u;
	unpacker_reset(&u, data, packer_size(&p));
	EXPECT_EQ(unpacker_get_int(&u), -70000);
	/* Control characters other than tab, CR and LF become spaces. */
	EXPECT_STREQ(unpacker_get_string(&u), "tab\there  !");
	EXPECT_EQ(memcmp(unpacker_get_raw(&u, 3), "RAW", 3), 0);
	EXPECT_EQ(unpacker_get_int(&u), 5);
	EXPECT_FALSE(u.error);

	/* Past the end: the error sticks and every read gives its empty value. */
	EXPECT_EQ(unpacker_get_int(&u), 0);
	EXPECT_TRUE(u.error);
	// The reset clears the error over the same bytes. Once the oversized read is refused, the
	// -70000 still at the front reads as 0.
	unpacker_reset(&u, data, packer_size(&p));
	EXPECT_EQ(unpacker_get_raw(&u, packer_size(&p) + 1), nullptr);
	EXPECT_EQ(unpacker_get_int(&u), 0);
	EXPECT_STREQ(unpacker_get_string(&u), "");
	EXPECT_EQ(unpacker_get_raw(&u, 0), nullptr);
}

TEST(Unpacker, RejectsBadLengths)
{
	char no_nul[] = {'a', 'b', 'c'};
	UNPACKER u;
	unpacker_reset(&u, no_nul, sizeof(no_nul));
	EXPECT_STREQ(unpacker_get_string(&u), "");
	EXPECT_TRUE(u.error);

	unsigned char cut_int[] = {0x80};
	unpacker_reset(&u, cut_int, sizeof(cut_int));
	EXPECT_EQ(unpacker_get_int(&u), 0);
	EXPECT_TRUE(u.error);

	// Without this reset the error left by the cut int would fail the raw read by itself and hide
	// whether -1 is refused.
	unpacker_reset(&u, cut_int, sizeof(cut_int));
	EXPECT_EQ(unpacker_get_raw(&u, -1), nullptr);
	EXPECT_TRUE(u.error);
}

TEST(Msg, IdCarriesTheSystemBit)
{
	msg_pack_start_system(4, MSGFLAG_VITAL);
	msg_pack_int(33);
	msg_pack_end();
	const MSG_INFO *info = msg_get_info();
	ASSERT_NE(info, nullptr);
	// The id is doubled and the system bit added: 4 * 2 + 1 = 9, and 8 for the plain message
	// below. Id and value take one byte each, hence the size of 2.
	EXPECT_EQ(info->msg, 9);
	EXPECT_EQ(info->flags, MSGFLAG_VITAL);
	ASSERT_EQ(info->size, 2);
	EXPECT_EQ(info->data[0], 9);

	unsigned char chunk[16];
	memcpy(chunk, info->data, info->size);
	// Starting at -1 shows that the 0 or 1 checked later was really written by the call.
	int system = -1;
	EXPECT_EQ(msg_unpack_start(chunk, info->size, &system), 4);
	EXPECT_EQ(system, 1);
	EXPECT_EQ(msg_unpack_int(), 33);
	EXPECT_FALSE(msg_unpack_error());

	msg_pack_start(4, 0);
	msg_pack_end();
	ASSERT_NE(msg_get_info(), nullptr);
	EXPECT_EQ(msg_get_info()->msg, 8);
	memcpy(chunk, msg_get_info()->data, msg_get_info()->size);
	EXPECT_EQ(msg_unpack_start(chunk, msg_get_info()->size, &system), 4);
	EXPECT_EQ(system, 0);
}

TEST(Msg, OverflowIsNotSentAndEmptyChunkFails)
{
	msg_pack_start(1, MSGFLAG_VITAL);
	msg_pack_string(std::string(3000, 'o').c_str(), 0);
	msg_pack_end();
	EXPECT_EQ(msg_get_info(), nullptr);

	/* The next message starts clean. */
	msg_pack_start(1, MSGFLAG_VITAL);
	msg_pack_end();
	EXPECT_NE(msg_get_info(), nullptr);

	int system = -1;
	EXPECT_EQ(msg_unpack_start(nullptr, 0, &system), 0);
	EXPECT_EQ(system, 0);
	EXPECT_TRUE(msg_unpack_error());
}

} // namespace

namespace {

TEST(Packer, StressModeSwapsSomeValues)
{
	config.dbg_stress_network = 1;
	int changed_ints = 0, changed_strings = 0;
	for(int round = 0; round < 400; round++)
	{
		PACKER p;
		packer_reset(&p);
		packer_add_int(&p, 12345);
		packer_add_string(&p, "text", 0);

		unsigned char data[PACKER_BUFFER_SIZE];
		memcpy(data, packer_data(&p), packer_size(&p));
		UNPACKER u;
		unpacker_reset(&u, data, packer_size(&p));
		// A swapped value is still well formed, so it is counted by comparing, while the error
		// flag must stay clear.
		changed_ints += unpacker_get_int(&u) != 12345;
		changed_strings += strcmp(unpacker_get_string(&u), "text") != 0;
		ASSERT_FALSE(u.error);
	}
	// The setting is global and would go on changing what later tests pack.
	config.dbg_stress_network = 0;
	/* About 10 ints (2.5%) and 40 strings (10%) of 400. */
	EXPECT_GT(changed_ints, 0);
	EXPECT_LT(changed_ints, 40);
	EXPECT_GT(changed_strings, 10);
	EXPECT_LT(changed_strings, 100);
}

} // namespace
