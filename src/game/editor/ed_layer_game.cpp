/*
 * Defines a tile layer flagged as game whose set_image ignores the request and stores -1.
 */
#include "ed_editor.h"

LAYER_GAME::LAYER_GAME(int w, int h) : LAYER_TILES(w, h)
{
	type_name = "Game";
	game = 1;
}

void LAYER_GAME::set_image(int value, int num_images)
{
	image = -1;
}
