/*
 * Holds the global game state and moves it forward: tick runs the world, the controller, the
 * players and the vote in that order, and snap collects one client's view of the game. The create_
 * methods mostly queue events in a shared buffer, where they wait for a snapshot and are dropped
 * when it is full. Messages take another path: they are packed and sent at once, and a message
 * that fails to pack is not sent.
 */
#include "gamecontext.h"

#include "entities/character.h"

#include <base/system.h>
#include <engine/config.h>
#include <engine/packer.h>
#include <game/protocol.h>

TUNING_PARAMS tuning;
GAMECONTEXT game;

GAMECONTEXT::GAMECONTEXT()
{
	for(int i = 0; i < MAX_CLIENTS; i++)
		players[i] = nullptr;
	controller = nullptr;
	reset_vote();
}

GAMECONTEXT::~GAMECONTEXT()
{
	clear();
}

// The destructor runs this too, so it has to bear a second call: each pointer is nulled after its
// delete, and deleting null does nothing.
void GAMECONTEXT::clear()
{
	/* players first: they own their characters, which live in the world */
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		delete players[i];
		players[i] = nullptr;
	}
	world.clear();
	events.clear();
	delete controller;
	controller = nullptr;
	reset_vote();
}

// Projectiles and beams keep only a client id, whose player may have left since; an empty slot
// gives null, as does an invalid id.
CHARACTER *GAMECONTEXT::get_player_char(int client_id)
{
	PLAYER *p = player(client_id);
	return p ? p->get_character() : nullptr;
}

/* ---- events ---- */

template<typename T>
static T *new_event(int type, vec2 pos, int mask = -1)
{
	// Null when the buffer is full, so callers test the result before they fill in further fields.
	T *ev = (T *)game.events.create(type, sizeof(T), mask);
	if(ev)
	{
		ev->x = (int)pos.x;
		ev->y = (int)pos.y;
	}
	return ev;
}

void GAMECONTEXT::create_damageind(vec2 pos, float angle, int amount)
{
	/* the indicators fan out evenly over a third of a turn above the hit */
	float a = 4.712385f + angle;
	float s = a - 1.0471976f;
	float e = a + 1.0471976f;
	for(int i = 1; i <= amount; i++)
	{
		NETOBJ_DAMAGEIND *ev = new_event<NETOBJ_DAMAGEIND>(NETOBJTYPE_DAMAGEIND, pos);
		if(!ev)
			break;
		// The ends are never used: for an amount of 2 the indicators sit a quarter and a half of
		// the way from s to e.
		float f = s + (e - s) * (float)i / (float)(amount + 2);
		// Angles travel as 1/256 radian: 4.712385 becomes 1206.
		ev->angle = (int)(256.0f * f);
	}
}

void GAMECONTEXT::create_explosion(vec2 pos, int owner, int weapon, bool no_damage)
{
	new_event<NETOBJ_EXPLOSION>(NETOBJTYPE_EXPLOSION, pos);
	if(no_damage)
		return;

	/* full damage inside the inner radius, none at the outer one */
	const float radius = 135.0f;
	const float inner_radius = 48.0f;
	ENTITY *ents[64];
	int num = world.find_entities(pos, radius, ents, 64, NETOBJTYPE_CHARACTER);
	for(int i = 0; i < num; i++)
	{
		CHARACTER *chr = (CHARACTER *)ents[i];
		vec2 diff = chr->pos - pos;
		vec2 force_dir(0, 1);
		float l = length(diff);
		// A character exactly at the centre gives no direction to normalize and keeps the default
		// (0, 1).
		if(l != 0.0f)
			force_dir = normalize(diff);
		// At 91.5 units, (91.5 - 48) / 87 is 0.5, so the damage is 3 and the push 6 long.
		float falloff = 1.0f - clamp((l - inner_radius) / (radius - inner_radius), 0.0f, 1.0f);
		float damage = 6.0f * falloff;
		// Below one whole point there is neither damage nor push, which is the case beyond about
		// 120.5 units.
		if((int)damage)
			chr->take_damage(force_dir * damage * 2.0f, (int)damage, owner, weapon);
	}
}

void GAMECONTEXT::create_hammerhit(vec2 pos)
{
	new_event<NETOBJ_HAMMERHIT>(NETOBJTYPE_HAMMERHIT, pos);
}

void GAMECONTEXT::create_playerspawn(vec2 pos)
{
	new_event<NETOBJ_SPAWN>(NETOBJTYPE_SPAWN, pos);
}

void GAMECONTEXT::create_death(vec2 pos, int client_id)
{
	NETOBJ_DEATH *ev = new_event<NETOBJ_DEATH>(NETOBJTYPE_DEATH, pos);
	if(ev)
		ev->cid = client_id;
}

void GAMECONTEXT::create_sound(vec2 pos, int sound, int mask)
{
	if(sound < 0)
		return;
	NETOBJ_SOUNDWORLD *ev = new_event<NETOBJ_SOUNDWORLD>(NETOBJTYPE_SOUNDWORLD, pos, mask);
	if(ev)
		ev->soundid = sound;
}

void GAMECONTEXT::create_sound_global(int sound, int target)
{
	if(sound < 0)
		return;
	NETMSG_SV_SOUNDGLOBAL msg;
	msg.soundid = sound;
	// pack leaves the message where server_send_msg finds it, since only the target is passed on.
	// No other message may be packed between the two calls.
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(target);
}

/* ---- messages ---- */

void GAMECONTEXT::send_chat_target(int to, const char *text)
{
	NETMSG_SV_CHAT msg;
	msg.team = 0;
	msg.cid = -1;
	msg.message = text;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(to);
}

void GAMECONTEXT::send_chat(int chatter_id, int team, const char *text)
{
	/* the log is line based: a line break in a chat line must not start a
	   line of its own there */
	char logged[1024];
	// Only this copy is changed or cut to the buffer size; the clients get the text as given.
	str_copy(logged, text, sizeof(logged));
	for(char *c = logged; *c; c++)
	{
		if(*c == '\r' || *c == '\n')
			*c = ' ';
	}

	bool from_player = chatter_id >= 0 && chatter_id < MAX_CLIENTS;
	if(from_player)
		dbg_msg("chat", "%d:%d:%s: %s", chatter_id, team, server_clientname(chatter_id), logged);
	else
		dbg_msg("chat", "*** %s", logged);

	NETMSG_SV_CHAT msg;
	// The message tells only that it is a team line, not which team's. Spectator chat, team -1,
	// counts as one too.
	msg.team = team == CHAT_ALL ? 0 : 1;
	msg.cid = from_player ? chatter_id : -1;
	msg.message = text;
	if(msg.pack(MSGFLAG_VITAL) != 0)
		return;

	if(team == CHAT_ALL)
	{
		server_send_msg(-1);
		return;
	}
	// The message is packed once and sent to each member in turn, so nothing in this loop may pack
	// another.
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(players[i] && players[i]->team == team)
			server_send_msg(i);
	}
}

void GAMECONTEXT::send_emoticon(int client_id, int emoticon)
{
	NETMSG_SV_EMOTICON msg;
	msg.cid = client_id;
	msg.emoticon = emoticon;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(-1);
}

void GAMECONTEXT::send_weapon_pickup(int client_id, int weapon)
{
	NETMSG_SV_WEAPONPICKUP msg;
	msg.weapon = weapon;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(client_id);
}

void GAMECONTEXT::send_broadcast(const char *text, int client_id)
{
	NETMSG_SV_BROADCAST msg;
	msg.message = text;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(client_id);
}

/* ---- tuning ---- */

void GAMECONTEXT::check_pure_tuning()
{
	if(!controller)
		return;
	/* the standard game types always play the default physics */
	if(str_comp(controller->gametype, "DM") != 0 && str_comp(controller->gametype, "TDM") != 0 &&
		str_comp(controller->gametype, "CTF") != 0)
		return;
	// A fresh object carries the default values, and the whole struct is compared as bytes, so one
	// differing parameter resets them all.
	TUNING_PARAMS defaults;
	if(mem_comp(&defaults, &tuning, sizeof(TUNING_PARAMS)) != 0)
	{
		dbg_msg("server", "resetting tuning due to pure server");
		tuning = defaults;
	}
}

void GAMECONTEXT::send_tuning_params(int client_id)
{
	// This comes before the copy, as it may reset the tuning; the client would otherwise get
	// values no longer in force.
	check_pure_tuning();
	NETMSG_SV_TUNEPARAMS msg;
	static_assert(sizeof(msg.params) == sizeof(TUNING_PARAMS), "the tuning travels as its ints");
	mem_copy(msg.params, &tuning, sizeof(msg.params));
	if(msg.pack(MSGFLAG_VITAL) == 0)
		server_send_msg(client_id);
}

/* ---- the game ---- */

void GAMECONTEXT::tick()
{
	// Copied before world.tick, or the core would play this tick with the old values.
	world.core.tuning = tuning;
	world.tick();
	if(controller)
		controller->tick();
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(players[i])
			players[i]->tick();
	}
	tick_vote();
}

void GAMECONTEXT::snap(int snapping_client)
{
	world.snap(snapping_client);
	if(controller)
		controller->snap(snapping_client);
	events.snap(snapping_client);
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(players[i])
			players[i]->snap(snapping_client);
	}
}
