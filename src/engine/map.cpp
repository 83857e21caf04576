/*
 * Owns the single current map and vets a map's records before it can become current. Opening loads
 * a container and runs the checks on images, envelopes, layers and groups in that order, because
 * later checks rely on what earlier ones established. Only a file that passes is handed out, and
 * map_set then makes it current and unloads the one before. The remaining functions forward to the
 * current container and give an empty answer when there is none.
 */
#include "map.h"

#include <base/system.h>
#include <game/mapitems.h>

static DATAFILE_t *map = 0;

// The item size counts 8 bytes beyond the record structs, so they come off before a size is
// compared with one. The result is negative for an item shorter than that.
static int payload_size(DATAFILE_t *df, int index)
{
	return datafile_get_itemsize(df, index) - 8;
}

static int block_size(DATAFILE_t *df, int index)
{
	return datafile_get_datasize(df, index);
}

static bool check_images(DATAFILE_t *df, int *num_images)
{
	int start, num;
	datafile_get_type(df, MAPITEMTYPE_IMAGE, &start, &num);
	*num_images = num;
	// The image count goes back to map_check, which passes it on to check_layers as the limit for
	// image indices.
	for(int i = 0; i < num; i++)
	{
		MAPITEM_IMAGE *img = (MAPITEM_IMAGE *)datafile_get_item(df, start + i, 0, 0);
		// The cast to int keeps the comparison signed; without it a negative payload size would
		// turn into a huge unsigned number and pass.
		if(payload_size(df, start + i) < (int)sizeof(MAPITEM_IMAGE))
		{
			dbg_msg("map", "image %d: item too short", i);
			return false;
		}
		const char *name = (const char *)datafile_get_data(df, img->image_name);
		int name_size = block_size(df, img->image_name);
		bool terminated = false;
		// The terminator has to lie inside the name's own block, so later string reads stop there.
		// A name block that cannot be read leaves terminated false and refuses the map.
		for(int k = 0; name && k < name_size && !terminated; k++)
			terminated = name[k] == 0;
		if(!terminated)
		{
			dbg_msg("map", "image %d: bad name", i);
			return false;
		}
		// An external image is accepted without looking at its size or pixel block.
		if(img->external)
			continue;
		// The dimensions are bounded before they are multiplied. The block must match exactly at
		// four bytes per pixel: a 64x32 image needs 8192 bytes.
		if(img->width <= 0 || img->height <= 0 || img->width > MAP_MAX_IMAGE_DIMENSION || img->height > MAP_MAX_IMAGE_DIMENSION ||
			block_size(df, img->image_data) != img->width * img->height * 4)
		{
			dbg_msg("map", "image %d: pixel data does not match %dx%d", i, img->width, img->height);
			return false;
		}
	}
	return true;
}

static bool check_envelopes(DATAFILE_t *df)
{
	int num_points = 0;
	int points_start, points_num;
	datafile_get_type(df, MAPITEMTYPE_ENVPOINTS, &points_start, &points_num);
	// Envelopes share one array of points, taken from the first item of this type. Without such an
	// item num_points stays 0, and only envelopes with no points can pass.
	if(points_num > 0)
	{
		int size = payload_size(df, points_start);
		if(size % (int)sizeof(ENVPOINT) != 0)
		{
			dbg_msg("map", "envelope points: bad item size %d", size);
			return false;
		}
		num_points = size / (int)sizeof(ENVPOINT);
	}

	int start, num;
	datafile_get_type(df, MAPITEMTYPE_ENVELOPE, &start, &num);
	for(int i = 0; i < num; i++)
	{
		MAPITEM_ENVELOPE *env = (MAPITEM_ENVELOPE *)datafile_get_item(df, start + i, 0, 0);
		// A record may be four bytes shorter than the struct. The sum is taken in 64 bits so that
		// two large values cannot wrap to a small one; with 10 points in the file, start 8 and
		// count 2 pass, start 8 and count 3 do not.
		if(payload_size(df, start + i) < (int)sizeof(MAPITEM_ENVELOPE) - 4 || env->start_point < 0 ||
			env->num_points < 0 || (int64_t)env->start_point + env->num_points > num_points)
		{
			dbg_msg("map", "envelope %d: points out of range", i);
			return false;
		}
	}
	return true;
}

// A bad image index does not refuse the map: it is rewritten to -1 in the loaded record itself, so
// later readers of the item see the corrected value.
static void check_image_index(int *image, int num_images, const char *what, int layer)
{
	if(*image < -1 || *image >= num_images)
	{
		dbg_msg("map", "%s layer %d: image %d out of range, drawn without image", what, layer, *image);
		*image = -1;
	}
}

static bool check_layers(DATAFILE_t *df, int num_images, int *num_game_layers)
{
	int start, num;
	datafile_get_type(df, MAPITEMTYPE_LAYER, &start, &num);
	*num_game_layers = 0;
	for(int i = 0; i < num; i++)
	{
		MAPITEM_LAYER *layer = (MAPITEM_LAYER *)datafile_get_item(df, start + i, 0, 0);
		int size = payload_size(df, start + i);
		// The common layer header must fit before its type is read; the size for the specific type
		// is tested in the branches below. Layers of other types pass with this check alone.
		if(size < (int)sizeof(MAPITEM_LAYER))
		{
			dbg_msg("map", "layer %d: item too short", i);
			return false;
		}
		if(layer->type == LAYERTYPE_TILES)
		{
			MAPITEM_LAYER_TILEMAP *tmap = (MAPITEM_LAYER_TILEMAP *)layer;
			// The size test comes first, as the fields after it lie beyond the common header. The
			// tile block must then be exactly width times height tiles.
			if(size < (int)sizeof(MAPITEM_LAYER_TILEMAP) || tmap->width <= 0 || tmap->height <= 0 ||
				tmap->width > MAP_MAX_DIMENSION || tmap->height > MAP_MAX_DIMENSION ||
				block_size(df, tmap->data) != tmap->width * tmap->height * (int)sizeof(TILE))
			{
				dbg_msg("map", "tile layer %d: tiles do not match its size", i);
				return false;
			}
			check_image_index(&tmap->image, num_images, "tile", i);
			if(tmap->flags & TILESLAYERFLAG_GAME)
			{
				/* collision points into these tiles: they must inflate now */
				if(!datafile_get_data(df, tmap->data))
				{
					dbg_msg("map", "game layer %d: tiles cannot be read", i);
					return false;
				}
				(*num_game_layers)++;
			}
		}
		else if(layer->type == LAYERTYPE_QUADS)
		{
			MAPITEM_LAYER_QUADS *qlayer = (MAPITEM_LAYER_QUADS *)layer;
			// A layer without quads needs no data block. Otherwise the block may be larger than
			// the quads need but not smaller, compared in 64 bits because num_quads has no upper
			// limit here.
			if(size < (int)sizeof(MAPITEM_LAYER_QUADS) || qlayer->num_quads < 0 ||
				(qlayer->num_quads > 0 && (int64_t)block_size(df, qlayer->data) < (int64_t)qlayer->num_quads * (int64_t)sizeof(QUAD)))
			{
				dbg_msg("map", "quad layer %d: quads do not match its data", i);
				return false;
			}
			check_image_index(&qlayer->image, num_images, "quad", i);
		}
	}
	return true;
}

/* Also counts the game layers the layer index will find: those inside a
   group. */
static bool check_groups(DATAFILE_t *df, int *num_game_layers)
{
	int start, num, layers_start, layers_num;
	datafile_get_type(df, MAPITEMTYPE_GROUP, &start, &num);
	datafile_get_type(df, MAPITEMTYPE_LAYER, &layers_start, &layers_num);
	*num_game_layers = 0;
	for(int i = 0; i < num; i++)
	{
		MAPITEM_GROUP *group = (MAPITEM_GROUP *)datafile_get_item(df, start + i, 0, 0);
		int size = payload_size(df, start + i);
		// The size test short-circuits the version test, so version is not read from an item too
		// short to hold it. Version 1 needs only the shorter struct, version 2 the full one.
		bool ok = size >= (int)sizeof(MAPITEM_GROUP_v1) && (group->version == 1 || group->version == 2);
		if(ok && group->version >= 2)
			ok = size >= (int)sizeof(MAPITEM_GROUP);
		// The range is checked in 64 bits against the number of layers: start 3 with 2 layers
		// needs at least 5 in the file.
		if(ok)
			ok = group->start_layer >= 0 && group->num_layers >= 0 &&
			     (int64_t)group->start_layer + group->num_layers <= layers_num;
		if(!ok)
		{
			dbg_msg("map", "group %d: bad version or layer range", i);
			return false;
		}
		for(int l = 0; l < group->num_layers; l++)
		{
			// start_layer counts from the first layer item, hence the added layers_start. The cast
			// to a tile layer relies on check_layers having already verified the item's size.
			MAPITEM_LAYER *layer = (MAPITEM_LAYER *)datafile_get_item(df, layers_start + group->start_layer + l, 0, 0);
			if(layer->type == LAYERTYPE_TILES && (((MAPITEM_LAYER_TILEMAP *)layer)->flags & TILESLAYERFLAG_GAME))
				(*num_game_layers)++;
		}
	}
	return true;
}

int map_check(DATAFILE_t *df)
{
	MAPITEM_VERSION *version = (MAPITEM_VERSION *)datafile_find_item(df, MAPITEMTYPE_VERSION, 0);
	int start, num;
	datafile_get_type(df, MAPITEMTYPE_VERSION, &start, &num);
	if(!version || payload_size(df, start) < (int)sizeof(MAPITEM_VERSION) || version->version != 1)
	{
		dbg_msg("map", "not a map of this version");
		return 0;
	}
	int num_images, num_game_layers, num_grouped_game_layers;
	// The order matters: check_layers needs num_images from check_images, and check_groups reads
	// layer fields whose sizes check_layers has verified. The first failure ends the checks.
	if(!check_images(df, &num_images) || !check_envelopes(df) || !check_layers(df, num_images, &num_game_layers) ||
		!check_groups(df, &num_grouped_game_layers))
		return 0;
	// A map whose only game layer belongs to no group counts 1 and 0 and is refused. A layer
	// listed by two groups counts twice, which is harmless as the counts are only compared with
	// zero.
	if(num_game_layers == 0 || num_grouped_game_layers == 0)
	{
		dbg_msg("map", "map has no game layer");
		return 0;
	}
	return 1;
}

// Leaves the current map alone. On success the caller owns the handle until it passes it to
// map_set or unloads it.
DATAFILE_t *map_open(const char *filename)
{
	DATAFILE_t *df = datafile_load(filename);
	if(!df)
		return 0;
	if(!map_check(df))
	{
		dbg_msg("map", "refusing map '%s'", filename);
		datafile_unload(df);
		return 0;
	}
	return df;
}

// Takes ownership of df. Pointers obtained from the previous map end with it.
void map_set(DATAFILE_t *df)
{
	// Setting the current map again must not unload it, or map would point to a freed container.
	if(map && map != df)
		datafile_unload(map);
	map = df;
}

void map_unload()
{
	datafile_unload(map);
	map = 0;
}

int map_is_loaded()
{
	return map ? 1 : 0;
}

// The new file is opened and checked before the old one is let go, so a failed load leaves the
// current map in place.
int map_load(const char *mapname)
{
	char path[512];
	str_format(path, sizeof(path), "maps/%s.map", mapname);
	DATAFILE_t *df = map_open(path);
	if(!df)
		return 0;
	map_set(df);
	return 1;
}

void *map_get_data(int index) { return map ? datafile_get_data(map, index) : 0; }
int map_get_data_size(int index) { return map ? datafile_get_datasize(map, index) : -1; }
void *map_get_data_swapped(int index) { return map ? datafile_get_data_swapped(map, index) : 0; }
void map_unload_data(int index)
{
	if(map)
		datafile_unload_data(map, index);
}
// type and id may be null when the caller does not need them; without a map, those given are set
// to 0.
void *map_get_item(int index, int *type, int *id)
{
	if(!map)
	{
		if(type)
			*type = 0;
		if(id)
			*id = 0;
		return 0;
	}
	return datafile_get_item(map, index, type, id);
}
// Without a map the range is empty, so a loop over num items simply does not run.
void map_get_type(int type, int *start, int *num)
{
	if(!map)
	{
		*start = 0;
		*num = 0;
		return;
	}
	datafile_get_type(map, type, start, num);
}
void *map_find_item(int type, int id) { return map ? datafile_find_item(map, type, id) : 0; }
int map_num_items() { return map ? datafile_num_items(map) : 0; }
