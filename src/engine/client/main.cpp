/*
 * Starts the client. Logging and the settings table come first, commands are registered before
 * arguments and settings.cfg are read, and settings are written once client_run returns.
 */
#include <base/system.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/engine.h>
#include <engine/client/ec_client.h>

int main(int argc, char **argv)
{
	/* registered before start-up so that "starting..." is seen */
	dbg_logger_stdout();
	dbg_msg("client", "starting...");

	config_set_table(CFGTABLE_CLIENT);
	engine_init("Pellumbra");

	client_register_commands();
	modc_console_init();

	engine_parse_arguments(argc, argv);
	console_execute_file("settings.cfg");

	client_run();

	client_write_settings();
	return 0;
}
