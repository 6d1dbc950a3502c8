// SPDX-License-Identifier: MIT
// pacing.cpp -- when a picture may be shown: the 60 Hz clock of absolute
// deadlines or the display's vertical blank, watched; and the statistics
// of every present for --frame-stats.
#include "platform/platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__linux__)
#include <cerrno>
#include <ctime>
#endif
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#include <timeapi.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#endif

// Presented frames are released by a 60 Hz clock whose deadlines are
// absolute (start + k / 60 s), so nothing drifts however long it runs.
static const uint64_t PresentRate = 60;
static uint64_t ClockStart = 0, ClockFrames = 0;

// Frame statistics for --frame-stats, kept for every present.
static uint64_t StatsStart = 0, FirstPresent = 0, LastPresent = 0;
static uint64_t RecentPresents[4];      // the last four, for groups of five game frames
static long long StatsPresents = 0, LatePresents = 0;
static double IntervalSum = 0, IntervalSquares = 0;
static uint64_t WorstInterval = 0, ShortestGroup = 0, LongestGroup = 0;
static uint64_t Deadline = 0;           // when the frame being presented was due
// The display's vertical blank paces the presents where it is real and
// 60 Hz; it is watched, and the clock takes over when it stops keeping the
// beat (a display of another rate, a driver that does not wait).
static bool VsyncPacing = false, VsyncDropped = false;
static const int VsyncWindow = 60, VsyncSettling = 10;
static long long VsyncIntervals[VsyncWindow];
static int VsyncSeen = 0;               // presents since the watch (re)started
static uint64_t VsyncLast = 0;

// The pacing clock in nanoseconds. On Linux it is the clock that
// clock_nanosleep sleeps on, so a deadline can be slept to as it stands.
static uint64_t NowNs()
{
#if defined(__linux__)
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
#else
    static uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t c = SDL_GetPerformanceCounter();
    return c / freq * 1000000000u + c % freq * 1000000000u / freq;
#endif
}

static void RestartClock()
{
    ClockStart = NowNs();
    ClockFrames = 0;
}

long long PacingDelay(long long now, long long *start, long long *frames)
{
    ++*frames;
    long long deadline = *start + *frames * 1000000000LL / (long long)PresentRate;
    if (now <= deadline)
        return deadline - now;
    if (now - deadline > 3 * 1000000000LL / (long long)PresentRate) {
        *start = now;   // a stall: start again from here, never rush
        *frames = 0;
    }
    return 0;           // a little late: show it now and catch up
}

#if defined(_WIN32)
// A high-resolution waitable timer (Windows 10 1803 and later) wakes within
// a fraction of a millisecond; older systems get an ordinary one with the
// system timer at 1 ms.
static HANDLE FrameTimer = nullptr;
static bool FrameTimerTried = false, TimerPeriodSet = false;

static void WaitOnFrameTimer(uint64_t deadline)
{
    if (!FrameTimerTried) {
        FrameTimerTried = true;
        FrameTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS);
        if (!FrameTimer) {
            TimerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;
            FrameTimer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
    }
    uint64_t now = NowNs();
    if (deadline <= now)
        return;
    LARGE_INTEGER due;
    due.QuadPart = -(LONGLONG)((deadline - now + 99) / 100);   // relative, in 100 ns
    if (FrameTimer && SetWaitableTimer(FrameTimer, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(FrameTimer, INFINITE);
    else
        Sleep((DWORD)((deadline - now) / 1000000));
}

static void EndFrameTimer()
{
    if (FrameTimer)
        CloseHandle(FrameTimer);
    if (TimerPeriodSet)
        timeEndPeriod(1);
    FrameTimer = nullptr;
    FrameTimerTried = TimerPeriodSet = false;
}
#endif

#if defined(__EMSCRIPTEN__)
// The game's loop runs on the page's main thread, which the browser needs
// too: to show the canvas, run the sound and take the keys. Every present
// gives it back at least once, even when the frame is late and no sleep
// is due, so that a slow machine never freezes the tab. The time between
// those yields is the main thread's busy share that --frame-stats prints.
static bool Yielded = false;
static uint64_t AwakeSince = 0, AwakeTotal = 0, AwakeFrom = 0;

static void YieldToBrowser(unsigned milliseconds)
{
    uint64_t now = NowNs();
    if (AwakeSince != 0) {
        AwakeTotal += now - AwakeSince;
    } else {
        AwakeFrom = now;
        // The game is loaded and about to show its first picture.
        EM_ASM({ if (Module['onGameShown']) Module['onGameShown'](); });
    }
    emscripten_sleep(milliseconds);
    AwakeSince = NowNs();
    Yielded = true;
}
#endif

// Sleeps until the clock reads `deadline`. The thread is woken by the
// system at the deadline itself, so nothing needs to spin for an even beat.
static void SleepUntil(uint64_t deadline)
{
#if defined(__linux__)
    timespec ts;
    ts.tv_sec = (time_t)(deadline / 1000000000u);
    ts.tv_nsec = (long)(deadline % 1000000000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#elif defined(_WIN32)
    WaitOnFrameTimer(deadline);
#elif defined(__EMSCRIPTEN__)
    // The page's main thread: the sleep hands it back to the browser (a
    // timer of whole milliseconds), which shows the last picture meanwhile.
    uint64_t now = NowNs();
    YieldToBrowser(deadline > now ? (unsigned)((deadline - now + 500000) / 1000000) : 0);
#else
    // Whole milliseconds only: wake up to a millisecond early rather than late.
    for (uint64_t now = NowNs(); deadline >= now + 1000000; now = NowNs())
        SDL_Delay((Uint32)((deadline - now) / 1000000));
#endif
}

bool VsyncKeepsTheBeat(const long long *intervals, int count)
{
    const long long refresh = 1000000000LL / PresentRate;
    int beats = 0, rushed = 0;
    for (int i = 0; i < count; i++) {
        long long d = intervals[i];
        beats += d >= refresh * 60 / 61 && d <= refresh * 60 / 59;   // 59-61 Hz
        rushed += d < refresh / 2;
    }
    return count > 0 && beats * 2 > count && rushed * 20 < count;
}

// Notes the interval of a present paced by the vertical blank; each full
// window of them is judged, and the clock takes over if they miss the beat.
static bool WatchVsync(uint64_t t)
{
    int n = VsyncSeen++ - VsyncSettling;
    if (n >= 0)
        VsyncIntervals[n % VsyncWindow] = (long long)(t - VsyncLast);
    VsyncLast = t;
    if (n < 0 || n % VsyncWindow != VsyncWindow - 1 || VsyncKeepsTheBeat(VsyncIntervals, VsyncWindow))
        return true;
    VsyncPacing = false;
    VsyncDropped = true;
    RestartClock();
    return false;
}

// Waits for the next deadline of the 60 Hz clock; with the vertical blank
// pacing, the present itself waits.
static void WaitForBeat()
{
    if (ClockStart == 0)
        return;   // the first present: the beat starts when it is done
    if (VsyncPacing) {
        // Up to shortly before the next refresh; the present waits for it.
        // A wait that is not real then shows itself at once, as too fast a beat.
        Deadline = LastPresent + 1000000000u / PresentRate;
        if (NowNs() + 3000000u < Deadline)
            SleepUntil(Deadline - 3000000u);
        return;
    }
    long long start = (long long)ClockStart, frames = (long long)ClockFrames;
    Deadline = ClockStart + (ClockFrames + 1) * 1000000000u / PresentRate;   // as PacingDelay reckons it
    uint64_t now = NowNs();
    long long wait = PacingDelay((long long)now, &start, &frames);
    ClockStart = (uint64_t)start;
    ClockFrames = (uint64_t)frames;
    if (wait > 0)
        SleepUntil(now + (uint64_t)wait);
}

void WaitToPresent()
{
#if defined(__EMSCRIPTEN__)
    Yielded = false;
    WaitForBeat();
    if (!Yielded)
        YieldToBrowser(0);
#else
    WaitForBeat();
#endif
}

static void CountPresent(uint64_t t)
{
    if (StatsPresents == 0) {
        FirstPresent = t;
    } else {
        uint64_t d = t - LastPresent;
        IntervalSum += (double)d;
        IntervalSquares += (double)d * (double)d;
        WorstInterval = std::max(WorstInterval, d);
    }
    if (StatsPresents >= 4) {
        uint64_t g = t - RecentPresents[StatsPresents % 4];
        ShortestGroup = StatsPresents == 4 ? g : std::min(ShortestGroup, g);
        LongestGroup = std::max(LongestGroup, g);
    }
    if (t > Deadline + 1000000000u / PresentRate / 2)
        LatePresents++;
    RecentPresents[StatsPresents % 4] = t;
    LastPresent = t;
    StatsPresents++;
}

bool PresentShown()
{
    if (ClockStart == 0) {
        RestartClock();
        Deadline = ClockStart;
    }
    uint64_t shown = NowNs();
    CountPresent(shown);
    return !VsyncPacing || WatchVsync(shown);
}

// The program's start, near enough: set while it is loaded, before main.
static const uint64_t ProgramStart = NowNs();

void StartPacing(bool vsync)
{
    VsyncPacing = vsync;
    VsyncDropped = false;
    VsyncSeen = 0;
    ClockStart = 0;
    StatsStart = NowNs();
}

void RestartPacing()
{
    RestartClock();
    VsyncSeen = 0;   // the pause is no interval of the display's
}

void EndPacing()
{
#if defined(_WIN32)
    EndFrameTimer();
#endif
}

void PrintFrameStats(FILE *out)
{
    ShownPicture shown = LastShown();
    double wall = (double)(NowNs() - StatsStart) / 1e9;
    std::fprintf(out, "frame stats: %lld presents in %.3f s; window drawn by %s\n", shown.presents, wall,
                 shown.renderer);
    if (shown.window)
        std::fprintf(out, "  paced by                 %s\n",
                     VsyncPacing    ? "the display's vertical blank"
                     : VsyncDropped ? "the clock (the vertical blank missed the beat)"
                                    : "the clock");
    if (shown.scale > 0)
        std::fprintf(out, "  window %d x %d, picture at %d x, scaled by %s\n", shown.width, shown.height,
                     shown.scale, shown.scale == 1 ? "nothing" : shown.ours ? "ours" : "SDL");
    if (shown.window && StatsPresents > 0)
        std::fprintf(out, "  first present            %.1f ms after the program started\n",
                     (double)(FirstPresent - ProgramStart) / 1e6);
    if (StatsPresents < 2) {
        std::fprintf(out, "  no window, or too few presents to time\n");
    } else {
        double n = (double)(StatsPresents - 1), span = (double)(LastPresent - FirstPresent);
        double mean = IntervalSum / n, spread = std::sqrt(std::max(0.0, IntervalSquares / n - mean * mean));
        std::fprintf(out, "  game frames per second   %.3f (five to every four presents, first to last)\n",
                     1.25 * n / (span / 1e9));
        std::fprintf(out, "  between presents         %.3f ms mean, %.3f ms spread, %.3f ms worst\n", mean / 1e6,
                     spread / 1e6, (double)WorstInterval / 1e6);
        if (StatsPresents > 4)
            std::fprintf(out, "  five game frames         %.3f to %.3f ms\n", (double)ShortestGroup / 1e6,
                         (double)LongestGroup / 1e6);
        std::fprintf(out, "  late by half a refresh   %lld of %lld presents\n", LatePresents, StatsPresents);
    }
#if defined(__EMSCRIPTEN__)
    if (AwakeSince > AwakeFrom)
        std::fprintf(out, "  page's main thread       %.1f %% busy in the game between yields to the browser\n",
                     100.0 * (double)AwakeTotal / (double)(AwakeSince - AwakeFrom));
#elif defined(__unix__)
    rusage u;
    if (getrusage(RUSAGE_SELF, &u) == 0) {
        double cpu = (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                     (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        std::fprintf(out, "  processor time           %.3f s, %.1f %% of one core (start-up included)\n", cpu,
                     wall > 0 ? 100 * cpu / wall : 0.0);
    }
#endif
}

