#include <base/system.h>
#include <engine/config.h>
#include <engine/engine.h>

int main(int argc, char **argv)
{
	/* registered before start-up so that "starting..." is seen */
	dbg_logger_stdout();
	dbg_msg("server", "starting...");

	config_set_table(CFGTABLE_SERVER);
	engine_init("Pellumbra");

	/* The server engine's and the game's commands are registered here,
	 * before the command line runs. */

	engine_parse_arguments(argc, argv);

	/* The server never writes a settings file; its main loop follows the
	 * command line here once the server engine is linked. */
	return 0;
}
