/*
 * Feeds the PNG decoder with files built in memory by libpng and checks size, format and exact
 * bytes, then that unsupported, damaged or oversized input is refused without leaking. encode_png
 * and ramp supply the input, and a round trip through a file covers the writer. Decode and load
 * return 1 on success and hand over pixels the caller must release with mem_free, while
 * image_png_write returns 0 on success.
 */
#include <engine/client/image.h>

#include <base/system.h>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

/* Encodes a PNG of any kind with libpng itself, to feed the decoder. */
std::vector<unsigned char> encode_png(int width, int height, int bit_depth, int color_type, int interlace,
	const std::vector<unsigned char> &pixels)
{
	std::vector<unsigned char> out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	// The vector is passed as the I/O pointer, and the callback appends each chunk to it. No flush
	// function is needed because nothing is buffered outside the vector.
	png_set_write_fn(
		png, &out,
		[](png_structp p, png_bytep data, png_size_t length) {
			auto *v = (std::vector<unsigned char> *)png_get_io_ptr(p);
			v->insert(v->end(), data, data + length);
		},
		nullptr);
	png_set_IHDR(png, info, width, height, bit_depth, color_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);
	// An indexed PNG must carry a palette, and it has to be set before png_write_info writes the
	// header chunks. Two entries are enough for one bit per pixel.
	if(color_type == PNG_COLOR_TYPE_PALETTE)
	{
		png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
		png_set_PLTE(png, info, palette, 2);
	}
	png_write_info(png, info);
	// The row length comes from the data, so it suits any pixel layout: 96 bytes of 4x4 16-bit RGB
	// give rows of 24, and 2 bytes of 8x2 one-bit pixels give rows of 1. The height must not be
	// zero.
	size_t row = pixels.size() / height;
	std::vector<png_bytep> rows(height);
	for(int y = 0; y < height; y++)
		rows[y] = (png_bytep)pixels.data() + y * row;
	// png_write_image makes the Adam7 passes itself, so interlaced input needs no loop here.
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

std::vector<unsigned char> ramp(int count)
{
	// The bytes run 3, 10, 17 and wrap at 256, for example 37 * 7 + 3 = 262 becomes 6. Neighbours
	// always differ, so swapped channels or shifted rows show up in a byte comparison.
	std::vector<unsigned char> v(count);
	for(int i = 0; i < count; i++)
		v[i] = (unsigned char)(i * 7 + 3);
	return v;
}

std::string temp_path(const char *name)
{
	return std::string(PELLUMBRA_BINARY_DIR) + "/" + name;
}

} // namespace

TEST(Image, DecodesEightBitRgbAndRgbaTightlyPacked)
{
	struct CASE
	{
		int color_type, interlace, bpp, format;
	} cases[] = {
		{PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, 3, IMG_RGB},
		{PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, 4, IMG_RGBA},
		{PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, 3, IMG_RGB},
		{PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, 4, IMG_RGBA},
	};
	for(const CASE &c : cases)
	{
		/* 5 pixels wide: RGB rows of 15 bytes have no 4-byte alignment */
		std::vector<unsigned char> pixels = ramp(5 * 3 * c.bpp);
		std::vector<unsigned char> file = encode_png(5, 3, 8, c.color_type, c.interlace, pixels);
		IMAGE_INFO img;
		ASSERT_EQ(image_png_decode(&img, file.data(), (unsigned)file.size(), "test"), 1);
		EXPECT_EQ(img.width, 5);
		EXPECT_EQ(img.height, 3);
		EXPECT_EQ(img.format, c.format);
		// Compares the whole image in one go, which works only if the decoder leaves no padding
		// between rows: 45 bytes for RGB, 60 for RGBA.
		EXPECT_EQ(mem_comp(img.data, pixels.data(), (int)pixels.size()), 0);
		mem_free(img.data);
	}
}

TEST(Image, RefusesOtherKindsAndBrokenFiles)
{
	// Greyscale, 16-bit and palette files are valid PNGs of kinds the decoder does not take; the
	// last two entries are plain text and an empty buffer.
	std::vector<std::vector<unsigned char>> bad = {
		encode_png(4, 4, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, ramp(16)),
		encode_png(4, 4, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, ramp(4 * 4 * 6)),
		encode_png(8, 2, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, ramp(2)),
		{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
		{},
	};
	/* cut a good file short: the rows end before the image does */
	std::vector<unsigned char> good = encode_png(64, 64, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, ramp(64 * 64 * 4));
	// Half the file still has a good header, so decoding starts and fails midway, when memory may
	// already be held. The block count below checks that it is given back.
	bad.emplace_back(good.begin(), good.begin() + good.size() / 2);
	int blocks_before = mem_stats()->blocks_in_use;
	for(const auto &file : bad)
	{
		IMAGE_INFO img = {};
		EXPECT_EQ(image_png_decode(&img, file.data(), (unsigned)file.size(), "test"), 0);
		EXPECT_EQ(img.data, nullptr);
	}
	EXPECT_EQ(mem_stats()->blocks_in_use, blocks_before);
}

TEST(Image, RefusesSidesAboveTheLimitBeforeAllocating)
{
	std::vector<unsigned char> file = encode_png(1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, ramp(4));
	/* IHDR data starts at byte 16: patch the width, then its CRC */
	for(unsigned width : {16385u, 0x7fffffffu, 0x40000000u})
	{
		for(int i = 0; i < 4; i++)
			file[16 + i] = (unsigned char)(width >> (24 - 8 * i));
		// The CRC covers the 4-byte chunk type at byte 12 and the 13 data bytes, 17 in all, and is
		// stored right after them at 16 + 13 = 29. With a correct CRC, the file is not refused
		// merely for a bad checksum.
		unsigned crc = (unsigned)crc32(0, file.data() + 12, 17);
		for(int i = 0; i < 4; i++)
			file[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
		IMAGE_INFO img = {};
		EXPECT_EQ(image_png_decode(&img, file.data(), (unsigned)file.size(), "test"), 0) << width;
	}
	// The limit of 16384 is itself allowed, and -1 stands for a refused size.
	EXPECT_EQ(image_data_size(16384, 16384, IMG_RGBA), 16384LL * 16384 * 4);
	EXPECT_EQ(image_data_size(16385, 1, IMG_RGB), -1);
	EXPECT_EQ(image_data_size(0, 5, IMG_ALPHA), -1);
}

TEST(Image, WrittenRgbaReadsBackFromFile)
{
	std::string path = temp_path("image_test_roundtrip.png");
	std::vector<unsigned char> pixels = ramp(7 * 5 * 4);
	ASSERT_EQ(image_png_write(path.c_str(), 7, 5, pixels.data()), 0);
	IMAGE_INFO img;
	ASSERT_EQ(image_png_load(&img, path.c_str()), 1);
	EXPECT_EQ(img.width, 7);
	EXPECT_EQ(img.height, 5);
	EXPECT_EQ(img.format, IMG_RGBA);
	EXPECT_EQ(mem_comp(img.data, pixels.data(), (int)pixels.size()), 0);
	mem_free(img.data);
	// Removed so that no file is left in the build directory for later runs.
	fs_remove(path.c_str());

	EXPECT_EQ(image_png_load(&img, temp_path("image_test_missing.png").c_str()), 0);
	EXPECT_EQ(image_png_write(path.c_str(), 0, 5, pixels.data()), -1);
}
