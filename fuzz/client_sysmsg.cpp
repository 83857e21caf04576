/* The client's reader of server system messages: map change and map data,
 * snapshots (parts, deltas, checksums), input timing, the remote console,
 * pings; and a version reply among connectionless packets.
 *
 * Input: byte 0 bit 0 the state (loading or online), bit 1 a connectionless
 * packet first; then chunks, each a 2-byte length (high byte first) and the
 * bytes as received, handed over in order at a clock 20 ms apart. */
#include <engine/config.h>
#include <engine/console.h>
#include <engine/network.h>
#include <engine/packer.h>
#include <engine/client/ec_client.h>

#include <string.h>

static bool setup()
{
	net_init();
	netcommon_init();
	config_set_table(CFGTABLE_CLIENT);
	config_reset();
	console_init();
	modc_console_init();
	cls_reset();
	clc_reset();
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
	static bool ready = setup();
	(void)ready;
	if(size < 1)
		return 0;
	cls_reset();
	clc_reset();
	cls.state = (data[0] & 1) ? CLIENTSTATE_ONLINE : CLIENTSTATE_LOADING;
	cls.version_state = VERSION_QUERY_SENT;
	net_addr_from_str(&cls.version_addr, "127.0.0.1:8302");

	static unsigned char chunk_data[4096];
	int64_t now = 1000 * time_freq();
	size_t pos = 1;
	bool connless = data[0] & 2;
	while(pos + 2 <= size)
	{
		size_t len = ((size_t)data[pos] << 8) | data[pos + 1];
		pos += 2;
		if(len > size - pos)
			len = size - pos;
		if(len > sizeof(chunk_data))
			len = sizeof(chunk_data);
		memcpy(chunk_data, data + pos, len);
		pos += len;

		NET_CHUNK chunk = {};
		chunk.client_id = connless ? -1 : 0;
		chunk.address = cls.version_addr;
		chunk.data = chunk_data;
		chunk.data_size = (int)len;
		connless = false;
		/* game messages are the game's fuzz target's */
		int sys = 1;
		if(chunk.client_id == 0)
		{
			msg_unpack_start(chunk_data, (int)len, &sys);
			if(!sys)
				continue;
		}
		client_process_packet(&chunk, now);
		now += time_freq() / 50;
	}
	cls_reset();
	clc_reset();
	return 0;
}
