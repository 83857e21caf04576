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
#include <cstdio>
#include <string>
#include <vector>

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

/* The root window of the XWD file Xvfb keeps: big-endian header, 32 bits a
   pixel in the server's byte order (blue, green, red, pad). */
inline bool picture_read_xwd(const std::string &path, PICTURE *pic)
{
	FILE *f = fopen(path.c_str(), "rb");
	if(!f)
		return false;
	std::vector<unsigned char> bytes;
	unsigned char buf[65536];
	size_t n;
	while((n = fread(buf, 1, sizeof(buf), f)) > 0)
		bytes.insert(bytes.end(), buf, buf + n);
	fclose(f);
	auto field = [&](int i) {
		const unsigned char *p = &bytes[i * 4];
		return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
	};
	if(bytes.size() < 100)
		return false;
	unsigned header = field(0), width = field(4), height = field(5), bpp = field(11), pitch = field(12);
	unsigned ncolors = field(19);
	size_t start = header + ncolors * 12;
	if(bpp != 32 || width > 4096 || height > 4096 || bytes.size() < start + (size_t)pitch * height)
		return false;
	pic->img.width = (int)width;
	pic->img.height = (int)height;
	pic->img.format = IMG_RGBA;
	unsigned char *px = (unsigned char *)mem_alloc(width * height * 4, 1);
	for(unsigned y = 0; y < height; y++)
		for(unsigned x = 0; x < width; x++)
		{
			const unsigned char *s = &bytes[start + y * pitch + x * 4];
			unsigned char *d = &px[(y * width + x) * 4];
			d[0] = s[2];
			d[1] = s[1];
			d[2] = s[0];
			d[3] = 255;
		}
	pic->img.data = px;
	return true;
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
