/* Which team buttons the game page offers, and the server box's text. */
#include <base/system.h>
#include <engine/client.h>
#include <game/client/components/menus.h>
#include <game/protocol.h>

#include <gtest/gtest.h>

#include <vector>

TEST(GamePage, TeamButtonsFollowTheGameAndTheTeam)
{
	struct CASE
	{
		int flags, team;
		std::vector<int> want;
	};
	const CASE cases[] = {
		{GAMEFLAG_TEAMS, TEAM_SPECTATORS, {TEAM_RED, TEAM_BLUE}},
		{GAMEFLAG_TEAMS, TEAM_RED, {TEAM_SPECTATORS, TEAM_BLUE}},
		{GAMEFLAG_TEAMS, TEAM_BLUE, {TEAM_SPECTATORS, TEAM_RED}},
		{0, TEAM_RED, {TEAM_SPECTATORS}},
		{0, TEAM_SPECTATORS, {TEAM_RED}},
	};
	for(const CASE &c : cases)
	{
		NETOBJ_GAME game;
		mem_zero(&game, sizeof(game));
		game.flags = c.flags;
		NETOBJ_PLAYER_INFO local;
		mem_zero(&local, sizeof(local));
		local.team = c.team;
		int teams[3];
		int n = MENUS::game_page_buttons(&local, &game, teams, 3);
		EXPECT_EQ(std::vector<int>(teams, teams + n), c.want) << c.flags << " " << c.team;
	}
	/* without a game object only "Disconnect" shows */
	NETOBJ_PLAYER_INFO local;
	mem_zero(&local, sizeof(local));
	int teams[3];
	EXPECT_EQ(MENUS::game_page_buttons(&local, nullptr, teams, 3), 0);
}

TEST(ServerInfoPage, PasswordFlagReads)
{
	SERVER_INFO info;
	mem_zero(&info, sizeof(info));
	str_copy(info.name, "Pellumbra test", sizeof(info.name));
	str_copy(info.version, "0.5", sizeof(info.version));
	char buf[1024];
	info.flags = 1;
	MENUS::serverinfo_text(&info, 42, buf, sizeof(buf));
	EXPECT_NE(std::string(buf).find("Ping: 42\n"), std::string::npos) << buf;
	EXPECT_NE(std::string(buf).find("Password: Yes\n"), std::string::npos) << buf;
	info.flags = 0;
	MENUS::serverinfo_text(&info, 42, buf, sizeof(buf));
	EXPECT_NE(std::string(buf).find("Password: No\n"), std::string::npos) << buf;
}
