/* Shared helpers of the engine tests: one console for the whole test
 * program, its output and the log captured line by line, and scratch
 * directories that remove themselves. */
#ifndef TESTS_ENGINE_ENGINE_TEST_UTIL_H
#define TESTS_ENGINE_ENGINE_TEST_UTIL_H

#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <gtest/gtest.h>

#include <ftw.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

struct CAPTURE
{
	std::vector<std::string> printed; /* console print callback */
	std::vector<std::string> logged;  /* dbg_msg lines without the time stamp */

	void clear()
	{
		printed.clear();
		logged.clear();
	}
	int count_logged(const std::string &text) const
	{
		int n = 0;
		for(const std::string &l : logged)
			n += l.find(text) != std::string::npos;
		return n;
	}
	bool logged_contains(const std::string &text) const { return count_logged(text) > 0; }
};

inline CAPTURE &test_capture()
{
	static CAPTURE capture;
	return capture;
}

inline void test_capture_print(const char *line, void *user) { test_capture().printed.push_back(line); }

inline void test_capture_log(const char *line)
{
	/* "[%08x][sys]: text" -> "[sys]: text" */
	test_capture().logged.push_back(strlen(line) > 10 ? line + 10 : line);
}

/* Console and configuration of the given table, set up once per program;
 * every call resets the variables to their defaults and clears the capture. */
inline void test_console_setup(int table = CFGTABLE_CLIENT)
{
	static int initialised_table = 0;
	if(!initialised_table)
	{
		config_set_table(table);
		console_init();
		console_register_print_callback(test_capture_print, nullptr);
		dbg_logger(test_capture_log);
		initialised_table = table;
	}
	EXPECT_EQ(initialised_table, table) << "one configuration table per test program";
	config_reset();
	test_capture().clear();
}

/* While alive, regular files may not grow past `bytes`: writes beyond fail
 * as on a full disk (SIGXFSZ is ignored so that they fail, not kill). */
struct FILE_SIZE_LIMIT
{
	struct rlimit old;
	void (*old_handler)(int);
	explicit FILE_SIZE_LIMIT(rlim_t bytes)
	{
		old_handler = signal(SIGXFSZ, SIG_IGN);
		getrlimit(RLIMIT_FSIZE, &old);
		struct rlimit limit = old;
		limit.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~FILE_SIZE_LIMIT()
	{
		setrlimit(RLIMIT_FSIZE, &old);
		signal(SIGXFSZ, old_handler);
	}
};

inline int test_remove_entry(const char *path, const struct stat *sb, int flag, struct FTW *ftw) { return remove(path); }

/* A whole file, or "<missing>" when it cannot be opened. */
inline std::string test_read_file(const std::string &path)
{
	FILE *f = fopen(path.c_str(), "rb");
	if(!f)
		return "<missing>";
	std::string out;
	char buf[4096];
	size_t n;
	while((n = fread(buf, 1, sizeof(buf), f)) > 0)
		out.append(buf, n);
	fclose(f);
	return out;
}

/* A fresh directory under the system's temporary directory. */
struct TEMP_DIR
{
	std::string path;
	TEMP_DIR()
	{
		const char *base = getenv("TMPDIR");
		std::string templ = std::string(base && base[0] ? base : "/tmp") + "/pellumbra-test-XXXXXX";
		std::vector<char> buf(templ.begin(), templ.end());
		buf.push_back(0);
		if(mkdtemp(buf.data()))
			path = buf.data();
	}
	~TEMP_DIR()
	{
		if(!path.empty())
			nftw(path.c_str(), test_remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
	std::string file(const std::string &name) const { return path + "/" + name; }
	void write(const std::string &name, const std::string &content) const
	{
		FILE *f = fopen(file(name).c_str(), "wb");
		ASSERT_TRUE(f) << file(name);
		fwrite(content.data(), 1, content.size(), f);
		fclose(f);
	}
	std::string read(const std::string &name) const { return test_read_file(file(name)); }
};

#endif
