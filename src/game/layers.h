/* Where the current map's groups and layers are, and which tile layer is
 * the game layer (the last one flagged so, walking the groups in order). */
#ifndef GAME_LAYERS_H
#define GAME_LAYERS_H

#include <game/mapitems.h>

/* 1 when the map has a game layer */
int layers_init();
int layers_num_groups();
int layers_num_layers();
/* null for an index out of range */
MAPITEM_GROUP *layers_get_group(int index);
MAPITEM_LAYER *layers_get_layer(int index);
MAPITEM_LAYER_TILEMAP *layers_game_layer();
MAPITEM_GROUP *layers_game_group();

#endif
