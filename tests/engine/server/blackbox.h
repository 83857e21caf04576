/* Shared steps of the server's black-box tests: a server process on
 * 127.0.0.1 and scripted clients playing against it. */
#ifndef TESTS_ENGINE_SERVER_BLACKBOX_H
#define TESTS_ENGINE_SERVER_BLACKBOX_H

#include <support/serverproc.h>
#include <support/testclient.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

static const char DM1_PATH[] = PELLUMBRA_DATA_DIR "/maps/dm1.map";

/* The engine test server on dm1 with the given console lines. */
inline bool start_testserver(SERVER_PROCESS &server, const std::vector<std::string> &lines = {})
{
	return server.start(SERVER_PROCESS::testserver_binary(), lines);
}

inline bool wait_state(TESTCLIENT &client, int state, int timeout_ms = 5000)
{
	return client.run_until([&] { return client.state == state; }, timeout_ms);
}

/* Connects and plays until the client is in the game and has a snapshot. */
inline bool connect_ingame(TESTCLIENT &client, SERVER_PROCESS &server, int timeout_ms = 8000)
{
	if(!client.connect(server.address()))
		return false;
	return client.run_until([&] { return client.state == TESTCLIENT::STATE_INGAME && client.snapshot(); }, timeout_ms);
}

/* The reason the server gave when it closed the connection. */
inline std::string dropped_reason(TESTCLIENT &client, int timeout_ms = 5000)
{
	if(!wait_state(client, TESTCLIENT::STATE_DROPPED, timeout_ms))
		return "(not dropped)";
	return client.drop_reason;
}

/* Logs in on the remote console. */
inline bool rcon_login(TESTCLIENT &client, const char *password)
{
	client.send_rcon_auth(password);
	return client.run_until([&] { return client.rcon_authed == 1; }, 3000);
}

/* A remote-console line from index from on in which the pattern is found. */
inline bool has_rcon_match(const TESTCLIENT &client, const char *pattern, size_t from = 0)
{
	std::regex re(pattern);
	for(size_t i = from; i < client.rcon_lines.size(); i++)
	{
		if(std::regex_search(client.rcon_lines[i], re))
			return true;
	}
	return false;
}

/* Runs a remote-console line and waits for an output line holding text. */
inline bool rcon_expect(TESTCLIENT &client, const char *line, const char *text, int timeout_ms = 3000)
{
	size_t from = client.rcon_lines.size();
	client.send_rcon(line);
	return client.run_until([&] { return client.has_rcon_line(text, from); }, timeout_ms);
}

#endif
