/* Content tables: the images and how they are cut into sprites, the sound
 * sets, the body animations, the pickups and the weapons.
 *
 * Compiled into both programs from content_data.h. Every content id in the
 * game is a row index (`data->sprites[SPRITE_HOOK_HEAD]`), so the row order
 * is part of the protocol. The tables are constant apart from the fields the
 * client fills in while loading: texture ids, sound ids and the last-played
 * member of each sound set. Ids are not range-checked here; callers that
 * take an id from outside check it against the NUM_ counts.
 *
 * All links between rows (sprite to set, set to image, weapon to sprites,
 * weapon record to weapon row, sequence to keyframes) are address constants,
 * in place when the program starts; there is nothing to initialise.
 */
#ifndef GAME_CONTENT_H
#define GAME_CONTENT_H

#include "content_data.h"

enum
{
#define CONTENT_IMAGE_ENUM(id, name, file) IMAGE_##id,
	CONTENT_IMAGES(CONTENT_IMAGE_ENUM)
#undef CONTENT_IMAGE_ENUM
	NUM_IMAGES
};

enum
{
#define CONTENT_SPRITESET_ENUM(id, image, gx, gy) SPRITESET_##id,
	CONTENT_SPRITESETS(CONTENT_SPRITESET_ENUM)
#undef CONTENT_SPRITESET_ENUM
	NUM_SPRITESETS
};

enum
{
#define CONTENT_SPRITE_ENUM(id, name, set, x, y, w, h) SPRITE_##id,
	CONTENT_SPRITES(CONTENT_SPRITE_ENUM)
#undef CONTENT_SPRITE_ENUM
	NUM_SPRITES
};

enum
{
#define CONTENT_SOUNDSET_ENUM(id, name, files) SOUND_##id,
#define CONTENT_SOUNDFILE_NONE(file)
	CONTENT_SOUNDSETS(CONTENT_SOUNDSET_ENUM, CONTENT_SOUNDFILE_NONE)
#undef CONTENT_SOUNDSET_ENUM
#undef CONTENT_SOUNDFILE_NONE
	NUM_SOUNDS
};

enum
{
#define CONTENT_ANIMATION_ENUM(id, name, body, back, front, attach) ANIM_##id,
#define CONTENT_KEYFRAME_NONE(t, x, y, a)
	CONTENT_ANIMATIONS(CONTENT_ANIMATION_ENUM, CONTENT_KEYFRAME_NONE)
#undef CONTENT_ANIMATION_ENUM
#undef CONTENT_KEYFRAME_NONE
	NUM_ANIMS
};

enum
{
#define CONTENT_PICKUP_ENUM(id, name, respawn, delay) PICKUP_##id,
	CONTENT_PICKUPS(CONTENT_PICKUP_ENUM)
#undef CONTENT_PICKUP_ENUM
	NUM_PICKUPS
};

enum
{
#define CONTENT_WEAPON_ENUM(id, ...) WEAPON_##id,
#define CONTENT_MUZZLE_NONE(sprite)
	CONTENT_WEAPONS(CONTENT_WEAPON_ENUM, CONTENT_MUZZLE_NONE)
#undef CONTENT_WEAPON_ENUM
#undef CONTENT_MUZZLE_NONE
	NUM_WEAPONS
};

struct IMAGESPEC
{
	const char *name;
	const char *filename; // relative to the data folder; null for the null image
	int id; // texture, -1 until the client loads it
};

struct SPRITESET
{
	IMAGESPEC *image; // the null image for the mox set, drawn from the skin
	int gridx;
	int gridy;
};

struct SPRITE
{
	const char *name;
	SPRITESET *set;
	int x, y, w, h; // in cells of the set's grid
};

struct SOUNDSPEC
{
	int id; // mixer sample, -1 until the client loads the file
	const char *filename;
};

struct SOUNDSET
{
	const char *name;
	int num_sounds;
	SOUNDSPEC *sounds;
	int last; // member played last, -1 at start
};

struct ANIM_KEYFRAME
{
	float time; // 0 to 1 over the animation
	float x;
	float y;
	float angle; // in turns
};

struct ANIM_SEQUENCE
{
	int num_frames;
	ANIM_KEYFRAME *frames; // sorted by time; null when there are none
};

struct ANIMATION
{
	const char *name;
	ANIM_SEQUENCE body;
	ANIM_SEQUENCE back_foot;
	ANIM_SEQUENCE front_foot;
	ANIM_SEQUENCE attach;
};

struct PICKUPSPEC
{
	const char *name;
	int respawntime; // s
	int spawndelay; // s; first spawn this long after a round starts
};

struct WEAPONSPEC
{
	const char *name;
	SPRITE *sprite_body;
	SPRITE *sprite_cursor;
	SPRITE *sprite_proj; // a row of size 0 when the weapon draws none
	int num_sprite_muzzles;
	SPRITE **sprite_muzzles; // null when there are none
	int visual_size;
	int firedelay; // ms
	int maxammo;
	int ammoregentime; // ms, 0 for none
	int damage;
	float offsetx;
	float offsety;
	float muzzleoffsetx;
	float muzzleoffsety;
	float muzzleduration;
};

struct WEAPONSPEC_HAMMER
{
	WEAPONSPEC *base;
};

struct WEAPONSPEC_GUN
{
	WEAPONSPEC *base;
};

struct WEAPONSPEC_SHOTGUN
{
	WEAPONSPEC *base;
};

struct WEAPONSPEC_GRENADE
{
	WEAPONSPEC *base;
};

struct WEAPONSPEC_RIFLE
{
	WEAPONSPEC *base;
};

struct WEAPONSPEC_NINJA
{
	WEAPONSPEC *base;
	int duration; // ms
	int movetime; // ms of the dash
	int velocity; // units a tick during the dash
};

struct WEAPONSPECS
{
	WEAPONSPEC_HAMMER hammer;
	WEAPONSPEC_GUN gun;
	WEAPONSPEC_SHOTGUN shotgun;
	WEAPONSPEC_GRENADE grenade;
	WEAPONSPEC_RIFLE rifle;
	WEAPONSPEC_NINJA ninja;
	int num_id;
	WEAPONSPEC *id; // by weapon number
};

struct DATACONTAINER
{
	int num_sounds;
	SOUNDSET *sounds;
	int num_images;
	IMAGESPEC *images;
	int num_pickups;
	PICKUPSPEC *pickups;
	int num_spritesets;
	SPRITESET *spritesets;
	int num_sprites;
	SPRITE *sprites;
	int num_animations;
	ANIMATION *animations;
	WEAPONSPECS weapons;
};

extern DATACONTAINER datacontainer;
extern DATACONTAINER *data;

#endif
