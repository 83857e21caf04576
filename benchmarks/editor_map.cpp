/* Saving and loading a large map in the editor: a 500 x 500 game layer,
   four 500 x 500 tile layers on a 1024 x 1024 embedded image, 2000 quads
   and a few envelopes; a mapper presses Ctrl+S on such a map often. */
#include <engine/engine.h>
#include <game/editor/ed_editor.h>

#include <benchmark/benchmark.h>

#include <base/system.h>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

/* a save directory of the process's own, removed at exit */
struct SCRATCH_HOME
{
	// The process id keeps two runs at once out of each other's directory.
	std::string path = "/tmp/bench_editor_map_" + std::to_string((long)getpid());
	SCRATCH_HOME()
	{
		setenv("HOME", path.c_str(), 1);
		fs_makedir(path.c_str());
		engine_init_savedir("Pellumbra");
	}
	~SCRATCH_HOME()
	{
		// FTW_DEPTH hands over a directory after its contents, which remove() needs because it
		// fails on a directory that is not empty; FTW_PHYS keeps the walk from following symbolic
		// links.
		nftw(
			path.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); }, 16,
			FTW_DEPTH | FTW_PHYS);
	}
};

void setup_savedir()
{
	// Built on the first call only, so both benchmarks share one directory until exit.
	static SCRATCH_HOME home;
}

void build_large(MAP &map)
{
	map.clean();
	map.create_default();
	map.game_layer->resize(500, 500);
	EDITOR_IMAGE *img = new EDITOR_IMAGE;
	str_copy(img->name, "atlas", sizeof(img->name));
	img->width = img->height = 1024;
	img->format = IMG_RGBA;
	img->data = mem_alloc(1024 * 1024 * 4, 1);
	unsigned char *px = (unsigned char *)img->data;
	// Every fourth byte is alpha. (i >> 2) % 1024 is the pixel's column, so the left half gets 255
	// and the right half 100.
	for(int i = 0; i < 1024 * 1024 * 4; i++)
		px[i] = (i & 3) == 3 ? (unsigned char)(((i >> 2) % 1024) < 512 ? 255 : 100) : (unsigned char)(i * 7);
	map.images.add(img);
	LAYERGROUP *group = map.new_group();
	for(int l = 0; l < 4; l++)
	{
		LAYER_TILES *tiles = new LAYER_TILES(500, 500);
		tiles->image = 0;
		// Roughly 40 cells in 97 are filled, scattered over the layer: on layer 0, cell 1 gives 31
		// and gets index 1, cell 2 gives 62 and stays 0.
		for(int i = 0; i < 500 * 500; i++)
			tiles->tiles[i].index = (unsigned char)((i * 31 + l) % 97 < 40 ? (i + l) % 256 : 0);
		group->add_layer(tiles);
	}
	LAYER_QUADS *quads = new LAYER_QUADS;
	for(int i = 0; i < 2000; i++)
		quads->new_quad()->pos_env = i % 4;
	group->add_layer(quads);
	for(int e = 0; e < 4; e++)
	{
		ENVELOPE *env = map.new_envelope(3);
		for(int p = 0; p < 20; p++)
			env->add_point(p * 100, p * 1024, -p * 512, p * 90, 0);
	}
}

void BM_EditorSaveLargeMap(benchmark::State &state)
{
	setup_savedir();
	build_large(editor.map);
	// This untimed save makes a failure show up as an error, which also keeps the loop below from
	// running.
	if(!editor.save("maps/bench_large.map"))
		state.SkipWithError("the map was not saved");
	for(auto _ : state)
		benchmark::DoNotOptimize(editor.save("maps/bench_large.map"));
}
BENCHMARK(BM_EditorSaveLargeMap)->Unit(benchmark::kMillisecond);

void BM_EditorLoadLargeMap(benchmark::State &state)
{
	setup_savedir();
	build_large(editor.map);
	if(!editor.save("maps/bench_large.map"))
		state.SkipWithError("the map was not saved");
	// Saving took a relative name, while loading is given the full path under the save directory.
	std::string path = std::string(engine_savedir()) + "/maps/bench_large.map";
	for(auto _ : state)
		benchmark::DoNotOptimize(editor.load(path.c_str()));
}
BENCHMARK(BM_EditorLoadLargeMap)->Unit(benchmark::kMillisecond);

} // namespace
