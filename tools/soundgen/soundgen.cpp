/* soundgen DATADIR: synthesises every sound file named by the content
 * table's sound sets and writes each as 16-bit mono WavPack at SYNTH_RATE
 * under DATADIR (the table's names start with "audio/").
 *
 * Each file is seeded by its own name, so a file does not change when
 * another recipe does.
 */
#include "recipes.h"

#include <base/system.h>
#include <game/content.h>

#include <wavpack/wavpack.h>

// WavPack calls this for each finished block, with id being the file handle given at open. A short
// write returns 0, which the library takes as failure.
static int soundgen_write_block(void *id, void *data, int32_t count)
{
	return io_write((FILE_HANDLE)id, data, (unsigned)count) == (unsigned)count;
}

static bool soundgen_encode(const char *path, std::vector<int32_t> *frames)
{
	FILE_HANDLE file = io_open(path, FILE_WRITE);
	if(!file)
	{
		dbg_msg("soundgen", "cannot write %s", path);
		return false;
	}
	// The last argument is the handle for a correction file; null means none is written.
	WavpackContext *context = WavpackOpenFileOutput(soundgen_write_block, file, nullptr);
	WavpackConfig config;
	mem_zero(&config, sizeof(config));
	config.bytes_per_sample = 2;
	config.bits_per_sample = 16;
	config.num_channels = 1;
	config.channel_mask = 4; /* front centre */
	config.sample_rate = SYNTH_RATE;
	config.flags = CONFIG_HIGH_FLAG;
	// The exact sample count goes in before packing, so the header is right from the first block.
	uint32_t count = (uint32_t)frames->size();
	// WavPack needs this order, and the chain stops at the first step that fails. The flush writes
	// out the samples still waiting in an incomplete block.
	bool ok = context && WavpackSetConfiguration(context, &config, count) && WavpackPackInit(context) &&
		  WavpackPackSamples(context, frames->data(), count) && WavpackFlushSamples(context);
	if(!ok)
		dbg_msg("soundgen", "encoding %s failed: %s", path, context ? WavpackGetErrorMessage(context) : "no context");
	// Closing frees the context, so the error text above has to be read first.
	if(context)
		WavpackCloseFile(context);
	io_close(file);
	return ok;
}

static bool soundgen_make(int set, int variant, int count, const char *filename, std::vector<int32_t> *frames)
{
	SYNTH_RNG rng;
	// Seeding once per file makes the draws independent of the order in which files are made.
	synth_seed(&rng, filename);
	SYNTH_BUFFER buf;
	RECIPE_LEVEL level = {0.0, 0.5};
	// The first group that knows the set fills buf and level. Groups asked earlier may already
	// have drawn from rng, so reordering this chain changes sounds.
	if(!recipe_weapons(set, variant, count, &buf, &rng, &level) && !recipe_player(set, variant, count, &buf, &rng, &level) &&
		!recipe_events(set, variant, count, &buf, &rng, &level))
		return false;
	*frames = synth_finish(&buf, level.drive, level.peak);
	return true;
}

int main(int argc, char **argv)
{
	dbg_logger_stdout();
	if(argc != 2)
	{
		dbg_msg("soundgen", "usage: soundgen DATADIR");
		return 1;
	}
	char dir[512];
	str_format(dir, sizeof(dir), "%s/audio", argv[1]);
	fs_makedir(argv[1]);
	fs_makedir(dir);

	int written = 0;
	// The table index is passed on as the set number, so it has to agree with the SOUND_ constants
	// in the recipes.
	for(int s = 0; s < data->num_sounds; s++)
	{
		const SOUNDSET &set = data->sounds[s];
		for(int m = 0; m < set.num_sounds; m++)
		{
			const char *filename = set.sounds[m].filename;
			std::vector<int32_t> frames;
			if(!soundgen_make(s, m, set.num_sounds, filename, &frames))
			{
				dbg_msg("soundgen", "no recipe for sound set '%s'", set.name);
				return 1;
			}
			char path[512];
			str_format(path, sizeof(path), "%s/%s", argv[1], filename);
			if(!soundgen_encode(path, &frames))
				return 1;
			written++;
		}
	}
	dbg_msg("soundgen", "wrote %d sound files", written);
	return 0;
}
