// SPDX-License-Identifier: MIT
// main.cpp -- the entry point: options, the game, and what a run leaves
// behind for tests and players (screenshot, state dump).
#include "driver/driver.h"

#include "display/display.h"
#include "driver/frame.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the command line into settings for one run, plays the game or shows the test card, and
// returns the exit status. The options are read first, into Platform, a few globals and local
// variables; then a state file is checked, the settings file is read beneath the options, and the
// save is prepared. Errors found before the run starts return from main directly and so skip
// EndRun, which means no screenshot or dump. Once RunGame or RunTestCard has been called, its
// result goes through EndRun, which may replace a 0 with a failure status.
static const char *const Usage =
    "usage: quarrowind [options]\n"
    "  --scale N          open the window at N times 224 x 144 (default: the settings' scale)\n"
    "  --headless         no window, no sound device, no waiting between frames\n"
    "  --frames N         end the run after N frames\n"
    "  --play FILE        take the buttons from a replay file\n"
    "  --record FILE      write the buttons of every frame to a replay file, with check points\n"
    "  --dump-state FILE  on exit, write the game's state as JSON\n"
    "  --load-state FILE  start a game from a state dump instead of the title\n"
    "  --screenshot FILE  on exit, write the last picture as PNG\n"
    "  --save-to FILE     keep the save in FILE; a replay otherwise saves only to a scratch copy\n"
    "  --fullscreen       open full screen (F11 or Alt+Enter toggles)\n"
    "  --windowed         open in a window, whatever the settings say\n"
    "  --scaler WAY       auto (the cheaper way), sdl or ours: how the picture is scaled\n"
    "  --vsync WAY        auto (the display's vertical blank where it is real and 60 Hz), on or off\n"
    "  --frame-stats      on exit, print how evenly the frames were presented\n"
    "  --settings FILE    read the settings from FILE (headless runs and replays read none)\n"
    "  --compose-every-frame  compose the pictures nobody sees too (for comparisons)\n"
    "  --test-card        show the font, a framed window and every tile instead of the game\n"
    "  --help, --version\n";

// Call this while i is still at the option, before ++i steps to the value. An empty argument, such
// as a script passes for an unset variable, is refused like a missing one, but with its own
// wording.
static bool NeedValue(int argc, char **argv, int i)
{
    if (i + 1 < argc && argv[i + 1][0])
        return true;
    std::fprintf(stderr, "quarrowind: %s needs a value%s\n%s", argv[i],
                 i + 1 < argc ? ", not an empty one" : "", Usage);
    return false;
}

// Accepts a decimal number only if the whole text is used up and it lies within low to high, both
// included: with 1 to 16, "16" passes while "17", "5x" and "" fail. A number too large for long
// long is clamped by strtoll to the largest value, so the range test rejects it as long as high is
// smaller. On failure *out is left untouched.
static bool ParseCount(const char *text, long long low, long long high, long long *out)
{
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    *out = v;
    return true;
}

int main(int argc, char **argv)
{
    // Receives the addresses of argc and argv and so can replace both; nothing may read the
    // arguments before it.
    StartProcess(&argc, &argv, "qddat");
    const char *loadFile = nullptr, *settingsFile = nullptr;
    const char *saveTo = nullptr;
    bool testCard = false;
    // What the command line gives holds for this run, over the settings.
    bool gaveScale = false, gaveFullscreen = false, gaveScaler = false, gaveVsync = false;
    // Options take effect from left to right: the later of two that conflict wins, --help ends the
    // run at once, and an unknown option before it is reported instead.
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        long long n = 0;
        if (!std::strcmp(a, "--help")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (!std::strcmp(a, "--version")) {
            std::printf("Quarrowind for Windows %s\n", QW_VERSION);
            return 0;
        } else if (!std::strcmp(a, "--test-card")) {
            testCard = true;
        } else if (!std::strcmp(a, "--fullscreen")) {
            Platform.fullscreen = gaveFullscreen = true;
        } else if (!std::strcmp(a, "--windowed")) {
            Platform.fullscreen = false;
            // Marked as given although the value is false; otherwise a settings file that asks for
            // full screen would win over --windowed.
            gaveFullscreen = true;
        } else if (!std::strcmp(a, "--scaler")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            // The ++i steps over the value, so that the loop does not take it for the next option.
            const char *way = argv[++i];
            gaveScaler = true;
            if (!std::strcmp(way, "auto"))
                Platform.scaler = 0;
            else if (!std::strcmp(way, "sdl"))
                Platform.scaler = 1;
            else if (!std::strcmp(way, "ours"))
                Platform.scaler = 2;
            else {
                std::fprintf(stderr, "quarrowind: --scaler takes auto, sdl or ours\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--vsync")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            const char *way = argv[++i];
            gaveVsync = true;
            if (!std::strcmp(way, "auto"))
                Platform.vsync = 0;
            else if (!std::strcmp(way, "on"))
                Platform.vsync = 1;
            else if (!std::strcmp(way, "off"))
                Platform.vsync = 2;
            else {
                std::fprintf(stderr, "quarrowind: --vsync takes auto, on or off\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--frame-stats")) {
            Platform.frameStats = true;
        } else if (!std::strcmp(a, "--compose-every-frame")) {
            ComposeEveryFrame = true;
        } else if (!std::strcmp(a, "--headless")) {
            Platform.headless = true;
        } else if (!std::strcmp(a, "--scale")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            // The upper bound of 16 also makes the cast to int below lossless.
            if (!ParseCount(argv[++i], 1, 16, &n)) {
                std::fprintf(stderr, "quarrowind: --scale takes 1 to 16\n");
                return 2;
            }
            Platform.scale = (int)n;
            gaveScale = true;
        } else if (!std::strcmp(a, "--frames")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            // Zero is refused because WaitFrames takes a frameLimit of 0 to mean no limit.
            if (!ParseCount(argv[++i], 1, 1LL << 40, &n)) {
                std::fprintf(stderr, "quarrowind: --frames takes a positive number\n");
                return 2;
            }
            Platform.frameLimit = n;
        } else if (!std::strcmp(a, "--settings")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            // Only a pointer is kept, here as for loadFile and saveTo, so the text that
            // ArgumentPath returns must last until it is used after the loop.
            settingsFile = ArgumentPath(argv[++i]);
        } else if (!std::strcmp(a, "--play")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            Platform.playFile = ArgumentPath(argv[++i]);
        } else if (!std::strcmp(a, "--record")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            Platform.recordFile = ArgumentPath(argv[++i]);
        } else if (!std::strcmp(a, "--dump-state")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            DumpStateFile = ArgumentPath(argv[++i]);
        } else if (!std::strcmp(a, "--load-state")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            loadFile = ArgumentPath(argv[++i]);
        } else if (!std::strcmp(a, "--save-to")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            saveTo = ArgumentPath(argv[++i]);
        } else if (!std::strcmp(a, "--screenshot")) {
            if (!NeedValue(argc, argv, i))
                return 2;
            ScreenshotFile = ArgumentPath(argv[++i]);
            KeepLastPicture = true;
        } else {
            std::fprintf(stderr, "quarrowind: unknown option %s\n%s", a, Usage);
            return 2;
        }
    }
    // A bad state file ends the run before anything opens or is written.
    if (loadFile && testCard) {
        std::fprintf(stderr, "quarrowind: --load-state starts a game; --test-card shows no game\n");
        return 2;
    }
    // The path goes no further than this call: RunGame takes no argument and asks StateFileWaiting
    // whether to skip the title.
    if (loadFile && CheckStateFile(loadFile) != 0)
        return 2;
    EnterPlayerFolder();
    // A replay and a headless run must play alike on every machine.
    if (!Platform.headless && Platform.playFile.empty()) {
        // A copy of all options, taken before ReadSettings can overwrite them. With --scale 3 and
        // a settings file that says 2, gaveScale puts the 3 back; without the option the 2 stays.
        // A new option that the settings can also hold needs its own gave flag and a restore here.
        PlatformOptions given = Platform;
        std::string file = settingsFile ? settingsFile : SettingsFile();
        ReadSettings(file.c_str());
        if (gaveScale)
            Platform.scale = given.scale;
        if (gaveFullscreen)
            Platform.fullscreen = given.fullscreen;
        if (gaveScaler)
            Platform.scaler = given.scaler;
        if (gaveVsync)
            Platform.vsync = given.vsync;
    } else if (settingsFile) {
        // Only a notice: the run goes on without the settings.
        std::fprintf(stderr, "quarrowind: %s is not read: a headless run or a replay reads no settings\n",
                     settingsFile);
    }
    // The test card plays no game and needs no save. Whether a state is being loaded is passed
    // along as well, and a failure ends the program before the game starts.
    if (!testCard && PrepareRunSave(saveTo, loadFile != nullptr) != 0)
        return -1;
    // The game or test card has finished by the time EndRun is entered, since its result is the
    // argument. A start that failed also passes through here; EndRun then leaves out the
    // screenshot and the dump.
    int status = EndRun(testCard ? RunTestCard() : RunGame());
#if defined(__EMSCRIPTEN__)
    // In the browser, once the loop has yielded to the page, main's return
    // reaches nobody: the page learns of the end from exit.
    std::exit(status);
#endif
    return status;
}
