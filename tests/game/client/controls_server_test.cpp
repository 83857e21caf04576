/* The player state and the refresh of the input record as the real server
 * sees them: the whole client in the test process joins the server through
 * a relay that reads every input on its way, chat and menu are opened with
 * the keys a player presses, and the server's snapshot of the local mox
 * shows the state it took from the input. */
#include <engine/client/client_harness.h>
#include <engine/network_harness.h>
#include <support/serverproc.h>

#include <engine/client.h>
#include <engine/packer.h>
#include <engine/sysmsg.h>
#include <game/client/components/chat.h>
#include <game/client/components/menus.h>
#include <game/client/gameclient.h>

#include <vector>

namespace
{

struct SEEN_INPUT
{
	int64_t time;
	int state;
};

/* The inputs of a datagram from the client, with the player state each
   carries. */
void read_inputs(const unsigned char *data, int size, std::vector<SEEN_INPUT> *seen)
{
	static NET_PACKET packet;
	if(unpack_packet(data, size, &packet) != 0 || (packet.flags & (NET_PACKETFLAG_CONTROL | NET_PACKETFLAG_CONNLESS)))
		return;
	int offset = 0;
	for(int i = 0; i < packet.num_chunks; i++)
	{
		NET_CHUNKHEADER header;
		const int at = chunk_parse(packet.chunk_data, packet.data_size, offset, &header);
		if(at < 0)
			return;
		offset = at + header.size;
		UNPACKER u;
		unpacker_reset(&u, packet.chunk_data + at, header.size);
		if(unpacker_get_int(&u) != (SYSMSG_INPUT << 1 | 1))
			continue;
		unpacker_get_int(&u); /* acknowledged tick */
		unpacker_get_int(&u); /* target tick */
		const int bytes = unpacker_get_int(&u);
		int fields[10] = {};
		for(int k = 0; k < bytes / 4 && k < 10; k++)
			fields[k] = unpacker_get_int(&u);
		if(!u.error && bytes == 40)
			seen->push_back({time_get(), fields[6]});
	}
}

class ControlsOnTheServer : public ClientHarness
{
protected:
	std::vector<SEEN_INPUT> seen;

	bool frames_relayed(LOSSY_RELAY &relay, const std::function<bool()> &cond, int timeout_ms)
	{
		return frames_until(
			[&] {
				relay.pump();
				return cond();
			},
			timeout_ms);
	}

	static int server_state()
	{
		const NETOBJ_CHARACTER *me = gameclient.snap.local_character;
		return me ? me->player_state : -1;
	}

	/* After the change to state reached the server: the inputs of the
	   next ms milliseconds, all of which must carry that state. */
	std::vector<int64_t> inputs_in_state(LOSSY_RELAY &relay, int state, int ms)
	{
		std::vector<int64_t> times;
		EXPECT_TRUE(frames_relayed(relay, [&] { return !seen.empty() && seen.back().state == state; }, 10000))
			<< "no input with state " << state;
		EXPECT_TRUE(frames_relayed(relay, [&] { return server_state() == state; }, 10000))
			<< "the server's mox never showed state " << state;
		const size_t from = seen.size();
		frames_relayed(relay, [] { return false; }, ms);
		for(size_t i = from; i < seen.size(); i++)
		{
			EXPECT_EQ(seen[i].state, state);
			times.push_back(seen[i].time);
		}
		return times;
	}

	/* Outside play the unchanged record goes again about once a second. */
	void expect_refreshed_once_a_second(const std::vector<int64_t> &times)
	{
		EXPECT_GE(times.size(), 3u) << "the record was not refreshed";
		EXPECT_LE(times.size(), 5u) << "refreshed more often than once a second";
		for(size_t i = 1; i < times.size(); i++)
		{
			const double gap = (times[i] - times[i - 1]) / (double)time_freq();
			EXPECT_GT(gap, 0.9) << "input " << i;
			EXPECT_LT(gap, 2.0) << "input " << i;
		}
	}
};

} // namespace

TEST_F(ControlsOnTheServer, ChatAndMenuStatesReachTheServerAndRefreshOnceASecond)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map dm1"}));
	LOSSY_RELAY relay(server.address(), 0.0);
	relay.to_server = [&](const unsigned char *data, int size) { read_inputs(data, size, &seen); };

	exec("player_name \"state tester\"");
	exec("connect 127.0.0.1:" + std::to_string(relay.client_side_addr.port));
	ASSERT_TRUE(frames_relayed(relay, [] { return client_state() == CLIENTSTATE_ONLINE; }, 20000));

	/* in play the record goes at least every 1/25 s */
	const std::vector<int64_t> playing = inputs_in_state(relay, PLAYERSTATE_PLAYING, 2000);
	EXPECT_GE(playing.size(), 6u);

	/* t opens the chat: 3, kept fresh once a second; Escape closes it */
	press_key(SDLK_t, 't');
	ASSERT_TRUE(frames_relayed(relay, [] { return gameclient.chat->is_active(); }, 5000));
	expect_refreshed_once_a_second(inputs_in_state(relay, PLAYERSTATE_CHATTING, 4500));
	press_key(SDLK_ESCAPE, 27);
	inputs_in_state(relay, PLAYERSTATE_PLAYING, 200);
	EXPECT_FALSE(gameclient.menus->is_active()) << "the chat took the Escape";

	/* Escape opens the menu: 2, likewise; Escape again plays on */
	press_key(SDLK_ESCAPE, 27);
	ASSERT_TRUE(frames_relayed(relay, [] { return gameclient.menus->is_active(); }, 5000));
	expect_refreshed_once_a_second(inputs_in_state(relay, PLAYERSTATE_IN_MENU, 4500));
	press_key(SDLK_ESCAPE, 27);
	inputs_in_state(relay, PLAYERSTATE_PLAYING, 200);
}
