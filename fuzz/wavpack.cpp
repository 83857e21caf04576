/* Sound files as they come from the data or save directory: the WavPack
 * reader, then the rate conversion that follows a successful load. */
#include <engine/client/sound_wv.h>

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SND_SAMPLE sample;
	if(snd_wv_decode_memory(data, (unsigned)size, "fuzz.wv", &sample) != 0)
		return 0;
	snd_wv_convert_rate(&sample, 44100);
	snd_wv_free(&sample);
	return 0;
}
