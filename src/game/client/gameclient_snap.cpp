/* Reading a new current snapshot into `snap` and `clients`, and playing its
 * events.
 *
 * The pass order matters: first every item is validated (a rejected one is
 * hidden from everything after), then the events play, then the objects are
 * read. Characters are read only when they are in the previous snapshot
 * too, each copy advanced from the tick it names to its snapshot's tick.
 */
#include "gameclient.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <engine/packer.h>
#include <game/content.h>

#include "components/effects.h"
#include "components/skins.h"
#include "components/sounds.h"

#include <stdlib.h>
#include <string.h>

enum
{
	/* packed HSL of the team colours */
	TEAM_COLOR_RED = 65387,
	TEAM_COLOR_BLUE = 10223467,

	/* the largest net object; anything bigger fails its size check */
	MAX_ITEM_INTS = 64,
};

/* A hostile server can send bad items in every snapshot: say so at most
   once a second. */
static int dropped_items = 0;
static int64_t dropped_items_logged = 0;

static void note_dropped_item(int index, const SNAP_ITEM &item, const char *reason)
{
	dropped_items++;
	if(config.debug)
		dbg_msg("game", "invalidated index=%d type=%d (%s) size=%d id=%d", index, item.type, netobj_get_name(item.type),
			item.datasize, item.id);
	const int64_t now = time_get();
	if(now - dropped_items_logged >= time_freq())
	{
		dbg_msg("game", "dropped %d invalid snapshot item(s), last type=%d id=%d size=%d: %s", dropped_items, item.type,
			item.id, item.datasize, reason);
		dropped_items = 0;
		dropped_items_logged = now;
	}
}

/* Every item of the current snapshot still in view, in index order. */
template<typename VISIT>
static void for_each_item(VISIT visit)
{
	const int num = snap_num_items(SNAP_CURRENT);
	for(int index = 0; index < num; index++)
	{
		SNAP_ITEM item;
		void *data = snap_get_item(SNAP_CURRENT, index, &item);
		if(data)
			visit(index, item, data);
	}
}

/* The protocol checks a character's core fields only for the core type,
   where "no hook" counts as a correction; a character's own core is
   checked here, with -1 as the hook target nobody. The field that is out
   of range, or null. The direction is the player's own input, which the
   server passes on as it came: it is taken by its sign, so that a player
   cannot make himself invisible by sending a strange one. */
static const char *character_core_invalid(NETOBJ_CHARACTER_CORE *core)
{
	core->direction = core->direction < 0 ? -1 : core->direction > 0 ? 1 : 0;
	const struct
	{
		const char *name;
		int value, min, max;
	} fields[] = {
		{"jumped", core->jumped, 0, 3},
		{"hooked_player", core->hooked_player, -1, PROTOCOL_MAX_CLIENTS - 1},
		{"hook_state", core->hook_state, HOOK_STATE_RETRACTED, HOOK_STATE_GRABBED},
		{"hook_tick", core->hook_tick, 0, 0x7fffffff},
	};
	for(const auto &f : fields)
		if(f.value < f.min || f.value > f.max)
			return f.name;
	return nullptr;
}

/* A character's player state is its player's input as the server got it:
   clamped like the direction, not a reason to hide the character. The
   validator checks it first, so a correction of it alone is one
   correction, named after it. */
static bool own_input_corrected(int type, int corrections_before)
{
	return type == NETOBJTYPE_CHARACTER && netobj_num_corrections() == corrections_before + 1 &&
	       str_comp(netobj_corrected_on(), "player_state") == 0;
}

void GAMECLIENT::validate_snapshot()
{
	for_each_item([](int index, const SNAP_ITEM &item, void *data) {
		/* The protocol's validator clamps a field that is out of range; here
		   such an item is dropped whole, so nothing reads a clamped guess. */
		const int corrections = netobj_num_corrections();
		const char *reason = nullptr;
		if(netobj_validate_item(item.type, item.id, data, item.datasize) != 0)
			reason = "unknown type, wrong size or id out of range";
		else if(netobj_num_corrections() != corrections && !own_input_corrected(item.type, corrections))
			reason = netobj_corrected_on();
		else if(item.type == NETOBJTYPE_CHARACTER)
			reason = character_core_invalid((NETOBJ_CHARACTER_CORE *)data);
		if(!reason)
			return;

		note_dropped_item(index, item, reason);
		snap_invalidate_item(SNAP_CURRENT, index);
	});
}

void GAMECLIENT::on_snapshot()
{
	new_tick = true;
	mem_zero(&snap, sizeof(snap));
	snap.local_cid = -1;

	validate_snapshot();
	process_events();

	if(config.dbg_stress && client_tick() % 100 == 0)
	{
		char message[64];
		const int length = rand() % 63;
		for(int i = 0; i < length; i++)
			message[i] = (char)('a' + rand() % 25);
		message[length] = 0;
		NETMSG_CL_SAY msg;
		msg.team = rand() & 1;
		msg.message = message;
		if(msg.pack(MSGFLAG_VITAL) == 0)
			client_send_msg();
	}

	snap.team_size[0] = snap.team_size[1] = 0;

	for_each_item([this](int index, const SNAP_ITEM &item, const void *data) {
		if(item.type == NETOBJTYPE_CLIENT_INFO)
			read_client_info(item.id, (const NETOBJ_CLIENT_INFO *)data);
		else if(item.type == NETOBJTYPE_PLAYER_INFO)
			read_player_info(item.id, (const NETOBJ_PLAYER_INFO *)data);
		else if(item.type == NETOBJTYPE_CHARACTER)
			read_character(item.id, (const NETOBJ_CHARACTER *)data);
		else if(item.type == NETOBJTYPE_GAME)
			snap.gameobj = (const NETOBJ_GAME *)data;
		else if(item.type == NETOBJTYPE_FLAG && item.id >= 0)
			snap.flags[item.id % 2] = (const NETOBJ_FLAG *)data;
	});

	if(snap.local_cid < 0)
		snap.spectate = true;
	else if(snap.characters[snap.local_cid].active)
	{
		snap.local_character = &snap.characters[snap.local_cid].cur;
		snap.local_prev_character = &snap.characters[snap.local_cid].prev;
		local_character_pos = vec2((float)snap.local_character->x, (float)snap.local_character->y);
	}

	update_servermode();

	for(CLIENT_DATA &client : clients)
		client.update_render_info();
}

static void one_line(char *text)
{
	for(unsigned char *c = (unsigned char *)text; *c; c++)
		if(*c < 32)
			*c = ' ';
}

void GAMECLIENT::read_client_info(int id, const NETOBJ_CLIENT_INFO *info)
{
	if(!client_id_valid(id))
		return;
	CLIENT_DATA &client = clients[id];

	/* one line each: every control character goes, tabs and line breaks
	   too, before anything draws them */
	ints_to_str(info->name, 6, client.name);
	ints_to_str(info->skin, 6, client.skin_name);
	one_line(client.name);
	one_line(client.skin_name);
	client.use_custom_color = info->use_custom_color;
	client.color_body = info->color_body;
	client.color_feet = info->color_feet;

	/* names of special skins are not for players */
	if(client.skin_name[0] == 'x' || client.skin_name[1] == '_')
		str_copy(client.skin_name, "default", sizeof(client.skin_name));

	client.skin_info.color_body = SKINS::get_color(client.color_body);
	client.skin_info.color_feet = SKINS::get_color(client.color_feet);
	client.skin_info.size = 64;

	client.skin_id = skins->find(client.skin_name);
	if(client.skin_id < 0)
		client.skin_id = skins->find("default");
	if(client.skin_id < 0)
		client.skin_id = 0;

	if(client.use_custom_color)
		client.skin_info.texture = skins->get(client.skin_id)->color_texture;
	else
	{
		client.skin_info.texture = skins->get(client.skin_id)->org_texture;
		client.skin_info.color_body = vec4(1, 1, 1, 1);
		client.skin_info.color_feet = vec4(1, 1, 1, 1);
	}

	client.update_render_info();
	snap.num_players++;
}

void GAMECLIENT::read_player_info(int id, const NETOBJ_PLAYER_INFO *info)
{
	/* the validator has kept cid within the clients and team within -1..1 */
	if(!client_id_valid(info->cid) || info->team < TEAM_SPECTATORS || info->team > TEAM_BLUE)
		return;
	clients[info->cid].team = info->team;
	snap.player_infos[info->cid] = info;

	if(info->local)
	{
		snap.local_cid = id;
		snap.local_info = info;
		if(info->team == TEAM_SPECTATORS)
			snap.spectate = true;
	}

	if(info->team != TEAM_SPECTATORS)
		snap.team_size[info->team]++;
}

void GAMECLIENT::read_character(int id, const NETOBJ_CHARACTER *character)
{
	if(!client_id_valid(id))
		return;
	const void *old = snap_find_item(SNAP_PREV, NETOBJTYPE_CHARACTER, id);
	if(!old)
		return;

	SNAPSTATE::CHARACTERINFO &info = snap.characters[id];
	info.active = true;
	mem_copy(&info.prev, old, sizeof(info.prev));
	mem_copy(&info.cur, character, sizeof(info.cur));
	if(info.prev.tick)
		evolve(&info.prev, client_prevtick());
	if(info.cur.tick)
		evolve(&info.cur, client_tick());
}

void GAMECLIENT::update_servermode()
{
	SERVER_INFO info;
	client_serverinfo(&info);
	if(!info.gametype[0])
		return;
	if(str_comp(info.gametype, "DM") == 0 || str_comp(info.gametype, "TDM") == 0 || str_comp(info.gametype, "CTF") == 0)
	{
		const TUNING_PARAMS standard;
		servermode = mem_comp(&standard, &tuning, sizeof(TUNING_PARAMS)) == 0 ? 0 : 2;
	}
	else
		servermode = 1;
}

void GAMECLIENT::CLIENT_DATA::update_render_info()
{
	render_info = skin_info;

	const NETOBJ_GAME *game = gameclient.snap.gameobj;
	if(!game || !(game->flags & GAMEFLAG_TEAMS) || (team != TEAM_RED && team != TEAM_BLUE))
		return;

	/* team games draw everyone in the team's colour */
	render_info.texture = gameclient.skins->get(skin_id)->color_texture;
	const vec4 color = SKINS::get_color(team == TEAM_RED ? TEAM_COLOR_RED : TEAM_COLOR_BLUE);
	render_info.color_body = color;
	render_info.color_feet = color;
}

void evolve(NETOBJ_CHARACTER *character, int tick)
{
	/* a character item far behind the snapshot is caught up only so far;
	   the tick is hostile, so the distance is taken in 64 bits */
	const int64_t behind = (int64_t)tick - character->tick;
	if(behind <= 0)
		return;
	const int steps = behind > EVOLVE_MAX_TICKS ? EVOLVE_MAX_TICKS : (int)behind;

	WORLD_CORE world;
	CHARACTER_CORE core;
	core.world = &world;
	core.read(character);

	for(int i = 0; i < steps; i++)
	{
		core.tick(false);
		core.move();
		core.quantize();
	}

	core.write(character);
	character->tick = tick;
}

void GAMECLIENT::process_events()
{
	if(suppress_events)
		return;

	for_each_item([this](int index, const SNAP_ITEM &item, const void *data) {
		/* every event starts with its position; only events are read, and
		   each has passed the size check */
		if(item.type < NETOBJTYPE_EXPLOSION || item.type > NETOBJTYPE_DAMAGEIND)
			return;
		const NETOBJ_COMMON *common = (const NETOBJ_COMMON *)data;
		const vec2 pos((float)common->x, (float)common->y);
		switch(item.type)
		{
		case NETOBJTYPE_EXPLOSION:
			effects->explosion(pos);
			break;
		case NETOBJTYPE_SPAWN:
			effects->playerspawn(pos);
			break;
		case NETOBJTYPE_HAMMERHIT:
			effects->hammerhit(pos);
			break;
		case NETOBJTYPE_DEATH:
			effects->playerdeath(pos, ((const NETOBJ_DEATH *)data)->cid);
			break;
		case NETOBJTYPE_SOUNDWORLD:
			sounds->play(SOUNDS::CHN_WORLD, ((const NETOBJ_SOUNDWORLD *)data)->soundid, 1.0f, pos);
			break;
		case NETOBJTYPE_DAMAGEIND:
		{
			const float angle = ((const NETOBJ_DAMAGEIND *)data)->angle / 256.0f;
			effects->damage_indicator(pos, vec2(cosf(angle), sinf(angle)));
			break;
		}
		default:
			break;
		}
	});
}
