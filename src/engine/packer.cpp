/*
 * Writes ints, strings and raw bytes into a bounded buffer and reads them back from received
 * bytes, keeping failures in a flag instead of reporting them per call. The msg_ functions drive
 * one static packer and one static unpacker, so one message can be built and one read at a time.
 * An outgoing message goes through a start, the adds, msg_pack_end and then msg_get_info; starting
 * the next one overwrites the bytes the last one pointed to.
 */
#include "packer.h"

#include "compression.h"

#include <base/system.h>
#include <engine/config.h>

#include <stdlib.h>

/* An int is taken only with room for the longest one plus a spare byte. */
enum { PACKER_INT_ROOM = VINT_MAX_SIZE + 1 };

/* Stress mode (dbg_stress_network): now and then a packed value is swapped
   for a nasty one, so that the peers' validation gets exercised. */
static const int nasty[] = {-1, 0, 1, 66000, -66000, (-0x7fffffff - 1), 0x7fffffff};
static char noise[1024];

static bool stress_prob(float probability)
{
	if(!config.dbg_stress_network)
		return false;
	return probability > (float)rand() / 2147483648.0f;
}

static int stress_get_int()
{
	if(rand() & 1)
		return rand();
	return nasty[rand() % 6];
}

static const char *stress_get_string()
{
	// Gives -1 to 1022, with -1 raised to 0, so the NUL at noise[size] stays inside the array. The
	// bytes run from 1 to 254, so none of them ends the string early.
	int size = rand() % (int)sizeof(noise) - 1;
	if(size < 0)
		size = 0;
	for(int i = 0; i < size; i++)
		noise[i] = (char)(rand() % 254 + 1);
	noise[size] = 0;
	return noise;
}

void packer_reset(PACKER *p)
{
	p->size = 0;
	p->error = 0;
}

void packer_add_int(PACKER *p, int i)
{
	if(p->error)
		return;
	if(stress_prob(0.025f))
		i = stress_get_int();
	if(PACKER_BUFFER_SIZE - p->size < PACKER_INT_ROOM)
	{
		p->error = 1;
		return;
	}
	unsigned char *end = vint_pack(p->buffer + p->size, i);
	p->size = (int)(end - p->buffer);
}

void packer_add_string(PACKER *p, const char *str, int limit)
{
	if(p->error)
		return;
	if(stress_prob(0.1f))
	{
		str = stress_get_string();
		limit = 0;
	}
	/* A NUL may have filled the last byte: no room even for an empty string. */
	if(p->size >= PACKER_BUFFER_SIZE)
	{
		p->error = 1;
		return;
	}
	for(int count = 0; *str && (limit <= 0 || count < limit); str++, count++)
	{
		p->buffer[p->size++] = (unsigned char)*str;
		// A character in the last byte leaves no room for the NUL, so the string fails here: with
		// 2047 bytes used, only an empty string still fits.
		if(p->size >= PACKER_BUFFER_SIZE)
		{
			p->error = 1;
			return;
		}
	}
	p->buffer[p->size++] = 0;
}

void packer_add_raw(PACKER *p, const void *data, int size)
{
	if(p->error)
		return;
	/* At least one byte must stay free behind the run. */
	if(size < 0 || size >= PACKER_BUFFER_SIZE - p->size)
	{
		p->error = 1;
		return;
	}
	mem_copy(p->buffer + p->size, data, (unsigned)size);
	p->size += size;
}

int packer_size(const PACKER *p)
{
	return p->size;
}

const unsigned char *packer_data(const PACKER *p)
{
	return p->buffer;
}

void unpacker_reset(UNPACKER *p, const void *data, int size)
{
	p->error = 0;
	p->start = (unsigned char *)data;
	p->end = p->start + (size > 0 ? size : 0);
	p->current = p->start;
}

int unpacker_get_int(UNPACKER *p)
{
	if(p->error)
		return 0;
	int value;
	const unsigned char *next = vint_unpack(p->current, p->end, &value);
	if(!next)
	{
		p->error = 1;
		return 0;
	}
	p->current = (unsigned char *)next;
	return value;
}

const char *unpacker_get_string(UNPACKER *p)
{
	if(p->error || p->current >= p->end)
		return "";

	char *str = (char *)p->current;
	// Each step is checked against end before the next byte is read, so a string without its NUL
	// sets the error instead of running past the data.
	while(*p->current)
	{
		p->current++;
		if(p->current == p->end)
		{
			p->error = 1;
			return "";
		}
	}
	p->current++;
	str_sanitize(str);
	return str;
}

const unsigned char *unpacker_get_raw(UNPACKER *p, int size)
{
	if(p->error)
		return nullptr;
	// Comparing with the bytes left, rather than adding size to current first, keeps a huge size
	// from overflowing the pointer.
	if(size < 0 || size > p->end - p->current)
	{
		p->error = 1;
		return nullptr;
	}
	const unsigned char *data = p->current;
	p->current += size;
	return data;
}

/* ---- the one outgoing and the one incoming message ---- */

static PACKER msg_packer;
static MSG_INFO pack_info;
static int packer_failed = 0;
static UNPACKER msg_unpacker;

static void msg_pack_start_id(int id, int flags)
{
	packer_reset(&msg_packer);
	packer_failed = 0;
	pack_info.msg = id;
	pack_info.flags = flags;
	// Until msg_pack_end runs, msg_get_info hands out an empty message rather than the previous
	// one's bytes.
	pack_info.data = nullptr;
	pack_info.size = 0;
	// Stress mode can swap this int too, so the id in the buffer may then differ from
	// pack_info.msg.
	packer_add_int(&msg_packer, id);
}

void msg_pack_start_system(int msg, int flags)
{
	// System message 3 goes out as 7 and game message 3 as 6; msg_unpack_start turns 7 back into 3
	// with *system set to 1.
	msg_pack_start_id((int)((unsigned)msg << 1) | 1, flags);
}

void msg_pack_start(int msg, int flags)
{
	msg_pack_start_id((int)((unsigned)msg << 1), flags);
}

void msg_pack_int(int i)
{
	packer_add_int(&msg_packer, i);
}

void msg_pack_string(const char *p, int limit)
{
	packer_add_string(&msg_packer, p, limit);
}

void msg_pack_raw(const void *data, int size)
{
	packer_add_raw(&msg_packer, data, size);
}

void msg_pack_end()
{
	if(msg_packer.error)
	{
		packer_failed = 1;
		pack_info.data = nullptr;
		pack_info.size = 0;
		return;
	}
	pack_info.data = packer_data(&msg_packer);
	pack_info.size = packer_size(&msg_packer);
}

const MSG_INFO *msg_get_info()
{
	if(packer_failed)
		return nullptr;
	return &pack_info;
}

int msg_unpack_start(const void *data, int data_size, int *system)
{
	unpacker_reset(&msg_unpacker, data, data_size);
	// A failed read gives id 0, which looks like game message 0; only msg_unpack_error tells the
	// two apart.
	const int id = unpacker_get_int(&msg_unpacker);
	*system = id & 1;
	return id >> 1;
}

int msg_unpack_int()
{
	return unpacker_get_int(&msg_unpacker);
}

const char *msg_unpack_string()
{
	return unpacker_get_string(&msg_unpacker);
}

const unsigned char *msg_unpack_raw(int size)
{
	return unpacker_get_raw(&msg_unpacker, size);
}

int msg_unpack_error()
{
	return msg_unpacker.error;
}

UNPACKER *msg_unpack_reader()
{
	return &msg_unpacker;
}
