/*
 * Finds the groups and layers of the loaded map and remembers the game layer with its group.
 * layers_init fills the file's statics and has to run again after a map change, because the
 * getters answer from them; before its first run the counts are 0 and lookups give null.
 */
#include "layers.h"

#include <engine/map.h>

static int groups_start = 0;
static int groups_num = 0;
static int layers_start = 0;
static int layers_num = 0;
static MAPITEM_LAYER_TILEMAP *game_layer = 0;
static MAPITEM_GROUP *game_group = 0;

int layers_init()
{
	map_get_type(MAPITEMTYPE_GROUP, &groups_start, &groups_num);
	map_get_type(MAPITEMTYPE_LAYER, &layers_start, &layers_num);
	// Cleared first, so a map without a game layer does not keep the previous map's pointers.
	game_layer = 0;
	game_group = 0;

	for(int g = 0; g < layers_num_groups(); g++)
	{
		MAPITEM_GROUP *group = layers_get_group(g);
		for(int l = 0; group && l < group->num_layers; l++)
		{
			// start_layer counts from the map's first layer; an index past the last one yields
			// null and is skipped.
			MAPITEM_LAYER *layer = layers_get_layer(group->start_layer + l);
			if(!layer || layer->type != LAYERTYPE_TILES)
				continue;
			MAPITEM_LAYER_TILEMAP *tilemap = (MAPITEM_LAYER_TILEMAP *)layer;
			if(tilemap->flags & TILESLAYERFLAG_GAME)
			{
				game_layer = tilemap;
				game_group = group;
			}
		}
	}
	return game_layer ? 1 : 0;
}

int layers_num_groups()
{
	return groups_num;
}

int layers_num_layers()
{
	return layers_num;
}

MAPITEM_GROUP *layers_get_group(int index)
{
	if(index < 0 || index >= groups_num)
		return 0;
	return (MAPITEM_GROUP *)map_get_item(groups_start + index, 0, 0);
}

MAPITEM_LAYER *layers_get_layer(int index)
{
	if(index < 0 || index >= layers_num)
		return 0;
	return (MAPITEM_LAYER *)map_get_item(layers_start + index, 0, 0);
}

MAPITEM_LAYER_TILEMAP *layers_game_layer()
{
	return game_layer;
}

MAPITEM_GROUP *layers_game_group()
{
	return game_group;
}
