/* The current map's images as textures: external ones from
 * "mapres/<name>.png", embedded ones from their RGBA pixels. Replaced on
 * every map load; kept while disconnected. */
#ifndef GAME_CLIENT_COMPONENTS_MAPIMAGES_H
#define GAME_CLIENT_COMPONENTS_MAPIMAGES_H

#include <game/client/component.h>

class MAPIMAGES : public COMPONENT
{
public:
	enum
	{
		MAX_TEXTURES = 64,
	};

	MAPIMAGES();
	void on_mapload() override;
	/* the texture of an image index; -1 (no texture) for one the map lacks */
	int get(int index) const;
	int num() const { return count; }

private:
	int load_external(int index, const char *name);
	int load_embedded(int index, int width, int height, int data);

	int textures[MAX_TEXTURES];
	int count = 0;
};

#endif
