/* PNG decoding of outside bytes: textures, skins and map images all come
 * through image_png_decode's checks. */
#include <engine/client/image.h>

#include <base/system.h>

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	IMAGE_INFO img;
	if(image_png_decode(&img, data, (unsigned)size, "fuzz"))
	{
		long long bytes = image_data_size(img.width, img.height, img.format);
		if(bytes <= 0 || (img.format != IMG_RGB && img.format != IMG_RGBA))
			__builtin_trap();
		/* touch the last byte: the buffer must be as big as claimed */
		volatile unsigned char last = ((unsigned char *)img.data)[bytes - 1];
		(void)last;
		mem_free(img.data);
	}
	return 0;
}
