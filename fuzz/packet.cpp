// Hostile datagrams through the packet layer: unpacking (sizes, connectionless
// framing, Huffman payloads, control messages), chunk extraction with its
// sequence checks, and the connection's handling of what it is fed.
#include <engine/config.h>
#include <engine/network.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

static NET_CONNECTION conn;
static NET_RECVINFO info;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool initialised = false;
	if(!initialised)
	{
		netcommon_init();
		config.debug = 1; // the debug log lines format hostile values too
		initialised = true;
	}
	if(size < 3)
		return 0;

	// two bytes pick the connection's state and ack; the rest is the datagram
	conn_init(&conn, NETSOCKET_INVALID);
	conn.state = data[0] % 5;
	conn.ack = (unsigned short)(((data[0] >> 3) << 8 | data[1]) & NET_SEQUENCE_MASK);
	NET_ADDRESS from;
	memset(&from, 0, sizeof(from));
	from.type = ADDRESS_IPV4;
	if(conn.state != NET_CONNSTATE_OFFLINE)
		conn.peeraddr = from;

	if(unpack_packet(data + 2, (int)size - 2, &info.data) != 0)
		return 0;
	dbg_assert(info.data.data_size >= 0 && info.data.data_size <= NET_MAX_PAYLOAD, "payload size out of range");
	if(info.data.flags & NET_PACKETFLAG_CONNLESS)
		return 0;

	if(conn_feed(&conn, &info.data, &from))
		recvinfo_start(&info, &from, &conn, 0);
	dbg_assert(str_length(conn_error(&conn)) < (int)sizeof(conn.error_string), "error text unbounded");

	NET_CHUNK chunk;
	unsigned sum = 0;
	while(recvinfo_fetch_chunk(&info, &chunk))
	{
		const unsigned char *bytes = (const unsigned char *)chunk.data;
		dbg_assert(bytes >= info.data.chunk_data && bytes + chunk.data_size <= info.data.chunk_data + info.data.data_size,
			"chunk outside its packet");
		for(int i = 0; i < chunk.data_size; i++)
			sum += bytes[i];
	}
	conn_update(&conn);
	(void)sum;
	return 0;
}
