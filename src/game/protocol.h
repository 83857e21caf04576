/* Protocol tables: the net objects the server puts into snapshots and the
 * game messages both sides exchange, generated from game/protocol_data.h.
 *
 * Net objects are plain records of 32-bit ints, laid out exactly as they
 * travel (sizes are checked at compile time). Received snapshot items go
 * through netobj_validate_item; a received game message is read into its
 * record by netmsg_unpack from any UNPACKER (netmsg_secure_unpack reads
 * the engine's incoming message), which checks every ranged field. Message
 * records pack themselves with pack(flags).
 */
#ifndef GAME_PROTOCOL_H
#define GAME_PROTOCOL_H

#include "protocol_data.h"

struct UNPACKER;

enum
{
	NETOBJTYPE_INVALID = 0,
#define PROTOCOL_NETOBJ_ENUM(NAME, name, size, base, idmin, idmax) NETOBJTYPE_##NAME,
	PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_ENUM)
#undef PROTOCOL_NETOBJ_ENUM
	NUM_NETOBJTYPES
};

enum
{
	NETMSGTYPE_INVALID = 0,
#define PROTOCOL_NETMSG_ENUM(NAME, name) NETMSGTYPE_##NAME,
	PROTOCOL_NETMSGS(PROTOCOL_NETMSG_ENUM)
#undef PROTOCOL_NETMSG_ENUM
	NUM_NETMSGTYPES
};

/* ---- records ---- */

#define PROTOCOL_BASE_NONE
#define PROTOCOL_BASE_CHARACTER_CORE : NETOBJ_CHARACTER_CORE
#define PROTOCOL_BASE_COMMON : NETOBJ_COMMON
#define PROTOCOL_FIELD_INT(f) int f;
#define PROTOCOL_FIELD_RANGE(f, min, max) int f;
#define PROTOCOL_FIELD_RANGE_OR(f, min, max, none) int f;
#define PROTOCOL_FIELD_ARRAY(f, count) int f[count];
#define PROTOCOL_FIELD_STRING(f) const char *f;
#define PROTOCOL_FIELD_LIST(count, f, record, max) \
	int count; \
	record f[max];

#define PROTOCOL_NETOBJ_STRUCT(NAME, name, size, base, idmin, idmax) \
	struct NETOBJ_##NAME PROTOCOL_BASE_##base \
	{ \
		NETOBJ_FIELDS_##NAME(PROTOCOL_FIELD_INT, PROTOCOL_FIELD_RANGE, PROTOCOL_FIELD_RANGE_OR, PROTOCOL_FIELD_ARRAY) \
	};
PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_STRUCT)
#undef PROTOCOL_NETOBJ_STRUCT

/* Strings point into the received message and stay valid until the next
   one is read. pack() starts, fills and ends the message; 0 on success,
   -1 when it did not fit (then msg_get_info is null and nothing is sent). */
#define PROTOCOL_NETMSG_STRUCT(NAME, name) \
	struct NETMSG_##NAME \
	{ \
		NETMSG_FIELDS_##NAME(PROTOCOL_FIELD_INT, PROTOCOL_FIELD_RANGE, PROTOCOL_FIELD_STRING, PROTOCOL_FIELD_ARRAY, \
			PROTOCOL_FIELD_LIST) \
		int pack(int flags) const; \
	};
PROTOCOL_NETMSGS(PROTOCOL_NETMSG_STRUCT)
#undef PROTOCOL_NETMSG_STRUCT

/* Room for any one message record, named like its type. */
union NETMSG_ANY
{
#define PROTOCOL_NETMSG_MEMBER(NAME, name) NETMSG_##NAME name;
	PROTOCOL_NETMSGS(PROTOCOL_NETMSG_MEMBER)
#undef PROTOCOL_NETMSG_MEMBER
};

#undef PROTOCOL_BASE_NONE
#undef PROTOCOL_BASE_CHARACTER_CORE
#undef PROTOCOL_BASE_COMMON
#undef PROTOCOL_FIELD_INT
#undef PROTOCOL_FIELD_RANGE
#undef PROTOCOL_FIELD_RANGE_OR
#undef PROTOCOL_FIELD_ARRAY
#undef PROTOCOL_FIELD_STRING
#undef PROTOCOL_FIELD_LIST

/* ---- net objects ---- */

/* -1 for an unknown type or a size other than the type's; otherwise 0,
   after counting and clamping every out-of-range field. */
int netobj_validate(int type, void *data, int size);
/* netobj_validate, and -1 for an item id outside the type's id range
   (per-client items 0..15, flags 0..1). */
int netobj_validate_item(int type, int id, void *data, int size);
/* Out-of-range fields seen so far (never reset) and the last one's name. */
int netobj_num_corrections();
const char *netobj_corrected_on();
const char *netobj_get_name(int type);
int netobj_get_size(int type);

/* ---- game messages ---- */

const char *netmsg_get_name(int id);
/* Reads the fields of message id from u into record (the id's NETMSG_
   record, or a NETMSG_ANY) and checks each ranged field; 0 on success, -1
   with the reason in netmsg_failed_on. Strings point into u's bytes. */
int netmsg_unpack(int id, UNPACKER *u, void *record);
/* netmsg_unpack of the engine's incoming message (msg_unpack_*) into the
   id's own record, which the next unpack of that id overwrites; null on
   failure. */
void *netmsg_secure_unpack(int id);
const char *netmsg_failed_on();

/* ---- text in ints (NETOBJ_CLIENT_INFO name and skin) ---- */

/* Four characters an int, the first in the highest byte, each stored as its
   value + 128; the lowest byte of the last int is always 0, so at most
   count * 4 - 1 characters travel. */
void str_to_ints(int *ints, int count, const char *str);
/* Decodes into str (count * 4 bytes), terminated and sanitised like a
   received message string. */
void ints_to_str(const int *ints, int count, char *str);

#endif
