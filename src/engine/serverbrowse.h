/* Connectionless packet heads shared by the server, the client's server
 * browser and the master-server protocol: four 0xFF bytes and four letters.
 *
 *   "beat" server -> master  heartbeat, then the game port (2 bytes, high first)
 *   "reqt" client -> master  request the server list
 *   "list" master -> client  server list (6-byte records follow)
 *   "coun" server -> master  request the number of registered servers
 *   "size" master -> server  that number (2 bytes, high first)
 *   "gie2" client -> server  info request, then one token byte
 *   "inf2" server -> client  info reply carrying the token
 *   "gief" client -> server  info request without token
 *   "info" server -> client  info reply without token
 *   "fw??" master -> server  firewall check
 *   "fw!!" server -> master  answer to the firewall check
 *   "fwok" master -> server  the master reached the server
 *   "fwer" master -> server  the master could not reach the server
 */
#ifndef ENGINE_SERVERBROWSE_H
#define ENGINE_SERVERBROWSE_H

enum
{
	SERVERBROWSE_HEAD_SIZE = 8,
};

#define SERVERBROWSE_HEAD(a, b, c, d) {255, 255, 255, 255, a, b, c, d}

static const unsigned char SERVERBROWSE_HEARTBEAT[] = SERVERBROWSE_HEAD('b', 'e', 'a', 't');
static const unsigned char SERVERBROWSE_GETLIST[] = SERVERBROWSE_HEAD('r', 'e', 'q', 't');
static const unsigned char SERVERBROWSE_LIST[] = SERVERBROWSE_HEAD('l', 'i', 's', 't');
static const unsigned char SERVERBROWSE_GETCOUNT[] = SERVERBROWSE_HEAD('c', 'o', 'u', 'n');
static const unsigned char SERVERBROWSE_COUNT[] = SERVERBROWSE_HEAD('s', 'i', 'z', 'e');
static const unsigned char SERVERBROWSE_GETINFO[] = SERVERBROWSE_HEAD('g', 'i', 'e', '2');
static const unsigned char SERVERBROWSE_INFO[] = SERVERBROWSE_HEAD('i', 'n', 'f', '2');
static const unsigned char SERVERBROWSE_OLD_GETINFO[] = SERVERBROWSE_HEAD('g', 'i', 'e', 'f');
static const unsigned char SERVERBROWSE_OLD_INFO[] = SERVERBROWSE_HEAD('i', 'n', 'f', 'o');
static const unsigned char SERVERBROWSE_FWCHECK[] = SERVERBROWSE_HEAD('f', 'w', '?', '?');
static const unsigned char SERVERBROWSE_FWRESPONSE[] = SERVERBROWSE_HEAD('f', 'w', '!', '!');
static const unsigned char SERVERBROWSE_FWOK[] = SERVERBROWSE_HEAD('f', 'w', 'o', 'k');
static const unsigned char SERVERBROWSE_FWERROR[] = SERVERBROWSE_HEAD('f', 'w', 'e', 'r');

#undef SERVERBROWSE_HEAD

#endif
