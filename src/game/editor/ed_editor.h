/* The map editor's data model: one global EDITOR holding the view state,
 * the selection and one MAP; the map holds groups of layers, images and
 * envelopes, every list an `array`. A group owns its layers, the map owns
 * its groups, images and envelopes.
 *
 * Layers refer to images by index (-1 none) and quads to envelopes by
 * index (-1 none); removing an image renumbers them (modify_image_index
 * with modify_index_deleted), appending a map shifts them (modify_add).
 * Selection indices may be out of range: every reader checks them.
 *
 * Positions, quad corners and envelope values are 22.10 fixed point
 * (f2fx here, fx2f in the render module).
 */
#ifndef GAME_EDITOR_ED_EDITOR_H
#define GAME_EDITOR_ED_EDITOR_H

#include "array.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/image.h>
#include <engine/datafile.h>
#include <game/client/rect.h>
#include <game/mapitems.h>

/* x times 1024, truncated toward zero */
inline int f2fx(float v)
{
	return (int)(v * 1024.0f);
}

typedef void (*INDEX_MODIFY_FUNC)(int *index);

class LAYERGROUP;
class MAP;

class LAYER
{
public:
	const char *type_name = "(invalid)";
	int type = LAYERTYPE_INVALID;
	int flags = 0; /* LAYERFLAG_DETAIL */
	bool readonly = false; /* brush painting refused (the tile picker) */
	bool visible = true;

	LAYER() {}
	virtual ~LAYER() {}
	LAYER(const LAYER &) = delete;
	LAYER &operator=(const LAYER &) = delete;

	/* the tools' view of a layer: world-unit rectangles and positions */
	virtual void brush_selecting(RECT rect) {}
	virtual int brush_grab(LAYERGROUP *brush, RECT rect) { return 0; }
	virtual void brush_draw(LAYER *brush, float wx, float wy) {}
	virtual void brush_place(LAYER *brush, float wx, float wy) {}
	virtual void brush_flip_x() {}
	virtual void brush_flip_y() {}
	virtual void brush_rotate(float angle) {}
	/* draws with the map's images and envelopes */
	virtual void render(MAP *map) {}
	virtual void modify_image_index(INDEX_MODIFY_FUNC fn) {}
	virtual void modify_envelope_index(INDEX_MODIFY_FUNC fn) {}
	/* the layer's own rows of the layer popup (ed_popups); 1 closes it */
	virtual int render_properties(RECT *view) { return 0; }
	virtual void get_size(float *w, float *h)
	{
		*w = 0;
		*h = 0;
	}
};

class LAYER_TILES : public LAYER
{
public:
	int tex_id = -1;
	int game = 0; /* TILESLAYERFLAG_GAME when written */
	int image = -1;
	int width = 0;
	int height = 0;
	TILE *tiles = nullptr; /* row-major, y * width + x */

	/* sides of 1 to MAP_MAX_DIMENSION (clamped); all tiles zero */
	LAYER_TILES(int w, int h);
	~LAYER_TILES() override;

	static bool valid_size(int w, int h) { return w >= 1 && h >= 1 && w <= MAP_MAX_DIMENSION && h <= MAP_MAX_DIMENSION; }

	/* world units to tiles, truncated toward zero */
	static int convert_x(float x) { return (int)(x / TILE_SIZE); }
	static int convert_y(float y) { return (int)(y / TILE_SIZE); }
	/* x, y, w, h in tiles; widened to whole tiles on the right and bottom */
	static void convert(RECT rect, int *out);
	static void snap(RECT *rect);
	/* cuts the tile rectangle to the layer */
	void clamp(int *rect) const;

	void make_palette();
	/* keeps the top-left part that fits; false (and nothing changes) for a
	   size out of range */
	bool resize(int new_w, int new_h);
	/* flags kept to the mirror bits plus the image's opaque cells, skip
	   counts cleared */
	void prepare_for_save(MAP *map);

	/* property sheet values: Width and Height apply from 2 on, Image -1
	   clears, another value wraps into the map's images */
	void set_width(int w);
	void set_height(int h);
	virtual void set_image(int value, int num_images);
	/* both act only on a layer of the game group other than the game layer,
	   over its overlap with the game layer, on game tiles 0 and 1 */
	bool collision_enabled(const MAP *map) const;
	bool clear_collision(MAP *map);
	bool make_collision(MAP *map);

	int render_properties(RECT *view) override;
	void brush_selecting(RECT rect) override;
	int brush_grab(LAYERGROUP *brush, RECT rect) override;
	void brush_draw(LAYER *brush, float wx, float wy) override;
	void brush_flip_x() override;
	void brush_flip_y() override;
	void render(MAP *map) override;
	void modify_image_index(INDEX_MODIFY_FUNC fn) override { fn(&image); }
	void get_size(float *w, float *h) override
	{
		*w = width * (float)TILE_SIZE;
		*h = height * (float)TILE_SIZE;
	}
};

class LAYER_GAME : public LAYER_TILES
{
public:
	LAYER_GAME(int w, int h);
	/* the game layer never keeps an image */
	void set_image(int value, int num_images) override;
	int render_properties(RECT *view) override;
};

class LAYER_QUADS : public LAYER
{
public:
	int image = -1;
	array<QUAD> quads;

	LAYER_QUADS();

	QUAD *new_quad();
	void set_image(int value, int num_images);

	int render_properties(RECT *view) override;
	void brush_selecting(RECT rect) override;
	int brush_grab(LAYERGROUP *brush, RECT rect) override;
	void brush_place(LAYER *brush, float wx, float wy) override;
	void brush_rotate(float angle) override;
	void render(MAP *map) override;
	void modify_image_index(INDEX_MODIFY_FUNC fn) override { fn(&image); }
	void modify_envelope_index(INDEX_MODIFY_FUNC fn) override;
	void get_size(float *w, float *h) override;
};

class LAYERGROUP
{
public:
	array<LAYER *> layers;
	int offset_x = 0;
	int offset_y = 0;
	int parallax_x = 100;
	int parallax_y = 100;
	int use_clipping = 0;
	int clip_x = 0;
	int clip_y = 0;
	int clip_w = 0;
	int clip_h = 0;
	const char *name = "";
	bool game_group = false;
	bool visible = true;

	LAYERGROUP() {}
	~LAYERGROUP() { clear(); }
	LAYERGROUP(const LAYERGROUP &) = delete;
	LAYERGROUP &operator=(const LAYERGROUP &) = delete;

	void add_layer(LAYER *layer) { layers.add(layer); }
	void delete_layer(int index);
	int swap_layers(int a, int b);
	void clear() { layers.deleteall(); }
	bool is_empty() const { return layers.len() == 0; }
	void get_size(float *w, float *h);
	void modify_image_index(INDEX_MODIFY_FUNC fn);
	void modify_envelope_index(INDEX_MODIFY_FUNC fn);
};

class EDITOR_IMAGE : public IMAGE_INFO
{
public:
	int tex_id = -1;
	int external = 0; /* only the name is stored: "mapres/<name>.png" */
	char name[128] = {0};
	unsigned char tileflags[256] = {0}; /* TILEFLAG_OPAQUE per atlas cell */

	EDITOR_IMAGE();
	~EDITOR_IMAGE();
	EDITOR_IMAGE(const EDITOR_IMAGE &) = delete;
	EDITOR_IMAGE &operator=(const EDITOR_IMAGE &) = delete;

	/* RGB pixels become RGBA (alpha 255), as map files store them; false
	   only when the memory is not there */
	bool widen_to_rgba();
	void analyse_tileflags();
};

class ENVELOPE
{
public:
	int channels; /* 3 position (x, y, rotation), 4 colour */
	array<ENVPOINT> points; /* sorted by time */
	char name[32] = {0};
	float bottom = 0;
	float top = 0;

	explicit ENVELOPE(int num_channels) : channels(num_channels) {}

	void add_point(int time, int v0, int v1, int v2, int v3);
	void resort();
	void find_top_bottom(int channel_mask);
	/* seconds */
	float end_time() const;
	/* the channel count; time in seconds */
	int eval(float time, float *result);
};

class MAP
{
public:
	array<LAYERGROUP *> groups; /* drawing order */
	array<EDITOR_IMAGE *> images;
	array<ENVELOPE *> envelopes;
	LAYER_GAME *game_layer = nullptr;
	LAYERGROUP *game_group = nullptr;

	MAP() {}
	~MAP() { clean(); }
	MAP(const MAP &) = delete;
	MAP &operator=(const MAP &) = delete;

	void clean();
	/* one group "Game" with a 50 by 50 game layer */
	void create_default();
	void make_game_layer(LAYER_GAME *layer);
	void make_game_group(LAYERGROUP *group);
	LAYERGROUP *new_group();
	ENVELOPE *new_envelope(int channels);
	int swap_groups(int a, int b);
	void delete_group(int index);
	/* removes image index and renumbers the layers' references */
	void delete_image(int index);
	void modify_image_index(INDEX_MODIFY_FUNC fn);
	void modify_envelope_index(INDEX_MODIFY_FUNC fn);
	/* exchanges the whole content with another map */
	void swap(MAP &other);

	/* ed_io: 1 when the file was written / read, 0 with a log line */
	int save(const char *path);
	int load(const char *path);
};

/* The property rows a sheet (the layer popup) draws; a list ends with a
   row whose name is null. */
struct PROPERTY
{
	enum
	{
		TYPE_BOOL = 1,
		TYPE_INT_STEP,
		TYPE_INT_SCROLL,
		TYPE_COLOR,
		TYPE_IMAGE,
	};
	const char *name;
	int value;
	int type;
	int min;
	int max;
};

/* Where a save tells the server the client is logged in to that its map
   changed: the client engine's remote console (tests put their own here). */
struct EDITOR_REMOTE
{
	int (*authed)() = client_rcon_authed;
	void (*send)(const char *line) = client_rcon;
};

class EDITOR
{
public:
	int mode = 0; /* 0 layers, 1 images */
	int file_dialog_open = 0;
	const char *hint_text = nullptr;
	float view_center_x = 0;
	float view_center_y = 0;
	float view_shift_x = 0;
	float view_shift_y = 0;
	float zoom_factor = 1.0f;
	int zoom_percent = 100;
	bool mouse_locked = false;
	bool pointer_visible = true;
	bool gui_visible = true;
	bool show_proof = false;
	float mouse_dx = 0;
	float mouse_dy = 0;
	float mouse_world_dx = 0;
	float mouse_world_dy = 0;
	bool detail_visible = true;
	bool animation_on = false;
	int64_t animation_start = 0;
	float animation_time = 0;
	float animation_speed = 1.0f;
	int envelope_panel_size = 0;
	int selected_layer = 0;
	int selected_group = 0;
	int selected_quad = -1;
	int selected_point_mask = 0;
	int selected_envelope = 0;
	int selected_image = 0;
	MAP map;
	EDITOR_REMOTE remote;

	/* the map emptied (or the default map), the selection at the start;
	   view, zoom and toggles stay */
	void reset(bool create_default);
	void reset_selection();

	LAYERGROUP *get_selected_group();
	LAYER *get_selected_layer(int index);
	LAYER *get_selected_layer_type(int index, int type);
	QUAD *get_selected_quad();

	/* ed_io. load and append read into a map of their own first: a file
	   that cannot be read leaves the map being edited as it was. */
	int save(const char *path);
	int load(const char *path);
	int append(const char *path);

	/* ed_popups: the index of the row changed this frame, -1 for none */
	int do_properties(RECT *view, const PROPERTY *props, int *ids, int *new_value);
};

extern EDITOR editor;
/* the layers of the current brush, of the classes they were grabbed from */
extern LAYERGROUP brush;
/* 16 by 16 tiles holding 0 to 255, read-only once editor_init filled it */
extern LAYER_TILES tileset_picker;
/* loaded by editor_init; -1 until then */
extern int checker_texture, background_texture, cursor_texture, entities_texture;

/* index remapping: set the module value, then walk the map with the callback */
extern int modify_index_deleted_index;
void modify_index_deleted(int *index);
extern int modify_add_amount;
void modify_add(int *index);

/* the evaluator render_quads gets; user is the MAP */
void envelope_eval(float time_offset, int env, float *channels, void *user);

/* Reads a file of the layout before map versions into a map that holds the
   default content; 0 with a log line when a block does not match. */
int editor_load_old(DATAFILE_t *df, MAP *map);

#endif
