#include "race_recordfile.h"

#include <base/system.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

/* ---- text form ---- */

void recordfile_name(char *buffer, int buffer_size, const char *map_name)
{
	str_format(buffer, buffer_size, "%s_record.dtb", map_name);
}

/* Names and addresses travel one a line: a control byte (a stray line end
   above all) would shift every later record. */
static void copy_line_field(char *dst, int dst_size, const char *src, int src_size)
{
	int n = 0;
	for(; n < dst_size - 1 && n < src_size; n++)
	{
		unsigned char c = (unsigned char)src[n];
		dst[n] = c < 32 ? ' ' : (char)c;
	}
	for(; n < dst_size; n++)
		dst[n] = 0;
}

static int field_length(const char *field, int size)
{
	int n = 0;
	while(n < size && field[n])
		n++;
	return n;
}

/* The whole text must be one number; strtod alone would take "12abc". */
static bool parse_number(const std::string &text, float min_value, float *out)
{
	const char *begin = text.c_str();
	char *end = nullptr;
	double value = strtod(begin, &end);
	if(end == begin)
		return false;
	while(*end == ' ' || *end == '\t')
		end++;
	if(end != begin + text.size())
		return false;
	if(!std::isfinite(value) || value < min_value || value >= RECORD_MAX_TIME)
		return false;
	/* the range holds for the stored float too, which may round up */
	*out = (float)value;
	return *out < RECORD_MAX_TIME;
}

static bool parse_time(const std::string &text, float *out)
{
	return parse_number(text, 0.0f, out) && *out > 0.0f;
}

/* A value that cannot be read costs only its own checkpoint, kept at 0 and
   in its place so the later ones keep their numbers; returns how many. */
static int parse_checkpoints(const std::string &line, int line_number, float *times)
{
	int count = 0;
	int unreadable = 0;
	size_t pos = 0;
	while(count < RECORD_FILE_CHECKPOINTS)
	{
		while(pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
			pos++;
		if(pos >= line.size())
			break;
		size_t end = pos;
		while(end < line.size() && line[end] != ' ' && line[end] != '\t')
			end++;
		float *time = &times[RECORD_FIRST_CHECKPOINT + count];
		if(!parse_number(line.substr(pos, end - pos), 0.0f, time))
		{
			*time = 0.0f;
			dbg_msg("race", "checkpoint %d at line %d cannot be read, set to 0", RECORD_FIRST_CHECKPOINT + count, line_number);
			unreadable++;
		}
		count++;
		pos = end;
	}
	return unreadable;
}

namespace {

/* Lines end at a line feed; a carriage return before it is dropped so a
   file that went through another editor still reads. */
class LINES
{
public:
	LINES(const char *data, int size) : data(data), size(size) {}

	bool next(std::string *line)
	{
		if(pos >= size)
			return false;
		int start = pos;
		while(pos < size && data[pos] != '\n')
			pos++;
		int end = pos;
		if(pos < size)
			pos++;
		if(end > start && data[end - 1] == '\r')
			end--;
		line->assign(data + start, end - start);
		number++;
		return true;
	}

	int number = 0;

private:
	const char *data;
	int size;
	int pos = 0;
};

} // namespace

int recordfile_parse(const char *data, int size, bool with_checkpoints, std::vector<PLAYER_SCORE> *out)
{
	LINES lines(data, size);
	std::string name, time, address, checkpoints;
	int errors = 0;
	while(lines.next(&name))
	{
		if(name.empty())
			continue;
		int first_line = lines.number;
		if(!lines.next(&time) || !lines.next(&address) || (with_checkpoints && !lines.next(&checkpoints)))
		{
			dbg_msg("race", "record at line %d is cut short, skipped", first_line);
			errors++;
			break;
		}

		PLAYER_SCORE record;
		mem_zero(&record, sizeof(record));
		copy_line_field(record.name, sizeof(record.name), name.data(), (int)name.size());
		copy_line_field(record.address, sizeof(record.address), address.data(), (int)address.size());
		if(!parse_time(time, &record.time))
		{
			dbg_msg("race", "record at line %d has no valid time, skipped", first_line);
			errors++;
			continue;
		}
		if(with_checkpoints)
			errors += parse_checkpoints(checkpoints, lines.number, record.checkpoint_times);
		if((int)out->size() >= RECORD_MAX_RECORDS)
		{
			dbg_msg("race", "more than %d records, the rest skipped", RECORD_MAX_RECORDS);
			errors++;
			break;
		}
		out->push_back(record);
	}
	return errors;
}

void recordfile_format(const std::vector<PLAYER_SCORE> &records, bool with_checkpoints, std::string *out)
{
	out->clear();
	char field[RECORD_NAME_LENGTH];
	char number[64];
	for(const PLAYER_SCORE &record : records)
	{
		/* an empty name line reads back as a gap between records */
		if(record.name[0] == 0)
			continue;
		copy_line_field(field, sizeof(field), record.name, field_length(record.name, sizeof(record.name)));
		out->append(field);
		out->push_back('\n');
		str_format(number, sizeof(number), "%g", (double)record.time);
		out->append(number);
		out->push_back('\n');
		copy_line_field(field, sizeof(record.address), record.address, field_length(record.address, sizeof(record.address)));
		out->append(field);
		out->push_back('\n');
		if(with_checkpoints)
		{
			for(int i = 0; i < RECORD_FILE_CHECKPOINTS; i++)
			{
				str_format(number, sizeof(number), "%g ", (double)record.checkpoint_times[RECORD_FIRST_CHECKPOINT + i]);
				out->append(number);
			}
			out->push_back('\n');
		}
	}
}

/* ---- files ---- */

/* score_lock: guards the save queue, the writer's state and the list of
   files owed a backup. The record list itself stays on the main thread. */
static LOCK score_lock = nullptr;
static std::vector<std::string> needs_backup;

static LOCK lock()
{
	if(!score_lock)
		score_lock = lock_create();
	return score_lock;
}

static bool read_file(const char *filename, std::string *out, bool *too_large)
{
	*too_large = false;
	out->clear();
	FILE_HANDLE io = io_open(filename, FILE_READ);
	if(!io)
		return false;
	long length = io_length(io);
	if(length > RECORD_MAX_FILE_SIZE)
	{
		*too_large = true;
		length = RECORD_MAX_FILE_SIZE;
	}
	if(length > 0)
	{
		out->resize(length);
		out->resize(io_read(io, &(*out)[0], (unsigned)length));
	}
	io_close(io);
	return true;
}

static bool write_file(const char *filename, const std::string &text)
{
	FILE_HANDLE io = io_open(filename, FILE_WRITE);
	if(!io)
		return false;
	bool ok = text.empty() || io_write(io, text.data(), (unsigned)text.size()) == text.size();
	io_close(io);
	if(!ok)
		return false;
	/* closing reports nothing, so a full disk shows only as a short file */
	io = io_open(filename, FILE_READ);
	if(!io)
		return false;
	ok = io_length(io) == (long)text.size();
	io_close(io);
	return ok;
}

/* Temporary file, then rename, so a reader or a crash never sees half a
   file. */
static bool replace_file(const char *filename, const std::string &text)
{
	char temp[512];
	str_format(temp, sizeof(temp), "%s.tmp", filename);
	if(!write_file(temp, text))
	{
		fs_remove(temp);
		return false;
	}
	if(fs_rename(temp, filename) != 0)
	{
		fs_remove(temp);
		return false;
	}
	return true;
}

static bool take_backup(const char *filename)
{
	std::string text;
	bool too_large;
	if(!read_file(filename, &text, &too_large))
		return true; /* gone: nothing left to keep */
	if(too_large)
		return false; /* a cut copy is no backup */
	char backup[512];
	str_format(backup, sizeof(backup), "%s.bak", filename);
	if(!replace_file(backup, text))
		return false;
	dbg_msg("race", "copied '%s', which loaded with errors, to '%s'", filename, backup);
	return true;
}

int recordfile_load(const char *filename, bool with_checkpoints, std::vector<PLAYER_SCORE> *out)
{
	recordfile_wait();
	out->clear();

	std::string text;
	bool too_large;
	if(!read_file(filename, &text, &too_large))
		return 0;
	int errors = recordfile_parse(text.data(), (int)text.size(), with_checkpoints, out);
	if(too_large)
	{
		dbg_msg("race", "'%s' is larger than %d bytes, the rest is not read", filename, (int)RECORD_MAX_FILE_SIZE);
		errors++;
	}
	if(errors)
	{
		dbg_msg("race", "'%s' loaded with %d errors (%d records kept)", filename, errors, (int)out->size());
		lock_wait(lock());
		bool listed = false;
		for(const std::string &name : needs_backup)
			listed = listed || name == filename;
		if(!listed)
			needs_backup.push_back(filename);
		lock_release(lock());
	}
	return errors;
}

int recordfile_write(const char *filename, const std::vector<PLAYER_SCORE> &records, bool with_checkpoints)
{
	std::string text;
	recordfile_format(records, with_checkpoints, &text);

	lock_wait(lock());
	int backup_index = -1;
	for(int i = 0; i < (int)needs_backup.size(); i++)
	{
		if(needs_backup[i] == filename)
			backup_index = i;
	}
	lock_release(lock());

	if(backup_index >= 0)
	{
		if(!take_backup(filename))
		{
			dbg_msg("race", "could not copy '%s' to a backup, records not saved", filename);
			return 0;
		}
		lock_wait(lock());
		for(int i = 0; i < (int)needs_backup.size(); i++)
		{
			if(needs_backup[i] == filename)
			{
				needs_backup.erase(needs_backup.begin() + i);
				break;
			}
		}
		lock_release(lock());
	}

	if(!replace_file(filename, text))
	{
		dbg_msg("race", "could not save records to '%s'", filename);
		return 0;
	}
	return 1;
}

/* ---- the writer thread ---- */

namespace {

struct SAVE_JOB
{
	std::string filename;
	std::vector<PLAYER_SCORE> records;
	bool with_checkpoints;
};

} // namespace

static std::vector<SAVE_JOB> queue;
static bool writer_running = false;
static bool held = false;
/* touched by the main thread only */
static THREAD writer = nullptr;
static std::atomic<int> num_written(0);

static void writer_main(void *)
{
	for(;;)
	{
		lock_wait(lock());
		if(queue.empty())
		{
			writer_running = false;
			lock_release(lock());
			return;
		}
		SAVE_JOB job = std::move(queue.front());
		queue.erase(queue.begin());
		lock_release(lock());

		recordfile_write(job.filename.c_str(), job.records, job.with_checkpoints);
		num_written++;
	}
}

/* Called with writer_running just set. The previous writer, if any, has
   already left its loop. */
static void start_writer()
{
	thread_wait(writer);
	writer = thread_create(writer_main, nullptr);
	if(!writer)
	{
		dbg_msg("race", "could not start the record writer, saving on the main thread");
		writer_main(nullptr);
	}
}

void recordfile_save(const char *filename, const std::vector<PLAYER_SCORE> &records, bool with_checkpoints)
{
	lock_wait(lock());
	SAVE_JOB *job = nullptr;
	for(SAVE_JOB &waiting : queue)
	{
		if(waiting.filename == filename)
			job = &waiting;
	}
	if(!job)
	{
		queue.emplace_back();
		job = &queue.back();
		job->filename = filename;
	}
	job->records = records;
	job->with_checkpoints = with_checkpoints;
	bool start = !writer_running && !held;
	if(start)
		writer_running = true;
	lock_release(lock());

	if(start)
		start_writer();
}

void recordfile_wait()
{
	lock_wait(lock());
	held = false;
	bool start = !writer_running && !queue.empty();
	if(start)
		writer_running = true;
	lock_release(lock());

	if(start)
		start_writer();
	/* the writer leaves only with the queue empty, and only this thread
	   queues */
	thread_wait(writer);
	writer = nullptr;
}

int recordfile_pending()
{
	lock_wait(lock());
	int n = (int)queue.size();
	lock_release(lock());
	return n;
}

int recordfile_num_written()
{
	return num_written;
}

void recordfile_hold(bool hold)
{
	lock_wait(lock());
	held = hold;
	bool start = !hold && !writer_running && !queue.empty();
	if(start)
		writer_running = true;
	lock_release(lock());

	if(start)
		start_writer();
}
