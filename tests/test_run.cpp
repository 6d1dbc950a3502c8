// SPDX-License-Identifier: MIT
// The real program, end to end: headless runs, replays, state dumps.
#include "display/display.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <sstream>

namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == '\r')   // stderr in text mode on Windows
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST(Run, ReplayDrivesTheButtonsAndEndsTheRun)
{
    std::string dir = MakeWorkDir("replay");
    int status = 0;
    JsonValue s = RunReplay(dir,
                            "# start, then walk\n"
                            "70 NONE\n"
                            "1 Z\n"
                            "20 0x4   # right\n"
                            "3 UP+Z\n",
                            "", &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(s.has("PresentCounter"));
    EXPECT_EQ(s["ExitStatus"].num(), 0);
    // The poll after the last word finds the file at its end: words stay.
    EXPECT_EQ(s["HeldWord"].num(), 24);
    EXPECT_EQ(s["PreviousWord"].num(), 24);
    EXPECT_GE(s["PresentCounter"].num(), 94);
    EXPECT_EQ(s["Layers"].size(), 4u);
    EXPECT_EQ(s["Layers"][0].size(), 32u);
    EXPECT_EQ(s["Sprites"].size(), (size_t)SpriteCount);
    EXPECT_EQ(s["ScrollPairs"][1].size(), 2u);
}

TEST(Run, RecordWritesWhatPlayReads)
{
    std::string dir = MakeWorkDir("record");
    WriteFileText(dir + "/in.txt", "70 NONE\n1 Z\n5 RIGHT\n2 LEFT+X\n");
    ASSERT_EQ(RunProgram(dir, "--headless --play in.txt --record out.txt --dump-state a.json"), 0);
    ASSERT_EQ(RunProgram(dir, "--headless --play out.txt --dump-state b.json"), 0);
    JsonValue a = ParseJson(ReadFileText(dir + "/a.json"));
    JsonValue b = ParseJson(ReadFileText(dir + "/b.json"));
    EXPECT_EQ(a["PresentCounter"].num(), b["PresentCounter"].num());
    EXPECT_EQ(a["HeldWord"].num(), 34);
    EXPECT_EQ(b["HeldWord"].num(), 34);
    EXPECT_EQ(a["ActorX"][0].num(), b["ActorX"][0].num());
}

TEST(Run, FramesLimitAndEscape)
{
    std::string dir = MakeWorkDir("frames");
    // Seven frames end inside the title's first pause: closed there, the
    // program ends with -1.
    ASSERT_EQ(RunProgram(dir, "--headless --frames 7 --dump-state s.json --screenshot s.png"), 255);
    JsonValue s = ParseJson(ReadFileText(dir + "/s.json"));
    EXPECT_EQ(s["PresentCounter"].num(), 7);
    EXPECT_GT(ReadFileText(dir + "/s.png").size(), 100u);
    // The limit counts the frames of this run, not the loaded count.
    WriteFileText(dir + "/late.json", "{\"PresentCounter\": 1000}");
    ASSERT_EQ(RunProgram(dir, "--headless --frames 5 --load-state late.json --dump-state l.json"), 0);
    EXPECT_EQ(ParseJson(ReadFileText(dir + "/l.json"))["PresentCounter"].num(), 1005);

    // Escape during play ends the program after the frame it was read in.
    JsonValue e = RunReplay(dir, "70 NONE\n1 Z\n10 NONE\n1 ESC\n500 NONE\n");
    EXPECT_EQ(e["ExitStatus"].num(), 0);
    EXPECT_LT(e["PresentCounter"].num(), 200);
}

#if defined(__linux__)
// Without a display SDL would draw into nothing and the game run unseen
// until killed: one line and -1 instead, and nothing written. The drivers
// that draw nowhere are for those who ask for them.
TEST(Run, WithoutADisplayTheGameSaysSoUnlessADriverIsAskedFor)
{
    std::string dir = MakeWorkDir("no_display");
    const char *names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"};
    std::vector<std::pair<std::string, bool>> kept;
    for (const char *name : names) {
        const char *v = std::getenv(name);
        kept.push_back({v ? v : "", v != nullptr});
        UnsetEnv(name);
    }
    EXPECT_EQ(RunProgram(dir, "--frames 5 --dump-state d.json --screenshot d.png"), 255);
    EXPECT_NE(ReadFileText(dir + "/stderr.txt").find("quarrowind: no display to open the window on"),
              std::string::npos) << ReadFileText(dir + "/stderr.txt");
    for (const char *written : {"d.json", "d.png", "qdww.sav"})
        EXPECT_FALSE(std::filesystem::exists(dir + "/" + written)) << written;
    SetEnv("SDL_AUDIODRIVER", "dummy");
    for (const char *driver : {"offscreen", "dummy"}) {
        SetEnv("SDL_VIDEODRIVER", driver);
        EXPECT_EQ(RunProgram(dir, "--frames 5 --dump-state d.json"), 255) << driver;   // the title's -1
        EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "") << driver;
        EXPECT_EQ(ParseJson(ReadFileText(dir + "/d.json"))["PresentCounter"].num(), 5) << driver;
    }
    for (size_t i = 0; i < kept.size(); i++) {
        if (kept[i].second)
            SetEnv(names[i], kept[i].first.c_str());
        else
            UnsetEnv(names[i]);
    }
}
#endif

TEST(Run, BadOptionsAndMissingData)
{
    std::string dir = MakeWorkDir("nodata");
    RemoveTree(dir + "/qddat");
    EXPECT_EQ(RunProgram(dir, "--headless --frames 3"), 255);
    EXPECT_NE(ReadFileText(dir + "/stderr.txt").find("qd_col.png"), std::string::npos);
    EXPECT_EQ(RunProgram(dir, "--frames"), 2);
    EXPECT_EQ(RunProgram(dir, "--scale 0"), 2);
    EXPECT_EQ(RunProgram(dir, "--bogus"), 2);
    EXPECT_EQ(RunProgram(dir, "--vsync sometimes"), 2);
    EXPECT_EQ(RunProgram(dir, "--scaler big"), 2);
    EXPECT_EQ(RunProgram(dir, "--headless --play missing.txt"), 255);
    WriteFileText(dir + "/bad.txt", "5 NOTAKEY\n");
    EXPECT_EQ(RunProgram(dir, "--headless --play bad.txt"), 255);
    EXPECT_EQ(RunProgram(dir, "--version"), 0);
    EXPECT_NE(ReadFileText(dir + "/stdout.txt").find("Quarrowind"), std::string::npos);
}

// A file the run was asked to write and could not, or one it was given
// and cannot use: one line each. Status 4 where the run would have ended
// with 0 (a run that already ends in failure keeps its status), 2 for what
// the command line gave wrong, -1 for a start that failed; a run that
// failed to start writes nothing, not even the dump or the screenshot.
TEST(Run, FilesThatCannotBeWrittenOrUsedSaySoWithTheirStatus)
{
    std::string dir = MakeWorkDir("cannot_write");
    std::string bare = MakeWorkDir("cannot_write_nodata");
    RemoveTree(bare + "/qddat");
    WriteFileText(dir + "/in.txt", "70 NONE\n1 Z\n30 RIGHT\n");   // ends in the field: status 0
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/folder"));
    // The first check point's hash changed, its tables' as recorded.
    std::string recorded = ReadFileText(QW_SOURCE_DIR "/tests/replays/gameover.txt");
    size_t hash = recorded.find("# hash ");
    ASSERT_NE(hash, std::string::npos);
    size_t digit = recorded.find('\n', hash) - 1;
    recorded[digit] = recorded[digit] == '0' ? '1' : '0';
    WriteFileText(dir + "/edited.txt", recorded);
    const std::string nothing = " --dump-state d.json --screenshot d.png";
    struct Case { const char *options; int status; const char *says; bool startsNot = false; bool bare = false; };
    std::vector<Case> cases = {
        {"--play in.txt --screenshot none/s.png", 4, "cannot write the screenshot none/s.png"},
        {"--play in.txt --dump-state folder", 4, "cannot write the state dump folder"},
        // The recording is opened as the start-up ends: that start fails.
        {"--play in.txt --record folder", 4, "cannot write the replay folder: Is a directory", true},
        {"--play in.txt --record none/r.txt", 4, "cannot write the replay none/r.txt: No such file", true},
        {"--load-state folder", 2, "cannot read the state file folder: a folder, not a file", true},
        {"--play \"\"", 2, "--play needs a value, not an empty one", true},
        {"--record \"\"", 2, "--record needs a value, not an empty one", true},
        {"--play edited.txt", 3, "every table's hash is as recorded, but not the state's on the # hash line"},
        // No data folder: the start fails at the tile sheet.
        {"--frames 5", 255, "cannot read the tile sheet qddat/qd_col.png", true, true},
    };
#if !defined(_WIN32)
    // Files that are no files.
    cases.insert(cases.end(), {
        {"--play /dev/zero", 255, "cannot read the replay /dev/zero: not a regular file", true},
        {"--load-state /dev/urandom", 2, "cannot read the state file /dev/urandom: not a regular file", true},
    });
    // A disk that fills up as the file is written.
    if (HaveFullDevice())
        cases.insert(cases.end(), {
            {"--play in.txt --record /dev/full", 4, "cannot write the replay /dev/full: No space left on device"},
            {"--play in.txt --dump-state /dev/full", 4, "cannot write the state dump /dev/full: No space"},
            {"--play in.txt --screenshot /dev/full", 4, "cannot write the screenshot /dev/full: No space"},
            {"--frames 5 --dump-state /dev/full", 255, "cannot write the state dump /dev/full"},   // the title's -1
        });
#endif
    for (auto c : cases) {
        std::string in = c.bare ? bare : dir;
        std::string options = std::string("--headless ") + c.options + (c.startsNot ? nothing : "");
        for (const char *written : {"d.json", "d.png", "qdww.sav"})
            std::filesystem::remove(in + "/" + written);
        EXPECT_EQ(RunProgram(in, options), c.status) << options;
        std::vector<std::string> said = Lines(ReadFileText(in + "/stderr.txt"));
        ASSERT_GE(said.size(), 1u) << options;
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        if (said[0].find("needs a value") == std::string::npos) {   // the usage follows that one
            EXPECT_EQ(said.size(), 1u) << options << ": " << ReadFileText(in + "/stderr.txt");
        }
        for (const char *written : {"d.json", "d.png", "qdww.sav"})
            EXPECT_TRUE(!c.startsNot || !std::filesystem::exists(in + "/" + written)) << options << " wrote " << written;
    }
    // What could be written is written: the dump says how the run ended.
    EXPECT_EQ(RunProgram(dir, "--headless --play in.txt --screenshot folder --dump-state s.json"), 4);
    EXPECT_EQ(ParseJson(ReadFileText(dir + "/s.json"))["ExitStatus"].num(), 4);
}

// Replays that do not say what they seem to: refused before the run, in
// one line that names the file and the line.
TEST(Run, ReplaysThatSayNoButtonsAreRefusedWithTheFileAndLine)
{
    std::string dir = MakeWorkDir("bad_replays");
    const struct { const char *text; const char *says; } cases[] = {
        {"70 NONE\n10 Z+\n", "bad.txt:2: Z+ is not a button word"},
        {"10 +Z\n", "bad.txt:1: +Z is not"},
        {"10 Z++X\n", "bad.txt:1: Z++X is not"},
        {"10 0x\n", "bad.txt:1: 0x is not"},
        {"10 0x10000000\n", "bad.txt:1: 0x10000000 is not"},
        {"# two lines\n99999999999999999999 Z\n", "bad.txt:2: the count 99999999999999999999 is not"},
        {"1099511627777 Z\n", "bad.txt:1: the count 1099511627777 is not a number of polls from 0 to 1099511627776"},
        {"-1 Z\n", "bad.txt:1: the count -1"},
        {"+5 Z\n", "bad.txt:1: the count +5"},
        {"5\n", "bad.txt:1: expected COUNT WORD"},
        {"5 Z X\n", "bad.txt:1: expected COUNT WORD"},
    };
    for (auto c : cases) {
        WriteFileText(dir + "/bad.txt", c.text);
        EXPECT_EQ(RunProgram(dir, "--headless --play bad.txt"), 255) << c.text;
        std::vector<std::string> said = Lines(ReadFileText(dir + "/stderr.txt"));
        ASSERT_EQ(said.size(), 1u) << c.text << ": " << ReadFileText(dir + "/stderr.txt");
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
    }
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/replays"));
    EXPECT_EQ(RunProgram(dir, "--headless --play replays"), 255);
    EXPECT_EQ(Lines(ReadFileText(dir + "/stderr.txt")),
              std::vector<std::string>{"quarrowind: replays: a folder, not a replay"});

    // The largest count, decimal and hex words, and "010" as ten.
    WriteFileText(dir + "/good.txt", "1 010\n1 0x1A\n1099511627776 NONE\n");
    // The title's first poll comes after its 60 frames; the 62nd frame
    // closes the window before a third.
    EXPECT_EQ(RunProgram(dir, "--headless --play good.txt --frames 62 --dump-state s.json"), 255);
    EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "");
    JsonValue s = ParseJson(ReadFileText(dir + "/s.json"));
    EXPECT_EQ(s["PreviousWord"].num(), 10);
    EXPECT_EQ(s["HeldWord"].num(), 26);
}

// A PNG of `w` x `h` pixels whose header is all there is to it: one row of
// image data, so that it is refused (or not) by what it declares alone.
std::string PngDeclaring(unsigned w, unsigned h)
{
    auto chunk = [](const char *type, const std::string &data) {
        std::string c;
        for (int i = 3; i >= 0; i--)
            c += (char)(data.size() >> (8 * i));
        std::string body = std::string(type, 4) + data;
        uLong crc = crc32(0, (const Bytef *)body.data(), (uInt)body.size());
        c += body;
        for (int i = 3; i >= 0; i--)
            c += (char)(crc >> (8 * i));
        return c;
    };
    std::string ihdr;
    for (unsigned v : {w, h})
        for (int i = 3; i >= 0; i--)
            ihdr += (char)(v >> (8 * i));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);   // 8-bit RGBA
    std::string row(1 + 4 * (w < 4096 ? w : 4096), '\0');
    uLongf size = compressBound(row.size());
    std::string z(size, '\0');
    compress((Bytef *)z.data(), &size, (const Bytef *)row.data(), row.size());
    z.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// The sheet is cut into 16 x 29 tiles of 8 x 8 from its top-left: a smaller
// one, or one far larger than any sheet needs, is refused from its header,
// with one line that says its size.
TEST(TileSheet, ASheetOfAnotherSizeIsRefusedFromItsHeader)
{
    std::string dir = MakeWorkDir("big_sheet");
    std::filesystem::remove_all(dir + "/qddat");   // the built data (a link, or a copy on Windows)
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/qddat"));
    const struct { unsigned w, h; } sizes[] = {{16384, 16384}, {2049, 232}, {128, 2049}, {127, 232},
                                                {128, 231}, {1u << 30, 232}};
    for (auto z : sizes) {
        WriteFileText(dir + "/qddat/qd_col.png", PngDeclaring(z.w, z.h));
        EXPECT_EQ(RunProgram(dir, "--headless --frames 3"), 255) << z.w << " x " << z.h;
        std::vector<std::string> said = Lines(ReadFileText(dir + "/stderr.txt"));
        ASSERT_EQ(said.size(), 1u) << ReadFileText(dir + "/stderr.txt");
        std::string size = std::to_string(z.w) + " x " + std::to_string(z.h) + " pixels";
        if (z.w < 1000000) {   // wider than libpng takes at all: no size to say
            EXPECT_NE(said[0].find(size), std::string::npos) << said[0];
        }
    }
    // The size it cuts, and larger ones, are taken from the header (the
    // pixels are all there is left to check).
    for (auto z : {std::pair<unsigned, unsigned>{128, 232}, {129, 233}, {2048, 2048}}) {
        WriteFileText(dir + "/qddat/qd_col.png", PngDeclaring(z.first, z.second));
        int slots[512] = {};
        SetArchiveUse(0);
        EXPECT_EQ(LoadDividedImage("testwork/big_sheet/qddat/qd_col.png", 464, 16, 29, 8, 8, slots), -1)
            << "one row of pixels is a damaged image";
        EXPECT_STREQ(ImageLoadError(), "a damaged PNG image") << z.first << " x " << z.second;
    }
}

} // namespace
