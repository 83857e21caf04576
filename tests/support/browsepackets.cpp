/*
 * Builds browser packets byte by byte: a fixed head, then either NUL-terminated texts or binary
 * address records. A fake info is first turned into texts, which a test can alter before packing
 * them itself.
 */
#include "browsepackets.h"

#include <engine/serverbrowse.h>

std::vector<unsigned char> browse_info_packet(bool with_token, const std::vector<std::string> &texts)
{
	const unsigned char *head = with_token ? SERVERBROWSE_INFO : SERVERBROWSE_OLD_INFO;
	std::vector<unsigned char> packet(head, head + SERVERBROWSE_HEAD_SIZE);
	for(const std::string &text : texts)
	{
		packet.insert(packet.end(), text.begin(), text.end());
		packet.push_back(0);
	}
	return packet;
}

std::vector<std::string> browse_info_texts(const BROWSE_FAKE_INFO &info)
{
	std::vector<std::string> texts;
	// Must agree with the head chosen in browse_info_packet(), which tests the same -1.
	if(info.token != -1)
		texts.push_back(std::to_string(info.token));
	// The player count comes from the list itself, so it matches the name and score pairs that
	// follow.
	texts.insert(texts.end(), {info.version, info.name, info.map, info.gametype, std::to_string(info.flags),
					  std::to_string(info.progression), std::to_string(info.players.size()),
					  std::to_string(info.max_players)});
	for(const auto &player : info.players)
	{
		texts.push_back(player.first);
		texts.push_back(std::to_string(player.second));
	}
	return texts;
}

std::vector<unsigned char> browse_info_packet(const BROWSE_FAKE_INFO &info)
{
	return browse_info_packet(info.token != -1, browse_info_texts(info));
}

std::vector<unsigned char> browse_list_packet(const std::vector<NET_ADDRESS> &servers, int trailing)
{
	std::vector<unsigned char> packet(SERVERBROWSE_LIST, SERVERBROWSE_LIST + SERVERBROWSE_HEAD_SIZE);
	for(const NET_ADDRESS &addr : servers)
	{
		// Six bytes per server, the port low byte first: 8303 is sent as 6f 20.
		packet.insert(packet.end(), addr.ip, addr.ip + 4);
		packet.push_back((unsigned char)(addr.port & 0xff));
		packet.push_back((unsigned char)(addr.port >> 8));
	}
	// Keep trailing below six, or the filler makes a whole record.
	for(int i = 0; i < trailing; i++)
		packet.push_back((unsigned char)(0x40 + i));
	return packet;
}

NET_ADDRESS browse_addr(const char *ip, int port)
{
	NET_ADDRESS addr = {};
	net_addr_from_str(&addr, ip);
	// Set after parsing, so the argument decides the port.
	addr.port = (unsigned short)port;
	return addr;
}
