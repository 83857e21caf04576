/*
 * Fills one texture slot per map image, keeping the map's own image numbers. An image that cannot
 * be loaded leaves -1 in its slot, so the others do not shift and get still answers for it.
 */
#include "mapimages.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/map.h>
#include <game/mapitems.h>

#include <cstring>

MAPIMAGES::MAPIMAGES()
{
	for(int &t : textures)
		t = -1;
}

int MAPIMAGES::get(int index) const
{
	if(index < 0 || index >= count)
		return -1;
	return textures[index];
}

void MAPIMAGES::on_mapload()
{
	for(int &t : textures)
	{
		// The old map's textures are released before their slots are reused, or they would be
		// lost.
		if(t != -1)
			gfx_unload_texture(t);
		t = -1;
	}
	count = 0;

	int start, num;
	map_get_type(MAPITEMTYPE_IMAGE, &start, &num);
	if(num > MAX_TEXTURES)
	{
		dbg_msg("mapimages", "the map has %d images, only the first %d are loaded", num, (int)MAX_TEXTURES);
		num = MAX_TEXTURES;
	}
	for(int i = 0; i < num; i++)
	{
		const MAPITEM_IMAGE *img = (const MAPITEM_IMAGE *)map_get_item(start + i, 0, 0);
		if(!img)
			continue;
		if(img->external)
		{
			const char *name = (const char *)map_get_data(img->image_name);
			int size = map_get_data_size(img->image_name);
			// The name must contain its terminating zero within the data's size, or the string
			// functions would read past its end.
			if(!name || size <= 0 || !memchr(name, 0, size))
				dbg_msg("mapimages", "image %d: its name is not text", i);
			else
				textures[i] = load_external(i, name);
		}
		else
			textures[i] = load_embedded(i, img->width, img->height, img->image_data);
	}
	count = num;
}

int MAPIMAGES::load_external(int index, const char *name)
{
	/* a name from the map picks a file under mapres/, nothing elsewhere */
	if(str_find(name, "/") || str_find(name, "\\") || str_find(name, ".."))
	{
		dbg_msg("mapimages", "image %d: refusing the name '%s'", index, name);
		return -1;
	}
	char path[256];
	str_format(path, sizeof(path), "mapres/%s.png", name);
	return gfx_load_texture(path, -1, 0);
}

int MAPIMAGES::load_embedded(int index, int width, int height, int data)
{
	// The stored size must match exactly, since the texture loader is given only the dimensions:
	// 64x32 in RGBA needs 8192 bytes.
	long long want = image_data_size(width, height, IMG_RGBA);
	void *pixels = want > 0 && map_get_data_size(data) == want ? map_get_data(data) : nullptr;
	if(!pixels)
	{
		dbg_msg("mapimages", "image %d: its pixels do not make %dx%d", index, width, height);
		return -1;
	}
	int tex = gfx_load_texture_raw(width, height, IMG_RGBA, pixels, IMG_RGBA, 0);
	// The pixels are no longer needed once the texture has been made.
	map_unload_data(data);
	return tex;
}
