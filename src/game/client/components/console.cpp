/*
 * Runs a local and a remote console inside one sliding panel. Keys pass from CONSOLE::on_input to
 * the console shown, whose execute_line runs the line here or sends it to the server; printed
 * lines go into a backlog that on_render draws. Lines printed by other threads wait in the pending
 * ring, under pending_lock, until the main thread moves them over. console_state and
 * state_change_end drive the slide. on_console_init has to run on the main thread, because it
 * records that thread and creates the lock.
 */
#include "console.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <engine/console.h>
#include <game/client/render.h>
#include <game/client/ui.h>
#include <game/content.h>
#include <game/protocol.h>

#include <cmath>

/* ---- one console ---- */

CONSOLE::INSTANCE::INSTANCE(int t)
{
	// Both rings live in the object's own arrays, so an instance must not be copied or moved.
	history = ringbuf_init(history_data, sizeof(history_data), RINGBUF_FLAG_RECYCLE);
	backlog = ringbuf_init(backlog_data, sizeof(backlog_data), RINGBUF_FLAG_RECYCLE);
	type = t;
	completion_flagmask = type == CONSOLETYPE_LOCAL ? CFGFLAG_CLIENT : CFGFLAG_SERVER;
}

// Asked anew at each use, so masking, history and completion change as soon as the login state
// does.
bool CONSOLE::INSTANCE::takes_password() const { return type == CONSOLETYPE_REMOTE && !client_rcon_authed(); }

void CONSOLE::INSTANCE::execute_line(const char *line)
{
	// The same input line serves two purposes in the remote console: until the login succeeds it
	// is sent as the password, afterwards as a command.
	if(type == CONSOLETYPE_LOCAL)
		console_execute_line(line);
	else if(client_rcon_authed())
		client_rcon(line);
	else
		client_rcon_auth("", line);
}

void CONSOLE::INSTANCE::print_line(const char *line)
{
	int len = str_length(line);
	// The entry is allocated at the exact length plus the terminator, and the UTF-8 copy keeps the
	// cut from splitting a character.
	if(len > MAX_LINE_LENGTH)
		len = MAX_LINE_LENGTH;
	char *entry = (char *)ringbuf_allocate(backlog, len + 1);
	if(entry)
		str_utf8_copy(entry, line, len + 1);
}

void CONSOLE::INSTANCE::possible_commands_complete_callback(const char *name, void *user)
{
	INSTANCE *instance = (INSTANCE *)user;
	// The matches arrive one at a time, so the chosen one is found by counting: with
	// completion_chosen 2, the third name is put into the input.
	if(instance->completion_chosen == instance->completion_enumeration_count)
		instance->input.set(name);
	instance->completion_enumeration_count++;
}

void CONSOLE::INSTANCE::complete()
{
	// Any other key press resets this to -1, so the first Tab picks match 0.
	completion_chosen++;
	completion_enumeration_count = 0;
	// Tab itself leaves completion_buffer alone, so repeated presses step through the same list
	// although the input now holds a completed name.
	console_possible_commands(completion_buffer, completion_flagmask, possible_commands_complete_callback, this);
	/* past the last match: wrap to the first */
	if(completion_enumeration_count && completion_chosen >= completion_enumeration_count)
	{
		// With three matches the fourth Tab arrives with 3, which wraps to 0, and a second pass
		// fetches the first name. The count test above also prevents a division by zero when
		// nothing matches.
		completion_chosen %= completion_enumeration_count;
		completion_enumeration_count = 0;
		console_possible_commands(completion_buffer, completion_flagmask, possible_commands_complete_callback, this);
	}
}

void CONSOLE::INSTANCE::on_input(INPUT_EVENT e)
{
	bool handled = false;
	if(e.flags & INPFLAG_PRESS)
	{
		if(e.key == KEYCODE_RETURN || e.key == KEYCODE_KP_ENTER)
		{
			if(input.get_length())
			{
				/* a password is never kept */
				if(!takes_password())
				{
					// Includes the terminator, since history entries are read back as plain
					// strings.
					const int size = input.get_length() + 1;
					char *entry = (char *)ringbuf_allocate(history, size);
					if(entry)
						mem_copy(entry, input.get_string(), size);
				}
				execute_line(input.get_string());
				input.clear();
				// Null means that no history is being browsed, so the next Up starts at the newest
				// entry.
				history_entry = nullptr;
			}
			handled = true;
		}
		else if(e.key == KEYCODE_UP)
		{
			if(history_entry)
			{
				// At the oldest entry there is no previous one, and the position stays where it
				// is.
				char *older = (char *)ringbuf_prev(history, history_entry);
				if(older)
					history_entry = older;
			}
			else
				history_entry = (char *)ringbuf_last(history);
			// With an empty history the typed text is left alone.
			if(history_entry)
				input.set(history_entry);
			handled = true;
		}
		else if(e.key == KEYCODE_DOWN)
		{
			/* only a press that ends the browsing clears the line */
			if(history_entry)
			{
				history_entry = (char *)ringbuf_next(history, history_entry);
				if(history_entry)
					input.set(history_entry);
				else
					input.clear();
			}
			handled = true;
		}
		else if(e.key == KEYCODE_TAB && !takes_password())
			complete();

		// Tab is left out, because resetting the choice here would make each Tab pick the first
		// match again.
		if(e.key != KEYCODE_TAB)
		{
			completion_chosen = -1;
			// A password is not copied out of the input line, neither for completion nor for the
			// command lookup below.
			if(takes_password())
				completion_buffer[0] = 0;
			else
				str_copy(completion_buffer, input.get_string(), sizeof(completion_buffer));
		}

		command = nullptr;
		if(!takes_password())
		{
			char word[64];
			int i = 0;
			for(const char *c = input.get_string(); *c && *c != ' ' && i < (int)sizeof(word) - 1; c++)
				word[i++] = *c;
			word[i] = 0;
			command = console_get_command(word);
		}
	}

	if(!handled)
		input.process_input(e);
}

/* ---- the panel ---- */

CONSOLE::CONSOLE() { pending = ringbuf_init(pending_data, sizeof(pending_data), RINGBUF_FLAG_RECYCLE); }

CONSOLE::~CONSOLE()
{
	// Without a lock on_console_init has not run, so there is no print callback to remove either.
	if(!pending_lock)
		return;
	/* lines logged during the exit must not reach a destroyed lock */
	console_register_print_callback(nullptr, nullptr);
	lock_destroy(pending_lock);
}

float CONSOLE::time_now()
{
	// Counted from the first call, because a float holding the raw clock would be too coarse for a
	// short slide.
	static const int64_t start = time_get();
	return float(time_get() - start) / float(time_freq());
}

static void con_toggle_local_console(CONSOLE_ARGS *result, void *user_data)
{
	((CONSOLE *)user_data)->toggle(CONSOLE::CONSOLETYPE_LOCAL);
}

static void con_toggle_remote_console(CONSOLE_ARGS *result, void *user_data)
{
	((CONSOLE *)user_data)->toggle(CONSOLE::CONSOLETYPE_REMOTE);
}

void CONSOLE::on_console_init()
{
	// The thread id and the lock must both be ready before the callback is registered, since
	// another thread may print straight away.
	main_thread = std::this_thread::get_id();
	if(!pending_lock)
		pending_lock = lock_create();
	console_register_print_callback(client_console_print_callback, this);

	static CONSOLE_COMMAND commands[] = {
		{"toggle_local_console", "", CFGFLAG_CLIENT, con_toggle_local_console, this, "Toggle local console", nullptr},
		{"toggle_remote_console", "", CFGFLAG_CLIENT, con_toggle_remote_console, this, "Toggle remote console",
			nullptr},
	};
	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);
}

void CONSOLE::print_line(int type, const char *line)
{
	if(type == CONSOLETYPE_LOCAL)
		local_console.print_line(line);
	else if(type == CONSOLETYPE_REMOTE)
		remote_console.print_line(line);
}

void CONSOLE::client_console_print_callback(const char *line, void *user)
{
	CONSOLE *console = (CONSOLE *)user;
	if(std::this_thread::get_id() == console->main_thread)
	{
		// Lines that other threads printed earlier go first, which keeps the backlog in order.
		console->flush_pending();
		console->local_console.print_line(line);
		return;
	}

	/* another thread: the backlog is the main thread's alone */
	int len = str_length(line);
	if(len > MAX_LINE_LENGTH)
		len = MAX_LINE_LENGTH;
	// Held over both the allocation and the copy, so that flush_pending can not read a
	// half-written line.
	lock_wait(console->pending_lock);
	char *entry = (char *)ringbuf_allocate(console->pending, len + 1);
	if(entry)
		str_utf8_copy(entry, line, len + 1);
	lock_release(console->pending_lock);
}

void CONSOLE::flush_pending()
{
	if(!pending_lock)
		return;
	lock_wait(pending_lock);
	// Each line is copied into the backlog before it is popped. Nothing in this loop may print to
	// the console: the print callback would come back into flush_pending and wait for the lock
	// already held.
	for(char *line = (char *)ringbuf_first(pending); line; line = (char *)ringbuf_first(pending))
	{
		local_console.print_line(line);
		ringbuf_popfirst(pending);
	}
	lock_release(pending_lock);
}

void CONSOLE::toggle_at(int type, float now)
{
	// A closing panel does not belong here: asking for the other console then turns the slide
	// round and opens the panel with it.
	if(console_type != type && (console_state == CONSOLE_OPENING || console_state == CONSOLE_OPEN))
	{
		/* the panel stays and shows the other console */
	}
	else
	{
		if(console_state == CONSOLE_CLOSED || console_state == CONSOLE_OPEN)
			state_change_end = now + state_change_duration;
		else
		{
			/* reverse from where the slide stands */
			const float left = state_change_end - now;
			// With a duration of 1 s, a toggle 0.3 s into opening finds 0.7 s left and ends the
			// closing 0.3 s from now. Progress then starts at 0.7, which panel_height turns into 1
			// - 0.7 = 0.3, the share reached before, so the panel does not jump.
			state_change_end = now + state_change_duration - left;
		}

		if(console_state == CONSOLE_CLOSED || console_state == CONSOLE_CLOSING)
		{
			// The mouse mode follows the direction of the slide: absolute as the panel opens,
			// relative again as soon as it starts to close.
			inp_mouse_mode_absolute();
			console_state = CONSOLE_OPENING;
		}
		else
		{
			inp_mouse_mode_relative();
			console_state = CONSOLE_CLOSING;
		}
	}
	console_type = type;
}

float CONSOLE::update_state_at(float now)
{
	// state_change_end minus the duration is when the slide began, so this is the share of it that
	// has passed.
	float progress = (now - (state_change_end - state_change_duration)) / state_change_duration;
	if(progress >= 1.0f)
	{
		if(console_state == CONSOLE_CLOSING)
			console_state = CONSOLE_CLOSED;
		else if(console_state == CONSOLE_OPENING)
			console_state = CONSOLE_OPEN;
		progress = 1.0f;
	}
	// Kept within 0 to 1, because acosf in panel_height gives no number for arguments beyond 1.
	return progress < 0.0f ? 0.0f : progress;
}

float CONSOLE::panel_height(float progress, float full_height) const
{
	float t = 1.0f;
	if(console_state == CONSOLE_OPENING)
		t = progress;
	else if(console_state == CONSOLE_CLOSING)
		t = 1.0f - progress;
	// Follows a quarter circle, so the edge moves fast at first and settles gently when opening: t
	// 0 gives 0, 0.5 gives about 0.87 of the full height and 1 gives all of it.
	return full_height * sinf(acosf(1.0f - t));
}

bool CONSOLE::on_input(INPUT_EVENT e)
{
	// A panel that is still closing keeps taking input; only a fully closed one lets it through.
	if(console_state == CONSOLE_CLOSED)
		return false;
	/* the function keys stay bound over the console */
	if(e.key >= KEYCODE_F1 && e.key <= KEYCODE_F15)
		return false;

	if((e.flags & INPFLAG_PRESS) && e.key == KEYCODE_ESCAPE)
		toggle(console_type);
	else
		current_console()->on_input(e);
	return true;
}

/* ---- drawing ---- */

namespace {

// Carries the drawing state from one callback to the next; count is the index of the name being
// drawn.
struct COMPLETION_RENDER
{
	TEXT_CURSOR *cursor;
	const char *typed;
	int wanted;
	int count;
};

void render_completion_name(const char *name, void *user)
{
	COMPLETION_RENDER *info = (COMPLETION_RENDER *)user;
	TEXT_CURSOR *cursor = info->cursor;
	if(info->count == info->wanted)
	{
		// Measured first, because the highlight box has to be drawn before the text that stands on
		// it.
		const float width = gfx_text_width(cursor->font_set, cursor->font_size, name, -1);
		gfx_texture_set(-1);
		gfx_quads_begin();
		gfx_setcolor(229.0f / 255.0f, 185.0f / 255.0f, 4.0f / 255.0f, 0.85f);
		draw_round_rect(cursor->x - 3, cursor->y, width + 5, cursor->font_size + 4, cursor->font_size / 3);
		gfx_quads_end();
		gfx_text_color(0.05f, 0.05f, 0.05f, 1);
		gfx_text_ex(cursor, name, -1);
	}
	else if(const char *match = str_find_nocase(name, info->typed))
	{
		// The name is drawn in three pieces so that the typed part stands out: "con" in
		// "toggle_local_console" gives 13 characters before, 3 highlighted and "sole" after.
		const int before = (int)(match - name), matched = str_length(info->typed);
		gfx_text_color(0.5f, 0.5f, 0.5f, 1);
		gfx_text_ex(cursor, name, before);
		gfx_text_color(229.0f / 255.0f, 185.0f / 255.0f, 4.0f / 255.0f, 1);
		gfx_text_ex(cursor, match, matched);
		gfx_text_color(0.5f, 0.5f, 0.5f, 1);
		gfx_text_ex(cursor, match + matched, -1);
	}
	// Counted for each name, drawn or not, so the index agrees with the counting in the Tab
	// completion.
	info->count++;
	cursor->x += 7.0f;
}

/* the typed text as one star a character */
void stars_of(const char *text, int bytes, char *out, int size)
{
	int n = 0;
	for(int i = 0; i < bytes && text[i] && n < size - 1; i++)
	{
		// UTF-8 continuation bytes have 10 as their top bits and are skipped, so a two-byte
		// character gives one star.
		if(((unsigned char)text[i] & 0xc0) != 0x80)
			out[n++] = '*';
	}
	out[n] = 0;
}

/* a strip 10 high across the screen, black fading from top to bottom */
void draw_black_fade(float y, float width, float top_alpha, float bottom_alpha)
{
	gfx_texture_set(-1);
	gfx_quads_begin();
	gfx_setcolorvertex(0, 0, 0, 0, top_alpha);
	gfx_setcolorvertex(1, 0, 0, 0, top_alpha);
	gfx_setcolorvertex(2, 0, 0, 0, bottom_alpha);
	gfx_setcolorvertex(3, 0, 0, 0, bottom_alpha);
	gfx_quads_drawTL(0, y, width, 10.0f);
	gfx_quads_end();
}

} // namespace

void CONSOLE::render_input_row(INSTANCE *instance, float x, float y, float font_size, float screen_width)
{
	TEXT_CURSOR cursor;
	gfx_text_set_cursor(&cursor, x, y, font_size, TEXTFLAG_RENDER);
	gfx_text_color(1, 1, 1, 1);

	const char *prompt = "> ";
	if(instance->type == CONSOLETYPE_REMOTE)
	{
		if(client_rcon_authed())
			prompt = "rcon> ";
		else if(client_state() == CLIENTSTATE_ONLINE)
			prompt = "ENTER PASSWORD> ";
		else
			prompt = "NOT CONNECTED> ";
	}
	gfx_text_ex(&cursor, prompt, -1);

	const char *text = instance->input.get_string();
	const int at = instance->input.cursor_offset();
	char before[LINEINPUT::MAX_SIZE], after[LINEINPUT::MAX_SIZE];
	if(instance->takes_password())
	{
		// Split at the caret like plain text, so the caret stands at the right star. The second
		// call relies on the terminator to stop.
		stars_of(text, at, before, sizeof(before));
		stars_of(text + at, LINEINPUT::MAX_SIZE, after, sizeof(after));
	}
	else
	{
		// The size includes the terminator: with the caret at 3 in "status", 4 bytes give "sta"
		// and the rest is "tus". The limit keeps the copy inside the array.
		str_copy(before, text, at + 1 < (int)sizeof(before) ? at + 1 : (int)sizeof(before));
		str_copy(after, text + at, sizeof(after));
	}
	gfx_text_ex(&cursor, before, -1);
	// A copy of the cursor draws the caret, so the text after it keeps its place.
	TEXT_CURSOR caret = cursor;
	gfx_text_ex(&caret, "|", -1);
	gfx_text_ex(&cursor, after, -1);

	char version[32];
	str_format(version, sizeof(version), "v%s", GAME_VERSION);
	// The width is needed to align the version to the right, 5 units from the edge.
	const float width = gfx_text_width(nullptr, font_size, version, -1);
	gfx_text(nullptr, screen_width - width - 5, y, font_size, version, -1);
}

void CONSOLE::render_completions(INSTANCE *instance, float x, float y, float font_size)
{
	if(!instance->input.get_length())
		return;
	TEXT_CURSOR cursor;
	gfx_text_set_cursor(&cursor, x, y, font_size, TEXTFLAG_RENDER);

	COMPLETION_RENDER info = {&cursor, instance->completion_buffer, instance->completion_chosen, 0};
	if(!instance->takes_password())
		console_possible_commands(
			instance->completion_buffer, instance->completion_flagmask, render_completion_name, &info);

	// Help takes the place of the completions only when no name matched, as both use the same row.
	if(info.count == 0 && instance->command)
	{
		char line[512];
		gfx_text_color(1, 1, 1, 1);
		str_format(line, sizeof(line), "Help: %s ", instance->command->help ? instance->command->help : "");
		gfx_text_ex(&cursor, line, -1);
		gfx_text_color(0.75f, 0.75f, 0.75f, 1);
		str_format(line, sizeof(line), "Syntax: %s %s", instance->command->name, instance->command->params);
		gfx_text_ex(&cursor, line, -1);
	}
}

void CONSOLE::on_render()
{
	// Done before the test for a closed panel, so lines from other threads reach the backlog while
	// it is hidden instead of piling up in the pending ring.
	flush_pending();

	const RECT screen = *ui_screen();
	const float full_height = screen.h * 3 / 5;
	// Must precede the state tests below, since it is what turns a finished slide into open or
	// closed.
	const float progress = update_state_at(time_now());

	if(console_state == CONSOLE_OPEN && config.cl_editor)
		toggle(CONSOLETYPE_LOCAL);
	if(console_state == CONSOLE_CLOSED)
		return;
	// Repeated in each frame while open, so a mode set elsewhere in the meantime does not last.
	if(console_state == CONSOLE_OPEN)
		inp_mouse_mode_absolute();

	const float height = panel_height(progress, full_height);
	gfx_mapscreen(screen.x, screen.y, screen.w, screen.h);
	gfx_blend_normal();

	/* the shadow below the panel */
	draw_black_fade(height, screen.w, 0.5f, 0.0f);

	/* the background, tiled */
	gfx_texture_set(data->images[IMAGE_CONSOLE_BG].id);
	gfx_quads_begin();
	if(console_type == CONSOLETYPE_REMOTE)
		gfx_setcolor(0.4f, 0.2f, 0.2f, 0.9f);
	else
		gfx_setcolor(0.2f, 0.2f, 0.2f, 0.9f);
	// The vertical texture coordinate is 0 at the lower edge and counts upwards from there, so the
	// pattern moves down with the panel instead of being uncovered.
	gfx_quads_setsubset(0, -height * 0.075f, screen.w * 0.075f * 0.5f, 0);
	gfx_quads_drawTL(0, 0, screen.w, height);
	gfx_quads_end();

	/* darkening over the bar */
	draw_black_fade(height - 20, screen.w, 0.0f, 0.25f);

	// Drawn after the background and the darkening, which it has to cover.
	gfx_texture_set(data->images[IMAGE_CONSOLE_BAR].id);
	gfx_quads_begin();
	gfx_setcolor(1, 1, 1, 0.9f);
	gfx_quads_setsubset(0, 0.1f, screen.w * 0.015f, 0.9f);
	gfx_quads_drawTL(0, height - 10.0f, screen.w, 10.0f);
	gfx_quads_end();

	INSTANCE *instance = current_console();
	const float font_size = 10.0f, row_height = font_size * 1.25f, x = 3;
	// Measured from the lower edge, so the text slides with the panel: at a height of 360 the
	// input stands at 323.5, the completions at 335.5 and the bar at 350.
	const float input_y = height - 22.0f - row_height - 2;

	render_input_row(instance, x, input_y, font_size, screen.w);
	render_completions(instance, x, input_y + 12, font_size);

	/* the backlog upwards from the input, newest first, as far as it shows */
	gfx_text_color(1, 1, 1, 1);
	// This comes to height - 49, so early in the slide it is not above 0 and no backlog is drawn.
	float y = input_y - row_height;
	for(char *line = (char *)ringbuf_last(instance->backlog); line && y > 0;
		line = (char *)ringbuf_prev(instance->backlog, line))
	{
		gfx_text(nullptr, x, y, font_size, line, -1);
		y -= row_height;
	}
}
