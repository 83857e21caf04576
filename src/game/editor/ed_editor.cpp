/*
 * Implements the editor's data model: images, envelopes, layer groups, the map that owns them, and
 * the selection lookups of the global editor. Layers and quads refer to images and envelopes by
 * index, so a change to those lists is followed by a walk from map to group to layer that hands
 * each stored index to a callback. The callbacks take their argument from module variables, which
 * must be set before the walk starts. The game layer and game group are extra pointers to objects
 * the group list already owns, so they are reset or exchanged together with that list.
 */
#include "ed_editor.h"

#include <engine/client/graphics.h>
#include <game/client/render.h>

#include <algorithm>

EDITOR editor;
LAYERGROUP brush;
LAYER_TILES tileset_picker(16, 16);
int checker_texture = -1;
int background_texture = -1;
int cursor_texture = -1;
int entities_texture = -1;

/* ---- index remapping ---- */

int modify_index_deleted_index = -1;
int modify_add_amount = 0;

// With 2 as the deleted index, 1 stays, 2 becomes -1 and 3 becomes 2. A reference that is already
// -1 is below any deleted index and stays.
void modify_index_deleted(int *index)
{
	if(*index == modify_index_deleted_index)
		*index = -1;
	else if(*index > modify_index_deleted_index)
		(*index)--;
}

void modify_add(int *index)
{
	// -1 means no reference and must not be shifted into a real index.
	if(*index >= 0)
		*index += modify_add_amount;
}

/* ---- images ---- */

EDITOR_IMAGE::EDITOR_IMAGE()
{
	width = 0;
	height = 0;
	format = IMG_RGB;
	data = nullptr;
}

EDITOR_IMAGE::~EDITOR_IMAGE()
{
	if(tex_id >= 0)
		gfx_unload_texture(tex_id);
	mem_free(data);
}

bool EDITOR_IMAGE::widen_to_rgba()
{
	if(format != IMG_RGB)
		return true;
	if(!data || width <= 0 || height <= 0)
	{
		format = IMG_RGBA;
		return true;
	}
	int64_t pixels = (int64_t)width * height;
	unsigned char *rgba = (unsigned char *)mem_alloc((unsigned)(pixels * 4), 1);
	// Failure leaves pixels and format as they were, so the image remains usable as RGB.
	if(!rgba)
		return false;
	const unsigned char *rgb = (const unsigned char *)data;
	for(int64_t i = 0; i < pixels; i++)
	{
		rgba[i * 4 + 0] = rgb[i * 3 + 0];
		rgba[i * 4 + 1] = rgb[i * 3 + 1];
		rgba[i * 4 + 2] = rgb[i * 3 + 2];
		rgba[i * 4 + 3] = 255;
	}
	mem_free(data);
	data = rgba;
	format = IMG_RGBA;
	return true;
}

void EDITOR_IMAGE::analyse_tileflags()
{
	mem_zero(tileflags, sizeof(tileflags));
	int cell_w = width / 16;
	int cell_h = height / 16;
	// The flags are already zero here, so an image with unequal cell sides has no opaque cell: 256
	// by 128 gives cells of 16 by 8.
	if(cell_w != cell_h)
		return;
	/* an image with cells of no size (or no pixels) tests no pixel: every
	   cell counts as opaque */
	const unsigned char *pixels = (const unsigned char *)data;
	// The test below reads a fourth byte per pixel, which only RGBA data has; RGB images skip it
	// and count as opaque.
	bool readable = pixels && format == IMG_RGBA;
	for(int cy = 0; cy < 16; cy++)
		for(int cx = 0; cx < 16; cx++)
		{
			bool opaque = true;
			for(int y = 0; readable && opaque && y < cell_w; y++)
				for(int x = 0; opaque && x < cell_w; x++)
				{
					int64_t px = cx * cell_w + x;
					int64_t py = cy * cell_w + y;
					// One pixel with alpha 249 or less makes the whole cell non-opaque, and both
					// loops then stop.
					if(pixels[(py * width + px) * 4 + 3] < 250)
						opaque = false;
				}
			if(opaque)
				tileflags[cy * 16 + cx] = TILEFLAG_OPAQUE;
		}
}

/* ---- envelopes ---- */

void ENVELOPE::add_point(int time, int v0, int v1, int v2, int v3)
{
	ENVPOINT p;
	p.time = time;
	p.curvetype = CURVETYPE_LINEAR;
	p.values[0] = v0;
	p.values[1] = v1;
	p.values[2] = v2;
	p.values[3] = v3;
	points.add(p);
	resort();
}

void ENVELOPE::resort()
{
	// end_time relies on this order, taking the last point as the latest.
	std::sort(points.getptr(), points.getptr() + points.len(),
		[](const ENVPOINT &a, const ENVPOINT &b) { return a.time < b.time; });
	find_top_bottom(15);
}

// Bit c of the mask selects channel c, so 5 measures channels 0 and 2. With no points or no
// selected channel, top stays below bottom.
void ENVELOPE::find_top_bottom(int channel_mask)
{
	top = -1000000000.0f;
	bottom = 1000000000.0f;
	for(int i = 0; i < points.len(); i++)
		for(int c = 0; c < channels && c < 4; c++)
		{
			if(!(channel_mask & (1 << c)))
				continue;
			float v = fx2f(points[i].values[c]);
			if(v > top)
				top = v;
			if(v < bottom)
				bottom = v;
		}
}

float ENVELOPE::end_time() const
{
	if(points.len() == 0)
		return 0;
	// Point times are in milliseconds: 2500 gives 2.5 seconds.
	return points[points.len() - 1].time * 0.001f;
}

int ENVELOPE::eval(float time, float *result)
{
	render_eval_envelope(points.getptr(), points.len(), channels, time, result);
	return channels;
}

void envelope_eval(float time_offset, int env, float *channels, void *user)
{
	MAP *map = (MAP *)user;
	// The caller's array needs room for four floats; a missing map or envelope leaves them all
	// zero.
	for(int c = 0; c < 4; c++)
		channels[c] = 0;
	if(!map || env < 0 || env >= map->envelopes.len())
		return;
	// The offset is added before scaling: time 3, offset 0.5 and speed 2 evaluate at 7.
	float time = (editor.animation_time + time_offset) * editor.animation_speed;
	map->envelopes[env]->eval(time, channels);
}

/* ---- groups ---- */

void LAYERGROUP::delete_layer(int index)
{
	if(index < 0 || index >= layers.len())
		return;
	delete layers[index];
	layers.removebyindex(index);
}

// Returns where the entry from a now sits: b after a swap, or a when the request is refused, so a
// caller can keep following that entry.
template<class T>
static int swap_entries(array<T> &list, int a, int b)
{
	if(a < 0 || a >= list.len() || b < 0 || b >= list.len() || a == b)
		return a;
	T t = list[a];
	list[a] = list[b];
	list[b] = t;
	return b;
}

int LAYERGROUP::swap_layers(int a, int b)
{
	return swap_entries(layers, a, b);
}

// Width and height are maximised separately: layers of 800 by 100 and 200 by 600 give 800 by 600.
void LAYERGROUP::get_size(float *w, float *h)
{
	*w = 0;
	*h = 0;
	for(int i = 0; i < layers.len(); i++)
	{
		float lw, lh;
		layers[i]->get_size(&lw, &lh);
		*w = std::max(*w, lw);
		*h = std::max(*h, lh);
	}
}

void LAYERGROUP::modify_image_index(INDEX_MODIFY_FUNC fn)
{
	for(int i = 0; i < layers.len(); i++)
		layers[i]->modify_image_index(fn);
}

void LAYERGROUP::modify_envelope_index(INDEX_MODIFY_FUNC fn)
{
	for(int i = 0; i < layers.len(); i++)
		layers[i]->modify_envelope_index(fn);
}

/* ---- map ---- */

void MAP::clean()
{
	// Deleting a group deletes its layers too, so the game layer needs no delete of its own.
	groups.deleteall();
	envelopes.deleteall();
	images.deleteall();
	game_layer = nullptr;
	game_group = nullptr;
}

void MAP::create_default()
{
	LAYERGROUP *group = new_group();
	make_game_group(group);
	LAYER_GAME *layer = new LAYER_GAME(50, 50);
	make_game_layer(layer);
	group->add_layer(layer);
}

// Only records and textures the layer; the caller must also add it to a group, which then owns it.
void MAP::make_game_layer(LAYER_GAME *layer)
{
	game_layer = layer;
	layer->tex_id = entities_texture;
}

void MAP::make_game_group(LAYERGROUP *group)
{
	game_group = group;
	group->game_group = true;
	group->name = "Game";
}

LAYERGROUP *MAP::new_group()
{
	LAYERGROUP *group = new LAYERGROUP;
	groups.add(group);
	return group;
}

ENVELOPE *MAP::new_envelope(int channels)
{
	ENVELOPE *env = new ENVELOPE(channels);
	envelopes.add(env);
	return env;
}

int MAP::swap_groups(int a, int b)
{
	return swap_entries(groups, a, b);
}

void MAP::delete_group(int index)
{
	if(index < 0 || index >= groups.len())
		return;
	LAYERGROUP *group = groups[index];
	/* the game layer and group must not dangle once they are gone */
	if(group == game_group)
		game_group = nullptr;
	// The group's layer list has to be searched before the delete below, which frees it.
	if(game_layer && group->layers.find(game_layer) >= 0)
		game_layer = nullptr;
	delete group;
	groups.removebyindex(index);
}

void MAP::delete_image(int index)
{
	if(index < 0 || index >= images.len())
		return;
	delete images[index];
	images.removebyindex(index);
	// The callback reads this variable, so it is set before the walk. Layers that used the removed
	// image end up at -1.
	modify_index_deleted_index = index;
	modify_image_index(modify_index_deleted);
}

void MAP::modify_image_index(INDEX_MODIFY_FUNC fn)
{
	for(int i = 0; i < groups.len(); i++)
		groups[i]->modify_image_index(fn);
}

void MAP::modify_envelope_index(INDEX_MODIFY_FUNC fn)
{
	for(int i = 0; i < groups.len(); i++)
		groups[i]->modify_envelope_index(fn);
}

void MAP::swap(MAP &other)
{
	// The lists trade storage without copying elements, so the game pointers stay valid as long as
	// they move along with the groups.
	groups.swap(other.groups);
	images.swap(other.images);
	envelopes.swap(other.envelopes);
	std::swap(game_layer, other.game_layer);
	std::swap(game_group, other.game_group);
}

/* ---- editor ---- */

void EDITOR::reset_selection()
{
	selected_layer = 0;
	selected_group = 0;
	selected_quad = -1;
	selected_point_mask = 0;
	selected_envelope = 0;
	selected_image = 0;
}

void EDITOR::reset(bool create_default)
{
	map.clean();
	if(create_default)
		map.create_default();
	// After a plain clean, group 0 does not exist; the getters below check the range and return
	// null.
	reset_selection();
}

LAYERGROUP *EDITOR::get_selected_group()
{
	if(selected_group < 0 || selected_group >= map.groups.len())
		return nullptr;
	return map.groups[selected_group];
}

LAYER *EDITOR::get_selected_layer(int index)
{
	LAYERGROUP *group = get_selected_group();
	if(!group || selected_layer < 0 || selected_layer >= group->layers.len())
		return nullptr;
	return group->layers[selected_layer];
}

LAYER *EDITOR::get_selected_layer_type(int index, int type)
{
	LAYER *layer = get_selected_layer(index);
	if(layer && layer->type == type)
		return layer;
	return nullptr;
}

QUAD *EDITOR::get_selected_quad()
{
	// The type check is what makes this cast valid.
	LAYER_QUADS *layer = (LAYER_QUADS *)get_selected_layer_type(0, LAYERTYPE_QUADS);
	if(!layer || selected_quad < 0 || selected_quad >= layer->quads.len())
		return nullptr;
	// The pointer leads into the list's storage, so adding a quad to the layer invalidates it.
	return &layer->quads[selected_quad];
}
