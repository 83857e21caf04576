/* The game protocol, described once.
 *
 * Every record, name and size table, validator, secure unpacker and packer
 * of game/protocol.h is generated from the lists below; nothing about a
 * net object or a game message is written anywhere else. The field order
 * is the wire order: snapshot items are arrays of these ints, messages
 * carry them as variable-length ints and NUL-terminated strings.
 *
 * Net objects: X(NAME, name, size in bytes, base record, lowest id, highest id)
 *   The base record's fields come first (NONE for none); an item whose id
 *   lies outside the id range is dropped. Fields of NETOBJ_FIELDS_<NAME>:
 *     INT(f)                 an int, not checked
 *     RANGE(f, min, max)     checked; an out-of-range value is counted and clamped
 *     RANGE_OR(f, min, max, none)
 *                            checked against min..max; an out-of-range value
 *                            is counted (none too) and reads as none
 *     ARRAY(f, count)        count ints, not checked
 *
 * Game messages: X(NAME, name), fields of NETMSG_FIELDS_<NAME>:
 *     INT(f), RANGE(f, min, max), ARRAY(f, count)   as above; a RANGE
 *                            outside its range makes the message fail on f
 *     STRING(f)              a string, cut at pack time so the message
 *                            always fits one chunk
 *     LIST(count, f, RECORD, max)
 *                            a count (0..max, else the message fails on
 *                            count), then that many records of ints
 */
#ifndef GAME_PROTOCOL_DATA_H
#define GAME_PROTOCOL_DATA_H

#define GAME_NETVERSION "0.5 b67d1f1a1eea234e"
#define GAME_VERSION "0.5.2"

#include "content.h"
#include "tuning.h"

#include <engine/clients.h>

/* Weapon numbers are the rows of the content's weapon table; a kill
   message's weapon may also be one of these. Sound ids are rows of its
   sound table, pickup types rows of its pickup table. */
enum
{
	PROTOCOL_MAX_CLIENTS = MAX_CLIENTS,

	WEAPON_GAME = -3, /* team change, leaving the game, admin kill */
	WEAPON_SELF = -2, /* the kill command */
	WEAPON_WORLD = -1, /* a death tile */

	EMOTE_NORMAL = 0,
	EMOTE_PAIN,
	EMOTE_HAPPY,
	EMOTE_SURPRISE,
	EMOTE_ANGRY,
	EMOTE_BLINK,
	NUM_EMOTES,

	NUM_EMOTICONS = 15,

	PLAYERSTATE_UNKNOWN = 0,
	PLAYERSTATE_PLAYING,
	PLAYERSTATE_IN_MENU,
	PLAYERSTATE_CHATTING,

	TEAM_SPECTATORS = -1,
	TEAM_RED = 0,
	TEAM_BLUE = 1,

	FLAG_ATSTAND = -2,
	FLAG_FREE = -1,

	GAMEFLAG_TEAMS = 1,
	GAMEFLAG_FLAGS = 2,

	KILLMSG_VICTIM_HAD_FLAG = 1,
	KILLMSG_KILLER_HAD_FLAG = 2,

	NETMSG_NUM_TUNEPARAMS = sizeof(TUNING_PARAMS) / sizeof(int),
	/* What a receiver holds of one extra-projectile message; the server
	   sends at most 5 (a shotgun shot). */
	NETMSG_MAX_EXTRA_PROJECTILES = 32,
};

#define PROTOCOL_NETOBJS(X) \
	X(PLAYER_INPUT, player_input, 40, NONE, 0, 65535) \
	X(PROJECTILE, projectile, 24, NONE, 0, 65535) \
	X(LASER, laser, 20, NONE, 0, 65535) \
	X(PICKUP, pickup, 16, NONE, 0, 65535) \
	X(FLAG, flag, 16, NONE, 0, 1) \
	X(GAME, game, 48, NONE, 0, 65535) \
	X(CHARACTER_CORE, character_core, 60, NONE, 0, 65535) \
	X(CHARACTER, character, 88, CHARACTER_CORE, 0, PROTOCOL_MAX_CLIENTS - 1) \
	X(PLAYER_INFO, player_info, 24, NONE, 0, PROTOCOL_MAX_CLIENTS - 1) \
	X(CLIENT_INFO, client_info, 60, NONE, 0, PROTOCOL_MAX_CLIENTS - 1) \
	X(COMMON, common, 8, NONE, 0, 65535) \
	X(EXPLOSION, explosion, 8, COMMON, 0, 65535) \
	X(SPAWN, spawn, 8, COMMON, 0, 65535) \
	X(HAMMERHIT, hammerhit, 8, COMMON, 0, 65535) \
	X(DEATH, death, 12, COMMON, 0, 65535) \
	X(SOUNDGLOBAL, soundglobal, 12, COMMON, 0, 65535) \
	X(SOUNDWORLD, soundworld, 12, COMMON, 0, 65535) \
	X(DAMAGEIND, damageind, 12, COMMON, 0, 65535)

#define NETOBJ_FIELDS_PLAYER_INPUT(INT, RANGE, RANGE_OR, ARRAY) \
	INT(direction) \
	INT(target_x) \
	INT(target_y) \
	INT(jump) \
	INT(fire) \
	INT(hook) \
	RANGE(player_state, 0, 4) \
	INT(wanted_weapon) \
	INT(next_weapon) \
	INT(prev_weapon)

#define NETOBJ_FIELDS_PROJECTILE(INT, RANGE, RANGE_OR, ARRAY) \
	INT(x) \
	INT(y) \
	INT(vel_x) \
	INT(vel_y) \
	RANGE(type, 0, NUM_WEAPONS - 1) \
	RANGE(start_tick, 0, 2147483647)

#define NETOBJ_FIELDS_LASER(INT, RANGE, RANGE_OR, ARRAY) \
	INT(x) \
	INT(y) \
	INT(from_x) \
	INT(from_y) \
	RANGE(start_tick, 0, 2147483647)

#define NETOBJ_FIELDS_PICKUP(INT, RANGE, RANGE_OR, ARRAY) \
	INT(x) \
	INT(y) \
	RANGE(type, 0, NUM_PICKUPS - 1) \
	RANGE(subtype, 0, NUM_WEAPONS - 1)

#define NETOBJ_FIELDS_FLAG(INT, RANGE, RANGE_OR, ARRAY) \
	INT(x) \
	INT(y) \
	RANGE(team, TEAM_RED, TEAM_BLUE) \
	RANGE(carried_by, FLAG_ATSTAND, PROTOCOL_MAX_CLIENTS - 1)

#define NETOBJ_FIELDS_GAME(INT, RANGE, RANGE_OR, ARRAY) \
	RANGE(flags, 0, 256) \
	RANGE(round_start_tick, 0, 2147483647) \
	RANGE(game_over, 0, 1) \
	RANGE(sudden_death, 0, 1) \
	RANGE(paused, 0, 1) \
	RANGE(score_limit, 0, 2147483647) \
	RANGE(time_limit, 0, 2147483647) \
	RANGE(warmup, 0, 2147483647) \
	RANGE(round_num, 0, 2147483647) \
	RANGE(round_current, 0, 2147483647) \
	INT(score_red) \
	INT(score_blue)

#define NETOBJ_FIELDS_CHARACTER_CORE(INT, RANGE, RANGE_OR, ARRAY) \
	INT(tick) \
	INT(x) \
	INT(y) \
	INT(vel_x) \
	INT(vel_y) \
	INT(angle) \
	RANGE(direction, -1, 1) \
	RANGE(jumped, 0, 3) \
	RANGE_OR(hooked_player, 0, PROTOCOL_MAX_CLIENTS - 1, -1) \
	RANGE(hook_state, -1, 5) \
	RANGE(hook_tick, 0, 2147483647) \
	INT(hook_x) \
	INT(hook_y) \
	INT(hook_dx) \
	INT(hook_dy)

#define NETOBJ_FIELDS_CHARACTER(INT, RANGE, RANGE_OR, ARRAY) \
	RANGE(player_state, 0, 3) \
	RANGE(health, 0, 10) \
	RANGE(armor, 0, 10) \
	RANGE(ammocount, 0, 10) \
	RANGE(weapon, 0, NUM_WEAPONS - 1) \
	RANGE(emote, 0, NUM_EMOTES) \
	RANGE(attacktick, 0, 2147483647)

#define NETOBJ_FIELDS_PLAYER_INFO(INT, RANGE, RANGE_OR, ARRAY) \
	RANGE(local, 0, 1) \
	RANGE(cid, 0, PROTOCOL_MAX_CLIENTS - 1) \
	RANGE(team, TEAM_SPECTATORS, TEAM_BLUE) \
	INT(score) \
	INT(latency) \
	INT(latency_flux)

/* name and skin: text in ints (str_to_ints, ints_to_str). */
#define NETOBJ_FIELDS_CLIENT_INFO(INT, RANGE, RANGE_OR, ARRAY) \
	ARRAY(name, 6) \
	ARRAY(skin, 6) \
	RANGE(use_custom_color, 0, 1) \
	INT(color_body) \
	INT(color_feet)

#define NETOBJ_FIELDS_COMMON(INT, RANGE, RANGE_OR, ARRAY) \
	INT(x) \
	INT(y)

#define NETOBJ_FIELDS_EXPLOSION(INT, RANGE, RANGE_OR, ARRAY)
#define NETOBJ_FIELDS_SPAWN(INT, RANGE, RANGE_OR, ARRAY)
#define NETOBJ_FIELDS_HAMMERHIT(INT, RANGE, RANGE_OR, ARRAY)

#define NETOBJ_FIELDS_DEATH(INT, RANGE, RANGE_OR, ARRAY) \
	RANGE(cid, 0, PROTOCOL_MAX_CLIENTS - 1)

#define NETOBJ_FIELDS_SOUNDGLOBAL(INT, RANGE, RANGE_OR, ARRAY) \
	RANGE(soundid, 0, NUM_SOUNDS - 1)

#define NETOBJ_FIELDS_SOUNDWORLD(INT, RANGE, RANGE_OR, ARRAY) \
	RANGE(soundid, 0, NUM_SOUNDS - 1)

#define NETOBJ_FIELDS_DAMAGEIND(INT, RANGE, RANGE_OR, ARRAY) \
	INT(angle)

#define PROTOCOL_NETMSGS(X) \
	X(SV_MOTD, sv_motd) \
	X(SV_BROADCAST, sv_broadcast) \
	X(SV_CHAT, sv_chat) \
	X(SV_KILLMSG, sv_killmsg) \
	X(SV_SOUNDGLOBAL, sv_soundglobal) \
	X(SV_TUNEPARAMS, sv_tuneparams) \
	X(SV_EXTRAPROJECTILE, sv_extraprojectile) \
	X(SV_READYTOENTER, sv_readytoenter) \
	X(SV_WEAPONPICKUP, sv_weaponpickup) \
	X(SV_EMOTICON, sv_emoticon) \
	X(SV_VOTE_CLEAROPTIONS, sv_vote_clearoptions) \
	X(SV_VOTE_OPTION, sv_vote_option) \
	X(SV_VOTE_SET, sv_vote_set) \
	X(SV_VOTE_STATUS, sv_vote_status) \
	X(CL_SAY, cl_say) \
	X(CL_SETTEAM, cl_setteam) \
	X(CL_STARTINFO, cl_startinfo) \
	X(CL_CHANGEINFO, cl_changeinfo) \
	X(CL_KILL, cl_kill) \
	X(CL_EMOTICON, cl_emoticon) \
	X(CL_VOTE, cl_vote) \
	X(CL_CALLVOTE, cl_callvote)

#define NETMSG_FIELDS_SV_MOTD(INT, RANGE, STRING, ARRAY, LIST) \
	STRING(message)

#define NETMSG_FIELDS_SV_BROADCAST(INT, RANGE, STRING, ARRAY, LIST) \
	STRING(message)

/* cid -1: a message from the server itself. */
#define NETMSG_FIELDS_SV_CHAT(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(team, -1, 1) \
	RANGE(cid, -1, PROTOCOL_MAX_CLIENTS - 1) \
	STRING(message)

/* mode_special: KILLMSG_ bits. */
#define NETMSG_FIELDS_SV_KILLMSG(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(killer, 0, PROTOCOL_MAX_CLIENTS - 1) \
	RANGE(victim, 0, PROTOCOL_MAX_CLIENTS - 1) \
	RANGE(weapon, WEAPON_GAME, NUM_WEAPONS - 1) \
	INT(mode_special)

#define NETMSG_FIELDS_SV_SOUNDGLOBAL(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(soundid, 0, NUM_SOUNDS - 1)

/* The tuning parameters as raw hundredths, in parameter order. */
#define NETMSG_FIELDS_SV_TUNEPARAMS(INT, RANGE, STRING, ARRAY, LIST) \
	ARRAY(params, NETMSG_NUM_TUNEPARAMS)

#define NETMSG_FIELDS_SV_EXTRAPROJECTILE(INT, RANGE, STRING, ARRAY, LIST) \
	LIST(num, projectiles, NETOBJ_PROJECTILE, NETMSG_MAX_EXTRA_PROJECTILES)

#define NETMSG_FIELDS_SV_READYTOENTER(INT, RANGE, STRING, ARRAY, LIST)

#define NETMSG_FIELDS_SV_WEAPONPICKUP(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(weapon, 0, NUM_WEAPONS - 1)

#define NETMSG_FIELDS_SV_EMOTICON(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(cid, 0, PROTOCOL_MAX_CLIENTS - 1) \
	RANGE(emoticon, 0, NUM_EMOTICONS - 1)

#define NETMSG_FIELDS_SV_VOTE_CLEAROPTIONS(INT, RANGE, STRING, ARRAY, LIST)

#define NETMSG_FIELDS_SV_VOTE_OPTION(INT, RANGE, STRING, ARRAY, LIST) \
	STRING(command)

/* timeout 0 with two empty texts: no vote runs. */
#define NETMSG_FIELDS_SV_VOTE_SET(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(timeout, 0, 60) \
	STRING(description) \
	STRING(command)

#define NETMSG_FIELDS_SV_VOTE_STATUS(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(yes, 0, PROTOCOL_MAX_CLIENTS) \
	RANGE(no, 0, PROTOCOL_MAX_CLIENTS) \
	RANGE(pass, 0, PROTOCOL_MAX_CLIENTS) \
	RANGE(total, 0, PROTOCOL_MAX_CLIENTS)

/* team 1: team chat. */
#define NETMSG_FIELDS_CL_SAY(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(team, 0, 1) \
	STRING(message)

#define NETMSG_FIELDS_CL_SETTEAM(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(team, TEAM_SPECTATORS, TEAM_BLUE)

#define NETMSG_FIELDS_CL_STARTINFO(INT, RANGE, STRING, ARRAY, LIST) \
	STRING(name) \
	STRING(skin) \
	RANGE(use_custom_color, 0, 1) \
	INT(color_body) \
	INT(color_feet)

#define NETMSG_FIELDS_CL_CHANGEINFO NETMSG_FIELDS_CL_STARTINFO

#define NETMSG_FIELDS_CL_KILL(INT, RANGE, STRING, ARRAY, LIST)

#define NETMSG_FIELDS_CL_EMOTICON(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(emoticon, 0, NUM_EMOTICONS - 1)

/* -1 no, 1 yes. */
#define NETMSG_FIELDS_CL_VOTE(INT, RANGE, STRING, ARRAY, LIST) \
	RANGE(vote, -1, 1)

/* type: "option" or "kick". */
#define NETMSG_FIELDS_CL_CALLVOTE(INT, RANGE, STRING, ARRAY, LIST) \
	STRING(type) \
	STRING(value)

#endif
