/* Black-box tests of the game layer: bots playing on the dedicated server. */
#include "gametest.h"

#include <game/content.h>

namespace {

/* dm1: the first spawn point (row 7, column 3) and the grenade launcher a
   run to the right passes on the platform below it */
const vec2 DM1_FIRST_SPAWN(3 * 32 + 16, 7 * 32 + 16);
const int DM1_GRENADE_X = 20 * 32 + 16;
const int DM1_GRENADE_Y = 11 * 32 + 16;

bool has_pickup(BOT &bot, int x, int y, int type, int subtype)
{
	for(auto &item : bot.items(NETOBJTYPE_PICKUP))
	{
		const NETOBJ_PICKUP *p = (const NETOBJ_PICKUP *)item.second;
		if(p->x == x && p->y == y && p->type == type && p->subtype == subtype)
			return true;
	}
	return false;
}

TEST(GamePlay, WalkJumpAndPickupOnDm1)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {}));
	BOT bot("walker");
	ASSERT_TRUE(join(bot, server));
	ASSERT_TRUE(bot.load_collision());
	int me = bot.local_id();
	EXPECT_EQ(bot.client_name(me), "walker");
	ASSERT_FALSE(bot.motds.empty());
	ASSERT_EQ(bot.tunings.size(), 1u);
	EXPECT_EQ(bot.tunings[0][12], 50) << "gravity as raw hundredths";

	/* alone on an empty server: the first spawn point; it settles on the floor */
	CHARACTER_CORE core;
	ASSERT_TRUE(run_bots({&bot}, [&] { return own_core(bot, &core) && core.vel.y == 0 && core.pos.y > DM1_FIRST_SPAWN.y; }, 3000));
	EXPECT_EQ(core.pos.x, DM1_FIRST_SPAWN.x);
	const float ground_y = core.pos.y;
	ASSERT_TRUE(has_pickup(bot, DM1_GRENADE_X, DM1_GRENADE_Y, PICKUP_WEAPON, WEAPON_GRENADE));

	/* a jump lifts the character by about the jump impulse squared over
	   twice the gravity (174 units) and lands it again */
	float top = ground_y;
	bot.jump(true);
	run_bots({&bot}, [&] {
		if(own_core(bot, &core))
			top = min(top, core.pos.y);
		return top < ground_y - 10;
	}, 2000);
	bot.jump(false);
	ASSERT_TRUE(run_bots({&bot}, [&] {
		if(own_core(bot, &core))
			top = min(top, core.pos.y);
		return core.pos.y == ground_y && core.vel.y == 0;
	}, 3000));
	EXPECT_NEAR(ground_y - top, 174.0f, 12.0f);

	/* holding right: ground speed 10 units a tick once it got going */
	bot.walk(1);
	ASSERT_TRUE(run_bots({&bot}, [&] { return own_core(bot, &core) && core.vel.x == 10.0f; }, 2000));
	int tick0 = bot.snapshot_tick();
	float x0 = core.pos.x;
	ASSERT_TRUE(run_bots({&bot}, [&] { return bot.snapshot_tick() >= tick0 + 4; }, 2000));
	ASSERT_TRUE(own_core(bot, &core));
	EXPECT_EQ(core.pos.y, ground_y);
	EXPECT_EQ(core.pos.x - x0, 10.0f * (bot.snapshot_tick() - tick0));

	/* the run drops onto the platform and through the grenade launcher */
	int taken_tick = -1;
	ASSERT_TRUE(run_bots({&bot}, [&] {
		if(bot.snapshot() && !has_pickup(bot, DM1_GRENADE_X, DM1_GRENADE_Y, PICKUP_WEAPON, WEAPON_GRENADE))
			taken_tick = bot.snapshot_tick();
		return taken_tick >= 0;
	}, 6000));
	ASSERT_TRUE(run_bots({&bot}, [&] { return !bot.weapon_pickups.empty(); }, 1000));
	EXPECT_EQ(bot.weapon_pickups[0], WEAPON_GRENADE);
	EXPECT_GE(server.wait_line("pickup player='0:walker' item=2/3", 1000), 0);

	/* it comes back after its 15 seconds */
	int back_tick = -1;
	ASSERT_TRUE(run_bots({&bot}, [&] {
		if(has_pickup(bot, DM1_GRENADE_X, DM1_GRENADE_Y, PICKUP_WEAPON, WEAPON_GRENADE))
			back_tick = bot.snapshot_tick();
		return back_tick >= 0;
	}, 20000));
	int gone = back_tick - taken_tick;
	EXPECT_GE(gone, 15 * 50 - 2);
	EXPECT_LE(gone, 15 * 50 + 4);
	EXPECT_FALSE(server.sanitizer_report());
}

/* The character item's tick names the state it carries: it moves on only
   when the clients' extrapolation would go wrong, or every 3 seconds. */
TEST(GamePlay, ReckoningCoreRule)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {}));
	BOT bot("still");
	ASSERT_TRUE(join(bot, server));
	ASSERT_TRUE(bot.load_collision());
	int me = bot.local_id();

	std::vector<int> item_ticks;
	auto track = [&] {
		const NETOBJ_CHARACTER *chr = bot.character(me);
		if(chr && (item_ticks.empty() || item_ticks.back() != chr->tick))
			item_ticks.push_back(chr->tick);
	};

	/* standing still: a new core every 151 ticks, nothing in between */
	run_bots({&bot}, [&] {
		track();
		return item_ticks.size() >= 5;
	}, 15000);
	ASSERT_GE(item_ticks.size(), 5u);
	for(size_t i = 2; i < item_ticks.size(); i++)
		EXPECT_EQ(item_ticks[i] - item_ticks[i - 1], 151) << i;

	/* a change of direction is a divergence: the next item carries it */
	run_bots({&bot}, [&] {
		track();
		return bot.snapshot_tick() > item_ticks.back() + 40;
	}, 3000);
	int before = item_ticks.back();
	bot.walk(-1);
	int walk_from = bot.snapshot_tick();
	run_bots({&bot}, [&] {
		track();
		return item_ticks.back() != before;
	}, 2000);
	ASSERT_NE(item_ticks.back(), before);
	EXPECT_LE(item_ticks.back() - walk_from, 10);
	const NETOBJ_CHARACTER *chr = bot.character(me);
	ASSERT_TRUE(chr);
	EXPECT_EQ(chr->direction, -1);

	/* running on against the wall is what the extrapolation expects */
	CHARACTER_CORE core;
	ASSERT_TRUE(run_bots({&bot}, [&] {
		track();
		return own_core(bot, &core) && core.vel.x == 0 && bot.snapshot_tick() > item_ticks.back() + 20;
	}, 4000));
	size_t settled = item_ticks.size();
	run_bots_for({&bot}, 1500);
	track();
	EXPECT_EQ(item_ticks.size(), settled);
}

TEST(GamePlay, ChatReachesTheOthers)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {}));
	BOT alice("alice"), bob("bob");
	ASSERT_TRUE(join(alice, server));
	ASSERT_TRUE(join(bob, server, {&alice}));
	int a = alice.local_id();
	int b = bob.local_id();
	ASSERT_NE(a, b);

	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return has_chat(alice, 0, -1, "bob entered and joined the game"); }, 2000));

	alice.say("hello bob");
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return has_chat(bob, 0, a, "hello bob") && has_chat(alice, 0, a, "hello bob"); }, 2000));
	EXPECT_GE(server.wait_line(("[chat]: " + std::to_string(a) + ":-2:alice: hello bob").c_str(), 1000), 0);

	/* within a second of the last line: dropped */
	alice.say("too fast");
	run_bots_for({&alice, &bob}, 400);
	EXPECT_FALSE(has_chat(bob, 0, a, "too fast"));

	/* team chat goes to the team (everyone playing, in deathmatch) */
	run_bots_for({&alice, &bob}, 1100);
	bob.say("team line", 1);
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return has_chat(alice, 1, b, "team line"); }, 2000));

	/* line breaks travel, but the log keeps one line per chat line */
	run_bots_for({&alice, &bob}, 1100);
	alice.say("two\nlines");
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return has_chat(bob, 0, a, "two\nlines"); }, 2000));
	EXPECT_GE(server.wait_line("alice: two lines", 1000), 0);

	/* "/" starts a command, never chat */
	run_bots_for({&alice, &bob}, 1100);
	alice.say("/nosuchcommand");
	run_bots_for({&alice, &bob}, 300);
	for(auto &line : bob.chat)
		EXPECT_EQ(line.text.find("/nosuch"), std::string::npos);

	/* a line too long for one chunk arrives cut, not lost */
	run_bots_for({&alice, &bob}, 1100);
	std::string long_line(1015, 'x');
	alice.say(long_line.c_str());
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return !bob.chat.empty() && bob.chat.back().cid == a && bob.chat.back().text[0] == 'x'; }, 2000));
	EXPECT_GT(bob.chat.back().text.size(), 900u);
	EXPECT_LT(bob.chat.back().text.size(), 1015u);

	/* emoticons go to everyone, at most one in 3 seconds */
	alice.emote(7);
	alice.emote(8);
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return !bob.emoticons.empty(); }, 2000));
	run_bots_for({&alice, &bob}, 300);
	ASSERT_EQ(bob.emoticons.size(), 1u);
	EXPECT_EQ(bob.emoticons[0].cid, a);
	EXPECT_EQ(bob.emoticons[0].emoticon, 7);

	/* a name taken by another player gets a number */
	run_bots_for({&alice, &bob}, 5100);
	bob.send_changeinfo("alice");
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return alice.client_name(b) == "(1)alice"; }, 2000));

	/* a new name is announced; the leave too */
	run_bots_for({&alice, &bob}, 5100);
	bob.send_changeinfo("robert");
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return has_chat(alice, 0, -1, "(1)alice changed name to robert"); }, 2000));
	ASSERT_TRUE(run_bots({&alice, &bob}, [&] { return alice.client_name(b) == "robert"; }, 2000));
	bob.disconnect("bye");
	ASSERT_TRUE(run_bots({&alice}, [&] { return has_chat(alice, 0, -1, "robert has left the game"); }, 3000));
	EXPECT_GE(server.wait_line(("leave player='" + std::to_string(b) + ":robert'").c_str(), 1000), 0);
	EXPECT_FALSE(server.sanitizer_report());
}

TEST(GamePlay, ConsoleTalksToThePlayers)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_rcon_password secret", "addvote sv_map dm2",
		"addvote restart", "sv_motd \"welcome\""}));
	BOT admin("admin"), player("abcdefghijklmnopqrstuvwx");
	ASSERT_TRUE(join(admin, server));
	ASSERT_TRUE(join(player, server, {&admin}));
	EXPECT_EQ(player.vote_options, std::vector<std::string>({"sv_map dm2", "restart"}));
	ASSERT_FALSE(player.motds.empty());
	EXPECT_EQ(player.motds[0], "welcome");
	EXPECT_EQ(admin.client_name(player.local_id()), "abcdefghijklmnopqrstuvw") << "23 characters travel";

	admin.send_rcon_auth("secret");
	ASSERT_TRUE(run_bots({&admin, &player}, [&] { return admin.rcon_authed == 1; }, 3000));
	admin.send_rcon("broadcast hear this");
	admin.send_rcon("say all of you");
	ASSERT_TRUE(run_bots({&admin, &player}, [&] {
		return !player.broadcasts.empty() && has_chat(player, 0, -1, "all of you");
	}, 3000));
	EXPECT_EQ(player.broadcasts[0], "hear this");

	/* restart: a new round, everyone respawns */
	admin.send_rcon("restart");
	EXPECT_GE(server.wait_line("start round type='DM' teamplay='0'", 3000), 0);
	EXPECT_FALSE(server.sanitizer_report());
}

/* A flat arena: the first bot spawns on the left point beside a grenade
   launcher, the second on the right point, 128 units away. */
const std::vector<std::string> ARENA = {
	"##########################",
	"#........................#",
	"#........................#",
	"#........................#",
	"#....SL..S...............#",
	"##########################",
};

TEST(GamePlay, GrenadeKillScores)
{
	SERVER_PROCESS server;
	ASSERT_TRUE(start_arena_server(server, "arena", ARENA));
	BOT shooter("shooter"), target("target");
	ASSERT_TRUE(join(shooter, server));
	ASSERT_TRUE(run_bots({&shooter}, [&] { return !shooter.weapon_pickups.empty(); }, 3000));
	EXPECT_EQ(shooter.weapon_pickups[0], WEAPON_GRENADE);
	ASSERT_TRUE(join(target, server, {&shooter}));
	int s = shooter.local_id();
	int t = target.local_id();

	shooter.want_weapon(WEAPON_GRENADE);
	shooter.aim(100, 0);
	ASSERT_TRUE(run_bots({&shooter, &target}, [&] {
		const NETOBJ_CHARACTER *chr = shooter.character(s);
		return chr && chr->weapon == WEAPON_GRENADE;
	}, 3000));
	shooter.hold_fire(true);

	ASSERT_TRUE(run_bots({&shooter, &target}, [&] { return !target.kills.empty(); }, 5000));
	shooter.hold_fire(false);
	EXPECT_EQ(target.kills[0].killer, s);
	EXPECT_EQ(target.kills[0].victim, t);
	EXPECT_EQ(target.kills[0].weapon, WEAPON_GRENADE);
	EXPECT_GT(shooter.extra_projectiles, 0);
	ASSERT_TRUE(run_bots({&shooter, &target}, [&] {
		const NETOBJ_PLAYER_INFO *info = shooter.player_info(s);
		return info && info->score == 1;
	}, 2000));
	const NETOBJ_PLAYER_INFO *victim_info = shooter.player_info(t);
	ASSERT_TRUE(victim_info);
	EXPECT_EQ(victim_info->score, 0);
	EXPECT_GE(server.wait_line(("kill killer='" + std::to_string(s) + ":shooter' victim='" + std::to_string(t) +
		":target' weapon=3 special=0").c_str(), 1000), 0);
	EXPECT_FALSE(server.sanitizer_report());
}

} // namespace
