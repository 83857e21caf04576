// Hostile browser packets: the first byte picks the list shown and whether
// the packet comes from the master; the rest is a "list", "info" or "inf2"
// payload (or anything else) handed to the browser as received, then the list
// is filtered, sorted and read back. Requests go nowhere: there is no endpoint.
#include <base/system.h>
#include <engine/client/serverbrowser.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <engine/mastersrv.h>
#include <engine/network.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static const char MASTER_LINE[] = "fuzzmaster 127.0.0.5\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool initialised = false;
	if(!initialised)
	{
		char dir[] = "/tmp/pellumbra-fuzz-browser-XXXXXX";
		if(!mkdtemp(dir) || setenv("HOME", dir, 1) != 0 || engine_init_savedir("Pellumbra") != 0)
			abort();
		FILE_HANDLE file = engine_openfile("masters.cfg", FILE_WRITE);
		if(!file)
			abort();
		io_write(file, MASTER_LINE, sizeof(MASTER_LINE) - 1);
		io_close(file);
		config_set_table(CFGTABLE_CLIENT);
		config_reset();
		if(mastersrv_load() != 0)
			abort();
		client_serverbrowse_init(nullptr, "0.5 fuzz");
		initialised = true;
	}
	if(size < 1 || size > NET_MAX_PAYLOAD)
		return 0;

	int control = data[0];
	client_serverbrowse_refresh(control & 1 ? BROWSETYPE_LAN : BROWSETYPE_INTERNET);
	config.b_sort = (control >> 1) & 7;
	config.b_filter_pure = (control >> 4) & 1;
	str_copy(config.b_filter_string, control & 0x20 ? "a" : "", sizeof(config.b_filter_string));

	NET_ADDRESS from;
	mem_zero(&from, sizeof(from));
	from.type = ADDRESS_IPV4;
	from.ip[0] = 127;
	from.ip[3] = control & 0x40 ? 5 : 9;
	from.port = control & 0x40 ? MASTERSERVER_PORT : 8303;

	NET_CHUNK packet = netchunk_make_connless(&from, data + 1, (int)size - 1);
	client_serverbrowse_process_packet_at(&packet, time_freq());
	// the same bytes once more: found again instead of added
	client_serverbrowse_process_packet_at(&packet, 2 * time_freq());
	client_serverbrowse_update_at(3 * time_freq());

	for(int i = 0; i < client_serverbrowse_sorted_num(); i++)
	{
		const SERVER_INFO *info = client_serverbrowse_sorted_get(i);
		if(!info || info->sorted_index != i || info->num_players < 0 || info->num_players > SERVER_INFO_MAX_PLAYERS ||
			strlen(info->name) >= sizeof(info->name) || strlen(info->map) >= sizeof(info->map) ||
			strlen(info->gametype) >= sizeof(info->gametype) || strlen(info->version) >= sizeof(info->version))
			abort();
		for(int p = 0; p < info->num_players; p++)
		{
			if(strlen(info->players[p].name) >= sizeof(info->players[p].name))
				abort();
			if(p > 0 && info->players[p].score > info->players[p - 1].score)
				abort();
		}
	}
	return 0;
}
