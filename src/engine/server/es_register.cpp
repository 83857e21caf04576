/* Master-server registration (state machine in es_register.h).
 *
 * Packets, all connectionless through the server endpoint:
 *   "coun"            8 bytes, to each master: how many servers do you hold
 *   "size" + 2 bytes  10 bytes, from a master: the count, high byte first;
 *                     matched to a master by its full address
 *   "beat" + 2 bytes  10 bytes, to the chosen master: the game port, high
 *                     byte first (sv_external_port, else sv_port)
 *   "fw??" -> "fw!!"  8 bytes each: the master's firewall check and answer
 *   "fwok", "fwer"    8 bytes, taken only from a master's IPv4 address
 */
#include "es_register.h"
#include "es_server.h"

#include <engine/config.h>
#include <engine/mastersrv.h>
#include <engine/serverbrowse.h>

enum
{
	REGISTER_MAX_REGISTRATIONS = 120,
};

struct MASTERSERVER_INFO
{
	NET_ADDRESS addr;
	int count;
	int valid;
	int64_t last_send;
};

static NET_SERVER *register_net = nullptr;
static int register_state_value = REGISTERSTATE_START;
static int64_t register_state_start = 0;
static int register_first = 1;
static int register_count = 0;
static int register_registered_server = -1;
static MASTERSERVER_INFO masterserver_info[MAX_MASTERSERVERS];

void register_init(NET_SERVER *net)
{
	register_net = net;
}

int register_state() { return register_state_value; }
int register_chosen_master() { return register_registered_server; }

static void register_new_state_at(int state, int64_t now)
{
	register_state_value = state;
	register_state_start = now;
}

void register_new_state(int state) { register_new_state_at(state, time_get()); }

static void register_send(const NET_ADDRESS *addr, const void *data, int size)
{
	if(!register_net)
		return;
	NET_CHUNK packet = netchunk_make_connless(addr, data, size);
	netserver_send(register_net, &packet);
}

static void register_send_heartbeat(const NET_ADDRESS *addr)
{
	unsigned char data[sizeof(SERVERBROWSE_HEARTBEAT) + 2];
	int port = config.sv_external_port ? config.sv_external_port : config.sv_port;
	mem_copy(data, SERVERBROWSE_HEARTBEAT, sizeof(SERVERBROWSE_HEARTBEAT));
	data[sizeof(SERVERBROWSE_HEARTBEAT)] = (unsigned char)((port >> 8) & 0xff);
	data[sizeof(SERVERBROWSE_HEARTBEAT) + 1] = (unsigned char)(port & 0xff);
	register_send(addr, data, sizeof(data));
}

static void register_take_addresses()
{
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		MASTERSERVER_INFO *info = &masterserver_info[i];
		info->addr = mastersrv_get(i);
		info->count = 0;
		const unsigned char *ip = info->addr.ip;
		if(ip[0] || ip[1] || ip[2] || ip[3])
		{
			info->valid = 1;
			info->count = -1;
			info->last_send = 0;
		}
		else
			info->valid = 0;
	}
}

static void register_query_counts(int64_t now)
{
	int64_t freq = time_freq();
	int pending = 0;
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		MASTERSERVER_INFO *info = &masterserver_info[i];
		if(!info->valid || info->count != -1)
			continue;
		pending++;
		if(now > info->last_send + freq)
		{
			info->last_send = now;
			register_send(&info->addr, SERVERBROWSE_GETCOUNT, sizeof(SERVERBROWSE_GETCOUNT));
		}
	}
	if(pending && now <= register_state_start + freq * 3)
		return;

	int best = -1;
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		MASTERSERVER_INFO *info = &masterserver_info[i];
		if(!info->valid || info->count == -1)
			continue;
		if(best == -1 || info->count < masterserver_info[best].count)
			best = i;
	}

	if(best == -1)
	{
		dbg_msg("register", "WARNING: No master servers. Retrying in 60 seconds");
		register_new_state_at(REGISTERSTATE_ERROR, now);
		return;
	}
	dbg_msg("register", "choosen '%s' as master, sending heartbeats", mastersrv_name(best));
	register_registered_server = best;
	masterserver_info[best].last_send = 0;
	register_new_state_at(REGISTERSTATE_HEARTBEAT, now);
}

void register_update_at(int64_t now)
{
	if(!config.sv_register)
		return;
	int64_t freq = time_freq();
	mastersrv_update();

	switch(register_state_value)
	{
	case REGISTERSTATE_START:
		register_count = 0;
		register_first = 1;
		register_new_state_at(REGISTERSTATE_UPDATE_ADDRS, now);
		mastersrv_refresh_addresses();
		dbg_msg("register", "refreshing ip addresses");
		break;
	case REGISTERSTATE_UPDATE_ADDRS:
		register_registered_server = -1;
		if(mastersrv_refreshing() != 0)
			break;
		register_take_addresses();
		dbg_msg("register", "fetching server counts");
		register_new_state_at(REGISTERSTATE_QUERY_COUNT, now);
		break;
	case REGISTERSTATE_QUERY_COUNT:
		register_query_counts(now);
		break;
	case REGISTERSTATE_HEARTBEAT:
	{
		MASTERSERVER_INFO *info = &masterserver_info[register_registered_server];
		if(now > info->last_send + freq * 15)
		{
			info->last_send = now;
			register_send_heartbeat(&info->addr);
		}
		if(now > register_state_start + freq * 60)
		{
			dbg_msg("register", "WARNING: Master server is not responding, switching master");
			register_new_state_at(REGISTERSTATE_START, now);
		}
		break;
	}
	case REGISTERSTATE_REGISTERED:
		if(register_first)
			dbg_msg("register", "server registered");
		register_first = 0;
		if(now > register_state_start + freq)
		{
			/* a confirmation can come before any master is chosen (late,
			 * from one given up on): there is nobody to send heartbeats to */
			if(register_count == REGISTER_MAX_REGISTRATIONS || register_registered_server < 0)
				register_new_state_at(REGISTERSTATE_START, now);
			else
			{
				register_count++;
				register_new_state_at(REGISTERSTATE_HEARTBEAT, now);
			}
		}
		break;
	case REGISTERSTATE_ERROR:
		if(now > register_state_start + freq * 60)
			register_new_state_at(REGISTERSTATE_START, now);
		break;
	}
}

void register_update() { register_update_at(time_get()); }

/* Confirmations and errors count only from a master's IPv4 address; the
 * port is not compared, as masters may answer from another socket. */
static int register_from_master(const NET_ADDRESS *addr)
{
	for(int i = 0; i < MAX_MASTERSERVERS; i++)
	{
		if(masterserver_info[i].valid && mem_comp(masterserver_info[i].addr.ip, addr->ip, 4) == 0)
			return 1;
	}
	return 0;
}

static int is_packet(const NET_CHUNK *packet, const unsigned char *head, int size)
{
	return packet->data_size == size && mem_comp(packet->data, head, SERVERBROWSE_HEAD_SIZE) == 0;
}

int register_process_packet_at(NET_CHUNK *packet, int64_t now)
{
	if(is_packet(packet, SERVERBROWSE_FWCHECK, SERVERBROWSE_HEAD_SIZE))
	{
		/* anyone may send the check, so the answer draws from the same
		 * limit as browser replies */
		if(server_browse_allow(&packet->address, now))
			register_send(&packet->address, SERVERBROWSE_FWRESPONSE, sizeof(SERVERBROWSE_FWRESPONSE));
		return 1;
	}
	if(is_packet(packet, SERVERBROWSE_FWOK, SERVERBROWSE_HEAD_SIZE) && register_from_master(&packet->address))
	{
		if(register_first)
			dbg_msg("register", "no firewall/nat problems detected");
		register_new_state_at(REGISTERSTATE_REGISTERED, now);
		return 1;
	}
	if(is_packet(packet, SERVERBROWSE_FWERROR, SERVERBROWSE_HEAD_SIZE) && register_from_master(&packet->address))
	{
		dbg_msg("register", "ERROR: the master server reports that clients can not connect to this server.");
		dbg_msg("register", "ERROR: configure your firewall/nat to let through udp on port %d.", config.sv_port);
		register_new_state_at(REGISTERSTATE_ERROR, now);
		return 1;
	}
	if(is_packet(packet, SERVERBROWSE_COUNT, SERVERBROWSE_HEAD_SIZE + 2))
	{
		const unsigned char *data = (const unsigned char *)packet->data;
		for(int i = 0; i < MAX_MASTERSERVERS; i++)
		{
			if(netaddr_equal(&masterserver_info[i].addr, &packet->address))
			{
				masterserver_info[i].count = (data[SERVERBROWSE_HEAD_SIZE] << 8) | data[SERVERBROWSE_HEAD_SIZE + 1];
				break;
			}
		}
		return 1;
	}
	return 0;
}

int register_process_packet(NET_CHUNK *packet) { return register_process_packet_at(packet, time_get()); }
