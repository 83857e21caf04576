/* The in-game consoles behind one panel that slides down from the top:
 * the local console (0) runs lines in the engine console and shows all it
 * logs; the remote console (1) sends lines to the server after a login and
 * shows what the server answers. Each has its own input line, history and
 * backlog (rings that drop their oldest lines), Tab completion of command
 * names and a help row for the command being typed.
 *
 * Lines logged on another thread (the host-lookup worker) wait in a queue
 * under a lock and reach the local backlog on the main thread. */
#ifndef GAME_CLIENT_COMPONENTS_CONSOLE_H
#define GAME_CLIENT_COMPONENTS_CONSOLE_H

#include <base/system.h>
#include <engine/ringbuffer.h>
#include <game/client/component.h>
#include <game/client/lineinput.h>

#include <thread>

struct CONSOLE_COMMAND;

class CONSOLE : public COMPONENT
{
public:
	enum
	{
		CONSOLETYPE_LOCAL = 0,
		CONSOLETYPE_REMOTE,

		CONSOLE_CLOSED = 0,
		CONSOLE_OPENING,
		CONSOLE_OPEN,
		CONSOLE_CLOSING,

		RING_MEMORY = 65536,
		/* a backlog line keeps this many bytes, whole characters only */
		MAX_LINE_LENGTH = 255,
		/* lines from other threads waiting for the main thread */
		PENDING_MEMORY = 16384,
	};

	class INSTANCE
	{
	public:
		alignas(void *) char history_data[RING_MEMORY];
		RINGBUFFER *history;
		char *history_entry = nullptr;
		alignas(void *) char backlog_data[RING_MEMORY];
		RINGBUFFER *backlog;
		LINEINPUT input;
		int type;
		int completion_enumeration_count = 0;
		char completion_buffer[128] = {0};
		int completion_chosen = -1;
		int completion_flagmask;
		CONSOLE_COMMAND *command = nullptr;

		explicit INSTANCE(int type);
		/* what a password typed here must never show in: the history,
		   the completions and the help row */
		bool takes_password() const;
		void execute_line(const char *line);
		void print_line(const char *line);
		void on_input(INPUT_EVENT e);

	private:
		void complete();
		static void possible_commands_complete_callback(const char *name, void *user);
	};

	INSTANCE local_console{CONSOLETYPE_LOCAL};
	INSTANCE remote_console{CONSOLETYPE_REMOTE};
	int console_type = CONSOLETYPE_LOCAL;
	int console_state = CONSOLE_CLOSED;
	float state_change_end = 0.0f;
	float state_change_duration = 0.1f;

	CONSOLE();
	~CONSOLE() override;

	/* seconds since the first call */
	static float time_now();
	void toggle(int type) { toggle_at(type, time_now()); }
	void toggle_at(int type, float now);
	/* Steps the slide to now: the progress of the running opening or
	   closing, 1 once it is done. */
	float update_state_at(float now);
	/* the panel's height in UI units, full_height when open */
	float panel_height(float progress, float full_height) const;

	void print_line(int type, const char *line);
	static void client_console_print_callback(const char *line, void *user);
	/* Main thread: moves the lines other threads logged into the local
	   backlog, oldest first. */
	void flush_pending();
	INSTANCE *current_console() { return console_type == CONSOLETYPE_REMOTE ? &remote_console : &local_console; }

	void on_console_init() override;
	void on_reset() override {}
	void on_render() override;
	void on_message(int msg_type, void *raw) override {}
	bool on_input(INPUT_EVENT e) override;

private:
	void render_input_row(INSTANCE *instance, float x, float y, float font_size, float screen_width);
	void render_completions(INSTANCE *instance, float x, float y, float font_size);

	std::thread::id main_thread;
	LOCK pending_lock = nullptr;
	alignas(void *) char pending_data[PENDING_MEMORY];
	RINGBUFFER *pending;
};

#endif
