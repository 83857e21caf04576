/* The server's reader of client messages (system messages of every kind
 * and game messages) on one connected slot, in each slot state. Answers go
 * out for real to a client endpoint on the loopback, which keeps the slot
 * connected and acknowledged.
 *
 * Input: byte 0 the slot state (auth, connecting, ready, in game), byte 1
 * bit 0 the remote-console login, then the chunk as received. */
#include <engine/config.h>
#include <engine/console.h>
#include <engine/network.h>
#include <engine/server/es_server.h>

#include <string.h>

static NET_CLIENT *client;
static int server_port;
static unsigned char map_bytes[3000];

static void pump()
{
	NET_CHUNK chunk;
	netclient_update(client);
	while(netclient_recv(client, &chunk))
		;
	netserver_update(srv.run.net);
	while(netserver_recv(srv.run.net, &chunk))
		;
}

static bool connect_slot()
{
	NET_BAN_INFO info;
	while(netserver_ban_get(srv.run.net, 0, &info))
		netserver_ban_remove(srv.run.net, info.addr);
	if(srv.run.clients[0].state != SRVCLIENT_STATE_EMPTY)
		return true;
	netclient_disconnect(client, "again");
	NET_ADDRESS addr = {};
	net_addr_from_str(&addr, "127.0.0.1");
	addr.port = (unsigned short)server_port;
	netclient_connect(client, &addr);
	for(int i = 0; i < 200 && !(srv.run.clients[0].state != SRVCLIENT_STATE_EMPTY && netclient_state(client) == NETSTATE_ONLINE); i++)
	{
		pump();
		net_socket_read_wait(netserver_socket(srv.run.net), 1);
	}
	return srv.run.clients[0].state != SRVCLIENT_STATE_EMPTY;
}

static bool setup()
{
	net_init();
	netcommon_init();
	config_set_table(CFGTABLE_SERVER);
	config_reset();
	str_copy(config.sv_rcon_password, "fuzz", sizeof(config.sv_rcon_password));
	str_copy(config.password, "door", sizeof(config.password));
	config.sv_reserved_slots = 1;
	str_copy(config.sv_reserved_slots_pass, "vip", sizeof(config.sv_reserved_slots_pass));
	snap_init_id();
	for(unsigned i = 0; i < sizeof(map_bytes); i++)
		map_bytes[i] = (unsigned char)(i * 7);
	srv.map.data = map_bytes;
	srv.map.size = sizeof(map_bytes);

	NET_ADDRESS bind = {};
	net_addr_from_str(&bind, "127.0.0.1");
	for(int port = 41000; port < 42000 && !srv.run.net; port++)
	{
		bind.port = (unsigned short)port;
		if(server_open_network(bind, 2) == 0)
			server_port = port;
	}
	NET_ADDRESS any = {};
	net_addr_from_str(&any, "127.0.0.1");
	client = netclient_open(any, 0);
	return srv.run.net && client;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
	static bool ready = setup();
	if(!ready || size < 2 || size > 2048 || !connect_slot())
		return 0;

	/* a fresh slot each run, in the state the input asks for */
	server_slot_set_up(0, SRVCLIENT_STATE_AUTH + data[0] % 4, "");
	server_slot_set_authed(0, data[1] & 1);

	unsigned char chunk_data[2048];
	memcpy(chunk_data, data + 2, size - 2);
	NET_CHUNK chunk = {};
	chunk.client_id = 0;
	chunk.data = chunk_data;
	chunk.data_size = (int)size - 2;
	server_process_client_packet(&chunk);
	pump();
	return 0;
}
