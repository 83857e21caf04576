/*
 * Tests the WavPack decoder, the rate converter and the mixer against sounds encoded in memory, so
 * the expected output can be computed exactly. Decoder tests pass the encoded bytes straight to
 * the decoding functions. Mixer tests write them to a temporary directory, load them into sample
 * slots, start voices and compare the frames that come out. Most mixer tests keep the device
 * paused and pull frames themselves, since a running device would consume the same voices. The
 * last tests cover disabled or failing audio and decode the game's own sound files.
 */
#include <engine/client/sound.h>
#include <engine/client/sound_wv.h>
#include <engine/engine.h>
#include <game/content.h>

#include "engine/engine_test_util.h"

#include <SDL.h>
#include <dirent.h>
#include <wavpack/wavpack.h>

#include <string>
#include <vector>

/* ---- WavPack files made with the library's own encoder ---- */

static int wv_collect(void *id, void *data, int32_t count)
{
	((std::string *)id)->append((const char *)data, count);
	// A non-zero result tells the encoder that the block was stored; zero would make it report a
	// write error.
	return 1;
}

/* Interleaved samples into a WavPack file; `announced` frames go into the
 * header (0: the real count). */
static std::string wv_encode(const std::vector<int32_t> &samples, int channels, int bits, int rate, uint32_t announced = 0)
{
	std::string out;
	WavpackContext *context = WavpackOpenFileOutput(wv_collect, &out, nullptr);
	WavpackConfig cfg;
	// Fields left at zero make the encoder use its defaults, so the whole struct is cleared before
	// the few needed ones are set.
	memset(&cfg, 0, sizeof(cfg));
	cfg.bytes_per_sample = bits / 8;
	cfg.bits_per_sample = bits;
	cfg.num_channels = channels;
	// Mono uses the front centre bit, 4. Otherwise the lowest bits are set, one for each channel:
	// 3 for stereo, 7 for three channels.
	cfg.channel_mask = channels == 1 ? 4 : (1 << channels) - 1;
	cfg.sample_rate = rate;
	uint32_t frames = (uint32_t)(samples.size() / channels);
	// The encoder takes a non-const buffer and may use it as work space, so the caller's samples,
	// which tests compare against later, are kept apart.
	std::vector<int32_t> copy = samples;
	// The steps must run in this order, and the first failure skips the rest. Only the header gets
	// the announced count: with 100 frames packed and 5000 announced, the file reads as cut short.
	bool ok = WavpackSetConfiguration(context, &cfg, announced ? announced : frames) && WavpackPackInit(context) &&
		  WavpackPackSamples(context, copy.data(), frames) && WavpackFlushSamples(context);
	EXPECT_TRUE(ok) << WavpackGetErrorMessage(context);
	WavpackCloseFile(context);
	return out;
}

static std::vector<int32_t> constant(int frames, int value) { return std::vector<int32_t>(frames, value); }

// Steps by 7919 modulo 65536, starting at -32768, then -24849. As 7919 is odd, no value returns
// within 65536 samples, so a lost, repeated or swapped sample shows up. The product stays within
// int up to index 271181, far above the lengths used here.
static std::vector<int32_t> ramp(int samples)
{
	std::vector<int32_t> out(samples);
	for(int i = 0; i < samples; i++)
		out[i] = (i * 7919) % 65536 - 32768;
	return out;
}

/* ---- decoding ---- */

TEST(SoundWv, DecodesMonoAndStereoExactly)
{
	struct CASE
	{
		// The last case is a single frame, the shortest sound that can be accepted.
		int channels, rate, frames;
	} cases[] = {{1, 22050, 3000}, {2, 48000, 2500}, {1, 44100, 1}};
	for(const CASE &c : cases)
	{
		std::vector<int32_t> samples = ramp(c.frames * c.channels);
		std::string file = wv_encode(samples, c.channels, 16, c.rate);
		SND_SAMPLE s;
		ASSERT_EQ(snd_wv_decode_memory(file.data(), (unsigned)file.size(), "ramp.wv", &s), 0) << c.channels;
		EXPECT_EQ(s.num_frames, c.frames);
		EXPECT_EQ(s.rate, c.rate);
		EXPECT_EQ(s.channels, c.channels);
		for(int i = 0; i < c.frames * c.channels; i++)
			ASSERT_EQ(s.data[i], samples[i]) << "sample " << i;
		snd_wv_free(&s);
		EXPECT_EQ(s.data, nullptr);
	}
}

// Each case breaks one condition of the decoder and must name it in the log. For the last two,
// only the start of the message is compared, because the reason that follows is left open.
TEST(SoundWv, RefusesWhatIsNotASixteenBitSound)
{
	test_console_setup();
	struct CASE
	{
		const char *name;
		std::string bytes;
		const char *log;
	} cases[] = {
		{"eight.wv", wv_encode(ramp(200), 2, 8, 22050), "[sound/wv]: bps is 8, not 16, filname='eight.wv'"},
		{"three.wv", wv_encode(ramp(300), 3, 16, 48000), "[sound/wv]: file is not mono or stereo. filename='three.wv'"},
		{"huge.wv", wv_encode(ramp(100), 1, 16, 48000, 1u << 23), "[sound/wv]: file length is unknown, empty or too long (8388608 frames). filename='huge.wv'"},
		{"short.wv", wv_encode(ramp(100), 1, 16, 48000, 5000), "[sound/wv]: file is truncated: 100 of 5000 frames. filename='short.wv'"},
		{"text.wv", "this is no sound at all", "[sound/wv]: failed to open text.wv: "},
		{"empty.wv", "", "[sound/wv]: failed to open empty.wv: "},
	};
	for(const CASE &c : cases)
	{
		// Without this, a message logged by an earlier case could satisfy the check.
		test_capture().clear();
		SND_SAMPLE s;
		EXPECT_EQ(snd_wv_decode_memory(c.bytes.data(), (unsigned)c.bytes.size(), c.name, &s), -1) << c.name;
		// A refused file must still leave the sample in a defined empty state, not just return -1.
		EXPECT_EQ(s.data, nullptr);
		EXPECT_EQ(s.num_frames, 0);
		EXPECT_TRUE(test_capture().logged_contains(c.log)) << c.name << ": " << (test_capture().logged.empty() ? "" : test_capture().logged[0]);
	}
}

TEST(SoundWv, ConvertsRateByNearestEarlierFrame)
{
	std::vector<int32_t> samples(22050 * 2);
	for(int i = 0; i < 22050; i++)
	{
		// The left value equals the frame number, as 22049 is below 30000, so a converted sample
		// tells directly which source frame it came from. The right side is negated to reveal
		// swapped channels.
		samples[i * 2] = i % 30000;
		samples[i * 2 + 1] = -(i % 30000);
	}
	std::string file = wv_encode(samples, 2, 16, 22050);
	SND_SAMPLE s;
	ASSERT_EQ(snd_wv_decode_memory(file.data(), (unsigned)file.size(), "up.wv", &s), 0);
	ASSERT_EQ(snd_wv_convert_rate(&s, 48000), 0);
	EXPECT_EQ(s.num_frames, 48000);
	/* frame i takes source frame trunc(22050 * i / 48000) */
	int expect[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {24000, 11025}, {47999, 22049}};
	// For example, frame 3 gives 22050 * 3 / 48000 = 1.38, so source frame 1, while frame 2 gives
	// 0.92 and still takes frame 0. There is no interpolation.
	for(auto &e : expect)
	{
		EXPECT_EQ(s.data[e[0] * 2], e[1]) << e[0];
		EXPECT_EQ(s.data[e[0] * 2 + 1], -e[1]) << e[0];
	}
	snd_wv_free(&s);

	/* down: 4800 frames at 48000 Hz become 2205 at 22050 Hz */
	file = wv_encode(ramp(4800), 1, 16, 48000);
	ASSERT_EQ(snd_wv_decode_memory(file.data(), (unsigned)file.size(), "down.wv", &s), 0);
	ASSERT_EQ(snd_wv_convert_rate(&s, 22050), 0);
	EXPECT_EQ(s.num_frames, 2205);
	snd_wv_free(&s);

	/* a sound shorter than one frame at the mixing rate is refused, kept as it was */
	file = wv_encode(ramp(100), 1, 16, 48000);
	ASSERT_EQ(snd_wv_decode_memory(file.data(), (unsigned)file.size(), "tiny.wv", &s), 0);
	// 100 frames at 48000 Hz come to 0.002 frames at 1 Hz, which truncates to none. A rate of 0 is
	// refused as well.
	EXPECT_EQ(snd_wv_convert_rate(&s, 1), -1);
	EXPECT_EQ(snd_wv_convert_rate(&s, 0), -1);
	EXPECT_EQ(s.num_frames, 100);
	EXPECT_NE(s.data, nullptr);
	snd_wv_free(&s);
}

/* ---- the mixer on an open device ---- */

/* What one sample value at one volume becomes with master volume 100. */
static short scaled(int64_t mix)
{
	// Takes a sample times a 0 to 255 volume: 10000 * 255 * 100 / 101 = 2524752, and shifted by 8
	// that is 9862. The division truncates toward zero but the shift rounds down, so negative
	// results can end one lower than their positive twins.
	int64_t v = ((mix * 100) / 101) >> 8;
	return (short)(v > 32767 ? 32767 : (v < -32767 ? -32767 : v));
}

// The count includes the dot entries and the descriptor opendir itself holds, so it is only good
// for comparing two calls.
static int open_descriptors()
{
	int n = 0;
	DIR *d = opendir("/proc/self/fd");
	while(d && readdir(d))
		n++;
	if(d)
		closedir(d);
	return n;
}

/* Opens the mixer on SDL's "disk" driver, which writes the mixed stream to a
 * file. The device starts paused so that tests can call snd_mix themselves;
 * tests of the stream resume it. */
class Sound : public ::testing::Test
{
protected:
	TEMP_DIR dir;
	std::string stream;
	int tone = -1; /* 64 frames of 10000, mono */

	void SetUp() override
	{
		test_console_setup();
		stream = dir.file("stream.raw");
		// SDL picks its driver while the audio subsystem starts, so the environment has to be set
		// before SDL_InitSubSystem.
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", stream.c_str(), 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
		config.snd_rate = 48000;
		config.snd_buffer_size = 512;
		ASSERT_EQ(snd_init(), 0);
		// From here on only mix() advances the voices; a running callback would take frames from
		// them at unpredictable times.
		SDL_PauseAudio(1);
		for(int c = 0; c < SND_NUM_CHANNELS; c++)
			snd_set_channel(c, 1.0f, 0.0f);
		// Channel 2 is the one that pans; the loop above left the others at full volume with no
		// pan.
		snd_set_channel(2, 1.0f, 1.0f);
		snd_set_listener_pos(0, 0);
		tone = load("tone.wv", constant(64, 10000), 1);
		ASSERT_GE(tone, 0);
	}

	void TearDown() override
	{
		// Also runs after a test that has already shut the mixer down, so a second snd_shutdown
		// must be harmless.
		snd_shutdown();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	}

	int load(const char *name, const std::vector<int32_t> &samples, int channels, int rate = 48000)
	{
		dir.write(name, wv_encode(samples, channels, 16, rate));
		return snd_load_wv(dir.file(name).c_str());
	}

	// Advances every playing voice by the given number of frames. The buffer is filled with 12345
	// first, so frames the mixer fails to write don't pass for silence.
	std::vector<short> mix(int frames)
	{
		std::vector<short> out(frames * 2, 12345);
		snd_mix(out.data(), frames);
		return out;
	}

	static bool all_frames(const std::vector<short> &out, int left, int right)
	{
		for(size_t i = 0; i < out.size(); i += 2)
			if(out[i] != left || out[i + 1] != right)
				return false;
		return true;
	}
};

// The wanted values fit a volume falling linearly to 0 at distance 1500, with the far ear reduced
// again by the sideways distance, truncating each time. At 1000,1000 the distance is 1414: 255 *
// 86 / 1500 gives 14 for the right ear, and 14 * 500 / 1500 gives 4 for the left, which scale to
// 541 and 154.
TEST_F(Sound, PositionAttenuatesAndPans)
{
	struct CASE
	{
		int channel, flags;
		float listener_x, listener_y, x, y;
		int left, right;
	} cases[] = {
		{2, SNDFLAG_POS, 0, 0, 0, 0, 9862, 9862}, /* at the listener: full in both ears */
		{2, SNDFLAG_POS, 0, 0, 750, 0, 2436, 4911}, /* right: left 255 -> 127 -> 63, right 127 */
		{2, SNDFLAG_POS, 0, 0, -750, 0, 4911, 2436},
		{2, SNDFLAG_POS, 0, 0, 0, -750, 4911, 4911},
		{2, SNDFLAG_POS, 0, 0, 1000, 1000, 154, 541}, /* distance 1414 */
		{2, SNDFLAG_POS, 1000, 500, 1750, 500, 2436, 4911}, /* relative to the listener */
		{2, SNDFLAG_POS, 0, 0, 1500, 0, 0, 0}, /* out of range */
		{2, SNDFLAG_POS, 0, 0, 0, 1600, 0, 0},
		{2, 0, 0, 0, 750, 0, 9862, 9862}, /* not positional */
		{0, SNDFLAG_POS, 0, 0, 750, 0, 9862, 9862}, /* channel without pan */
		{3, SNDFLAG_POS, 0, 0, 750, 0, 2436, 4911}, /* any non-zero pan pans */
	};
	snd_set_channel(3, 1.0f, -1.0f);
	for(const CASE &c : cases)
	{
		snd_set_listener_pos(c.listener_x, c.listener_y);
		int voice = c.flags & SNDFLAG_POS ? snd_play_at(c.channel, tone, 0, c.x, c.y) : snd_play(c.channel, tone, 0);
		ASSERT_GE(voice, 0);
		// The mix(1) in the message is evaluated only on failure, so it takes no frame from a
		// passing case.
		EXPECT_TRUE(all_frames(mix(64), c.left, c.right)) << c.x << "," << c.y << " wants " << c.left << "/" << c.right
								  << " got " << mix(1)[0];
		EXPECT_TRUE(all_frames(mix(8), 0, 0)) << "voice ended after its 64 frames";
	}
}

TEST_F(Sound, ChannelStereoAndMasterVolume)
{
	int stereo = load("stereo.wv", {1000, -2000, 1000, -2000}, 2);
	ASSERT_GE(stereo, 0);
	snd_play(0, stereo, 0);
	/* the right ear rounds down: (-510000 * 100 / 101) >> 8 */
	EXPECT_TRUE(all_frames(mix(2), 986, -1973));

	// 0.5 * 255 truncates to 127, and 10000 * 127 * 100 / 101 >> 8 is 4911. With 0.9 the volume is
	// 229, giving 8856.
	snd_set_channel(1, 0.5f, 0.0f); /* trunc(127.5) */
	snd_play(1, tone, 0);
	EXPECT_TRUE(all_frames(mix(64), 4911, 4911));
	snd_set_channel(1, 0.9f, 0.0f); /* the game's world channel: 229 */
	snd_play(1, tone, 0);
	EXPECT_TRUE(all_frames(mix(64), 8856, 8856));

	// Half the master volume gives 2550000 * 50 / 101 >> 8 = 4931.
	config.snd_volume = 50;
	snd_update();
	snd_play(0, tone, 0);
	EXPECT_TRUE(all_frames(mix(64), 4931, 4931));

	/* no window has the focus here */
	config.snd_nonactive_mute = 1;
	snd_update();
	snd_play(0, tone, 0);
	EXPECT_TRUE(all_frames(mix(64), 0, 0));
}

TEST_F(Sound, ClampsToSymmetricRange)
{
	int loud = load("loud.wv", constant(16, 32767), 1);
	int low = load("low.wv", constant(16, -32768), 1);
	ASSERT_GE(low, 0);
	// One voice at -32768 stays inside the range: -8355840 * 100 / 101 >> 8 is -32317.
	snd_play(0, low, 0);
	EXPECT_TRUE(all_frames(mix(16), -32317, -32317));
	// Four voices sum to 33422340, which scales to about 129000 and must be clamped. That sum
	// times 100 no longer fits in 32 bits, so this also catches an overflow in the mixer. The 16
	// frames drain all four before the next group starts.
	for(int i = 0; i < 4; i++)
		snd_play(0, loud, 0);
	EXPECT_TRUE(all_frames(mix(16), 32767, 32767));
	for(int i = 0; i < 4; i++)
		snd_play(0, low, 0);
	EXPECT_TRUE(all_frames(mix(16), -32767, -32767));
}

TEST_F(Sound, DistantVoiceIsSilentButEndsOnTimeAndFreesItsVoice)
{
	int distant = load("distant.wv", constant(1500, 10000), 1);
	int longer = load("longer.wv", constant(48000, 100), 1);
	ASSERT_GE(longer, 0);
	int first = snd_play_at(2, distant, 0, 3000, 0);
	ASSERT_EQ(first, 0);
	// Voices are handed out from the lowest free index, so these fill 1 to 63 behind the distant
	// one. At 48000 frames they outlast everything mixed below.
	for(int i = 1; i < SND_NUM_VOICES; i++)
		ASSERT_EQ(snd_play(0, longer, 0), i);
	EXPECT_EQ(snd_play(0, tone, 0), -1) << "a 65th sound finds no voice";

	// One frame short of the distant sound's end: its voice adds nothing to the mix but must still
	// be taken.
	std::vector<short> out = mix(1499);
	EXPECT_TRUE(all_frames(out, scaled(63 * 100 * 255), scaled(63 * 100 * 255))) << "only the near voices are heard";
	EXPECT_EQ(snd_play(0, tone, 0), -1);
	mix(1);
	EXPECT_EQ(snd_play(0, tone, 0), first) << "the distant voice ended after its 1500 frames";

	// With all other voices busy, the stopped one is the only index that can be returned.
	snd_stop(5);
	EXPECT_EQ(snd_play(0, tone, 0), 5);
}

TEST_F(Sound, LongRequestsAreMixedInPieces)
{
	std::vector<int32_t> samples = ramp(3000);
	int id = load("ramp.wv", samples, 1);
	snd_play(0, id, 0);
	// The extra 100 frames check that the output falls silent right after the sound. As ramp
	// values don't repeat, a frame skipped or doubled where two pieces meet would fail the
	// comparison.
	std::vector<short> out = mix(3100);
	for(int i = 0; i < 3000; i++)
	{
		ASSERT_EQ(out[i * 2], scaled((int64_t)samples[i] * 255)) << i;
		ASSERT_EQ(out[i * 2 + 1], out[i * 2]) << i;
	}
	for(int i = 3000; i < 3100; i++)
		ASSERT_EQ(out[i * 2], 0) << i;
}

TEST_F(Sound, IgnoresIdsOutOfRange)
{
	EXPECT_EQ(snd_play(-1, tone, 0), -1);
	EXPECT_EQ(snd_play(SND_NUM_CHANNELS, tone, 0), -1);
	EXPECT_EQ(snd_play_at(0, -1, 0, 0, 0), -1);
	EXPECT_EQ(snd_play_at(0, SND_NUM_SAMPLES, 0, 0, 0), -1);
	EXPECT_EQ(snd_play(0, tone + 1, 0), -1) << "an empty slot";
	snd_set_channel(-1, 1.0f, 1.0f);
	snd_set_channel(SND_NUM_CHANNELS, 1.0f, 1.0f);
	snd_stop(-1);
	snd_stop(SND_NUM_VOICES);
	// Converting such floats to int is undefined in C++, so the mixer has to deal with the
	// distance before any conversion. The voice is still granted, it just stays silent.
	snd_set_listener_pos(1e30f, -1e30f);
	EXPECT_GE(snd_play_at(2, tone, 0, -1e30f, 1e30f), 0);
	EXPECT_TRUE(all_frames(mix(64), 0, 0)) << "far beyond the int range is out of range";

	snd_set_listener_pos(0, 0);
	int voice = snd_play(0, tone, 0);
	// Uses 10 of the 64 frames, so the 54 checked after the stop would otherwise still carry the
	// tone.
	mix(10);
	snd_stop(voice);
	EXPECT_TRUE(all_frames(mix(54), 0, 0));
}

TEST_F(Sound, LoadsThroughTheEngineSearchAndConvertsRate)
{
	/* relative names are found in the data directory */
	ASSERT_TRUE(fs_makedir(dir.file("audio").c_str()) == 0);
	dir.write("audio/slow.wv", wv_encode(constant(22050, 5000), 1, 16, 22050));
	engine_set_datadir(dir.path.c_str());
	int id = snd_load_wv("audio/slow.wv");
	ASSERT_GT(id, tone);
	snd_play(0, id, 0);
	// One frame more than the converted length, so both the last sounding frame, 47999, and the
	// silence after it are checked.
	std::vector<short> out = mix(48001);
	EXPECT_EQ(out[47999 * 2], scaled(5000 * 255)) << "22050 frames at 22050 Hz last 48000 frames at 48000 Hz";
	EXPECT_EQ(out[48000 * 2], 0);
}

TEST_F(Sound, LoadFailuresLogCloseTheFileAndKeepTheSlotFree)
{
	EXPECT_EQ(snd_load_wv(dir.file("missing.wv").c_str()), -1);
	EXPECT_TRUE(test_capture().logged_contains("[sound/wv]: failed to open " + dir.file("missing.wv")));

	dir.write("eight.wv", wv_encode(ramp(400), 2, 8, 48000));
	int descriptors = open_descriptors();
	test_capture().clear();
	EXPECT_EQ(snd_load_wv(dir.file("eight.wv").c_str()), -1);
	EXPECT_TRUE(test_capture().logged_contains("[sound/wv]: bps is 8, not 16, filname='" + dir.file("eight.wv") + "'"));
	EXPECT_EQ(open_descriptors(), descriptors);
	// The slot given to the failed load is free again. Asking for an id doesn't reserve it, as the
	// next successful load gets the same one.
	EXPECT_EQ(snd_alloc_id(), tone + 1);

	config.debug = 1;
	test_capture().clear();
	dir.write("small.wv", wv_encode(constant(8, 1), 1, 16, 48000));
	EXPECT_EQ(snd_load_wv(dir.file("small.wv").c_str()), tone + 1);
	EXPECT_TRUE(test_capture().logged_contains("[sound/wv]: loaded " + dir.file("small.wv")));

	/* every slot taken */
	for(int i = tone + 2; i < SND_NUM_SAMPLES; i++)
		ASSERT_EQ(snd_load_wv(dir.file("small.wv").c_str()), i);
	EXPECT_EQ(snd_alloc_id(), -1);
	EXPECT_EQ(snd_load_wv(dir.file("small.wv").c_str()), -1);
	// Covers the successful loads and the one refused for lack of a slot: none may keep its file
	// open.
	EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(Sound, StreamThroughTheDiskDriver)
{
	/* three sounds in turn through the real device: each shows up in the
	 * written stream as a run of its exact frames */
	int sound = load("long.wv", constant(4800, 10000), 1);
	ASSERT_GE(sound, 0);
	// Reopens the file on each call to get its current length, and counts a file that can't be
	// opened yet as empty.
	auto stream_size = [&]() {
		FILE_HANDLE f = io_open(stream.c_str(), FILE_READ);
		long size = f ? io_length(f) : 0;
		if(f)
			io_close(f);
		return size;
	};
	// A failed ASSERT in here leaves only the lambda, not the test, so later steps still run.
	auto play_and_wait = [&](int voice) {
		ASSERT_GE(voice, 0);
		long start = stream_size();
		/* the device buffers some kilobytes before they reach the file */
		long wanted = start + 4800 * 4 + 64 * 1024;
		// Waits for the sound's 19200 bytes plus 65536 more, which also leaves silence between two
		// sounds. The poll limit keeps a stalled device from hanging the test.
		for(int i = 0; i < 1000 && stream_size() < wanted; i++)
			thread_sleep(10);
		ASSERT_GE(stream_size(), wanted) << "the device stalled";
	};
	SDL_PauseAudio(0);
	play_and_wait(snd_play_at(2, sound, 0, 750, 0));
	play_and_wait(snd_play(0, sound, 0));
	config.snd_volume = 50;
	snd_update();
	play_and_wait(snd_play(0, sound, 0));
	snd_shutdown(); /* closes the device and its file */

	std::string bytes = dir.read("stream.raw");
	ASSERT_EQ(bytes.size() % 4, 0u);
	const short *frames = (const short *)bytes.data();
	struct RUN
	{
		int left, right, length;
	};
	std::vector<RUN> runs;
	for(size_t i = 0; i < bytes.size() / 4; i++)
	{
		int l = frames[i * 2], r = frames[i * 2 + 1];
		if(l == 0 && r == 0)
			continue;
		// The previous frame is checked too, because silent frames are skipped: without it, two
		// equal runs with a gap between them would be joined. A non-empty list means i is at least
		// 1.
		if(!runs.empty() && runs.back().left == l && runs.back().right == r && frames[(i - 1) * 2] == l)
			runs.back().length++;
		else
			runs.push_back({l, r, 1});
	}
	// A dropout inside a sound would split its run and raise the count, while lost frames would
	// shorten a run below 4800.
	ASSERT_EQ(runs.size(), 3u);
	EXPECT_EQ(runs[0].left, 2436);
	EXPECT_EQ(runs[0].right, 4911);
	EXPECT_EQ(runs[1].left, 9862);
	EXPECT_EQ(runs[1].right, 9862);
	EXPECT_EQ(runs[2].left, 4931);
	EXPECT_EQ(runs[2].right, 4931);
	for(const RUN &run : runs)
		EXPECT_EQ(run.length, 4800);
}

/* ---- without a device ---- */

TEST(SoundOff, LoadsAnswerWithoutLoading)
{
	test_console_setup();
	// With sound disabled, loading answers 1 without reading a file, so callers see success
	// although the slot stays empty. Under dbg_stress the answer is -1 instead.
	config.snd_enable = 0;
	ASSERT_EQ(snd_init(), 0);
	EXPECT_EQ(snd_load_wv("audio/anything.wv"), 1);
	EXPECT_EQ(snd_play(0, 1, 0), -1) << "sample 1 was never filled";
	config.dbg_stress = 1;
	EXPECT_EQ(snd_load_wv("audio/anything.wv"), -1);
	snd_shutdown();
}

TEST(SoundOff, DeviceFailureIsReported)
{
	test_console_setup();
	setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
	// The result is ignored because this is meant to fail; what counts is how snd_init reports it
	// afterwards.
	SDL_InitSubSystem(SDL_INIT_AUDIO);
	EXPECT_EQ(snd_init(), -1);
	EXPECT_TRUE(test_capture().logged_contains("[client/sound]: unable to open audio: "));
	EXPECT_EQ(snd_load_wv("audio/anything.wv"), 1);
	snd_shutdown();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

/* ---- the game's sound files ---- */

TEST(ContentSounds, EverySoundFileLoads)
{
	test_console_setup();
	int files = 0;
	for(int s = 0; s < data->num_sounds; s++)
	{
		for(int m = 0; m < data->sounds[s].num_sounds; m++)
		{
			std::string path = std::string(PELLUMBRA_DATA_DIR) + "/" + data->sounds[s].sounds[m].filename;
			FILE_HANDLE f = io_open(path.c_str(), FILE_READ);
			ASSERT_TRUE(f) << path;
			SND_SAMPLE sample;
			EXPECT_EQ(snd_wv_decode_file(f, path.c_str(), &sample), 0) << path;
			// The decoder leaves the handle to its caller, unlike snd_load_wv, which closes the
			// file it opened.
			io_close(f);
			EXPECT_EQ(sample.rate, 48000) << path;
			// Accepted lengths lie between 960 and 96000 frames, that is 20 milliseconds to two
			// seconds at 48000 Hz.
			EXPECT_GT(sample.num_frames, 48000 / 50) << path;
			EXPECT_LT(sample.num_frames, 48000 * 2) << path;
			int peak = 0;
			for(int i = 0; i < sample.num_frames * sample.channels; i++)
				peak = abs(sample.data[i]) > peak ? abs(sample.data[i]) : peak;
			// The loudest sample must exceed 8191, a quarter of full scale.
			EXPECT_GT(peak, 32767 / 4) << path << " is nearly silent";
			snd_wv_free(&sample);
			files++;
		}
	}
	// Keeps the loops from passing on an empty table. The number has to change whenever a sound
	// file is added to or removed from the content.
	EXPECT_EQ(files, 114);
}
