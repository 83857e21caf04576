#include <base/system.h>

int main(int argc, char **argv)
{
	dbg_logger_stdout();
	dbg_msg("server", "starting...");
	return 0;
}
