/* The settings page's key table, camera switch, mode depths and sample
 * rate box. */
#include "gameclient_fixture.h"

#include <engine/client/graphics.h>
#include <engine/config.h>
#include <game/client/components/binds.h>
#include <game/client/components/menus.h>

#include <gtest/gtest.h>

// Two keys share one action here while the table has a single key per row, so this pins which one
// is shown and which one a rebind replaces.
TEST_F(GameClientTest, KeyTableShowsTheHighestKeyAndRebindsOnlyIt)
{
	BINDS *binds = gameclient.binds;
	binds->unbindall();
	binds->bind(' ', "+jump");
	binds->bind('w', "+jump");
	binds->bind('f', "+fire");
	MENUS::settings_keys_refresh(binds);
	// Both ' ' (32) and 'w' (119) jump; the row holds the higher code.
	EXPECT_EQ(MENUS::keys[2].key, 'w');
	EXPECT_EQ(MENUS::keys[3].key, 'f');
	// 0 stands for an action without a key.
	EXPECT_EQ(MENUS::keys[0].key, 0);

	/* the new key was the fire key: it now jumps, and fire has no key */
	MENUS::settings_rebind(binds, 2, 'f');
	EXPECT_STREQ(binds->get('f'), "+jump");
	// Only the key the row showed loses the action; the space bar, hidden behind it, keeps
	// jumping.
	EXPECT_STREQ(binds->get('w'), "");
	EXPECT_STREQ(binds->get(' '), "+jump");
	MENUS::settings_keys_refresh(binds);
	EXPECT_EQ(MENUS::keys[3].key, 0);
	binds->set_defaults();
}

TEST(SettingsPage, DynamicCameraRestoresItsOwnValues)
{
	// Neither value is one the toggle sets, so the second toggle's 300 and 60 show that a player's
	// own 120 and 10 are not brought back.
	config_set_cl_mouse_deadzone(&config, 120);
	config_set_cl_mouse_followfactor(&config, 10);
	MENUS::settings_toggle_dynamic_camera();
	EXPECT_EQ(config.cl_mouse_deadzone, 0);
	EXPECT_EQ(config.cl_mouse_followfactor, 0);
	EXPECT_EQ(config.cl_mouse_max_distance, 400);
	MENUS::settings_toggle_dynamic_camera();
	EXPECT_EQ(config.cl_mouse_deadzone, 300);
	EXPECT_EQ(config.cl_mouse_followfactor, 60);
	EXPECT_EQ(config.cl_mouse_max_distance, 1000);
}

TEST(SettingsPage, ModeDepthsAndSampleRate)
{
	struct CASE
	{
		int r, g, b, depth;
	};
	// The depth is not the plain sum of the bits: 5+5+5 gives 16, and 8+8+16 gives 24.
	const CASE modes[] = {{5, 5, 5, 16}, {5, 6, 5, 16}, {8, 8, 8, 24}, {8, 8, 16, 24}, {1, 1, 1, 16}};
	for(const CASE &c : modes)
	{
		VIDEO_MODE m = {640, 480, c.r, c.g, c.b};
		EXPECT_EQ(MENUS::video_mode_depth(&m), c.depth) << c.r << c.g << c.b;
	}

	const struct
	{
		const char *text;
		// Text without a positive number ends up as 1, never 0 or negative.
		int rate;
	} rates[] = {{"44100", 44100}, {"", 1}, {"abc", 1}, {"-5", 1}, {"0", 1}};
	for(const auto &c : rates)
	{
		MENUS::settings_set_sound_rate(c.text);
		EXPECT_EQ(config.snd_rate, c.rate) << c.text;
	}
	// config outlives this test, so the last case's rate of 1 must not stay in it.
	config_set_snd_rate(&config, 48000);
}
