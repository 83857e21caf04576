/* Shared set-up of the client engine tests: defaults for the configuration,
 * a scratch save directory of its own per test, the data directory of the
 * build, a captured log, and a private X server (Xvfb with Mesa's software
 * GL) for the tests that open a window. */
#ifndef TESTS_ENGINE_CLIENT_CLIENT_TEST_ENV_H
#define TESTS_ENGINE_CLIENT_CLIENT_TEST_ENV_H

#include <base/system.h>
#include <engine/client/graphics.h>
#include <engine/client/image.h>
#include <engine/config.h>
#include <engine/engine.h>

#include <gtest/gtest.h>
#include <support/xvfb.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <stdio.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

inline std::vector<std::string> &client_test_log()
{
	static std::vector<std::string> lines;
	return lines;
}

inline void client_test_logger(const char *line)
{
	/* "[%08x][sys]: text" -> "[sys]: text" */
	client_test_log().push_back(strlen(line) > 10 ? line + 10 : line);
}

/* stderr, where death tests look for the assertion texts */
inline void client_test_stderr_logger(const char *line) { fprintf(stderr, "%s\n", line); }

inline bool client_test_logged(const std::string &text)
{
	for(const std::string &line : client_test_log())
		if(line.find(text) != std::string::npos)
			return true;
	return false;
}

/* A screenshot (or any RGBA image) read back for measuring. */
struct PICTURE
{
	IMAGE_INFO img = {};
	PICTURE() = default;
	PICTURE(const PICTURE &) = delete;
	PICTURE(PICTURE &&o) : img(o.img) { o.img.data = nullptr; }
	~PICTURE()
	{
		if(img.data)
			mem_free(img.data);
	}
	bool valid() const { return img.data != nullptr; }
	const unsigned char *at(int x, int y) const
	{
		return (const unsigned char *)img.data + ((size_t)y * img.width + x) * 4;
	}
	/* pixels of the rectangle for which the test holds */
	template<typename TEST>
	int count(int x0, int y0, int x1, int y1, TEST test) const
	{
		int n = 0;
		for(int y = y0; y < y1; y++)
			for(int x = x0; x < x1; x++)
				n += test(at(x, y)) ? 1 : 0;
		return n;
	}
};

/* "Suite.Test" of the running test */
inline std::string client_test_name()
{
	const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
	return std::string(info->test_suite_name()) + "." + info->name();
}

/* Client defaults, a windowed small screen, no sound, and a fresh save
 * directory under the build tree; returns the save directory. */
inline std::string client_test_setup(const char *name)
{
	static bool logger = false;
	if(!logger)
	{
		dbg_logger(client_test_logger);
		dbg_logger(client_test_stderr_logger);
		logger = true;
	}
	client_test_log().clear();
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	xvfb_window_settings(800, 600);

	/* one directory per test, emptied at its start and kept after it */
	std::string home = std::string(PELLUMBRA_BINARY_DIR) + "/test_home";
	mkdir(home.c_str(), 0755);
	home += "/" + std::string(name);
	nftw(
		home.c_str(), [](const char *path, const struct stat *, int, FTW *) { return remove(path); }, 16,
		FTW_DEPTH | FTW_PHYS);
	mkdir(home.c_str(), 0755);
	setenv("HOME", home.c_str(), 1);
	engine_init_savedir("Pellumbra");
	engine_set_datadir(PELLUMBRA_DATA_DIR);
	return engine_savedir();
}

/* The window system's libraries (X, GL drivers, D-Bus, SDL) keep blocks
 * to the end of the process, and their unloaded drivers leave no names to
 * suppress by; a test with a window leaves leak checking of the main thread
 * to the engine's own allocation counters. */
inline void client_test_ignore_system_leaks()
{
#if defined(__SANITIZE_ADDRESS__)
	__lsan_disable();
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
	__lsan_disable();
#endif
#endif
}

/* In a test body: skip when there is no Xvfb, fail when it does not start.
 * A window test that hangs on the X server is stopped after two minutes. */
#define REQUIRE_XVFB() \
	do \
	{ \
		if(!XVFB::available()) \
			GTEST_SKIP() << "Xvfb is not installed"; \
		alarm(120); \
		client_test_ignore_system_leaks(); \
		ASSERT_TRUE(XVFB::start()) << "Xvfb did not start"; \
	} while(0)

/* the tests that press keys and move the pointer as a player does */
#define REQUIRE_XDOTOOL() \
	do \
	{ \
		if(!xdotool_available()) \
			GTEST_SKIP() << "xdotool is not installed"; \
	} while(0)

/* The graphics device in its stress mode, which opens no window, for tests
 * of code that needs an open device; the configuration is reset first. */
inline int client_test_windowless_init()
{
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	config.dbg_stress = 1;
	config.snd_enable = 0;
	return gfx_init();
}

inline void client_test_windowless_shutdown()
{
	gfx_shutdown();
	config.dbg_stress = 0;
}

#endif
