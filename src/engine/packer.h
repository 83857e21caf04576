/* Message packing.
 *
 * A message is a run of variable-length ints (engine/compression.h),
 * NUL-terminated strings and raw bytes. Its first int is the id:
 *
 *   id = message number * 2 + 1   system (engine) message
 *   id = message number * 2       game message
 *
 * A PACKER writes into its own 2048-byte buffer; an UNPACKER reads the
 * caller's bytes. Both carry an error flag: once set, further adds do
 * nothing and further reads give 0, "" or null, so a handler reads all its
 * fields and checks the flag once at the end.
 *
 * The msg_ functions wrap one module-level packer for the single outgoing
 * message being built and one unpacker for the single incoming message.
 */
#ifndef ENGINE_PACKER_H
#define ENGINE_PACKER_H

enum
{
	PACKER_BUFFER_SIZE = 1024 * 2,

	/* Message send flags. The senders turn VITAL and FLUSH into chunk flags. */
	MSGFLAG_VITAL = 1,
	MSGFLAG_FLUSH = 2,
	MSGFLAG_NORECORD = 4, /* left out of the server's demo recording */
	MSGFLAG_RECORD = 8, /* recorded into the client's demo recording */
	MSGFLAG_NOSEND = 16, /* demo recording only */
};

struct PACKER
{
	unsigned char buffer[PACKER_BUFFER_SIZE];
	int size;
	int error;
};

struct UNPACKER
{
	unsigned char *current;
	unsigned char *start;
	unsigned char *end;
	int error;
};

void packer_reset(PACKER *p);
void packer_add_int(PACKER *p, int i);
/* At most limit characters when limit > 0, then a NUL. */
void packer_add_string(PACKER *p, const char *str, int limit);
void packer_add_raw(PACKER *p, const void *data, int size);
int packer_size(const PACKER *p);
const unsigned char *packer_data(const PACKER *p);

/* Strings are sanitised and returned in place, so the bytes must be writable
   for as long as the strings are used (a received chunk lives in the
   endpoint's receive buffer). */
void unpacker_reset(UNPACKER *p, const void *data, int size);
int unpacker_get_int(UNPACKER *p);
const char *unpacker_get_string(UNPACKER *p);
const unsigned char *unpacker_get_raw(UNPACKER *p, int size);

/* The finished outgoing message. */
struct MSG_INFO
{
	int msg; /* id as sent */
	int flags;
	const unsigned char *data;
	int size;
};

void msg_pack_start_system(int msg, int flags);
void msg_pack_start(int msg, int flags);
void msg_pack_int(int i);
void msg_pack_string(const char *p, int limit);
void msg_pack_raw(const void *data, int size);
void msg_pack_end();
/* Null when the message overflowed: it must not be sent. */
const MSG_INFO *msg_get_info();

/* Starts reading a received chunk; returns the message number and sets
   *system from the id's lowest bit. */
int msg_unpack_start(const void *data, int data_size, int *system);
int msg_unpack_int();
const char *msg_unpack_string();
const unsigned char *msg_unpack_raw(int size);
int msg_unpack_error();
/* The incoming message's reader, for decoders that read from any UNPACKER
   (the protocol's unpacker): reading through it is reading the message. */
UNPACKER *msg_unpack_reader();

#endif
