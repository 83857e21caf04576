/* The game's content catalogue: the one place its rows are written.
 *
 * Every table is an X-macro list. content.h turns the lists into the id
 * enums, content.cpp into the rows of the global `data`, and the build-time
 * generators read the rows through `data` as well, so a row is never typed
 * twice. The row order is protocol: sound ids travel in snapshots and
 * messages, weapon and pickup numbers in net objects.
 *
 * Lists of variable length (sound files, keyframes, muzzle sprites) are
 * written as a run of FILE / KF / MUZZLE calls without commas between them;
 * an empty run means "none".
 *
 * No include guard: the lists are macros, expanded where they are needed.
 */

/* IMAGE(id, name, file); the null image has no file. */
#define CONTENT_IMAGES(IMAGE) \
	IMAGE(NULL, "null", nullptr) \
	IMAGE(GAME, "game", "game.png") \
	IMAGE(PARTICLES, "particles", "particles.png") \
	IMAGE(CURSOR, "cursor", "gui_cursor.png") \
	IMAGE(BANNER, "banner", "gui_logo.png") \
	IMAGE(EMOTICONS, "emoticons", "emoticons.png") \
	IMAGE(BROWSEICONS, "browseicons", "browse_icons.png") \
	IMAGE(CONSOLE_BG, "console_bg", "console.png") \
	IMAGE(CONSOLE_BAR, "console_bar", "console_bar.png")

/* SPRITESET(id, image id, grid width, grid height); the mox set draws from
 * the current skin's texture, so its image is the null image. */
#define CONTENT_SPRITESETS(SPRITESET) \
	SPRITESET(PARTICLES, PARTICLES, 8, 8) \
	SPRITESET(GAME, GAME, 32, 16) \
	SPRITESET(MOX, NULL, 8, 4) \
	SPRITESET(BROWSEICONS, BROWSEICONS, 4, 1) \
	SPRITESET(EMOTICONS, EMOTICONS, 4, 4)

/* SPRITE(id, name, sprite set id, cell x, cell y, width, height) */
#define CONTENT_SPRITES(SPRITE) \
	SPRITE(PART_SLICE, "part_slice", PARTICLES, 0, 0, 1, 1) \
	SPRITE(PART_BALL, "part_ball", PARTICLES, 1, 0, 1, 1) \
	SPRITE(PART_SPLAT01, "part_splat01", PARTICLES, 2, 0, 1, 1) \
	SPRITE(PART_SPLAT02, "part_splat02", PARTICLES, 3, 0, 1, 1) \
	SPRITE(PART_SPLAT03, "part_splat03", PARTICLES, 4, 0, 1, 1) \
	SPRITE(PART_SMOKE, "part_smoke", PARTICLES, 0, 1, 1, 1) \
	SPRITE(PART_SHELL, "part_shell", PARTICLES, 0, 2, 2, 2) \
	SPRITE(PART_EXPL01, "part_expl01", PARTICLES, 0, 4, 4, 4) \
	SPRITE(PART_AIRJUMP, "part_airjump", PARTICLES, 2, 2, 2, 2) \
	SPRITE(HEALTH_FULL, "health_full", GAME, 21, 0, 2, 2) \
	SPRITE(HEALTH_EMPTY, "health_empty", GAME, 23, 0, 2, 2) \
	SPRITE(ARMOR_FULL, "armor_full", GAME, 21, 2, 2, 2) \
	SPRITE(ARMOR_EMPTY, "armor_empty", GAME, 23, 2, 2, 2) \
	SPRITE(STAR1, "star1", GAME, 15, 0, 2, 2) \
	SPRITE(STAR2, "star2", GAME, 17, 0, 2, 2) \
	SPRITE(STAR3, "star3", GAME, 19, 0, 2, 2) \
	SPRITE(PART1, "part1", GAME, 6, 0, 1, 1) \
	SPRITE(PART2, "part2", GAME, 6, 1, 1, 1) \
	SPRITE(PART3, "part3", GAME, 7, 0, 1, 1) \
	SPRITE(PART4, "part4", GAME, 7, 1, 1, 1) \
	SPRITE(PART5, "part5", GAME, 8, 0, 1, 1) \
	SPRITE(PART6, "part6", GAME, 8, 1, 1, 1) \
	SPRITE(PART7, "part7", GAME, 9, 0, 2, 2) \
	SPRITE(PART8, "part8", GAME, 11, 0, 2, 2) \
	SPRITE(PART9, "part9", GAME, 13, 0, 2, 2) \
	SPRITE(WEAPON_GUN_BODY, "weapon_gun_body", GAME, 2, 4, 4, 2) \
	SPRITE(WEAPON_GUN_CURSOR, "weapon_gun_cursor", GAME, 0, 4, 2, 2) \
	SPRITE(WEAPON_GUN_PROJ, "weapon_gun_proj", GAME, 6, 4, 2, 2) \
	SPRITE(WEAPON_GUN_MUZZLE1, "weapon_gun_muzzle1", GAME, 8, 4, 3, 2) \
	SPRITE(WEAPON_GUN_MUZZLE2, "weapon_gun_muzzle2", GAME, 12, 4, 3, 2) \
	SPRITE(WEAPON_GUN_MUZZLE3, "weapon_gun_muzzle3", GAME, 16, 4, 3, 2) \
	SPRITE(WEAPON_SHOTGUN_BODY, "weapon_shotgun_body", GAME, 2, 6, 8, 2) \
	SPRITE(WEAPON_SHOTGUN_CURSOR, "weapon_shotgun_cursor", GAME, 0, 6, 2, 2) \
	SPRITE(WEAPON_SHOTGUN_PROJ, "weapon_shotgun_proj", GAME, 10, 6, 2, 2) \
	SPRITE(WEAPON_SHOTGUN_MUZZLE1, "weapon_shotgun_muzzle1", GAME, 12, 6, 3, 2) \
	SPRITE(WEAPON_SHOTGUN_MUZZLE2, "weapon_shotgun_muzzle2", GAME, 16, 6, 3, 2) \
	SPRITE(WEAPON_SHOTGUN_MUZZLE3, "weapon_shotgun_muzzle3", GAME, 20, 6, 3, 2) \
	SPRITE(WEAPON_GRENADE_BODY, "weapon_grenade_body", GAME, 2, 8, 7, 2) \
	SPRITE(WEAPON_GRENADE_CURSOR, "weapon_grenade_cursor", GAME, 0, 8, 2, 2) \
	SPRITE(WEAPON_GRENADE_PROJ, "weapon_grenade_proj", GAME, 10, 8, 2, 2) \
	SPRITE(WEAPON_HAMMER_BODY, "weapon_hammer_body", GAME, 2, 1, 4, 3) \
	SPRITE(WEAPON_HAMMER_CURSOR, "weapon_hammer_cursor", GAME, 0, 0, 2, 2) \
	SPRITE(WEAPON_HAMMER_PROJ, "weapon_hammer_proj", GAME, 0, 0, 0, 0) \
	SPRITE(WEAPON_NINJA_BODY, "weapon_ninja_body", GAME, 2, 10, 7, 2) \
	SPRITE(WEAPON_NINJA_CURSOR, "weapon_ninja_cursor", GAME, 0, 10, 2, 2) \
	SPRITE(WEAPON_NINJA_PROJ, "weapon_ninja_proj", GAME, 0, 0, 0, 0) \
	SPRITE(WEAPON_RIFLE_BODY, "weapon_rifle_body", GAME, 2, 12, 7, 3) \
	SPRITE(WEAPON_RIFLE_CURSOR, "weapon_rifle_cursor", GAME, 0, 12, 2, 2) \
	SPRITE(WEAPON_RIFLE_PROJ, "weapon_rifle_proj", GAME, 10, 12, 2, 2) \
	SPRITE(HOOK_CHAIN, "hook_chain", GAME, 2, 0, 1, 1) \
	SPRITE(HOOK_HEAD, "hook_head", GAME, 3, 0, 2, 1) \
	SPRITE(WEAPON_NINJA_MUZZLE1, "weapon_ninja_muzzle1", GAME, 25, 0, 7, 4) \
	SPRITE(WEAPON_NINJA_MUZZLE2, "weapon_ninja_muzzle2", GAME, 25, 4, 7, 4) \
	SPRITE(WEAPON_NINJA_MUZZLE3, "weapon_ninja_muzzle3", GAME, 25, 8, 7, 4) \
	SPRITE(PICKUP_HEALTH, "pickup_health", GAME, 10, 2, 2, 2) \
	SPRITE(PICKUP_ARMOR, "pickup_armor", GAME, 12, 2, 2, 2) \
	SPRITE(PICKUP_WEAPON, "pickup_weapon", GAME, 3, 0, 6, 2) \
	SPRITE(PICKUP_NINJA, "pickup_ninja", GAME, 3, 10, 7, 2) \
	SPRITE(FLAG_BLUE, "flag_blue", GAME, 12, 8, 4, 8) \
	SPRITE(FLAG_RED, "flag_red", GAME, 16, 8, 4, 8) \
	SPRITE(MOX_BODY, "mox_body", MOX, 0, 0, 3, 3) \
	SPRITE(MOX_BODY_OUTLINE, "mox_body_outline", MOX, 3, 0, 3, 3) \
	SPRITE(MOX_FOOT, "mox_foot", MOX, 6, 1, 2, 1) \
	SPRITE(MOX_FOOT_OUTLINE, "mox_foot_outline", MOX, 6, 2, 2, 1) \
	SPRITE(MOX_HAND, "mox_hand", MOX, 6, 0, 1, 1) \
	SPRITE(MOX_HAND_OUTLINE, "mox_hand_outline", MOX, 7, 0, 1, 1) \
	SPRITE(MOX_EYE_NORMAL, "mox_eye_normal", MOX, 2, 3, 1, 1) \
	SPRITE(MOX_EYE_ANGRY, "mox_eye_angry", MOX, 3, 3, 1, 1) \
	SPRITE(MOX_EYE_PAIN, "mox_eye_pain", MOX, 4, 3, 1, 1) \
	SPRITE(MOX_EYE_HAPPY, "mox_eye_happy", MOX, 5, 3, 1, 1) \
	SPRITE(MOX_EYE_DEAD, "mox_eye_dead", MOX, 6, 3, 1, 1) \
	SPRITE(MOX_EYE_SURPRISE, "mox_eye_surprise", MOX, 7, 3, 1, 1) \
	SPRITE(OOP, "oop", EMOTICONS, 0, 0, 1, 1) \
	SPRITE(EXCLAMATION, "exclamation", EMOTICONS, 1, 0, 1, 1) \
	SPRITE(HEARTS, "hearts", EMOTICONS, 2, 0, 1, 1) \
	SPRITE(DROP, "drop", EMOTICONS, 3, 0, 1, 1) \
	SPRITE(DOTDOT, "dotdot", EMOTICONS, 0, 1, 1, 1) \
	SPRITE(MUSIC1, "music1", EMOTICONS, 1, 1, 1, 1) \
	SPRITE(MUSIC2, "music2", EMOTICONS, 2, 1, 1, 1) \
	SPRITE(GHOST, "ghost", EMOTICONS, 3, 1, 1, 1) \
	SPRITE(SUSHI, "sushi", EMOTICONS, 0, 2, 1, 1) \
	SPRITE(SPLATMOX, "splatmox", EMOTICONS, 1, 2, 1, 1) \
	SPRITE(DEVILMOX, "devilmox", EMOTICONS, 2, 2, 1, 1) \
	SPRITE(ZOMG, "zomg", EMOTICONS, 3, 2, 1, 1) \
	SPRITE(ZZZ, "zzz", EMOTICONS, 0, 3, 1, 1) \
	SPRITE(BLANK1, "blank1", EMOTICONS, 1, 3, 1, 1) \
	SPRITE(DEADMOX, "deadmox", EMOTICONS, 2, 3, 1, 1) \
	SPRITE(BLANK2, "blank2", EMOTICONS, 3, 3, 1, 1) \
	SPRITE(BROWSE_LOCK, "browse_lock", BROWSEICONS, 0, 0, 1, 1) \
	SPRITE(BROWSE_HEART, "browse_heart", BROWSEICONS, 1, 0, 1, 1) \
	SPRITE(BROWSE_UNPURE, "browse_unpure", BROWSEICONS, 3, 0, 1, 1)

/* SOUNDSET(id, name, FILE(file) ...); every member is an equal alternative. */
#define CONTENT_SOUNDSETS(SOUNDSET, FILE) \
	SOUNDSET(GUN_FIRE, "gun_fire", \
		FILE("audio/wp_gun_fire-01.wv") FILE("audio/wp_gun_fire-02.wv") FILE("audio/wp_gun_fire-03.wv")) \
	SOUNDSET(SHOTGUN_FIRE, "shotgun_fire", \
		FILE("audio/wp_shotty_fire-01.wv") FILE("audio/wp_shotty_fire-02.wv") FILE("audio/wp_shotty_fire-03.wv")) \
	SOUNDSET(GRENADE_FIRE, "grenade_fire", \
		FILE("audio/wp_flump_launch-01.wv") FILE("audio/wp_flump_launch-02.wv") FILE("audio/wp_flump_launch-03.wv")) \
	SOUNDSET(HAMMER_FIRE, "hammer_fire", \
		FILE("audio/wp_hammer_swing-01.wv") FILE("audio/wp_hammer_swing-02.wv") FILE("audio/wp_hammer_swing-03.wv")) \
	SOUNDSET(HAMMER_HIT, "hammer_hit", \
		FILE("audio/wp_hammer_hit-01.wv") FILE("audio/wp_hammer_hit-02.wv") FILE("audio/wp_hammer_hit-03.wv")) \
	SOUNDSET(NINJA_FIRE, "ninja_fire", \
		FILE("audio/wp_ninja_attack-01.wv") FILE("audio/wp_ninja_attack-02.wv") FILE("audio/wp_ninja_attack-03.wv")) \
	SOUNDSET(GRENADE_EXPLODE, "grenade_explode", \
		FILE("audio/wp_flump_explo-01.wv") FILE("audio/wp_flump_explo-02.wv") FILE("audio/wp_flump_explo-03.wv")) \
	SOUNDSET(NINJA_HIT, "ninja_hit", \
		FILE("audio/wp_ninja_hit-01.wv") FILE("audio/wp_ninja_hit-02.wv") FILE("audio/wp_ninja_hit-03.wv")) \
	SOUNDSET(RIFLE_FIRE, "rifle_fire", \
		FILE("audio/wp_rifle_fire-01.wv") FILE("audio/wp_rifle_fire-02.wv") FILE("audio/wp_rifle_fire-03.wv")) \
	SOUNDSET(RIFLE_BOUNCE, "rifle_bounce", \
		FILE("audio/wp_rifle_bnce-01.wv") FILE("audio/wp_rifle_bnce-02.wv") FILE("audio/wp_rifle_bnce-03.wv")) \
	SOUNDSET(WEAPON_SWITCH, "weapon_switch", \
		FILE("audio/wp_switch-01.wv") FILE("audio/wp_switch-02.wv") FILE("audio/wp_switch-03.wv")) \
	SOUNDSET(PLAYER_PAIN_SHORT, "player_pain_short", \
		FILE("audio/vo_moxfault_pain_short-01.wv") FILE("audio/vo_moxfault_pain_short-02.wv") \
		FILE("audio/vo_moxfault_pain_short-03.wv") FILE("audio/vo_moxfault_pain_short-04.wv") \
		FILE("audio/vo_moxfault_pain_short-05.wv") FILE("audio/vo_moxfault_pain_short-06.wv") \
		FILE("audio/vo_moxfault_pain_short-07.wv") FILE("audio/vo_moxfault_pain_short-08.wv") \
		FILE("audio/vo_moxfault_pain_short-09.wv") FILE("audio/vo_moxfault_pain_short-10.wv") \
		FILE("audio/vo_moxfault_pain_short-11.wv") FILE("audio/vo_moxfault_pain_short-12.wv")) \
	SOUNDSET(PLAYER_PAIN_LONG, "player_pain_long", \
		FILE("audio/vo_moxfault_pain_long-01.wv") FILE("audio/vo_moxfault_pain_long-02.wv")) \
	SOUNDSET(BODY_LAND, "body_land", \
		FILE("audio/foley_land-01.wv") FILE("audio/foley_land-02.wv") \
		FILE("audio/foley_land-03.wv") FILE("audio/foley_land-04.wv")) \
	SOUNDSET(PLAYER_AIRJUMP, "player_airjump", \
		FILE("audio/foley_dbljump-01.wv") FILE("audio/foley_dbljump-02.wv") FILE("audio/foley_dbljump-03.wv")) \
	SOUNDSET(PLAYER_JUMP, "player_jump", \
		FILE("audio/foley_foot_left-01.wv") FILE("audio/foley_foot_left-02.wv") \
		FILE("audio/foley_foot_left-03.wv") FILE("audio/foley_foot_left-04.wv") \
		FILE("audio/foley_foot_right-01.wv") FILE("audio/foley_foot_right-02.wv") \
		FILE("audio/foley_foot_right-03.wv") FILE("audio/foley_foot_right-04.wv")) \
	SOUNDSET(PLAYER_DIE, "player_die", \
		FILE("audio/foley_body_splat-01.wv") FILE("audio/foley_body_splat-02.wv") FILE("audio/foley_body_splat-03.wv")) \
	SOUNDSET(PLAYER_SPAWN, "player_spawn", \
		FILE("audio/vo_moxfault_spawn-01.wv") FILE("audio/vo_moxfault_spawn-02.wv") \
		FILE("audio/vo_moxfault_spawn-03.wv") FILE("audio/vo_moxfault_spawn-04.wv") \
		FILE("audio/vo_moxfault_spawn-05.wv") FILE("audio/vo_moxfault_spawn-06.wv") \
		FILE("audio/vo_moxfault_spawn-07.wv")) \
	SOUNDSET(PLAYER_SKID, "player_skid", \
		FILE("audio/sfx_skid-01.wv") FILE("audio/sfx_skid-02.wv") \
		FILE("audio/sfx_skid-03.wv") FILE("audio/sfx_skid-04.wv")) \
	SOUNDSET(MOX_CRY, "mox_cry", \
		FILE("audio/vo_moxfault_cry-01.wv") FILE("audio/vo_moxfault_cry-02.wv")) \
	SOUNDSET(HOOK_LOOP, "hook_loop", \
		FILE("audio/hook_loop-01.wv") FILE("audio/hook_loop-02.wv")) \
	SOUNDSET(HOOK_ATTACH_GROUND, "hook_attach_ground", \
		FILE("audio/hook_attach-01.wv") FILE("audio/hook_attach-02.wv") FILE("audio/hook_attach-03.wv")) \
	SOUNDSET(HOOK_ATTACH_PLAYER, "hook_attach_player", \
		FILE("audio/foley_body_impact-01.wv") FILE("audio/foley_body_impact-02.wv") \
		FILE("audio/foley_body_impact-03.wv")) \
	SOUNDSET(HOOK_NOATTACH, "hook_noattach", \
		FILE("audio/hook_noattach-01.wv") FILE("audio/hook_noattach-02.wv")) \
	SOUNDSET(PICKUP_HEALTH, "pickup_health", \
		FILE("audio/sfx_pickup_hrt-01.wv") FILE("audio/sfx_pickup_hrt-02.wv")) \
	SOUNDSET(PICKUP_ARMOR, "pickup_armor", \
		FILE("audio/sfx_pickup_arm-01.wv") FILE("audio/sfx_pickup_arm-02.wv") \
		FILE("audio/sfx_pickup_arm-03.wv") FILE("audio/sfx_pickup_arm-04.wv")) \
	SOUNDSET(PICKUP_GRENADE, "pickup_grenade", FILE("audio/sfx_pickup_launcher.wv")) \
	SOUNDSET(PICKUP_SHOTGUN, "pickup_shotgun", FILE("audio/sfx_pickup_sg.wv")) \
	SOUNDSET(PICKUP_NINJA, "pickup_ninja", FILE("audio/sfx_pickup_ninja.wv")) \
	SOUNDSET(WEAPON_SPAWN, "weapon_spawn", \
		FILE("audio/sfx_spawn_wpn-01.wv") FILE("audio/sfx_spawn_wpn-02.wv") FILE("audio/sfx_spawn_wpn-03.wv")) \
	SOUNDSET(WEAPON_NOAMMO, "weapon_noammo", \
		FILE("audio/wp_noammo-01.wv") FILE("audio/wp_noammo-02.wv") FILE("audio/wp_noammo-03.wv") \
		FILE("audio/wp_noammo-04.wv") FILE("audio/wp_noammo-05.wv")) \
	SOUNDSET(HIT, "hit", FILE("audio/sfx_hit_weak-01.wv") FILE("audio/sfx_hit_weak-02.wv")) \
	SOUNDSET(CHAT_SERVER, "chat_server", FILE("audio/sfx_msg-server.wv")) \
	SOUNDSET(CHAT_CLIENT, "chat_client", FILE("audio/sfx_msg-client.wv")) \
	SOUNDSET(CTF_DROP, "ctf_drop", FILE("audio/sfx_ctf_drop.wv")) \
	SOUNDSET(CTF_RETURN, "ctf_return", FILE("audio/sfx_ctf_rtn.wv")) \
	SOUNDSET(CTF_GRAB_PL, "ctf_grab_pl", FILE("audio/sfx_ctf_grab_pl.wv")) \
	SOUNDSET(CTF_GRAB_EN, "ctf_grab_en", FILE("audio/sfx_ctf_grab_en.wv")) \
	SOUNDSET(CTF_CAPTURE, "ctf_capture", FILE("audio/sfx_ctf_cap_pl.wv"))

/* ANIMATION(id, name, body, back foot, front foot, attachment), each part a
 * run of KF(time, x, y, angle in turns). */
#define CONTENT_ANIMATIONS(ANIMATION, KF) \
	ANIMATION(BASE, "base", \
		KF(0.0f, 0.0f, -4.0f, 0.0f), \
		KF(0.0f, 0.0f, 10.0f, 0.0f), \
		KF(0.0f, 0.0f, 10.0f, 0.0f), \
		) \
	ANIMATION(IDLE, "idle", \
		, \
		KF(0.0f, -7.0f, 0.0f, 0.0f), \
		KF(0.0f, 7.0f, 0.0f, 0.0f), \
		) \
	ANIMATION(INAIR, "inair", \
		, \
		KF(0.0f, -3.0f, 0.0f, -0.1f), \
		KF(0.0f, 3.0f, 0.0f, -0.1f), \
		) \
	ANIMATION(WALK, "walk", \
		KF(0.0f, 0.0f, 0.0f, 0.0f) KF(0.2f, 0.0f, -1.0f, 0.0f) KF(0.4f, 0.0f, 0.0f, 0.0f) \
		KF(0.6f, 0.0f, 0.0f, 0.0f) KF(0.8f, 0.0f, -1.0f, 0.0f) KF(1.0f, 0.0f, 0.0f, 0.0f), \
		KF(0.0f, 8.0f, 0.0f, 0.0f) KF(0.2f, -8.0f, 0.0f, 0.0f) KF(0.4f, -10.0f, -4.0f, 0.2f) \
		KF(0.6f, -8.0f, -8.0f, 0.3f) KF(0.8f, 4.0f, -4.0f, -0.2f) KF(1.0f, 8.0f, 0.0f, 0.0f), \
		KF(0.0f, -10.0f, -4.0f, 0.2f) KF(0.2f, -8.0f, -8.0f, 0.3f) KF(0.4f, 4.0f, -4.0f, -0.2f) \
		KF(0.6f, 8.0f, 0.0f, 0.0f) KF(0.8f, 8.0f, 0.0f, 0.0f) KF(1.0f, -10.0f, -4.0f, 0.2f), \
		) \
	ANIMATION(HAMMER_SWING, "hammer_swing", \
		, , , \
		KF(0.0f, 0.0f, 0.0f, -0.1f) KF(0.3f, 0.0f, 0.0f, 0.25f) KF(0.4f, 0.0f, 0.0f, 0.3f) \
		KF(0.5f, 0.0f, 0.0f, 0.25f) KF(1.0f, 0.0f, 0.0f, -0.1f)) \
	ANIMATION(NINJA_SWING, "ninja_swing", \
		, , , \
		KF(0.0f, 0.0f, 0.0f, -0.25f) KF(0.1f, 0.0f, 0.0f, -0.05f) KF(0.15f, 0.0f, 0.0f, 0.35f) \
		KF(0.42f, 0.0f, 0.0f, 0.4f) KF(0.5f, 0.0f, 0.0f, 0.35f) KF(1.0f, 0.0f, 0.0f, -0.25f))

/* PICKUP(id, name, respawn time in s, spawn delay in s); the id is the type
 * of the pickup net object. */
#define CONTENT_PICKUPS(PICKUP) \
	PICKUP(HEALTH, "health", 15, 0) \
	PICKUP(ARMOR, "armor", 15, 0) \
	PICKUP(WEAPON, "weapon", 15, 0) \
	PICKUP(NINJA, "ninja", 90, 90)

/* WEAPON(id, name, body, cursor and projectile sprite ids, MUZZLE(sprite id)
 * run, visual size, fire delay in ms, max ammo, ammo regeneration in ms,
 * damage, offset x, offset y, muzzle offset x, muzzle offset y, muzzle
 * duration); the id is the weapon number. */
#define CONTENT_WEAPONS(WEAPON, MUZZLE) \
	WEAPON(HAMMER, "hammer", WEAPON_HAMMER_BODY, WEAPON_HAMMER_CURSOR, WEAPON_HAMMER_PROJ, \
		, 96, 125, 10, 0, 3, 4.0f, -20.0f, 0.0f, 0.0f, 5.0f) \
	WEAPON(GUN, "gun", WEAPON_GUN_BODY, WEAPON_GUN_CURSOR, WEAPON_GUN_PROJ, \
		MUZZLE(WEAPON_GUN_MUZZLE1) MUZZLE(WEAPON_GUN_MUZZLE2) MUZZLE(WEAPON_GUN_MUZZLE3), \
		64, 125, 10, 500, 1, 32.0f, -4.0f, 50.0f, 6.0f, 5.0f) \
	WEAPON(SHOTGUN, "shotgun", WEAPON_SHOTGUN_BODY, WEAPON_SHOTGUN_CURSOR, WEAPON_SHOTGUN_PROJ, \
		MUZZLE(WEAPON_SHOTGUN_MUZZLE1) MUZZLE(WEAPON_SHOTGUN_MUZZLE2) MUZZLE(WEAPON_SHOTGUN_MUZZLE3), \
		96, 500, 10, 0, 1, 24.0f, -2.0f, 70.0f, 6.0f, 5.0f) \
	WEAPON(GRENADE, "grenade", WEAPON_GRENADE_BODY, WEAPON_GRENADE_CURSOR, WEAPON_GRENADE_PROJ, \
		, 96, 500, 10, 0, 1, 24.0f, -2.0f, 0.0f, 0.0f, 5.0f) \
	WEAPON(RIFLE, "rifle", WEAPON_RIFLE_BODY, WEAPON_RIFLE_CURSOR, WEAPON_RIFLE_PROJ, \
		, 92, 800, 10, 0, 5, 24.0f, -2.0f, 0.0f, 0.0f, 5.0f) \
	WEAPON(NINJA, "ninja", WEAPON_NINJA_BODY, WEAPON_NINJA_CURSOR, WEAPON_NINJA_PROJ, \
		MUZZLE(WEAPON_NINJA_MUZZLE1) MUZZLE(WEAPON_NINJA_MUZZLE2) MUZZLE(WEAPON_NINJA_MUZZLE3), \
		96, 800, 10, 0, 9, 0.0f, 0.0f, 40.0f, -4.0f, 5.0f)

/* NINJA(duration in ms, movement time in ms, dash velocity in units a tick) */
#define CONTENT_NINJA(NINJA) NINJA(15000, 200, 50)
