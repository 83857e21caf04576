/* The editor's layers on screen, drawn from a map it saved and read back:
 * tile layers with their image's texture, quads with the map's envelopes,
 * and the selection a tool draws. */
#include "editor_ui.h"
#include "game/client/picture.h"

namespace {

const int BG[3] = {50, 60, 90};

class EditorRender : public EditorUi
{
protected:
	void SetUp() override
	{
		EditorUi::SetUp();
		if(HasFatalFailure() || IsSkipped())
			return;
		gfx_mapscreen(0, 0, 800, 600);
		gfx_clear(BG[0] / 255.0f, BG[1] / 255.0f, BG[2] / 255.0f);
		gfx_blend_normal();
	}
};

bool is(const unsigned char *p, int r, int g, int b)
{
	return near_color(p, r, g, b, 12);
}

} // namespace

TEST_F(EditorRender, LayersDrawWithTheirImageAndEnvelopes)
{
	MAP &map = editor.map;
	/* an atlas green everywhere */
	EDITOR_IMAGE *img = new EDITOR_IMAGE;
	str_copy(img->name, "green", sizeof(img->name));
	img->width = img->height = 256;
	img->format = IMG_RGBA;
	img->data = mem_alloc(256 * 256 * 4, 1);
	for(int i = 0; i < 256 * 256; i++)
	{
		unsigned char *p = (unsigned char *)img->data + i * 4;
		p[0] = 0;
		p[1] = 255;
		p[2] = 0;
		p[3] = 255;
	}
	map.images.add(img);
	LAYERGROUP *group = map.new_group();
	LAYER_TILES *tiles = new LAYER_TILES(4, 2);
	tiles->image = 0;
	for(int x = 0; x < 4; x++)
		tiles->tiles[x].index = (unsigned char)(x + 1);
	group->add_layer(tiles);
	/* a white quad at (0..64, 0..64), turned red by envelope 0 and moved by
	   envelope 1 to x 400..464, y 300..364 */
	LAYER_QUADS *quads = new LAYER_QUADS;
	QUAD *q = quads->new_quad();
	q->color_env = 0;
	q->pos_env = 1;
	group->add_layer(quads);
	map.new_envelope(4)->add_point(0, 1024, 0, 0, 1024);
	map.new_envelope(3)->add_point(0, 400 * 1024, 300 * 1024, 0, 0);

	ASSERT_EQ(editor.save("maps/drawn.map"), 1);
	ASSERT_EQ(editor.load("maps/drawn.map"), 1);
	ASSERT_EQ(editor.map.groups.len(), 2);
	ASSERT_GE(editor.map.images[0]->tex_id, 0);
	LAYERGROUP *g = editor.map.groups[1];
	for(int l = 0; l < g->layers.len(); l++)
		g->layers[l]->render(&editor.map);
	/* a selection drawn by the tile tool over the lower row */
	g->layers[0]->brush_selecting(RECT{5, 40, 100, 10});
	PICTURE pic = take_picture("editor_layers");
	ASSERT_TRUE(pic.valid());

	EXPECT_EQ(pic.count(4, 4, 124, 28, [](const unsigned char *p) { return is(p, 0, 255, 0); }), 120 * 24)
		<< "the first row's tiles show their image";
	EXPECT_TRUE(is(pic.at(140, 16), BG[0], BG[1], BG[2])) << "nothing past the layer's drawn tiles";
	EXPECT_EQ(pic.count(404, 304, 460, 360, [](const unsigned char *p) { return is(p, 255, 0, 0); }), 56 * 56)
		<< "the quad red and moved by its envelopes";
	EXPECT_TRUE(is(pic.at(32, 100), BG[0], BG[1], BG[2])) << "not at its own place";
	/* the selection snaps to whole tiles: 0..128 x 32..64, white at 0.4 */
	vec3 sel = picture_mean(pic, 4, 36, 124, 60);
	EXPECT_NEAR(sel.x, BG[0] + (255 - BG[0]) * 0.4f, 8);
	EXPECT_NEAR(sel.z, BG[2] + (255 - BG[2]) * 0.4f, 8);
}
