/*
 * Converts between packets in memory and datagrams on the wire, and between a packet's payload and
 * the chunks in it. Sending goes through build_datagram, which packs the header and compresses the
 * payload when that pays; unpack_packet reverses this, and recvinfo_fetch_chunk then hands out the
 * chunks one call at a time while checking sequence numbers. Both directions can be mirrored to
 * dump files, with secret chunks blanked first. The Huffman codec, the dump files and the secret
 * filter are shared by the whole process.
 */
#include "network.h"

#include "huffman.h"

#include <engine/config.h>
#include <engine/engine.h>
#include <engine/packer.h>

static HUFFMAN_STATE huffmanstate;
static bool huffman_built = false;
static FILE_HANDLE datalog_sent = nullptr;
static FILE_HANDLE datalog_recv = nullptr;
static NET_SECRET_FILTER secret_filter = nullptr;

void netcommon_init()
{
	huffman_init(&huffmanstate, freq_table);
	huffman_built = true;
}

/* The codec is built on first use as well: an empty tree codes every stream
   as one zero byte that reads back as nothing, which silently emptied the
   chunks of a demo recorded where no engine start-up ran. */
static const HUFFMAN_STATE *codec()
{
	if(!huffman_built)
		netcommon_init();
	return &huffmanstate;
}

int netcommon_compress(const void *data, int data_size, void *output, int output_size)
{
	return huffman_compress(codec(), data, data_size, output, output_size);
}

int netcommon_decompress(const void *data, int data_size, void *output, int output_size)
{
	return huffman_decompress(codec(), data, data_size, output, output_size);
}

/* ---- debug dumps ---- */

static FILE_HANDLE open_dump(const char *name, const char *what)
{
	if(!name)
		return nullptr;
	FILE_HANDLE file = engine_openfile(name, FILE_WRITE);
	if(file)
		dbg_msg("network", "logging %s packages to '%s'", what, name);
	else
		dbg_msg("network", "failed to open for logging '%s'", name);
	return file;
}

// Closes both running dumps before opening the new ones, so passing two null names turns logging
// off.
void netcommon_openlog(const char *sent_name, const char *recv_name)
{
	if(datalog_sent)
		io_close(datalog_sent);
	if(datalog_recv)
		io_close(datalog_recv);
	datalog_sent = open_dump(sent_name, "sent");
	datalog_recv = open_dump(recv_name, "recv");
}

void netcommon_set_secret_filter(NET_SECRET_FILTER filter) { secret_filter = filter; }

static void dump_record(FILE_HANDLE file, int kind, const void *data, int size)
{
	// Each record starts with its kind and size as two native ints, which let a reader step from
	// record to record. It is flushed at once.
	int head[2] = {kind, size};
	io_write(file, head, sizeof(head));
	io_write(file, data, (unsigned)size);
	io_flush(file);
}

static int chunk_is_secret(int flags, const unsigned char *data, int size)
{
	// An installed filter decides alone. Without one, each vital chunk counts as secret.
	if(secret_filter)
		return secret_filter(flags, data, size);
	return (flags & NET_CHUNKFLAG_VITAL) != 0;
}

// Copies a packet's payload for the dumps with every secret chunk's data
// zeroed; bytes that do not parse as chunks are zeroed too. Returns 1 when
// anything was blanked.
static int redact_payload(const NET_PACKET *packet, unsigned char *out)
{
	mem_copy(out, packet->chunk_data, (unsigned)packet->data_size);
	// Control messages and connless data are not made of chunks, so there is nothing to walk.
	if(packet->flags & (NET_PACKETFLAG_CONTROL | NET_PACKETFLAG_CONNLESS))
		return 0;

	int changed = 0;
	int offset = 0;
	for(int i = 0; i < packet->num_chunks && offset < packet->data_size; i++)
	{
		NET_CHUNKHEADER header;
		int data_offset = chunk_parse(packet->chunk_data, packet->data_size, offset, &header);
		if(data_offset < 0)
			break;
		if(header.size && chunk_is_secret(header.flags, &packet->chunk_data[data_offset], header.size))
		{
			mem_zero(&out[data_offset], (unsigned)header.size);
			changed = 1;
		}
		offset = data_offset + header.size;
	}
	// Whatever the walk did not reach is blanked: a chunk that failed to parse, or bytes after the
	// last announced chunk. With 50 bytes of payload and chunks ending at 40, the last 10 are
	// zeroed.
	if(offset < packet->data_size)
	{
		mem_zero(&out[offset], (unsigned)(packet->data_size - offset));
		changed = 1;
	}
	return changed;
}

// Header and payload as they go on the wire; the payload is compressed when
// that saves at least one byte. Returns the datagram size.
static int build_datagram(int flags, int ack, int num_chunks, const unsigned char *payload, int size, unsigned char *out)
{
	// Stays -1 for an empty payload, which then takes the uncompressed path, as does a failed
	// compression.
	int compressed = -1;
	if(size > 0)
		compressed = huffman_compress(codec(), payload, size, &out[NET_PACKETHEADERSIZE], NET_MAX_PACKETSIZE - 4);
	if(compressed > 0 && compressed < size)
	{
		flags |= NET_PACKETFLAG_COMPRESSION;
		size = compressed;
	}
	else
	{
		// The caller's flags may still carry the compression bit from an earlier build. It has to
		// go, since the receiver relies on it to decide whether to decompress.
		flags &= ~NET_PACKETFLAG_COMPRESSION;
		mem_copy(&out[NET_PACKETHEADERSIZE], payload, (unsigned)size);
	}
	// The first byte holds four flag bits and the top four bits of the 12-bit ack, the second the
	// rest. Flags 1 with ack 0x2A5 give 0x12 and 0xA5.
	out[0] = (unsigned char)(((flags << 4) & 0xf0) | ((ack >> 8) & 0xf));
	out[1] = (unsigned char)(ack & 0xff);
	out[2] = (unsigned char)num_chunks;
	return size + NET_PACKETHEADERSIZE;
}

// Writes the datagram record, then the payload record. When something was blanked, the datagram is
// built anew from the blanked payload, because the received bytes would still contain the secret
// in compressed form.
static void dump_redacted(FILE_HANDLE file, const NET_PACKET *packet, const unsigned char *datagram, int datagram_size)
{
	unsigned char payload[NET_MAX_PAYLOAD];
	if(redact_payload(packet, payload))
	{
		unsigned char blanked[NET_MAX_PACKETSIZE];
		int size = build_datagram(packet->flags, packet->ack, packet->num_chunks, payload, packet->data_size, blanked);
		dump_record(file, NET_DUMP_DATAGRAM, blanked, size);
	}
	else
		dump_record(file, NET_DUMP_DATAGRAM, datagram, datagram_size);
	dump_record(file, NET_DUMP_PAYLOAD, payload, packet->data_size);
}

/* ---- packets ---- */

void send_packet_connless(NETSOCKET socket, const NET_ADDRESS *addr, const void *data, int data_size)
{
	if(data_size < 0 || data_size > NET_MAX_CONNLESS_SIZE)
	{
		dbg_msg("network", "connless packet too big. %d. dropping packet", data_size);
		return;
	}
	unsigned char buffer[NET_MAX_PACKETSIZE];
	// Bytes of 0xff set all the flag bits, and unpack_packet tests the connless bit before it
	// looks at the others.
	for(int i = 0; i < NET_PACKETHEADERSIZE_CONNLESS; i++)
		buffer[i] = 0xff;
	mem_copy(&buffer[NET_PACKETHEADERSIZE_CONNLESS], data, (unsigned)data_size);
	net_udp_send(socket, addr, buffer, NET_PACKETHEADERSIZE_CONNLESS + data_size);
}

void send_packet(NETSOCKET socket, const NET_ADDRESS *addr, NET_PACKET *packet)
{
	dbg_assert(packet->data_size >= 0 && packet->data_size <= NET_MAX_PAYLOAD, "packet payload out of range");
	unsigned char buffer[NET_MAX_PACKETSIZE];
	int size = build_datagram(packet->flags, packet->ack, packet->num_chunks, packet->chunk_data, packet->data_size, buffer);
	// Stores the flags as sent, so the caller's packet shows whether the payload was compressed.
	packet->flags = buffer[0] >> 4;
	net_udp_send(socket, addr, buffer, size);

	if(datalog_sent)
	{
		// the payload record comes first, as the payload existed first
		unsigned char payload[NET_MAX_PAYLOAD];
		int blanked = redact_payload(packet, payload);
		dump_record(datalog_sent, NET_DUMP_PAYLOAD, payload, packet->data_size);
		// The datagram has already been handed to the socket, so its buffer can be reused for the
		// blanked copy.
		if(blanked)
			size = build_datagram(packet->flags, packet->ack, packet->num_chunks, payload, packet->data_size, buffer);
		dump_record(datalog_sent, NET_DUMP_DATAGRAM, buffer, size);
	}
}

void send_controlmsg(NETSOCKET socket, const NET_ADDRESS *addr, int ack, int controlmsg, const void *extra, int extra_size)
{
	NET_PACKET packet;
	packet.flags = NET_PACKETFLAG_CONTROL;
	packet.ack = ack;
	packet.num_chunks = 0;
	dbg_assert(extra_size >= 0 && extra_size <= NET_MAX_PAYLOAD - 1, "control message too big");
	packet.data_size = 1 + extra_size;
	// The message code is the first payload byte and extra follows it, which is why extra is
	// limited to one byte less than a payload. extra is not read when its size is 0.
	packet.chunk_data[0] = (unsigned char)controlmsg;
	if(extra_size > 0)
		mem_copy(&packet.chunk_data[1], extra, (unsigned)extra_size);
	send_packet(socket, addr, &packet);
}

// Returns 0 with packet filled, or -1 with the reason in error_out, which may be null. After a
// failure the fields of packet are partly overwritten and must not be used.
int unpack_packet(const unsigned char *buffer, int size, NET_PACKET *packet, const char **error_out)
{
	// The lower limit guards the three header reads below, the upper one the fixed-size buffers
	// used for dumps. A datagram refused here is not dumped.
	if(size < NET_PACKETHEADERSIZE || size > NET_MAX_PACKETSIZE)
	{
		dbg_msg("", "packet too small, %d", size);
		if(error_out)
			*error_out = size < NET_PACKETHEADERSIZE ? "packet too small" : "packet too big";
		return -1;
	}

	packet->flags = buffer[0] >> 4;
	// Puts the 12-bit ack back together: 0x12 and 0xA5 give flags 1 and ack 0x2A5.
	packet->ack = ((buffer[0] & 0xf) << 8) | buffer[1];
	packet->num_chunks = buffer[2];
	packet->data_size = size - NET_PACKETHEADERSIZE;

	const char *error = nullptr;
	if(packet->flags & NET_PACKETFLAG_CONNLESS)
	{
		// The other flag bits are only part of the 0xff filling. Dropping them keeps the packet
		// from being taken for a control packet further down.
		packet->flags = NET_PACKETFLAG_CONNLESS;
		packet->ack = 0;
		packet->num_chunks = 0;
		packet->data_size = size - NET_PACKETHEADERSIZE_CONNLESS;
		if(packet->data_size < 0)
			error = "connless packet too small";
		else if(packet->data_size > NET_MAX_PAYLOAD)
			error = "connless packet too big";
		else
			mem_copy(packet->chunk_data, &buffer[NET_PACKETHEADERSIZE_CONNLESS], (unsigned)packet->data_size);
	}
	else if(packet->flags & NET_PACKETFLAG_COMPRESSION)
	{
		// data_size changes here from the compressed length to the decoded one, limited by the
		// size of chunk_data; a negative value reports a failed decode.
		packet->data_size = huffman_decompress(codec(), &buffer[NET_PACKETHEADERSIZE], packet->data_size,
			packet->chunk_data, sizeof(packet->chunk_data));
		if(packet->data_size < 0)
			error = "error during packet decoding";
	}
	else if(packet->data_size > NET_MAX_PAYLOAD)
		error = "packet payload too big";
	else
		mem_copy(packet->chunk_data, &buffer[NET_PACKETHEADERSIZE], (unsigned)packet->data_size);

	// Code that handles control packets reads the message from the first payload byte, so that
	// byte must exist.
	if(!error && (packet->flags & NET_PACKETFLAG_CONTROL) && packet->data_size < 1)
		error = "control packet without message";

	if(error)
	{
		if(error_out)
			*error_out = error;
		if(config.debug)
			dbg_msg("network", "%s", error);
		if(datalog_recv)
		{
			// what failed to parse cannot be vetted for secrets: header only
			unsigned char blanked[NET_MAX_PACKETSIZE] = {0};
			mem_copy(blanked, buffer, NET_PACKETHEADERSIZE);
			dump_record(datalog_recv, NET_DUMP_DATAGRAM, blanked, size);
		}
		return -1;
	}

	if(datalog_recv)
		dump_redacted(datalog_recv, packet, buffer, size);
	return 0;
}

/* ---- chunks ---- */

unsigned char *pack_chunk_header(unsigned char *data, int flags, int size, int sequence)
{
	// The size is split into its upper six bits beside the two flag bits and its lower four in the
	// next byte. A size of 300, 0x12C, puts 0x12 in the first byte and 0xC in the second.
	data[0] = (unsigned char)(((flags & 3) << 6) | ((size >> 4) & 0x3f));
	data[1] = (unsigned char)(size & 0xf);
	if(flags & NET_CHUNKFLAG_VITAL)
	{
		// The upper half of this byte takes sequence bits 6 to 9 and the third byte takes bits 0
		// to 7, so bits 6 and 7 travel twice. For sequence 0x2A5 that is 0xA0 and 0xA5; unpacking
		// shifts the first to 0x280 and ORs them back to 0x2A5.
		data[1] |= (unsigned char)((sequence >> 2) & 0xf0);
		data[2] = (unsigned char)(sequence & 0xff);
		return data + 3;
	}
	return data + 2;
}

// Reads two or three bytes without knowing the length of the buffer; chunk_parse makes sure they
// exist before it calls this. The sequence is -1 for a chunk that is not vital.
const unsigned char *unpack_chunk_header(const unsigned char *data, NET_CHUNKHEADER *header)
{
	header->flags = (data[0] >> 6) & 3;
	header->size = ((data[0] & 0x3f) << 4) | (data[1] & 0xf);
	header->sequence = -1;
	if(header->flags & NET_CHUNKFLAG_VITAL)
	{
		header->sequence = ((data[1] & 0xf0) << 2) | data[2];
		return data + 3;
	}
	return data + 2;
}

// Returns the offset of the chunk's data, or -1 when header or data would run past the payload.
// With 10 bytes from offset 0, a non-vital chunk of 8 bytes returns 2 and one of 9 returns -1.
int chunk_parse(const unsigned char *payload, int size, int offset, NET_CHUNKHEADER *header)
{
	if(offset < 0 || size - offset < 2)
		return -1;
	// The flag bits in the first byte decide the header's length, so it must be known before the
	// third byte may be read.
	int header_size = (payload[offset] >> 6) & NET_CHUNKFLAG_VITAL ? 3 : 2;
	if(size - offset < header_size)
		return -1;
	unpack_chunk_header(&payload[offset], header);
	int data_offset = offset + header_size;
	if(header->size > size - data_offset)
		return -1;
	return data_offset;
}

int seq_in_backroom(int sequence, int ack)
{
	// Masking the difference keeps the distance right across the wrap: an ack of 2 and a sequence
	// equal to the mask are 3 apart. A sequence equal to ack gives 0 and counts as already seen.
	return ((ack - sequence) & NET_SEQUENCE_MASK) <= NET_BACKROOM;
}

// Sets the reading position to the first chunk of the packet in info->data, which is not touched
// here. conn may be null, and sequence numbers are then not checked.
void recvinfo_start(NET_RECVINFO *info, const NET_ADDRESS *addr, NET_CONNECTION *conn, int client_id)
{
	info->addr = *addr;
	info->conn = conn;
	info->client_id = client_id;
	info->current_chunk = 0;
	info->current_offset = 0;
	info->valid = 1;
}

void recvinfo_clear(NET_RECVINFO *info) { info->valid = 0; }

int recvinfo_fetch_chunk(NET_RECVINFO *info, NET_CHUNK *chunk)
{
	while(1)
	{
		// a control packet's payload is its message, never chunks; and what
		// is left of a packet dies with a connection dropped meanwhile
		if(!info->valid || (info->data.flags & NET_PACKETFLAG_CONTROL) || info->current_chunk >= info->data.num_chunks ||
			(info->conn && info->conn->state == NET_CONNSTATE_OFFLINE))
		{
			recvinfo_clear(info);
			return 0;
		}

		NET_CHUNKHEADER header;
		int data_offset = chunk_parse(info->data.chunk_data, info->data.data_size, info->current_offset, &header);
		if(data_offset < 0)
		{
			recvinfo_clear(info);
			return 0;
		}
		// The position moves on before the sequence check, so the continue below goes to the next
		// chunk and not to the same one again.
		info->current_chunk++;
		info->current_offset = data_offset + header.size;

		if(info->conn && (header.flags & NET_CHUNKFLAG_VITAL))
		{
			int expected = (info->conn->ack + 1) & NET_SEQUENCE_MASK;
			if(header.sequence != expected)
			{
				// Only the next number in order is delivered. With ack 10, chunk 11 passes and a
				// repeated 10 is dropped silently; a number outside the backroom means that
				// something was missed, so a resend is requested and the chunk dropped.
				if(!seq_in_backroom(header.sequence, info->conn->ack))
				{
					if(config.debug)
						dbg_msg("conn", "asking for resend %d %d", header.sequence, expected);
					conn_want_resend(info->conn);
				}
				continue;
			}
			info->conn->ack = (unsigned short)header.sequence;
		}

		chunk->client_id = info->client_id;
		chunk->address = info->addr;
		chunk->flags = 0;
		chunk->data_size = header.size;
		// Points into info's packet without copying, so the chunk is good only until that packet
		// is overwritten.
		chunk->data = &info->data.chunk_data[data_offset];
		return 1;
	}
}

// Ignores the port, so two peers behind one address compare equal.
int netaddr_equal_ip(const NET_ADDRESS *a, const NET_ADDRESS *b)
{
	return a->type == b->type && mem_comp(a->ip, b->ip, sizeof(a->ip)) == 0;
}

int netaddr_equal(const NET_ADDRESS *a, const NET_ADDRESS *b)
{
	return net_addr_comp(a, b) == 0;
}

int netchunk_check_size(const NET_CHUNK *chunk, const char *sys, const char *what)
{
	// Connless data travels without a chunk header and has its own limit.
	int limit = chunk->flags & NETSENDFLAG_CONNLESS ? NET_MAX_CONNLESS_SIZE : NET_MAX_CHUNKSIZE;
	if(chunk->data_size >= 0 && chunk->data_size <= limit)
		return 1;
	dbg_msg(sys, "%s payload too big. %d. dropping %s", what, chunk->data_size, what);
	return 0;
}

void netchunk_from_msg(NET_CHUNK *chunk, int client_id, const MSG_INFO *info)
{
	mem_zero(chunk, sizeof(*chunk));
	chunk->client_id = client_id;
	// The chunk borrows the message's buffer, which must stay unchanged while the chunk is in use.
	// Its address stays zeroed, as client_id names the receiver.
	chunk->data = info->data;
	chunk->data_size = info->size;
	if(info->flags & MSGFLAG_VITAL)
		chunk->flags |= NETSENDFLAG_VITAL;
	if(info->flags & MSGFLAG_FLUSH)
		chunk->flags |= NETSENDFLAG_FLUSH;
}

void netchunk_connless(NET_CHUNK *chunk, const NET_ADDRESS *addr, const NET_PACKET *packet)
{
	*chunk = netchunk_make_connless(addr, packet->chunk_data, packet->data_size);
}

// Client id -1 marks a chunk that belongs to no connection, so the address alone identifies the
// peer. The data is borrowed and has to outlive the chunk.
NET_CHUNK netchunk_make_connless(const NET_ADDRESS *addr, const void *data, int size)
{
	NET_CHUNK chunk;
	mem_zero(&chunk, sizeof(chunk));
	chunk.client_id = -1;
	chunk.flags = NETSENDFLAG_CONNLESS;
	chunk.address = *addr;
	chunk.data_size = size;
	chunk.data = data;
	return chunk;
}
