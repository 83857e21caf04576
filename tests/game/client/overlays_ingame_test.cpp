/* What the player reads over the game, from the real client under Xvfb
 * steered through xdotool against the real server, with a bot (the test
 * client) as the other player: a typed chat line reaches the server as
 * typed, the bot's vote shows and F3 votes yes, Tab holds the scoreboard
 * with both players' rows, and the bot's rifle kill shows among the kill
 * messages and, reaching the score limit, ends the game: the board shows
 * by itself as "Game Over" with the bot's row on top. Every look is kept
 * as a picture in the test's save directory. */
#include "generated_map.h"
#include "ingame_client.h"
#include "picture.h"

#include <support/playbot.h>
#include <support/serverproc.h>
#include <support/xvfb.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/* both spawns over a rifle, on platforms in one line of sight */
const char *RANGE[] = {
	"########################",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#....S.........S.......#",
	"#....I.........I.......#",
	"#....######....####....#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"#......................#",
	"########################",
};

const char *CHAT_TEXT = "Hi there, rival! 3 > 2 & (ok)?";

bool vote_green(const unsigned char *p) { return p[1] > 170 && p[0] < 120 && p[2] < 120; }
bool bright(const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

/* On 800 by 600 the scoreboard's 1200-high space is drawn at half size:
   its single table's rows start at y 233 and are 50 high, each mox
   centred at x 565 and 28 below the row's top; the names start at 603. */
struct ROW
{
	int local, rival, names; /* magenta and orange mox pixels, bright text */
};

ROW scoreboard_row(const PICTURE &pic, int i)
{
	const int top = (233 + 50 * i) / 2, mox_y = top + 14;
	return {pic.count(268, mox_y - 10, 297, mox_y + 10, magenta), pic.count(268, mox_y - 10, 297, mox_y + 10, orange),
		pic.count(301, top, 450, top + 20, bright)};
}

/* the width in pixels of the single table's title, at 485, 150 in size 48 */
int title_width(const PICTURE &pic)
{
	int first = -1, last = -1;
	for(int x = 240; x < 450; x++)
		if(pic.count(x, 78, x + 1, 98, bright) > 0)
		{
			if(first < 0)
				first = x;
			last = x;
		}
	return first < 0 ? 0 : last - first + 1;
}

class OVERLAYS
{
public:
	SERVER_PROCESS server;
	SERVER_PROCESS client;
	PLAYBOT bot{"rival"};
	std::string savedir;
	int local = -1;

	const NETOBJ_CHARACTER *me() { return local >= 0 ? bot.character(local) : nullptr; }

	/* Looks at the screen until the condition holds of it, for at most
	   the time given; keeps the last look as name.png either way. */
	bool look(const char *name, const std::function<bool(const PICTURE &)> &cond, int timeout_ms, PICTURE *out)
	{
		bool held = false;
		const int64_t end = time_get() + time_freq() * timeout_ms / 1000;
		do
		{
			PICTURE pic;
			if(picture_read_xwd(XVFB::screen_file(), &pic) && pic.img.width >= 800 && pic.img.height >= 600)
			{
				held = cond(pic);
				std::swap(out->img, pic.img);
				if(held)
					break;
			}
			bot.run_for(200);
		} while(time_get() < end);
		if(out->valid())
		{
			std::string shot = savedir + "/" + name + ".png";
			image_png_write(shot.c_str(), out->img.width, out->img.height, out->img.data);
		}
		return held;
	}
};

} // namespace

TEST(OverlaysInGame, ChatVoteScoreboardAndKillMessagesWithTheServer)
{
	REQUIRE_XVFB();
	OVERLAYS t;
	t.savedir = client_test_setup(client_test_name().c_str());
	alarm(280);

	std::vector<unsigned char> map_bytes = generated_map(t.savedir, "range", RANGE);
	ASSERT_FALSE(map_bytes.empty());
	ASSERT_TRUE(t.server.write_file("maps/range.map", map_bytes.data(), (int)map_bytes.size()));
	ASSERT_TRUE(t.server.start(SERVER_PROCESS::server_binary(),
		{"sv_map range", "sv_spamprotection 0", "sv_scorelimit 1", "addvote say counted"}));

	PLAYBOT &bot = t.bot;
	ASSERT_TRUE(bot.open());
	ASSERT_TRUE(bot.connect(t.server.address()));
	ASSERT_TRUE(bot.run_until([&] { return bot.local_id() >= 0 && bot.character(bot.local_id()); }, 10000));

	/* the player in magenta */
	ASSERT_TRUE(start_ingame_client(t.client, t.server.port()));

	/* both standing on their platforms, each with its rifle */
	auto settled = [&] {
		for(int cid = 0; cid < PROTOCOL_MAX_CLIENTS; cid++)
			if(cid != bot.local_id() && bot.character(cid))
				t.local = cid;
		return t.me() && t.me()->vel_x == 0 && t.me()->vel_y == 0;
	};
	ASSERT_TRUE(bot.run_until(settled, 30000)) << "the client never entered the game";
	bot.run_for(1000);
	ASSERT_TRUE(xdo("mousemove 400 300"));
	ASSERT_TRUE(bot.run_until([&] { return t.me()->player_state == PLAYERSTATE_PLAYING; }, 10000));

	/* chat: t opens the line without typing itself, Return sends it; the
	   server logs it and the bot reads it as typed, and it comes back to
	   the client's own chat */
	const std::string said = std::string(":local: ") + CHAT_TEXT;
	for(int attempt = 0; attempt < 3 && t.server.count_lines(said.c_str()) == 0; attempt++)
	{
		ASSERT_TRUE(xdo("key t"));
		EXPECT_TRUE(bot.run_until([&] { return t.me()->player_state == PLAYERSTATE_CHATTING; }, 10000));
		ASSERT_TRUE(xdo(std::string("type --delay 40 '") + CHAT_TEXT + "'"));
		bot.run_for(500);
		ASSERT_TRUE(xdo("key Return"));
		t.server.wait_line(said.c_str(), 10000);
	}
	int logged = t.server.wait_line(said.c_str(), 1000);
	ASSERT_GE(logged, 0) << "the chat line never reached the server";
	const std::string line = t.server.lines()[logged];
	EXPECT_EQ(line.substr(line.size() - said.size()), said) << line;
	ASSERT_TRUE(bot.run_until([&] { return bot.find_chat(CHAT_TEXT) >= 0; }, 5000));
	EXPECT_EQ(bot.chat[bot.find_chat(CHAT_TEXT)].text, CHAT_TEXT);
	EXPECT_EQ(bot.chat[bot.find_chat(CHAT_TEXT)].cid, t.local);
	EXPECT_GE(t.client.wait_line((std::string("local: ") + CHAT_TEXT).c_str(), 10000), 0);
	PICTURE chat;
	/* the line in the chat band, bright text low on the left */
	EXPECT_TRUE(t.look("chat", [](const PICTURE &p) { return p.count(15, 400, 400, 545, bright) > 100; }, 10000, &chat));

	/* a vote: the bot calls it, the HUD shows it with the caller's yes as
	   half the bar in green; F3 votes yes, the server counts two of two
	   and the vote passes */
	PICTURE before_vote;
	ASSERT_TRUE(t.look("before_vote", [](const PICTURE &) { return true; }, 1000, &before_vote));
	const int green_before = before_vote.count(0, 130, 230, 160, vote_green);
	bot.call_vote("option", "say counted");
	ASSERT_TRUE(bot.run_until([&] { return !bot.vote_statuses.empty() && bot.vote_statuses.back().yes == 1; }, 5000));
	EXPECT_EQ(bot.vote_statuses.back().total, 2);
	PICTURE vote;
	EXPECT_TRUE(t.look("vote", [&](const PICTURE &p) { return p.count(0, 130, 230, 160, vote_green) > green_before + 250; },
		20000, &vote))
		<< "the running vote with its yes bar";
	EXPECT_LT(vote.count(115, 130, 230, 160, vote_green), 60) << "one yes of two fills half the bar";
	for(int attempt = 0; attempt < 3 && bot.vote_statuses.back().yes < 2; attempt++)
	{
		ASSERT_TRUE(xdo("key F3"));
		bot.run_until([&] { return bot.vote_statuses.back().yes == 2; }, 5000);
	}
	EXPECT_EQ(bot.vote_statuses.back().yes, 2) << "F3 was not counted";
	EXPECT_TRUE(bot.run_until([&] { return bot.find_chat("Vote passed") >= 0; }, 5000));
	EXPECT_GE(t.server.wait_line("*** Vote passed", 5000), 0);
	EXPECT_GE(t.server.wait_line("*** counted", 5000), 0) << "the option's line did not run";

	/* Tab held: the scoreboard, both players in its first two rows (both
	   at 0 points), the local row marked, no third row */
	ASSERT_TRUE(xdo("keydown Tab"));
	PICTURE board;
	auto both_rows = [](const PICTURE &p) {
		ROW a = scoreboard_row(p, 0), b = scoreboard_row(p, 1);
		return ((a.local > 80 && b.rival > 80) || (a.rival > 80 && b.local > 80)) && a.names > 15 && b.names > 15;
	};
	EXPECT_TRUE(t.look("scoreboard", both_rows, 20000, &board)) << "both players' rows";
	ROW third = scoreboard_row(board, 2);
	EXPECT_EQ(third.local + third.rival, 0) << "a third row";
	EXPECT_LT(third.names, 5);
	const int score_board_title = title_width(board);
	EXPECT_GT(score_board_title, 80) << "Score Board";
	ASSERT_TRUE(xdo("keyup Tab"));
	PICTURE gone;
	EXPECT_TRUE(t.look("scoreboard_released", [](const PICTURE &p) { return scoreboard_row(p, 1).names < 5; }, 10000, &gone));

	/* the bot's rifle: two hits kill; the kill shows at the top right,
	   the killer's mox left of the victim's magenta one */
	bot.want_weapon(WEAPON_RIFLE);
	ASSERT_TRUE(bot.run_until([&] { return bot.character(bot.local_id())->weapon == WEAPON_RIFLE; }, 5000))
		<< "the bot has no rifle";
	auto killed = [&] {
		for(const BOT::KILL &k : bot.kills)
			if(k.victim == t.local && k.killer == bot.local_id())
				return true;
		return false;
	};
	for(int shot = 0; shot < 10 && !killed(); shot++)
	{
		const NETOBJ_CHARACTER *self = bot.character(bot.local_id()), *target = t.me();
		if(!self || !target)
			break;
		bot.aim(target->x - self->x, target->y - self->y - 8);
		bot.run_for(100);
		bot.click_fire();
		bot.run_until(killed, 1000);
	}
	ASSERT_TRUE(killed()) << "the rifle never killed the player";
	EXPECT_EQ(bot.kills.back().weapon, WEAPON_RIFLE);
	PICTURE kill;
	EXPECT_TRUE(t.look("kill", [](const PICTURE &p) {
		return p.count(600, 0, 800, 35, magenta) > 40 && p.count(600, 0, 800, 35, orange) > 40 &&
		       p.count(600, 0, 800, 35, bright) > 20;
	}, 8000, &kill))
		<< "the kill message";

	/* the bot's point reaches the score limit: for the ten seconds of the
	   game's end the board shows without Tab, its title the narrower
	   "Game Over", the bot first and the player second */
	ASSERT_TRUE(bot.run_until([&] { return bot.game_info() && bot.game_info()->game_over; }, 5000));
	EXPECT_EQ(bot.player_info(bot.local_id())->score, 1);
	PICTURE over;
	EXPECT_TRUE(t.look("game_over", [&](const PICTURE &p) {
		const int title = title_width(p);
		return scoreboard_row(p, 0).rival > 80 && scoreboard_row(p, 1).local > 80 && title > 60 &&
		       title < score_board_title - 4;
	}, 8000, &over))
		<< "the bot's row above the player's under \"Game Over\"; the title was " << score_board_title << " wide";

	t.client.stop();
	FILE *log = fopen((t.savedir + "/client.log").c_str(), "w");
	if(log)
	{
		for(const std::string &l : t.client.lines())
			fprintf(log, "%s\n", l.c_str());
		fclose(log);
	}
	bot.disconnect();
	t.server.stop();
	EXPECT_EQ(t.client.count_lines("runtime error"), 0);
	EXPECT_EQ(t.client.count_lines("ERROR: AddressSanitizer"), 0);
}
