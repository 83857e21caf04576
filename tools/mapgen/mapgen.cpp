/* Turns the ASCII maps in maps/ into map files, through the project's own
 * container writer and map item records.
 *
 * Legend (one character per game-layer tile):
 *   .  air                #  dirt (solid)          n  stone (solid, no hook)
 *   x  spikes (death)     S  spawn                 R B  red / blue spawn
 *   r b  red / blue flag stand                     H  health   A  armor
 *   G  shotgun   L  grenade launcher   I  rifle    N  ninja
 *   s  race start   f  race finish   1 2 3  race checkpoints
 *   >  speed-up right   <  speed-up left   =  speed-up both ways   ^  jumper
 *   T  teleporter   t  its destination
 *
 * Every map gets a sky backdrop, distant hills, the visible tiles drawn
 * from "grass_main" and, for race tiles, translucent marker quads.
 */
#include <base/system.h>
#include <engine/datafile.h>
#include <game/mapitems.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

enum
{
	/* grass_main cells */
	ART_EMPTY = 0,
	ART_DIRT = 1,
	ART_GRASS = 2,
	// The 'x' tile is drawn with cell 4, which image_mapres.cpp paints as lava.
	ART_STONE = 3,
	ART_SPIKES = 4,

	/* race numbers: teleporter 17 with its destination, checkpoints 18 to 20 */
	RACE_TELEPORT_NUMBER = 17,
	// game_index() packs a race number n into n * 2 + 1 or n * 2 + 2, so numbers must stay
	// distinct and the result must fit the unsigned char that game_tiles() casts it to.
	RACE_FIRST_CHECKPOINT = 18,

	TILE_SIZE = 32,
	// Scale of the fixed-point numbers in quads: 1024 units to a pixel in positions, and 1024 for
	// one full texture width or height in texcoords.
	FIXED = 1024,
};

struct ART
{
	int width = 0;
	int height = 0;
	std::vector<std::string> rows;
	// Everything outside the map reads as dirt, so callers may look one tile past an edge without
	// a bounds check. The rows must all be `width` long, which read_art() enforces.
	char at(int x, int y) const
	{
		if(x < 0 || y < 0 || x >= width || y >= height)
			return '#';
		return rows[y][x];
	}
};

int entity(int e)
{
	return ENTITY_OFFSET + e;
}

/* the game-layer index of a legend character, -1 when unknown */
int game_index(char c)
{
	switch(c)
	{
	case '.': return TILE_AIR;
	case '#': return TILE_SOLID;
	case 'x': return TILE_DEATH;
	case 'n': return TILE_NOHOOK;
	case 'S': return entity(ENTITY_SPAWN);
	case 'R': return entity(ENTITY_SPAWN_RED);
	case 'B': return entity(ENTITY_SPAWN_BLUE);
	case 'r': return entity(ENTITY_FLAGSTAND_RED);
	case 'b': return entity(ENTITY_FLAGSTAND_BLUE);
	case 'A': return entity(ENTITY_ARMOR_1);
	case 'H': return entity(ENTITY_HEALTH_1);
	case 'G': return entity(ENTITY_WEAPON_SHOTGUN);
	case 'L': return entity(ENTITY_WEAPON_GRENADE);
	case 'N': return entity(ENTITY_POWERUP_NINJA);
	case 'I': return entity(ENTITY_WEAPON_RIFLE);
	case '<': return TILE_SPEEDUP_LEFT;
	case '>': return TILE_SPEEDUP_RIGHT;
	case '=': return TILE_SPEEDUP_BOTH;
	case '^': return TILE_JUMPER;
	case 's': return TILE_BEGIN;
	case 'f': return TILE_END;
	// With number 17 the destination becomes 35 and the teleporter itself 36.
	case 't': return RACE_TELEPORT_NUMBER * 2 + 1;
	case 'T': return RACE_TELEPORT_NUMBER * 2 + 2;
	// '1' gives 18 * 2 + 1 = 37, '2' gives 39 and '3' gives 41.
	case '1': case '2': case '3': return (RACE_FIRST_CHECKPOINT + (c - '1')) * 2 + 1;
	default: return -1;
	}
}

bool is_solid(char c)
{
	return c == '#' || c == 'n';
}

// Loads the rows and checks everything the later steps take for granted: equal row lengths, known
// characters and a solid border. On failure it logs the reason, and `art` may be left partly
// filled.
bool read_art(const char *path, ART *art)
{
	std::ifstream in(path);
	if(!in)
	{
		dbg_msg("mapgen", "cannot read '%s'", path);
		return false;
	}
	std::string line;
	while(std::getline(in, line))
		if(!line.empty())
			art->rows.push_back(line);
	art->height = (int)art->rows.size();
	// An empty file has no rows[0], hence the test on the height first.
	art->width = art->height ? (int)art->rows[0].size() : 0;
	// With a solid border all round, 3 by 3 is the smallest map that has an inside.
	if(art->width < 3 || art->height < 3)
	{
		dbg_msg("mapgen", "'%s': too small", path);
		return false;
	}
	for(int y = 0; y < art->height; y++)
	{
		if((int)art->rows[y].size() != art->width)
		{
			dbg_msg("mapgen", "'%s' line %d: %d characters, the first has %d", path, y + 1, (int)art->rows[y].size(), art->width);
			return false;
		}
		for(int x = 0; x < art->width; x++)
		{
			char c = art->rows[y][x];
			// Refusing unknown characters here keeps the -1 of game_index() out of game_tiles(),
			// where the cast would turn it into 255.
			if(game_index(c) < 0)
			{
				dbg_msg("mapgen", "'%s' line %d column %d: unknown tile '%c'", path, y + 1, x + 1, c);
				return false;
			}
			bool edge = x == 0 || y == 0 || x == art->width - 1 || y == art->height - 1;
			if(edge && !is_solid(c))
			{
				dbg_msg("mapgen", "'%s' line %d column %d: the border must be solid", path, y + 1, x + 1);
				return false;
			}
		}
	}
	return true;
}

// Row by row from the top left, the order in which add_tiles() stores the map.
std::vector<TILE> game_tiles(const ART &art)
{
	std::vector<TILE> tiles;
	for(int y = 0; y < art.height; y++)
		for(int x = 0; x < art.width; x++)
			tiles.push_back(TILE{(unsigned char)game_index(art.at(x, y)), 0, 0, 0});
	return tiles;
}

// Only dirt, stone and spikes get a picture; every other character stays empty here and appears in
// the game layer alone.
std::vector<TILE> visible_tiles(const ART &art)
{
	std::vector<TILE> tiles;
	for(int y = 0; y < art.height; y++)
		for(int x = 0; x < art.width; x++)
		{
			TILE t = {ART_EMPTY, 0, 0, 0};
			char c = art.at(x, y);
			if(c == '#')
			{
				// Dirt gets grass when the tile above is not solid, so spikes above it still give
				// grass. The top row looks at y = -1, reads '#', and stays plain dirt.
				t.index = is_solid(art.at(x, y - 1)) ? ART_DIRT : ART_GRASS;
				t.flags = t.index == ART_DIRT ? TILEFLAG_OPAQUE : 0;
			}
			else if(c == 'n')
			{
				t.index = ART_STONE;
				t.flags = TILEFLAG_OPAQUE;
			}
			else if(c == 'x')
				t.index = ART_SPIKES;
			tiles.push_back(t);
		}
	return tiles;
}

/* rolling hills in the lower part of a layer as large as the map */
std::vector<TILE> hill_tiles(const ART &art)
{
	std::vector<TILE> tiles(art.width * art.height, TILE{ART_EMPTY, 0, 0, 0});
	for(int x = 0; x < art.width; x++)
	{
		// The wave lies between -5.5 and 5.5, so adding 5.5 keeps the truncated value from 0 to
		// 11. At x = 0 it is about 2.89, which gives 8 and, on a map 30 tiles high, top = 30 - 6 -
		// 8 = 16.
		float wave = sinf(x * 0.21f) * 2.5f + sinf(x * 0.07f + 1.3f) * 3.0f;
		int top = art.height - 6 - (int)(wave + 5.5f);
		// On low maps top could go negative and the loop below would write before the start of the
		// vector.
		if(top < 1)
			top = 1;
		for(int y = top; y < art.height; y++)
			tiles[y * art.width + x].index = y == top ? ART_GRASS : ART_DIRT;
	}
	return tiles;
}

// Takes corners in pixels. Points run top left, top right, bottom left, bottom right, then the
// centre; colours and texcoords follow the same corner order, so the image covers the quad exactly
// once.
QUAD make_quad(int x0, int y0, int x1, int y1, COLOR top, COLOR bottom)
{
	QUAD q = {};
	q.points[0] = POINT{x0 * FIXED, y0 * FIXED};
	q.points[1] = POINT{x1 * FIXED, y0 * FIXED};
	q.points[2] = POINT{x0 * FIXED, y1 * FIXED};
	q.points[3] = POINT{x1 * FIXED, y1 * FIXED};
	q.points[4] = POINT{(x0 + x1) / 2 * FIXED, (y0 + y1) / 2 * FIXED};
	q.colors[0] = top;
	q.colors[1] = top;
	q.colors[2] = bottom;
	q.colors[3] = bottom;
	q.texcoords[0] = POINT{0, 0};
	q.texcoords[1] = POINT{FIXED, 0};
	q.texcoords[2] = POINT{0, FIXED};
	q.texcoords[3] = POINT{FIXED, FIXED};
	// -1 means no envelope moves or tints the quad.
	q.pos_env = -1;
	q.color_env = -1;
	return q;
}

// Leaves *color unset when it returns false, so the caller must test the result first.
bool race_marker_color(char c, COLOR *color)
{
	switch(c)
	{
	case 's': *color = COLOR{40, 255, 80, 110}; return true;
	case 'f': *color = COLOR{255, 60, 60, 130}; return true;
	case '1': case '2': case '3': *color = COLOR{255, 240, 60, 90}; return true;
	case '<': case '>': case '=': *color = COLOR{255, 150, 20, 110}; return true;
	case '^': *color = COLOR{40, 170, 255, 120}; return true;
	case 'T': *color = COLOR{190, 40, 255, 140}; return true;
	case 't': *color = COLOR{190, 40, 255, 70}; return true;
	default: return false;
	}
}

std::vector<QUAD> race_markers(const ART &art)
{
	std::vector<QUAD> quads;
	for(int y = 0; y < art.height; y++)
		for(int x = 0; x < art.width; x++)
		{
			COLOR color;
			if(!race_marker_color(art.at(x, y), &color))
				continue;
			/* one quad per horizontal run of the same tile */
			int end = x;
			// Ends at the map's edge too, since at() answers '#' there and no marker uses that
			// character. A run from x = 5 to 7 becomes one quad from pixel 160 to 256.
			while(art.at(end + 1, y) == art.at(x, y))
				end++;
			quads.push_back(make_quad(x * TILE_SIZE, y * TILE_SIZE, (end + 1) * TILE_SIZE, (y + 1) * TILE_SIZE, color, color));
			// Together with the loop's own x++ this resumes just after the run, so no tile is
			// covered twice.
			x = end;
		}
	return quads;
}

// The counters serve both as item ids and as the indices other items refer to, so each add must
// raise its counter exactly once.
struct MAP_WRITER
{
	DATAFILE_WRITER *df;
	int num_layers = 0;
	int num_groups = 0;
	int num_images = 0;

	/* external images: the pixels come from mapres/<name>.png */
	int add_image(const char *name, int width, int height)
	{
		// The + 1 stores the terminating zero along with the name.
		int name_data = datafile_add_data(df, str_length(name) + 1, name);
		MAPITEM_IMAGE img = {1, width, height, 1, name_data, -1};
		datafile_add_item(df, MAPITEMTYPE_IMAGE, num_images, sizeof(img), &img);
		return num_images++;
	}

	// Covers the layers added since first_layer, so note num_layers, add the layers, and only then
	// call this.
	void add_group(int parallax, int first_layer)
	{
		MAPITEM_GROUP g = {};
		g.version = MAPITEM_GROUP::CURRENT_VERSION;
		g.parallax_x = parallax;
		g.parallax_y = parallax;
		g.start_layer = first_layer;
		g.num_layers = num_layers - first_layer;
		datafile_add_item(df, MAPITEMTYPE_GROUP, num_groups++, sizeof(g), &g);
	}

	// `tiles` must hold width * height entries, because the item records the size of `art` and not
	// the length of the vector.
	void add_tiles(const ART &art, const std::vector<TILE> &tiles, int image, int flags, COLOR color)
	{
		MAPITEM_LAYER_TILEMAP t = {};
		t.layer = MAPITEM_LAYER{1, LAYERTYPE_TILES, 0};
		t.version = 2;
		t.width = art.width;
		t.height = art.height;
		t.flags = flags;
		t.color = color;
		t.color_env = -1;
		t.image = image;
		t.data = datafile_add_data(df, (int)(tiles.size() * sizeof(TILE)), tiles.data());
		datafile_add_item(df, MAPITEMTYPE_LAYER, num_layers++, sizeof(t), &t);
	}

	void add_quads(const std::vector<QUAD> &quads, int image)
	{
		MAPITEM_LAYER_QUADS q = {};
		q.layer = MAPITEM_LAYER{1, LAYERTYPE_QUADS, 0};
		q.version = 1;
		q.num_quads = (int)quads.size();
		q.data = datafile_add_data_swapped(df, (int)(quads.size() * sizeof(QUAD)), quads.data());
		q.image = image;
		datafile_add_item(df, MAPITEMTYPE_LAYER, num_layers++, sizeof(q), &q);
	}
};

// Images come first because the layers need their indices. Groups are written from back to front:
// sky, hills, then the map itself.
bool write_map(const ART &art, const char *path)
{
	MAP_WRITER w;
	w.df = datafile_create_path(path);
	if(!w.df)
		return false;

	MAPITEM_VERSION version = {1};
	datafile_add_item(w.df, MAPITEMTYPE_VERSION, 0, sizeof(version), &version);
	int grass = w.add_image("grass_main", 1024, 1024);
	int sky = w.add_image("sky", 256, 256);

	/* the sky stays with the camera */
	int first = w.num_layers;
	w.add_quads({make_quad(-1600, -1000, 1600, 1000, COLOR{255, 255, 255, 255}, COLOR{255, 255, 255, 255})}, sky);
	w.add_group(0, first);

	first = w.num_layers;
	w.add_tiles(art, hill_tiles(art), grass, 0, COLOR{120, 140, 190, 255});
	// Parallax 50 moves the hills at half the speed of the map, whose group uses 100.
	w.add_group(50, first);

	first = w.num_layers;
	w.add_tiles(art, visible_tiles(art), grass, 0, COLOR{255, 255, 255, 255});
	std::vector<QUAD> markers = race_markers(art);
	// A map without race tiles gets no quad layer at all; the markers are plain colour, hence
	// image -1.
	if(!markers.empty())
		w.add_quads(markers, -1);
	// The flag marks this layer as the one the game reads for collision and entities, not as a
	// picture.
	w.add_tiles(art, game_tiles(art), -1, TILESLAYERFLAG_GAME, COLOR{255, 255, 255, 255});
	w.add_group(100, first);

	return datafile_finish(w.df) == 0;
}

}

int main(int argc, char **argv)
{
	dbg_logger_stdout();
	if(argc != 3)
	{
		dbg_msg("mapgen", "usage: mapgen ART.txt OUT.map");
		return 1;
	}
	ART art;
	// The || stops at a failed read_art(), so a faulty drawing never touches the output file.
	if(!read_art(argv[1], &art) || !write_map(art, argv[2]))
	{
		dbg_msg("mapgen", "failed to make '%s'", argv[2]);
		return 1;
	}
	dbg_msg("mapgen", "%s: %dx%d tiles", argv[2], art.width, art.height);
	return 0;
}
