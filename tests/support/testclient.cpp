/*
 * A scriptable game client without graphics, driven entirely by repeated calls to update(). Each
 * call pumps the connection, passes received chunks through process() and then sends at most one
 * input. Joining runs from info through map change, map chunks and ready to entering the game,
 * with state recording the progress and the auto_ flags letting a test take over single steps.
 * Snapshot parts gather in recv_buffer, are decompressed into delta_buffer and unpacked into
 * snap_buffer, then go to storage as bases for later deltas.
 */
#include "testclient.h"

#include <engine/compression.h>
#include <game/protocol.h>
#include <support/testgame.h>

#include <string.h>
#include <unistd.h>
#include <zlib.h>

enum
{
	RECV_BUFFER_SIZE = 64 * 1024,
};

TESTCLIENT::TESTCLIENT()
{
	version = GAME_NETVERSION;
	snapstorage_init(&storage);
	recv_buffer.resize(RECV_BUFFER_SIZE);
	delta_buffer.resize(SNAPSHOT_DELTA_MAX_SIZE);
	snap_buffer.resize(SNAPSHOT_MAX_SIZE);
}

TESTCLIENT::~TESTCLIENT()
{
	close();
	snapstorage_purge_all(&storage);
}

bool TESTCLIENT::open(const char *bind_ip)
{
	/* what engine start-up and the game's init do in a real client: the
	 * shared Huffman table and the static item sizes (the protocol's, and
	 * the engine test game's above them) */
	static bool network_ready = false;
	// The tables set up here belong to the whole process, so the first client to open prepares
	// them for all the others.
	if(!network_ready)
	{
		net_init();
		netcommon_init();
		for(int type = 0; type < NUM_NETOBJTYPES; type++)
			snap_set_staticsize(type, netobj_get_size(type));
		snap_set_staticsize(TG_ITEM_OWN, TG_ITEM_OWN_SIZE);
		snap_set_staticsize(TG_ITEM_INPUT, TG_ITEM_INPUT_SIZE);
		network_ready = true;
	}
	// Lets open() be called again without leaking the previous connection.
	close();
	NET_ADDRESS bind = {};
	if(net_addr_from_str(&bind, bind_ip) != 0)
		return false;
	bind.port = 0;
	net = netclient_open(bind, 0);
	return net != nullptr && net->socket != NETSOCKET_INVALID;
}

void TESTCLIENT::close()
{
	if(net)
	{
		// A connection that was dropped or already disconnected gets no second goodbye.
		if(state != STATE_OFFLINE && state != STATE_DROPPED)
			netclient_disconnect(net, "test over");
		netclient_close(net);
	}
	net = nullptr;
}

bool TESTCLIENT::connect(const NET_ADDRESS &server)
{
	if(!net && !open())
		return false;
	state = STATE_CONNECTING;
	// Cleared so that update() sends the info again once the new connection is online.
	info_sent = 0;
	netclient_connect(net, &server);
	return true;
}

void TESTCLIENT::disconnect(const char *reason)
{
	if(net)
		netclient_disconnect(net, reason);
	state = STATE_OFFLINE;
}

/* ---- sending ---- */

void TESTCLIENT::send_chunk(const void *data, int size, int flags)
{
	if(!net)
		return;
	NET_CHUNK chunk = {};
	chunk.client_id = 0;
	chunk.flags = flags;
	chunk.data = data;
	chunk.data_size = size;
	netclient_send(net, &chunk);
}

static void send_packed(TESTCLIENT *client, int id, int flags, const std::function<void(PACKER *)> &fill)
{
	PACKER packer;
	packer_reset(&packer);
	packer_add_int(&packer, id);
	if(fill)
		fill(&packer);
	int chunk_flags = 0;
	if(flags & MSGFLAG_VITAL)
		chunk_flags |= NETSENDFLAG_VITAL;
	if(flags & MSGFLAG_FLUSH)
		chunk_flags |= NETSENDFLAG_FLUSH;
	client->send_chunk(packer_data(&packer), packer_size(&packer), chunk_flags);
}

void TESTCLIENT::send_sys(int id, int flags, const std::function<void(PACKER *)> &fill)
{
	// The lowest bit tells system messages from game messages: id 3 goes out as 7 here and as 6
	// from send_game. process() splits it the same way.
	send_packed(this, id * 2 + 1, flags, fill);
}

void TESTCLIENT::send_game(int id, int flags, const std::function<void(PACKER *)> &fill)
{
	send_packed(this, id * 2, flags, fill);
}

void TESTCLIENT::send_info()
{
	send_sys(SYSMSG_INFO, MSGFLAG_VITAL | MSGFLAG_FLUSH, [this](PACKER *p) {
		packer_add_string(p, version.c_str(), 128);
		packer_add_string(p, name.c_str(), 128);
		packer_add_string(p, clan.c_str(), 128);
		packer_add_string(p, password.c_str(), 128);
	});
	// Keeps update() from sending the info a second time.
	info_sent = 1;
	state = STATE_AUTH;
}

void TESTCLIENT::send_ready()
{
	send_sys(SYSMSG_READY, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	state = STATE_READY;
}

void TESTCLIENT::send_entergame()
{
	send_sys(SYSMSG_ENTERGAME, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	state = STATE_INGAME;
}

void TESTCLIENT::send_rcon_auth(const char *pw, const char *login)
{
	send_sys(SYSMSG_RCON_AUTH, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) {
		packer_add_string(p, login, 32);
		packer_add_string(p, pw, 32);
	});
}

void TESTCLIENT::send_rcon(const char *line)
{
	send_sys(SYSMSG_RCON_CMD, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) { packer_add_string(p, line, 256); });
}

void TESTCLIENT::request_map_chunk(int index)
{
	send_sys(SYSMSG_REQUEST_MAP_DATA, MSGFLAG_VITAL | MSGFLAG_FLUSH, [&](PACKER *p) { packer_add_int(p, index); });
}

void TESTCLIENT::send_input(int acked, int tick, int size, const int *data)
{
	send_sys(SYSMSG_INPUT, MSGFLAG_FLUSH, [&](PACKER *p) {
		packer_add_int(p, acked);
		packer_add_int(p, tick);
		packer_add_int(p, size);
		// size counts bytes and is announced as given, while only whole ints follow, at most 1024:
		// a size of 10 announces 10 and carries 2 ints. Null data sends zeros.
		for(int i = 0; i < size / 4 && i < 1024; i++)
			packer_add_int(p, data ? data[i] : 0);
	});
	inputs_sent++;
	last_sent_ack = acked;
}

bool TESTCLIENT::has_rcon_line(const char *text, size_t from) const
{
	for(size_t i = from; i < rcon_lines.size(); i++)
	{
		if(rcon_lines[i].find(text) != std::string::npos)
			return true;
	}
	return false;
}

/* ---- hooks ---- */

void TESTCLIENT::on_ready()
{
	if(auto_enter)
		send_entergame();
}

int TESTCLIENT::on_input(int *data, int tick)
{
	int num = input_size / 4;
	// Makes the values predictable from tick and slot: slot 3 of tick 100 holds 1603.
	for(int i = 0; i < num && i < MAX_INPUT_SIZE; i++)
		data[i] = tick * 16 + i;
	return input_size;
}

/* ---- receiving ---- */

void TESTCLIENT::process_map_change(UNPACKER *u)
{
	const char *mapname = unpacker_get_string(u);
	int crc = unpacker_get_int(u);
	if(u->error)
		return;
	map_name = mapname;
	map_crc = (unsigned)crc;
	/* a new map restarts the game at tick 0: the old snapshots are no base
	 * for anything, and inputs start over with the new ticks */
	snapstorage_purge_all(&storage);
	last_snap_tick = -1;
	last_snap_time = 0;
	recv_tick = 0;
	recv_parts = 0;
	// Without this reset, update_input() would hold back every input until the new map's ticks
	// passed the old map's last one.
	pred_tick = 0;
	map_data.clear();
	map_chunk_sizes.clear();
	map_total_size = -1;
	map_ok = 0;
	map_chunk = 0;
	state = STATE_LOADING;
	if(auto_download)
		request_map_chunk(0);
}

void TESTCLIENT::process_map_data(UNPACKER *u)
{
	int last = unpacker_get_int(u);
	int total = unpacker_get_int(u);
	int size = unpacker_get_int(u);
	// A negative size never reaches the unpacker; data stays null and the message is ignored.
	const unsigned char *data = size >= 0 ? unpacker_get_raw(u, size) : nullptr;
	if(u->error || size < 0 || !data)
		return;
	map_chunk_sizes.push_back(size);
	map_data.insert(map_data.end(), data, data + size);
	map_total_size = total;
	if(!auto_download)
		return;
	if(last)
	{
		unsigned crc = (unsigned)crc32(0, map_data.data(), (uInt)map_data.size());
		// Ready is sent only when both length and CRC agree with what the server announced.
		// Otherwise map_ok stays 0 and the client remains in the loading state.
		map_ok = (int)map_data.size() == total && crc == map_crc;
		if(map_ok)
		{
			send_ready();
			on_ready();
		}
		return;
	}
	// Chunks are fetched one at a time: the reply to chunk 0 triggers the request for chunk 1,
	// until the server marks one as last.
	request_map_chunk(++map_chunk);
}

void TESTCLIENT::process_snapshot(int msg, UNPACKER *u)
{
	int tick = unpacker_get_int(u);
	// The base is sent as a distance back from tick: tick 100 with distance 3 builds on 97. A
	// distance of 101 gives -1, which finish_snapshot() takes as no base.
	int delta_tick = tick - unpacker_get_int(u);
	int num_parts = 1;
	int part = 0;
	int crc = 0;
	int part_size = 0;
	const unsigned char *data = nullptr;
	if(msg == SYSMSG_SNAP)
	{
		num_parts = unpacker_get_int(u);
		part = unpacker_get_int(u);
	}
	if(msg != SYSMSG_SNAPEMPTY)
	{
		crc = unpacker_get_int(u);
		part_size = unpacker_get_int(u);
		data = part_size >= 0 ? unpacker_get_raw(u, part_size) : nullptr;
	}
	if(u->error)
		return;
	if(tick < recv_tick)
		return;
	// The first part of a newer tick abandons whatever was gathered of the older one.
	if(tick > recv_tick)
	{
		recv_tick = tick;
		recv_parts = 0;
	}
	// These limits guard the copy into recv_buffer and the shift by part below, since all the
	// numbers come from the packet.
	if(num_parts < 1 || num_parts > MAX_SNAP_PARTS || part < 0 || part >= num_parts || part_size < 0 ||
		part * SNAP_PART_SIZE + part_size > RECV_BUFFER_SIZE)
		return;
	if(part_size)
		memcpy(&recv_buffer[part * SNAP_PART_SIZE], data, part_size);
	recv_parts |= 1u << part;
	// One bit per part: three parts are complete at binary 111, which is 7. The case of 32 is
	// separate because shifting a 32-bit value by 32 is undefined.
	if(recv_parts != (num_parts == 32 ? 0xffffffffu : (1u << num_parts) - 1))
		return;
	recv_parts = 0;
	finish_snapshot(msg, tick, delta_tick, num_parts, crc, (num_parts - 1) * SNAP_PART_SIZE + part_size);
}

void TESTCLIENT::finish_snapshot(int msg, int tick, int delta_tick, int num_parts, int crc, int size)
{
	SNAPSHOT empty = {};
	SNAPSHOT *base = &empty;
	// A negative delta_tick keeps the empty snapshot as the base. If a named base is no longer
	// stored, the delta cannot be applied and the snapshot is only counted as missing its base.
	if(delta_tick >= 0 && snapstorage_get(&storage, delta_tick, nullptr, &base, nullptr) < 0)
	{
		snap_missing_base++;
		return;
	}

	// With no payload the empty delta is applied, so the result has the contents of the base.
	const void *delta = &snapshot_empty_delta;
	int delta_size = sizeof(snapshot_empty_delta);
	if(size)
	{
		delta_size = intpack_decompress(recv_buffer.data(), size, delta_buffer.data(), (int)delta_buffer.size());
		if(delta_size < 0)
		{
			snap_unpack_errors++;
			return;
		}
		delta = delta_buffer.data();
	}
	SNAPSHOT *snap = (SNAPSHOT *)snap_buffer.data();
	int snap_size = snapshot_unpack_delta(base, snap, delta, delta_size);
	if(snap_size < 0)
	{
		snap_unpack_errors++;
		return;
	}

	SNAP_RECORD record = {msg, tick, delta_tick, num_parts, size, 1, snap->num_items};
	// An empty snapshot message carries no CRC to compare. On a mismatch the record is kept for
	// the test, but the snapshot is not stored and last_snap_tick stays, so it is not acknowledged
	// as the newest.
	if(msg != SYSMSG_SNAPEMPTY && (int)snapshot_crc(snap) != crc)
	{
		record.crc_ok = 0;
		snap_crc_errors++;
		snaps.push_back(record);
		return;
	}
	snaps.push_back(record);

	/* keep the base of the next delta: the newest, or the one still
	 * acknowledged */
	int purge = delta_tick >= 0 && delta_tick < last_snap_tick ? delta_tick : last_snap_tick;
	// With the newest snapshot at 100, a delta from 96 and a frozen acknowledgement of 90, the
	// purge goes only up to 90, so that deltas against 90 can still be unpacked.
	if(ack_mode == ACK_FROZEN && frozen_ack >= 0 && frozen_ack < purge)
		purge = frozen_ack;
	snapstorage_purge_until(&storage, purge);
	snapstorage_add(&storage, tick, time_get(), snap_size, snap, 0);
	last_snap_tick = tick;
	last_snap_time = time_get();
	// Called last so that snapshot() and find_item() already return this tick inside the hook.
	on_snapshot();
}

void TESTCLIENT::process(NET_CHUNK *chunk)
{
	bytes_received += chunk->data_size;
	// Such chunks count towards bytes_received but are not parsed as messages.
	if(chunk->client_id == -1)
		return;
	UNPACKER u;
	unpacker_reset(&u, chunk->data, chunk->data_size);
	int id = unpacker_get_int(&u);
	if(u.error)
		return;
	int sys = id & 1;
	int msg = id >> 1;
	if(!sys)
	{
		GAME_MESSAGE message;
		message.id = msg;
		// Copies everything after the id, so a test can unpack the message again after
		// on_game_message() has read from u.
		message.data.assign((const unsigned char *)u.current, (const unsigned char *)u.end);
		game_messages.push_back(message);
		on_game_message(msg, &u);
		return;
	}
	if(msg >= 0 && msg < 32)
		sysmsg_counts[msg]++;

	switch(msg)
	{
	case SYSMSG_MAP_CHANGE:
		process_map_change(&u);
		break;
	case SYSMSG_MAP_DATA:
		process_map_data(&u);
		break;
	case SYSMSG_SNAP:
	case SYSMSG_SNAPSINGLE:
	case SYSMSG_SNAPEMPTY:
		process_snapshot(msg, &u);
		break;
	case SYSMSG_INPUTTIMING:
	{
		TIMING_RECORD t;
		t.tick = unpacker_get_int(&u);
		t.time_left = unpacker_get_int(&u);
		if(u.error)
			break;
		// A time_left of 3 adds a tick to the margin, 90 takes one off, and 5 to 80 leaves it
		// alone.
		timings.push_back(t);
		/* keep inputs arriving a little early, like the real client's
		 * prediction clock does */
		if(t.time_left < 5 && margin_ticks < 25)
			margin_ticks++;
		else if(t.time_left > 80 && margin_ticks > 1)
			margin_ticks--;
		break;
	}
	case SYSMSG_RCON_AUTH_STATUS:
	{
		int value = unpacker_get_int(&u);
		if(!u.error)
			rcon_authed = value;
		break;
	}
	case SYSMSG_RCON_LINE:
	{
		const char *line = unpacker_get_string(&u);
		if(!u.error)
			rcon_lines.push_back(line);
		break;
	}
	case SYSMSG_PING:
		send_sys(SYSMSG_PING_REPLY, 0);
		break;
	case SYSMSG_PING_REPLY:
		ping_replies++;
		break;
	default:
		break;
	}
}

bool TESTCLIENT::connected() const
{
	return net && netclient_state(net) == NETSTATE_ONLINE;
}

int TESTCLIENT::ack_tick() const
{
	if(ack_mode == ACK_NONE)
		return -1;
	if(ack_mode == ACK_FROZEN)
		return frozen_ack;
	return last_snap_tick;
}

void TESTCLIENT::update_input()
{
	if(state != STATE_INGAME || !send_inputs || last_snap_tick < 0)
		return;
	int64_t elapsed = time_get() - last_snap_time;
	// Estimates the server's present tick from the time since the last snapshot. At 50 ticks a
	// second, 100 ms after snapshot 200 gives 205, and a margin of 3 makes the input one for 208.
	int server_tick = last_snap_tick + (int)(elapsed * SERVER_TICK_SPEED / time_freq());
	int tick = server_tick + margin_ticks;
	// update() runs far more often than ticks pass, so this allows one input per tick. When the
	// margin shrinks, sending pauses until the estimate moves beyond pred_tick.
	if(tick <= pred_tick)
		return;
	pred_tick = tick;
	int data[MAX_INPUT_SIZE] = {0};
	int size = on_input(data, tick);
	// A hook can return 0 to send nothing for this tick; pred_tick has moved on, so the tick is
	// not offered again.
	if(size <= 0)
		return;
	send_input(ack_tick(), tick, size, data);
}

void TESTCLIENT::update()
{
	if(!net)
		return;
	netclient_update(net);
	int net_state = netclient_state(net);
	// Setting STATE_DROPPED makes this branch run once per lost connection, so on_dropped() is not
	// repeated.
	if(state >= STATE_CONNECTING && state != STATE_DROPPED && net_state == NETSTATE_OFFLINE)
	{
		drop_reason = netclient_error_string(net);
		state = STATE_DROPPED;
		on_dropped();
		return;
	}
	if(state == STATE_CONNECTING && net_state == NETSTATE_ONLINE && !info_sent && auto_info)
		send_info();

	NET_CHUNK chunk;
	// net is tested on every pass because a hook called from process() may close the client.
	while(net && netclient_recv(net, &chunk))
		process(&chunk);
	update_input();
}

void TESTCLIENT::run_for(int ms)
{
	int64_t end = time_get() + time_freq() * ms / 1000;
	while(time_get() < end)
	{
		update();
		// Sleeps until data arrives or 1 ms passes, which avoids a busy loop while keeping input
		// timing fine.
		net_socket_read_wait(net ? net->socket : NETSOCKET_INVALID, 1);
	}
}

bool TESTCLIENT::run_until(const std::function<bool()> &cond, int timeout_ms)
{
	return run_all({this}, cond, timeout_ms);
}

bool TESTCLIENT::run_all(const std::vector<TESTCLIENT *> &clients, const std::function<bool()> &cond, int timeout_ms)
{
	int64_t end = time_get() + time_freq() * timeout_ms / 1000;
	while(1)
	{
		for(TESTCLIENT *c : clients)
			c->update();
		// Checked after every client has been updated and before the deadline, so a timeout of 0
		// still makes one full pass. Without a condition the loop runs out its time and returns
		// false.
		if(cond && cond())
			return true;
		if(time_get() >= end)
			return false;
		usleep(500);
	}
}

SNAPSHOT *TESTCLIENT::snapshot()
{
	SNAPSHOT *snap = nullptr;
	if(last_snap_tick < 0 || snapstorage_get(&storage, last_snap_tick, nullptr, &snap, nullptr) < 0)
		return nullptr;
	return snap;
}

const int *TESTCLIENT::find_item(int type, int id, int *size)
{
	SNAPSHOT *snap = snapshot();
	if(!snap)
		return nullptr;
	// The key holds the type above the low 16 bits and the id within them: type 3 with id 5 is
	// 196613.
	int index = snapshot_get_item_index(snap, (type << 16) | id);
	if(index < 0)
		return nullptr;
	if(size)
		*size = snapshot_get_item_datasize(snap, index);
	return (const int *)snapitem_data(snapshot_get_item(snap, index));
}
