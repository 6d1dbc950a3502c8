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
// server spends putting the picture up is its own and not counted. The
// window is read back after the run: a picture that is not the back
// buffer to the pixel fails the benchmark.
#include "bench/benchkit.h"
#include "display/display.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

static double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// Whether the window shows the back buffer at whole multiples, centred
// on black, to the pixel.
static bool WindowShowsPicture()
{
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    if (!ReadWindowPixels(shown, &w, &h))
        return false;
    int scale = std::max(1, std::min(w / BackWidth, h / BackHeight));
    int left = (w - BackWidth * scale) / 2, top = (h - BackHeight * scale) / 2;
    const uint32_t *picture = BackBufferPixels();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int u = x - left, v = y - top;
            bool inside = u >= 0 && v >= 0 && u < BackWidth * scale && v < BackHeight * scale;
            uint32_t want = inside ? picture[v / scale * BackWidth + u / scale] : 0xFF000000u;
            if ((shown[(size_t)y * w + x] | 0xFF000000u) != (want | 0xFF000000u))
                return false;
        }
    return true;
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
#if defined(_WIN32)
    // A Windows program sees DISPLAY only under Wine, whose window system
    // is not a player's (and whose read-back of the window is not exact).
    state.SkipWithError("not under Wine: its window system is not a player's");
    return;
#endif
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
    // Every tile of the sheet somewhere, so that a pixel out of place
    // shows; scrolled by a pixel every frame, so that every row of the
    // picture changes, as when the playfield moves.
    ResetDisplay(0, 0);
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 32; c++)
            PutCell(0, c, r, (r * 32 + c) % TileCount | ((r + c) % 3 == 0 ? CellTint : 0));
    int frame = 0;
    auto next = [&frame] {
        SetScroll(0, frame++ % 16, 0);
        RenderDisplay();
    };
    for (int i = 0; i < 30; i++) {   // the window mapped and the beat settled
        next();
        PresentFrame();
        ProcessMessage();
    }
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        next();
        state.ResumeTiming();
        double start = ThreadSeconds();
        PresentFrame();
        benchmark::DoNotOptimize(ProcessMessage());
        spent += ThreadSeconds() - start;
    }
    double perPresent = spent / (double)state.iterations();
    ShownPicture shown = LastShown();
    bool same = WindowShowsPicture();
    char label[160];
    std::snprintf(label, sizeof label, "window %d x %d, picture at %d x; %.2f %% of a core at 60 a second", shown.width,
                  shown.height, shown.scale, perPresent * 60 * 100);
    state.SetLabel(label);
    if (!same)
        state.SkipWithError("the window does not show the picture to the pixel");
    BackToHeadless();
}
BENCHMARK(BM_Present)->Arg(1)->Arg(3)->Arg(8)->Arg(15)->Arg(0)->Iterations(300)->Unit(benchmark::kMicrosecond);
