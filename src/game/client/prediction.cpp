/* Prediction: the characters of the current snapshot run forward, tick by
 * tick, to the tick the next input is for.
 *
 * The local character replays the inputs that were sent for those ticks;
 * everyone else runs without input. The world is the shared character core
 * the server runs, with the server's tuning, so that a prediction that saw
 * the same inputs as the server comes out bit for bit the same. Each run
 * starts again from the snapshot; the sounds of a tick play only the first
 * time the tick is predicted.
 */
#include "gameclient.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <game/content.h>

#include "components/sounds.h"

enum
{
	/* the engine predicts less than this far ahead of the snapshot */
	PREDICT_MAX_TICKS = 50,
};

void GAMECLIENT::on_predict()
{
	const CHARACTER_CORE old_char = predicted_char;
	const CHARACTER_CORE old_prev_char = predicted_prev_char;

	if(snap.local_cid < 0 || !snap.characters[snap.local_cid].active)
		return;

	/* while paused the snapshot is the truth */
	if(snap.gameobj && snap.gameobj->paused)
	{
		if(snap.local_character)
			predicted_char.read(snap.local_character);
		if(snap.local_prev_character)
			predicted_prev_char.read(snap.local_prev_character);
		return;
	}

	WORLD_CORE world;
	world.tuning = tuning;
	for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
	{
		if(!snap.characters[i].active)
			continue;
		CHARACTER_CORE *core = &clients[i].predicted;
		core->world = &world;
		world.characters[i] = core;
		core->read(&snap.characters[i].cur);
	}

	CHARACTER_CORE *local = world.characters[snap.local_cid];
	const int first = client_tick() + 1;
	for(int tick = first; tick <= client_predtick() && tick < first + PREDICT_MAX_TICKS; tick++)
	{
		const bool final_tick = tick == client_predtick();
		if(final_tick && local)
			predicted_prev_char = *local;

		for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
		{
			CHARACTER_CORE *core = world.characters[i];
			if(!core)
				continue;
			mem_zero(&core->input, sizeof(core->input));
			if(core == local)
			{
				const int *sent = client_get_input(tick);
				if(sent)
					mem_copy(&core->input, sent, sizeof(core->input));
				core->tick(true);
			}
			else
				core->tick(false);
		}

		for(CHARACTER_CORE *core : world.characters)
		{
			if(!core)
				continue;
			core->move();
			core->quantize();
		}

		if(tick > last_new_predicted_tick)
		{
			last_new_predicted_tick = tick;
			new_predicted_tick = true;
			if(local)
			{
				const int events = local->triggered_events;
				if(events & CORE_EVENT_GROUND_JUMP)
					sounds->play_and_record(SOUNDS::CHN_WORLD, SOUND_PLAYER_JUMP, 1.0f, local->pos);
				if(events & CORE_EVENT_HOOK_ATTACH_GROUND)
					sounds->play_and_record(SOUNDS::CHN_WORLD, SOUND_HOOK_ATTACH_GROUND, 1.0f, local->pos);
				if(events & CORE_EVENT_HOOK_HIT_NOHOOK)
					sounds->play_and_record(SOUNDS::CHN_WORLD, SOUND_HOOK_NOATTACH, 1.0f, local->pos);
			}
		}

		if(final_tick && local)
			predicted_char = *local;
	}

	/* the world lives on this stack only */
	for(CLIENT_DATA &client : clients)
		client.predicted.world = nullptr;
	predicted_char.world = nullptr;
	predicted_prev_char.world = nullptr;

	if(config.debug && config.cl_predict && last_predicted_tick == client_predtick())
		check_prediction(old_char, old_prev_char);

	last_predicted_tick = client_predtick();
}

/* The same tick predicted twice must come out the same. */
void GAMECLIENT::check_prediction(const CHARACTER_CORE &old_char, const CHARACTER_CORE &old_prev_char)
{
	NETOBJ_CHARACTER_CORE before, now, before_prev, now_prev;
	mem_zero(&before, sizeof(before));
	mem_zero(&now, sizeof(now));
	mem_zero(&before_prev, sizeof(before_prev));
	mem_zero(&now_prev, sizeof(now_prev));
	old_char.write(&before);
	predicted_char.write(&now);
	old_prev_char.write(&before_prev);
	predicted_prev_char.write(&now_prev);

	if(mem_comp(&before, &now, sizeof(NETOBJ_CHARACTER_CORE)) == 0)
		return;

	dbg_msg("client", "prediction error");
	const int *b = (const int *)&before;
	const int *n = (const int *)&now;
	const int *bp = (const int *)&before_prev;
	const int *np = (const int *)&now_prev;
	for(int i = 0; i < (int)(sizeof(NETOBJ_CHARACTER_CORE) / sizeof(int)); i++)
		if(b[i] != n[i])
			dbg_msg("", "\t%d %d %d  (%d %d)", i, b[i], n[i], bp[i], np[i]);
}

void GAMECLIENT::update_local_character_pos()
{
	if(config.cl_predict && client_state() != CLIENTSTATE_DEMOPLAYBACK)
	{
		if(!snap.local_character || snap.local_character->health < 0 || (snap.gameobj && snap.gameobj->game_over))
			return;
		local_character_pos = mix(predicted_prev_char.pos, predicted_char.pos, client_predintratick());
	}
	else
	{
		if(!snap.local_character || !snap.local_prev_character)
			return;
		const vec2 prev((float)snap.local_prev_character->x, (float)snap.local_prev_character->y);
		const vec2 cur((float)snap.local_character->x, (float)snap.local_character->y);
		local_character_pos = mix(prev, cur, client_intratick());
	}
}
