/* Font metrics from outside bytes: the loader's checks, then the metrics
 * driving text layout (word wrap, cutting, kerning) over the same bytes. */
#include <engine/client/font.h>
#include <engine/client/graphics.h>
#include <engine/client/text.h>

#include <base/system.h>

#include <stddef.h>
#include <stdint.h>

static FONT_SET set;
static unsigned char file[FONT_FILE_SIZE];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	font_parse(&set.fonts[0], data, (int)size);

	/* a file of the right size whose front is the input */
	mem_zero(file, sizeof(file));
	mem_copy(file, data, size < sizeof(file) ? (unsigned)size : (unsigned)sizeof(file));
	if(font_parse(&set.fonts[0], file, FONT_FILE_SIZE) != 0)
		return 0;
	set.count = 1;
	gfx_text_set_default_font(&set);
	gfx_mapscreen(0, 0, 800, 600);

	const char *text = (const char *)data;
	int length = size > 300 ? 300 : (int)size;
	float width = font_text_width(&set.fonts[0], text, length, 12.0f);
	(void)width;
	static const int flag_sets[] = {0, TEXTFLAG_STOP_AT_END};
	for(int flags : flag_sets)
	{
		TEXT_CURSOR cursor;
		gfx_text_set_cursor(&cursor, size > 6 ? (float)(int8_t)data[6] : 0.0f, 0, 10, flags);
		cursor.line_width = size > 7 ? (float)data[7] : 50.0f;
		gfx_text_ex(&cursor, text, length);
	}
	gfx_text_set_default_font(nullptr);
	return 0;
}
