/* A scripted game client without graphics, built on the engine's own
 * network endpoint, message packer and snapshot code. It plays the client
 * side of the server's protocol:
 *
 *   connect -> INFO (net version, name, clan, password) -> MAP_CHANGE ->
 *   map download in 896-byte chunks, checked against the size and CRC ->
 *   READY -> ENTERGAME -> an INPUT for every predicted tick, acknowledging
 *   the newest snapshot -> SNAP / SNAPSINGLE / SNAPEMPTY reassembled,
 *   applied as deltas and checked against their CRC.
 *
 * Everything it receives is recorded for the test to inspect. Tests drive
 * it by calling update() (or run_until) often; several clients can share
 * one thread. Bots derive from it and override the hooks.
 */
#ifndef TESTS_SUPPORT_TESTCLIENT_H
#define TESTS_SUPPORT_TESTCLIENT_H

#include <base/system.h>
#include <engine/network.h>
#include <engine/packer.h>
#include <engine/snapshot.h>
#include <engine/sysmsg.h>

#include <functional>
#include <string>
#include <vector>

class TESTCLIENT
{
public:
	enum
	{
		STATE_OFFLINE = 0,
		STATE_CONNECTING, /* waiting for the connection */
		STATE_AUTH, /* INFO sent, waiting for MAP_CHANGE */
		STATE_LOADING, /* downloading the map */
		STATE_READY, /* READY sent */
		STATE_INGAME, /* ENTERGAME sent */
		STATE_DROPPED, /* the server closed the connection */
	};

	enum
	{
		ACK_LATEST = 0, /* acknowledge every rebuilt snapshot */
		ACK_NONE, /* always acknowledge -1: the server keeps rate init */
		ACK_FROZEN, /* keep acknowledging one tick (frozen_ack) */
	};

	struct SNAP_RECORD
	{
		int msg; /* SYSMSG_SNAP, SYSMSG_SNAPSINGLE or SYSMSG_SNAPEMPTY */
		int tick;
		int delta_tick;
		int num_parts;
		int compressed_size;
		int crc_ok;
		int num_items;
	};

	struct TIMING_RECORD
	{
		int tick;
		int time_left;
	};

	struct GAME_MESSAGE
	{
		int id;
		std::vector<unsigned char> data; /* the body after the id */
	};

	/* ---- settings, read when connecting ---- */
	std::string name = "test mox";
	std::string clan = "";
	std::string password = "";
	std::string version; /* the game's net version unless changed */
	int auto_info = 1; /* INFO as soon as the connection stands */
	int auto_download = 1; /* download and load the map, then READY */
	int auto_enter = 1; /* ENTERGAME right after READY */
	int send_inputs = 1;
	int ack_mode = ACK_LATEST;
	int frozen_ack = -1;
	int input_size = 40; /* bytes of each input record */

	/* ---- what happened ---- */
	int state = STATE_OFFLINE;
	std::string drop_reason;
	int sysmsg_counts[32] = {0};
	std::string map_name;
	unsigned map_crc = 0;
	int map_total_size = -1;
	std::vector<unsigned char> map_data;
	std::vector<int> map_chunk_sizes;
	int map_ok = 0; /* 1 when the download matched size and CRC */
	std::vector<SNAP_RECORD> snaps;
	int snap_crc_errors = 0;
	int snap_missing_base = 0;
	int snap_unpack_errors = 0;
	std::vector<TIMING_RECORD> timings;
	std::vector<std::string> rcon_lines;
	int rcon_authed = 0;
	std::vector<GAME_MESSAGE> game_messages;
	int ping_replies = 0;
	int inputs_sent = 0;
	int last_sent_ack = -1; /* the acknowledged tick of the last INPUT */
	int64_t bytes_received = 0;

	TESTCLIENT();
	virtual ~TESTCLIENT();

	/* Opens the endpoint on a local address ("127.0.0.2" looks like
	 * another host); false when the socket cannot be opened. */
	bool open(const char *bind_ip = "127.0.0.1");
	void close();
	bool connect(const NET_ADDRESS &server);
	void disconnect(const char *reason = "leaving");

	/* Pumps the network, handles what came and sends the input when the
	 * predicted tick moved on. */
	void update();
	/* update() until cond holds or the timeout passes (milliseconds). */
	bool run_until(const std::function<bool()> &cond, int timeout_ms);
	/* Several clients pumped together. */
	static bool run_all(const std::vector<TESTCLIENT *> &clients, const std::function<bool()> &cond, int timeout_ms);
	/* Pumps for a while without a condition. */
	void run_for(int ms);

	/* Newest rebuilt snapshot, null before the first. */
	SNAPSHOT *snapshot();
	int snapshot_tick() const { return last_snap_tick; }
	/* Data of the item with that type and id in the newest snapshot. */
	const int *find_item(int type, int id, int *size = nullptr);
	int ack_tick() const;
	/* The connection stands (the server took the connect). */
	bool connected() const;
	int predicted_tick() const { return pred_tick; }

	/* ---- sending ---- */
	/* A system or game message; fill packs the fields after the id. */
	void send_sys(int id, int flags, const std::function<void(PACKER *)> &fill = nullptr);
	void send_game(int id, int flags, const std::function<void(PACKER *)> &fill = nullptr);
	void send_chunk(const void *data, int size, int flags);
	void send_info();
	void send_ready();
	void send_entergame();
	void send_rcon_auth(const char *password, const char *name = "");
	void send_rcon(const char *line);
	void request_map_chunk(int index);
	/* One INPUT with the given fields, the data zero-filled to size. */
	void send_input(int acked, int tick, int size, const int *data = nullptr);
	/* Finds a line among the rcon lines from index from on. */
	bool has_rcon_line(const char *text, size_t from = 0) const;

protected:
	/* ---- hooks for bots ---- */
	/* The map is loaded; READY has gone out. Default: ENTERGAME when
	 * auto_enter is set. */
	virtual void on_ready();
	/* Fills the next input record; returns its size in bytes (0 sends
	 * nothing). Default: input_size bytes of a pattern from the tick. */
	virtual int on_input(int *data, int tick);
	virtual void on_snapshot() {}
	virtual void on_game_message(int id, UNPACKER *unpacker) {}
	virtual void on_dropped() {}

private:
	void process(NET_CHUNK *chunk);
	void process_map_change(UNPACKER *u);
	void process_map_data(UNPACKER *u);
	void process_snapshot(int msg, UNPACKER *u);
	void finish_snapshot(int msg, int tick, int delta_tick, int num_parts, int crc, int size);
	void update_input();

	NET_CLIENT *net = nullptr;
	int info_sent = 0;
	SNAP_STORAGE storage;
	int last_snap_tick = -1;
	int64_t last_snap_time = 0;
	int recv_tick = 0;
	unsigned recv_parts = 0;
	std::vector<unsigned char> recv_buffer;
	std::vector<unsigned char> delta_buffer;
	std::vector<unsigned char> snap_buffer;
	int pred_tick = 0;
	int margin_ticks = 2;
	int map_chunk = 0;
};

#endif
