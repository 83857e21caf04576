/* Buffered line reader over an open file.
 *
 * A line ends at a line feed or at a carriage return, each alone, so a
 * carriage return and line feed pair yields an empty line after the line.
 * linereader_get hands a line longer than the 4096-character buffer back in
 * pieces; linereader_get_cut returns only its first 4096 characters and
 * drops the rest up to the line end.
 */
#ifndef ENGINE_LINEREADER_H
#define ENGINE_LINEREADER_H

#include <base/system.h>

enum { LINEREADER_BUFFER_SIZE = 4096 };

struct LINE_READER
{
	char buffer[LINEREADER_BUFFER_SIZE + 1];
	unsigned buffer_pos;
	unsigned buffer_size;
	unsigned buffer_max_size;
	FILE_HANDLE io;
	/* set when the last line came back because the buffer was full */
	int last_was_cut;
	char cut_line[LINEREADER_BUFFER_SIZE + 1];
};

void linereader_init(LINE_READER *lr, FILE_HANDLE io);
char *linereader_get(LINE_READER *lr);
/* The next line, at most 4096 characters; *discarded receives the number
 * of characters dropped from its end. Null at the end of the file. */
char *linereader_get_cut(LINE_READER *lr, int *discarded);

#endif
