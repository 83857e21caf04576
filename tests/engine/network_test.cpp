/*
 * Checks the layer below the endpoints: chunk headers, sequence arithmetic, datagram framing,
 * fetching chunks from a received packet, and the traffic dumps. Packets are put together by hand
 * and either unpacked directly or sent through a real socket to itself, so the expected bytes can
 * be written out in the tests. Sequence numbers and acks run from 0 to 1023 and wrap. The dump
 * test changes process-wide state, namely HOME, the open logs and the secret filter, and puts it
 * back before it compares the records.
 */
#include "network_harness.h"

#include <engine/engine.h>

namespace {

// The head is normally three bytes, holding flags with the top ack bits, the low ack byte and the
// chunk count. Connectionless datagrams start with six 0xff bytes instead.
std::vector<unsigned char> datagram(std::initializer_list<int> head, const std::vector<unsigned char> &payload = {})
{
	std::vector<unsigned char> out;
	for(int b : head)
		out.push_back((unsigned char)b);
	out.insert(out.end(), payload.begin(), payload.end());
	return out;
}

int unpack(const std::vector<unsigned char> &data, NET_PACKET *packet)
{
	return unpack_packet(data.data(), (int)data.size(), packet);
}

// A datagram as send_packet puts it on the wire.
std::vector<unsigned char> sent_datagram(NET_PACKET *packet)
{
	NET_ADDRESS addr;
	NETSOCKET sock = net_test_socket(&addr);
	// The socket sends to its own address, so what it receives is exactly what went on the wire.
	send_packet(sock, &addr, packet);
	unsigned char buffer[NET_MAX_PACKETSIZE + 1];
	int bytes = net_test_recv(sock, buffer, sizeof(buffer));
	net_udp_close(sock);
	EXPECT_GE(bytes, 0);
	// After a timeout the result is empty rather than a range with a negative length.
	return std::vector<unsigned char>(buffer, buffer + (bytes < 0 ? 0 : bytes));
}

// Appends at data_size, so the packet must start out zeroed. Nothing checks the room left in
// chunk_data; callers keep the total within a packet.
void add_chunk(NET_PACKET *packet, int flags, int sequence, const std::vector<unsigned char> &data)
{
	unsigned char *dst = pack_chunk_header(&packet->chunk_data[packet->data_size], flags, (int)data.size(), sequence);
	memcpy(dst, data.data(), data.size());
	// Computed from dst because the header takes 2 bytes, or 3 for a vital chunk: 200 vital bytes
	// in an empty packet give 203.
	packet->data_size = (int)(dst - packet->chunk_data) + (int)data.size();
	packet->num_chunks++;
}

NET_PACKET empty_packet()
{
	NET_PACKET packet;
	memset(&packet, 0, sizeof(packet));
	return packet;
}

} // namespace

TEST(NetChunkHeader, PackAndUnpack)
{
	struct CASE
	{
		int flags, size, sequence;
		std::vector<unsigned char> bytes;
	};
	// The first byte holds the flags and the upper six size bits, the second the lower four. Size
	// 300 is 18 * 16 + 12, giving 0x12 and 0xc; with the vital flag the first byte is 0x52. A
	// vital header puts the top sequence bits in the high half of the second byte and the low
	// eight in the third, so 512 gives 0x80 and 0x00.
	const CASE cases[] = {
		{0, 0, -1, {0x00, 0x00}},
		{0, 1023, -1, {0x3f, 0x0f}},
		{NET_CHUNKFLAG_VITAL, 5, 1, {0x40, 0x05, 0x01}},
		{NET_CHUNKFLAG_VITAL, 300, 1023, {0x52, 0xfc, 0xff}},
		{NET_CHUNKFLAG_VITAL | NET_CHUNKFLAG_RESEND, 17, 512, {0xc1, 0x81, 0x00}},
	};
	for(const CASE &c : cases)
	{
		unsigned char buffer[3] = {0};
		unsigned char *end = pack_chunk_header(buffer, c.flags, c.size, c.sequence);
		ASSERT_EQ(end - buffer, (long)c.bytes.size());
		EXPECT_EQ(std::vector<unsigned char>(buffer, end), c.bytes) << c.size;

		NET_CHUNKHEADER header;
		// Unpacking has to stop where packing did, or the chunk data would be read from the wrong
		// place. Without the vital flag the sequence reads back as -1.
		EXPECT_EQ(unpack_chunk_header(buffer, &header), end);
		EXPECT_EQ(header.flags, c.flags);
		EXPECT_EQ(header.size, c.size);
		EXPECT_EQ(header.sequence, c.sequence);
	}
}

TEST(NetChunkHeader, ParseChecksBounds)
{
	// A vital chunk with size 2 and sequence 7: three header bytes and two of data fill the array
	// exactly.
	const unsigned char vital[] = {0x40, 0x02, 0x07, 'a', 'b'};
	NET_CHUNKHEADER header;
	// Success returns the header's length, not that of the whole chunk.
	EXPECT_EQ(chunk_parse(vital, 5, 0, &header), 3);
	EXPECT_EQ(chunk_parse(vital, 4, 0, &header), -1); // data runs past the end
	EXPECT_EQ(chunk_parse(vital, 2, 0, &header), -1); // vital header cut off
	EXPECT_EQ(chunk_parse(vital, 1, 0, &header), -1);
	// Position 5 is the end, so there is no header left to read.
	EXPECT_EQ(chunk_parse(vital, 5, 5, &header), -1);
}

TEST(NetSequence, Backroom)
{
	for(int seq = 0; seq < NET_MAX_SEQUENCE; seq++)
	{
		// Half the number range counts as already seen. With ack 100, the numbers 101 to 611 are
		// new, while 612 is 100 - 512 wrapped by 1024 and therefore old.
		bool old = seq <= 100 || seq >= 612;
		EXPECT_EQ(seq_in_backroom(seq, 100), old ? 1 : 0) << seq;
	}
	// Across the wrap, 0 is the successor of 1023 and thus new, while 1023 is old once 0 has been
	// acknowledged.
	EXPECT_EQ(seq_in_backroom(0, 1023), 0);
	EXPECT_EQ(seq_in_backroom(1023, 0), 1);
}

TEST(NetPacket, SendFraming)
{
	net_test_setup();

	// a keep-alive compresses to three bytes and therefore goes raw
	NET_ADDRESS addr;
	NETSOCKET sock = net_test_socket(&addr);
	send_controlmsg(sock, &addr, 0x2ab, NET_CTRLMSG_KEEPALIVE, nullptr, 0);
	unsigned char buffer[NET_MAX_PACKETSIZE];
	ASSERT_EQ(net_test_recv(sock, buffer, sizeof(buffer)), 4);
	// The control flag 1 sits in the high half and the top two bits of the ack, 0x2, at the
	// bottom; the low ack byte 0xab follows.
	EXPECT_EQ(buffer[0], 0x12);
	EXPECT_EQ(buffer[1], 0xab);
	EXPECT_EQ(buffer[2], 0);
	EXPECT_EQ(buffer[3], NET_CTRLMSG_KEEPALIVE);

	send_packet_connless(sock, &addr, "ping", 4);
	// Six 0xff bytes and four of payload, with no ack or chunk count.
	ASSERT_EQ(net_test_recv(sock, buffer, sizeof(buffer)), 10);
	EXPECT_EQ(memcmp(buffer, "\xff\xff\xff\xff\xff\xffping", 10), 0);
	net_udp_close(sock);

	// a compressible payload goes compressed and unpacks to the same chunks
	NET_PACKET packet = empty_packet();
	// Needs more than eight bits, so the round trip also covers the ack bits stored beside the
	// flags.
	packet.ack = 1000;
	add_chunk(&packet, NET_CHUNKFLAG_VITAL, 7, std::vector<unsigned char>(200, 0));
	add_chunk(&packet, 0, -1, {1, 2, 3});
	std::vector<unsigned char> wire = sent_datagram(&packet);
	ASSERT_GE(wire.size(), 3u);
	// Compares the whole flag half, so no other flag may be set either.
	EXPECT_EQ(wire[0] >> 4, NET_PACKETFLAG_COMPRESSION);
	EXPECT_LT(wire.size(), 3u + packet.data_size);

	NET_PACKET back;
	ASSERT_EQ(unpack(wire, &back), 0);
	EXPECT_EQ(back.ack, 1000);
	EXPECT_EQ(back.num_chunks, 2);
	ASSERT_EQ(back.data_size, packet.data_size);
	EXPECT_EQ(memcmp(back.chunk_data, packet.chunk_data, packet.data_size), 0);

	// a payload that would grow goes raw
	NET_PACKET noise = empty_packet();
	std::vector<unsigned char> random_bytes(500);
	// A fixed seed gives the same bytes in every run, so the outcome cannot vary.
	std::mt19937 rng(3);
	for(auto &b : random_bytes)
		b = (unsigned char)rng();
	add_chunk(&noise, 0, -1, random_bytes);
	wire = sent_datagram(&noise);
	EXPECT_EQ(wire[0] >> 4, 0);
	EXPECT_EQ(wire.size(), 3u + noise.data_size);
}

TEST(NetPacket, UnpackRefusesBadDatagrams)
{
	net_test_setup();
	NET_PACKET packet;

	EXPECT_EQ(unpack(datagram({0, 0}), &packet), -1);
	EXPECT_TRUE(test_capture().logged_contains("[]: packet too small, 2"));
	// 3 + 1054 is 1057, one above the largest packet. The log uses the same words for too long as
	// for too short.
	EXPECT_EQ(unpack(datagram({0, 0, 0}, std::vector<unsigned char>(1054, 0)), &packet), -1);
	EXPECT_TRUE(test_capture().logged_contains("[]: packet too small, 1057"));

	// connectionless: six 0xff bytes, at most 1040 bytes behind them
	ASSERT_EQ(unpack(datagram({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), &packet), 0);
	EXPECT_EQ(packet.flags, NET_PACKETFLAG_CONNLESS);
	EXPECT_EQ(packet.data_size, 0);
	EXPECT_EQ(unpack(datagram({0x20, 0, 0, 0, 0}), &packet), -1);
	EXPECT_EQ(unpack(datagram({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, std::vector<unsigned char>(1041, 1)), &packet), -1);
	ASSERT_EQ(unpack(datagram({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, std::vector<unsigned char>(1040, 1)), &packet), 0);
	EXPECT_EQ(packet.data_size, 1040);

	// raw payloads of more than 1040 bytes, broken compression, and a
	// control packet without its message byte
	EXPECT_EQ(unpack(datagram({0, 0, 1}, std::vector<unsigned char>(1041, 0)), &packet), -1);
	EXPECT_EQ(unpack(datagram({0x80, 0, 1}, {0, 0, 0, 0}), &packet), -1);
	EXPECT_EQ(unpack(datagram({0x10, 0, 0}), &packet), -1);
	// The same header becomes valid once a message byte follows it.
	ASSERT_EQ(unpack(datagram({0x10, 0, 0}, {NET_CTRLMSG_CONNECT}), &packet), 0);
	EXPECT_EQ(packet.flags, NET_PACKETFLAG_CONTROL);
}

TEST(NetRecvInfo, VitalOrderAndDuplicates)
{
	net_test_setup();
	static NET_CONNECTION conn;
	// No socket is needed, since the test only fetches chunks and looks at the connection's
	// fields.
	conn_init(&conn, NETSOCKET_INVALID);
	conn.state = NET_CONNSTATE_ONLINE;
	// Makes 101 the next vital chunk to be accepted.
	conn.ack = 100;

	NET_RECVINFO info;
	memset(&info, 0, sizeof(info));
	info.data = empty_packet();
	add_chunk(&info.data, NET_CHUNKFLAG_VITAL, 612, {'d'}); // old duplicate
	add_chunk(&info.data, NET_CHUNKFLAG_VITAL, 102, {'l'}); // one was lost
	add_chunk(&info.data, NET_CHUNKFLAG_VITAL, 101, {'a'});
	add_chunk(&info.data, 0, -1, {'n'});
	add_chunk(&info.data, NET_CHUNKFLAG_VITAL, 102, {'b'});
	NET_ADDRESS from = net_test_addr(1234);
	// Fetching skips 612 as old and skips 102 because 101 is still missing. Then 101 moves the ack
	// to 101, the plain chunk passes regardless, and the second 102 now fits. That yields "anb"
	// and ack 102.
	recvinfo_start(&info, &from, &conn, 3);

	std::string got;
	NET_CHUNK chunk;
	while(recvinfo_fetch_chunk(&info, &chunk))
	{
		EXPECT_EQ(chunk.client_id, 3);
		// Vital chunks come out with flags 0 as well.
		EXPECT_EQ(chunk.flags, 0);
		EXPECT_TRUE(netaddr_equal(&chunk.address, &from));
		ASSERT_EQ(chunk.data_size, 1);
		got += *(const char *)chunk.data;
	}
	EXPECT_EQ(got, "anb");
	EXPECT_EQ(conn.ack, 102);
	// Set by the early 102 and still there after the gap has closed.
	EXPECT_TRUE(conn.construct.flags & NET_PACKETFLAG_RESEND);

	// sequence 0 follows 1023
	conn.ack = 1023;
	info.data = empty_packet();
	add_chunk(&info.data, NET_CHUNKFLAG_VITAL, 0, {'z'});
	recvinfo_start(&info, &from, &conn, 0);
	EXPECT_EQ(recvinfo_fetch_chunk(&info, &chunk), 1);
	EXPECT_EQ(conn.ack, 0);
}

TEST(NetRecvInfo, TruncatedChunksAndControlPackets)
{
	net_test_setup();
	NET_RECVINFO info;
	memset(&info, 0, sizeof(info));
	info.data = empty_packet();
	add_chunk(&info.data, 0, -1, {'x', 'y'});
	add_chunk(&info.data, 0, -1, {1, 2, 3, 4});
	// The chunks take 4 and 6 bytes, and 8 of the 10 remain. The second still claims four data
	// bytes where only two are left.
	info.data.data_size -= 2; // the second chunk claims more than remains
	// More than the packet holds, so the count alone cannot end the fetch.
	info.data.num_chunks = 5;
	NET_ADDRESS from = net_test_addr(1);
	recvinfo_start(&info, &from, nullptr, 0);

	NET_CHUNK chunk;
	ASSERT_EQ(recvinfo_fetch_chunk(&info, &chunk), 1);
	EXPECT_EQ(chunk.data_size, 2);
	EXPECT_EQ(recvinfo_fetch_chunk(&info, &chunk), 0);
	// One broken chunk ends the whole packet, as the start of the next can no longer be known.
	EXPECT_EQ(info.valid, 0);

	// a control packet's payload never comes out as chunks, whatever its count says
	NET_PACKET &control = info.data;
	control = empty_packet();
	// The header claims three chunks, and the zero bytes would read as empty ones, so only the
	// control flag keeps them from coming out.
	ASSERT_EQ(unpack(datagram({0x10, 0, 3}, {NET_CTRLMSG_KEEPALIVE, 0, 0, 0, 0}), &control), 0);
	recvinfo_start(&info, &from, nullptr, 0);
	EXPECT_EQ(recvinfo_fetch_chunk(&info, &chunk), 0);
}

namespace {

struct DUMP_RECORD
{
	int kind;
	std::vector<unsigned char> data;
};

// Each record is two ints, the kind and the length, followed by that many bytes. The ints are read
// in the machine's own byte order.
std::vector<DUMP_RECORD> read_dump(const std::string &content)
{
	std::vector<DUMP_RECORD> records;
	size_t pos = 0;
	while(pos + 8 <= content.size())
	{
		int head[2];
		memcpy(head, content.data() + pos, 8);
		pos += 8;
		// A negative length or one past the end stops the reading, and the records before it are
		// kept.
		if(head[1] < 0 || pos + head[1] > content.size())
			break;
		records.push_back({head[0], std::vector<unsigned char>(content.begin() + pos, content.begin() + pos + head[1])});
		pos += head[1];
	}
	return records;
}

bool contains(const std::vector<unsigned char> &haystack, const std::string &needle)
{
	// A byte search, because the payloads contain zeros that would end a C string.
	return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The payload a dump's datagram record stands for.
std::vector<unsigned char> datagram_payload(const std::vector<unsigned char> &wire)
{
	// A recorded datagram may be compressed, and a plain search could then miss text that is in
	// it. One that does not unpack gives an empty result, which the caller's size check catches.
	NET_PACKET packet;
	if(unpack(wire, &packet) != 0)
		return {};
	return std::vector<unsigned char>(packet.chunk_data, packet.chunk_data + packet.data_size);
}

// Chooses by the first data byte and ignores the flags. The size is tested first so that an empty
// chunk is not read.
int only_vital_chunks(int flags, const unsigned char *data, int size) { return size > 0 && data[0] == '!'; }

} // namespace

TEST(NetDump, RecordsWithoutSecrets)
{
	net_test_setup();
	TEMP_DIR home;
	ASSERT_FALSE(home.path.empty());
	std::string old_home = getenv("HOME") ? getenv("HOME") : "";
	// Has to come before the save directory is set up, so that the dumps land in the temporary
	// directory.
	setenv("HOME", home.path.c_str(), 1);
	ASSERT_EQ(engine_init_savedir("pellumbra-nettest"), 0);
	netcommon_openlog("network_sent.dat", "network_recv.dat");
	EXPECT_TRUE(test_capture().logged_contains("[network]: logging sent packages to 'network_sent.dat'"));
	EXPECT_TRUE(test_capture().logged_contains("[network]: logging recv packages to 'network_recv.dat'"));

	// a vital chunk (where passwords travel) and a snapshot-like one
	const std::string secret = "hunter2-password";
	std::vector<unsigned char> vital(secret.begin(), secret.end());
	std::vector<unsigned char> plain = {'s', 'n', 'a', 'p', 0, 0, 0, 0, 0, 0, 0, 0};
	NET_PACKET packet = empty_packet();
	packet.ack = 5;
	add_chunk(&packet, NET_CHUNKFLAG_VITAL, 1, vital);
	add_chunk(&packet, 0, -1, plain);
	// Kept from before the send, as the reference for sizes and headers.
	NET_PACKET original = packet;
	std::vector<unsigned char> wire = sent_datagram(&packet);
	NET_PACKET received;
	// Unpacking is what writes the receive log; reading the socket alone records nothing.
	ASSERT_EQ(unpack(wire, &received), 0);
	ASSERT_EQ(received.data_size, original.data_size);

	// a filter narrows the blanking to the chunks it names
	netcommon_set_secret_filter(only_vital_chunks);
	NET_PACKET second = empty_packet();
	add_chunk(&second, NET_CHUNKFLAG_VITAL, 2, {'c', 'h', 'a', 't'});
	add_chunk(&second, NET_CHUNKFLAG_VITAL, 3, {'!', 'p', 'w'});
	std::vector<unsigned char> second_wire = sent_datagram(&second);
	// The filter is global and would otherwise stay active for later tests.
	netcommon_set_secret_filter(nullptr);
	// The logs are closed before the files are read back.
	netcommon_openlog(nullptr, nullptr);

	std::vector<DUMP_RECORD> sent = read_dump(home.read(".pellumbra-nettest/network_sent.dat"));
	std::vector<DUMP_RECORD> recv = read_dump(home.read(".pellumbra-nettest/network_recv.dat"));
	setenv("HOME", old_home.c_str(), 1);

	// sent: payload then datagram per packet; received: datagram then payload
	ASSERT_EQ(sent.size(), 4u);
	ASSERT_EQ(recv.size(), 2u);
	EXPECT_EQ(sent[0].kind, NET_DUMP_PAYLOAD);
	EXPECT_EQ(sent[1].kind, NET_DUMP_DATAGRAM);
	EXPECT_EQ(recv[0].kind, NET_DUMP_DATAGRAM);
	EXPECT_EQ(recv[1].kind, NET_DUMP_PAYLOAD);

	for(const std::vector<unsigned char> &payload : {sent[0].data, datagram_payload(sent[1].data), recv[1].data, datagram_payload(recv[0].data)})
	{
		// Blanking keeps every length, so the chunks behind a blanked one can still be parsed.
		ASSERT_EQ((int)payload.size(), original.data_size);
		EXPECT_FALSE(contains(payload, secret));
		// headers and the plain chunk survive, the secret is zeroed
		EXPECT_EQ(memcmp(payload.data(), original.chunk_data, 3), 0);
		// The data starts after the three header bytes of a vital chunk, and every byte of it must
		// be zero.
		EXPECT_EQ(std::vector<unsigned char>(payload.begin() + 3, payload.begin() + 3 + vital.size()), std::vector<unsigned char>(vital.size(), 0));
		EXPECT_TRUE(contains(payload, "snap"));
	}
	std::vector<unsigned char> second_payload = sent[2].data;
	// Vital as well, but not named by the filter, so its text stays readable.
	EXPECT_TRUE(contains(second_payload, "chat"));
	EXPECT_FALSE(contains(second_payload, "!pw"));
	EXPECT_FALSE(contains(datagram_payload(sent[3].data), "!pw"));
	// Unpacked only now, with the logs closed, so this adds no receive record.
	EXPECT_EQ(datagram_payload(second_wire).size(), second_payload.size());
}
