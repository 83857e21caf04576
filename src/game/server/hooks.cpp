/* The hooks through which the server engine drives the game. */
#include "entities/character.h"
#include "gamecontext.h"
#include "gamecontroller_ctf.h"
#include "gamecontroller_dm.h"
#include "gamecontroller_mod.h"
#include "gamecontroller_tdm.h"
#include "race_controller.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/map.h>
#include <engine/packer.h>
#include <engine/server.h>
#include <engine/snapshot.h>
#include <game/collision.h>
#include <game/layers.h>
#include <game/mapitems.h>
#include <game/protocol.h>

void mods_console_init()
{
	GAMECONTEXT::register_commands();
}

/* The controller of the game type named by sv_gametype (exact names, in
   this order); a name it does not know plays deathmatch. */
static GAMECONTROLLER *create_controller(const char *gametype)
{
	if(str_comp(gametype, "mod") == 0)
		return new GAMECONTROLLER_MOD();
	if(str_comp(gametype, "ctf") == 0)
		return new GAMECONTROLLER_CTF();
	if(str_comp(gametype, "tdm") == 0)
		return new GAMECONTROLLER_TDM();
	if(str_comp(gametype, "race") == 0)
		return new GAMECONTROLLER_RACE();
	return new GAMECONTROLLER_DM();
}

/* Every game-layer tile above 190 is a map entity (index - 191), handed to
   the controller at the tile's centre, row by row from the top. */
static void create_map_entities()
{
	// Without a game layer tiles stays null and the controller is told of no entities.
	MAPITEM_LAYER_TILEMAP *layer = layers_game_layer();
	TILE *tiles = layer ? (TILE *)map_get_data(layer->data) : nullptr;
	if(!tiles)
		return;
	for(int y = 0; y < layer->height; y++)
	{
		for(int x = 0; x < layer->width; x++)
		{
			// An index of 192 is handed over as entity 1, and 191 as entity 0.
			int index = tiles[y * layer->width + x].index;
			if(index > ENTITY_OFFSET - 1)
				game.controller->on_entity(index - ENTITY_OFFSET, vec2(x * (float)TILE_SIZE + TILE_SIZE / 2, y * (float)TILE_SIZE + TILE_SIZE / 2));
		}
	}
}

void mods_init()
{
	for(int i = 0; i < NUM_NETOBJTYPES; i++)
		snap_set_staticsize(i, netobj_get_size(i));

	// The collision setup is tried only when the layers loaded. A failure is logged and the game
	// still gets its controller, which the other hooks rely on.
	if(!layers_init() || !col_init())
		dbg_msg("game", "the map has no usable game layer; the world is empty");

	// The controller must exist before the map entities are created, as create_map_entities()
	// calls it for each one.
	game.controller = create_controller(config.sv_gametype);
	create_map_entities();
}

void mods_shutdown()
{
	delete game.controller;
	// Hooks such as mods_client_drop() test this pointer, so it must not keep pointing at the
	// deleted controller.
	game.controller = nullptr;
	game.clear();
}

void mods_tick()
{
	game.check_pure_tuning();
	game.tick();
}

void mods_presnap()
{
}

void mods_snap(int client_id)
{
	game.snap(client_id);
}

void mods_postsnap()
{
	// Events are cleared here and not in mods_snap(), which runs for one client at a time: the
	// first client's snapshot would otherwise take them from the rest.
	game.events.clear();
}

void mods_connected(int client_id)
{
	// The id is checked before it is used as an index into game.players.
	if(!client_id_valid(client_id) || !game.controller)
		return;
	if(game.players[client_id])
	{
		dbg_msg("game", "client %d connected twice; keeping its player", client_id);
		return;
	}

	game.players[client_id] = new(client_id) PLAYER(client_id);
	if(config.sv_tournament_mode)
		game.players[client_id]->team = TEAM_SPECTATORS;
	else
		game.players[client_id]->team = game.controller->get_auto_team(client_id);
	// Runs after the team is set, so the newcomer counts for the side it was given.
	game.controller->check_team_balance();

	NETMSG_SV_MOTD msg;
	msg.message = config.sv_motd;
	// The message is sent only when packing succeeded, which pack() reports with 0.
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(client_id);
}

void mods_client_enter(int client_id)
{
	PLAYER *p = game.player(client_id);
	if(!p || !game.controller)
		return;

	// This only asks for a spawn, and does nothing for a spectator; PLAYER::tick() creates the
	// character later.
	p->respawn();
	dbg_msg("game", "join player='%d:%s'", client_id, server_clientname(client_id));
	// A race score is the negated time in whole seconds and is replaced only by a higher one.
	// Starting at -9999 lets a first finish of 75 seconds count as -75, where a start at 0 would
	// block it.
	p->score = game.controller->is_race() ? -9999 : 0;
	// The store is null when the game keeps no race records.
	if(SCORE *score = race_score())
		score->initPlayer(client_id);

	char buf[512];
	str_format(buf, sizeof(buf), "%s entered and joined the %s", server_clientname(client_id),
		game.controller->get_team_name(p->team));
	game.send_chat(-1, GAMECONTEXT::CHAT_ALL, buf);
	dbg_msg("game", "team_join player='%d:%s' team=%d", client_id, server_clientname(client_id), p->team);
}

void mods_client_drop(int client_id)
{
	PLAYER *p = game.player(client_id);
	if(!p)
		return;
	game.abort_vote_kick_on_disconnect(client_id);
	// Needs the player intact, as it kills the character and announces the departure, so it comes
	// before the delete.
	p->on_disconnect();
	delete p;
	// Emptied before the balance check, which would otherwise find a pointer to a deleted player.
	game.players[client_id] = nullptr;
	if(game.controller)
		game.controller->check_team_balance();
}

void mods_client_predicted_input(int client_id, void *input)
{
	PLAYER *p = game.player(client_id);
	// Input that arrives while the world is paused is dropped, not kept for later.
	if(!p || !input || game.world.paused)
		return;
	p->on_predicted_input((NETOBJ_PLAYER_INPUT *)input);
}

void mods_client_direct_input(int client_id, void *input)
{
	PLAYER *p = game.player(client_id);
	if(!p || !input || game.world.paused)
		return;
	p->on_direct_input((NETOBJ_PLAYER_INPUT *)input);
}

void mods_message(int msg_id, int client_id)
{
	game.on_message(msg_id, client_id);
}

const char *mods_net_version()
{
	return GAME_NETVERSION;
}

const char *mods_version()
{
	return GAME_VERSION;
}
