/* Screenshots of the game client's drawing tests: a window under Xvfb,
 * frames read back into the test's save directory, and measures over
 * regions of them. */
#ifndef TESTS_GAME_CLIENT_PICTURE_H
#define TESTS_GAME_CLIENT_PICTURE_H

#include <engine/client/client_test_env.h>

#include <engine/client/graphics.h>
#include <engine/client/image.h>
#include <engine/map.h>
#include <game/vmath.h>

#include <cmath>
#include <string>

/* the mean colour of [x0, x1) x [y0, y1) */
inline vec3 picture_mean(const PICTURE &pic, int x0, int y0, int x1, int y1)
{
	double sum[3] = {0, 0, 0};
	for(int y = y0; y < y1; y++)
		for(int x = x0; x < x1; x++)
			for(int k = 0; k < 3; k++)
				sum[k] += pic.at(x, y)[k];
	double n = (double)(x1 - x0) * (y1 - y0);
	return vec3((float)(sum[0] / n), (float)(sum[1] / n), (float)(sum[2] / n));
}

inline bool near_color(const unsigned char *p, int r, int g, int b, int tolerance = 6)
{
	return abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance;
}

inline ::testing::AssertionResult pixel_is(const PICTURE &pic, int x, int y, int r, int g, int b, int tolerance = 6)
{
	const unsigned char *p = pic.at(x, y);
	if(near_color(p, r, g, b, tolerance))
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << (int)p[0] << ", " << (int)p[1]
					     << ", " << (int)p[2] << "), not (" << r << ", " << g << ", " << b << ")";
}

/* Reads back the frame drawn so far as "screenshots/<name>.png" of the save
 * directory (kept after the test for a look) and loads it. */
inline PICTURE take_picture(const std::string &name)
{
	std::string file = "screenshots/" + name + ".png";
	gfx_screenshot_direct(file.c_str());
	PICTURE pic;
	std::string path = std::string(engine_savedir()) + "/" + file;
	EXPECT_EQ(image_png_load(&pic.img, path.c_str()), 1) << path;
	return pic;
}

/* A test with a window of its own: a save directory named after the test,
   the graphics device up; the map and the window go at the end. Fixtures
   that extend SetUp return when this one skipped or failed. */
class WINDOW_TEST : public ::testing::Test
{
protected:
	void SetUp() override
	{
		REQUIRE_XVFB();
		savedir = client_test_setup(client_test_name().c_str());
		ASSERT_EQ(gfx_init(), 0);
		window = true;
	}
	void TearDown() override
	{
		map_unload();
		if(window)
			gfx_shutdown();
	}
	bool ready() const { return window && !HasFatalFailure(); }

	std::string savedir;
	bool window = false;
};

#endif
