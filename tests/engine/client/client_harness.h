/* The whole client engine in the test process: the real window under the
 * test's Xvfb, the game client behind the hooks, and frames run one at a
 * time so that a test can type console lines between them and look at the
 * engine's records, its log and its files. */
#ifndef TESTS_ENGINE_CLIENT_CLIENT_HARNESS_H
#define TESTS_ENGINE_CLIENT_CLIENT_HARNESS_H

#include "client_test_env.h"

#include <engine/engine_test_util.h>

#include <engine/client/ec_client.h>
#include <engine/console.h>

#include <SDL.h>

#include <functional>
#include <string>

/* Commands and the game's components are registered once per process, as
 * main does once per run. */
inline void client_harness_register_once()
{
	static bool done = false;
	if(done)
		return;
	engine_init("Pellumbra");
	client_register_commands();
	modc_console_init();
	done = true;
}

class ClientHarness : public ::testing::Test
{
protected:
	std::string home;

	void SetUp() override
	{
		if(!XVFB::available())
			GTEST_SKIP() << "Xvfb is not installed";
		alarm(240);
		client_test_ignore_system_leaks();
		ASSERT_TRUE(XVFB::start()) << "Xvfb did not start";
		home = client_test_setup(client_test_name().c_str());
		client_harness_register_once();
		/* engine_init ran the defaults once; each test starts from them */
		home = client_test_setup(client_test_name().c_str());
		/* nobody answers the version query in tests unless asked to */
		config.debug = 1;
		str_copy(config.cl_version_server, "version.invalid", sizeof(config.cl_version_server));
		cls_reset();
		clc_reset();
		ASSERT_EQ(client_init(), 0);
		started = true;
	}

	void TearDown() override
	{
		if(started)
			client_shutdown();
		alarm(0);
	}

	/* Frames until cond holds; false after the timeout or when the loop
	 * ended. */
	bool frames_until(const std::function<bool()> &cond, int timeout_ms)
	{
		int64_t end = time_get() + time_freq() * timeout_ms / 1000;
		while(!cond())
		{
			if(time_get() > end || !client_frame())
				return cond();
			thread_sleep(1);
		}
		return true;
	}

	void frames_for(int ms)
	{
		frames_until([] { return false; }, ms);
	}

	/* what the loop's end does, before the test's own checks */
	void shutdown_now()
	{
		if(started)
			client_shutdown();
		started = false;
	}

	static void exec(const std::string &line) { console_execute_line(line.c_str()); }

	/* A key pressed and released, as the window would report it; the
	   next frame reads both. */
	static void press_key(SDLKey key, int unicode)
	{
		for(int type : {SDL_KEYDOWN, SDL_KEYUP})
		{
			SDL_Event e = {};
			e.type = type;
			e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
			e.key.keysym.sym = key;
			e.key.keysym.unicode = type == SDL_KEYDOWN ? unicode : 0;
			SDL_PushEvent(&e);
		}
	}

	static int log_count(const std::string &text)
	{
		int n = 0;
		for(const std::string &line : client_test_log())
			if(line.find(text) != std::string::npos)
				n++;
		return n;
	}

	std::string save_path(const std::string &name) const { return home + "/" + name; }

	static bool file_exists(const std::string &path) { return test_read_file(path) != "<missing>"; }

	static std::string read_file(const std::string &path) { return test_read_file(path); }

private:
	bool started = false;
};

#endif
