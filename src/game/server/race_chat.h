/* The chat commands of the race rules: /info, /mods, /top5, /rank,
 * /cmdlist and the answer to any other /word. /top5 and /rank exist only in
 * race games; elsewhere they are wrong commands like any other.
 */
#ifndef GAME_SERVER_RACE_CHAT_H
#define GAME_SERVER_RACE_CHAT_H

/* A chat line of a player that passed the spam protection. Handles it and
   returns true when it is a command (it begins with "/"); false leaves it
   to be sent as ordinary chat. */
bool race_chat_command(int client_id, const char *text);

/* N of "/top5 N": the digits from the seventh character on, 0 for none,
   saturating instead of overflowing. */
int race_top5_start(const char *text);

#endif
