/*
 * Exercises the engine's directories and file lookup, argument parsing, job pools, master server
 * list, profiler and packet dump filter. Much of this state belongs to the whole process: HOME,
 * the working directory, the data directory and the captured console output. The helpers therefore
 * set up a scratch home per test and return to the old working directory afterwards. Work given to
 * a job pool runs on another thread, so tests poll for its completion before they read results.
 * Full engine start-up is run in a child process to keep its effects out of the other tests.
 */
#include "engine_test_util.h"

#include <engine/engine.h>
#include <engine/sysmsg.h>
#include <engine/network.h>
#include <engine/jobs.h>
#include <engine/mastersrv.h>
#include <engine/network.h>
#include <engine/profiler.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

/* HOME pointing at a scratch directory with the save directory created. */
struct SAVE_HOME
{
	// The directory is removed by this member's destructor, which runs after the body of
	// ~SAVE_HOME, so HOME is unset before its target disappears.
	TEMP_DIR home;
	std::string save;
	SAVE_HOME()
	{
		// Comes first so that whatever the save directory setup logs goes into an already cleared
		// capture.
		test_console_setup();
		setenv("HOME", home.path.c_str(), 1);
		EXPECT_EQ(engine_init_savedir("Pellumbra"), 0);
		// The name given as "Pellumbra" becomes a lower-case hidden directory below HOME.
		save = home.file(".pellumbra");
		// The data directory is global; emptying it drops what an earlier test may have left.
		engine_set_datadir("");
	}
	~SAVE_HOME() { unsetenv("HOME"); }
};

/* Runs the body with the working directory changed, and changes back. */
template<typename F>
static void in_directory(const std::string &dir, F body)
{
	char old[1024];
	ASSERT_TRUE(getcwd(old, sizeof(old)));
	ASSERT_EQ(chdir(dir.c_str()), 0);
	// A failed ASSERT inside a lambda body only returns from that lambda, so the old working
	// directory is still restored.
	body();
	ASSERT_EQ(chdir(old), 0);
}

// Takes over the handle: it reads to the end and closes it, so the caller must not use it again.
// The handle must not be null.
static std::string read_handle(FILE_HANDLE f)
{
	std::string out;
	char buf[256];
	unsigned n;
	while((n = io_read(f, buf, sizeof(buf))) > 0)
		out.append(buf, n);
	io_close(f);
	return out;
}

TEST(Engine, SaveDirectory)
{
	SAVE_HOME h;
	for(const char *sub : {"screenshots", "maps", "downloadedmaps", "demos"})
		EXPECT_TRUE(fs_is_dir((h.save + "/" + sub).c_str())) << sub;
	char buf[1024];
	EXPECT_EQ(std::string(engine_savepath("demos/x.demo", buf, sizeof(buf))), h.save + "/demos/x.demo");

	/* Without HOME there is no save directory: nothing is written, not even
	 * at the root of the file system. */
	unsetenv("HOME");
	test_capture().clear();
	EXPECT_EQ(engine_init_savedir("Pellumbra"), -1);
	EXPECT_TRUE(test_capture().logged_contains("HOME is not set"));
	// The failed init also clears the directory set by SAVE_HOME; a stale path here would let the
	// write below succeed.
	EXPECT_STREQ(engine_savedir(), "");
	EXPECT_STREQ(engine_savepath("x.cfg", buf, sizeof(buf)), "");
	EXPECT_EQ(engine_openfile("settings.cfg", FILE_WRITE), nullptr);
	EXPECT_EQ(engine_config_write_start(), -1);
}

TEST(Engine, OpenfileSearchOrderAndSafeWrites)
{
	SAVE_HOME h;
	TEMP_DIR work, data;
	// Each file holds the name of the place it lies in, so the content read tells which directory
	// won. "both.txt" shows the working directory ahead of the save directory, "saveonly.txt" the
	// save directory ahead of the data directory.
	work.write("both.txt", "work");
	h.home.write(".pellumbra/both.txt", "save");
	h.home.write(".pellumbra/saveonly.txt", "save");
	data.write("dataonly.txt", "data");
	data.write("saveonly.txt", "data");
	engine_set_datadir(data.path.c_str());

	in_directory(work.path, [&] {
		struct
		{
			const char *name;
			const char *content;
		} reads[] = {{"both.txt", "work"}, {"saveonly.txt", "save"}, {"dataonly.txt", "data"}};
		for(const auto &r : reads)
		{
			FILE_HANDLE f = engine_openfile(r.name, FILE_READ);
			ASSERT_TRUE(f) << r.name;
			EXPECT_EQ(read_handle(f), r.content) << r.name;
		}
		EXPECT_EQ(engine_openfile("nowhere.txt", FILE_READ), nullptr);

		char path[1024];
		// Path lookup follows the same order as opening, and yields an empty string when no
		// directory has the file.
		engine_getpath(path, sizeof(path), "saveonly.txt", FILE_READ);
		EXPECT_EQ(std::string(path), h.save + "/saveonly.txt");
		engine_getpath(path, sizeof(path), "dataonly.txt", FILE_READ);
		EXPECT_EQ(std::string(path), data.path + "/dataonly.txt");
		engine_getpath(path, sizeof(path), "nowhere.txt", FILE_READ);
		EXPECT_STREQ(path, "");

		/* writing always goes to the save directory */
		FILE_HANDLE f = engine_openfile("both.txt", FILE_WRITE);
		ASSERT_TRUE(f);
		io_write(f, "new", 3);
		io_close(f);
		EXPECT_EQ(h.home.read(".pellumbra/both.txt"), "new");
		EXPECT_EQ(work.read("both.txt"), "work");

		/* names from consoles and the network can not leave it */
		const char *refused[] = {"/tmp/evil.txt", "../evil.txt", "maps/../../evil.txt", "..", "", "demos/.."};
		for(const char *name : refused)
		{
			test_capture().clear();
			EXPECT_EQ(engine_openfile(name, FILE_WRITE), nullptr) << name;
			EXPECT_TRUE(test_capture().logged_contains("refusing to save")) << name;
		}
		// "../evil.txt" taken from the save directory would have landed directly in the scratch
		// home.
		EXPECT_EQ(h.home.read("evil.txt"), "<missing>");
		// Two dots are refused only as a whole path component; a name that merely begins with them
		// is accepted.
		FILE_HANDLE ok = engine_openfile("demos/..name.demo", FILE_WRITE);
		EXPECT_TRUE(ok);
		io_close(ok);
	});
}

TEST(Engine, ListdirOrder)
{
	SAVE_HOME h;
	TEMP_DIR work, data;
	mkdir(work.file("skins").c_str(), 0755);
	mkdir(data.file("skins").c_str(), 0755);
	work.write("skins/w.png", "");
	// Lies outside "skins" and must not turn up in the listing.
	h.home.write(".pellumbra/maps/s.map", "");
	mkdir((h.save + "/skins").c_str(), 0755);
	h.home.write(".pellumbra/skins/s.png", "");
	data.write("skins/d.png", "");
	mkdir(data.file("skins/sub").c_str(), 0755);
	engine_set_datadir(data.path.c_str());

	in_directory(work.path, [&] {
		std::vector<std::string> seen;
		// The lambda has to be capture-free to serve as a plain callback, so the result vector
		// travels through the user pointer. Names starting with a dot are dropped, which removes
		// "." and "..".
		engine_listdir(LISTDIRTYPE_ALL, "skins", [](const char *name, int is_dir, void *user) {
			if(name[0] != '.')
				((std::vector<std::string> *)user)->push_back(std::string(name) + (is_dir ? "/" : ""));
		}, &seen);
		/* working directory, save directory, data directory */
		ASSERT_EQ(seen.size(), 4u);
		EXPECT_EQ(seen[0], "w.png");
		EXPECT_EQ(seen[1], "s.png");
		// The order within one directory is up to the file system, so the two entries from the
		// data directory are sorted before comparing.
		std::vector<std::string> data_part(seen.begin() + 2, seen.end());
		std::sort(data_part.begin(), data_part.end());
		EXPECT_EQ(data_part, (std::vector<std::string>{"d.png", "sub/"}));

		seen.clear();
		engine_listdir(LISTDIRTYPE_SAVE, "skins", [](const char *name, int is_dir, void *user) {
			if(name[0] != '.')
				((std::vector<std::string> *)user)->push_back(name);
		}, &seen);
		EXPECT_EQ(seen, std::vector<std::string>{"s.png"});
	});
}

static std::vector<std::string> calls;
// The user pointer holds the command's name, so a call is stored as, for example, "t_connect
// from-f".
static void record_call(CONSOLE_ARGS *args, void *user) { calls.push_back(std::string((const char *)user) + " " + console_arg_string(args, 0)); }
static CONSOLE_COMMAND connect_command = {"t_connect", "r", 2, record_call, (void *)"t_connect", "", nullptr};

TEST(Engine, ParseArgumentsOrder)
{
	SAVE_HOME h;
	console_register(&connect_command);
	TEMP_DIR work;
	mkdir(work.file("mydata").c_str(), 0755);
	work.write("first.cfg", "t_connect from-f\n");
	work.write("autoexec.cfg", "t_connect autoexec\n");
	h.home.write(".pellumbra/masters.cfg", "m1.example 1.2.3.4\n");

	in_directory(work.path, [&] {
		calls.clear();
		test_capture().clear();
		const char *argv[] = {"prog", "-d", "mydata", "-f", "first.cfg", "t_connect 10.0.0.1"};
		engine_parse_arguments(6, (char **)argv);
		EXPECT_STREQ(engine_datadir(), "mydata");
		// The file given with -f runs first, then the arguments as console lines, and autoexec.cfg
		// last.
		EXPECT_EQ(calls, (std::vector<std::string>{"t_connect from-f", "t_connect 10.0.0.1", "t_connect autoexec"}));
		// The options and their values are also run as console lines, which is why each of them is
		// reported as unknown.
		EXPECT_EQ(test_capture().printed, (std::vector<std::string>{"No such command: -d.", "No such command: mydata.",
			"No such command: -f.", "No such command: first.cfg."}));
		std::vector<std::string> paths;
		for(const std::string &l : test_capture().logged)
			if(l.rfind("[engine/datadir]: ", 0) == 0)
				paths.push_back(l.substr(18));
		EXPECT_EQ(paths, (std::vector<std::string>{"paths used:", "\t.", "\t" + h.save, "\tmydata", "saving files to: " + h.save}));
		EXPECT_STREQ(mastersrv_name(0), "m1.example");
		// The saved list has a single entry, so the second slot keeps its default name.
		EXPECT_STREQ(mastersrv_name(1), "master2.pellumbra.org");
	});
}

TEST(Engine, FindDatadir)
{
	test_console_setup();
	TEMP_DIR work, program;
	mkdir(program.file("data").c_str(), 0755);
	// No such file is created; only the directory part of the program path matters.
	std::string argv0 = program.file("pellumbra");
	in_directory(work.path, [&] {
		/* beside the program when the working directory has none */
		engine_set_datadir("");
		EXPECT_EQ(engine_find_datadir(argv0.c_str()), 0);
		EXPECT_EQ(std::string(engine_datadir()), program.file("data"));
		/* the working directory's "data" wins */
		mkdir("data", 0755);
		// Cleared again because a directory that is already set is taken as given and would end
		// the search.
		engine_set_datadir("");
		EXPECT_EQ(engine_find_datadir(argv0.c_str()), 0);
		EXPECT_STREQ(engine_datadir(), "data");
		/* a given directory that does not exist stops the search */
		engine_set_datadir("missing");
		test_capture().clear();
		EXPECT_EQ(engine_find_datadir(argv0.c_str()), -1);
		// The search fails without falling back, even though "data" now exists in the working
		// directory.
		EXPECT_STREQ(engine_datadir(), "missing");
		EXPECT_TRUE(test_capture().logged_contains("specified data-dir 'missing' does not exist"));
	});
	engine_set_datadir("");
}

/* Polls a job until done, for at most ten seconds. */
static bool wait_done(JOB_ITEM *job)
{
	for(int i = 0; i < 1000 && jobs_status(job) != JOBSTATUS_DONE; i++)
		thread_sleep(10);
	return jobs_status(job) == JOBSTATUS_DONE;
}

TEST(Jobs, RunInOrderAndHostLookup)
{
	// Static because nothing here stops the worker thread, which may go on using the pool after
	// the test returns.
	static JOB_POOL pool;
	jobs_initpool(&pool, 1);
	static std::vector<int> order;
	static JOB_ITEM jobs[5];
	static int values[5];
	for(int i = 0; i < 5; i++)
	{
		values[i] = i;
		jobs_add(&pool, &jobs[i], [](void *user) {
			// The delay lets later jobs pile up in the queue while an earlier one is still
			// running.
			thread_sleep(2);
			// Needs no lock: the pool has one worker, and the test reads the vector only after the
			// last job is done.
			order.push_back(*(int *)user);
			return *(int *)user * 10;
		}, &values[i]);
	}
	// Waiting for the last job is enough only because a single worker takes them in order.
	ASSERT_TRUE(wait_done(&jobs[4]));
	for(int i = 0; i < 5; i++)
	{
		EXPECT_EQ(jobs_status(&jobs[i]), JOBSTATUS_DONE);
		EXPECT_EQ(jobs[i].result, i * 10);
	}
	EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

	jobs_initpool(&hostlookuppool, 1);
	static HOST_LOOKUP good, bad;
	engine_hostlookup(&good, "localhost");
	// Preset so that the check at the end shows a failed lookup leaves the address unknown.
	bad.addr.type = ADDRESS_NONE;
	engine_hostlookup(&bad, ""); /* never resolves */
	ASSERT_TRUE(wait_done(&good.job));
	ASSERT_TRUE(wait_done(&bad.job));
	EXPECT_EQ(good.job.result, 0);
	EXPECT_EQ(good.addr.type, ADDRESS_IPV4);
	EXPECT_EQ(good.addr.ip[0], 127);
	EXPECT_EQ(bad.job.result, -1);
	EXPECT_EQ(bad.addr.type, ADDRESS_NONE);
}

/* Context switches of one thread of this process so far. */
static long thread_switches(long tid)
{
	std::string path = "/proc/self/task/" + std::to_string(tid) + "/status";
	FILE *f = fopen(path.c_str(), "r");
	if(!f)
		return -1;
	long total = 0;
	char line[256];
	while(fgets(line, sizeof(line), f))
	{
		long n = 0;
		// The first pattern must match from the start of the line, so it does not also match the
		// "nonvoluntary" line and nothing is counted twice.
		if(sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1 || sscanf(line, "nonvoluntary_ctxt_switches: %ld", &n) == 1)
			total += n;
	}
	fclose(f);
	return total;
}

/* An idle server must not be woken by its host-lookup worker: the worker
   sleeps until a job is queued, and a job queued later still runs. */
TEST(Jobs, AnIdleWorkerSleepsUntilAJobArrives)
{
	static JOB_POOL pool;
	jobs_initpool(&pool, 1);
	static JOB_ITEM job;
	static long worker_tid = 0;
	jobs_add(&pool, &job, [](void *) {
		// The kernel's thread id is needed here, since that is what names the directory under
		// /proc/self/task.
		worker_tid = syscall(SYS_gettid);
		return 1;
	}, nullptr);
	ASSERT_TRUE(wait_done(&job));
	/* let the worker reach its wait */
	thread_sleep(20);
	const long before = thread_switches(worker_tid);
	ASSERT_GE(before, 0);
	thread_sleep(300);
	// Two switches are tolerated as noise. A worker polling every 10 ms would add about 30 in the
	// 300 ms.
	EXPECT_LE(thread_switches(worker_tid) - before, 2) << "the worker woke while its queue was empty";

	const int64_t queued = time_get();
	// The same item is queued again after it finished. Its status must leave JOBSTATUS_DONE at
	// once, or wait_done would return early with the old result 1.
	jobs_add(&pool, &job, [](void *) { return 2; }, nullptr);
	ASSERT_TRUE(wait_done(&job));
	EXPECT_EQ(job.result, 2);
	// time_freq is the number of clock units in one second, so the job must finish within a
	// second, including the 10 ms polling steps.
	EXPECT_LT(time_get() - queued, time_freq()) << "a queued job waits for nothing";
}

TEST(Mastersrv, LoadSaveAndRefresh)
{
	SAVE_HOME h;
	jobs_initpool(&hostlookuppool, 1);
	mastersrv_default();
	EXPECT_STREQ(mastersrv_name(3), "master4.pellumbra.org");
	// No masters.cfg exists yet in the fresh home, so loading reports failure.
	EXPECT_EQ(mastersrv_load(), -1);

	h.home.write(".pellumbra/masters.cfg",
		"localhost 10.1.2.3\n"
		"onlyname\n"
		"b 1.2.3.260\n"
		"c 0.0.0.0\n"
		" 9.9.9.9\n"
		"d 4.4.4.4\n"
		"e 5.5.5.5\n"
		"f 6.6.6.6\n");
	test_capture().clear();
	EXPECT_EQ(mastersrv_load(), 0);
	EXPECT_EQ(test_capture().count_logged("warning: couldn't parse master server 'onlyname'"), 1);
	EXPECT_EQ(test_capture().count_logged("warning: couldn't parse master server ' 9.9.9.9'"), 1);
	// The two malformed lines take no slot. "localhost", "b", "c" and "d" fill all four, leaving
	// "e" and "f" over the limit.
	EXPECT_EQ(test_capture().count_logged("due to limit of 4"), 2);
	EXPECT_STREQ(mastersrv_name(0), "localhost");
	EXPECT_STREQ(mastersrv_name(1), "b");
	EXPECT_STREQ(mastersrv_name(3), "d");
	NET_ADDRESS a = mastersrv_get(1);
	EXPECT_EQ(a.type, ADDRESS_IPV4);
	// An octet above 255 is not rejected but cut to its low byte: 260 becomes 4.
	EXPECT_EQ(a.ip[3], 260 & 0xff);
	EXPECT_EQ(a.port, MASTERSERVER_PORT);
	EXPECT_EQ(mastersrv_get(2).type, ADDRESS_NONE); /* 0.0.0.0 is unknown */
	EXPECT_EQ(mastersrv_get(7).type, ADDRESS_NONE);
	EXPECT_STREQ(mastersrv_name(-1), "");

	/* Refresh without the outside network: "localhost" and a number
	 * resolve, names with an empty label fail before any query. A failed
	 * entry keeps its cached address or stays unknown. The cache is written
	 * once, when all are done. */
	h.home.write(".pellumbra/masters.cfg", "localhost 10.1.2.3\nbad..one 7.7.7.7\nbad..two 0.0.0.0\n127.0.0.2 1.1.1.1\n");
	EXPECT_EQ(mastersrv_load(), 0);
	// The state is -1 before any refresh, 1 while one is running and 0 once it has finished.
	EXPECT_EQ(mastersrv_refreshing(), -1);
	test_capture().clear();
	mastersrv_refresh_addresses();
	EXPECT_EQ(mastersrv_refreshing(), 1);
	// A second request during a running refresh does nothing, so the start is logged only once.
	mastersrv_refresh_addresses();
	EXPECT_EQ(test_capture().count_logged("refreshing master server addresses"), 1);
	// Removing the file proves that the content checked below was written by the refresh.
	fs_remove((h.save + "/masters.cfg").c_str());
	int result = 1;
	for(int i = 0; i < 1000 && result == 1; i++)
	{
		result = mastersrv_update();
		if(result == 1)
			thread_sleep(10);
	}
	ASSERT_EQ(result, 0);
	EXPECT_EQ(mastersrv_refreshing(), 0);
	EXPECT_EQ(mastersrv_get(0).ip[0], 127);
	EXPECT_EQ(mastersrv_get(0).port, MASTERSERVER_PORT);
	EXPECT_EQ(mastersrv_get(1).ip[0], 7);
	EXPECT_EQ(mastersrv_get(2).type, ADDRESS_NONE);
	EXPECT_EQ(test_capture().count_logged("failed to resolve master server"), 2);
	EXPECT_EQ(h.home.read(".pellumbra/masters.cfg"), "localhost 127.0.0.1\nbad..one 7.7.7.7\nbad..two 0.0.0.0\n127.0.0.2 127.0.0.2\n");
	EXPECT_EQ(test_capture().count_logged("saving addresses"), 1);
	fs_remove((h.save + "/masters.cfg").c_str());
	// Once the refresh is over, further updates report 0 and must not write the file again.
	EXPECT_EQ(mastersrv_update(), 0);
	EXPECT_EQ(h.home.read(".pellumbra/masters.cfg"), "<missing>");
}

TEST(Profiler, TreeAndDump)
{
	test_console_setup();
	// The profiler links the entries to each other by pointer, so they have to stay in place for
	// as long as it may follow those links.
	static PERF_ENTRY root = {}, child = {}, other = {};
	root.name = "root";
	child.name = "child";
	other.name = "other";
	perf_init();
	perf_next();
	perf_start(&root);
	perf_start(&child);
	perf_end();
	perf_start(&child); /* again in the same tick: one link */
	perf_end();
	perf_start(&other);
	perf_end();
	perf_end();
	EXPECT_EQ(root.first_child, &other); /* newest first */
	EXPECT_EQ(other.next_child, &child);
	EXPECT_EQ(child.next_child, nullptr);
	EXPECT_EQ(child.parent, &root);
	EXPECT_GE(child.total, child.biggest);

	test_capture().clear();
	perf_dump(&root);
	ASSERT_EQ(test_capture().logged.size(), 3u);
	// The name is padded to 20 characters after the 8 of "[perf]: ", which makes 28. Each level
	// below the root indents by two spaces.
	EXPECT_EQ(test_capture().logged[0].substr(0, 28), "[perf]: root                ");
	EXPECT_EQ(test_capture().logged[1].substr(0, 15), "[perf]:   other");
	EXPECT_EQ(test_capture().logged[2].substr(0, 15), "[perf]:   child");

	/* the next tick links entries afresh */
	perf_next();
	perf_start(&root);
	perf_start(&child);
	perf_end();
	perf_end();
	// "other" was not started in this tick, so it is gone from the tree.
	EXPECT_EQ(root.first_child, &child);
	EXPECT_EQ(child.next_child, nullptr);
}

/* Start-up builds the packet codec and registers the dump command. Run in a
 * child: engine_init takes over the console and the loggers for good. */
TEST(Engine, InitBuildsCodecAndLognetworkOpensDumps)
{
	TEMP_DIR home;
	// The exit code is the only result that comes back from the child, so both checks are folded
	// into it. Leaving through exit skips the destructor of the local directory object, and the
	// parent removes the directory.
	EXPECT_EXIT(
		{
			setenv("HOME", home.path.c_str(), 1);
			engine_init("Pellumbra");
			unsigned char packed[8];
			const bool codec = netcommon_compress("", 0, packed, sizeof(packed)) == 2 && packed[0] == 0x8a &&
					   packed[1] == 0x1b;
			console_execute_line("dbg_lognetwork");
			const std::string save = home.file(".pellumbra");
			const bool dumps = access((save + "/network_sent.dat").c_str(), F_OK) == 0 &&
					   access((save + "/network_recv.dat").c_str(), F_OK) == 0;
			exit(codec && dumps ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
}

TEST(Engine, PacketDumpsBlankOnlyChunksThatCanCarryPasswords)
{
	// The first byte is the message id times two, with the low bit set for system messages. The
	// last case, 2 * 2, is therefore message 2 without that bit.
	struct Case
	{
		unsigned char first;
		int secret;
	} cases[] = {
		{SYSMSG_INFO * 2 + 1, 1}, {SYSMSG_RCON_AUTH * 2 + 1, 1}, {SYSMSG_RCON_CMD * 2 + 1, 1},
		{SYSMSG_RCON_LINE * 2 + 1, 1}, // "Value: ..." of a password variable
		{SYSMSG_INPUT * 2 + 1, 0}, {SYSMSG_READY * 2 + 1, 0}, {SYSMSG_RCON_AUTH_STATUS * 2 + 1, 0},
		{2 * 2, 0}, // a game message
	};
	for(const Case &c : cases)
	{
		unsigned char data[4] = {c.first, 'p', 'w', 0};
		EXPECT_EQ(engine_chunk_is_secret(NET_CHUNKFLAG_VITAL, data, sizeof(data)), c.secret) << (int)c.first;
	}
	// An empty chunk has no first byte to examine, so it must be answered from its size without
	// touching the null pointer.
	EXPECT_EQ(engine_chunk_is_secret(NET_CHUNKFLAG_VITAL, nullptr, 0), 0);
}
