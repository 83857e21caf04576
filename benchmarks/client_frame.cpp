/* The client's own CPU per frame while it plays on the real server with
 * sixteen players in its snapshots (itself and fifteen of the test
 * client's bots running about), in a private Xvfb at 1024 x 768 under
 * Mesa's software GL. Measured is the main thread's CPU time of whole
 * frames (input, snapshots, prediction, drawing, the swap), without the
 * bots' pumping. Reported: ms of CPU per frame and the share of a
 * 1000/60 ms frame it takes. */
#include <support/bot.h>
#include <support/serverproc.h>
#include <support/xvfb.h>

#include <engine/client/ec_client.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/engine.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <time.h>
#include <vector>

static int64_t thread_cpu_ns()
{
	timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static void client_frame_with_players(benchmark::State &state)
{
	if(!XVFB::available() || !XVFB::start())
	{
		state.SkipWithError("no Xvfb");
		return;
	}
	SERVER_PROCESS server;
	if(!server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1", "sv_max_clients 16"}))
	{
		state.SkipWithError("server did not start");
		return;
	}

	config_set_table(CFGTABLE_CLIENT);
	engine_init("Pellumbra");
	client_register_commands();
	modc_console_init();
	config.gfx_fullscreen = 0;
	config.gfx_vsync = 0;
	config.gfx_finish = 1;
	config.snd_enable = 0;
	config.gfx_screen_width = 1024;
	config.gfx_screen_height = 768;
	str_copy(config.cl_version_server, "version.invalid", sizeof(config.cl_version_server));
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	if(client_init() != 0)
	{
		state.SkipWithError("no window");
		return;
	}

	std::vector<std::unique_ptr<BOT>> bots;
	std::vector<TESTCLIENT *> clients;
	for(int i = 0; i < 15; i++)
	{
		bots.emplace_back(new BOT());
		bots.back()->name = "runner " + std::to_string(i);
		bots.back()->open();
		bots.back()->connect(server.address());
		clients.push_back(bots.back().get());
	}
	TESTCLIENT::run_all(clients, [&] {
		for(TESTCLIENT *c : clients)
			if(c->state != TESTCLIENT::STATE_INGAME)
				return false;
		return true;
	}, 20000);

	console_execute_line(("connect 127.0.0.1:" + std::to_string(server.port())).c_str());
	int64_t end = time_get() + time_freq() * 20;
	int tick = 0;
	while(time_get() < end && (client_state() != CLIENTSTATE_ONLINE || snap_num_items(SNAP_CURRENT) == 0))
	{
		client_frame();
		for(TESTCLIENT *c : clients)
			c->update();
	}
	if(client_state() != CLIENTSTATE_ONLINE)
	{
		state.SkipWithError("the client did not get online");
		client_shutdown();
		return;
	}

	int64_t cpu = 0;
	int64_t frames = 0;
	for(auto _ : state)
	{
		/* the bots run left and right, jumping and firing */
		for(size_t i = 0; i < bots.size(); i++)
		{
			BOT *b = bots[i].get();
			b->input.direction = ((tick / 50 + (int)i) % 2) ? 1 : -1;
			b->input.jump = (tick / 25 + (int)i) % 2;
			b->input.fire = (tick / 10) & 63;
			b->input.target_x = 100;
			b->input.target_y = -50;
			b->update();
		}
		tick++;
		int64_t before = thread_cpu_ns();
		client_frame();
		cpu += thread_cpu_ns() - before;
		frames++;
	}
	double ms = frames ? cpu / 1e6 / frames : 0;
	state.counters["cpu_ms_per_frame"] = ms;
	state.counters["share_of_60hz_frame"] = ms / (1000.0 / 60.0);
	state.counters["snapshot_items"] = snap_num_items(SNAP_CURRENT);
	client_shutdown();
	for(TESTCLIENT *c : clients)
		c->disconnect();
}
BENCHMARK(client_frame_with_players)->Unit(benchmark::kMillisecond)->Iterations(600);
