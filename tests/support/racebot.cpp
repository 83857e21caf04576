/*
 * Each snapshot yields the newest confirmed core, and on_input replays the inputs sent since then
 * on a copy of it before the pilot picks the next one. The positions stored per snapshot tick
 * answer the tile queries afterwards.
 */
#include "racebot.h"

#include <game/collision.h>
#include <game/mapitems.h>

#include <iterator>

int RACEBOT::first_tick_on(int tile_index, int from_tick) const
{
	for(auto it = positions.lower_bound(from_tick); it != positions.end(); ++it)
	{
		if(col_get_index((int)it->second.x, (int)it->second.y) == tile_index)
			return it->first;
	}
	return -1;
}

int RACEBOT::last_tick_on(int tile_index, int before_tick) const
{
	int found = -1;
	for(auto it = positions.begin(); it != positions.end() && it->first < before_tick; ++it)
	{
		if(col_get_index((int)it->second.x, (int)it->second.y) == tile_index)
			found = it->first;
	}
	return found;
}

void RACEBOT::on_snapshot()
{
	BOT::on_snapshot();
	CHARACTER_CORE core;
	if(local_id() < 0 || !predict(local_id(), &core))
	{
		known_tick = -1;
		return;
	}
	known = core;
	known_tick = snapshot_tick();
	positions[known_tick] = core.pos;
}

/* The server's order inside a tick: the core's tick, the race tiles on its
   velocity, then the move; a tick without a sent input keeps the last. */
void RACEBOT::step_prediction(CHARACTER_CORE *core, int tick)
{
	// upper_bound gives the first input after this tick, so the entry before it is the one in
	// force: with inputs for 10 and 14, tick 12 runs on that of 10.
	auto it = sent.upper_bound(tick);
	if(it != sent.begin())
	{
		core->input = std::prev(it)->second;
		core->tick(true);
	}
	else
		core->tick(false);
	if(col_get_index((int)core->pos.x, (int)core->pos.y) == TILE_JUMPER)
		core->vel.y -= jumper_add;
	core->move();
	core->quantize();
}

int RACEBOT::on_input(int *data, int tick)
{
	if(steering && known_tick >= 0)
	{
		CHARACTER_CORE predicted = known;
		predicted.world = &world;
		// With known_tick 100 and tick 104 this replays 101 to 103.
		for(int t = known_tick + 1; t < tick; t++)
			step_prediction(&predicted, t);
		input = pilot.decide(predicted);
	}
	sent[tick] = input;
	while(!sent.empty() && sent.begin()->first < known_tick - 50)
		sent.erase(sent.begin());
	return BOT::on_input(data, tick);
}
