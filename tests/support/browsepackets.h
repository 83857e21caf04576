/* Connectionless packets of the server-browser protocol as masters and
 * servers send them, for the browser's tests, benchmark and fuzz corpus. */
#ifndef TESTS_SUPPORT_BROWSEPACKETS_H
#define TESTS_SUPPORT_BROWSEPACKETS_H

#include <base/system.h>

#include <string>
#include <utility>
#include <vector>

/* An info reply: "inf2" with the token as its first text, or "info"
 * without; the texts follow NUL-terminated exactly as given. */
std::vector<unsigned char> browse_info_packet(bool with_token, const std::vector<std::string> &texts);

struct BROWSE_FAKE_INFO
{
	int token = -1; /* -1: an "info" reply */
	std::string version = "0.5.2";
	std::string name = "fake server";
	std::string map = "dm1";
	std::string gametype = "DM";
	int flags = 0;
	int progression = 0;
	int max_players = 8;
	std::vector<std::pair<std::string, int>> players; /* name, score */
};

/* The texts of a well-formed reply (token first when there is one). */
std::vector<std::string> browse_info_texts(const BROWSE_FAKE_INFO &info);
std::vector<unsigned char> browse_info_packet(const BROWSE_FAKE_INFO &info);

/* A master's "list" reply naming the servers, then trailing bytes that make
 * no whole record. */
std::vector<unsigned char> browse_list_packet(const std::vector<NET_ADDRESS> &servers, int trailing = 0);

/* 127.0.0.1 (or another address) and a port. */
NET_ADDRESS browse_addr(const char *ip, int port);

#endif
