/*
 * Expands the content lists into static tables and links them under one container, which the game
 * reads through data. Each table comes from the same list as its enum, so a row's position equals
 * its id. The tables are defined in dependency order, because rows take the addresses of earlier
 * ones: images, sprite sets, sprites, then weapons.
 */
#include "content.h"

// The row counts are protocol (the sound id range 0..38 of the net objects
// and messages follows from the sound table).
static_assert(NUM_SOUNDS == 39, "sound sets");
// The counts come from the enums, so adding or removing a row stops the build until the number
// here is changed too.
static_assert(NUM_IMAGES == 9, "images");
static_assert(NUM_PICKUPS == 4, "pickups");
static_assert(NUM_SPRITESETS == 5, "sprite sets");
static_assert(NUM_SPRITES == 91, "sprites");
static_assert(NUM_ANIMS == 6, "animations");
static_assert(NUM_WEAPONS == 6, "weapons");

// Runs of variable length are stored with one terminator row so that an
// empty run is still a legal array; the terminator is not counted.
template<int N>
static constexpr ANIM_SEQUENCE content_sequence(ANIM_KEYFRAME (&frames)[N])
{
	// N includes the terminator: the six walk keyframes give N = 7 and a count of 6, while an
	// empty run gives N = 1, a count of 0 and null.
	return ANIM_SEQUENCE{N - 1, N > 1 ? frames : nullptr};
}

static IMAGESPEC images[] = {
#define IMAGE_ROW(id, name, file) {name, file, -1},
	CONTENT_IMAGES(IMAGE_ROW)
#undef IMAGE_ROW
};

// Pasting makes the image argument an enum name, so NULL in the mox row becomes IMAGE_NULL instead
// of the standard macro.
static SPRITESET spritesets[] = {
#define SPRITESET_ROW(id, image, gx, gy) {&images[IMAGE_##image], gx, gy},
	CONTENT_SPRITESETS(SPRITESET_ROW)
#undef SPRITESET_ROW
};

static SPRITE sprites[] = {
#define SPRITE_ROW(id, name, set, x, y, w, h) {name, &spritesets[SPRITESET_##set], x, y, w, h},
	CONTENT_SPRITES(SPRITE_ROW)
#undef SPRITE_ROW
};

#define SOUND_FILE(file) {-1, file},
// Each file brings its own comma, as the lists have none. There is no terminator here, so a set
// needs at least one file for its array to be legal.
#define SOUND_FILES(id, name, files) static SOUNDSPEC soundfiles_##id[] = {files};
CONTENT_SOUNDSETS(SOUND_FILES, SOUND_FILE)
#undef SOUND_FILES

static SOUNDSET soundsets[] = {
#define SOUNDSET_ROW(id, name, files) \
	{name, int(sizeof(soundfiles_##id) / sizeof(SOUNDSPEC)), soundfiles_##id, -1},
	CONTENT_SOUNDSETS(SOUNDSET_ROW, SOUND_FILE)
#undef SOUNDSET_ROW
};
#undef SOUND_FILE

#define ANIM_KEY(t, x, y, a) {t, x, y, a},
// The closing {} is the terminator row; for an empty run it is the sole element.
#define ANIM_FRAMES(id, name, body, back, front, attach) \
	static ANIM_KEYFRAME anim_##id##_body[] = {body{}}; \
	static ANIM_KEYFRAME anim_##id##_back[] = {back{}}; \
	static ANIM_KEYFRAME anim_##id##_front[] = {front{}}; \
	static ANIM_KEYFRAME anim_##id##_attach[] = {attach{}};
CONTENT_ANIMATIONS(ANIM_FRAMES, ANIM_KEY)
#undef ANIM_FRAMES

static ANIMATION animations[] = {
#define ANIMATION_ROW(id, name, body, back, front, attach) \
	{name, content_sequence(anim_##id##_body), content_sequence(anim_##id##_back), \
		content_sequence(anim_##id##_front), content_sequence(anim_##id##_attach)},
	CONTENT_ANIMATIONS(ANIMATION_ROW, ANIM_KEY)
#undef ANIMATION_ROW
};
#undef ANIM_KEY

static PICKUPSPEC pickups[] = {
#define PICKUP_ROW(id, name, respawn, delay) {name, respawn, delay},
	CONTENT_PICKUPS(PICKUP_ROW)
#undef PICKUP_ROW
};

#define WEAPON_MUZZLE(sprite) &sprites[SPRITE_##sprite],
// The closing nullptr keeps an empty run legal. The gun's array holds four pointers and its row
// counts 3; the hammer's holds one, so its row gets 0 and null.
#define WEAPON_MUZZLES(id, name, body, cursor, proj, muzzles, ...) \
	static SPRITE *muzzles_##id[] = {muzzles nullptr};
CONTENT_WEAPONS(WEAPON_MUZZLES, WEAPON_MUZZLE)
#undef WEAPON_MUZZLES

static WEAPONSPEC weapons[] = {
#define WEAPON_ROW(id, name, body, cursor, proj, muzzles, visual_size, firedelay, maxammo, \
	ammoregentime, damage, offx, offy, muzzlex, muzzley, muzzleduration) \
	{name, &sprites[SPRITE_##body], &sprites[SPRITE_##cursor], &sprites[SPRITE_##proj], \
		int(sizeof(muzzles_##id) / sizeof(SPRITE *)) - 1, \
		sizeof(muzzles_##id) > sizeof(SPRITE *) ? muzzles_##id : nullptr, \
		visual_size, firedelay, maxammo, ammoregentime, damage, offx, offy, muzzlex, muzzley, \
		muzzleduration},
	CONTENT_WEAPONS(WEAPON_ROW, WEAPON_MUZZLE)
#undef WEAPON_ROW
};
#undef WEAPON_MUZZLE

// Puts the base row in front of the three numbers that CONTENT_NINJA supplies.
#define NINJA_RECORD(duration, movetime, velocity) {&weapons[WEAPON_NINJA], duration, movetime, velocity}

// Filled by position, so the order must follow the fields of DATACONTAINER. The named weapon
// records point into the same array as the by-number list, so a change to a row shows in both.
DATACONTAINER datacontainer = {
	NUM_SOUNDS,
	soundsets,
	NUM_IMAGES,
	images,
	NUM_PICKUPS,
	pickups,
	NUM_SPRITESETS,
	spritesets,
	NUM_SPRITES,
	sprites,
	NUM_ANIMS,
	animations,
	{
		{&weapons[WEAPON_HAMMER]},
		{&weapons[WEAPON_GUN]},
		{&weapons[WEAPON_SHOTGUN]},
		{&weapons[WEAPON_GRENADE]},
		{&weapons[WEAPON_RIFLE]},
		CONTENT_NINJA(NINJA_RECORD),
		NUM_WEAPONS,
		weapons,
	},
};

#undef NINJA_RECORD

DATACONTAINER *data = &datacontainer;
