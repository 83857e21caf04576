/* The client's prediction of one frame: 16 characters in the snapshot on
   dm1, the local one replaying its inputs, 10 ticks ahead of the snapshot.
   Its time stands beside "frame_ns", one frame of 1000/60 ms. */
#include <benchmark/benchmark.h>

#include <engine/client/ec_client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/map.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/layers.h>

#include "game/client/snapfeed.h"

static void BM_PredictSixteenCharactersTenTicks(benchmark::State &state)
{
	if(!snapfeed_setup(PELLUMBRA_DATA_DIR "/maps/dm1.map"))
	{
		state.SkipWithError("dm1 does not load");
		return;
	}
	const int tick = 1000;
	SNAPFEED feed;
	for(int s = 0; s < 2; s++)
	{
		feed.player_info(0, 0, true);
		/* spread over the map's open middle, in the air and running */
		for(int i = 0; i < PROTOCOL_MAX_CLIENTS; i++)
		{
			NETOBJ_CHARACTER *c = feed.character(i, tick - 3, 400 + i * 70, 300 + (i % 4) * 40);
			c->vel_x = (i % 3 - 1) * 2000;
			c->direction = i % 3 - 1;
		}
		feed.show(tick - 1 + s);
	}
	NETOBJ_PLAYER_INPUT input = {};
	input.direction = 1;
	input.target_x = 100;
	input.target_y = -40;
	input.hook = 1;
	for(int t = tick + 1; t <= tick + 10; t++)
	{
		input.jump = t % 4 == 0;
		SNAPFEED::sent_input(t, input);
	}
	clc.current_predtick = tick + 10;

	for(auto _ : state)
	{
		gameclient.on_predict();
		benchmark::DoNotOptimize(gameclient.predicted_char.pos);
	}
	/* the frame the run has to fit in, beside its time */
	state.counters["frame_ns"] = 1e9 / 60.0;
	clc_reset();
	map_unload();
}
BENCHMARK(BM_PredictSixteenCharactersTenTicks);
