/* Map files as the editor writes and reads them: the container file of
 * engine/datafile.h holding the records of game/mapitems.h.
 *
 * Written in this order, so that the indices in the records stay those of
 * the editor's lists:
 *   type 0 id 0    version 1
 *   type 2 id i    image i; before it its name block (with the NUL) and,
 *                  when embedded, its RGBA pixels (width x height x 4)
 *   type 5 id L    every tile layer (tiles block first) and every quad
 *                  layer that has quads (quads block first), numbered over
 *                  the whole map; a quad layer without quads is not written
 *   type 4 id g    group g after its layers: first layer, layer count
 *   type 3 id e    envelope e: channels, first point, point count
 *   type 6 id 0    all envelopes' points back to back (0 bytes when none)
 *
 * Reading accepts the current layout (version 1), a game layer of tile-map
 * version (1 << 16) + 60, whose entity tiles sit 65 lower, and the layout
 * from before map versions (editor_load_old). A map comes from anywhere:
 * every item and block size is checked before use, and a file that does not
 * hold together is refused whole with a log line, never half read.
 */
#include "ed_editor.h"

#include <engine/client/graphics.h>

#include <climits>

enum
{
	/* the layout before map versions */
	OLD_ITEMTYPE_IMAGE = 0x8001,
	OLD_ITEMTYPE_TILES = 0x8002,
	OLD_ENTITY_SPAWN = 1,
	OLD_ENTITY_ITEM = 2,
	OLD_ENTITY_SPAWN_RED = 3,
	OLD_ENTITY_SPAWN_BLUE = 4,
	OLD_ENTITY_FLAGSTAND_RED = 5,
	OLD_ENTITY_FLAGSTAND_BLUE = 6,

	/* the entity tiles of an old game layer are this much lower */
	OLD_ENTITY_SHIFT = 65,
};

/* ---- saving ---- */

/* What a save writes, counted before the file is opened, so that a map the
   container cannot hold is refused with a message instead of cut short. */
static bool fits_container(MAP *map, const char *path)
{
	int64_t items = 2, blocks = 0, bytes = 0, points = 0;
	for(int i = 0; i < map->images.len(); i++)
	{
		EDITOR_IMAGE *img = map->images[i];
		items++;
		blocks++;
		if(!img->external)
		{
			blocks++;
			bytes += (int64_t)img->width * img->height * 4;
		}
	}
	for(int g = 0; g < map->groups.len(); g++)
	{
		LAYERGROUP *group = map->groups[g];
		items++;
		for(int l = 0; l < group->layers.len(); l++)
		{
			LAYER *layer = group->layers[l];
			if(layer->type == LAYERTYPE_TILES)
			{
				LAYER_TILES *t = (LAYER_TILES *)layer;
				items++;
				blocks++;
				bytes += (int64_t)t->width * t->height * (int64_t)sizeof(TILE);
			}
			else if(layer->type == LAYERTYPE_QUADS && ((LAYER_QUADS *)layer)->quads.len() > 0)
			{
				items++;
				blocks++;
				bytes += (int64_t)((LAYER_QUADS *)layer)->quads.len() * (int64_t)sizeof(QUAD);
			}
		}
	}
	for(int e = 0; e < map->envelopes.len(); e++)
	{
		items++;
		points += map->envelopes[e]->points.len();
	}
	bytes += points * (int64_t)sizeof(ENVPOINT);
	if(items > DATAFILE_MAX_ITEMS || blocks > DATAFILE_MAX_DATA || bytes > INT_MAX / 2)
	{
		dbg_msg("editor", "'%s' not saved: the map needs %d items, %d data blocks and %lld bytes, a map file holds %d, %d and %d",
			path, (int)items, (int)blocks, (long long)bytes, (int)DATAFILE_MAX_ITEMS, (int)DATAFILE_MAX_DATA, INT_MAX / 2);
		return false;
	}
	return true;
}

static void save_images(DATAFILE_WRITER *df, MAP *map)
{
	for(int i = 0; i < map->images.len(); i++)
	{
		EDITOR_IMAGE *img = map->images[i];
		/* RGB pixels would be read as RGBA, and the analysis reads alpha */
		if(!img->widen_to_rgba())
			dbg_msg("editor", "image '%s': no memory to widen it to RGBA", img->name);
		img->analyse_tileflags();

		MAPITEM_IMAGE item;
		item.version = 1;
		item.width = img->width;
		item.height = img->height;
		item.external = img->external;
		item.image_name = datafile_add_data(df, str_length(img->name) + 1, img->name);
		item.image_data = -1;
		if(!img->external)
		{
			int size = img->format == IMG_RGBA && img->data ? img->width * img->height * 4 : 0;
			item.image_data = datafile_add_data(df, size, img->data);
		}
		datafile_add_item(df, MAPITEMTYPE_IMAGE, i, sizeof(item), &item);
	}
}

static void save_groups(DATAFILE_WRITER *df, MAP *map)
{
	int layer_count = 0;
	for(int g = 0; g < map->groups.len(); g++)
	{
		LAYERGROUP *group = map->groups[g];
		int first_layer = layer_count;
		for(int l = 0; l < group->layers.len(); l++)
		{
			LAYER *layer = group->layers[l];
			if(layer->type == LAYERTYPE_TILES)
			{
				dbg_msg("editor", "saving tiles layer");
				LAYER_TILES *tiles = (LAYER_TILES *)layer;
				tiles->prepare_for_save(map);

				MAPITEM_LAYER_TILEMAP item;
				item.layer.version = 1;
				item.layer.type = LAYERTYPE_TILES;
				item.layer.flags = layer->flags;
				item.version = 2;
				item.width = tiles->width;
				item.height = tiles->height;
				item.flags = tiles->game;
				item.color.r = item.color.g = item.color.b = item.color.a = 255;
				item.color_env = -1;
				item.color_env_offset = 0;
				item.image = tiles->image;
				item.data = datafile_add_data(df, tiles->width * tiles->height * (int)sizeof(TILE), tiles->tiles);
				datafile_add_item(df, MAPITEMTYPE_LAYER, layer_count++, sizeof(item), &item);
			}
			else if(layer->type == LAYERTYPE_QUADS)
			{
				dbg_msg("editor", "saving quads layer");
				LAYER_QUADS *quads = (LAYER_QUADS *)layer;
				if(quads->quads.len() == 0)
					continue;
				MAPITEM_LAYER_QUADS item;
				item.layer.version = 1;
				item.layer.type = LAYERTYPE_QUADS;
				item.layer.flags = layer->flags;
				item.version = 1;
				item.num_quads = quads->quads.len();
				item.data = datafile_add_data_swapped(df, item.num_quads * (int)sizeof(QUAD), quads->quads.getptr());
				item.image = quads->image;
				datafile_add_item(df, MAPITEMTYPE_LAYER, layer_count++, sizeof(item), &item);
			}
		}

		MAPITEM_GROUP item;
		item.version = MAPITEM_GROUP::CURRENT_VERSION;
		item.offset_x = group->offset_x;
		item.offset_y = group->offset_y;
		item.parallax_x = group->parallax_x;
		item.parallax_y = group->parallax_y;
		item.start_layer = first_layer;
		item.num_layers = layer_count - first_layer;
		item.use_clipping = group->use_clipping;
		item.clip_x = group->clip_x;
		item.clip_y = group->clip_y;
		item.clip_w = group->clip_w;
		item.clip_h = group->clip_h;
		datafile_add_item(df, MAPITEMTYPE_GROUP, g, sizeof(item), &item);
	}
}

static void save_envelopes(DATAFILE_WRITER *df, MAP *map)
{
	int num_points = 0;
	for(int e = 0; e < map->envelopes.len(); e++)
	{
		ENVELOPE *env = map->envelopes[e];
		MAPITEM_ENVELOPE item;
		item.version = 1;
		item.channels = env->channels;
		item.start_point = num_points;
		item.num_points = env->points.len();
		item.name = -1;
		datafile_add_item(df, MAPITEMTYPE_ENVELOPE, e, sizeof(item), &item);
		num_points += env->points.len();
	}

	int size = num_points * (int)sizeof(ENVPOINT);
	ENVPOINT *points = (ENVPOINT *)mem_alloc(size > 0 ? size : 1, 1);
	if(!points)
	{
		/* a missing item makes the writer fail, and the old file stays */
		datafile_add_item(df, MAPITEMTYPE_ENVPOINTS, 0, -1, nullptr);
		return;
	}
	int at = 0;
	for(int e = 0; e < map->envelopes.len(); e++)
	{
		ENVELOPE *env = map->envelopes[e];
		mem_copy(&points[at], env->points.getptr(), env->points.len() * (int)sizeof(ENVPOINT));
		at += env->points.len();
	}
	datafile_add_item(df, MAPITEMTYPE_ENVPOINTS, 0, size, points);
	mem_free(points);
}

int MAP::save(const char *path)
{
	dbg_msg("editor", "saving to '%s'...", path);
	if(!fits_container(this, path))
		return 0;
	DATAFILE_WRITER *df = datafile_create(path);
	if(!df)
	{
		dbg_msg("editor", "failed to open file '%s'...", path);
		return 0;
	}

	MAPITEM_VERSION version;
	version.version = 1;
	datafile_add_item(df, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	save_images(df, this);
	save_groups(df, this);
	save_envelopes(df, this);

	/* every refused add and every failed write surfaces here; the file on
	   disk is then the one from before */
	if(datafile_finish(df) != 0)
	{
		dbg_msg("editor", "failed to save '%s'", path);
		return 0;
	}
	dbg_msg("editor", "done");
	return 1;
}

/* ---- loading ---- */

/* The item at index when its payload holds at least min_size bytes. */
static void *item_at(DATAFILE_t *df, int index, int min_size)
{
	void *item = datafile_get_item(df, index, nullptr, nullptr);
	if(!item || datafile_get_itemsize(df, index) - 8 < min_size)
		return nullptr;
	return item;
}

/* index of the item of that type and id, -1 when there is none */
static int find_index(DATAFILE_t *df, int type, int id)
{
	int start, num;
	datafile_get_type(df, type, &start, &num);
	for(int i = start; i < start + num; i++)
	{
		int item_type, item_id;
		datafile_get_item(df, i, &item_type, &item_id);
		if(item_id == id)
			return i;
	}
	return -1;
}

/* The block when it inflates to exactly size bytes. */
static void *block_of_size(DATAFILE_t *df, int index, int64_t size)
{
	if(index < 0 || datafile_get_datasize(df, index) != size)
		return nullptr;
	return datafile_get_data(df, index);
}

static bool terminated(const char *text, int size)
{
	for(int i = 0; i < size; i++)
	{
		if(text[i] == 0)
			return true;
	}
	return false;
}

/* A name for "mapres/%s.png": no folders, nothing above the data. */
static bool plain_name(const char *name)
{
	if(!name[0] || str_comp(name, "..") == 0)
		return false;
	for(const char *p = name; *p; p++)
	{
		if(*p == '/' || *p == '\\')
			return false;
	}
	return true;
}

static void make_texture(EDITOR_IMAGE *img)
{
	img->tex_id = gfx_load_texture_raw(img->width, img->height, img->format, img->data, img->format, 0);
}

static bool load_external_image(EDITOR_IMAGE *img)
{
	if(!plain_name(img->name))
	{
		dbg_msg("editor", "external image '%s': not a plain name, left empty", img->name);
		return false;
	}
	char path[256];
	str_format(path, sizeof(path), "mapres/%s.png", img->name);
	IMAGE_INFO info;
	if(!gfx_load_png(&info, path))
		return false;
	img->width = info.width;
	img->height = info.height;
	img->format = info.format;
	img->data = info.data;
	if(!img->widen_to_rgba())
		return false;
	make_texture(img);
	return true;
}

static bool load_images(DATAFILE_t *df, MAP *map)
{
	int start, num;
	datafile_get_type(df, MAPITEMTYPE_IMAGE, &start, &num);
	for(int i = 0; i < num; i++)
	{
		MAPITEM_IMAGE *item = (MAPITEM_IMAGE *)item_at(df, start + i, sizeof(MAPITEM_IMAGE));
		if(!item)
		{
			dbg_msg("editor", "image %d: item too short", i);
			return false;
		}
		const char *name = (const char *)datafile_get_data(df, item->image_name);
		int name_size = datafile_get_datasize(df, item->image_name);
		if(!name || !terminated(name, name_size))
		{
			dbg_msg("editor", "image %d: name is missing or not terminated", i);
			return false;
		}

		EDITOR_IMAGE *img = new EDITOR_IMAGE;
		map->images.add(img);
		/* a longer name is cut to the field */
		str_copy(img->name, name, sizeof(img->name));
		datafile_unload_data(df, item->image_name);
		img->external = item->external ? 1 : 0;
		if(img->external)
		{
			if(!load_external_image(img))
				dbg_msg("editor", "external image '%s' could not be loaded, kept by name", img->name);
			continue;
		}

		if(item->width < 1 || item->height < 1 || item->width > MAP_MAX_IMAGE_DIMENSION || item->height > MAP_MAX_IMAGE_DIMENSION)
		{
			dbg_msg("editor", "image %d: size %dx%d out of range", i, item->width, item->height);
			return false;
		}
		int size = item->width * item->height * 4;
		void *pixels = block_of_size(df, item->image_data, size);
		if(!pixels)
		{
			dbg_msg("editor", "image %d: pixels do not match %dx%d", i, item->width, item->height);
			return false;
		}
		img->data = mem_alloc(size, 1);
		if(!img->data)
			return false;
		mem_copy(img->data, pixels, size);
		img->width = item->width;
		img->height = item->height;
		img->format = IMG_RGBA;
		datafile_unload_data(df, item->image_data);
		make_texture(img);
	}
	return true;
}

static int checked_image(int image, int num_images)
{
	return image >= 0 && image < num_images ? image : -1;
}

static LAYER *load_tile_layer(DATAFILE_t *df, MAP *map, LAYERGROUP *group, int index)
{
	MAPITEM_LAYER_TILEMAP *item = (MAPITEM_LAYER_TILEMAP *)item_at(df, index, sizeof(MAPITEM_LAYER_TILEMAP));
	if(!item || !LAYER_TILES::valid_size(item->width, item->height))
	{
		dbg_msg("editor", "tile layer: item too short or size out of range");
		return nullptr;
	}
	int count = item->width * item->height;
	TILE *data = (TILE *)block_of_size(df, item->data, (int64_t)count * (int64_t)sizeof(TILE));
	if(!data)
	{
		dbg_msg("editor", "tile layer: tiles do not match %dx%d", item->width, item->height);
		return nullptr;
	}

	LAYER_TILES *tiles;
	if(item->flags & TILESLAYERFLAG_GAME)
	{
		LAYER_GAME *game = new LAYER_GAME(item->width, item->height);
		map->make_game_layer(game);
		map->make_game_group(group);
		tiles = game;
	}
	else
		tiles = new LAYER_TILES(item->width, item->height);
	group->add_layer(tiles);
	tiles->image = checked_image(item->image, map->images.len());
	tiles->game = item->flags & TILESLAYERFLAG_GAME;
	mem_copy(tiles->tiles, data, count * (int)sizeof(TILE));
	datafile_unload_data(df, item->data);
	bool old_entities = tiles->game && item->version == TILEMAP_VERSION_OLD_ENTITIES;
	for(int i = 0; i < count; i++)
	{
		/* skip counts are the renderer's; the editor's tiles carry none */
		tiles->tiles[i].skip = 0;
		if(old_entities && tiles->tiles[i].index)
			tiles->tiles[i].index = (unsigned char)(tiles->tiles[i].index - OLD_ENTITY_SHIFT);
	}
	return tiles;
}

static LAYER *load_quad_layer(DATAFILE_t *df, MAP *map, LAYERGROUP *group, int index)
{
	MAPITEM_LAYER_QUADS *item = (MAPITEM_LAYER_QUADS *)item_at(df, index, sizeof(MAPITEM_LAYER_QUADS));
	if(!item || item->num_quads < 0 || item->num_quads > INT_MAX / (int)sizeof(QUAD))
	{
		dbg_msg("editor", "quad layer: item too short or quad count out of range");
		return nullptr;
	}
	int size = item->num_quads * (int)sizeof(QUAD);
	const QUAD *data = nullptr;
	if(item->num_quads > 0)
	{
		/* the block may be longer than the quads it is said to hold */
		if(item->data < 0 || datafile_get_datasize(df, item->data) < size ||
			!(data = (const QUAD *)datafile_get_data_swapped(df, item->data)))
		{
			dbg_msg("editor", "quad layer: quads do not match their count %d", item->num_quads);
			return nullptr;
		}
	}
	LAYER_QUADS *quads = new LAYER_QUADS;
	group->add_layer(quads);
	quads->image = checked_image(item->image, map->images.len());
	quads->quads.setsize(item->num_quads);
	if(size > 0)
		mem_copy(quads->quads.getptr(), data, size);
	if(item->num_quads > 0)
		datafile_unload_data(df, item->data);
	return quads;
}

static bool load_groups(DATAFILE_t *df, MAP *map)
{
	int start, num, layers_start, layers_num;
	datafile_get_type(df, MAPITEMTYPE_GROUP, &start, &num);
	datafile_get_type(df, MAPITEMTYPE_LAYER, &layers_start, &layers_num);
	for(int g = 0; g < num; g++)
	{
		MAPITEM_GROUP *item = (MAPITEM_GROUP *)item_at(df, start + g, sizeof(MAPITEM_GROUP_v1));
		if(!item)
		{
			dbg_msg("editor", "group %d: item too short", g);
			return false;
		}
		if(item->version != 1 && item->version != 2)
			continue;
		if(item->version >= 2 && !item_at(df, start + g, sizeof(MAPITEM_GROUP)))
		{
			dbg_msg("editor", "group %d: item too short for its version", g);
			return false;
		}

		LAYERGROUP *group = map->new_group();
		group->offset_x = item->offset_x;
		group->offset_y = item->offset_y;
		group->parallax_x = item->parallax_x;
		group->parallax_y = item->parallax_y;
		if(item->version >= 2)
		{
			group->use_clipping = item->use_clipping;
			group->clip_x = item->clip_x;
			group->clip_y = item->clip_y;
			group->clip_w = item->clip_w;
			group->clip_h = item->clip_h;
		}

		/* only the part of the group's range that exists: the rest is
		   skipped without walking it */
		int64_t first = item->start_layer;
		int64_t from = first < 0 ? 0 : first;
		int64_t to = first + (item->num_layers > 0 ? item->num_layers : 0);
		if(to > layers_num)
			to = layers_num;
		for(int64_t l = from; l < to; l++)
		{
			int index = layers_start + (int)l;
			MAPITEM_LAYER *head = (MAPITEM_LAYER *)item_at(df, index, sizeof(MAPITEM_LAYER));
			if(!head)
			{
				dbg_msg("editor", "group %d: layer item too short", g);
				return false;
			}
			LAYER *layer = nullptr;
			if(head->type == LAYERTYPE_TILES)
				layer = load_tile_layer(df, map, group, index);
			else if(head->type == LAYERTYPE_QUADS)
				layer = load_quad_layer(df, map, group, index);
			else
				continue;
			if(!layer)
				return false;
			layer->flags = head->flags;
		}
	}
	return true;
}

static bool load_envelopes(DATAFILE_t *df, MAP *map)
{
	const ENVPOINT *points = nullptr;
	int num_points = 0;
	int points_start, points_num;
	datafile_get_type(df, MAPITEMTYPE_ENVPOINTS, &points_start, &points_num);
	if(points_num > 0)
	{
		points = (const ENVPOINT *)datafile_get_item(df, points_start, nullptr, nullptr);
		num_points = (datafile_get_itemsize(df, points_start) - 8) / (int)sizeof(ENVPOINT);
	}

	int start, num;
	datafile_get_type(df, MAPITEMTYPE_ENVELOPE, &start, &num);
	for(int e = 0; e < num; e++)
	{
		/* the name field is written but never read */
		MAPITEM_ENVELOPE *item = (MAPITEM_ENVELOPE *)item_at(df, start + e, sizeof(MAPITEM_ENVELOPE) - 4);
		if(!item || item->channels < 1 || item->channels > 4 || item->start_point < 0 || item->num_points < 0 ||
			(int64_t)item->start_point + item->num_points > num_points)
		{
			dbg_msg("editor", "envelope %d: item too short, channels or points out of range", e);
			return false;
		}
		ENVELOPE *env = map->new_envelope(item->channels);
		env->points.setsize(item->num_points);
		if(item->num_points > 0)
			mem_copy(env->points.getptr(), &points[item->start_point], item->num_points * (int)sizeof(ENVPOINT));
	}
	return true;
}

int MAP::load(const char *path)
{
	if(!path || !path[0])
	{
		dbg_msg("editor", "no map name given");
		return 0;
	}
	DATAFILE_t *df = datafile_load(path);
	if(!df)
	{
		dbg_msg("editor", "failed to load map '%s'", path);
		return 0;
	}
	clean();

	bool ok;
	int version_index = find_index(df, MAPITEMTYPE_VERSION, 0);
	if(version_index < 0)
	{
		create_default();
		ok = editor_load_old(df, this);
	}
	else
	{
		MAPITEM_VERSION *version = (MAPITEM_VERSION *)item_at(df, version_index, sizeof(MAPITEM_VERSION));
		ok = version && version->version == 1;
		if(!ok)
			dbg_msg("editor", "'%s' is a map of another version", path);
		ok = ok && load_images(df, this) && load_groups(df, this) && load_envelopes(df, this);
	}
	datafile_unload(df);
	if(!ok)
	{
		dbg_msg("editor", "refusing map '%s'", path);
		clean();
	}
	return ok ? 1 : 0;
}

/* ---- the layout before map versions ---- */

static int old_entity_number(int type, const int *item, int size)
{
	switch(type)
	{
	case OLD_ENTITY_SPAWN: return ENTITY_SPAWN;
	case OLD_ENTITY_SPAWN_RED: return ENTITY_SPAWN_RED;
	case OLD_ENTITY_SPAWN_BLUE: return ENTITY_SPAWN_BLUE;
	case OLD_ENTITY_FLAGSTAND_RED: return ENTITY_FLAGSTAND_RED;
	case OLD_ENTITY_FLAGSTAND_BLUE: return ENTITY_FLAGSTAND_BLUE;
	case OLD_ENTITY_ITEM:
		if(size < 12)
			return 0;
		switch(item[2])
		{
		case 0x10002: return ENTITY_WEAPON_SHOTGUN;
		case 0x10003: return ENTITY_WEAPON_GRENADE;
		case 0x40001: return ENTITY_POWERUP_NINJA;
		case 0x30001: return ENTITY_ARMOR_1;
		case 0x20001: return ENTITY_HEALTH_1;
		}
	}
	return 0;
}

int editor_load_old(DATAFILE_t *df, MAP *map)
{
	if(map->groups.len() == 0 || !map->game_layer)
		return 0;
	LAYERGROUP *group = map->groups[0];
	LAYER_GAME *game = map->game_layer;
	int main_w = 0, main_h = 0;

	int start, num;
	datafile_get_type(df, OLD_ITEMTYPE_TILES, &start, &num);
	for(int i = 0; i < num; i++)
	{
		const int *item = (const int *)item_at(df, start + i, 8 * 4);
		if(!item || !LAYER_TILES::valid_size(item[1], item[2]))
		{
			dbg_msg("editor", "old tile layer %d: item too short or size out of range", i);
			return 0;
		}
		int w = item[1], h = item[2];
		const unsigned char *data = (const unsigned char *)block_of_size(df, item[6], (int64_t)w * h * 2);
		if(!data)
		{
			dbg_msg("editor", "old tile layer %d: tiles do not match %dx%d", i, w, h);
			return 0;
		}
		if(item[7])
		{
			/* the game layer goes to the end, below the main layer added next */
			for(int l = 0; l < group->layers.len() - 1; l++)
			{
				if(group->layers[l] == game)
					group->swap_layers(l, l + 1);
			}
			main_w = w;
			main_h = h;
		}
		LAYER_TILES *tiles = new LAYER_TILES(w, h);
		group->add_layer(tiles);
		tiles->image = item[0];
		for(int t = 0; t < w * h; t++)
		{
			tiles->tiles[t].index = data[t * 2];
			tiles->tiles[t].flags = data[t * 2 + 1];
		}
		datafile_unload_data(df, item[6]);
	}

	datafile_get_type(df, OLD_ITEMTYPE_IMAGE, &start, &num);
	for(int i = 0; i < num; i++)
	{
		const int *item = (const int *)item_at(df, start + i, 3 * 4);
		if(!item || item[0] < 1 || item[1] < 1 || item[0] > MAP_MAX_IMAGE_DIMENSION || item[1] > MAP_MAX_IMAGE_DIMENSION)
		{
			dbg_msg("editor", "old image %d: item too short or size out of range", i);
			return 0;
		}
		int size = item[0] * item[1] * 4;
		const void *pixels = block_of_size(df, item[2], size);
		if(!pixels)
		{
			dbg_msg("editor", "old image %d: pixels do not match %dx%d", i, item[0], item[1]);
			return 0;
		}
		EDITOR_IMAGE *img = new EDITOR_IMAGE;
		map->images.add(img);
		img->data = mem_alloc(size, 1);
		if(!img->data)
			return 0;
		mem_copy(img->data, pixels, size);
		img->width = item[0];
		img->height = item[1];
		img->format = IMG_RGBA;
		datafile_unload_data(df, item[2]);
		make_texture(img);
	}
	/* the layers came before the images they name */
	for(int l = 0; l < group->layers.len(); l++)
	{
		LAYER *layer = group->layers[l];
		if(layer != game && layer->type == LAYERTYPE_TILES)
			((LAYER_TILES *)layer)->image = checked_image(((LAYER_TILES *)layer)->image, map->images.len());
	}

	/* without a main layer the game layer keeps its default size */
	if(main_w > 0)
		game->resize(main_w, main_h);

	for(int type = OLD_ENTITY_SPAWN; type <= OLD_ENTITY_FLAGSTAND_BLUE; type++)
	{
		datafile_get_type(df, type, &start, &num);
		for(int i = 0; i < num; i++)
		{
			const int *item = (const int *)item_at(df, start + i, 2 * 4);
			if(!item)
				continue;
			int number = old_entity_number(type, item, datafile_get_itemsize(df, start + i) - 8);
			int x = item[0] / TILE_SIZE;
			int y = item[1] / TILE_SIZE;
			if(number && x >= 0 && x < game->width && y >= 0 && y < game->height)
				game->tiles[y * game->width + x].index = (unsigned char)(number + ENTITY_OFFSET);
		}
	}
	return 1;
}

/* ---- the editor's map ---- */

int EDITOR::save(const char *path)
{
	if(!map.save(path))
		return 0;
	if(remote.authed && remote.send && remote.authed())
		remote.send("sv_map_reload 1");
	return 1;
}

int EDITOR::load(const char *path)
{
	MAP loaded;
	if(!loaded.load(path))
	{
		dbg_msg("editor", "the map being edited is kept");
		return 0;
	}
	map.swap(loaded);
	reset_selection();
	return 1;
}

/* the objects move, nothing is copied */
template<class T>
static void move_entries(array<T *> &from, array<T *> &to)
{
	for(int i = 0; i < from.len(); i++)
		to.add(from[i]);
	from.clear();
}

int EDITOR::append(const char *path)
{
	MAP other;
	if(!other.load(path))
	{
		dbg_msg("editor", "nothing appended");
		return 0;
	}
	modify_add_amount = map.images.len();
	other.modify_image_index(modify_add);
	modify_add_amount = map.envelopes.len();
	other.modify_envelope_index(modify_add);

	move_entries(other.images, map.images);
	move_entries(other.envelopes, map.envelopes);
	for(int g = 0; g < other.groups.len(); g++)
	{
		if(other.groups[g] == other.game_group)
			delete other.groups[g];
		else
			map.groups.add(other.groups[g]);
	}
	other.groups.clear();
	other.game_group = nullptr;
	other.game_layer = nullptr;
	return 1;
}
