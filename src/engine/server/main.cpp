#include <base/system.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/server.h>
#include <engine/server/es_server.h>

int main(int argc, char **argv)
{
	/* registered before start-up so that "starting..." is seen */
	dbg_logger_stdout();
	dbg_msg("server", "starting...");

	config_set_table(CFGTABLE_SERVER);
	engine_init("Pellumbra");

	server_register_commands();
	mods_console_init();

	engine_parse_arguments(argc, argv);

	/* The server never writes a settings file. A map that does not load
	 * or a port that is taken ends the program with a failure status. */
	return server_run() == 0 ? 0 : 1;
}
