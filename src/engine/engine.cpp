/* Engine start-up: loggers, network, console, the host-lookup worker, the
 * debug commands and the command line. Paths, file opening and the
 * settings writer live in storage.cpp. */
#include "engine.h"

#include <engine/config.h>
#include <engine/console.h>
#include <engine/mastersrv.h>
/* builds its shared codec state at start-up and owns the packet dumps */
#include <engine/network.h>
#include <engine/sysmsg.h>

JOB_POOL hostlookuppool;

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

void engine_parse_arguments(int argc, char **argv)
{
	for(int i = 1; i < argc; i++)
	{
		if(str_comp(argv[i], "-d") == 0 && i + 1 < argc)
		{
			engine_set_datadir(argv[i + 1]);
			i++;
		}
	}

	engine_find_datadir(argc > 0 ? argv[0] : nullptr);

	dbg_msg("engine/datadir", "paths used:");
	dbg_msg("engine/datadir", "\t.");
	dbg_msg("engine/datadir", "\t%s", engine_savedir());
	dbg_msg("engine/datadir", "\t%s", engine_datadir());
	dbg_msg("engine/datadir", "saving files to: %s", engine_savedir());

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
