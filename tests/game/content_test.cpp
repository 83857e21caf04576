/*
 * Pins the compiled content tables to literal values and then checks the image files on disk
 * against those tables. The Content tests reach rows through the global data pointer by enum
 * value, compare names and numbers, and follow the links between tables by comparing addresses.
 * The ContentImages tests read just the start of each PNG through read_png_header and hold its
 * size against the sprite grids, so they need the data directory to be present. The tests only
 * read the tables and share no other state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <base/system.h>
#include <game/content.h>

#include <cstring>
#include <string>

TEST(Content, RowCounts)
{
	// The pointer must lead to the global container itself; an equal copy elsewhere would fail.
	EXPECT_EQ(data, &datacontainer);
	EXPECT_EQ(data->num_sounds, 39);
	EXPECT_EQ(data->num_images, 9);
	EXPECT_EQ(data->num_pickups, 4);
	EXPECT_EQ(data->num_spritesets, 5);
	EXPECT_EQ(data->num_sprites, 91);
	EXPECT_EQ(data->num_animations, 6);
	EXPECT_EQ(data->weapons.num_id, 6);
	// The last enum values must be one below the row counts, 38 for 39 sounds and 90 for 91
	// sprites, which catches an enum and a table that have drifted apart.
	EXPECT_EQ(SOUND_CTF_CAPTURE, 38);
	EXPECT_EQ(SPRITE_BROWSE_UNPURE, 90);

	// Adds up the files of all sets, since a file lost or added inside a set leaves num_sounds
	// unchanged.
	int files = 0;
	for(int i = 0; i < data->num_sounds; i++)
		files += data->sounds[i].num_sounds;
	EXPECT_EQ(files, 114);
}

TEST(Content, Images)
{
	struct
	{
		int id;
		const char *name;
		const char *file;
	} rows[] = {
		{IMAGE_NULL, "null", nullptr},
		{IMAGE_GAME, "game", "game.png"},
		{IMAGE_PARTICLES, "particles", "particles.png"},
		{IMAGE_CONSOLE_BG, "console_bg", "console.png"},
		{IMAGE_CONSOLE_BAR, "console_bar", "console_bar.png"},
	};
	for(const auto &row : rows)
	{
		const IMAGESPEC &image = data->images[row.id];
		EXPECT_STREQ(image.name, row.name);
		if(row.file)
			EXPECT_STREQ(image.filename, row.file);
		else
			EXPECT_EQ(image.filename, nullptr);
		// The table itself must supply -1; nothing in this file assigns an id.
		EXPECT_EQ(image.id, -1);
	}
}

TEST(Content, SpriteSetsLinkToImages)
{
	struct
	{
		int set;
		int image;
		int gridx, gridy;
	} rows[] = {
		{SPRITESET_PARTICLES, IMAGE_PARTICLES, 8, 8},
		{SPRITESET_GAME, IMAGE_GAME, 32, 16},
		{SPRITESET_MOX, IMAGE_NULL, 8, 4},
		{SPRITESET_BROWSEICONS, IMAGE_BROWSEICONS, 4, 1},
		{SPRITESET_EMOTICONS, IMAGE_EMOTICONS, 4, 4},
	};
	for(const auto &row : rows)
	{
		const SPRITESET &set = data->spritesets[row.set];
		// Compares addresses, not contents: a set has to point into data->images, because
		// MatchTheSpriteGrids finds the sets of an image by the same pointer comparison.
		EXPECT_EQ(set.image, &data->images[row.image]);
		EXPECT_EQ(set.gridx, row.gridx);
		EXPECT_EQ(set.gridy, row.gridy);
	}
}

TEST(Content, Sprites)
{
	// The ids are literal so that an inserted sprite shows up as a shift. Several rows sit where
	// one set ends and the next begins: 59 and 60, 71 and 72, 87 and 88. Ids 72 to 87 are sixteen
	// sprites, as many as the 4 by 4 emoticon grid has cells. A column does not always follow from
	// the id: browse_unpure is two ids after browse_lock but three columns further.
	struct
	{
		int id;
		const char *name;
		int set, x, y, w, h;
	} rows[] = {
		{0, "part_slice", SPRITESET_PARTICLES, 0, 0, 1, 1},
		{1, "part_ball", SPRITESET_PARTICLES, 1, 0, 1, 1},
		{7, "part_expl01", SPRITESET_PARTICLES, 0, 4, 4, 4},
		{42, "weapon_hammer_proj", SPRITESET_GAME, 0, 0, 0, 0},
		{45, "weapon_ninja_proj", SPRITESET_GAME, 0, 0, 0, 0},
		{59, "flag_red", SPRITESET_GAME, 16, 8, 4, 8},
		{60, "mox_body", SPRITESET_MOX, 0, 0, 3, 3},
		{71, "mox_eye_surprise", SPRITESET_MOX, 7, 3, 1, 1},
		{72, "oop", SPRITESET_EMOTICONS, 0, 0, 1, 1},
		{87, "blank2", SPRITESET_EMOTICONS, 3, 3, 1, 1},
		{88, "browse_lock", SPRITESET_BROWSEICONS, 0, 0, 1, 1},
		{90, "browse_unpure", SPRITESET_BROWSEICONS, 3, 0, 1, 1},
	};
	for(const auto &row : rows)
	{
		const SPRITE &sprite = data->sprites[row.id];
		EXPECT_STREQ(sprite.name, row.name);
		EXPECT_EQ(sprite.set, &data->spritesets[row.set]) << row.name;
		EXPECT_EQ(sprite.x, row.x) << row.name;
		EXPECT_EQ(sprite.y, row.y) << row.name;
		EXPECT_EQ(sprite.w, row.w) << row.name;
		EXPECT_EQ(sprite.h, row.h) << row.name;
	}
}

// Every sprite lies inside its set's grid, so texture coordinates stay in 0..1.
TEST(Content, SpritesFitTheirGrid)
{
	for(int i = 0; i < data->num_sprites; i++)
	{
		const SPRITE &s = data->sprites[i];
		// The far edge is exclusive, so reaching the grid size is still inside. The sprite
		// flag_red ends at column 16 + 4 = 20 of 32 and at row 8 + 8 = 16 of 16, exactly on the
		// border.
		EXPECT_LE(s.x + s.w, s.set->gridx) << s.name;
		EXPECT_LE(s.y + s.h, s.set->gridy) << s.name;
	}
}

TEST(Content, SoundSets)
{
	struct
	{
		int id;
		const char *name;
		int count;
		const char *first;
		const char *last;
	} rows[] = {
		{SOUND_GUN_FIRE, "gun_fire", 3, "audio/wp_gun_fire-01.wv", "audio/wp_gun_fire-03.wv"},
		{SOUND_SHOTGUN_FIRE, "shotgun_fire", 3, "audio/wp_shotty_fire-01.wv", "audio/wp_shotty_fire-03.wv"},
		{SOUND_PLAYER_PAIN_SHORT, "player_pain_short", 12, "audio/vo_moxfault_pain_short-01.wv",
			"audio/vo_moxfault_pain_short-12.wv"},
		{SOUND_PLAYER_JUMP, "player_jump", 8, "audio/foley_foot_left-01.wv", "audio/foley_foot_right-04.wv"},
		{SOUND_CTF_GRAB_EN, "ctf_grab_en", 1, "audio/sfx_ctf_grab_en.wv", "audio/sfx_ctf_grab_en.wv"},
		{SOUND_CTF_CAPTURE, "ctf_capture", 1, "audio/sfx_ctf_cap_pl.wv", "audio/sfx_ctf_cap_pl.wv"},
	};
	for(const auto &row : rows)
	{
		const SOUNDSET &set = data->sounds[row.id];
		EXPECT_STREQ(set.name, row.name);
		// Has to stop the test on a mismatch: the lines below index the first and last sound, and
		// with a count of 0 the last index would be -1.
		ASSERT_EQ(set.num_sounds, row.count) << row.name;
		EXPECT_STREQ(set.sounds[0].filename, row.first);
		EXPECT_STREQ(set.sounds[set.num_sounds - 1].filename, row.last);
		// Both -1 values must come from the table, as nothing here plays or loads a sound.
		EXPECT_EQ(set.last, -1);
		EXPECT_EQ(set.sounds[0].id, -1);
	}
}

// The audio generator writes one file per name; two rows sharing a file
// would silently share a sound.
TEST(Content, SoundFilesAreDistinct)
{
	// Visits each unordered pair of files once. Inside one set j starts after i, so a file is not
	// compared with itself; for later sets j starts at 0. With 114 files that makes 114 * 113 / 2
	// = 6441 comparisons.
	for(int a = 0; a < data->num_sounds; a++)
		for(int i = 0; i < data->sounds[a].num_sounds; i++)
			for(int b = a; b < data->num_sounds; b++)
				for(int j = (b == a ? i + 1 : 0); j < data->sounds[b].num_sounds; j++)
					EXPECT_STRNE(data->sounds[a].sounds[i].filename, data->sounds[b].sounds[j].filename);
}

// Compares a sequence with the expected frames, field by field and with exact float equality, so
// expected values need the same float literals as the table. An empty list also demands a null
// frames pointer.
static void expect_frames(const ANIM_SEQUENCE &seq, std::initializer_list<ANIM_KEYFRAME> frames)
{
	// A failed ASSERT returns from this helper only. It keeps the loop from reading past
	// seq.frames, while the calling test carries on with its next sequence.
	ASSERT_EQ(seq.num_frames, (int)frames.size());
	if(frames.size() == 0)
	{
		EXPECT_EQ(seq.frames, nullptr);
		return;
	}
	int i = 0;
	for(const ANIM_KEYFRAME &f : frames)
	{
		EXPECT_EQ(seq.frames[i].time, f.time) << i;
		EXPECT_EQ(seq.frames[i].x, f.x) << i;
		EXPECT_EQ(seq.frames[i].y, f.y) << i;
		EXPECT_EQ(seq.frames[i].angle, f.angle) << i;
		i++;
	}
}

TEST(Content, Animations)
{
	const ANIMATION *a = data->animations;
	EXPECT_STREQ(a[ANIM_BASE].name, "base");
	expect_frames(a[ANIM_BASE].body, {{0.0f, 0.0f, -4.0f, 0.0f}});
	expect_frames(a[ANIM_BASE].back_foot, {{0.0f, 0.0f, 10.0f, 0.0f}});
	expect_frames(a[ANIM_BASE].front_foot, {{0.0f, 0.0f, 10.0f, 0.0f}});
	expect_frames(a[ANIM_BASE].attach, {});

	EXPECT_STREQ(a[ANIM_IDLE].name, "idle");
	expect_frames(a[ANIM_IDLE].body, {});
	expect_frames(a[ANIM_IDLE].back_foot, {{0.0f, -7.0f, 0.0f, 0.0f}});

	EXPECT_STREQ(a[ANIM_WALK].name, "walk");
	EXPECT_EQ(a[ANIM_WALK].body.num_frames, 6);
	expect_frames(a[ANIM_WALK].front_foot,
		{{0.0f, -10.0f, -4.0f, 0.2f}, {0.2f, -8.0f, -8.0f, 0.3f}, {0.4f, 4.0f, -4.0f, -0.2f},
			{0.6f, 8.0f, 0.0f, 0.0f}, {0.8f, 8.0f, 0.0f, 0.0f}, {1.0f, -10.0f, -4.0f, 0.2f}});

	EXPECT_STREQ(a[ANIM_HAMMER_SWING].name, "hammer_swing");
	EXPECT_EQ(a[ANIM_HAMMER_SWING].attach.num_frames, 5);

	EXPECT_STREQ(a[ANIM_NINJA_SWING].name, "ninja_swing");
	expect_frames(a[ANIM_NINJA_SWING].body, {});
	expect_frames(a[ANIM_NINJA_SWING].attach,
		{{0.0f, 0.0f, 0.0f, -0.25f}, {0.1f, 0.0f, 0.0f, -0.05f}, {0.15f, 0.0f, 0.0f, 0.35f},
			{0.42f, 0.0f, 0.0f, 0.4f}, {0.5f, 0.0f, 0.0f, 0.35f}, {1.0f, 0.0f, 0.0f, -0.25f}});

	// Sequences are evaluated by searching frames in time order.
	for(int i = 0; i < data->num_animations; i++)
	{
		// The comparison is strict, so two frames at the same time fail as well. Sequences with no
		// frame or a single one never enter the inner loop.
		const ANIM_SEQUENCE *seqs[] = {&a[i].body, &a[i].back_foot, &a[i].front_foot, &a[i].attach};
		for(const ANIM_SEQUENCE *s : seqs)
			for(int f = 1; f < s->num_frames; f++)
				EXPECT_LT(s->frames[f - 1].time, s->frames[f].time) << a[i].name;
	}
}

TEST(Content, Pickups)
{
	struct
	{
		int id;
		const char *name;
		int respawn, delay;
	} rows[] = {
		{PICKUP_HEALTH, "health", 15, 0},
		{PICKUP_ARMOR, "armor", 15, 0},
		{PICKUP_WEAPON, "weapon", 15, 0},
		{PICKUP_NINJA, "ninja", 90, 90},
	};
	for(const auto &row : rows)
	{
		EXPECT_STREQ(data->pickups[row.id].name, row.name);
		EXPECT_EQ(data->pickups[row.id].respawntime, row.respawn);
		EXPECT_EQ(data->pickups[row.id].spawndelay, row.delay);
	}
}

TEST(Content, Weapons)
{
	const WEAPONSPECS &w = data->weapons;
	// Each named weapon must point at its own row of the id array, so both ways of reaching a
	// weapon give the same base values.
	EXPECT_EQ(w.hammer.base, &w.id[WEAPON_HAMMER]);
	EXPECT_EQ(w.gun.base, &w.id[WEAPON_GUN]);
	EXPECT_EQ(w.shotgun.base, &w.id[WEAPON_SHOTGUN]);
	EXPECT_EQ(w.grenade.base, &w.id[WEAPON_GRENADE]);
	EXPECT_EQ(w.rifle.base, &w.id[WEAPON_RIFLE]);
	EXPECT_EQ(w.ninja.base, &w.id[WEAPON_NINJA]);
	EXPECT_EQ(w.ninja.duration, 15000);
	EXPECT_EQ(w.ninja.movetime, 200);
	EXPECT_EQ(w.ninja.velocity, 50);

	const WEAPONSPEC &hammer = w.id[WEAPON_HAMMER];
	EXPECT_STREQ(hammer.name, "hammer");
	EXPECT_EQ(hammer.sprite_body, &data->sprites[SPRITE_WEAPON_HAMMER_BODY]);
	EXPECT_EQ(hammer.sprite_cursor, &data->sprites[SPRITE_WEAPON_HAMMER_CURSOR]);
	// A weapon without a projectile still has a non-null sprite_proj; it leads to a sprite of zero
	// size, as the 0 by 0 rows in the Sprites test show. Missing muzzles differ: there the count
	// is 0 and the pointer null.
	EXPECT_EQ(hammer.sprite_proj->w, 0);
	EXPECT_EQ(hammer.num_sprite_muzzles, 0);
	EXPECT_EQ(hammer.sprite_muzzles, nullptr);
	EXPECT_EQ(hammer.visual_size, 96);
	EXPECT_EQ(hammer.firedelay, 125);
	EXPECT_EQ(hammer.maxammo, 10);
	EXPECT_EQ(hammer.ammoregentime, 0);
	EXPECT_EQ(hammer.damage, 3);
	EXPECT_EQ(hammer.offsetx, 4.0f);
	EXPECT_EQ(hammer.offsety, -20.0f);
	EXPECT_EQ(hammer.muzzleduration, 5.0f);

	const WEAPONSPEC &gun = w.id[WEAPON_GUN];
	EXPECT_STREQ(gun.name, "gun");
	EXPECT_EQ(gun.visual_size, 64);
	EXPECT_EQ(gun.ammoregentime, 500);
	// Guards the reads of elements 0 and 2 below.
	ASSERT_EQ(gun.num_sprite_muzzles, 3);
	EXPECT_EQ(gun.sprite_muzzles[0], &data->sprites[SPRITE_WEAPON_GUN_MUZZLE1]);
	EXPECT_EQ(gun.sprite_muzzles[2], &data->sprites[SPRITE_WEAPON_GUN_MUZZLE3]);
	EXPECT_EQ(gun.muzzleoffsetx, 50.0f);
	EXPECT_EQ(gun.muzzleoffsety, 6.0f);

	const WEAPONSPEC &rifle = w.id[WEAPON_RIFLE];
	EXPECT_STREQ(rifle.name, "rifle");
	EXPECT_EQ(rifle.visual_size, 92);
	EXPECT_EQ(rifle.firedelay, 800);
	EXPECT_EQ(rifle.damage, 5);
	EXPECT_EQ(rifle.sprite_proj, &data->sprites[SPRITE_WEAPON_RIFLE_PROJ]);
	EXPECT_EQ(rifle.num_sprite_muzzles, 0);

	const WEAPONSPEC &ninja = w.id[WEAPON_NINJA];
	EXPECT_STREQ(ninja.name, "ninja");
	EXPECT_EQ(ninja.sprite_body, &data->sprites[SPRITE_WEAPON_NINJA_BODY]);
	EXPECT_EQ(ninja.sprite_proj->w, 0);
	EXPECT_EQ(ninja.damage, 9);
	EXPECT_EQ(ninja.offsetx, 0.0f);
	EXPECT_EQ(ninja.offsety, 0.0f);
	EXPECT_EQ(ninja.muzzleoffsetx, 40.0f);
	EXPECT_EQ(ninja.muzzleoffsety, -4.0f);
	ASSERT_EQ(ninja.num_sprite_muzzles, 3);
	EXPECT_EQ(ninja.sprite_muzzles[0], &data->sprites[SPRITE_WEAPON_NINJA_MUZZLE1]);
	EXPECT_EQ(ninja.sprite_muzzles[2], &data->sprites[SPRITE_WEAPON_NINJA_MUZZLE3]);
}

namespace
{
struct PNG_HEADER
{
	// While this is false the other fields are 0 and say nothing about the file.
	bool ok;
	unsigned width, height;
	int depth, colour_type;
};
} // namespace

// Reads the first 26 bytes, which reach from the PNG signature through width, height, depth and
// colour type of the IHDR chunk. A file that is missing, too short or not a PNG gives a header
// with ok false, so callers must test ok first.
static PNG_HEADER read_png_header(const std::string &path)
{
	PNG_HEADER header{false, 0, 0, 0, 0};
	FILE_HANDLE file = io_open(path.c_str(), FILE_READ);
	if(!file)
		return header;
	unsigned char bytes[26];
	unsigned got = io_read(file, bytes, sizeof(bytes));
	// Closed before the bytes are judged, so the early return below leaves no open handle.
	io_close(file);
	static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	// The length is tested first, and the short circuit keeps memcmp off bytes that a short read
	// never filled.
	if(got != sizeof(bytes) || std::memcmp(bytes, signature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
		return header;
	auto be32 = [&](int at) {
		// The casts come before the shifts because a byte of 0x80 or more, promoted to int, would
		// not fit when shifted by 24. The bytes 0, 0, 1, 0 give 256.
		return (unsigned)bytes[at] << 24 | (unsigned)bytes[at + 1] << 16 | (unsigned)bytes[at + 2] << 8 | bytes[at + 3];
	};
	header.ok = true;
	header.width = be32(16);
	header.height = be32(20);
	header.depth = bytes[24];
	header.colour_type = bytes[25];
	return header;
}

// Every content image exists as 8-bit RGBA, and images cut into sprites
// split into whole square cells of their sprite grid.
TEST(ContentImages, MatchTheSpriteGrids)
{
	for(int i = 0; i < data->num_images; i++)
	{
		const IMAGESPEC &image = data->images[i];
		if(!image.filename)
			continue;
		PNG_HEADER h = read_png_header(std::string(PELLUMBRA_DATA_DIR) + "/" + image.filename);
		ASSERT_TRUE(h.ok) << image.filename;
		EXPECT_EQ(h.depth, 8) << image.filename;
		EXPECT_EQ(h.colour_type, 6) << image.filename;
		for(int s = 0; s < data->num_spritesets; s++)
		{
			const SPRITESET &set = data->spritesets[s];
			// An image that no set uses skips the grid checks but has already had its depth and
			// colour type checked.
			if(set.image != &image)
				continue;
			EXPECT_EQ(h.width % set.gridx, 0u) << image.filename;
			EXPECT_EQ(h.height % set.gridy, 0u) << image.filename;
			// Equal quotients make the cells square: on a 32 by 16 grid, an image of 1024 by 512
			// has cells of 32 pixels both ways.
			EXPECT_EQ(h.width / set.gridx, h.height / set.gridy) << image.filename;
		}
	}
}

TEST(ContentImages, OtherClientImages)
{
	// Skins: 32-pixel cells of the mox grid, the body read as the top-left
	// 96 by 96 pixels. Tile atlases: 16 by 16 tiles of 64 pixels. The debug
	// font: a 16 by 16 character grid. Zero means any size.
	struct
	{
		const char *file;
		unsigned width, height;
	} files[] = {
		{"skins/default.png", 256, 128},
		{"skins/x_ninja.png", 256, 128},
		{"editor/entities.png", 1024, 1024},
		{"mapres/grass_main.png", 1024, 1024},
		{"mapres/sky.png", 256, 256},
		{"debug_font.png", 0, 0},
		{"blob.png", 0, 0},
		{"editor/checker.png", 0, 0},
		{"editor/background.png", 0, 0},
		{"editor/cursor.png", 0, 0},
	};
	const SPRITESET &mox = data->spritesets[SPRITESET_MOX];
	// Ties the literal skin size in the table to the grid: 8 * 32 = 256 and 4 * 32 = 128. If the
	// mox grid changes, this fails and points at the two skin rows.
	EXPECT_EQ(mox.gridx * 32, 256);
	EXPECT_EQ(mox.gridy * 32, 128);
	for(const auto &f : files)
	{
		PNG_HEADER h = read_png_header(std::string(PELLUMBRA_DATA_DIR) + "/" + f.file);
		ASSERT_TRUE(h.ok) << f.file;
		EXPECT_EQ(h.depth, 8) << f.file;
		EXPECT_EQ(h.colour_type, 6) << f.file;
		// The width alone decides; a zero there skips the height check too.
		if(f.width)
		{
			EXPECT_EQ(h.width, f.width) << f.file;
			EXPECT_EQ(h.height, f.height) << f.file;
		}
	}
	// The loop accepted any size for this file, so its grid is checked here: square and a multiple
	// of 16 gives 16 by 16 whole cells. No test of ok is needed, as an unreadable file would
	// already have ended the test in the loop.
	PNG_HEADER font = read_png_header(std::string(PELLUMBRA_DATA_DIR) + "/debug_font.png");
	EXPECT_EQ(font.width, font.height);
	EXPECT_EQ(font.width % 16, 0u);
}
