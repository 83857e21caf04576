#include "engine.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/mastersrv.h>
/* builds its shared codec state at start-up and owns the packet dumps */
#include <engine/network.h>
#include <engine/sysmsg.h>

static char application_save_path[512] = {0};
static char datadir[512] = {0};
static FILE_HANDLE config_file = nullptr;
static int config_write_failed = 0;

JOB_POOL hostlookuppool;

/* ---- paths ---- */

const char *engine_savedir() { return application_save_path; }
const char *engine_datadir() { return datadir; }
void engine_set_datadir(const char *path) { str_copy(datadir, path, sizeof(datadir)); }

/* "%s/%s" into the buffer; -1 when it did not fit (a cut path could name
 * another file). */
static int engine_join(char *buffer, int buffer_size, const char *dir, const char *name)
{
	str_format(buffer, buffer_size, "%s/%s", dir, name);
	return str_length(dir) + 1 + str_length(name) < buffer_size ? 0 : -1;
}

int engine_relative_name(const char *filename)
{
	if(!filename[0] || filename[0] == '/')
		return 0;
	const char *p = filename;
	while(*p)
	{
		const char *end = p;
		while(*end && *end != '/')
			end++;
		if(end - p == 2 && p[0] == '.' && p[1] == '.')
			return 0;
		p = *end ? end + 1 : end;
	}
	return 1;
}

const char *engine_savepath(const char *filename, char *buffer, int max)
{
	if(max <= 0)
		return buffer;
	buffer[0] = 0;
	if(!application_save_path[0])
	{
		dbg_msg("engine", "no save directory, '%s' can not be saved", filename);
		return buffer;
	}
	if(!engine_relative_name(filename))
	{
		dbg_msg("engine", "refusing to save '%s': absolute path or '..'", filename);
		return buffer;
	}
	if(engine_join(buffer, max, application_save_path, filename) != 0)
	{
		dbg_msg("engine", "path of '%s' too long", filename);
		buffer[0] = 0;
	}
	return buffer;
}

/* Tries the search order for reading; writes the path that opened. */
static FILE_HANDLE engine_open_for_reading(const char *filename, char *found, int found_size)
{
	char path[1024];
	FILE_HANDLE file = io_open(filename, FILE_READ);
	if(file)
	{
		str_copy(found, filename, found_size);
		return file;
	}
	if(application_save_path[0] && engine_join(path, sizeof(path), application_save_path, filename) == 0)
	{
		file = io_open(path, FILE_READ);
		if(file)
		{
			str_copy(found, path, found_size);
			return file;
		}
	}
	if(datadir[0] && engine_join(path, sizeof(path), datadir, filename) == 0)
	{
		file = io_open(path, FILE_READ);
		if(file)
		{
			str_copy(found, path, found_size);
			return file;
		}
	}
	if(found_size > 0)
		found[0] = 0;
	return nullptr;
}

FILE_HANDLE engine_openfile(const char *filename, int flags)
{
	if(flags & FILE_WRITE)
	{
		char path[1024];
		engine_savepath(filename, path, sizeof(path));
		if(!path[0])
			return nullptr;
		return io_open(path, FILE_WRITE);
	}
	char found[1024];
	return engine_open_for_reading(filename, found, sizeof(found));
}

void engine_getpath(char *buffer, int buffer_size, const char *filename, int flags)
{
	if(flags & FILE_WRITE)
	{
		engine_savepath(filename, buffer, buffer_size);
		return;
	}
	FILE_HANDLE file = engine_open_for_reading(filename, buffer, buffer_size);
	if(file)
		io_close(file);
}

void engine_listdir(int types, const char *path, FS_LISTDIR_CALLBACK cb, void *user)
{
	char buffer[1024];
	if(types & LISTDIRTYPE_CURRENT)
		fs_listdir(path, cb, user);
	if((types & LISTDIRTYPE_SAVE) && application_save_path[0] &&
		engine_join(buffer, sizeof(buffer), application_save_path, path) == 0)
		fs_listdir(buffer, cb, user);
	if((types & LISTDIRTYPE_DATA) && datadir[0] && engine_join(buffer, sizeof(buffer), datadir, path) == 0)
		fs_listdir(buffer, cb, user);
}

int engine_init_savedir(const char *appname)
{
	application_save_path[0] = 0;
	char path[sizeof(application_save_path)];
	if(fs_storage_path(appname, path, sizeof(path)) != 0)
	{
		/* Never fall back to the file-system root. */
		dbg_msg("engine", "HOME is not set: no save directory, nothing will be saved");
		return -1;
	}
	if(fs_makedir(path) != 0)
	{
		dbg_msg("engine", "failed to create save directory '%s': nothing will be saved", path);
		return -1;
	}
	str_copy(application_save_path, path, sizeof(application_save_path));

	static const char *const subdirs[] = {"screenshots", "maps", "downloadedmaps", "demos"};
	for(const char *subdir : subdirs)
	{
		char buffer[1024];
		str_format(buffer, sizeof(buffer), "%s/%s", application_save_path, subdir);
		fs_makedir(buffer);
	}
	return 0;
}

/* ---- settings file ---- */

/* Written beside the old file and renamed over it when complete, so a
 * crash while saving never leaves a half-written settings file. */
static const char SETTINGS_FILE[] = "settings.cfg";
static const char SETTINGS_TEMP_FILE[] = "settings.cfg.tmp";

int engine_config_write_start()
{
	if(config_file)
		engine_config_write_stop();
	config_file = engine_openfile(SETTINGS_TEMP_FILE, FILE_WRITE);
	config_write_failed = 0;
	return config_file ? 0 : -1;
}

void engine_config_write_line(const char *line)
{
	if(!config_file)
		return;
	unsigned length = (unsigned)str_length(line);
	if(io_write(config_file, line, length) != length || io_write(config_file, "\n", 1) != 1)
		config_write_failed = 1;
}

void engine_config_write_stop()
{
	if(!config_file)
		return;
	if(io_flush(config_file) != 0)
		config_write_failed = 1;
	io_close(config_file);
	config_file = nullptr;
	char temp_path[1024];
	char path[1024];
	engine_savepath(SETTINGS_TEMP_FILE, temp_path, sizeof(temp_path));
	engine_savepath(SETTINGS_FILE, path, sizeof(path));
	/* A settings file cut short would lose every setting after the cut. */
	if(config_write_failed)
	{
		dbg_msg("engine", "failed to write '%s', the old settings are kept", path);
		fs_remove(temp_path);
	}
	else if(fs_rename(temp_path, path) != 0)
		dbg_msg("engine", "failed to replace '%s'", path);
}

/* ---- host lookup ---- */

static int engine_hostlookup_job(void *user)
{
	HOST_LOOKUP *lookup = (HOST_LOOKUP *)user;
	NET_ADDRESS addr;
	if(net_host_lookup(lookup->hostname, &addr, ADDRESS_IPV4) != 0)
		return -1;
	lookup->addr = addr;
	return 0;
}

void engine_hostlookup(HOST_LOOKUP *lookup, const char *hostname)
{
	str_copy(lookup->hostname, hostname, sizeof(lookup->hostname));
	jobs_add(&hostlookuppool, &lookup->job, engine_hostlookup_job, lookup);
}

/* ---- start-up ---- */

static void con_dbg_dumpmem(CONSOLE_ARGS *result, void *user_data) { mem_debug_dump(); }

static void con_dbg_lognetwork(CONSOLE_ARGS *result, void *user_data)
{
	netcommon_openlog("network_sent.dat", "network_recv.dat");
}

static CONSOLE_COMMAND dbg_dumpmem_command = {"dbg_dumpmem", "", CFGFLAG_CLIENT | CFGFLAG_SERVER, con_dbg_dumpmem, nullptr, "Dump the memory", nullptr};
static CONSOLE_COMMAND dbg_lognetwork_command = {"dbg_lognetwork", "", CFGFLAG_CLIENT | CFGFLAG_SERVER, con_dbg_lognetwork, nullptr, "Log the network", nullptr};

/* The packet dumps blank the chunks that can carry a password: the
   connect info (server password), the remote-console login and commands,
   and the console's output, which answers a bare password variable with
   its value. Their ids are below 64, so each starts with the one byte
   id * 2 + 1. */
int engine_chunk_is_secret(int flags, const unsigned char *data, int size)
{
	if(size < 1)
		return 0;
	const int first = data[0];
	return first == SYSMSG_INFO * 2 + 1 || first == SYSMSG_RCON_CMD * 2 + 1 || first == SYSMSG_RCON_AUTH * 2 + 1 ||
	       first == SYSMSG_RCON_LINE * 2 + 1;
}

void engine_init(const char *appname)
{
	/* The worker thread and the command records exist once per process. */
	static int initialised = 0;
	if(initialised)
		return;
	initialised = 1;

	dbg_logger_stdout();
	dbg_logger_debugger();

	dbg_msg("engine", "running on %s-%s-%s", CONF_FAMILY_STRING, CONF_PLATFORM_STRING, CONF_ARCH_STRING);
	dbg_msg("engine", "arch is %s", CONF_ARCH_ENDIAN_STRING);

	net_init();
	netcommon_init();
	netcommon_set_secret_filter(engine_chunk_is_secret);

	engine_init_savedir(appname);

	console_init();
	dbg_logger(console_print);

	jobs_initpool(&hostlookuppool, 1);

	console_register(&dbg_dumpmem_command);
	console_register(&dbg_lognetwork_command);

	config_reset();
}

int engine_find_datadir(const char *argv0)
{
	if(datadir[0])
	{
		if(fs_is_dir(datadir))
			return 0;
		dbg_msg("engine/datadir", "specified data-dir '%s' does not exist", datadir);
		return -1;
	}

	if(fs_is_dir("data"))
	{
		str_copy(datadir, "data", sizeof(datadir));
		return 0;
	}

	/* "data" beside the program */
	if(argv0)
	{
		const char *slash = nullptr;
		for(const char *p = argv0; *p; p++)
		{
			if(*p == '/')
				slash = p;
		}
		if(slash && slash - argv0 < (int)sizeof(datadir))
		{
			char base[sizeof(datadir)];
			str_copy(base, argv0, (int)(slash - argv0) + 1);
			str_format(datadir, sizeof(datadir), "%s/data", base);
			if(fs_is_dir(datadir))
				return 0;
		}
	}

	static const char *const system_dirs[] = {"/usr/share/pellumbra", "/usr/local/share/pellumbra", "/opt/pellumbra"};
	for(const char *dir : system_dirs)
	{
		if(fs_is_dir(dir))
		{
			str_copy(datadir, dir, sizeof(datadir));
			return 0;
		}
	}

	dbg_msg("engine/datadir", "warning no data directory found");
	return -1;
}

void engine_parse_arguments(int argc, char **argv)
{
	for(int i = 1; i < argc; i++)
	{
		if(str_comp(argv[i], "-d") == 0 && i + 1 < argc)
		{
			str_copy(datadir, argv[i + 1], sizeof(datadir));
			i++;
		}
	}

	engine_find_datadir(argc > 0 ? argv[0] : nullptr);

	dbg_msg("engine/datadir", "paths used:");
	dbg_msg("engine/datadir", "\t.");
	dbg_msg("engine/datadir", "\t%s", application_save_path);
	dbg_msg("engine/datadir", "\t%s", datadir);
	dbg_msg("engine/datadir", "saving files to: %s", application_save_path);

	for(int i = 1; i < argc; i++)
	{
		if(str_comp(argv[i], "-f") == 0 && i + 1 < argc)
		{
			console_execute_file(argv[i + 1]);
			i++;
		}
	}

	for(int i = 1; i < argc; i++)
		console_execute_line(argv[i]);

	console_execute_file("autoexec.cfg");

	if(config.logfile[0])
		dbg_logger_file(config.logfile);

	mastersrv_default();
	mastersrv_load();
}
