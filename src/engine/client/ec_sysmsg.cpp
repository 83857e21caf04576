/* The client's side of the system messages (engine/sysmsg.h), finding or
 * downloading the server's map, and the one version query of a run.
 *
 * Map download: the server names its map and CRC in MAP_CHANGE. A map found
 * as "maps/<name>.map" or "downloadedmaps/<name>_<crc>.map" with that CRC
 * is loaded at once; otherwise chunks are requested one at a time, each
 * answer bringing the next request:
 *
 *   MAP_DATA  last flag, total size, chunk size, chunk bytes
 *
 * The chunks go to "<final name>.tmp" and are renamed to the final name
 * only when the whole file arrived and its CRC matches, so an interrupted
 * or corrupt download never poses as the map.
 *
 * Version check: "verg" (four 0xFF bytes and the tag) to port 8302 of
 * cl_version_server; its answer "vers" carries four version bytes.
 */
#include "ec_client.h"

#include <engine/client/serverbrowser.h>
#include <engine/config.h>
#include <engine/datafile.h>
#include <engine/demo.h>
#include <engine/jobs.h>
#include <engine/map.h>
#include <engine/packer.h>

// The checksum is part of the name, so different maps of the same name can lie side by side.
static const char MAP_DOWNLOAD_FORMAT[] = "downloadedmaps/%s_%08x.map";
static const char MAP_TEMP_SUFFIX[] = ".tmp";

/* ---- sending ---- */

int client_send_msg()
{
	const MSG_INFO *info = msg_get_info();
	if(!info)
		return -1;
	NET_CHUNK packet;
	netchunk_from_msg(&packet, 0, info);
	// Recording comes before the send test, so a message flagged both RECORD and NOSEND ends up in
	// the demo only.
	if((info->flags & MSGFLAG_RECORD) && demorec_isrecording())
		demorec_record_message(info->data, info->size);
	if(!(info->flags & MSGFLAG_NOSEND) && cls.net)
		netclient_send(cls.net, &packet);
	return 0;
}

void client_send_info()
{
	msg_pack_start_system(SYSMSG_INFO, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_string(modc_net_version(), 128);
	msg_pack_string(config.player_name, 128);
	msg_pack_string(config.clan_name, 128);
	msg_pack_string(config.password, 128);
	msg_pack_end();
	client_send_msg();
}

void client_send_ready()
{
	msg_pack_start_system(SYSMSG_READY, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_end();
	client_send_msg();
}

// The snapshot and input state is reset right after the request, so what was received before
// entering is not mixed with what follows.
void client_entergame()
{
	msg_pack_start_system(SYSMSG_ENTERGAME, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_end();
	client_send_msg();
	client_on_enter_game();
}

void client_rcon_auth(const char *name, const char *password)
{
	msg_pack_start_system(SYSMSG_RCON_AUTH, MSGFLAG_VITAL);
	msg_pack_string(name, 32);
	msg_pack_string(password, 32);
	msg_pack_end();
	client_send_msg();
}

void client_rcon(const char *line)
{
	msg_pack_start_system(SYSMSG_RCON_CMD, MSGFLAG_VITAL);
	msg_pack_string(line, 256);
	msg_pack_end();
	client_send_msg();
}

int client_rcon_authed() { return clc.rcon_authed; }
const char *client_latestversion() { return cls.versionstr; }
int client_mapdownload_amount() { return clc.mapdownload_amount; }
// Stays at -1 during a download until the first chunk has named the size.
int client_mapdownload_totalsize() { return clc.mapdownload_totalsize; }

// Asks for the chunk the counter stands at. The counter moves only after a chunk was written, so
// one request is open at a time and the file grows in order.
static void client_request_map_chunk()
{
	msg_pack_start_system(SYSMSG_REQUEST_MAP_DATA, MSGFLAG_VITAL | MSGFLAG_FLUSH);
	msg_pack_int(clc.mapdownload_chunk);
	msg_pack_end();
	client_send_msg();
	if(config.debug)
		dbg_msg("client/network", "requested chunk %d", clc.mapdownload_chunk);
}

/* ---- maps ---- */

int client_valid_map_name(const char *name)
{
	// The name comes from the server and becomes part of a file path, so separators, a leading dot
	// and ".." are refused, which keeps it inside the map directories.
	if(!name[0] || name[0] == '.' || str_find(name, "/") || str_find(name, "\\") || str_find(name, ".."))
		return 0;
	/* the download's temporary name is the longest path built from it */
	char path[CLIENT_MAX_MAP_NAME];
	// Any checksum prints as eight digits, so 0 measures the length as well as the real one.
	str_format(path, sizeof(path), MAP_DOWNLOAD_FORMAT, name, 0u);
	// The suffix's size includes the terminating zero, so this is the full space needed. The fixed
	// text takes 28 characters and the suffix 5 bytes, which allows names of up to 223 characters
	// in the 256-byte buffers.
	return str_length(path) + (int)sizeof(MAP_TEMP_SUFFIX) <= (int)sizeof(path) &&
	       str_length(name) < (int)sizeof(clc.current_map);
}

const char *client_load_map(const char *name, const char *filename, unsigned crc)
{
	// The returned reason lies in this static buffer and is overwritten by the next failing call.
	static char errormsg[128];
	client_set_state(CLIENTSTATE_LOADING);

	DATAFILE_t *df = map_open(filename);
	if(!df)
	{
		str_format(errormsg, sizeof(errormsg), "map '%s' not found", filename);
		return errormsg;
	}
	/* found through the same search order as the file just opened */
	unsigned file_crc = datafile_crc(filename);
	// The same name does not mean the same map; on a mismatch the file is released and the current
	// map's name and checksum stay as they were.
	if(file_crc != crc)
	{
		datafile_unload(df);
		str_format(errormsg, sizeof(errormsg), "map differs from the server. %08x != %08x", file_crc, crc);
		return errormsg;
	}

	// A running recording belongs to the previous map, so it ends before the new one is set.
	if(demorec_isrecording())
		demorec_record_stop();
	dbg_msg("client", "loaded map '%s'", filename);
	// Counting starts again, so the clocks are set up anew by the second snapshot on this map.
	clc.recived_snapshots = 0;
	map_set(df);
	str_copy(clc.current_map, name, sizeof(clc.current_map));
	clc.current_map_crc = crc;
	return nullptr;
}

// Tries the installed maps before the downloaded ones. If both fail, only the reason of the second
// attempt is returned.
const char *client_load_map_search(const char *mapname, unsigned crc)
{
	dbg_msg("client", "loading map, map=%s wanted crc=%08x", mapname, crc);
	client_set_state(CLIENTSTATE_LOADING);
	char filename[512];
	str_format(filename, sizeof(filename), "maps/%s.map", mapname);
	const char *error = client_load_map(mapname, filename, crc);
	if(!error)
		return nullptr;
	str_format(filename, sizeof(filename), MAP_DOWNLOAD_FORMAT, mapname, crc);
	return client_load_map(mapname, filename, crc);
}

static void client_map_loaded()
{
	dbg_msg("client/network", "loading done");
	client_send_ready();
	modc_connected();
}

// Can be called with no download running; it then only resets the fields. The file handle decides
// whether a temporary file is removed, so code that closes the file itself must also remove or
// rename it.
void client_mapdownload_abort()
{
	if(clc.mapdownload_file)
	{
		io_close(clc.mapdownload_file);
		clc.mapdownload_file = nullptr;
		char path[1024];
		engine_savepath(clc.mapdownload_tempname, path, sizeof(path));
		if(path[0])
			fs_remove(path);
	}
	clc.mapdownload_chunk = 0;
	clc.mapdownload_crc = 0;
	// -1 means the size is unknown, so the first chunk may set it.
	clc.mapdownload_totalsize = -1;
	clc.mapdownload_amount = 0;
	clc.mapdownload_filename[0] = 0;
	clc.mapdownload_tempname[0] = 0;
	clc.mapdownload_name[0] = 0;
}

// The reason must not point into the download fields, as they are cleared before it is used;
// callers pass literals or local buffers.
static void client_mapdownload_fail(const char *reason)
{
	client_mapdownload_abort();
	client_disconnect_with_reason(reason);
}

static void client_process_map_change()
{
	const char *map = msg_unpack_string();
	int map_crc = msg_unpack_int();
	if(msg_unpack_error())
		return;
	/* a new map ends whatever was downloading */
	client_mapdownload_abort();
	if(!client_valid_map_name(map))
	{
		client_disconnect_with_reason("strange character in map name");
		return;
	}

	// Null means the map was found and loaded, and no download is needed.
	if(!client_load_map_search(map, (unsigned)map_crc))
	{
		client_map_loaded();
		return;
	}

	str_format(clc.mapdownload_filename, sizeof(clc.mapdownload_filename), MAP_DOWNLOAD_FORMAT, map, (unsigned)map_crc);
	str_format(clc.mapdownload_tempname, sizeof(clc.mapdownload_tempname), "%s%s", clc.mapdownload_filename,
		MAP_TEMP_SUFFIX);
	dbg_msg("client/network", "starting to download map to '%s'", clc.mapdownload_filename);
	clc.mapdownload_chunk = 0;
	str_copy(clc.mapdownload_name, map, sizeof(clc.mapdownload_name));
	clc.mapdownload_crc = (unsigned)map_crc;
	clc.mapdownload_totalsize = -1;
	clc.mapdownload_amount = 0;
	clc.mapdownload_file = engine_openfile(clc.mapdownload_tempname, FILE_WRITE);
	if(!clc.mapdownload_file)
	{
		// Formatted into a local buffer before the temporary name is cleared.
		char reason[CLIENT_MAX_MAP_NAME + 64];
		str_format(reason, sizeof(reason), "could not open '%s' for writing", clc.mapdownload_tempname);
		clc.mapdownload_tempname[0] = 0;
		client_mapdownload_fail(reason);
		return;
	}
	client_request_map_chunk();
}

static void client_process_map_data()
{
	int last = msg_unpack_int();
	int total_size = msg_unpack_int();
	int size = msg_unpack_int();
	// Without an open file no download is running, so a chunk that arrives late is ignored and
	// does not end the connection.
	if(msg_unpack_error() || size < 1 || total_size < 1 || !clc.mapdownload_file)
		return;
	const unsigned char *data = msg_unpack_raw(size);
	if(msg_unpack_error() || !data)
		return;

	/* the total stays what it was, the amount never passes it, and the
	 * last chunk ends exactly at it */
	if(total_size > CLIENT_MAX_MAP_DOWNLOAD || (clc.mapdownload_totalsize >= 0 && total_size != clc.mapdownload_totalsize) ||
		size > total_size - clc.mapdownload_amount || (last && clc.mapdownload_amount + size != total_size))
	{
		dbg_msg("client/network", "map download of '%s' broken: chunk of %d bytes at %d of %d", clc.mapdownload_name,
			size, clc.mapdownload_amount, total_size);
		client_mapdownload_fail("map download failed");
		return;
	}
	// A short write, as on a full disk, would leave a gap, so it ends the download.
	if(io_write(clc.mapdownload_file, data, (unsigned)size) != (unsigned)size)
	{
		client_mapdownload_fail("could not write the downloaded map");
		return;
	}
	clc.mapdownload_totalsize = total_size;
	clc.mapdownload_amount += size;

	if(!last)
	{
		clc.mapdownload_chunk++;
		client_request_map_chunk();
		return;
	}

	dbg_msg("client/network", "download complete, loading map");
	// Closing first brings buffered bytes to the file before its checksum is read back. With the
	// handle null, client_mapdownload_abort no longer removes the file, so the failure paths below
	// do it themselves.
	io_close(clc.mapdownload_file);
	clc.mapdownload_file = nullptr;

	char temp_path[1024], final_path[1024];
	engine_savepath(clc.mapdownload_tempname, temp_path, sizeof(temp_path));
	engine_savepath(clc.mapdownload_filename, final_path, sizeof(final_path));
	unsigned crc = datafile_crc(temp_path);
	if(crc != clc.mapdownload_crc)
	{
		char reason[128];
		str_format(reason, sizeof(reason), "map differs from the server. %08x != %08x", crc, clc.mapdownload_crc);
		fs_remove(temp_path);
		client_mapdownload_fail(reason);
		return;
	}
	if(fs_rename(temp_path, final_path) != 0)
	{
		fs_remove(temp_path);
		client_mapdownload_fail("could not store the downloaded map");
		return;
	}

	// The abort below clears these fields, so name, path and checksum are copied out for loading.
	char name[CLIENT_MAX_MAP_NAME], filename[CLIENT_MAX_MAP_NAME];
	str_copy(name, clc.mapdownload_name, sizeof(name));
	str_copy(filename, clc.mapdownload_filename, sizeof(filename));
	unsigned wanted = clc.mapdownload_crc;
	clc.mapdownload_tempname[0] = 0;
	client_mapdownload_abort();

	// Loads by the relative name, as a later search would, and checks the checksum once more on
	// the file that is opened.
	const char *error = client_load_map(name, filename, wanted);
	if(error)
	{
		client_disconnect_with_reason(error);
		return;
	}
	client_map_loaded();
}

/* ---- received chunks ---- */

static void client_process_version_reply(const NET_CHUNK *packet)
{
	const unsigned char *data = (const unsigned char *)packet->data;
	// Only the address that was asked, and only after the query went out, may answer.
	if(cls.version_state != VERSION_QUERY_SENT || !netaddr_equal(&packet->address, &cls.version_addr))
		return;
	// The caller checked for exactly 12 bytes: eight of header, then four of version at 8 to 11.
	// All four are compared, while the text shows the last three, so 0, 0, 5, 1 reads as 0.5.1.
	int match = mem_comp(data + sizeof(VERSIONSRV_VERSION), VERSION_DATA, sizeof(VERSION_DATA)) == 0;
	dbg_msg("client/version", "version does %s (%d.%d.%d)", match ? "match" : "NOT match", data[9], data[10], data[11]);
	if(!match)
		str_format(cls.versionstr, sizeof(cls.versionstr), "%d.%d.%d", data[9], data[10], data[11]);
}

static void client_process_connless(NET_CHUNK *packet)
{
	// The size is tested first, so the header comparison and the reply's fixed offsets stay inside
	// the packet.
	if(packet->data_size == (int)sizeof(VERSIONSRV_VERSION) + 4 &&
		mem_comp(packet->data, VERSIONSRV_VERSION, sizeof(VERSIONSRV_VERSION)) == 0)
	{
		client_process_version_reply(packet);
		return;
	}
	/* the connected server's own info is the client's first */
	if(cls.state >= CLIENTSTATE_LOADING && cls.state != CLIENTSTATE_DEMOPLAYBACK &&
		netaddr_equal(&packet->address, &clc.server_address))
	{
		// Parsed into a local record, so a malformed reply leaves the current info as it was. The
		// packet still goes to the server browser afterwards.
		SERVER_INFO info;
		mem_zero(&info, sizeof(info));
		int token;
		if(client_serverbrowse_parse_info(packet->data, packet->data_size, &packet->address, &info, &token) == 0)
		{
			mem_copy(&clc.current_server_info, &info, sizeof(info));
			clc.current_server_info_requesttime = -1;
		}
	}
	client_serverbrowse_process_packet(packet);
}

// Sorts a received chunk: client id -1 marks packets outside the connection, the rest are game or
// system messages. msg_unpack_start sets the read position that the handlers' msg_unpack calls
// continue from, so each has to read its fields in the order they were packed.
void client_process_packet(NET_CHUNK *packet, int64_t now)
{
	if(packet->client_id == -1)
	{
		client_process_connless(packet);
		return;
	}

	int sys;
	int msg = msg_unpack_start(packet->data, packet->data_size, &sys);
	if(msg_unpack_error())
		return;
	if(!sys)
	{
		/* game messages go into a running recording whole */
		if(demorec_isrecording())
			demorec_record_message(packet->data, packet->data_size);
		modc_message(msg);
		return;
	}

	switch(msg)
	{
	case SYSMSG_MAP_CHANGE:
		client_process_map_change();
		break;
	case SYSMSG_MAP_DATA:
		client_process_map_data();
		break;
	case SYSMSG_SNAP:
	case SYSMSG_SNAPEMPTY:
	case SYSMSG_SNAPSINGLE:
		client_process_snapshot(msg, now);
		break;
	case SYSMSG_INPUTTIMING:
		client_process_inputtiming(now);
		break;
	case SYSMSG_RCON_AUTH_STATUS:
	{
		int result = msg_unpack_int();
		// The flag changes only if the message could be read in full.
		if(!msg_unpack_error())
			clc.rcon_authed = result;
		break;
	}
	case SYSMSG_RCON_LINE:
	{
		const char *line = msg_unpack_string();
		if(!msg_unpack_error())
			modc_rcon_line(line);
		break;
	}
	case SYSMSG_PING:
		msg_pack_start_system(SYSMSG_PING_REPLY, 0);
		msg_pack_end();
		client_send_msg();
		break;
	case SYSMSG_PING_REPLY:
		// Time since ping_start_time in ms, taken with the receive time passed in.
		dbg_msg("client/network", "latency %.2f", (now - cls.ping_start_time) * 1000 / (float)time_freq());
		break;
	// Unknown system messages are skipped without ending the connection.
	default:
		break;
	}
}

/* ---- version check ---- */

void client_versionupdate()
{
	if(cls.version_state == VERSION_QUERY_IDLE)
	{
		engine_hostlookup(&cls.version_lookup, config.cl_version_server);
		cls.version_state = VERSION_QUERY_LOOKUP;
		return;
	}
	if(cls.version_state != VERSION_QUERY_LOOKUP || jobs_status(&cls.version_lookup.job) != JOBSTATUS_DONE)
		return;
	if(cls.version_lookup.job.result != 0)
	{
		/* no query, and no reply is taken from anyone */
		dbg_msg("client/version", "could not find the address of %s", config.cl_version_server);
		cls.version_state = VERSION_QUERY_FAILED;
		return;
	}
	cls.version_state = VERSION_QUERY_SENT;
	// The address is kept with the fixed port because replies are compared with it as well.
	cls.version_addr = cls.version_lookup.addr;
	cls.version_addr.port = VERSIONSRV_PORT;
	NET_CHUNK packet = netchunk_make_connless(&cls.version_addr, VERSIONSRV_GETVERSION, sizeof(VERSIONSRV_GETVERSION));
	netclient_send(cls.net, &packet);
}
