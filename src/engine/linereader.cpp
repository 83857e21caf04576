#include "linereader.h"

void linereader_init(LINE_READER *lr, FILE_HANDLE io)
{
	lr->buffer_max_size = LINEREADER_BUFFER_SIZE;
	lr->buffer_size = 0;
	lr->buffer_pos = 0;
	lr->io = io;
	lr->last_was_cut = 0;
	lr->buffer[0] = 0;
}

char *linereader_get(LINE_READER *lr)
{
	unsigned line_start = lr->buffer_pos;
	lr->last_was_cut = 0;

	for(;;)
	{
		if(lr->buffer_pos >= lr->buffer_size)
		{
			unsigned left = lr->buffer_size - line_start;
			if(left == lr->buffer_max_size)
			{
				/* A full buffer without a line end goes out as one line. */
				lr->buffer[left] = 0;
				lr->buffer_pos = lr->buffer_size = 0;
				lr->last_was_cut = 1;
				return lr->buffer;
			}

			/* Move the unfinished line to the front and refill behind it. */
			if(left && line_start)
				mem_move(lr->buffer, &lr->buffer[line_start], left);
			line_start = 0;
			unsigned read = io_read(lr->io, &lr->buffer[left], lr->buffer_max_size - left);
			lr->buffer_size = left + read;
			lr->buffer_pos = left;

			if(read == 0)
			{
				lr->buffer_pos = lr->buffer_size = 0;
				if(!left)
					return nullptr;
				/* The last line of a file without a final line end. */
				lr->buffer[left] = 0;
				return lr->buffer;
			}
		}

		char c = lr->buffer[lr->buffer_pos];
		if(c == '\n' || c == '\r')
		{
			lr->buffer[lr->buffer_pos] = 0;
			lr->buffer_pos++;
			return &lr->buffer[line_start];
		}
		lr->buffer_pos++;
	}
}

char *linereader_get_cut(LINE_READER *lr, int *discarded)
{
	*discarded = 0;
	char *line = linereader_get(lr);
	if(!line || !lr->last_was_cut)
		return line;

	/* Keep the first piece; the pieces after it overwrite the buffer. */
	mem_copy(lr->cut_line, line, LINEREADER_BUFFER_SIZE + 1);
	while(lr->last_was_cut)
	{
		char *rest = linereader_get(lr);
		if(!rest)
			break;
		*discarded += str_length(rest);
	}
	return lr->cut_line;
}
