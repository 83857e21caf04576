// Hostile configuration files: the bytes are executed as a file of console
// lines (line reader, long-line cut, command splitting, quoting, argument
// parsing, variable setters) as the remote console would run them, so exec
// only reads relative names. The file lies in a scratch save directory; the
// working directory is left alone for libFuzzer's relative paths.
#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/engine.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void check_print(const char *line, void *user)
{
	// every printed line is terminated and bounded
	dbg_assert(strlen(line) <= CONSOLE_MAX_COMMAND_LENGTH, "printed line too long");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool initialised = false;
	if(!initialised)
	{
		char dir[] = "/tmp/pellumbra-fuzz-console-XXXXXX";
		if(!mkdtemp(dir) || setenv("HOME", dir, 1) != 0 || engine_init_savedir("Pellumbra") != 0)
			abort();
		config_set_table(CFGTABLE_SERVER);
		console_init();
		console_register_print_callback(check_print, nullptr);
		initialised = true;
	}
	config_reset();

	FILE_HANDLE file = engine_openfile("fuzz.cfg", FILE_WRITE);
	if(!file)
		return 0;
	io_write(file, data, (unsigned)size);
	io_close(file);
	console_execute_line_remote("exec fuzz.cfg");

	// strings stay terminated within their fields
	dbg_assert(strlen(config.sv_name) < sizeof(config.sv_name), "string variable overran");
	dbg_assert(config.sv_max_clients >= 1 && config.sv_max_clients <= 16, "clamp failed");
	return 0;
}
