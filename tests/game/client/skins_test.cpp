/* Skins: the folders' files become skins by name, broken ones are passed
 * over, the grey mapping centres the body on 192, and the packed player
 * colours turn into RGBA. Textures need no window here: the device hands out
 * its invalid texture without one, and the pixels are checked before upload. */
#include <engine/client/client_test_env.h>

#include <engine/client/graphics.h>
#include <engine/client/image.h>
#include <game/client/components/skins.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Skins : public ::testing::Test
{
protected:
	void SetUp() override
	{
		savedir = client_test_setup(client_test_name().c_str());
		config.dbg_stress = 1;
		ASSERT_EQ(gfx_init(), 0);
		skins.reset(new SKINS());
	}
	void TearDown() override
	{
		gfx_shutdown();
		config.dbg_stress = 0;
	}
	/* a w x h image of one colour in the save directory's skins folder */
	void write_skin(const std::string &name, int w, int h, unsigned char r, unsigned char g, unsigned char b)
	{
		std::vector<unsigned char> px((size_t)w * h * 4);
		for(size_t i = 0; i < px.size(); i += 4)
		{
			px[i] = r;
			px[i + 1] = g;
			px[i + 2] = b;
			px[i + 3] = 255;
		}
		ASSERT_EQ(image_png_write((savedir + "/skins/" + name).c_str(), w, h, px.data()), 0);
	}

	std::string savedir;
	std::unique_ptr<SKINS> skins;
};

/* an image with its pixels as given */
struct IMAGE
{
	IMAGE_INFO info;
	std::vector<unsigned char> px;
	IMAGE(int w, int h, int format) : px((size_t)w * h * image_bytes_per_pixel(format))
	{
		info.width = w;
		info.height = h;
		info.format = format;
		info.data = px.data();
	}
	unsigned char *at(int x, int y) { return &px[((size_t)y * info.width + x) * image_bytes_per_pixel(info.format)]; }
	void set(int x, int y, int r, int g, int b, int a = 255)
	{
		unsigned char *p = at(x, y);
		p[0] = (unsigned char)r;
		p[1] = (unsigned char)g;
		p[2] = (unsigned char)b;
		if(info.format == IMG_RGBA)
			p[3] = (unsigned char)a;
	}
};

} // namespace

TEST_F(Skins, FolderFilesBecomeSkinsByName)
{
	ASSERT_EQ(fs_makedir((savedir + "/skins").c_str()), 0);
	ASSERT_EQ(fs_makedir((savedir + "/skins/folder.png").c_str()), 0);
	write_skin("a.png", 8, 8, 10, 200, 10);
	write_skin("default.png", 4, 4, 250, 0, 0);
	write_skin("abcdefghijklmnopqrstuvwxyz0123456789.png", 4, 4, 0, 0, 250);
	write_skin("abc", 4, 4, 0, 0, 0);
	FILE *broken = fopen((savedir + "/skins/broken.png").c_str(), "wb");
	fputs("not an image", broken);
	fclose(broken);

	skins->init();
	/* the save directory's three and the data directory's two */
	ASSERT_EQ(skins->num(), 5);
	EXPECT_TRUE(client_test_logged("[game]: failed to load skin from broken.png"));
	EXPECT_TRUE(client_test_logged("[game]: load skin a"));
	EXPECT_GE(skins->find("a"), 0);
	EXPECT_EQ(skins->find("abc"), -1);
	EXPECT_EQ(skins->find("folder"), -1);
	EXPECT_GE(skins->find("x_ninja"), 0);
	EXPECT_GE(skins->find("abcdefghijklmnopqrstuvwxyz01234"), 0) << "cut to 31 characters";

	/* of two skins named default, the save directory's comes first */
	int first = skins->find("default");
	ASSERT_GE(first, 0);
	EXPECT_NEAR(skins->get(first)->blood_color.x, 1.0f, 1e-5f) << "the red one";
	int seconds = 0;
	for(int i = 0; i < skins->num(); i++)
		seconds += str_comp(skins->get(i)->name, "default") == 0 && i != first;
	EXPECT_EQ(seconds, 1);

	/* indices wrap, also below 0 */
	EXPECT_EQ(skins->get(skins->num() + 2), skins->get(2));
	EXPECT_EQ(skins->get(-1), skins->get(skins->num() - 1));
}

TEST_F(Skins, WithoutSkinsAPlaceholderStandsIn)
{
	engine_set_datadir((savedir + "/nothing").c_str());
	skins->init();
	EXPECT_EQ(skins->num(), 0);
	EXPECT_EQ(skins->find("default"), -1);
	for(int index : {0, 7, -3})
	{
		const SKINS::SKIN *s = skins->get(index);
		ASSERT_NE(s, nullptr);
		EXPECT_STREQ(s->name, "default");
		EXPECT_EQ(s->color_texture, gfx_invalid_texture());
		EXPECT_EQ(s->blood_color, vec3(1, 1, 1));
	}
}

TEST(SkinColors, BodyGreysCentreOnTheDominantShade)
{
	IMAGE img(128, 100, IMG_RGBA);
	for(int y = 0; y < 96; y++)
		for(int x = 0; x < 96; x++)
			img.set(x, y, 96, 96, 96);
	for(int x = 0; x < 20; x++)
	{
		img.set(x, 10, 24, 48, 72); /* grey 48 */
		img.set(x, 11, 255, 255, 255);
		img.set(x, 12, 0, 0, 0, 0); /* outside the body: not counted, still mapped */
	}
	img.set(100, 5, 30, 60, 90); /* beside the body: plain grey */
	img.set(50, 98, 30, 60, 90); /* below it */
	vec3 blood = SKINS::recolor(&img.info);

	EXPECT_EQ(img.at(0, 0)[0], 192);
	EXPECT_EQ(img.at(0, 0)[2], 192);
	EXPECT_EQ(img.at(3, 10)[1], 96);
	EXPECT_EQ(img.at(3, 11)[0], 255);
	EXPECT_EQ(img.at(3, 12)[0], 0);
	EXPECT_EQ(img.at(3, 12)[3], 0) << "alpha kept";
	EXPECT_EQ(img.at(100, 5)[0], 60);
	EXPECT_EQ(img.at(50, 98)[2], 60);
	EXPECT_NEAR(length(blood), 1.0f, 1e-5f);
	EXPECT_GT(blood.x, 0.57f);
	EXPECT_LT(blood.x, 0.58f) << "a grey body bleeds grey";
}

TEST(SkinColors, SmallRgbAndEmptyBodiesAreReadWithinTheImage)
{
	/* 10 x 6 without alpha: every pixel is body; the dominant 40 maps to 192 */
	IMAGE rgb(10, 6, IMG_RGB);
	for(int y = 0; y < 6; y++)
		for(int x = 0; x < 10; x++)
			rgb.set(x, y, 0, 0, 120);
	rgb.set(9, 5, 0, 60, 120);
	vec3 blood = SKINS::recolor(&rgb.info);
	EXPECT_EQ(rgb.at(0, 0)[0], 192);
	EXPECT_EQ(rgb.at(9, 5)[1], (int)((60 - 40) / 215.0f * 63 + 192));
	EXPECT_NEAR(blood.z, 1.0f, 0.01f);

	/* nothing opaque, or only black: white blood, and a dominant 0 keeps 0 */
	IMAGE clear(96, 96, IMG_RGBA), black(96, 96, IMG_RGBA);
	for(int y = 0; y < 96; y++)
		for(int x = 0; x < 96; x++)
			black.set(x, y, 0, 0, 0);
	clear.set(5, 5, 200, 10, 10, 100);
	EXPECT_EQ(SKINS::recolor(&clear.info), vec3(1, 1, 1));
	EXPECT_EQ(SKINS::recolor(&black.info), vec3(1, 1, 1));
	EXPECT_EQ(black.at(5, 5)[0], 0);
	EXPECT_EQ(clear.at(5, 5)[0], (int)(73 / 255.0f * 63 + 192)) << "grey 73 above a dominant 0";
}

TEST(SkinColors, PackedColoursBecomeRgba)
{
	struct CASE
	{
		int value;
		vec4 want;
	} cases[] = {
		{0, vec4(0.5f, 0.5f, 0.5f, 1)},
		{255, vec4(1, 1, 1, 1)},
		{65387, vec4(1, 0.4196f, 0.4196f, 1)},
		{(85 << 16) | (255 << 8), vec4(0, 1, 0, 1)},
		{(170 << 16) | (255 << 8) | 128, vec4(0.502f, 0.502f, 1, 1)},
		/* bits beyond the three bytes change nothing */
		{(int)0x7f000000 | 65387, vec4(1, 0.4196f, 0.4196f, 1)},
		{-1, SKINS::get_color(0xffffff)},
	};
	for(const CASE &c : cases)
	{
		vec4 got = SKINS::get_color(c.value);
		EXPECT_NEAR(got.r, c.want.r, 0.002f) << c.value;
		EXPECT_NEAR(got.g, c.want.g, 0.002f) << c.value;
		EXPECT_NEAR(got.b, c.want.b, 0.002f) << c.value;
		EXPECT_EQ(got.a, 1.0f);
	}
}
