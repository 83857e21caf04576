/* The records of a map file, as the container stores them: every field a
 * 32-bit int (TILE is four bytes). Positions and envelope values are fixed
 * point with 10 fraction bits (1024 is 1.0).
 *
 * Item types and ids:
 *   0 version      id 0          MAPITEM_VERSION (version 1)
 *   2 image        image index   MAPITEM_IMAGE
 *   3 envelope     env index     MAPITEM_ENVELOPE
 *   4 group        group index   MAPITEM_GROUP (version 1 has no clip fields)
 *   5 layer        layer index   MAPITEM_LAYER_TILEMAP or MAPITEM_LAYER_QUADS
 *   6 env points   id 0          ENVPOINT records back to back
 */
#ifndef GAME_MAPITEMS_H
#define GAME_MAPITEMS_H

enum
{
	MAPITEMTYPE_VERSION = 0,
	MAPITEMTYPE_INFO,
	MAPITEMTYPE_IMAGE,
	MAPITEMTYPE_ENVELOPE,
	MAPITEMTYPE_GROUP,
	MAPITEMTYPE_LAYER,
	MAPITEMTYPE_ENVPOINTS,

	CURVETYPE_STEP = 0,
	CURVETYPE_LINEAR,
	CURVETYPE_SLOW,
	CURVETYPE_FAST,
	CURVETYPE_SMOOTH,
	NUM_CURVETYPES,

	/* a tile's side in world units, in every layer */
	TILE_SIZE = 32,

	/* game layer tile indices */
	TILE_AIR = 0,
	TILE_SOLID = 1,
	TILE_DEATH = 2,
	TILE_NOHOOK = 3,
	TILE_SPEEDUP_LEFT = 29,
	TILE_SPEEDUP_RIGHT = 30,
	TILE_SPEEDUP_BOTH = 31,
	TILE_JUMPER = 32,
	TILE_BEGIN = 33,
	TILE_END = 34,
	/* odd 35..83: destination or checkpoint index/2; even 36..84: teleporter (index-1)/2 */
	TILE_RACE_NUMBERED_FIRST = 35,
	TILE_RACE_NUMBERED_LAST = 84,

	ENTITY_OFFSET = 255 - 16 * 4,
	ENTITY_NULL = 0,
	ENTITY_SPAWN,
	ENTITY_SPAWN_RED,
	ENTITY_SPAWN_BLUE,
	ENTITY_FLAGSTAND_RED,
	ENTITY_FLAGSTAND_BLUE,
	ENTITY_ARMOR_1,
	ENTITY_HEALTH_1,
	ENTITY_WEAPON_SHOTGUN,
	ENTITY_WEAPON_GRENADE,
	ENTITY_POWERUP_NINJA,
	ENTITY_WEAPON_RIFLE,
	NUM_ENTITIES,

	LAYERTYPE_INVALID = 0,
	LAYERTYPE_GAME, /* never stored: the game layer is a tile layer with TILESLAYERFLAG_GAME */
	LAYERTYPE_TILES,
	LAYERTYPE_QUADS,

	LAYERFLAG_DETAIL = 1,
	TILESLAYERFLAG_GAME = 1,

	TILEFLAG_VFLIP = 1,
	TILEFLAG_HFLIP = 2,
	TILEFLAG_OPAQUE = 4,

	/* (1 << 16) + 60: a game layer stored before entity tiles were offset */
	TILEMAP_VERSION_OLD_ENTITIES = (1 << 16) + 60,

	/* The largest layer side and embedded image side a map may have: far
	   beyond any real map, small enough that no size overflows an int. */
	MAP_MAX_DIMENSION = 16384,
	MAP_MAX_IMAGE_DIMENSION = 8192,
};

struct POINT
{
	int x, y;
};

struct COLOR
{
	int r, g, b, a;
};

struct QUAD
{
	POINT points[5]; /* top-left, top-right, bottom-left, bottom-right, pivot */
	COLOR colors[4];
	POINT texcoords[4];
	int pos_env;
	int pos_env_offset;
	int color_env;
	int color_env_offset;
};

struct TILE
{
	unsigned char index;
	unsigned char flags;
	unsigned char skip;
	unsigned char reserved;
};

struct MAPITEM_VERSION
{
	int version;
};

struct MAPITEM_IMAGE
{
	int version;
	int width;
	int height;
	int external;
	int image_name;
	int image_data;
};

struct MAPITEM_GROUP_v1
{
	int version;
	int offset_x;
	int offset_y;
	int parallax_x;
	int parallax_y;
	int start_layer;
	int num_layers;
};

/* Version-1 groups end before the clip fields: read them only when
   version >= 2 (the map check guarantees the item is that long then). */
struct MAPITEM_GROUP : public MAPITEM_GROUP_v1
{
	enum { CURRENT_VERSION = 2 };
	int use_clipping;
	int clip_x;
	int clip_y;
	int clip_w;
	int clip_h;
};

struct MAPITEM_LAYER
{
	int version;
	int type;
	int flags;
};

struct MAPITEM_LAYER_TILEMAP
{
	MAPITEM_LAYER layer;
	int version;
	int width;
	int height;
	int flags;
	COLOR color;
	int color_env;
	int color_env_offset;
	int image;
	int data;
};

struct MAPITEM_LAYER_QUADS
{
	MAPITEM_LAYER layer;
	int version;
	int num_quads;
	int data;
	int image;
};

struct ENVPOINT
{
	int time; /* milliseconds */
	int curvetype;
	int values[4]; /* 1024 is 1.0 */
};

struct MAPITEM_ENVELOPE
{
	int version;
	int channels;
	int start_point;
	int num_points;
	int name; /* written as -1, not read */
};

static_assert(sizeof(TILE) == 4, "tile records are four bytes");
static_assert(sizeof(QUAD) == 152, "quad records are 152 bytes");
static_assert(sizeof(MAPITEM_GROUP) == 48, "group item size");
static_assert(sizeof(MAPITEM_LAYER_TILEMAP) == 60, "tile layer item size");
static_assert(sizeof(MAPITEM_LAYER_QUADS) == 28, "quad layer item size");
static_assert(sizeof(MAPITEM_IMAGE) == 24, "image item size");
static_assert(sizeof(MAPITEM_ENVELOPE) == 20, "envelope item size");
static_assert(sizeof(ENVPOINT) == 24, "envelope point size");

#endif
