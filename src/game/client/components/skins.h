/* The skins: every "skins/<name>.png" of the working, save and data directories,
 * loaded once at start-up, each as it is and as a recolourable grey copy
 * whose body shades centre on 192, so a player's colour multiplies in.
 *
 * Body: the 96 x 96 pixels at the top left of the image; a pixel is part of
 * it when its alpha is above 128 (every pixel of an image without alpha).
 * Player colours are packed as hue << 16 | saturation << 8 | lightness, each
 * 0 to 255, the lightness mapped to 0.5 to 1.
 */
#ifndef GAME_CLIENT_COMPONENTS_SKINS_H
#define GAME_CLIENT_COMPONENTS_SKINS_H

#include <engine/client/image.h>
#include <game/client/component.h>
#include <game/vmath.h>

class SKINS : public COMPONENT
{
public:
	enum
	{
		MAX_SKINS = 256,
		BODY_SIZE = 96,
		/* the body's dominant grey becomes this */
		BODY_GREY_TARGET = 192,
	};

	struct SKIN
	{
		int org_texture;
		int color_texture;
		char name[32];
		vec3 blood_color;
	};

	/* lists the skins folders and loads what is there */
	void init();
	int num() const { return num_skins; }
	/* index modulo num; the built-in placeholder while none is loaded */
	const SKIN *get(int index) const;
	/* the first skin of exactly that name, -1 when none */
	int find(const char *name) const;
	static vec4 get_color(int value);

	/* Turns a skin image into its recolourable form in place and returns
	   the blood colour of its body. */
	static vec3 recolor(IMAGE_INFO *img);

private:
	static void skinscan(const char *name, int is_dir, void *user);
	void load(const char *name);

	SKIN skins[MAX_SKINS];
	int num_skins = 0;
	SKIN placeholder = {-1, -1, "default", vec3(1, 1, 1)};
};

#endif
