/* Engine storage: the save directory, the data-directory search, the one
 * search order files are opened through, and the settings-file writer.
 * Start-up (engine.cpp) fills in the two directories. */
#include "engine.h"

// Empty means there is no save directory: engine_savepath then refuses every name and the read
// search skips this step. engine_init_savedir fills it only once the directory has been made.
static char application_save_path[512] = {0};
static char datadir[512] = {0};
// Non-null only between engine_config_write_start and engine_config_write_stop.
static FILE_HANDLE config_file = nullptr;
static int config_write_failed = 0;

/* ---- paths ---- */

const char *engine_savedir() { return application_save_path; }
const char *engine_datadir() { return datadir; }
void engine_set_datadir(const char *path) { str_copy(datadir, path, sizeof(datadir)); }

/* "%s/%s" into the buffer; -1 when it did not fit (a cut path could name
 * another file). */
static int engine_join(char *buffer, int buffer_size, const char *dir, const char *name)
{
	// The result may be cut, so the fit is worked out from the lengths instead. With a 512-byte
	// buffer and a directory of 300 characters, a name of 210 gives 511 and fits; one of 211 gives
	// 512 and leaves no room for the terminator.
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
		// Only a whole path part of two dots is refused: "a/../b" fails, while "..a/b" and "a..b"
		// pass.
		if(end - p == 2 && p[0] == '.' && p[1] == '.')
			return 0;
		// Steps over the slash, or stays on the terminator so that the loop ends.
		p = *end ? end + 1 : end;
	}
	return 1;
}

const char *engine_savepath(const char *filename, char *buffer, int max)
{
	if(max <= 0)
		return buffer;
	// Emptied before the checks, so each refusal below hands back "", which is how callers
	// recognise failure.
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
	// The name as given comes first, so a file in the current directory hides one of the same name
	// in the save directory, which in turn hides the one in the data directory.
	FILE_HANDLE file = io_open(filename, FILE_READ);
	if(file)
	{
		str_copy(found, filename, found_size);
		return file;
	}
	// A joined path that does not fit skips this step only; the search goes on with the data
	// directory.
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
	// Opening is the test for existence, so the path reported is the one engine_openfile would
	// read at this moment. When nothing opens, the buffer holds "".
	FILE_HANDLE file = engine_open_for_reading(filename, buffer, buffer_size);
	if(file)
		io_close(file);
}

void engine_listdir(int types, const char *path, FS_LISTDIR_CALLBACK cb, void *user)
{
	char buffer[1024];
	// types is a set of bits and the listings are not merged: a name present in two of the
	// directories can reach cb twice.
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
	// Cleared first, so that a failed call leaves saving switched off instead of pointing at an
	// earlier directory.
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
		// The result is not checked: a missing subdirectory does not stop start-up, and files
		// meant for it fail when they are opened.
		fs_makedir(buffer);
	}
	return 0;
}

/* ---- settings file ---- */

/* Written beside the old file and renamed over it when complete, so a
 * crash while saving never leaves a half-written settings file. */
static const char SETTINGS_FILE[] = "settings.cfg";
// Kept in the same directory as the real file, because a rename can not move a file to another
// file system.
static const char SETTINGS_TEMP_FILE[] = "settings.cfg.tmp";

int engine_config_write_start()
{
	// A start without a stop first completes the earlier file, rename included, so its handle is
	// not lost.
	if(config_file)
		engine_config_write_stop();
	config_file = engine_openfile(SETTINGS_TEMP_FILE, FILE_WRITE);
	config_write_failed = 0;
	return config_file ? 0 : -1;
}

void engine_config_write_line(const char *line)
{
	// After a failed start the lines are dropped quietly, so a caller may go on writing without
	// checking.
	if(!config_file)
		return;
	unsigned length = (unsigned)str_length(line);
	// A short write counts as a failure. The flag stays set until the next start, so one bad line
	// condemns the whole file even if later lines succeed.
	if(io_write(config_file, line, length) != length || io_write(config_file, "\n", 1) != 1)
		config_write_failed = 1;
}

void engine_config_write_stop()
{
	if(!config_file)
		return;
	// Buffered text may meet a full disk only here, so the flush has to come before the decision
	// to rename.
	if(io_flush(config_file) != 0)
		config_write_failed = 1;
	io_close(config_file);
	config_file = nullptr;
	char temp_path[1024];
	char path[1024];
	// The paths are built again rather than kept from the start, so the save directory must not
	// change in between.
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

/* ---- data directory ---- */

int engine_find_datadir(const char *argv0)
{
	// A directory set beforehand is final: when it does not exist the search ends with an error
	// instead of quietly using other data.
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
		// Without a slash the program's directory is unknown and this step is skipped. The length
		// test makes sure that the directory part and its terminator fit into base.
		if(slash && slash - argv0 < (int)sizeof(datadir))
		{
			char base[sizeof(datadir)];
			// The size includes the terminator: for "./bin/game" the slash is at 5, so 6 bytes
			// give "./bin" and the candidate becomes "./bin/data".
			str_copy(base, argv0, (int)(slash - argv0) + 1);
			str_format(datadir, sizeof(datadir), "%s/data", base);
			if(fs_is_dir(datadir))
				return 0;
		}
	}

	static const char *const system_dirs[] = {"/usr/share/pellumbra", "/usr/local/share/pellumbra", "/opt/pellumbra"};
	for(const char *dir : system_dirs)
	{
		// The first directory that exists wins, so the order of the list is the priority.
		if(fs_is_dir(dir))
		{
			str_copy(datadir, dir, sizeof(datadir));
			return 0;
		}
	}

	dbg_msg("engine/datadir", "warning no data directory found");
	return -1;
}
