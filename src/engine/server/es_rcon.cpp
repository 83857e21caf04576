/* The remote console's two guards.
 *
 * Output: every line for a client waits in its queue and goes out only
 * while the connection's unacknowledged vital bytes stay below
 * SERVER_RCON_BACKLOG, so a long answer ("bans", a line of many commands)
 * is paced by the acknowledgements instead of overrunning the resend buffer
 * and closing the admin's connection.
 *
 * Logins: failures are counted per address, not per connection, so that a
 * reconnect buys no new guesses; the count decays by one every
 * SERVER_RCON_FORGIVE_SECONDS.
 */
#include "es_server.h"

#include <engine/packer.h>

static const char RCON_CUT_LINE[] = "-- output cut: more lines than the remote console holds --";

/* ---- output queue ---- */

void server_rcon_output_clear(SERVER_RCON_OUTPUT *out)
{
	out->start = 0;
	out->end = 0;
	out->cut = 0;
}

static void output_append(SERVER_RCON_OUTPUT *out, const char *text, int length)
{
	if(out->end + length + 1 > SERVER_RCON_QUEUE_SIZE)
	{
		mem_move(out->data, out->data + out->start, out->end - out->start);
		out->end -= out->start;
		out->start = 0;
	}
	mem_copy(out->data + out->end, text, length);
	out->data[out->end + length] = 0;
	out->end += length + 1;
}

int server_rcon_output_push(SERVER_RCON_OUTPUT *out, const char *line)
{
	if(out->cut)
		return 0;
	int length = str_length(line);
	if(length > MAX_RCON_LINE)
		length = MAX_RCON_LINE;
	if(out->end - out->start + length + 1 + (int)sizeof(RCON_CUT_LINE) > SERVER_RCON_QUEUE_SIZE)
	{
		output_append(out, RCON_CUT_LINE, (int)sizeof(RCON_CUT_LINE) - 1);
		out->cut = 1;
		return 0;
	}
	output_append(out, line, length);
	return 1;
}

const char *server_rcon_output_front(const SERVER_RCON_OUTPUT *out)
{
	return out->start < out->end ? out->data + out->start : nullptr;
}

void server_rcon_output_pop(SERVER_RCON_OUTPUT *out)
{
	if(out->start >= out->end)
		return;
	out->start += str_length(out->data + out->start) + 1;
	if(out->start >= out->end)
		server_rcon_output_clear(out);
}

/* ---- sending ---- */

/* Packed apart from the one outgoing message: a log line can arrive while
 * the game is between packing and sending its own. Remote-console output is
 * kept out of server demos. */
static int send_line(int client_id, const char *line)
{
	PACKER packer;
	packer_reset(&packer);
	packer_add_int(&packer, SYSMSG_RCON_LINE * 2 + 1);
	packer_add_string(&packer, line, MAX_RCON_LINE);
	if(packer.error)
		return 0;
	NET_CHUNK packet;
	mem_zero(&packet, sizeof(packet));
	packet.client_id = client_id;
	packet.flags = NETSENDFLAG_VITAL;
	packet.data = packer_data(&packer);
	packet.data_size = packer_size(&packer);
	return netserver_send(srv.run.net, &packet) == 0;
}

/* Sending can drop the client, which logs, which queues lines: those wait
 * for the next flush instead of recursing into this one. */
static int flushing = 0;

static void flush_client(int client_id)
{
	SERVER_CLIENT *c = &srv.run.clients[client_id];
	if(flushing || !srv.run.net)
		return;
	flushing = 1;
	const char *line;
	while(c->state != SRVCLIENT_STATE_EMPTY && (line = server_rcon_output_front(&c->rcon_output)) &&
		netserver_client_backlog(srv.run.net, client_id) < SERVER_RCON_BACKLOG)
	{
		if(!send_line(client_id, line))
		{
			/* not connected, or dropped by the send: nobody to wait for */
			server_rcon_output_clear(&c->rcon_output);
			break;
		}
		server_rcon_output_pop(&c->rcon_output);
	}
	flushing = 0;
}

void server_send_rcon_line(int client_id, const char *line)
{
	if(!client_id_valid(client_id) || srv.run.clients[client_id].state == SRVCLIENT_STATE_EMPTY)
		return;
	server_rcon_output_push(&srv.run.clients[client_id].rcon_output, line);
	flush_client(client_id);
}

void server_rcon_flush_output()
{
	for(int i = 0; i < MAX_CLIENTS; i++)
	{
		if(server_rcon_output_front(&srv.run.clients[i].rcon_output))
			flush_client(i);
	}
}

/* ---- login failures ---- */

/* The failures still in force at now, forgiving one per period passed. */
static int guesser_decay(SERVER_RCON_GUESSER *g, int64_t now)
{
	const int64_t period = (int64_t)SERVER_RCON_FORGIVE_SECONDS * time_freq();
	if(g->failures > 0 && now > g->since)
	{
		int64_t periods = (now - g->since) / period;
		if(periods >= g->failures)
			g->failures = 0;
		else
		{
			g->failures -= (int)periods;
			g->since += periods * period;
		}
	}
	return g->failures;
}

static SERVER_RCON_GUESSER *guesser_find(const NET_ADDRESS *addr)
{
	for(SERVER_RCON_GUESSER &g : srv.run.rcon_guessers)
	{
		if(g.failures > 0 && netaddr_equal_ip(&g.addr, addr))
			return &g;
	}
	return nullptr;
}

int server_rcon_failure_at(const NET_ADDRESS *addr, int64_t now)
{
	SERVER_RCON_GUESSER *g = guesser_find(addr);
	if(!g)
	{
		/* a free entry, else the one whose count moved longest ago */
		for(SERVER_RCON_GUESSER &other : srv.run.rcon_guessers)
		{
			if(!guesser_decay(&other, now))
			{
				g = &other;
				break;
			}
			if(!g || other.since < g->since)
				g = &other;
		}
		*g = SERVER_RCON_GUESSER();
		g->addr = *addr;
		g->addr.port = 0;
	}
	if(!guesser_decay(g, now))
		g->since = now;
	return ++g->failures;
}

void server_rcon_forget(const NET_ADDRESS *addr)
{
	SERVER_RCON_GUESSER *g = guesser_find(addr);
	if(g)
		*g = SERVER_RCON_GUESSER();
}

void server_rcon_guessers_reset()
{
	for(SERVER_RCON_GUESSER &g : srv.run.rcon_guessers)
		g = SERVER_RCON_GUESSER();
}
