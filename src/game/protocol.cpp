/*
 * Expands the lists of protocol_data.h repeatedly with different field macros, so tables,
 * validators, unpackers and packers stay in step with the enums. A snapshot item passes an id
 * test, then a size test, and is then clamped in place; a message is read into a record first and
 * checked afterwards, and a bad range refuses it. Outgoing messages go through pack to the
 * engine's message packer. The failure reason, the correction count and the incoming records are
 * unlocked file-level statics shared by all callers.
 */
#include "protocol.h"

#include <base/system.h>
#include <engine/compression.h>
#include <engine/packer.h>

/* The records are the wire layout: nothing but ints, in field order. */
#define PROTOCOL_NETOBJ_SIZE_CHECK(NAME, name, size, base, idmin, idmax) \
	static_assert(sizeof(NETOBJ_##NAME) == size, "size of NETOBJ_" #NAME);
// The size column is written by hand and includes the base record: CHARACTER has 60 bytes of
// CHARACTER_CORE plus 7 ints of its own, 88 in all. Adding a field without updating it stops the
// build.
PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_SIZE_CHECK)
#undef PROTOCOL_NETOBJ_SIZE_CHECK
static_assert(NUM_NETOBJTYPES == 19, "net object types");
// The 22 listed messages plus the invalid one. Ids follow list order, so an entry inserted in the
// middle renumbers those after it.
static_assert(NUM_NETMSGTYPES == 23, "game messages");
static_assert(NETMSG_NUM_TUNEPARAMS == 33, "tuning parameters");

/* Chunk payload limit of a connection (10-bit size field). */
enum { NETMSG_MAX_SIZE = 1023 };

static bool out_of_range(int value, int min, int max)
{
	return value < min || value > max;
}

/* ---- names and sizes ---- */

static const char *const netobj_names[NUM_NETOBJTYPES] = {
	"invalid",
#define PROTOCOL_NETOBJ_NAME(NAME, name, size, base, idmin, idmax) #name,
	PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_NAME)
#undef PROTOCOL_NETOBJ_NAME
};

static const int netobj_sizes[NUM_NETOBJTYPES] = {
	0,
#define PROTOCOL_NETOBJ_SIZE(NAME, name, size, base, idmin, idmax) (int)sizeof(NETOBJ_##NAME),
	PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_SIZE)
#undef PROTOCOL_NETOBJ_SIZE
};

// Lowest and highest item id, both inclusive. The invalid type's 0 to -1 is an empty range, which
// no id can meet.
static const int netobj_id_ranges[NUM_NETOBJTYPES][2] = {
	{0, -1},
#define PROTOCOL_NETOBJ_IDS(NAME, name, size, base, idmin, idmax) {idmin, idmax},
	PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_IDS)
#undef PROTOCOL_NETOBJ_IDS
};

static const char *const message_names[NUM_NETMSGTYPES] = {
	"invalid",
#define PROTOCOL_NETMSG_NAME(NAME, name) #name,
	PROTOCOL_NETMSGS(PROTOCOL_NETMSG_NAME)
#undef PROTOCOL_NETMSG_NAME
};

const char *netobj_get_name(int type)
{
	if(type < 0 || type >= NUM_NETOBJTYPES)
		return "(out of range)";
	return netobj_names[type];
}

int netobj_get_size(int type)
{
	if(type < 0 || type >= NUM_NETOBJTYPES)
		return 0;
	return netobj_sizes[type];
}

const char *netmsg_get_name(int id)
{
	if(id < 0 || id >= NUM_NETMSGTYPES)
		return "(out of range)";
	return message_names[id];
}

/* ---- validators ---- */

static int num_corrections = 0;
// Points at a string literal made from the field's name by the macros, so the pointer stays valid
// for the whole run.
static const char *corrected_on = "";

int netobj_num_corrections()
{
	return num_corrections;
}

const char *netobj_corrected_on()
{
	return corrected_on;
}

/* A corrected field is counted and clamped, so no game code ever sees a
   value outside the range it was promised. */
static void check_range(const char *name, int *value, int min, int max)
{
	if(!out_of_range(*value, min, max))
		return;
	num_corrections++;
	corrected_on = name;
	*value = *value < min ? min : max;
}

// For fields where the nearest bound would mean something else: a hooked_player of -1 clamped to 0
// would read as hooked to client 0, so it becomes none instead.
static void check_range_or(const char *name, int *value, int min, int max, int none)
{
	if(!out_of_range(*value, min, max))
		return;
	num_corrections++;
	corrected_on = name;
	*value = none;
}

// Every field list calls all four macros, so the unchecked kinds need definitions too, and these
// expand to nothing.
#define PROTOCOL_CHECK_INT(f)
#define PROTOCOL_CHECK_RANGE(f, min, max) check_range(#f, &obj->f, min, max);
#define PROTOCOL_CHECK_RANGE_OR(f, min, max, none) check_range_or(#f, &obj->f, min, max, none);
#define PROTOCOL_CHECK_ARRAY(f, count)
#define PROTOCOL_NETOBJ_VALIDATOR(NAME, name, size, base, idmin, idmax) \
	static int validate_##name(void *data, int data_size) \
	{ \
		NETOBJ_##NAME *obj = (NETOBJ_##NAME *)data; \
		(void)obj; \
		if(data_size != (int)sizeof(NETOBJ_##NAME)) \
			return -1; \
		NETOBJ_FIELDS_##NAME(PROTOCOL_CHECK_INT, PROTOCOL_CHECK_RANGE, PROTOCOL_CHECK_RANGE_OR, PROTOCOL_CHECK_ARRAY) \
		return 0; \
	}
// Each validator compares the size before it touches a field, because the cast record is read and
// corrected directly in the caller's buffer. A wrong size therefore leaves the data as it was.
PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_VALIDATOR)
#undef PROTOCOL_NETOBJ_VALIDATOR
#undef PROTOCOL_CHECK_INT
#undef PROTOCOL_CHECK_RANGE
#undef PROTOCOL_CHECK_RANGE_OR
#undef PROTOCOL_CHECK_ARRAY

static int validate_invalid(void *data, int data_size)
{
	return -1;
}

typedef int (*VALIDATE_FUNC)(void *data, int size);
// Indexed by type: it is built from the same list as the enum, with the invalid type's refusal in
// slot 0.
static const VALIDATE_FUNC validate_funcs[NUM_NETOBJTYPES] = {
	validate_invalid,
#define PROTOCOL_NETOBJ_VALIDATE_FUNC(NAME, name, size, base, idmin, idmax) validate_##name,
	PROTOCOL_NETOBJS(PROTOCOL_NETOBJ_VALIDATE_FUNC)
#undef PROTOCOL_NETOBJ_VALIDATE_FUNC
};

int netobj_validate(int type, void *data, int size)
{
	if(type < 0 || type >= NUM_NETOBJTYPES)
		return -1;
	return validate_funcs[type](data, size);
}

int netobj_validate_item(int type, int id, void *data, int size)
{
	if(type < 0 || type >= NUM_NETOBJTYPES)
		return -1;
	// Tested before validation, so an item refused for its id is neither modified nor counted as
	// corrected.
	if(out_of_range(id, netobj_id_ranges[type][0], netobj_id_ranges[type][1]))
		return -1;
	return netobj_validate(type, data, size);
}

/* ---- secure unpackers ---- */

static const char *failed_on = "";

const char *netmsg_failed_on()
{
	return failed_on;
}

// Does not stop on a read error; netmsg_unpack looks at u->error once, after the record's reader
// has returned.
static void unpack_ints(UNPACKER *u, int *ints, int count)
{
	for(int i = 0; i < count; i++)
		ints[i] = unpacker_get_int(u);
}

// First pass over a message: these macros only read, in field order. Ranges wait for the verify
// macros below, so the two sets must keep matching parameters.
#define PROTOCOL_READ_INT(f) msg.f = unpacker_get_int(u);
#define PROTOCOL_READ_RANGE(f, min, max) msg.f = unpacker_get_int(u);
#define PROTOCOL_READ_STRING(f) msg.f = unpacker_get_string(u);
#define PROTOCOL_READ_ARRAY(f, count) unpack_ints(u, msg.f, count);
/* Never more records than the record holds, whatever the count says. */
#define PROTOCOL_READ_LIST(count, f, record, max) \
	msg.count = unpacker_get_int(u); \
	for(int i = 0; i < msg.count && i < max; i++) \
	{ \
		int ints[sizeof(record) / sizeof(int)]; \
		unpack_ints(u, ints, (int)(sizeof(record) / sizeof(int))); \
		mem_copy(&msg.f[i], ints, sizeof(record)); \
	}

// The braces make the two statements one body for the if in the verify macros.
#define PROTOCOL_FAIL_ON(f) \
	{ \
		failed_on = f; \
		return -1; \
	}
#define PROTOCOL_VERIFY_INT(f)
#define PROTOCOL_VERIFY_RANGE(f, min, max) \
	if(out_of_range(msg.f, min, max)) \
		PROTOCOL_FAIL_ON(#f)
#define PROTOCOL_VERIFY_STRING(f)
#define PROTOCOL_VERIFY_ARRAY(f, count)
// A count of 33 against a maximum of 32 has had 32 records read by now and fails here under the
// count's name.
#define PROTOCOL_VERIFY_LIST(count, f, record, max) \
	if(out_of_range(msg.count, 0, max)) \
		PROTOCOL_FAIL_ON(#count)

#define PROTOCOL_NETMSG_UNPACKER(NAME, name) \
	static int unpack_##name(UNPACKER *u, void *record) \
	{ \
		NETMSG_##NAME &msg = *(NETMSG_##NAME *)record; \
		(void)msg; /* messages without fields */ \
		NETMSG_FIELDS_##NAME(PROTOCOL_READ_INT, PROTOCOL_READ_RANGE, PROTOCOL_READ_STRING, PROTOCOL_READ_ARRAY, \
			PROTOCOL_READ_LIST) \
		NETMSG_FIELDS_##NAME(PROTOCOL_VERIFY_INT, PROTOCOL_VERIFY_RANGE, PROTOCOL_VERIFY_STRING, PROTOCOL_VERIFY_ARRAY, \
			PROTOCOL_VERIFY_LIST) \
		return 0; \
	}
// Each unpacker goes through its field list twice, reading everything and then verifying. With
// several bad fields the first in field order is reported, and the record is left holding the
// refused values, so callers must go by the result.
PROTOCOL_NETMSGS(PROTOCOL_NETMSG_UNPACKER)
#undef PROTOCOL_NETMSG_UNPACKER
#undef PROTOCOL_READ_INT
#undef PROTOCOL_READ_RANGE
#undef PROTOCOL_READ_STRING
#undef PROTOCOL_READ_ARRAY
#undef PROTOCOL_READ_LIST
#undef PROTOCOL_FAIL_ON
#undef PROTOCOL_VERIFY_INT
#undef PROTOCOL_VERIFY_RANGE
#undef PROTOCOL_VERIFY_STRING
#undef PROTOCOL_VERIFY_ARRAY
#undef PROTOCOL_VERIFY_LIST

static int unpack_invalid(UNPACKER *u, void *record)
{
	return -1;
}

typedef int (*UNPACK_FUNC)(UNPACKER *u, void *record);
static const UNPACK_FUNC unpack_funcs[NUM_NETMSGTYPES] = {
	unpack_invalid,
#define PROTOCOL_NETMSG_UNPACK_FUNC(NAME, name) unpack_##name,
	PROTOCOL_NETMSGS(PROTOCOL_NETMSG_UNPACK_FUNC)
#undef PROTOCOL_NETMSG_UNPACK_FUNC
};

// The reason is cleared on entry, so netmsg_failed_on describes the latest unpack. An id outside
// the table is refused before record is used, which lets netmsg_secure_unpack pass null for it.
int netmsg_unpack(int id, UNPACKER *u, void *record)
{
	failed_on = "";
	if(id < 0 || id >= NUM_NETMSGTYPES)
	{
		failed_on = "(type out of range)";
		return -1;
	}
	int result = unpack_funcs[id](u, record);
	// Checked after the unpacker has run and given priority over its result: once reading has
	// failed, a range complaint may concern a value that was not in the message, so the reason is
	// replaced.
	if(u->error)
	{
		failed_on = "(unpack error)";
		return -1;
	}
	return result;
}

/* The engine's incoming message keeps one record per type, as the game
 * reads one message at a time and may hold it while handling it. */
#define PROTOCOL_NETMSG_INCOMING(NAME, name) static NETMSG_##NAME incoming_##name;
// A record survives the unpacking of other message types, but its string pointers refer to the
// message bytes and do not outlast them.
PROTOCOL_NETMSGS(PROTOCOL_NETMSG_INCOMING)
#undef PROTOCOL_NETMSG_INCOMING

static void *const incoming_records[NUM_NETMSGTYPES] = {
	nullptr,
#define PROTOCOL_NETMSG_INCOMING_RECORD(NAME, name) &incoming_##name,
	PROTOCOL_NETMSGS(PROTOCOL_NETMSG_INCOMING_RECORD)
#undef PROTOCOL_NETMSG_INCOMING_RECORD
};

// A failed unpack also writes to the id's record, so null means that the contents kept from an
// earlier message of that type may be gone.
void *netmsg_secure_unpack(int id)
{
	void *record = id >= 0 && id < NUM_NETMSGTYPES ? incoming_records[id] : nullptr;
	if(netmsg_unpack(id, msg_unpack_reader(), record) != 0)
		return nullptr;
	return record;
}

/* ---- packers ---- */

static void pack_ints(const int *ints, int count)
{
	for(int i = 0; i < count; i++)
		msg_pack_int(ints[i]);
}

/* Cuts a string to at most max bytes without splitting a UTF-8 sequence. */
static int fit_string(const char *str, int max)
{
	int length = str_length(str);
	if(length <= max)
		return length;
	// str[length] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
	// would split a character, so it moves back to the lead byte. The bytes 61 C3 A9 with max 2
	// are cut before C3, giving length 1.
	length = max;
	while(length > 0 && ((unsigned char)str[length] & 0xC0) == 0x80)
		length--;
	return length;
}

static void pack_string(const char *str, int max)
{
	const int length = fit_string(str, max);
	/* A limit of 0 would mean the whole text. */
	if(length == 0)
		msg_pack_string("", 0);
	else
		msg_pack_string(str, length);
}

// The counting macros expand to terms such as +1 +1, which follow the leading 1 or 0 in the packer
// to form a constant sum. The NONE variants drop the other kind, so ints and strings are counted
// from the same field list.
#define PROTOCOL_COUNT_INT(f) +1
#define PROTOCOL_COUNT_RANGE(f, min, max) +1
#define PROTOCOL_COUNT_NONE(f)
#define PROTOCOL_COUNT_ONE(f) +1
#define PROTOCOL_COUNT_ARRAY(f, count) +(count)
#define PROTOCOL_COUNT_RANGE_NONE(f, min, max)
#define PROTOCOL_COUNT_ARRAY_NONE(f, count)
// Counted at its fullest: the extra-projectile list comes to 1 + 32 * 6 = 193 ints.
#define PROTOCOL_COUNT_LIST(count, f, record, max) +1 + (max) * (int)(sizeof(record) / sizeof(int))
#define PROTOCOL_COUNT_LIST_NONE(count, f, record, max)

#define PROTOCOL_WRITE_INT(f) msg_pack_int(f);
#define PROTOCOL_WRITE_RANGE(f, min, max) msg_pack_int(f);
// A null string is sent as an empty one.
#define PROTOCOL_WRITE_STRING(f) pack_string(f ? f : "", string_room);
#define PROTOCOL_WRITE_ARRAY(f, count) pack_ints(f, count);
// The count written is the clamped one, so it matches the records that follow and passes the
// receiver's check: 40 projectiles are sent as 32, and a negative count as 0.
#define PROTOCOL_WRITE_LIST(count, f, record, max) \
	{ \
		const int n = count < 0 ? 0 : count > max ? max : count; \
		msg_pack_int(n); \
		for(int i = 0; i < n; i++) \
		{ \
			int ints[sizeof(record) / sizeof(int)]; \
			mem_copy(ints, &f[i], sizeof(record)); \
			pack_ints(ints, (int)(sizeof(record) / sizeof(int))); \
		} \
	}

/* Each string gets an equal share of what the id and the ints (at their
   longest) leave of one chunk, less its NUL. */
#define PROTOCOL_NETMSG_PACKER(NAME, name) \
	int NETMSG_##NAME::pack(int flags) const \
	{ \
		const int num_ints = 1 NETMSG_FIELDS_##NAME(PROTOCOL_COUNT_INT, PROTOCOL_COUNT_RANGE, PROTOCOL_COUNT_NONE, \
			PROTOCOL_COUNT_ARRAY, PROTOCOL_COUNT_LIST); \
		const int num_strings = 0 NETMSG_FIELDS_##NAME(PROTOCOL_COUNT_NONE, PROTOCOL_COUNT_RANGE_NONE, \
			PROTOCOL_COUNT_ONE, PROTOCOL_COUNT_ARRAY_NONE, PROTOCOL_COUNT_LIST_NONE); \
		const int string_room = \
			num_strings ? (NETMSG_MAX_SIZE - num_ints * VINT_MAX_SIZE) / (num_strings ? num_strings : 1) - 1 : 0; \
		(void)string_room; \
		msg_pack_start(NETMSGTYPE_##NAME, flags); \
		NETMSG_FIELDS_##NAME(PROTOCOL_WRITE_INT, PROTOCOL_WRITE_RANGE, PROTOCOL_WRITE_STRING, PROTOCOL_WRITE_ARRAY, \
			PROTOCOL_WRITE_LIST) \
		msg_pack_end(); \
		return msg_get_info() ? 0 : -1; \
	}
// CL_STARTINFO, for example, has 4 ints (the id and three fields) and 2 strings, so each string
// may take (1023 - 4 * VINT_MAX_SIZE) / 2 - 1 bytes. Ranges are not checked here: an out-of-range
// value is sent as it is and makes netmsg_unpack refuse the message at the other end.
PROTOCOL_NETMSGS(PROTOCOL_NETMSG_PACKER)
#undef PROTOCOL_NETMSG_PACKER
#undef PROTOCOL_COUNT_INT
#undef PROTOCOL_COUNT_RANGE
#undef PROTOCOL_COUNT_NONE
#undef PROTOCOL_COUNT_ONE
#undef PROTOCOL_COUNT_ARRAY
#undef PROTOCOL_COUNT_RANGE_NONE
#undef PROTOCOL_COUNT_ARRAY_NONE
#undef PROTOCOL_COUNT_LIST
#undef PROTOCOL_COUNT_LIST_NONE
#undef PROTOCOL_WRITE_INT
#undef PROTOCOL_WRITE_RANGE
#undef PROTOCOL_WRITE_STRING
#undef PROTOCOL_WRITE_ARRAY
#undef PROTOCOL_WRITE_LIST

/* ---- text in ints ---- */

/* A byte b travels as b + 128 as a signed char (b XOR 0x80), four to an
   int with the first in the high byte; past the text's end zero bytes. */
void str_to_ints(int *ints, int count, const char *str)
{
	// Without this the final mask would write to ints[-1] for a count of 0.
	if(count <= 0)
		return;
	const int total = count * 4;
	int length = str_length(str);
	length = length < total ? length : total;
	const unsigned char *bytes = (const unsigned char *)str;
	for(int i = 0; i < count; i++)
	{
		unsigned value = 0;
		for(int k = i * 4; k < i * 4 + 4; k++)
			value = value << 8 | (k < length ? bytes[k] : 0u);
		// Flipping the top bit equals adding 128 modulo 256, with no carry into the neighbouring
		// byte. "abc" in one int is 0x61626300 and becomes 0xE1E2E380; the mask after the loop
		// then makes it 0xE1E2E300.
		ints[i] = (int)(value ^ 0x80808080u);
	}
	ints[count - 1] &= ~0xFF;
}

void ints_to_str(const int *ints, int count, char *str)
{
	if(count <= 0)
		return;
	for(int i = 0; i < count; i++)
	{
		const unsigned value = (unsigned)ints[i];
		// Undoes the offset: 0xE1 is 225, less 128 is 97, 'a'. Padding travels as 0x80 and decodes
		// to 0, which ends the text.
		for(int b = 0; b < 4; b++)
			str[i * 4 + b] = (char)(((value >> (24 - b * 8)) & 0xFF) - 128);
	}
	// The last byte travels as 0 and would decode to -128, so the terminator is set by hand. It
	// has to be in place before str_sanitize walks the string.
	str[count * 4 - 1] = 0;
	/* A peer can put any byte here; the game sees names like chat text. */
	str_sanitize(str);
}
