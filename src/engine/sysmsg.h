/* System messages: the engine-level conversation between the client engine
 * and the server engine, described once here for both.
 *
 * A system message travels like a game message (engine/packer.h) with its id
 * packed as id * 2 + 1 (the low bit marks it as a system message), followed
 * by its fields in the order listed. Ids 7, 11, 12, 19 and 20 are unused.
 *
 *   id name             dir  flags        fields
 *    1 INFO              c>s  vital,flush  str version, str name, str clan, str password
 *    2 MAP_CHANGE        s>c  vital,flush  str map name, int crc
 *    3 MAP_DATA          s>c  vital,flush  int last, int total size, int chunk size, raw chunk
 *    4 SNAP              s>c  flush        int tick, int delta distance, int parts, int part,
 *                                          int crc, int part size, raw part
 *    5 SNAPEMPTY         s>c  flush        int tick, int delta distance
 *    6 SNAPSINGLE        s>c  flush        int tick, int delta distance, int crc, int size, raw
 *    8 INPUTTIMING       s>c  -            int input tick, int ms until that tick starts
 *    9 RCON_AUTH_STATUS  s>c  vital        int 1
 *   10 RCON_LINE         s>c  vital        str line (512 chars at most)
 *   13 READY             c>s  vital,flush
 *   14 ENTERGAME         c>s  vital,flush
 *   15 INPUT             c>s  flush        int acked tick, int target tick, int size, size/4 ints
 *   16 RCON_CMD          c>s  vital        str line
 *   17 RCON_AUTH         c>s  vital        str login name (ignored), str password
 *   18 REQUEST_MAP_DATA  c>s  vital,flush  int chunk index
 *   21 PING              both -
 *   22 PING_REPLY        both -
 */
#ifndef ENGINE_SYSMSG_H
#define ENGINE_SYSMSG_H

#define SYSMSG_TABLE(X) \
	X(INFO, 1) \
	X(MAP_CHANGE, 2) \
	X(MAP_DATA, 3) \
	X(SNAP, 4) \
	X(SNAPEMPTY, 5) \
	X(SNAPSINGLE, 6) \
	X(INPUTTIMING, 8) \
	X(RCON_AUTH_STATUS, 9) \
	X(RCON_LINE, 10) \
	X(READY, 13) \
	X(ENTERGAME, 14) \
	X(INPUT, 15) \
	X(RCON_CMD, 16) \
	X(RCON_AUTH, 17) \
	X(REQUEST_MAP_DATA, 18) \
	X(PING, 21) \
	X(PING_REPLY, 22)

enum
{
#define SYSMSG_ENUM(name, id) SYSMSG_##name = id,
	SYSMSG_TABLE(SYSMSG_ENUM)
#undef SYSMSG_ENUM
};

enum
{
	/* ints of one input record, as stored and handed to the game */
	MAX_INPUT_SIZE = 128,
	/* map download chunk and snapshot part payloads */
	MAP_CHUNK_SIZE = 896,
	SNAP_PART_SIZE = 900,
	MAX_SNAP_PARTS = 31,
	/* longest remote-console line sent to a client */
	MAX_RCON_LINE = 512,
	SERVER_TICK_SPEED = 50,
};

/* Name of a system message id, "(unknown)" for ids outside the table. */
inline const char *sysmsg_name(int id)
{
	switch(id)
	{
#define SYSMSG_NAME(name, id) case id: return #name;
	SYSMSG_TABLE(SYSMSG_NAME)
#undef SYSMSG_NAME
	}
	return "(unknown)";
}

#endif
