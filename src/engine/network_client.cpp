/* Client endpoint: one socket, one connection to a server, and
 * connectionless traffic (server browser, version check) both ways. Packets
 * reach the connection only from its peer's address.
 */
#include "network.h"

// A socket that can't be opened is only logged: the caller gets a client either way, and
// netclient_close skips the invalid handle.
NET_CLIENT *netclient_open(NET_ADDRESS bindaddr, int flags)
{
	(void)flags;
	NET_CLIENT *client = (NET_CLIENT *)mem_alloc(sizeof(NET_CLIENT), alignof(NET_CLIENT));
	mem_zero(client, sizeof(NET_CLIENT));
	client->socket = net_udp_create(bindaddr);
	if(client->socket == NETSOCKET_INVALID)
		dbg_msg("netclient", "couldn't open socket on port %d", bindaddr.port);
	conn_init(&client->conn, client->socket);
	return client;
}

// Sends nothing to the server, so a live connection needs netclient_disconnect first; otherwise
// the peer notices the end only by its time-out. Null is accepted.
void netclient_close(NET_CLIENT *client)
{
	if(!client)
		return;
	if(client->socket != NETSOCKET_INVALID)
		net_udp_close(client->socket);
	mem_free(client);
}

int netclient_connect(NET_CLIENT *client, const NET_ADDRESS *addr)
{
	if(conn_connect(&client->conn, addr) != 0)
	{
		dbg_msg("netclient", "can't connect: a connection is still open");
		return -1;
	}
	return 0;
}

int netclient_disconnect(NET_CLIENT *client, const char *reason)
{
	dbg_msg("netclient", "disconnected. reason=\"%s\"", reason ? reason : "");
	conn_disconnect(&client->conn, reason);
	return 0;
}

// Turns an error into offline: conn_disconnect resets the connection but leaves the text readable
// through netclient_error_string. Resends, keep-alives and time-outs all run from here, so it has
// to be called regularly.
int netclient_update(NET_CLIENT *client)
{
	conn_update(&client->conn);
	if(client->conn.state == NET_CONNSTATE_ERROR)
	{
		char reason[sizeof(client->conn.error_string)];
		str_copy(reason, conn_error(&client->conn), sizeof(reason));
		netclient_disconnect(client, reason);
	}
	return 0;
}

// Returns 1 with one chunk, 0 once the socket has nothing more, so callers repeat it until 0.
// Chunks left in the last packet go out first, because the next datagram overwrites recv.
int netclient_recv(NET_CLIENT *client, NET_CHUNK *chunk)
{
	while(1)
	{
		if(recvinfo_fetch_chunk(&client->recv, chunk))
			return 1;

		NET_ADDRESS addr;
		int bytes = net_udp_recv(client->socket, &addr, client->recv_buffer, sizeof(client->recv_buffer));
		if(bytes < 0)
			return 0;
		if(unpack_packet(client->recv_buffer, bytes, &client->recv.data) != 0)
			continue;

		NET_PACKET *packet = &client->recv.data;
		if(packet->flags & NET_PACKETFLAG_CONNLESS)
		{
			netchunk_connless(chunk, &addr, packet);
			return 1;
		}

		NET_CONNECTION *conn = &client->conn;
		// The address is compared before conn_feed, which would otherwise refresh last_recv_time
		// and change the state for a stranger's packet.
		if(conn->state != NET_CONNSTATE_OFFLINE && netaddr_equal(&addr, &conn->peeraddr) && conn_feed(conn, packet, &addr))
			recvinfo_start(&client->recv, &addr, conn, 0);
	}
}

int netclient_send(NET_CLIENT *client, const NET_CHUNK *chunk)
{
	if(!netchunk_check_size(chunk, "netclient", "chunk"))
		return -1;

	if(chunk->flags & NETSENDFLAG_CONNLESS)
	{
		send_packet_connless(client->socket, &chunk->address, chunk->data, chunk->data_size);
		return 0;
	}

	dbg_assert(chunk->client_id == 0, "errornous client id");
	NET_CONNECTION *conn = &client->conn;
	// Chunks are accepted while still connecting; they wait in the packet under construction.
	if(conn->state == NET_CONNSTATE_OFFLINE || conn->state == NET_CONNSTATE_ERROR)
	{
		dbg_msg("netclient", "not connected. dropping chunk");
		return -1;
	}
	return conn_queue_netchunk(conn, chunk);
}

// An error still reads as connecting until the next netclient_update takes the connection offline.
int netclient_state(const NET_CLIENT *client)
{
	if(client->conn.state == NET_CONNSTATE_OFFLINE)
		return NETSTATE_OFFLINE;
	if(client->conn.state == NET_CONNSTATE_ONLINE)
		return NETSTATE_ONLINE;
	return NETSTATE_CONNECTING;
}

int netclient_flush(NET_CLIENT *client) { return conn_flush(&client->conn); }

// True after more than one second without a packet from the server. A reset sets last_recv_time to
// 0, so the silence counts from there until the first packet.
int netclient_gotproblems(const NET_CLIENT *client)
{
	return time_get() - client->conn.last_recv_time > time_freq() ? 1 : 0;
}

const char *netclient_error_string(const NET_CLIENT *client) { return conn_error(&client->conn); }

void netclient_error_string_reset(NET_CLIENT *client) { client->conn.error_string[0] = 0; }
