/* The client in game on the real server on dm1 with sixteen players in its
 * snapshots (itself and fifteen of the test client's bots), in a private
 * Xvfb at 1024 x 768 under Mesa's software GL: whole frames of the real
 * client engine and game client (input, snapshots, prediction, every
 * component, the map, the swap), without the bots' pumping.
 *
 *   client_frame_with_players  the main thread's CPU per frame, and its
 *                              share of a 1000/60 ms frame; the bots run
 *                              left and right, jumping and firing
 *   client_frame_drawn_dm1     what a player sees: frames a second by the
 *                              wall clock (Mesa's own threads included) and
 *                              the draw calls per frame, with the bots
 *                              gathered round the watching player so that
 *                              all of them are in view */
#include <support/bot.h>
#include <support/serverproc.h>
#include <support/xvfb.h>

#include <engine/client/ec_client.h>
#include <engine/client/graphics.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/engine.h>
#include <game/client/components/camera.h>
#include <game/client/gameclient.h>
#include <game/client/render.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdlib.h>
#include <time.h>
#include <vector>

/* The smoke run (scripts/bench-smoke.sh) only checks that the benchmarks
 * still run: it measures a few frames after a short gathering. */
static bool smoke_run() { return getenv("PELLUMBRA_BENCH_SMOKE") != nullptr; }
static int frames(int measured) { return smoke_run() ? 10 : measured; }

static int64_t thread_cpu_ns()
{
	timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* The server, its fifteen bots and the client joined to it; skips the
 * benchmark with the reason when any of it cannot be had. */
class IN_GAME
{
public:
	SERVER_PROCESS server;
	std::vector<std::unique_ptr<BOT>> bots;
	std::vector<TESTCLIENT *> clients;
	bool initialised = false;

	bool join(benchmark::State &state)
	{
		if(!XVFB::available() || !XVFB::start())
			return skip(state, "no Xvfb");
		if(!server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1", "sv_max_clients 16"}))
			return skip(state, "server did not start");

		config_set_table(CFGTABLE_CLIENT);
		engine_init("Pellumbra");
		client_register_commands();
		modc_console_init();
		xvfb_window_settings(1024, 768);
		config.gfx_finish = 1;
		str_copy(config.cl_version_server, "version.invalid", sizeof(config.cl_version_server));
		engine_set_datadir(PELLUMBRA_DATA_DIR);
		if(client_init() != 0)
			return skip(state, "no window");
		initialised = true;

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
		while(time_get() < end && (client_state() != CLIENTSTATE_ONLINE || snap_num_items(SNAP_CURRENT) == 0))
			frame_with_bots();
		if(client_state() != CLIENTSTATE_ONLINE)
			return skip(state, "the client did not get online");
		return true;
	}

	void frame_with_bots()
	{
		client_frame();
		for(TESTCLIENT *c : clients)
			c->update();
	}

	~IN_GAME()
	{
		if(initialised)
			client_shutdown();
		for(TESTCLIENT *c : clients)
			c->disconnect();
	}

private:
	static bool skip(benchmark::State &state, const char *reason)
	{
		state.SkipWithError(reason);
		return false;
	}
};

static void client_frame_with_players(benchmark::State &state)
{
	IN_GAME game;
	if(!game.join(state))
		return;

	int tick = 0;
	int64_t cpu = 0;
	int64_t frames = 0;
	for(auto _ : state)
	{
		/* the bots run left and right, jumping and firing */
		for(size_t i = 0; i < game.bots.size(); i++)
		{
			BOT *b = game.bots[i].get();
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
}
BENCHMARK(client_frame_with_players)->Unit(benchmark::kMillisecond)->Iterations(frames(600));

/* Characters of the current snapshot inside the world rectangle the game
 * view shows. */
static int players_in_view()
{
	float points[4];
	vec2 center = gameclient.camera->view_center;
	mapscreen_to_world(center.x, center.y, 1.0f, 1.0f, 0, 0, gfx_screenaspect(), gameclient.camera->zoom, points);
	int n = 0;
	for(const auto &c : gameclient.snap.characters)
		if(c.active && c.cur.x >= points[0] && c.cur.x <= points[2] && c.cur.y >= points[1] && c.cur.y <= points[3])
			n++;
	return n;
}

/* Each bot walks to the watching player, climbs to it with jumps and the
 * hook and fires its gun upwards: shots in view, nobody killed. The
 * watcher's place comes from the client's snapshot, since the server
 * tells a bot only of the characters near it. */
static void gather(BOT *b)
{
	int me = b->local_id();
	const NETOBJ_CHARACTER *self = me >= 0 ? b->character(me) : nullptr;
	const NETOBJ_CHARACTER *target = gameclient.snap.local_character;
	if(!self)
	{
		/* dead: fire asks for the respawn */
		b->input.fire = (b->input.fire + 1) | 1;
		return;
	}
	if(!target)
		return;
	int dx = target->x - self->x, dy = target->y - self->y;
	bool near = dx > -160 && dx < 160 && dy > -96 && dy < 96;
	bool climbing = dy < -48;
	int phase = b->snapshot_tick() / 10 % 4;
	b->walk(dx > 64 ? 1 : dx < -64 ? -1 : 0);
	/* over walls and up to platforms; the hook pulls towards the watcher */
	b->jump(!near && phase == 0);
	b->aim(dx, climbing ? dy : -200);
	b->hook(climbing && phase != 3);
	/* never while aiming at the watcher */
	if(!climbing)
		b->input.fire++;
}

static void client_frame_drawn_dm1(benchmark::State &state)
{
	IN_GAME game;
	if(!game.join(state))
		return;

	/* bring the bots together round the watcher before measuring */
	int64_t end = time_get() + time_freq() * (smoke_run() ? 2 : 15);
	while(time_get() < end && players_in_view() < PROTOCOL_MAX_CLIENTS)
	{
		for(auto &b : game.bots)
			gather(b.get());
		game.frame_with_bots();
	}

	using clock = std::chrono::steady_clock;
	clock::duration drawing{};
	int64_t frames = 0, in_view = 0;
	int calls_before = gfx_num_draw_calls();
	for(auto _ : state)
	{
		for(auto &b : game.bots)
		{
			gather(b.get());
			b->update();
		}
		clock::time_point before = clock::now();
		client_frame();
		drawing += clock::now() - before;
		frames++;
		in_view += players_in_view();
	}
	double seconds = std::chrono::duration<double>(drawing).count();
	state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
	state.counters["draw_calls"] = frames ? (double)(gfx_num_draw_calls() - calls_before) / frames : 0;
	state.counters["players_in_view"] = frames ? (double)in_view / frames : 0;
	/* without the focus every frame also sleeps a millisecond */
	state.counters["window_focused"] = gfx_window_active() ? 1 : 0;
}
BENCHMARK(client_frame_drawn_dm1)->Unit(benchmark::kMillisecond)->Iterations(frames(300));
