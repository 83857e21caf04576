#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/engine.h>

/* Every saved variable, then the lines of the client's other parts, into a
 * fresh settings.cfg. */
static void client_write_settings()
{
	if(engine_config_write_start() != 0)
		return;
	config_save();
	engine_config_write_stop();
}

int main(int argc, char **argv)
{
	/* registered before start-up so that "starting..." is seen */
	dbg_logger_stdout();
	dbg_msg("client", "starting...");

	config_set_table(CFGTABLE_CLIENT);
	engine_init("Pellumbra");

	/* The client engine's and the game's commands are registered here,
	 * before the command line runs. */

	engine_parse_arguments(argc, argv);
	console_execute_file("settings.cfg");

	/* client_run goes here. */

	client_write_settings();
	return 0;
}
