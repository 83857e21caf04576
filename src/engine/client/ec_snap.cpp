/* Snapshot reception, the two smoothed clocks and the input ring.
 *
 * A snapshot arrives as a delta against a snapshot the client acknowledged,
 * int-packed and cut into parts:
 *
 *   SNAP        tick, delta distance, part count, part index, crc, size, bytes
 *   SNAPSINGLE  tick, delta distance, crc, size, bytes     (one part)
 *   SNAPEMPTY   tick, delta distance                       (nothing changed)
 *
 * delta tick = tick - distance; a negative one means the empty base. Every
 * part but the last carries exactly SNAP_PART_SIZE bytes, and all parts of a
 * tick agree on count, base and crc, else the tick is dropped. The rebuilt
 * snapshot's crc must match; it is stored by tick and acknowledged in the
 * next input.
 *
 * The game clock follows the snapshots' ticks, one tick behind the newest;
 * the prediction clock follows the server's INPUTTIMING answers, so that an
 * input reaches the server CLIENT_PREDICTION_MARGIN ms before its tick.
 */
#include "ec_client.h"

#include <engine/compression.h>
#include <engine/config.h>
#include <engine/demo.h>
#include <engine/packer.h>
#include <engine/client/graphics.h>

#include <limits.h>

// Work buffers of one reception: parts are collected in the first, int-unpacked into the second,
// and the delta is applied into the third. There is one set, so a single tick can be under
// assembly at a time.
static unsigned char snapshot_incomming_data[CLIENT_SNAP_RECV_SIZE];
static unsigned char snapshot_delta_data[CLIENT_SNAP_RECV_SIZE];
static unsigned char snapshot_rebuilt_data[SNAPSHOT_MAX_SIZE];
static const SNAPSHOT empty_snapshot = {0, 0};

/* the demo player's four areas: current, its copy, previous, its copy */
static unsigned char demo_snapshot_data[4][CLIENT_DEMO_SNAP_SIZE];

// Multiplies before dividing, in 64 bits, so nothing is lost to an early division. With 1000000
// clock ticks a second and 50 game ticks a second, tick 3 starts at 60000.
int64_t client_tick_start(int tick) { return (int64_t)tick * time_freq() / SERVER_TICK_SPEED; }

/* ---- smoothed clock ---- */

void st_init(SMOOTHTIME *st, int64_t target, int64_t now)
{
	st->snap = now;
	st->current = target;
	st->target = target;
	st->spikecounter = 0;
	st->adjustspeed[0] = 0.3f;
	st->adjustspeed[1] = 0.3f;
}

// Reads the clock without changing it. Both the current value and the target advance by the
// elapsed time, then the gap between them is closed by elapsed seconds times speed. With 1000
// clock ticks a second, current 1000, target 1200, speed 1 and 500 elapsed, the two stand at 1500
// and 1700 and the result is 1600.
int64_t st_get(const SMOOTHTIME *st, int64_t now)
{
	int64_t elapsed = now - st->snap;
	int64_t c = st->current + elapsed;
	int64_t t = st->target + elapsed;
	float adjust_speed = t > c ? st->adjustspeed[1] : st->adjustspeed[0];
	float a = ((float)elapsed / (float)time_freq()) * adjust_speed;
	// The share stops at 1, so a high speed or a long pause lands on the target and does not
	// overshoot it.
	if(a > 1.0f)
		a = 1.0f;
	/* whole ticks in 64 bits; only the correction goes through a float */
	return c + (int64_t)((float)(t - c) * a);
}

void st_update_int(SMOOTHTIME *st, int64_t target, int64_t now)
{
	// The current value must be taken before snap and target change: it fixes where the clock
	// stands now, so a new target bends its course without a jump.
	st->current = st_get(st, now);
	st->snap = now;
	st->target = target;
}

// Feeds one timing sample in ms, negative when late, to the clock and adapts one of its two
// speeds. The game clock passes direction 0, the prediction clock direction 1. Late samples double
// the speed for a faster catch-up, samples in time let it decay.
void st_update(SMOOTHTIME *st, GRAPH *graph, int64_t target, int time_left, int adjust_direction, int64_t now)
{
	int update_timer = 1;
	float *speed = &st->adjustspeed[adjust_direction];
	if(time_left < 0)
	{
		int is_spike = 0;
		// Only samples more than 50 ms late count as spikes. Each adds 5, so two in a row (5, 10)
		// leave the target alone and the third (15) is acted upon; every sample in time takes 1
		// off again.
		if(time_left < -50)
		{
			is_spike = 1;
			st->spikecounter += 5;
			if(st->spikecounter > 50)
				st->spikecounter = 50;
		}
		if(is_spike && st->spikecounter < 15)
		{
			/* one late packet is not a trend */
			update_timer = 0;
			graph_add(graph, (float)time_left, 1, 1, 0);
		}
		else
		{
			graph_add(graph, (float)time_left, 1, 0, 0);
			// Doubling stops once 30 is reached or passed: from 0.3 the speed climbs 0.6, 1.2 and
			// so on through 19.2 to 38.4, and stays there.
			if(*speed < 30.0f)
				*speed *= 2.0f;
		}
	}
	else
	{
		if(st->spikecounter)
			st->spikecounter--;
		graph_add(graph, (float)time_left, 0, 1, 0);
		*speed *= 0.95f;
		// The floor is above the starting speed, so the first sample in time lifts 0.3 to 2.
		if(*speed < 2.0f)
			*speed = 2.0f;
	}
	if(update_timer)
		st_update_int(st, target, now);
}

/* ---- debug graphs ---- */

void graph_init(GRAPH *g, float min, float max)
{
	g->min = min;
	g->max = max;
	g->index = 0;
}

void graph_add(GRAPH *g, float v, float r, float gr, float b)
{
	// The index moves before the write, so it names the newest value and the slot after it holds
	// the oldest.
	g->index = (g->index + 1) % CLIENT_GRAPH_VALUES;
	g->values[g->index] = v;
	g->colors[g->index][0] = r;
	g->colors[g->index][1] = gr;
	g->colors[g->index][2] = b;
}

void graph_scale_max(GRAPH *g)
{
	// Starting from 0 keeps the top of the scale at 0 or above even if all values are negative.
	g->max = 0;
	for(float v : g->values)
		if(v > g->max)
			g->max = v;
}

void graph_scale_min(GRAPH *g)
{
	// Starts from the maximum, so graph_scale_max has to run first or an outdated maximum caps the
	// result.
	g->min = g->max;
	for(float v : g->values)
		if(v < g->min)
			g->min = v;
}

void graph_render(GRAPH *g, float x, float y, float w, float h, const char *description)
{
	gfx_blend_normal();
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolor(0, 0, 0, 0.75f);
	gfx_quads_drawTL(x, y, w, h);
	gfx_quads_end();

	gfx_lines_begin();
	gfx_setcolor(0.95f, 0.95f, 0.95f, 1.0f);
	gfx_lines_draw(x, y + h / 2, x + w, y + h / 2);
	gfx_setcolor(0.5f, 0.5f, 0.5f, 0.75f);
	gfx_lines_draw(x, y + (h * 3) / 4, x + w, y + (h * 3) / 4);
	gfx_lines_draw(x, y + h / 4, x + w, y + h / 4);
	float range = g->max - g->min;
	// A flat graph would otherwise divide by zero below.
	if(range == 0)
		range = 1;
	// Walks from oldest to newest: i = 1 starts at the slot after index, and i = 127 ends at index
	// itself, so the line never joins the newest value back to the oldest.
	for(int i = 1; i < CLIENT_GRAPH_VALUES; i++)
	{
		float a0 = (i - 1) / (float)CLIENT_GRAPH_VALUES;
		float a1 = i / (float)CLIENT_GRAPH_VALUES;
		int i0 = (g->index + i) % CLIENT_GRAPH_VALUES;
		int i1 = (g->index + i + 1) % CLIENT_GRAPH_VALUES;
		float v0 = (g->values[i0] - g->min) / range;
		float v1 = (g->values[i1] - g->min) / range;
		gfx_setcolorvertex(0, g->colors[i0][0], g->colors[i0][1], g->colors[i0][2], 0.75f);
		gfx_setcolorvertex(1, g->colors[i1][0], g->colors[i1][1], g->colors[i1][2], 0.75f);
		gfx_lines_draw(x + a0 * w, y + h - v0 * h, x + a1 * w, y + h - v1 * h);
	}
	gfx_lines_end();

	gfx_texture_set(cls.debug_font);
	gfx_quads_text(x + 2, y + h - 16, 16, 1, 1, 1, 1, description);
	char buf[32];
	str_format(buf, sizeof(buf), "%.2f", g->max);
	gfx_quads_text(x + w - 8 * str_length(buf) - 8, y + 2, 16, 1, 1, 1, 1, buf);
	str_format(buf, sizeof(buf), "%.2f", g->min);
	gfx_quads_text(x + w - 8 * str_length(buf) - 8, y + h - 16, 16, 1, 1, 1, 1, buf);
}

/* ---- reception ---- */

static void client_snap_crc_error(int tick, int wanted, int got, int size, int delta_tick, int64_t now)
{
	if(config.debug)
		dbg_msg("client", "snapshot crc error #%d - tick=%d wantedcrc=%d gotcrc=%d compressed_size=%d delta_tick=%d",
			clc.snapcrcerrors + 1, tick, wanted, got, size, delta_tick);
	// Failures add one and good snapshots take one off, so the limit is reached by persistent
	// mismatches and not by a few scattered over a long connection.
	clc.snapcrcerrors++;
	if(clc.snapcrcerrors >= CLIENT_SNAP_CRC_ERRORS)
	{
		/* the base is not what the server thinks: ask for a full one */
		clc.ack_game_tick = -1;
		// Sent at once so the -1 need not wait for the next predicted tick. Before the first
		// prediction nothing goes out here, and the -1 travels with the first input instead.
		client_send_input(now);
		clc.snapcrcerrors = 0;
	}
}

/* Stores the completed snapshot of the tick and moves the clocks. */
static void client_finish_snapshot(int msg, int tick, int delta_tick, int crc, int size, int64_t now)
{
	// A negative delta tick keeps this empty base, which needs no lookup in the storage.
	const SNAPSHOT *base = &empty_snapshot;
	if(delta_tick >= 0)
	{
		SNAPSHOT *found = nullptr;
		if(snapstorage_get(&clc.snapshot_storage, delta_tick, nullptr, &found, nullptr) < 0)
		{
			if(config.debug)
				dbg_msg("client", "error, couldn't find the delta snapshot");
			// Without the base the delta is useless; the next input carries -1 so that the server
			// stops building on it.
			clc.ack_game_tick = -1;
			return;
		}
		base = found;
	}

	// With no payload bytes, as in SNAPEMPTY, the empty delta is applied and the rebuilt snapshot
	// equals its base.
	const void *delta = &snapshot_empty_delta;
	int delta_size = (int)sizeof(snapshot_empty_delta);
	if(size > 0)
	{
		delta_size = intpack_decompress(snapshot_incomming_data, size, snapshot_delta_data, sizeof(snapshot_delta_data));
		if(delta_size < 0)
		{
			dbg_msg("client", "snapshot of tick %d does not unpack", tick);
			return;
		}
		delta = snapshot_delta_data;
	}

	SNAPSHOT *rebuilt = (SNAPSHOT *)snapshot_rebuilt_data;
	int snap_size = snapshot_unpack_delta(base, rebuilt, delta, delta_size);
	if(snap_size < 0)
	{
		dbg_msg("client", "delta unpack failed!");
		return;
	}

	// SNAPEMPTY carries no checksum, so there is nothing to compare it with.
	if(msg != SYSMSG_SNAPEMPTY && (int)snapshot_crc(rebuilt) != crc)
	{
		client_snap_crc_error(tick, crc, (int)snapshot_crc(rebuilt), size, delta_tick, now);
		return;
	}
	if(clc.snapcrcerrors)
		clc.snapcrcerrors--;

	/* keep the base, the two shown snapshots and nothing older */
	int purge_tick = delta_tick;
	if(purge_tick < tick - CLIENT_SNAP_STORAGE_TICKS)
		purge_tick = tick - CLIENT_SNAP_STORAGE_TICKS;
	for(SNAP_HOLDER *h : clc.snapshots)
		if(h && h->tick < purge_tick)
			purge_tick = h->tick;
	snapstorage_purge_until(&clc.snapshot_storage, purge_tick);

	snapstorage_add(&clc.snapshot_storage, tick, now, snap_size, rebuilt, 1);
	// If the snapshot did not become the newest entry, leave without acknowledging it: the server
	// may only use bases that the client holds.
	SNAP_HOLDER *stored = clc.snapshot_storage.last;
	if(!stored || stored->tick != tick)
		return;
	if(demorec_isrecording())
		demorec_record_snapshot(tick, rebuilt, snap_size);

	clc.recived_snapshots++;
	clc.current_recv_tick = tick;

	// The first snapshot is merely stored. The second gives the pair needed for interpolation, so
	// the clocks start here and the client goes online; the holders, ticks and clocks are set
	// before the state change.
	if(clc.recived_snapshots == 2)
	{
		st_init(&clc.predicted_time, client_tick_start(tick), now);
		/* the prediction clock snaps to its first targets */
		clc.predicted_time.adjustspeed[1] = 1000.0f;
		st_init(&clc.game_time, client_tick_start(tick - 1), now);
		clc.snapshots[SNAP_PREV] = clc.snapshot_storage.first;
		clc.snapshots[SNAP_CURRENT] = clc.snapshot_storage.last;
		clc.prev_tick = clc.snapshots[SNAP_PREV]->tick;
		clc.current_tick = clc.snapshots[SNAP_CURRENT]->tick;
		clc.local_start_time = now;
		client_set_state(CLIENTSTATE_ONLINE);
	}

	if(clc.recived_snapshots >= 2)
	{
		int64_t now_game = st_get(&clc.game_time, now);
		// Milliseconds until the game clock reaches this tick. The clock aims one tick behind, so
		// at 50 ticks a second a snapshot arriving exactly on schedule has 20 ms left; a negative
		// value means the clock had already passed it.
		int time_left = (int)(((client_tick_start(tick) - now_game) * 1000) / time_freq());
		st_update(&clc.game_time, &cls.gametime_margin_graph, client_tick_start(tick - 1), time_left, 0, now);
	}

	// Acknowledged last, so each failure above leaves the previous acknowledgement or the -1 in
	// force.
	clc.ack_game_tick = tick;
}

// Reads the three message forms into one set of fields, where the defaults make SNAPSINGLE and
// SNAPEMPTY a snapshot of one part, and collects parts until the tick is complete. Parts may come
// in any order and more than once.
void client_process_snapshot(int msg, int64_t now)
{
	int tick = msg_unpack_int();
	int delta_distance = msg_unpack_int();
	int num_parts = 1;
	int part = 0;
	int crc = 0;
	int part_size = 0;
	if(msg == SYSMSG_SNAP)
	{
		num_parts = msg_unpack_int();
		part = msg_unpack_int();
	}
	if(msg != SYSMSG_SNAPEMPTY)
	{
		crc = msg_unpack_int();
		part_size = msg_unpack_int();
	}
	if(msg_unpack_error() || part_size < 0 || part_size > SNAP_PART_SIZE)
		return;
	const unsigned char *data = msg_unpack_raw(part_size);
	if(msg_unpack_error() || (part_size && !data))
		return;

	// Ticks older than the one being received are dropped; an equal tick passes because it may
	// bring further parts.
	if(cls.state < CLIENTSTATE_LOADING || tick < clc.current_recv_tick)
		return;
	// Both numbers come from the network and their difference may not fit an int, so it is formed
	// in 64 bits and checked before the cast.
	int64_t delta_tick64 = (int64_t)tick - delta_distance;
	if(delta_tick64 < INT_MIN || delta_tick64 > INT_MAX)
		return;
	int delta_tick = (int)delta_tick64;
	// The part index becomes a buffer offset and a shift count below, so it has to be in range
	// first.
	if(num_parts < 1 || num_parts > MAX_SNAP_PARTS || part < 0 || part >= num_parts)
		return;
	/* every part but the last is full */
	if(part != num_parts - 1 && part_size != SNAP_PART_SIZE)
		return;

	if(tick != clc.current_recv_tick || !clc.snapshot_parts)
	{
		/* a newer tick ends an incomplete older one */
		clc.snapshot_parts = 0;
		clc.current_recv_tick = tick;
		clc.recv_num_parts = num_parts;
		clc.recv_delta_tick = delta_tick;
		clc.recv_crc = crc;
		clc.recv_last_part_size = -1;
	}
	else if(num_parts != clc.recv_num_parts || delta_tick != clc.recv_delta_tick || crc != clc.recv_crc)
	{
		dbg_msg("client", "parts of snapshot %d disagree, dropped", tick);
		clc.snapshot_parts = 0;
		return;
	}

	mem_copy(&snapshot_incomming_data[part * SNAP_PART_SIZE], data, (unsigned)part_size);
	// One bit per part: a repeated part sets the same bit again and does not count twice.
	clc.snapshot_parts |= 1u << part;
	if(part == num_parts - 1)
		clc.recv_last_part_size = part_size;

	// Shifting a 32-bit value by 32 is undefined, hence the special case. Three parts give the
	// mask 7.
	unsigned all = num_parts == 32 ? 0xffffffffu : (1u << num_parts) - 1;
	if(clc.snapshot_parts != all)
		return;
	// Cleared before the lookup, so a repeated part of a finished tick begins a new collection,
	// which ends at the stored-tick test if it completes.
	clc.snapshot_parts = 0;

	/* a tick already stored is not stored twice */
	if(snapstorage_get(&clc.snapshot_storage, tick, nullptr, nullptr, nullptr) >= 0)
		return;
	int size = (num_parts - 1) * SNAP_PART_SIZE + clc.recv_last_part_size;
	client_finish_snapshot(msg, tick, delta_tick, crc, size, now);
}

// Takes the server's answer on how early an input arrived and retargets the prediction clock. The
// input is found by its tick in the ring; an answer for a tick no longer there leaves the clock
// alone.
void client_process_inputtiming(int64_t now)
{
	int input_predtick = msg_unpack_int();
	int time_left = msg_unpack_int();
	if(msg_unpack_error())
		return;
	if(time_left < 0)
		clc.late_input_tick = input_predtick;
	for(SENT_INPUT &in : clc.inputs)
	{
		if(in.tick != input_predtick)
			continue;
		// The surplus over the wanted margin: 30 ms left gives 20 ms, and the target moves back by
		// that much; 4 ms left gives -6 ms and the target moves ahead.
		float margin = (float)(time_left - CLIENT_PREDICTION_MARGIN) / 1000.0f;
		// The predicted time at sending plus the time since then is where that clock would stand
		// now without corrections; the margin is applied to this, so corrections made meanwhile
		// are not counted twice.
		int64_t target = in.predicted_time + (now - in.time) - (int64_t)(margin * (float)time_freq());
		st_update(&clc.predicted_time, &cls.inputtime_margin_graph, target, time_left, 1, now);
		return;
	}
}

/* ---- input ---- */

void client_send_input(int64_t now)
{
	// No tick has been predicted yet, so there is none to label the input with.
	if(clc.current_predtick <= 0)
		return;
	SENT_INPUT *in = &clc.inputs[clc.current_input];
	mem_zero(in->data, sizeof(in->data));
	int size = modc_snap_input(in->data);
	if(size <= 0)
		return;
	if(size > (int)sizeof(in->data))
		size = (int)sizeof(in->data);

	msg_pack_start_system(SYSMSG_INPUT, MSGFLAG_FLUSH);
	msg_pack_int(clc.ack_game_tick);
	msg_pack_int(clc.current_predtick);
	msg_pack_int(size);
	// The size is in bytes, the payload is packed as ints of four bytes.
	for(int i = 0; i < size / 4; i++)
		msg_pack_int(in->data[i]);
	msg_pack_end();

	in->tick = clc.current_predtick;
	// Kept with the send time for client_process_inputtiming, which needs both when the answer
	// arrives.
	in->predicted_time = st_get(&clc.predicted_time, now);
	in->time = now;
	clc.current_input = (clc.current_input + 1) % CLIENT_INPUT_RING;
	client_send_msg();
}

// The newest input at or before the tick: with inputs for 10, 12 and 15, asking for 14 gives that
// of 12. Null if there is none. The pointer leads into the ring, so its contents change once the
// slot is reused.
int *client_get_input(int tick)
{
	SENT_INPUT *best = nullptr;
	for(SENT_INPUT &in : clc.inputs)
		if(in.tick >= 0 && in.tick <= tick && (!best || in.tick > best->tick))
			best = &in;
	return best ? best->data : nullptr;
}

void client_on_enter_game()
{
	for(SENT_INPUT &in : clc.inputs)
		in.tick = -1;
	clc.current_input = 0;
	// The holders belong to the storage emptied below, so the pointers to them must go as well.
	clc.snapshots[SNAP_CURRENT] = nullptr;
	clc.snapshots[SNAP_PREV] = nullptr;
	snapstorage_purge_all(&clc.snapshot_storage);
	// Back at 0, the second snapshot from now on starts both clocks anew.
	clc.recived_snapshots = 0;
	clc.snapshot_parts = 0;
	clc.current_predtick = 0;
	clc.current_recv_tick = 0;
	/* a base of the previous map must not be acknowledged on this one */
	clc.ack_game_tick = -1;
}

/* ---- per frame ---- */

void client_update_ticks(int64_t now)
{
	int64_t game = st_get(&clc.game_time, now);
	int64_t pred = st_get(&clc.predicted_time, now);
	int repredict = 0;

	// Steps through the stored snapshots until the current one starts at or after the game clock,
	// or no newer one exists, which normally puts the clock between previous and current. After a
	// stall several steps may run in one frame, and the game is told of each, once holders and
	// ticks are in place for it to read.
	while(clc.snapshots[SNAP_CURRENT])
	{
		SNAP_HOLDER *cur = clc.snapshots[SNAP_CURRENT];
		if(client_tick_start(cur->tick) >= game || !cur->next)
			break;
		clc.snapshots[SNAP_PREV] = cur;
		clc.snapshots[SNAP_CURRENT] = cur->next;
		clc.current_tick = cur->next->tick;
		clc.prev_tick = cur->tick;
		modc_newsnapshot();
		repredict = 1;
	}

	if(clc.snapshots[SNAP_CURRENT] && clc.snapshots[SNAP_PREV])
	{
		int64_t cur_start = client_tick_start(clc.snapshots[SNAP_CURRENT]->tick);
		int64_t prev_start = client_tick_start(clc.snapshots[SNAP_PREV]->tick);
		int64_t span = cur_start - prev_start;
		// Position between the two snapshots: with ticks 100 and 102 and the clock at the start of
		// 101 it is 0.5. It passes 1 when the next snapshot is overdue.
		clc.intratick = span ? (float)(game - prev_start) / (float)span : 0.0f;
		clc.ticktime = (float)(game - prev_start) / (float)time_freq();

		// The tick being worked towards, hence the +1: a prediction clock at 100.4 ticks gives
		// tick 101 and a predintratick of 0.4.
		int64_t predtick64 = pred * SERVER_TICK_SPEED / time_freq() + 1;
		int prev_tick = clc.snapshots[SNAP_PREV]->tick;
		// More than one second away from the previous snapshot, the clock is restarted at the
		// current one instead of sliding back. This range also keeps the cast to int below within
		// bounds.
		if(predtick64 < (int64_t)prev_tick - SERVER_TICK_SPEED || predtick64 > (int64_t)prev_tick + SERVER_TICK_SPEED)
		{
			dbg_msg("client", "prediction time reset!");
			st_init(&clc.predicted_time, cur_start, now);
			pred = cur_start;
			predtick64 = pred * SERVER_TICK_SPEED / time_freq() + 1;
		}
		int new_predtick = (int)predtick64;
		int64_t pred_prev_start = client_tick_start(new_predtick - 1);
		int64_t pred_span = client_tick_start(new_predtick) - pred_prev_start;
		clc.predintratick = pred_span ? (float)(pred - pred_prev_start) / (float)pred_span : 0.0f;

		// The predicted tick only moves forward here, and one input is sent per advance. If a
		// frame skips several ticks, only the newest gets an input.
		if(new_predtick > clc.current_predtick)
		{
			clc.current_predtick = new_predtick;
			repredict = 1;
			client_send_input(now);
		}
	}

	// Prediction runs after a new snapshot or a new predicted tick, and only while it leads the
	// snapshot by less than one second, which bounds the ticks to simulate.
	if(repredict && clc.current_predtick > clc.current_tick && clc.current_predtick < clc.current_tick + SERVER_TICK_SPEED)
		modc_predict();
}

/* ---- what the game reads ---- */

static SNAP_HOLDER *client_snap_holder(int snapid)
{
	dbg_assert(snapid >= 0 && snapid < 2, "invalid snapid");
	if(cls.state == CLIENTSTATE_DEMOPLAYBACK)
		return cls.demo_snapshots[snapid];
	return clc.snapshots[snapid];
}

// The game's access goes through alt_snap, so what it invalidates leaves snap untouched. A missing
// holder counts as zero items.
int snap_num_items(int snapid)
{
	SNAP_HOLDER *h = client_snap_holder(snapid);
	return h ? h->alt_snap->num_items : 0;
}

void *snap_get_item(int snapid, int index, SNAP_ITEM *item)
{
	SNAP_HOLDER *h = client_snap_holder(snapid);
	dbg_assert(h && index >= 0 && index < h->alt_snap->num_items, "invalid item index");
	SNAPSHOT_ITEM *i = snapshot_get_item(h->alt_snap, index);
	item->datasize = snapshot_get_item_datasize(h->alt_snap, index);
	item->type = snapitem_type(i);
	item->id = snapitem_id(i);
	return (void *)snapitem_data(i);
}

void *snap_find_item(int snapid, int type, int id)
{
	SNAP_HOLDER *h = client_snap_holder(snapid);
	if(!h)
		return nullptr;
	// The key holds the type in the upper 16 bits and the id in the lower: type 3 with id 5 is
	// 0x30005.
	int index = snapshot_get_item_index(h->alt_snap, (type << 16) | id);
	if(index < 0)
		return nullptr;
	return (void *)snapitem_data(snapshot_get_item(h->alt_snap, index));
}

void snap_invalidate_item(int snapid, int index)
{
	SNAP_HOLDER *h = client_snap_holder(snapid);
	if(!h || index < 0 || index >= h->alt_snap->num_items)
		return;
	// Only the key is overwritten; the item keeps its place, so the count and the other indexes
	// stay valid during a loop over them.
	snapshot_get_item(h->alt_snap, index)->type_and_id = -1;
}

int client_tick() { return cls.state == CLIENTSTATE_DEMOPLAYBACK ? demorec_playback_info()->current_tick : clc.current_tick; }
int client_prevtick() { return cls.state == CLIENTSTATE_DEMOPLAYBACK ? demorec_playback_info()->previous_tick : clc.prev_tick; }
float client_intratick() { return cls.state == CLIENTSTATE_DEMOPLAYBACK ? demorec_playback_info()->intratick : clc.intratick; }
float client_ticktime() { return cls.state == CLIENTSTATE_DEMOPLAYBACK ? demorec_playback_info()->tick_time : clc.ticktime; }
int client_predtick() { return clc.current_predtick; }
float client_predintratick() { return clc.predintratick; }
int client_tickspeed() { return SERVER_TICK_SPEED; }
float client_frametime() { return cls.frametime; }
float client_localtime() { return (float)(time_get() - clc.local_start_time) / (float)time_freq(); }

/* ---- demo playback ---- */

void client_demo_snapshots_reset()
{
	mem_zero(demo_snapshot_data, sizeof(demo_snapshot_data));
	for(int i = 0; i < 2; i++)
	{
		SNAP_HOLDER *h = &cls.demo_holders[i];
		mem_zero(h, sizeof(*h));
		h->tick = -1;
		h->snap = (SNAPSHOT *)demo_snapshot_data[i * 2];
		h->alt_snap = (SNAPSHOT *)demo_snapshot_data[i * 2 + 1];
		cls.demo_snapshots[i] = h;
	}
}

void client_democallback_snapshot(const void *data, int size)
{
	/* the player checked the snapshot's form; its size is checked here */
	if(size < 0 || size > CLIENT_DEMO_SNAP_SIZE || snapshot_validate((const SNAPSHOT *)data, size) != 0)
	{
		dbg_msg("client", "demo snapshot of %d bytes does not fit, playback stopped", size);
		demorec_playback_stop();
		return;
	}
	// The older holder is recycled: current becomes previous, and the new data overwrites the
	// areas that were previous, so no memory is allocated during playback.
	SNAP_HOLDER *h = cls.demo_snapshots[SNAP_PREV];
	cls.demo_snapshots[SNAP_PREV] = cls.demo_snapshots[SNAP_CURRENT];
	cls.demo_snapshots[SNAP_CURRENT] = h;
	mem_copy(h->snap, data, (unsigned)size);
	mem_copy(h->alt_snap, data, (unsigned)size);
	h->snap_size = size;
	h->tick = demorec_playback_info()->current_tick;
	clc.current_tick = demorec_playback_info()->current_tick;
	clc.prev_tick = demorec_playback_info()->previous_tick;
	// Called last, since the game reads the new holders and ticks from within it.
	modc_newsnapshot();
}
