/* imagegen: draws every image file the client reads into the data folder.
 *
 *   imagegen <data dir>
 *
 * The content images get the size of their sprite grid (from the content
 * tables) times a cell size; a size that would not split into whole square
 * cells is refused, so the sprites always land on the pixels drawn for them. */
#include "art.h"

#include <game/content.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
struct OUTPUT
{
	const char *file;
	int width, height;
	void (*draw)(CANVAS &);
};

struct CONTENT_IMAGE
{
	int image;
	int cell; // pixels per grid cell, for images cut into sprites
	int width, height; // for images without a sprite grid
	void (*draw)(CANVAS &);
};
} // namespace

static const CONTENT_IMAGE content_images[] = {
	{IMAGE_GAME, 64, 0, 0, image_game},
	{IMAGE_PARTICLES, 64, 0, 0, image_particles},
	{IMAGE_CURSOR, 0, 64, 64, image_gui_cursor},
	{IMAGE_BANNER, 0, 1024, 256, image_gui_logo},
	{IMAGE_EMOTICONS, 128, 0, 0, image_emoticons},
	{IMAGE_BROWSEICONS, 64, 0, 0, image_browse_icons},
	{IMAGE_CONSOLE_BG, 0, 256, 256, image_console},
	{IMAGE_CONSOLE_BAR, 0, 64, 64, image_console_bar},
};
static_assert(sizeof(content_images) / sizeof(content_images[0]) == NUM_IMAGES - 1, "every content image has a drawing");

static const OUTPUT other_images[] = {
	{"blob.png", 256, 256, image_blob},
	{"debug_font.png", 512, 512, image_debug_font},
	{"skins/default.png", 256, 128, image_skin_default},
	{"skins/x_ninja.png", 256, 128, image_skin_ninja},
	{"editor/checker.png", 64, 64, image_editor_checker},
	{"editor/background.png", 256, 256, image_editor_background},
	{"editor/cursor.png", 32, 32, image_editor_cursor},
	{"editor/entities.png", 1024, 1024, image_editor_entities},
	{"mapres/grass_main.png", 1024, 1024, image_grass_main},
	{"mapres/sky.png", 256, 256, image_sky},
};

static const SPRITESET *spriteset_of(const IMAGESPEC *image)
{
	for(int i = 0; i < data->num_spritesets; i++)
		if(data->spritesets[i].image == image)
			return &data->spritesets[i];
	return nullptr;
}

static bool write(const std::string &dir, const OUTPUT &out)
{
	std::string path = dir + "/" + out.file;
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
	CANVAS canvas(out.width, out.height);
	out.draw(canvas);
	return canvas.write_png(path);
}

int main(int argc, char **argv)
{
	if(argc != 2)
	{
		std::fprintf(stderr, "usage: imagegen <data dir>\n");
		return 2;
	}
	const std::string dir = argv[1];
	bool ok = true;
	for(const CONTENT_IMAGE &image : content_images)
	{
		const IMAGESPEC *row = &data->images[image.image];
		OUTPUT out{row->filename, image.width, image.height, image.draw};
		if(image.cell)
		{
			const SPRITESET *set = spriteset_of(row);
			if(!set)
			{
				std::fprintf(stderr, "imagegen: '%s' has a cell size but no sprite set\n", row->filename);
				return 1;
			}
			out.width = set->gridx * image.cell;
			out.height = set->gridy * image.cell;
		}
		ok = write(dir, out) && ok;
	}
	for(const OUTPUT &out : other_images)
		ok = write(dir, out) && ok;
	return ok ? 0 : 1;
}
