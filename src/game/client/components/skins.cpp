/*
 * Loads the PNG skins once and hands them out by index or by name. init lists the folder, skinscan
 * filters the entries, and load uploads each image twice, with recolor greying the shared pixel
 * buffer in between. Indexes follow the listing order.
 */
#include "skins.h"

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/engine.h>
#include <game/client/render.h>

void SKINS::init()
{
	num_skins = 0;
	engine_listdir(LISTDIRTYPE_ALL, "skins", skinscan, this);
	/* no skins folder: the missing-image texture shows the gap */
	placeholder.org_texture = gfx_invalid_texture();
	placeholder.color_texture = gfx_invalid_texture();
}

void SKINS::skinscan(const char *name, int is_dir, void *user)
{
	SKINS *self = (SKINS *)user;
	int len = str_length(name);
	// The suffix test is case-sensitive, and the length test keeps name + len - 4 inside the
	// string. Once the table is full, further files are passed over without a message.
	if(is_dir || len < 4 || str_comp(name + len - 4, ".png") != 0 || self->num_skins >= MAX_SKINS)
		return;
	self->load(name);
}

void SKINS::load(const char *filename)
{
	char path[512];
	str_format(path, sizeof(path), "skins/%s", filename);
	IMAGE_INFO info;
	if(!gfx_load_png(&info, path))
	{
		dbg_msg("game", "failed to load skin from %s", filename);
		return;
	}
	if(info.format != IMG_RGB && info.format != IMG_RGBA)
	{
		dbg_msg("game", "failed to load skin from %s: not an RGB or RGBA image", filename);
		mem_free(info.data);
		return;
	}

	// num_skins goes up only at the end, so a file rejected above leaves no gap in the table.
	SKIN *skin = &skins[num_skins];
	// The original must be uploaded before recolor, which overwrites info.data in place.
	skin->org_texture = gfx_load_texture_raw(info.width, info.height, info.format, info.data, info.format, 0);
	skin->blood_color = recolor(&info);
	skin->color_texture = gfx_load_texture_raw(info.width, info.height, info.format, info.data, info.format, 0);
	mem_free(info.data);

	/* the file name without ".png", cut to the field */
	int keep = str_length(filename) - 4 + 1;
	str_copy(skin->name, filename, keep < (int)sizeof(skin->name) ? keep : (int)sizeof(skin->name));
	dbg_msg("game", "load skin %s", skin->name);
	num_skins++;
}

vec3 SKINS::recolor(IMAGE_INFO *img)
{
	unsigned char *d = (unsigned char *)img->data;
	int bpp = img->format == IMG_RGB ? 3 : 4;
	int pitch = img->width * bpp;
	/* a small image has a small body; an RGB one is opaque throughout */
	int body_w = img->width < BODY_SIZE ? img->width : BODY_SIZE;
	int body_h = img->height < BODY_SIZE ? img->height : BODY_SIZE;
	auto in_body = [&](const unsigned char *p) { return bpp == 3 || p[3] > 128; };

	long long sum[3] = {0, 0, 0};
	for(int y = 0; y < body_h; y++)
		for(int x = 0; x < body_w; x++)
		{
			const unsigned char *p = &d[y * pitch + x * bpp];
			if(in_body(p))
				for(int c = 0; c < 3; c++)
					sum[c] += p[c];
		}
	/* a body with nothing opaque, or only black, bleeds white */
	vec3 blood(1, 1, 1);
	// Taken while the pixels still have their colours; the zero test also keeps normalize away
	// from a zero vector.
	if(sum[0] + sum[1] + sum[2] > 0)
		blood = normalize(vec3((float)sum[0], (float)sum[1], (float)sum[2]));

	for(int i = 0; i < img->width * img->height; i++)
	{
		unsigned char *p = &d[i * bpp];
		int grey = (p[0] + p[1] + p[2]) / 3;
		p[0] = p[1] = p[2] = (unsigned char)grey;
	}

	int freq[256] = {0};
	for(int y = 0; y < body_h; y++)
		for(int x = 0; x < body_w; x++)
		{
			const unsigned char *p = &d[y * pitch + x * bpp];
			if(in_body(p))
				freq[p[0]]++;
		}
	// The strict comparison lets the darkest of equally frequent greys win.
	int dominant = 0;
	for(int v = 1; v < 256; v++)
		if(freq[v] > freq[dominant])
			dominant = v;

	const int target = BODY_GREY_TARGET;
	for(int y = 0; y < body_h; y++)
		for(int x = 0; x < body_w; x++)
		{
			unsigned char *p = &d[y * pitch + x * bpp];
			int v = p[0];
			// Stretches both sides of the dominant grey so that it lands on the target. With
			// dominant 128, 64 becomes 96, 128 becomes 192 and 200 becomes 227. A dominant of 0 or
			// 255 never reaches a division by zero.
			if(v <= dominant)
				v = dominant == 0 ? 0 : (int)(v / (float)dominant * target);
			else
				v = (int)((v - dominant) / (float)(255 - dominant) * (255 - target) + target);
			p[0] = p[1] = p[2] = (unsigned char)v;
		}
	return blood;
}

const SKINS::SKIN *SKINS::get(int index) const
{
	if(num_skins == 0)
		return &placeholder;
	// The remainder of a negative index is negative in C++: with 5 skins, -1 stays -1 and becomes
	// 4. A failed find passed straight in would therefore pick the last skin.
	int i = index % num_skins;
	if(i < 0)
		i += num_skins;
	return &skins[i];
}

int SKINS::find(const char *name) const
{
	for(int i = 0; i < num_skins; i++)
		if(str_comp(skins[i].name, name) == 0)
			return i;
	return -1;
}

vec4 SKINS::get_color(int value)
{
	/* each part 0 to 255, whatever a peer packed into the int */
	float h = ((value >> 16) & 255) / 255.0f;
	float s = ((value >> 8) & 255) / 255.0f;
	// Lightness 0 gives 0.5 and 255 gives 1, so no packed colour comes out darker than half
	// lightness.
	float l = 0.5f + (value & 255) / 255.0f * 0.5f;
	vec3 rgb = hsl_to_rgb(vec3(h, s, l));
	return vec4(rgb.r, rgb.g, rgb.b, 1);
}
