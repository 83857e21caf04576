/* One reliable connection over a UDP socket.
 *
 * States: offline -> connect (we sent connect) -> online on connect-accept;
 * offline -> pending (we got connect, answered connect-accept) -> online on
 * the first data packet. A close or a time-out puts it in error until its
 * owner disconnects it.
 *
 * Every vital chunk stays in the resend ring until a packet's cumulative ack
 * covers it. A peer that misses one sets the resend flag; we then send the
 * whole ring again; on our own we resend each entry not sent for a second.
 */
#include "network.h"

#include <engine/config.h>

static const char *const TEXT_OUT_OF_BUFFER = "too weak connection (out of buffer)";

// chunk_data may keep old bytes, since data_size 0 makes them unused. Clearing the flags also ends
// a resend request once it has been sent.
static void conn_clear_construct(NET_CONNECTION *conn)
{
	conn->construct.flags = 0;
	conn->construct.ack = 0;
	conn->construct.num_chunks = 0;
	conn->construct.data_size = 0;
}

// Leaves socket and error_string alone: the connection can be used again, and its owner can still
// read why the last one ended. Unacknowledged chunks are lost with the ring.
void conn_reset(NET_CONNECTION *conn)
{
	conn->sequence = 0;
	conn->ack = 0;
	conn->state = NET_CONNSTATE_OFFLINE;
	conn->remote_closed = 0;
	conn->last_recv_time = 0;
	conn->last_send_time = 0;
	conn->last_resend_time = 0;
	mem_zero(&conn->peeraddr, sizeof(conn->peeraddr));
	conn->buffer = ringbuf_init(conn->buffer_memory, sizeof(conn->buffer_memory), 0);
	conn_clear_construct(conn);
}

void conn_init(NET_CONNECTION *conn, NETSOCKET socket)
{
	conn_reset(conn);
	conn->socket = socket;
	conn->error_string[0] = 0;
}

const char *conn_error(const NET_CONNECTION *conn) { return conn->error_string; }

// Goes out at once, past the packet under construction. It carries the current ack, so even a
// keep-alive acknowledges chunks, and it counts as a send for the timers in conn_update.
void conn_send_control(NET_CONNECTION *conn, int controlmsg, const void *extra, int extra_size)
{
	conn->last_send_time = time_get();
	send_controlmsg(conn->socket, &conn->peeraddr, conn->ack, controlmsg, extra, extra_size);
}

// Refuses in the error state too; conn_disconnect has to bring the connection back to offline
// first.
int conn_connect(NET_CONNECTION *conn, const NET_ADDRESS *addr)
{
	if(conn->state != NET_CONNSTATE_OFFLINE)
		return -1;
	conn_reset(conn);
	conn->peeraddr = *addr;
	conn->error_string[0] = 0;
	conn->state = NET_CONNSTATE_CONNECT;
	conn_send_control(conn, NET_CTRLMSG_CONNECT, nullptr, 0);
	return 0;
}

// After a close by the peer nothing is sent back, and the peer's reason stays in error_string.
// Otherwise the given reason replaces the error text, an empty one when reason is null.
void conn_disconnect(NET_CONNECTION *conn, const char *reason)
{
	if(conn->state == NET_CONNSTATE_OFFLINE)
		return;

	if(!conn->remote_closed)
	{
		// the reason may be our own error text, and bounds the close message
		char text[sizeof(conn->error_string)];
		str_copy(text, reason ? reason : "", sizeof(text));
		if(reason)
			conn_send_control(conn, NET_CTRLMSG_CLOSE, text, str_length(text) + 1);
		else
			conn_send_control(conn, NET_CTRLMSG_CLOSE, nullptr, 0);
		str_copy(conn->error_string, text, sizeof(conn->error_string));
	}
	conn_reset(conn);
}

// Returns the number of chunks sent. A pending resend request goes out even without chunks, and
// then the result is 0 although a packet was sent.
int conn_flush(NET_CONNECTION *conn)
{
	int num_chunks = conn->construct.num_chunks;
	if(!num_chunks && !conn->construct.flags)
		return 0;

	// Stamped only now, so that it covers whatever arrived while the chunks were being queued.
	conn->construct.ack = conn->ack;
	send_packet(conn->socket, &conn->peeraddr, &conn->construct);
	conn->last_send_time = time_get();
	conn_clear_construct(conn);
	return num_chunks;
}

// Writes the chunk into the packet under construction, flushing that first if the chunk might not
// fit: 1000 bytes of data fit behind at most 35 bytes already there (35 + 1000 + 5 = 1040). A new
// vital chunk is also copied to the ring, so the caller's data is free afterwards.
int conn_queue_chunk_ex(NET_CONNECTION *conn, int flags, int data_size, const void *data, int sequence)
{
	dbg_assert(data_size >= 0 && data_size <= NET_MAX_CHUNKSIZE, "chunk size out of range");

	NET_PACKET *packet = &conn->construct;
	// the chunk count travels in one byte
	if(packet->data_size + data_size + NET_MAX_CHUNKHEADERSIZE > NET_MAX_PAYLOAD || packet->num_chunks >= NET_MAX_CHUNKS)
		conn_flush(conn);

	unsigned char *dst = pack_chunk_header(&packet->chunk_data[packet->data_size], flags, data_size, sequence);
	mem_copy(dst, data, (unsigned)data_size);
	packet->num_chunks++;
	packet->data_size = (int)(dst + data_size - packet->chunk_data);

	// A resent chunk is in the ring already; adding it again would duplicate it and grow the ring
	// while conn_resend walks it.
	if((flags & NET_CHUNKFLAG_VITAL) && !(flags & NET_CHUNKFLAG_RESEND))
	{
		// Entry and data share one allocation, so popping the entry frees both. Without room the
		// connection is closed, which also discards the chunk just written to the packet.
		NET_RESENDENTRY *entry = (NET_RESENDENTRY *)ringbuf_allocate(conn->buffer, (int)sizeof(NET_RESENDENTRY) + data_size);
		if(!entry)
		{
			conn_disconnect(conn, TEXT_OUT_OF_BUFFER);
			return -1;
		}
		entry->flags = flags;
		entry->data_size = data_size;
		entry->data = (unsigned char *)(entry + 1);
		entry->sequence = sequence;
		// first_send_time never changes again and drives the 10 second limit; last_send_time is
		// renewed by each resend.
		entry->first_send_time = entry->last_send_time = time_get();
		mem_copy(entry->data, data, (unsigned)data_size);
	}
	return 0;
}

// Only vital chunks advance the number: the first after a reset gets 1, and 1023 is followed by 0.
// Other chunks pass the current number along without using one up.
int conn_queue_chunk(NET_CONNECTION *conn, int flags, int data_size, const void *data)
{
	if(flags & NET_CHUNKFLAG_VITAL)
		conn->sequence = (unsigned short)((conn->sequence + 1) & NET_SEQUENCE_MASK);
	return conn_queue_chunk_ex(conn, flags, data_size, data, conn->sequence);
}

int conn_queue_netchunk(NET_CONNECTION *conn, const NET_CHUNK *chunk)
{
	int flags = chunk->flags & NETSENDFLAG_VITAL ? NET_CHUNKFLAG_VITAL : 0;
	if(conn_queue_chunk(conn, flags, chunk->data_size, chunk->data) != 0)
		return -1;
	if(chunk->flags & NETSENDFLAG_FLUSH)
		conn_flush(conn);
	return 0;
}

// Sizes come from the ring's own header just before each item, so this measures ring space rather
// than payload bytes.
int conn_backlog(NET_CONNECTION *conn)
{
	int bytes = 0;
	for(void *item = ringbuf_first(conn->buffer); item; item = ringbuf_next(conn->buffer, item))
		bytes += ((RINGBUFFER_ITEM *)item - 1)->size;
	return bytes;
}

void conn_want_resend(NET_CONNECTION *conn) { conn->construct.flags |= NET_PACKETFLAG_RESEND; }

// Keeps the original sequence number, by which the receiver tells a missing chunk from a
// duplicate. The chunk is only queued; it leaves when the packet fills up or is flushed.
void conn_resend_chunk(NET_CONNECTION *conn, NET_RESENDENTRY *entry)
{
	conn_queue_chunk_ex(conn, entry->flags | NET_CHUNKFLAG_RESEND, entry->data_size, entry->data, entry->sequence);
	entry->last_send_time = time_get();
}

// Runs from the oldest entry to the newest, because the receiver accepts nothing but the next
// number in order.
void conn_resend(NET_CONNECTION *conn)
{
	int count = 0, first = 0, last = 0;
	for(void *item = ringbuf_first(conn->buffer); item; item = ringbuf_next(conn->buffer, item))
	{
		NET_RESENDENTRY *entry = (NET_RESENDENTRY *)item;
		if(!count)
			first = entry->sequence;
		last = entry->sequence;
		conn_resend_chunk(conn, entry);
		count++;
	}
	if(config.debug)
		dbg_msg("conn", "resent %d packets (%d to %d)", count, first, last);
}

// Entries lie in sequence order, so the first one not covered ends the loop: with 5, 6 and 7 in
// the ring, ack 6 removes 5 and 6.
void conn_ack(NET_CONNECTION *conn, int ack)
{
	while(1)
	{
		NET_RESENDENTRY *entry = (NET_RESENDENTRY *)ringbuf_first(conn->buffer);
		if(!entry || !seq_in_backroom(entry->sequence, ack))
			break;
		ringbuf_popfirst(conn->buffer);
	}
}

static void conn_feed_close(NET_CONNECTION *conn, const NET_PACKET *packet)
{
	char reason[128] = {0};
	// Payload byte 0 is the control message, the rest is text. A bare close gives length 0 and
	// gets the default reason; longer text is cut to 127 bytes, leaving room for the NUL.
	int length = packet->data_size - 1;
	if(length > (int)sizeof(reason) - 1)
		length = (int)sizeof(reason) - 1;
	if(length > 0)
	{
		mem_copy(reason, &packet->chunk_data[1], (unsigned)length);
		reason[length] = 0;
		str_sanitize_strong(reason);
	}
	if(!reason[0])
		str_copy(reason, "no reason given", sizeof(reason));

	// Error rather than offline, so that the owner notices the close and calls conn_disconnect;
	// remote_closed keeps that call from answering it.
	conn->state = NET_CONNSTATE_ERROR;
	conn->remote_closed = 1;
	str_copy(conn->error_string, reason, sizeof(conn->error_string));
	if(config.debug)
		dbg_msg("conn", "closed reason='%s'", reason);
}

// The addr is used only to accept a connect on an offline connection; otherwise the caller must
// have matched the packet to its peer. Control packets also return 1, though they hold no chunks.
int conn_feed(NET_CONNECTION *conn, const NET_PACKET *packet, const NET_ADDRESS *addr)
{
	int64_t now = time_get();
	conn->last_recv_time = now;

	// apply the ack before resending, and resend everything at most every
	// 100 ms: a stream of spoofed three-byte requests must not make us an
	// amplifier
	if(conn->state == NET_CONNSTATE_ONLINE)
		conn_ack(conn, packet->ack);
	if((packet->flags & NET_PACKETFLAG_RESEND) && now - conn->last_resend_time >= time_freq() / 10)
	{
		conn->last_resend_time = now;
		conn_resend(conn);
	}

	if(packet->flags & NET_PACKETFLAG_CONTROL)
	{
		int ctrlmsg = packet->chunk_data[0];
		if(ctrlmsg == NET_CTRLMSG_CLOSE)
		{
			conn_feed_close(conn, packet);
			return 0;
		}
		if(conn->state == NET_CONNSTATE_OFFLINE && ctrlmsg == NET_CTRLMSG_CONNECT)
		{
			// The reset clears the address and both times, so they are set after it; with
			// last_recv_time left at 0, conn_update could time out the new connection at once. A
			// repeated connect is not answered here, as conn_update repeats the connect-accept.
			conn_reset(conn);
			conn->state = NET_CONNSTATE_PENDING;
			conn->peeraddr = *addr;
			conn->last_send_time = now;
			conn->last_recv_time = now;
			conn_send_control(conn, NET_CTRLMSG_CONNECTACCEPT, nullptr, 0);
			if(config.debug)
				dbg_msg("connection", "got connection, sending connect+accept");
		}
		else if(conn->state == NET_CONNSTATE_CONNECT && ctrlmsg == NET_CTRLMSG_CONNECTACCEPT)
		{
			conn_send_control(conn, NET_CTRLMSG_ACCEPT, nullptr, 0);
			conn->state = NET_CONNSTATE_ONLINE;
			if(config.debug)
				dbg_msg("connection", "got connect+accept, sending accept. connection online");
		}
	}
	else if(conn->state == NET_CONNSTATE_PENDING)
	{
		// The accept message is a control packet and doesn't lead here: a pending connection waits
		// for the first packet without the control flag.
		conn->state = NET_CONNSTATE_ONLINE;
		if(config.debug)
			dbg_msg("connection", "connecting online");
	}

	// Needed for a connection that this very packet put online, since the earlier call was skipped
	// for it.
	if(conn->state == NET_CONNSTATE_ONLINE)
		conn_ack(conn, packet->ack);
	return 1;
}

void conn_update(NET_CONNECTION *conn)
{
	if(conn->state == NET_CONNSTATE_OFFLINE || conn->state == NET_CONNSTATE_ERROR)
		return;

	int64_t now = time_get();
	int64_t freq = time_freq();

	// A connecting side is left out: its last_recv_time is still 0 from the reset.
	if((conn->state == NET_CONNSTATE_PENDING || conn->state == NET_CONNSTATE_ONLINE) && now - conn->last_recv_time > freq * 10)
	{
		conn->state = NET_CONNSTATE_ERROR;
		str_copy(conn->error_string, "timeout", sizeof(conn->error_string));
		return;
	}

	// The first entry was queued first, so if it is within the 10 second limit, the others are
	// too.
	NET_RESENDENTRY *oldest = (NET_RESENDENTRY *)ringbuf_first(conn->buffer);
	if(oldest)
	{
		if(now - oldest->first_send_time > freq * 10)
		{
			conn->state = NET_CONNSTATE_ERROR;
			str_copy(conn->error_string, "too weak connection (not acked for 10 seconds)", sizeof(conn->error_string));
			return;
		}
		// not only the oldest: after a lost packet with nothing vital behind
		// it, one chunk a second would run into the 10 s limit above
		for(void *item = oldest; item; item = ringbuf_next(conn->buffer, item))
		{
			NET_RESENDENTRY *entry = (NET_RESENDENTRY *)item;
			if(now - entry->last_send_time > freq)
				conn_resend_chunk(conn, entry);
		}
	}

	// After half a second without a send, a partly filled packet goes out, which renews
	// last_send_time and so puts off the keep-alive. With nothing to flush, the time keeps running
	// and the keep-alive follows after one second.
	if(conn->state == NET_CONNSTATE_ONLINE)
	{
		if(now - conn->last_send_time > freq / 2)
		{
			int flushed = conn_flush(conn);
			if(flushed && config.debug)
				dbg_msg("connection", "flushed connection due to timeout. %d chunks.", flushed);
		}
		if(now - conn->last_send_time > freq)
			conn_send_control(conn, NET_CTRLMSG_KEEPALIVE, nullptr, 0);
	}
	else if(now - conn->last_send_time > freq / 2)
	{
		// nobody gives up while connecting but the owner
		conn_send_control(conn, conn->state == NET_CONNSTATE_CONNECT ? NET_CTRLMSG_CONNECT : NET_CTRLMSG_CONNECTACCEPT, nullptr, 0);
	}
}
