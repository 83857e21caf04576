// Plays arbitrary bytes as a demo file: header, markers, chunks, deltas.
#include <engine/demo.h>
#include <engine/engine.h>
#include <engine/network.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// Writes each input to a file named after the process and plays it with empty callbacks, which are
// registered once, on the first run, while path is still empty.
static void on_snapshot(const void *, int) {}
static void on_message(const void *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static char path[256];
	if(!path[0])
	{
		snprintf(path, sizeof(path), "/tmp/pellumbra_fuzz_demo_%d.demo", (int)getpid());
		demorec_playback_registercallbacks(on_snapshot, on_message);
		netcommon_init();
	}
	FILE *f = fopen(path, "wb");
	if(!f)
		return 0;
	fwrite(data, 1, size, f);
	fclose(f);
	if(demorec_playback_load(path) == 0)
	{
		// The cap bounds inputs that would keep playing; the seek below follows however the loop
		// ended.
		for(int i = 0; i < 2000 && demorec_isplaying() && !demorec_playback_info()->paused; i++)
			demorec_playback_nextframe();
		demorec_playback_set(0.3f);
		demorec_playback_stop();
	}
	return 0;
}
