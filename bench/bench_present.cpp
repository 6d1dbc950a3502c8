// SPDX-License-Identifier: MIT
// bench_present.cpp -- what one present costs through the real window:
// the picture to the window at its scale, the present, the message pump,
// paced at 60 a second as in play. Needs a display (DISPLAY set; Xvfb
// will do) and is skipped without one. The argument is the window's
// scale, 0 for full screen on the display's whole size.
//
// The figure is the processor time of the game's thread per present (the
// time column; the real time is the beat, about 16.7 ms); the label says
// the window's size and that time as a share of one core. What the X
// server spends putting the picture up is its own and not counted.
#include "bench/benchkit.h"
#include "display/display.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

static double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// The "window W x H, picture at S x" line of the frame statistics.
static std::string WindowLine()
{
    FILE *f = std::tmpfile();
    if (!f)
        return "";
    PrintFrameStats(f);
    std::rewind(f);
    char line[200];
    std::string found;
    while (std::fgets(line, sizeof line, f))
        if (const char *w = std::strstr(line, "window "); w && std::strstr(line, "picture at")) {
            found = w;
            if (size_t comma = found.find(", scaled"); comma != std::string::npos)
                found.resize(comma);
        }
    std::fclose(f);
    return found;
}

// The kit as the other benchmarks have it: headless, the tile sheet loaded.
static void BackToHeadless()
{
    EndKit();
    Platform.headless = true;
    Platform.scale = 1;
    Platform.fullscreen = false;
    InitKit();
}

static void BM_Present(benchmark::State &state)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY: run it under Xvfb (see docs/DEVELOPING.md)");
        return;
    }
    if (!StartBenchKit()) {
        state.SkipWithError("no tile sheet; build the qddat target first");
        return;
    }
    int scale = (int)state.range(0);
    EndKit();
    Platform.headless = false;
    Platform.scale = scale > 0 ? scale : 1;
    Platform.fullscreen = scale == 0;
    if (InitKit() != 0) {
        state.SkipWithError("the window did not open");
        BackToHeadless();
        return;
    }
    // A field picture: the floor and a row of figures.
    ResetDisplay(0, 0);
    FillCells(2, 0, 0, 32, 32, CellFloor);
    for (int n = 0; n < 28; n++)
        SetSprite(n, 32 + n % 20, 8 * n, 64);
    RenderDisplay();
    for (int i = 0; i < 30; i++) {   // the window mapped and the beat settled
        PresentFrame();
        ProcessMessage();
    }
    double start = ThreadSeconds();
    for (auto _ : state) {
        PresentFrame();
        benchmark::DoNotOptimize(ProcessMessage());
    }
    double perPresent = (ThreadSeconds() - start) / (double)state.iterations();
    char share[64];
    std::snprintf(share, sizeof share, "; %.2f %% of a core at 60 a second", perPresent * 60 * 100);
    state.SetLabel(WindowLine() + share);
    BackToHeadless();
}
BENCHMARK(BM_Present)->Arg(1)->Arg(3)->Arg(8)->Arg(15)->Arg(0)->Iterations(300)->Unit(benchmark::kMicrosecond);
