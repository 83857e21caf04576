// Hostile game messages through the protocol's unpacker, and hostile snapshot
// items through the net object validators. A message that unpacks packs
// back into one that unpacks; a validated item needs no more clamping.
#include <engine/packer.h>
#include <game/protocol.h>

#include <base/system.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

static int repack(int id, void *msg)
{
	switch(id)
	{
#define FUZZ_REPACK(NAME, name) \
	case NETMSGTYPE_##NAME: \
		return ((NETMSG_##NAME *)msg)->pack(MSGFLAG_VITAL);
		PROTOCOL_NETMSGS(FUZZ_REPACK)
#undef FUZZ_REPACK
	}
	return -1;
}

// The message read as the test bots read it, from an UNPACKER of their
// own; its repacked form read as the engine reads its incoming message.
static void fuzz_message(const uint8_t *data, int size)
{
	unsigned char *chunk = (unsigned char *)mem_alloc(size + 1, 1);
	memcpy(chunk, data, size);
	UNPACKER u;
	unpacker_reset(&u, chunk, size);
	const int id = unpacker_get_int(&u) >> 1;
	NETMSG_ANY msg;
	const int result = netmsg_unpack(id, &u, &msg);
	dbg_assert(result == 0 || netmsg_failed_on() != nullptr, "failure without a reason");
	if(result == 0)
	{
		dbg_assert(repack(id, &msg) == 0, "unpacked message does not pack");
		const MSG_INFO *info = msg_get_info();
		dbg_assert(info->size <= 1023, "packed message does not fit one chunk");
		unsigned char again[PACKER_BUFFER_SIZE];
		memcpy(again, info->data, info->size);
		int system;
		dbg_assert(msg_unpack_start(again, info->size, &system) == id && !system, "id changed");
		dbg_assert(netmsg_secure_unpack(id) != nullptr, "repacked message fails");
	}
	mem_free(chunk);
}

static void fuzz_object(const uint8_t *data, int size)
{
	if(size < 2)
		return;
	const int type = data[0] % (NUM_NETOBJTYPES + 2) - 1;
	const int id = data[1] % 20 - 2;
	int ints[64];
	const int data_size = (size - 2) / 4 * 4 > (int)sizeof(ints) ? (int)sizeof(ints) : (size - 2) / 4 * 4;
	memcpy(ints, data + 2, data_size);
	if(netobj_validate_item(type, id, ints, data_size) != 0)
		return;
	// Clamped fields stay put (a hook on nobody, -1, is still counted).
	int corrected[64];
	memcpy(corrected, ints, data_size);
	dbg_assert(netobj_validate(type, ints, data_size) == 0, "valid item turned invalid");
	dbg_assert(memcmp(corrected, ints, data_size) == 0, "corrected item still out of range");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if(size < 1 || size > 4096)
		return 0;
	if(data[0] & 1)
		fuzz_message(data + 1, (int)size - 1);
	else
		fuzz_object(data + 1, (int)size - 1);
	return 0;
}
