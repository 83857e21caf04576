/*
 * Follows the local player over start and finish tiles and keeps the demo of the fastest run. Each
 * frame on_render passes the way moved to update_along, which samples it and feeds update_at, the
 * state machine that starts recording, marks the finish and closes the run. on_message supplies
 * the official time in between, and the run stays in STATE_FINISHED until that time is there.
 * Closing has a fixed order: on_reset stops the recording but leaves the time, then keep_best
 * reads it and renames the file.
 */
#include "race.h"

#include "menus.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/config.h>
#include <engine/engine.h>
#include <game/client/gameclient.h>
#include <game/collision.h>
#include <game/protocol.h>

#include <stdlib.h>

static const char finished_in[] = " finished in: ";
static const char minutes_text[] = " minute(s) ";

/* the characters of s up to a space or the end, at most max of them */
static int word_length(const char *s, int max)
{
	int n = 0;
	while(n < max && s[n] && s[n] != ' ')
		n++;
	return n;
}

// For "<name> finished in: 1 minute(s) 23.45 second(s)" numbers starts at the "1", the unit takes
// 11 characters, secs starts at "23.45" and the result is 83.45.
float race_parse_finish(const char *text, const char *name, const char *gametype)
{
	int name_len = str_length(name);
	// An empty name would be found in any text.
	if(name_len == 0)
		return -1.0f;

	const char *numbers;
	if(str_comp(gametype, "HpRACE") == 0)
	{
		const char *at = str_find(text, name);
		if(!at)
			return -1.0f;
		const char *fin = str_find(at, finished_in);
		if(!fin)
			return -1.0f;
		numbers = fin + str_length(finished_in);
	}
	else
	{
		char head[128];
		str_format(head, sizeof(head), "%s%s", name, finished_in);
		int head_len = str_length(head);
		if(str_comp_num(text, head, head_len) != 0)
			return -1.0f;
		numbers = text + head_len;
	}

	char buf[16];
	// The limits of 5 and 10 characters keep both numbers within buf, terminator included.
	int n = word_length(numbers, 5);
	if(n == 0)
		return -1.0f;
	str_copy(buf, numbers, n + 1);
	int minutes = str_toint(buf);

	/* the minutes' unit is skipped by its length; a line that ends before
	   the seconds carries no time */
	const char *rest = numbers + n;
	int unit = str_length(minutes_text);
	if(str_length(rest) <= unit)
		return -1.0f;
	const char *secs = rest + unit;
	n = word_length(secs, 10);
	if(n == 0)
		return -1.0f;
	str_copy(buf, secs, n + 1);
	double seconds = atof(buf);
	double t = seconds + minutes * 60.0;
	// Written as a negated comparison so that NaN, which atof can return, is refused too.
	if(!(t > 0.0) || t > 1e7)
		return -1.0f;
	return (float)t;
}

float race_best_time_of(const char *filename, const char *prefix)
{
	int prefix_len = str_length(prefix);
	if(str_comp_num(filename, prefix, prefix_len) != 0)
		return -1.0f;
	const char *p = filename + prefix_len;
	int n = 0;
	// Stops at ".d", not at the first dot, so the decimals survive: after the prefix,
	// "83.450.demo" yields "83.450".
	while(n < 10 && p[n] && !(p[n] == '.' && p[n + 1] == 'd'))
		n++;
	if(n == 0)
		return -1.0f;
	char buf[16];
	str_copy(buf, p, n + 1);
	return (float)atof(buf);
}

void RACE::on_reset()
{
	has_last_pos = false;
	if(state != STATE_IDLE)
		client_demo_record_stop();
	// A finished run keeps its time because update_at calls keep_best right after this.
	if(state != STATE_FINISHED)
		time = 0.0f;
	state = STATE_IDLE;
	finish_tick = 0;
}

void RACE::on_message(int msg_type, void *raw)
{
	if(msg_type == NETMSGTYPE_SV_KILLMSG)
	{
		const NETMSG_SV_KILLMSG *msg = (const NETMSG_SV_KILLMSG *)raw;
		/* a death during the run loses it; after the finish it counts */
		if(msg->victim == gameclient.snap.local_cid && state == STATE_RUNNING)
			on_reset();
	}
	else if(msg_type == NETMSGTYPE_SV_CHAT)
	{
		const NETMSG_SV_CHAT *msg = (const NETMSG_SV_CHAT *)raw;
		// Only lines sent with cid -1 count, and only while a finished run waits for its time.
		if(msg->cid != -1 || state != STATE_FINISHED)
			return;
		int local = gameclient.snap.local_cid;
		if(!client_id_valid(local))
			return;
		SERVER_INFO info;
		client_serverinfo(&info);
		float t = race_parse_finish(msg->message, gameclient.clients[local].name, info.gametype);
		// Other chat, including other players' finishes, parses to -1 and leaves the time alone.
		if(t > 0.0f)
			time = t;
	}
}

// Relies on map and time still being those of the run, and on the recording being closed, since
// its file is renamed here.
void RACE::keep_best()
{
	char prefix[160], tmp[256], best[256], tmp_path[512], best_path[512];
	str_format(prefix, sizeof(prefix), "%s_best_", map);
	str_format(tmp, sizeof(tmp), "demos/%s_tmp.demo", map);
	str_format(best, sizeof(best), "demos/%s%5.3f.demo", prefix, time);
	engine_savepath(tmp, tmp_path, sizeof(tmp_path));
	engine_savepath(best, best_path, sizeof(best_path));

	/* only the save directory's runs are ours to replace */
	char user_folder[512];
	str_format(user_folder, sizeof(user_folder), "%s/demos/", client_user_directory());
	int user_len = str_length(user_folder);

	MENUS *menus = gameclient.menus;
	menus->demolist_populate();
	const MENUS::DEMO_ENTRY *old = nullptr;
	for(int i = 0; i < menus->num_demos; i++)
	{
		const MENUS::DEMO_ENTRY *e = &menus->demos[i];
		if(str_comp_num(e->path, user_folder, user_len) == 0 && race_best_time_of(e->name, prefix) >= 0.0f)
		{
			old = e;
			break;
		}
	}

	// A tie keeps the stored run.
	if(old && race_best_time_of(old->name, prefix) <= time)
		return; /* not faster: the next run overwrites the temporary demo */

	char old_path[512] = {0};
	if(old)
		str_copy(old_path, old->path, sizeof(old_path));
	// If the rename fails, the old best stays untouched.
	if(fs_rename(tmp_path, best_path) != 0)
	{
		dbg_msg("race", "could not store the best run as '%s'", best_path);
		return;
	}
	dbg_msg("race", "best run %.3f s kept as '%s'", time, best);
	/* the new best is in place before the old one goes */
	if(old && str_comp(old_path, best_path) != 0)
		fs_remove(old_path);
}

void RACE::update_at(int x, int y, int now)
{
	if(col_is_begin(x, y) && state != STATE_FINISHED && config.cl_auto_record)
	{
		// Standing on the start restarts the recording each time, so the demo begins about where
		// the player leaves the tile.
		if(state == STATE_RUNNING)
			on_reset();
		const char *m = client_demo_record("tmp");
		if(!m)
			return;
		str_copy(map, m, sizeof(map));
		state = STATE_RUNNING;
	}

	if(col_is_end(x, y) && state == STATE_RUNNING)
	{
		// Recording goes on for about one second past the finish, which also gives the chat line
		// time to arrive.
		finish_tick = now + client_tickspeed();
		state = STATE_FINISHED;
	}

	if(state == STATE_FINISHED && now > finish_tick && time > 0.0f)
	{
		on_reset();
		keep_best();
		time = 0.0f;
	}
}

void RACE::update_along(vec2 from, vec2 to, int now)
{
	/* a spawn or a teleporter: no way between the two places */
	if(distance(from, to) > MAX_FRAME_TRAVEL || col_intersect_line(from, to, nullptr, nullptr))
		from = to;

	/* each start or finish line crossed on the way, in order, then the
	   frame's place */
	int steps = (int)(distance(from, to) / PATH_STEP) + 1;
	int last_kind = 0;
	for(int i = 1; i < steps; i++)
	{
		vec2 p = from + (to - from) * ((float)i / (float)steps);
		int x = (int)p.x, y = (int)p.y;
		int kind = col_is_begin(x, y) ? 1 : col_is_end(x, y) ? 2 : 0;
		// Neighbouring samples on the same kind of tile count as one crossing.
		if(kind && kind != last_kind)
			update_at(x, y, now);
		last_kind = kind;
	}
	update_at((int)to.x, (int)to.y, now);
}

void RACE::on_render()
{
	if(!gameclient.snap.local_character)
	{
		// Forgetting the place keeps the next spawn from being joined to the last position by a
		// path.
		has_last_pos = false;
		return;
	}
	vec2 pos = gameclient.local_character_pos;
	update_along(has_last_pos ? last_pos : pos, pos, client_tick());
	last_pos = pos;
	has_last_pos = true;
}
