/* Map images and map layers on a small map of their own: which layers each
 * pass draws, group parallax and clipping, the detail switch, the map's
 * envelopes, and the images the map names (embedded, external, refused),
 * read back from a window under Xvfb. The project's dm1 is drawn too. */
#include "picture.h"

#include <engine/datafile.h>
#include <engine/map.h>
#include <game/client/components/mapimages.h>
#include <game/client/components/maplayers.h>
#include <game/client/render.h>
#include <game/layers.h>
#include <game/testmap.h>

#include <string>
#include <vector>

namespace {

// The clear colour differs from the colours the tests draw, so a pixel that shows it was left
// uncovered.
const int BG[3] = {50, 60, 90};

/* A map written item by item: groups hold the layers added since the last
   group. Quads are solid rectangles in world units. */
struct MAP_FIXTURE
{
	// Open from the constructor until finish(), which must run before the map is loaded.
	DATAFILE_WRITER *df;
	// The counts double as the next item's id, so layers and images are numbered in the order they
	// are added. first_layer is where the group still being filled begins.
	int layers = 0, groups = 0, images = 0, first_layer = 0;
	// The envelopes share this one array, each naming its own range of it; finish() writes it as a
	// single item.
	std::vector<ENVPOINT> points;
	int envelopes = 0;

	explicit MAP_FIXTURE(const std::string &path) : df(datafile_create_path(path.c_str()))
	{
		MAPITEM_VERSION version = {1};
		datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	}
	// The corners go top left, top right, bottom left, bottom right, not around the edge.
	// Positions are fixed point with 1024 to a unit, so x 400 is stored as 409600. An envelope of
	// -1 means none.
	static QUAD quad(int x0, int y0, int x1, int y1, COLOR c, int color_env = -1)
	{
		QUAD q = {};
		int px[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
		for(int i = 0; i < 4; i++)
		{
			q.points[i] = POINT{px[i][0] * 1024, px[i][1] * 1024};
			q.colors[i] = c;
			// The low bit of i selects right and the high bit bottom, matching the corner order:
			// corner 2 gets (0, 1024), the texture's bottom left.
			q.texcoords[i] = POINT{(i & 1) * 1024, (i >> 1) * 1024};
		}
		// The fifth point is the quad's centre: for 400 to 500 it is 450 * 1024.
		q.points[4] = POINT{(x0 + x1) / 2 * 1024, (y0 + y1) / 2 * 1024};
		q.pos_env = -1;
		q.color_env = color_env;
		return q;
	}
	void quads(const std::vector<QUAD> &qs, int flags = 0, int image = -1)
	{
		MAPITEM_LAYER_QUADS q = {};
		q.layer = MAPITEM_LAYER{1, LAYERTYPE_QUADS, flags};
		q.version = 1;
		q.num_quads = (int)qs.size();
		q.data = datafile_add_data_swapped(df, (int)(qs.size() * sizeof(QUAD)), qs.data());
		q.image = image;
		datafile_add_item(df, MAPITEMTYPE_LAYER, layers++, sizeof(q), &q);
	}
	void tiles(int w, int h, const std::vector<TILE> &t, int flags, int image = -1)
	{
		MAPITEM_LAYER_TILEMAP m = test_map_tilemap(w, h, datafile_add_data(df, (int)(t.size() * sizeof(TILE)), t.data()), flags);
		m.image = image;
		datafile_add_item(df, MAPITEMTYPE_LAYER, layers++, sizeof(m), &m);
	}
	// Call it after adding the group's layers: it takes those added since the last call. With one
	// layer in each of the first two groups and four in the third, the third starts at layer 2 and
	// holds 4. A clip width of 0 leaves clipping off.
	void group(int parallax, int clip_x = 0, int clip_y = 0, int clip_w = 0, int clip_h = 0)
	{
		MAPITEM_GROUP g = {};
		g.version = MAPITEM_GROUP::CURRENT_VERSION;
		g.parallax_x = g.parallax_y = parallax;
		g.start_layer = first_layer;
		g.num_layers = layers - first_layer;
		g.use_clipping = clip_w > 0;
		g.clip_x = clip_x;
		g.clip_y = clip_y;
		g.clip_w = clip_w;
		g.clip_h = clip_h;
		datafile_add_item(df, MAPITEMTYPE_GROUP, groups++, sizeof(g), &g);
		first_layer = layers;
	}
	int envelope(const std::vector<ENVPOINT> &p)
	{
		// The start index is taken before the points are appended: after an envelope of two
		// points, the next one starts at 2. The returned index is what quad() takes as color_env.
		MAPITEM_ENVELOPE e = {1, 4, (int)points.size(), (int)p.size(), -1};
		points.insert(points.end(), p.begin(), p.end());
		datafile_add_item(df, MAPITEMTYPE_ENVELOPE, envelopes, sizeof(e), &e);
		return envelopes++;
	}
	void external_image(const char *name)
	{
		// The length includes the terminating zero, so the name can be read back as a string. An
		// external image has no pixel data, hence the final -1.
		int data = datafile_add_data(df, (int)strlen(name) + 1, name);
		MAPITEM_IMAGE img = {1, 256, 256, 1, data, -1};
		datafile_add_item(df, MAPITEMTYPE_IMAGE, images++, sizeof(img), &img);
	}
	// The pixels are not checked against w and h, which lets a test store too few.
	void embedded_image(int w, int h, const std::vector<unsigned char> &rgba)
	{
		int name = datafile_add_data(df, 9, "embedded");
		int data = datafile_add_data(df, (int)rgba.size(), rgba.data());
		MAPITEM_IMAGE img = {1, w, h, 0, name, data};
		datafile_add_item(df, MAPITEMTYPE_IMAGE, images++, sizeof(img), &img);
	}
	bool finish()
	{
		// Written last, when the points of every envelope have been collected.
		if(!points.empty())
			datafile_add_item(df, MAPITEMTYPE_ENVPOINTS, 0, (int)(points.size() * sizeof(ENVPOINT)), points.data());
		return datafile_finish(df) == 0;
	}
};

// An empty 4 by 4 layer that marks where the passes split: layers before it belong to the
// background, those after it to the foreground.
void game_layer(MAP_FIXTURE &m)
{
	m.tiles(4, 4, std::vector<TILE>(16, TILE{0, 0, 0, 0}), TILESLAYERFLAG_GAME);
}

class MapDrawing : public WINDOW_TEST
{
protected:
	/* opens the map as the client would, without map_open's checks when
	   the test wants the components' own */
	bool load(const std::string &name, bool checked = true)
	{
		std::string path = savedir + "/" + name;
		DATAFILE_t *df = checked ? map_open(path.c_str()) : datafile_load(path.c_str());
		if(!df)
			return false;
		// The map must be set first, since the layer lookup and the skip counts work on the
		// current map.
		map_set(df);
		layers_init();
		render_tilemap_generate_skip();
		return true;
	}
	void clear()
	{
		// One unit is one pixel from here on, which later drawing in pixel coordinates relies on.
		gfx_mapscreen(0, 0, 800, 600);
		gfx_clear(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f);
	}
	MAPIMAGES images;
	// The time is in seconds and drives the map's envelopes.
	void background(vec2 center, float time) { MAPLAYERS::render_pass(MAPLAYERS::TYPE_BACKGROUND, center, &images, time); }
	void foreground(vec2 center, float time) { MAPLAYERS::render_pass(MAPLAYERS::TYPE_FOREGROUND, center, &images, time); }
};

/* screen pixel of a world point in a view of 800 x 600 pixels */
struct VIEW
{
	// The visible world rectangle as left, top, right, bottom.
	float p[4];
	VIEW(vec2 center, float parallax) { mapscreen_to_world(center.x, center.y, parallax, parallax, 0, 0, 800 / 600.0f, 1, p); }
	int x(float wx) const { return (int)((wx - p[0]) / (p[2] - p[0]) * 800); }
	int y(float wy) const { return (int)((wy - p[1]) / (p[3] - p[1]) * 600); }
};

} // namespace

// Each layer covers a spot of its own, so that one pixel tells whether it was drawn. The third
// group holds the game layer and is split by it: its tile and the yellow quad belong to the
// background, its fading quad to the foreground.
TEST_F(MapDrawing, PassesSplitAtTheGameLayerWithParallaxClipAndDetail)
{
	const COLOR grey = {90, 90, 90, 255}, green = {0, 255, 0, 255}, yellow = {255, 255, 0, 255},
		    red = {255, 0, 0, 255}, white = {255, 255, 255, 255};
	MAP_FIXTURE m(savedir + "/layers.map");
	/* fades from white to blue over a second */
	int fade = m.envelope({{0, CURVETYPE_LINEAR, {1024, 1024, 1024, 1024}}, {1000, CURVETYPE_LINEAR, {0, 0, 1024, 1024}}});
	m.quads({MAP_FIXTURE::quad(-1000, -1000, 1000, 1000, grey)});
	m.group(0);
	// Far larger than the 320 unit clip, so where green stops shows the clip's edge and not the
	// quad's.
	m.quads({MAP_FIXTURE::quad(-3000, -3000, 3000, 3000, green)});
	m.group(100, 0, 0, 320, 320);
	std::vector<TILE> t(4 * 4, TILE{0, 0, 0, 0});
	// The index is 6, which is row 1, column 2. The tile spans 64 to 96 by 32 to 64 in the world,
	// so (80, 48) below is its centre.
	t[1 * 4 + 10 % 4] = TILE{1, 0, 0, 0};
	m.tiles(4, 4, t, 0);
	m.quads({MAP_FIXTURE::quad(400, 0, 500, 100, yellow)}, LAYERFLAG_DETAIL);
	game_layer(m);
	m.quads({MAP_FIXTURE::quad(400, 200, 500, 300, white, fade)});
	m.group(100);
	m.quads({MAP_FIXTURE::quad(0, 0, 100, 100, red)});
	m.group(50);
	ASSERT_TRUE(m.finish());
	ASSERT_TRUE(load("layers.map"));
	images.on_mapload();

	const vec2 center(400, 300);
	VIEW game(center, 1), half(center, 0.5f);
	auto is = [](const PICTURE &pic, int x, int y, COLOR c) { return pixel_is(pic, x, y, c.r, c.g, c.b, 8); };

	clear();
	background(center, 0.5f);
	float screen[4];
	gfx_getscreen(&screen[0], &screen[1], &screen[2], &screen[3]);
	for(int i = 0; i < 4; i++)
		EXPECT_FLOAT_EQ(screen[i], game.p[i]) << "the game group's view stays for the players";
	// Keeps a group's clip rectangle from cutting into what is drawn after the pass.
	gfx_clip_disable();
	PICTURE back = take_picture("background");
	ASSERT_TRUE(back.valid());
	EXPECT_TRUE(is(back, 5, 5, grey)) << "the backdrop group";
	EXPECT_TRUE(is(back, game.x(160), game.y(160), green)) << "inside the clip";
	EXPECT_TRUE(is(back, game.x(-40), game.y(160), grey)) << "left of the clip";
	EXPECT_TRUE(is(back, game.x(360), game.y(160), grey)) << "right of the clip";
	EXPECT_TRUE(is(back, game.x(450), game.y(50), yellow)) << "a detail layer at high detail";
	EXPECT_TRUE(is(back, game.x(80), game.y(48), white)) << "the tile before the game layer";
	EXPECT_TRUE(is(back, game.x(450), game.y(250), grey)) << "nothing after the game layer";
	EXPECT_FALSE(is(back, half.x(50), half.y(50), red)) << "nor the group after it";

	clear();
	// A known view to compare with: unlike the background, the foreground pass must put back the
	// view it found.
	gfx_mapscreen(0, 0, 800, 600);
	foreground(center, 0.5f);
	gfx_getscreen(&screen[0], &screen[1], &screen[2], &screen[3]);
	EXPECT_EQ(std::vector<float>(screen, screen + 4), std::vector<float>({0, 0, 800, 600})) << "restored";
	PICTURE front = take_picture("foreground");
	ASSERT_TRUE(front.valid());
	// At 0.5 s, red and green are halfway from 1024 to 0, about 128 of 255, while blue stays full.
	EXPECT_TRUE(pixel_is(front, game.x(450), game.y(250), 128, 128, 255, 8)) << "halfway through the fade";
	EXPECT_TRUE(is(front, half.x(50), half.y(50), red)) << "the half-parallax group";
	// The same world point lies elsewhere in the half-parallax view, so this pixel must be empty.
	EXPECT_TRUE(is(front, game.x(50), game.y(50), COLOR{BG[0], BG[1], BG[2], 255})) << "not at full parallax";
	EXPECT_TRUE(is(front, 5, 5, COLOR{BG[0], BG[1], BG[2], 255})) << "nothing before the game layer";
	EXPECT_TRUE(is(front, game.x(80), game.y(48), COLOR{BG[0], BG[1], BG[2], 255}));

	/* low detail drops the detail layer, noclip the clip */
	config.gfx_high_detail = 0;
	config.gfx_noclip = 1;
	clear();
	background(center, 0.5f);
	gfx_mapscreen(0, 0, 800, 600);
	PICTURE plain = take_picture("low_detail_noclip");
	ASSERT_TRUE(plain.valid());
	// Green here needs both switches: with detail on it would be yellow, and with the clip on it
	// would be grey.
	EXPECT_TRUE(is(plain, game.x(450), game.y(50), green));
	EXPECT_TRUE(is(plain, game.x(-40), game.y(160), green));
	EXPECT_TRUE(is(plain, game.x(80), game.y(48), white));
}

// Images keep the index they were added with, so a refused one leaves a gap and does not shift
// those after it.
TEST_F(MapDrawing, MapImagesLoadWhatTheMapNamesAndRefuseTheRest)
{
	MAP_FIXTURE m(savedir + "/images.map");
	m.external_image("grass_main");
	/* red on top, white below */
	std::vector<unsigned char> rgba(8 * 8 * 4, 255);
	// The first 32 of 64 pixels, the top four rows, lose green and blue and so turn red.
	for(int i = 0; i < 8 * 4; i++)
		rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;
	m.embedded_image(8, 8, rgba);
	m.external_image("../mapres/sky");
	m.external_image("mapres/sky");
	m.external_image("mapres\\sky");
	m.external_image("no_such_image");
	// 12 bytes are three pixels, where 2 by 2 needs 16 bytes.
	m.embedded_image(2, 2, std::vector<unsigned char>(12, 255)); /* a pixel short */
	while(m.images < 66)
		m.external_image("sky");
	game_layer(m);
	m.group(100);
	ASSERT_TRUE(m.finish());
	// Loaded without map_open's checks, so that the bad images reach the component.
	ASSERT_TRUE(load("images.map", false));

	// Taken before any image loads, to show at the end that the textures were all freed.
	int before = gfx_memory_usage();
	images.on_mapload();
	EXPECT_EQ(images.num(), 64);
	EXPECT_TRUE(client_test_logged("[mapimages]: the map has 66 images, only the first 64 are loaded"));
	EXPECT_GT(images.get(0), gfx_invalid_texture());
	EXPECT_GT(images.get(1), gfx_invalid_texture());
	// A refused name gives -1, no texture at all, while a well-formed name without a file gives
	// the placeholder tested below.
	for(int refused : {2, 3, 4})
		EXPECT_EQ(images.get(refused), -1) << refused;
	EXPECT_TRUE(client_test_logged("[mapimages]: image 2: refusing the name '../mapres/sky'"));
	EXPECT_TRUE(client_test_logged("[mapimages]: image 4: refusing the name 'mapres\\sky'"));
	EXPECT_EQ(images.get(5), gfx_invalid_texture()) << "a missing file shows the device's missing image";
	EXPECT_EQ(images.get(6), -1);
	EXPECT_TRUE(client_test_logged("[mapimages]: image 6: its pixels do not make 2x2"));
	EXPECT_GT(images.get(63), gfx_invalid_texture());
	EXPECT_EQ(images.get(64), -1);
	EXPECT_EQ(images.get(-1), -1);

	/* the embedded image's pixels on screen */
	clear();
	gfx_texture_set(images.get(1));
	gfx_quads_begin();
	// Stretched to 200 pixels, the colours meet at y 200. The samples at 140 and 260 keep clear of
	// that edge, where filtering could mix them.
	gfx_quads_drawTL(100, 100, 200, 200);
	gfx_quads_end();
	PICTURE pic = take_picture("embedded");
	ASSERT_TRUE(pic.valid());
	EXPECT_TRUE(pixel_is(pic, 200, 140, 255, 0, 0));
	EXPECT_TRUE(pixel_is(pic, 200, 260, 255, 255, 255));

	/* the next map unloads them all */
	MAP_FIXTURE bare(savedir + "/bare.map");
	game_layer(bare);
	bare.group(100);
	ASSERT_TRUE(bare.finish());
	ASSERT_TRUE(load("bare.map"));
	images.on_mapload();
	EXPECT_EQ(images.num(), 0);
	EXPECT_EQ(images.get(0), -1);
	EXPECT_EQ(gfx_memory_usage(), before);
}

namespace {

/* the mean colour of game-layer tiles of one kind fully in view */
struct TILE_MEANS
{
	// Sums while the tiles are gathered, divided into means at the end.
	vec3 solid = vec3(0, 0, 0), air = vec3(0, 0, 0);
	int num_solid = 0, num_air = 0;
};

// Rows up to and including max_row are measured. A kind with no tile in view keeps a zero mean, so
// the caller must check the counts first.
TILE_MEANS tile_means(const PICTURE &pic, const VIEW &view, int max_row)
{
	TILE_MEANS m;
	MAPITEM_LAYER_TILEMAP *game = layers_game_layer();
	const TILE *tiles = (const TILE *)map_get_data(game->data);
	for(int ty = 0; ty < game->height && ty <= max_row; ty++)
		for(int tx = 0; tx < game->width; tx++)
		{
			// Two pixels are left out on each side, so that rounding and neighbouring tiles do not
			// tint the mean.
			int x0 = view.x(tx * 32.0f) + 2, y0 = view.y(ty * 32.0f) + 2;
			int x1 = view.x(tx * 32.0f + 32) - 2, y1 = view.y(ty * 32.0f + 32) - 2;
			if(x0 < 0 || y0 < 0 || x1 > 800 || y1 > 600)
				continue;
			int index = tiles[ty * game->width + tx].index;
			if(index == TILE_SOLID)
			{
				m.solid = m.solid + picture_mean(pic, x0, y0, x1, y1);
				m.num_solid++;
			}
			else if(index == TILE_AIR)
			{
				m.air = m.air + picture_mean(pic, x0, y0, x1, y1);
				m.num_air++;
			}
		}
	if(m.num_solid)
		m.solid = m.solid / (float)m.num_solid;
	if(m.num_air)
		m.air = m.air / (float)m.num_air;
	return m;
}

} // namespace

TEST_F(MapDrawing, ProjectMapsShowTheirTilesOverTheSky)
{
	struct CASE
	{
		const char *map;
		// The view's centre in world units, 32 to a tile: dm1 is seen from column 32, row 10.
		vec2 center;
	} cases[] = {{"dm1", vec2(32 * 32, 10 * 32)}, {"dm2", vec2(20 * 32, 12 * 32)}, {"ctf1", vec2(30 * 32, 12 * 32)},
		{"race1", vec2(25 * 32, 12 * 32)}};
	for(const CASE &c : cases)
	{
		ASSERT_EQ(map_load(c.map), 1) << c.map;
		// The same order as in load(), as map_load replaces the current map without going through
		// it.
		layers_init();
		render_tilemap_generate_skip();
		images.on_mapload();
		EXPECT_EQ(images.num(), 2) << c.map;
		clear();
		background(c.center, 0);
		foreground(c.center, 0);
		gfx_mapscreen(0, 0, 800, 600);
		PICTURE pic = take_picture(c.map);
		ASSERT_TRUE(pic.valid());

		/* the sky's blue at the top rows, solid tiles earthen over it */
		TILE_MEANS m = tile_means(pic, VIEW(c.center, 1), 6);
		// With too few tiles the means would prove little, or be zero.
		ASSERT_GT(m.num_solid, 5) << c.map;
		ASSERT_GT(m.num_air, 5) << c.map;
		EXPECT_GT(m.air.z, m.air.x + 30) << c.map << ": sky";
		EXPECT_GT(m.solid.x, m.solid.z + 20) << c.map << ": dirt";
		// A single pixel still in the clear colour would be a hole in the sky.
		EXPECT_EQ(pic.count(0, 0, 800, 600, [](const unsigned char *p) { return near_color(p, BG[0], BG[1], BG[2], 2); }), 0)
			<< c.map << ": the sky fills the view";
	}
}
