// SPDX-License-Identifier: MIT
// kit.cpp -- the window, presenting with its pacing, the message pump,
// keyboard and joypads, and replays of button words.
#include "platform/platform.h"
#include "platform/testhooks.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include <cmath>

#if defined(__linux__)
#include <cerrno>
#include <ctime>
#endif
#if defined(__unix__)
#include <sys/resource.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#include <timeapi.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
static void EndFrameTimer();
#endif

PlatformOptions Platform;
std::function<void()> FrameHook;

static int ScreenW = 224, ScreenH = 144;
static std::string WindowTitle = "Quarrowind for Windows";
static bool Started = false;
static bool Closed = false;
static bool HadFocus = false, Focused = false, Minimized = false;
static SDL_Window *Window = nullptr;
static SDL_Renderer *Renderer = nullptr;
static SDL_Texture *Texture = nullptr;
static SDL_Texture *Scaled = nullptr;    // the picture at the window's scale, for our scaler
static int ScaledScale = 0;
static bool SoftwareRenderer = false;    // SDL's own software renderer draws the window
static int ShownW = 0, ShownH = 0, ShownScale = 0;   // the last present's window and scale
static bool ShownOurs = false;

// Pacing: presented frames are released by a 60 Hz clock whose deadlines
// are absolute (start + k / 60 s), so nothing drifts however long it runs.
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
static long long PresentCalls = 0;
static std::string RendererName = "none";

static int TestPadWord = 0;

// Replay state.
static std::vector<std::pair<long long, int>> ReplayRuns;
static size_t ReplayRun = 0;
static long long ReplayUsed = 0;
static bool ReplayLoaded = false, ReplayEnded = false;
static int ReplayWord = 0;
static FILE *RecordFile = nullptr;
static int RecordWord = -1;
static long long RecordCount = 0;
static long long PollCount = 0;

// Check points of the replay being played, by poll.
struct ReplayPoint {
    bool hashed = false;
    uint64_t hash = 0;
    std::string vars;
};
static std::map<long long, ReplayPoint> ReplayPoints;

int SetLogFile(int) { return 0; }
int SetScreenMode(int width, int height, int, int)
{
    ScreenW = width;
    ScreenH = height;
    return 0;
}
int SetWindowTitle(const char *text)
{
    WindowTitle = text ? text : "";
    if (Window)
        SDL_SetWindowTitle(Window, WindowTitle.c_str());
    return 0;
}
int SetVerticalSyncWait(int) { return 0; }
int ChangeWindowMode(int) { return 0; }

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

// --- replays -------------------------------------------------------------

static const struct { const char *name; int bit; } KeyNames[] = {
    {"DOWN", 1}, {"LEFT", 2}, {"RIGHT", 4}, {"UP", 8}, {"Z", 16}, {"X", 32},
    {"C", 64}, {"A", 128}, {"S", 256}, {"D", 512}, {"Q", 1024}, {"W", 2048},
    {"ESC", 4096}, {"SPACE", 8192}, {"NONE", 0},
};

static bool ParseWord(const std::string &text, int *word)
{
    if (text.empty())
        return false;
    if (std::isdigit((unsigned char)text[0])) {
        // Decimal, or hex after 0x ("010" is ten, not eight).
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const char *digits = text.c_str() + (hex ? 2 : 0);
        if (!std::isxdigit((unsigned char)*digits))
            return false;
        char *end = nullptr;
        long long v = std::strtoll(digits, &end, hex ? 16 : 10);
        if (*end || v < 0 || v > 0x0FFFFFFF || std::strlen(digits) > 10)
            return false;
        *word = (int)v;
        return true;
    }
    // Names joined by '+': every part must name a key ("Z+" and "Z++X" do not).
    int w = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = text.find('+', start);
        std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        for (char &c : name)
            c = (char)std::toupper((unsigned char)c);
        bool found = false;
        for (auto &k : KeyNames)
            if (name == k.name) {
                w |= k.bit;
                found = true;
            }
        if (!found)
            return false;
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    *word = w;
    return true;
}

// "# hash POLL HEX" or "# vars POLL NAME=HEX ...": 1 when the line is one
// (and well formed), 0 when it is another line, -1 when it is damaged.
static int ReadCheckLine(const std::string &line)
{
    bool hash = line.rfind("# hash ", 0) == 0, vars = line.rfind("# vars ", 0) == 0;
    if (!hash && !vars)
        return 0;
    const char *p = line.c_str() + 7;
    char *end = nullptr;
    long long poll = std::strtoll(p, &end, 10);
    if (end == p || poll < 1 || *end != ' ')
        return -1;
    ReplayPoint &point = ReplayPoints[poll];
    p = end + 1;
    if (vars) {
        point.vars = p;
        return 1;
    }
    if (!std::isxdigit((unsigned char)*p))
        return -1;
    point.hash = std::strtoull(p, &end, 16);
    point.hashed = true;
    while (*end == ' ')
        end++;
    return *end ? -1 : 1;
}

// A count of polls: digits only, at most 2^40 (more than four centuries of
// play), so that no sum of counts can overflow.
static const long long MaxReplayCount = 1LL << 40;

static bool ParseCount(const std::string &text, long long *n)
{
    if (text.empty() || text.size() > 16)
        return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > MaxReplayCount)
        return false;
    *n = v;
    return true;
}

// Reads the replay; false after one line on stderr.
static bool LoadReplay(const std::string &file)
{
    ReplayRuns.clear();
    ReplayPoints.clear();
    ReplayRun = 0;
    ReplayUsed = 0;
    ReplayEnded = false;
    ReplayWord = 0;
    std::error_code error;
    std::u8string name(file.begin(), file.end());
    if (std::filesystem::is_directory(std::filesystem::path(name), error)) {
        std::fprintf(stderr, "quarrowind: %s: a folder, not a replay\n", file.c_str());
        return false;
    }
    FILE *f = OpenFileUtf8(file.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "quarrowind: cannot read the replay %s\n", file.c_str());
        return false;
    }
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    std::fclose(f);
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int check = ReadCheckLine(line);
        if (check < 0) {
            std::fprintf(stderr, "quarrowind: %s:%d: expected # hash POLL HEX or # vars POLL NAME=HEX ...\n",
                         file.c_str(), lineNo);
            return false;
        }
        if (check > 0)
            continue;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::stringstream ss(line);
        std::string count, word, extra;
        if (!(ss >> count))
            continue;
        int w = 0;
        long long n = 0;
        if (!ParseCount(count, &n)) {
            std::fprintf(stderr, "quarrowind: %s:%d: the count %s is not a number of polls from 0 to %lld\n",
                         file.c_str(), lineNo, count.c_str(), MaxReplayCount);
            return false;
        }
        if (!(ss >> word) || (ss >> extra)) {
            std::fprintf(stderr, "quarrowind: %s:%d: expected COUNT WORD\n", file.c_str(), lineNo);
            return false;
        }
        if (!ParseWord(word, &w)) {
            std::fprintf(stderr, "quarrowind: %s:%d: %s is not a button word: a number, or key names "
                         "joined by +\n", file.c_str(), lineNo, word.c_str());
            return false;
        }
        if (n > 0)
            ReplayRuns.push_back({n, w});
    }
    if (in.bad()) {
        std::fprintf(stderr, "quarrowind: cannot read the replay %s\n", file.c_str());
        return false;
    }
    return true;
}

static bool Replaying() { return !Platform.playFile.empty() || Platform.pollSource; }

int ReadReplayWord(int *word)
{
    if (Platform.pollSource && !ReplayEnded) {
        int w = Platform.pollSource();
        if (w < 0) {
            ReplayEnded = true;
            Closed = true;
            return -1;
        }
        ReplayWord = w;
        *word = w;
        return 1;
    }
    if (!Replaying())
        return 0;
    if (ReplayEnded || ReplayRun >= ReplayRuns.size()) {
        ReplayEnded = true;
        Closed = true;
        return -1;
    }
    ReplayWord = ReplayRuns[ReplayRun].second;
    if (++ReplayUsed >= ReplayRuns[ReplayRun].first) {
        ReplayRun++;
        ReplayUsed = 0;
    }
    *word = ReplayWord;
    return 1;
}

// The first error of a write to the recording, kept for the one line at
// the end: a full disk shows only when the buffer is flushed.
static int RecordErrno = 0;
static bool RecordFailed = false;

static void NoteRecordWrite(int result)
{
    if (result < 0 && RecordErrno == 0)
        RecordErrno = errno ? errno : EIO;
}

static void FlushRecord()
{
    if (RecordFile && RecordCount > 0)
        NoteRecordWrite(std::fprintf(RecordFile, "%lld 0x%X\n", RecordCount, RecordWord));
    RecordCount = 0;
}

void RecordButtonWord(int word)
{
    PollCount++;
    if (!RecordFile)
        return;
    if (word != RecordWord)
        FlushRecord();
    RecordWord = word;
    RecordCount++;
}

long long ButtonPolls() { return PollCount; }

bool RecordingReplay() { return RecordFile != nullptr; }

void RecordStatePoint(long long poll, uint64_t hash, const char *vars)
{
    if (!RecordFile)
        return;
    FlushRecord();
    NoteRecordWrite(std::fprintf(RecordFile, "# hash %lld %016llX\n", poll, (unsigned long long)hash));
    if (vars && *vars)
        NoteRecordWrite(std::fprintf(RecordFile, "# vars %lld %s\n", poll, vars));
}

int ReplayStatePoint(long long poll, uint64_t *hash, const char **vars)
{
    auto it = ReplayPoints.find(poll);
    if (Platform.playFile.empty() || it == ReplayPoints.end() || !it->second.hashed)
        return 0;
    *hash = it->second.hash;
    *vars = it->second.vars.c_str();
    return 1;
}

// --- keyboard and joypads -----------------------------------------------

// PC scan codes (as DirectInput numbers them) of the keys the game knows.
static SDL_Scancode ScanToSdl(int code)
{
    switch (code) {
    case 1: return SDL_SCANCODE_ESCAPE;
    case 16: return SDL_SCANCODE_Q;
    case 17: return SDL_SCANCODE_W;
    case 30: return SDL_SCANCODE_A;
    case 31: return SDL_SCANCODE_S;
    case 32: return SDL_SCANCODE_D;
    case 44: return SDL_SCANCODE_Z;
    case 45: return SDL_SCANCODE_X;
    case 46: return SDL_SCANCODE_C;
    case 57: return SDL_SCANCODE_SPACE;
    case 72: return SDL_SCANCODE_KP_8;
    case 75: return SDL_SCANCODE_KP_4;
    case 77: return SDL_SCANCODE_KP_6;
    case 80: return SDL_SCANCODE_KP_2;
    case 200: return SDL_SCANCODE_UP;
    case 203: return SDL_SCANCODE_LEFT;
    case 205: return SDL_SCANCODE_RIGHT;
    case 208: return SDL_SCANCODE_DOWN;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

static bool KeyHeld(int code)
{
    if (!Window)
        return false;
    SDL_Scancode s = ScanToSdl(code);
    if (s == SDL_SCANCODE_UNKNOWN)
        return false;
    const Uint8 *keys = SDL_GetKeyboardState(nullptr);
    return keys && keys[s];
}

static const struct { int scan; int bit; } KeyButtons[] = {
    {208, 1}, {80, 1}, {203, 2}, {75, 2}, {205, 4}, {77, 4}, {200, 8}, {72, 8},
    {44, 16}, {45, 32}, {46, 64}, {30, 128}, {31, 256}, {32, 512}, {16, 1024},
    {17, 2048}, {1, 4096}, {57, 8192},
};

int GetPadState(int source)
{
    if (Replaying())
        return source == PadKeyboard1 ? ReplayWord : 0;
    int word = 0;
    if (source == PadKeyboard1) {
        word = TestPadWord;
        for (auto &k : KeyButtons)
            if (KeyHeld(k.scan))
                word |= k.bit;
    }
    if (source >= 0 && source < 4)
        word |= JoypadWord(source);
    return word;
}

int IsKeyDown(int scanCode)
{
    if (Replaying())
        return scanCode == 1 ? (ReplayWord & 4096) != 0 : 0;
    if (scanCode == 1 && (TestPadWord & 4096))
        return 1;
    return KeyHeld(scanCode) ? 1 : 0;
}

int IsWindowClosed() { return Closed ? 1 : 0; }

void SetTestPadState(int word) { TestPadWord = word; }
void CloseWindowForTest() { Closed = true; }
void ReopenWindowForTest() { Closed = false; }

// --- window --------------------------------------------------------------

// An OpenGL renderer over a software rasteriser (Mesa's llvmpipe and its
// kin, as on a machine without a graphics card or under a virtual display).
static bool EmulatedGl(const char *driver)
{
    if (std::strncmp(driver, "opengl", 6) != 0)
        return false;
    typedef const unsigned char *(*GetString)(unsigned);
    GetString get = (GetString)SDL_GL_GetProcAddress("glGetString");
    const unsigned char *name = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name)
        return false;
    std::string n = (const char *)name;
    for (char &c : n)
        c = (char)std::tolower((unsigned char)c);
    return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
           n.find("software") != std::string::npos || n.find("swrast") != std::string::npos;
}

// Whether the window's display refreshes 59-61 times a second, as far as
// the system says.
static bool DisplayAt60Hz()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(Window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 59 &&
           mode.refresh_rate <= 61;
}

int InitKit()
{
    if (Started)
        return 0;
    Closed = false;
    if (!Platform.playFile.empty() && !LoadReplay(Platform.playFile))
        return -1;
    ReplayLoaded = true;
    if (!Platform.recordFile.empty()) {
        RecordFile = OpenFileUtf8(Platform.recordFile.c_str(), "wb");   // the same bytes on every system
        if (!RecordFile) {
            std::fprintf(stderr, "quarrowind: cannot write the replay %s\n", Platform.recordFile.c_str());
            return -1;
        }
        std::fprintf(RecordFile, "# quarrowind replay: COUNT WORD per line; every 60 polls the\n"
                                 "# state's hash, and the hashes of the tables that changed\n");
    }
    if (Platform.headless) {
        if (SDL_Init(SDL_INIT_TIMER) != 0)
            return -1;
        Started = true;
        StatsStart = NowNs();
        InitAudio(false);
        return 0;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "quarrowind: cannot start SDL: %s\n", SDL_GetError());
        return -1;
    }
    int scale = Platform.scale < 1 ? 1 : Platform.scale > 16 ? 16 : Platform.scale;
    Window = SDL_CreateWindow(WindowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              ScreenW * scale, ScreenH * scale,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                  (Platform.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!Window) {
        std::fprintf(stderr, "quarrowind: cannot open the window: %s\n", SDL_GetError());
        SDL_Quit();
        return -1;
    }
    SDL_SetWindowMinimumSize(Window, ScreenW, ScreenH);
    // Without a graphics card the "accelerated" renderer is OpenGL drawn by
    // a software rasteriser, and SDL would show even its software
    // renderer's picture through that. SDL's software renderer drawing
    // straight into the window's own framebuffer costs a fraction of
    // either (the README's table). A renderer named in SDL_RENDER_DRIVER
    // is taken as it is.
    bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    SDL_RendererInfo info;
    Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    if (Renderer && !named && SDL_GetRendererInfo(Renderer, &info) == 0 && EmulatedGl(info.name)) {
        SDL_DestroyRenderer(Renderer);
        Renderer = nullptr;
    }
    if (!Renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    }
    bool gpu = false;
    if (Renderer && SDL_GetRendererInfo(Renderer, &info) == 0) {
        RendererName = std::string("SDL's ") + info.name + " renderer";
        SoftwareRenderer = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (!SoftwareRenderer && EmulatedGl(info.name))
            RendererName += " (emulated in software)";
        gpu = !SoftwareRenderer && !EmulatedGl(info.name);
    }
    bool vsync = Platform.vsync == 1 ? Renderer && !SoftwareRenderer : Platform.vsync == 0 && gpu && DisplayAt60Hz();
    VsyncPacing = vsync && SDL_RenderSetVSync(Renderer, 1) == 0;
    VsyncDropped = false;
    VsyncSeen = 0;
    if (Renderer)
        Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    BackWidth, BackHeight);
    if (!Renderer || !Texture) {
        std::fprintf(stderr, "quarrowind: cannot draw into the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(Window);
        SDL_Quit();
        return -1;
    }
    StartJoypads();
    Started = true;
    InitAudio(true);
    ClockStart = 0;   // the beat starts with the first present, after the sounds are loaded
    StatsStart = NowNs();
    return 0;
}

// Closes the recording; a recording that did not reach the disk whole is
// said in one line, and from then on EndKit returns -1.
static void CloseRecording()
{
    FlushRecord();
    if (!RecordFile)
        return;
    bool ok = RecordErrno == 0 && !std::ferror(RecordFile);
    errno = 0;
    ok = std::fclose(RecordFile) == 0 && ok;
    RecordFile = nullptr;
    if (ok)
        return;
    int error = RecordErrno ? RecordErrno : errno ? errno : EIO;
    std::fprintf(stderr, "quarrowind: cannot write the replay %s: %s\n", Platform.recordFile.c_str(),
                 std::strerror(error));
    RecordFailed = true;
}

int EndKit()
{
    CloseRecording();
    if (!Started)
        return RecordFailed ? -1 : 0;
    if (Platform.frameStats)
        PrintFrameStats(stdout);
#if defined(_WIN32)
    EndFrameTimer();
#endif
    EndAudio();
    EndJoypads();
    if (Scaled) SDL_DestroyTexture(Scaled);
    Scaled = nullptr;
    ScaledScale = 0;
    if (Texture) SDL_DestroyTexture(Texture);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    Texture = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    SDL_Quit();
    Started = false;
    return RecordFailed ? -1 : 0;
}

static void ToggleFullscreen()
{
    bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
static void WatchVsync(uint64_t t)
{
    int n = VsyncSeen++ - VsyncSettling;
    if (n >= 0)
        VsyncIntervals[n % VsyncWindow] = (long long)(t - VsyncLast);
    VsyncLast = t;
    if (n < 0 || n % VsyncWindow != VsyncWindow - 1 || VsyncKeepsTheBeat(VsyncIntervals, VsyncWindow))
        return;
    SDL_RenderSetVSync(Renderer, 0);
    VsyncPacing = false;
    VsyncDropped = true;
    RestartClock();
}

// Waits for the next deadline of the 60 Hz clock; with the vertical blank
// pacing, the present itself waits.
static void WaitForDeadline()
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

long long PresentedFrames() { return PresentCalls; }

void PrintFrameStats(FILE *out)
{
    double wall = (double)(NowNs() - StatsStart) / 1e9;
    std::fprintf(out, "frame stats: %lld presents in %.3f s; window drawn by %s\n", PresentCalls, wall,
                 RendererName.c_str());
    if (Window)
        std::fprintf(out, "  paced by                 %s\n",
                     VsyncPacing    ? "the display's vertical blank"
                     : VsyncDropped ? "the clock (the vertical blank missed the beat)"
                                    : "the clock");
    if (ShownScale > 0)
        std::fprintf(out, "  window %d x %d, picture at %d x, scaled by %s\n", ShownW, ShownH, ShownScale,
                     ShownScale == 1 ? "nothing" : ShownOurs ? "ours" : "SDL");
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
#if defined(__unix__)
    rusage u;
    if (getrusage(RUSAGE_SELF, &u) == 0) {
        double cpu = (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                     (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        std::fprintf(out, "  processor time           %.3f s, %.1f %% of one core (start-up included)\n", cpu,
                     wall > 0 ? 100 * cpu / wall : 0.0);
    }
#endif
}

// Whole multiples of the picture, into the pixels of a texture the size
// of the scaled picture: each row is widened once and then copied.
static void ScalePicture(uint32_t *out, int pitch, int scale)
{
    const uint32_t *src = BackBufferPixels();
    const int width = BackWidth * scale;
    for (int y = 0; y < BackHeight; y++, src += BackWidth) {
        uint32_t *row = (uint32_t *)((char *)out + (size_t)y * scale * pitch);
        uint32_t *d = row;
        for (int x = 0; x < BackWidth; x++)
            for (int k = 0; k < scale; k++)
                *d++ = src[x];
        for (int k = 1; k < scale; k++)
            std::memcpy((char *)row + (size_t)k * pitch, row, (size_t)width * 4);
    }
}

// Which way the picture goes to the window at this scale: SDL's own
// stretch of the 224 x 144 texture, or our scaler. The cheaper one, by the
// measurements in the README, unless --scaler chose: ours where SDL's
// software renderer would stretch, SDL's wherever a GPU (or a GL emulating
// one) does it.
static bool OurScaler(int scale)
{
    if (scale <= 1 || Platform.scaler == 1)
        return false;
    if (Platform.scaler == 2)
        return true;
    return SoftwareRenderer;
}

static void CopyPicture(const SDL_Rect &dst, int scale)
{
    if (!OurScaler(scale)) {
        SDL_UpdateTexture(Texture, nullptr, BackBufferPixels(), BackWidth * 4);
        SDL_RenderCopy(Renderer, Texture, nullptr, &dst);
        return;
    }
    if (!Scaled || ScaledScale != scale) {
        if (Scaled)
            SDL_DestroyTexture(Scaled);
        Scaled = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, dst.w, dst.h);
        ScaledScale = scale;
    }
    void *pixels = nullptr;
    int pitch = 0;
    if (!Scaled || SDL_LockTexture(Scaled, nullptr, &pixels, &pitch) != 0) {
        SDL_UpdateTexture(Texture, nullptr, BackBufferPixels(), BackWidth * 4);
        SDL_RenderCopy(Renderer, Texture, nullptr, &dst);
        return;
    }
    ScalePicture((uint32_t *)pixels, pitch, scale);
    SDL_UnlockTexture(Scaled);
    SDL_RenderCopy(Renderer, Scaled, nullptr, &dst);
}

int PresentFrame()
{
    PresentCalls++;
    if (!Window)
        return 0;
    WaitForDeadline();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(Renderer, &ow, &oh);
    int scale = std::min(ow / BackWidth, oh / BackHeight);
    if (scale < 1)
        scale = 1;
    SDL_Rect dst{(ow - BackWidth * scale) / 2, (oh - BackHeight * scale) / 2, BackWidth * scale,
                 BackHeight * scale};
    // Black only around the picture: at full screen a whole clear would be
    // most of the work of a software present.
    SDL_Rect borders[4] = {{0, 0, ow, dst.y}, {0, dst.y + dst.h, ow, oh - dst.y - dst.h},
                           {0, dst.y, dst.x, dst.h}, {dst.x + dst.w, dst.y, ow - dst.x - dst.w, dst.h}};
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(Renderer, borders, 4);
    CopyPicture(dst, scale);
    ShownW = ow;
    ShownH = oh;
    ShownScale = scale;
    ShownOurs = OurScaler(scale);
    SDL_RenderPresent(Renderer);
    if (ClockStart == 0) {
        RestartClock();
        Deadline = ClockStart;
    }
    uint64_t shown = NowNs();
    CountPresent(shown);
    if (VsyncPacing)
        WatchVsync(shown);
    return 0;
}

static void HandleEvent(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_QUIT:
        Closed = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Focused = HadFocus = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Focused = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: Minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: Minimized = false; break;
        }
        break;
    case SDL_KEYDOWN:
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                              (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            ToggleFullscreen();
        break;
    // Every pad comes as a joystick first, known layout or not.
    case SDL_JOYDEVICEADDED: OpenJoypads(); break;
    case SDL_JOYDEVICEREMOVED: CloseJoypad(e.jdevice.which); break;
    }
}

int ProcessMessage()
{
    if (Closed)
        return -1;
    if (!Window)
        return 0;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    // In the background the game stands still until it is active again.
    if (!Closed && (Minimized || (HadFocus && !Focused))) {
        while (!Closed && (Minimized || (HadFocus && !Focused)))
            if (SDL_WaitEventTimeout(&e, 100))
                HandleEvent(e);
        RestartClock();
        VsyncSeen = 0;   // the pause is no interval of the display's
    }
    return Closed ? -1 : 0;
}
