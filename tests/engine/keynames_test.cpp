/*
 * Converts key codes to names and back, so that each code below KEY_NAMES_COUNT survives the round
 * trip and bad input gets a fixed answer.
 */
#include <engine/keynames.h>
#include <gtest/gtest.h>

#include <string>

TEST(Keynames, TableAndLookup)
{
	int named = 0;
	for(int k = 0; k < KEY_NAMES_COUNT; k++)
	{
		std::string name = inp_key_name(k);
		// A code with no name of its own reads as "&" and its number, as 37 gives "&37".
		if(name != "&" + std::to_string(k))
			named++;
		/* every name is unique, so the code comes back */
		EXPECT_EQ(inp_key_code(name.c_str()), k) << name;
	}
	EXPECT_EQ(named, 242);

	struct
	{
		int code;
		const char *name;
	} cases[] = {{0, "first"}, {13, "return"}, {37, "&37"}, {48, "0"}, {97, "a"}, {122, "z"}, {160, "world_0"},
		{255, "world_95"}, {256, "kp0"}, {271, "kp_enter"}, {282, "f1"}, {296, "f15"}, {297, "&297"},
		{302, "scrollock"}, {322, "undo"}, {323, "mouse1"}, {330, "mouse8"}, {331, "mousewheelup"},
		{332, "mousewheeldown"}, {333, "&333"}, {511, "&511"}, {512, "first"}, {600, "first"}, {-1, "first"}};
	for(const auto &c : cases)
		EXPECT_STREQ(inp_key_name(c.code), c.name) << c.code;

	EXPECT_EQ(inp_key_code("kp_enter"), 271);
	// Lookup minds case: "return" is 13.
	EXPECT_EQ(inp_key_code("Return"), -1);
	EXPECT_EQ(inp_key_code("-?-"), -1);
	EXPECT_EQ(inp_key_code(""), -1);
}
