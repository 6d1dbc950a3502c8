// SPDX-License-Identifier: MIT
// bench_mix.cpp -- what the mixer costs: one second of audio with every
// buffer of every effect and two music tracks playing, streams decoded
// on the way. The time per iteration is the fraction of one core that
// real-time playback takes.
#include "platform/platform.h"
#include "sound/sound.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

// The data folder lies in the build folder, one up from this program.
static bool FindData()
{
    if (fs::exists("qddat/qdbgm00.ogg"))
        return true;
    char *base = SDL_GetBasePath();
    if (!base)
        return false;
    fs::path build = fs::path(base).parent_path().parent_path();
    SDL_free(base);
    if (!fs::exists(build / "qddat/qdbgm00.ogg"))
        return false;
    fs::current_path(build);
    return true;
}

static void BM_MixSecond(benchmark::State &state)
{
    if (!FindData()) {
        state.SkipWithError("no qddat folder with the sounds");
        return;
    }
    InitAudio(false);
    LoadSounds();
    for (int n = 0; n < EffectCount; n++)
        for (int b = 0; b < 3; b++)
            StartSound(EffectHandles[n], 3, 1);   // looping, so all keep sounding
    StartSound(TrackHandles[0], 3, 1);
    StartSound(TrackHandles[1], 3, 1);
    std::vector<int16_t> out((size_t)MixerRate() * 2);
    for (auto _ : state) {
        MixAudio(out.data(), MixerRate());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // A label, not a counter: the CSV report takes only counters that the
    // first benchmark has.
    state.SetLabel("ms per iteration = thousandths of a core");
    EndAudio();
}
BENCHMARK(BM_MixSecond)->Unit(benchmark::kMillisecond)->UseRealTime();
