/* Skins: the skin images by name and index, and the packed player
 * colours as RGBA. Its slot stands ready; loading the skin images is not
 * built yet, so the table stays empty and every lookup falls back to a
 * skin without textures. */
#ifndef GAME_CLIENT_COMPONENTS_SKINS_H
#define GAME_CLIENT_COMPONENTS_SKINS_H

#include <game/client/component.h>
#include <game/vmath.h>

class SKINS : public COMPONENT
{
public:
	struct SKIN
	{
		int org_texture;
		int color_texture;
		char name[32];
		vec3 blood_color;
	};

	enum
	{
		MAX_SKINS = 256,
	};

	void init() {}
	int num() const { return num_skins; }
	/* the skin at index modulo num(); a skin without textures when none */
	const SKIN *get(int index) const;
	/* the first skin of that name, or -1 */
	int find(const char *name) const;
	/* packed hue (bits 16 up), saturation (8-15), lightness (0-7) as RGBA;
	   the lightness maps to 0.5..1 */
	static vec4 get_color(int value);

private:
	SKIN skins[MAX_SKINS];
	int num_skins = 0;
};

#endif
