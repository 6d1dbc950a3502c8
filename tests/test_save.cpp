// SPDX-License-Identifier: MIT
// test_save.cpp -- progress flags, the save record's bytes, the file's
// creation, repair and safe replacement, and the play-time clock.
#include "save/save.h"

#include "actors/actors.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "savefile.h"
#include "screens/screens.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

std::vector<unsigned char> ReadBytes(const std::string &path)
{
    std::string s = ReadFileText(path);
    return std::vector<unsigned char>(s.begin(), s.end());
}

void WriteBytes(const std::string &path, const std::vector<unsigned char> &b)
{
    WriteFileText(path, std::string(b.begin(), b.end()));
}

std::vector<unsigned char> Bytes(const SaveBytes &s) { return {s.bytes.begin(), s.bytes.end()}; }

// Points the save at a scratch folder for one test.
class SaveFile : public ::testing::Test {
protected:
    std::string dir, path;
    void SetUp() override
    {
        dir = MakeWorkDir(std::string("save_") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(dir.empty());
        path = dir + "/qdww.sav";
        SaveFileName = path.c_str();
        HeadlessKit();
    }
    void TearDown() override { SaveFileName = "qdww.sav"; }
};

} // namespace

TEST(ProgressFlags, OutOfRangeBytesAndBitsAreIgnored)
{
    struct { int b, n; } outside[] = {{-1, 0}, {FlagBytes, 0}, {1000, 3}, {FlagGates, 8}, {0, -1}, {FlagBossCalls, 31}};
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    for (auto c : outside) {
        SetFlag(c.b, c.n);
        EXPECT_FALSE(TestFlag(c.b, c.n)) << c.b << "." << c.n;
    }
    for (unsigned char byte : ProgressFlags)
        EXPECT_EQ(byte, 0);

    SetFlag(FlagBossCalls, 7);
    SetFlag(FlagWorldRooms, 0);
    SetFlag(FlagGates, 3);
    EXPECT_TRUE(TestFlag(FlagBossCalls, 7));
    EXPECT_TRUE(TestFlag(FlagWorldRooms, 0));
    EXPECT_TRUE(TestFlag(FlagGates, 3));
    EXPECT_FALSE(TestFlag(FlagGates, 2));
    EXPECT_EQ(ProgressFlags[FlagGates], 8);
    EXPECT_EQ(ProgressFlags[FlagBossCalls], 128);
}

// The file's format, as every save file ever written has it: the game's
// table of the record must put each field here and nowhere else.
TEST(SaveRecord, FieldsLieWhereTheFileFormatPutsThem)
{
    const struct { const void *field; int offset, elements, size; } format[] = {
        {&SavedTotalExp, 0, 1, 4},      {&SavedPlayHours, 4, 1, 4},     {&SavedPlayMinutes, 8, 1, 4},
        {&SavedPlaySeconds, 12, 1, 4},  {&SavedPlayFrames, 16, 1, 4},   {&SavedMaxHp, 20, 1, 4},
        {SavedMagicPointsMax, 24, 4, 4}, {&SavedClearedOnce, 40, 1, 1}, {SavedProgressFlags, 41, 25, 1},
        {SavedReserved, 66, 2, 1},      {&SavedFormatMark, 68, 1, 4},   {&KeyShot, 72, 1, 4},
        {&KeyJump, 76, 1, 4},           {&KeyMagic, 80, 1, 4},          {&KeyMenu, 84, 1, 4},
    };
    ASSERT_EQ(SaveFieldCount, (int)(sizeof format / sizeof format[0]));
    for (int i = 0; i < SaveFieldCount; i++) {
        const SaveField &f = SaveFields[i];
        EXPECT_EQ(f.saved.address, format[i].field) << f.saved.name;
        EXPECT_EQ(f.offset, format[i].offset) << f.saved.name;
        EXPECT_EQ(SaveFieldElements(f), format[i].elements) << f.saved.name;
        EXPECT_EQ(SaveElementSize(f), format[i].size) << f.saved.name;
    }
}

TEST_F(SaveFile, MissingFileIsCreatedWithTheDefaultMasks)
{
    SavedMaxHp = 0;
    LoadSave();
    std::vector<unsigned char> b = ReadBytes(path);
    ASSERT_EQ(b.size(), 88u);
    for (int i = 0; i < 72; i++)
        EXPECT_EQ(b[i], 0) << i;
    const unsigned char masks[16] = {16, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 128, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 72, b.end()), std::vector<unsigned char>(masks, masks + 16));
    EXPECT_EQ(KeyShot, 16);
    EXPECT_EQ(KeyMenu, 128);
    struct stat st;
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0) << "temporary file left behind";
}

// WriteSave stores every field that copies a game value, with the format
// mark, and keeps the bytes that are the record's own; LoadSave and
// CONTINUE bring the same values back.
TEST_F(SaveFile, EveryFieldGoesOutAndComesBackByTheTable)
{
    SaveBytes old;
    old.Set(SavedReserved, 0xAB, 0).Set(SavedReserved, 0xCD, 1).Set(&SavedFormatMark, 7);
    WriteBytes(path, Bytes(old));
    LoadSave();

    TotalExp = 0x01020304;
    PlayHours = 254;
    PlayMinutes = 59;
    PlaySeconds = 7;
    PlayFrames = 75;
    PlayerMaxHp = 200;
    int maxima[4] = {9, 8, 0, 2};
    std::memcpy(MagicPointsMax, maxima, sizeof maxima);
    for (int i = 0; i < FlagBytes; i++)
        ProgressFlags[i] = (unsigned char)(i * 10 + 1);
    ClearedOnce = 1;
    KeyShot = 32768;
    WriteSave();

    SaveBytes file;
    file.bytes = ReadFileText(path);
    ASSERT_EQ(file.bytes.size(), 88u);
    EXPECT_EQ((unsigned char)file.bytes[0], 0x04) << "little-endian";
    EXPECT_EQ((unsigned char)file.bytes[3], 0x01);
    EXPECT_EQ(file.Get(&SavedTotalExp), 0x01020304);
    EXPECT_EQ(file.Get(&SavedPlayHours), 254);
    EXPECT_EQ(file.Get(&SavedPlayMinutes), 59);
    EXPECT_EQ(file.Get(&SavedPlaySeconds), 7);
    EXPECT_EQ(file.Get(&SavedPlayFrames), 75);
    EXPECT_EQ(file.Get(&SavedMaxHp), 200);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(file.Get(SavedMagicPointsMax, i), maxima[i]);
    EXPECT_EQ(file.Get(&SavedClearedOnce), 1);
    for (int i = 0; i < FlagBytes; i++)
        EXPECT_EQ(file.Get(SavedProgressFlags, i), i * 10 + 1);
    EXPECT_EQ(file.Get(SavedReserved, 0), 0xAB);
    EXPECT_EQ(file.Get(SavedReserved, 1), 0xCD);
    EXPECT_EQ(file.Get(&SavedFormatMark), 101);
    EXPECT_EQ(file.Get(&KeyShot), 32768);
    EXPECT_EQ(file.Get(&KeyJump), 32);

    // And back: the record in memory matches the file, CONTINUE the game.
    ResetGameState(ResetToProgramStart);
    LoadSave();
    EXPECT_EQ(SavedTotalExp, 0x01020304);
    EXPECT_EQ(SavedReserved[1], 0xCD);
    EXPECT_EQ(SavedFormatMark, 101);
    EXPECT_EQ(KeyShot, 32768);
    ContinueSavedGame();
    EXPECT_EQ(TotalExp, 0x01020304);
    EXPECT_EQ(PlayHours, 254);
    EXPECT_EQ(PlayFrames, 75);
    EXPECT_EQ(PlayerMaxHp, 200);
    EXPECT_EQ(MagicPointsMax[1], 8);
    EXPECT_EQ(ProgressFlags[FlagBytes - 1], (FlagBytes - 1) * 10 + 1);
    EXPECT_EQ(ClearedOnce, 0) << "the driver takes ClearedOnce at every load, CONTINUE does not";
}

TEST_F(SaveFile, LoadingReplacesMasksThatWereNeverSaved)
{
    WriteBytes(path, Bytes(SaveBytes()));
    LoadSave();
    KeyShot = 256;
    KeyMenu = 512;
    LoadSave();
    EXPECT_EQ(KeyShot, 16);
    EXPECT_EQ(KeyMenu, 128);
}

TEST_F(SaveFile, ReadOnlySaveIsMadeWritableAndWritten)
{
    WriteBytes(path, Bytes(SaveBytes()));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    LoadSave();
    PlayerMaxHp = 48;
    WriteSave();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    SaveBytes file;
    file.bytes = ReadFileText(path);
    EXPECT_EQ(file.Get(&SavedMaxHp), 48);
}

TEST_F(SaveFile, ShortFileFillsOnlyTheStartAndLeavesWorkingMasks)
{
    // Cut off inside the format mark: the bytes that are there count.
    SaveBytes b;
    b.Set(&SavedMaxHp, 40).Set(SavedProgressFlags, 0x05, FlagGates);
    b.bytes.resize(70);
    WriteFileText(path, b.bytes);
    SavedFormatMark = 0x7F7F7F7F;
    LoadSave();
    EXPECT_EQ(SavedMaxHp, 40);
    EXPECT_EQ(SavedProgressFlags[FlagGates], 0x05);
    EXPECT_EQ(SavedFormatMark, 0x7F7F0000);
    EXPECT_EQ(KeyShot, 16);
    EXPECT_EQ(KeyJump, 32);
    EXPECT_EQ(KeyMagic, 64);
    EXPECT_EQ(KeyMenu, 128);
    EXPECT_EQ(ReadBytes(path).size(), 70u) << "reading must not rewrite the file";

    WriteBytes(path, {});
    KeyShot = 0;
    LoadSave();
    EXPECT_EQ(KeyShot, 16);
}

// What a crafted or damaged file can carry, field by field at its
// extremes: each value is held to what the game can hold, and nothing
// else of the record changes.
TEST_F(SaveFile, EveryFieldIsHeldToWhatTheGameCanHold)
{
    const long long Min = -2147483648LL, Max = 2147483647LL;
    const struct { const void *field; long long low, high; } limits[] = {
        {&SavedTotalExp, 0, 999999999},
        {&SavedPlayHours, 0, 254},
        {&SavedPlayMinutes, 0, 59},
        {&SavedPlaySeconds, 0, 59},
        {&SavedPlayFrames, 0, 75},
        {&SavedMaxHp, 0, 255},
        {SavedMagicPointsMax, 0, 9},
        {&SavedClearedOnce, 0, 1},
        {SavedProgressFlags, 0, 255},
        {SavedReserved, 0, 255},
        {&SavedFormatMark, Min, Max},
    };
    SaveBytes base = SavedNewGame();
    base.Set(&SavedTotalExp, 1234).Set(&SavedPlayMinutes, 3);
    for (auto l : limits) {
        const SaveField &f = SaveFieldOf(l.field);
        bool byte = SaveElementSize(f) == 1;
        long long tries[] = {byte ? 0 : Min, byte ? 0 : -1, l.low - 1, l.low, l.high, l.high + 1,
                             byte ? 255 : Max};
        for (long long stored : tries) {
            if (byte ? stored < 0 || stored > 255 : stored < Min || stored > Max)
                continue;
            long long want = stored < l.low ? l.low : stored > l.high ? l.high : stored;
            for (int e = 0; e < SaveFieldElements(f); e++) {
                SaveBytes b = base;
                b.Set(l.field, stored, e);
                WriteFileText(path, b.bytes);
                LoadSave();
                SaveBytes loaded;
                PackSaveRecord((unsigned char *)loaded.bytes.data());
                SaveBytes expected = base;
                expected.Set(l.field, want, e);
                EXPECT_EQ(loaded.bytes, expected.bytes) << f.saved.name << "[" << e << "] stored as " << stored;
            }
        }
    }

    // The action masks: anything but one of the bits 4-15 is the default.
    struct { long long stored, loaded; } masks[] = {
        {0, 16}, {1, 16}, {8, 16}, {48, 16}, {-1, 16}, {65536, 16}, {Min, 16}, {Max, 16},
        {16, 16}, {512, 512}, {32768, 32768}, {4096, 4096},
    };
    for (auto c : masks) {
        SaveBytes b = base;
        b.Set(&KeyShot, c.stored).Set(&KeyMenu, c.stored);
        WriteFileText(path, b.bytes);
        LoadSave();
        EXPECT_EQ(KeyShot, c.loaded) << c.stored;
        EXPECT_EQ(KeyMenu, c.stored == c.loaded ? c.stored : 128) << c.stored;
        EXPECT_EQ(KeyJump, 32);
    }
}

TEST_F(SaveFile, FailedWriteLeavesTheOldSaveWholeAndSaysSo)
{
    SaveBytes old;
    old.Set(&SavedMaxHp, 77);
    WriteFileText(path, old.bytes);
    LoadSave();
    PlayerMaxHp = 99;

#if !defined(_WIN32)   // file size limits are the POSIX systems'
    // The file cannot grow past 40 bytes: the disk is full in the middle of
    // the write.
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = WriteSave();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileText(path), old.bytes);
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("qdww.sav.", 0), std::string::npos)
            << "the failed temporary file must go: " << entry.path();
#endif

    // With room again the new save replaces the old one whole.
    EXPECT_TRUE(WriteSave());
    SaveBytes now;
    now.bytes = ReadFileText(path);
    ASSERT_EQ(now.bytes.size(), 88u);
    EXPECT_EQ(now.Get(&SavedMaxHp), 99);
}

#if !defined(_WIN32)
// Links are the player's or anyone's: a save goes through none of them.
// Links planted under the names a temporary file would take are passed
// over; a save file that is a link is replaced by the record, and what it
// pointed to, read-only or not, stays as it was.
TEST_F(SaveFile, NoLinkIsWrittenThroughOrMadeWritable)
{
    std::string victim = dir + "/victim.txt";
    WriteFileText(victim, "the player's own text");
    ASSERT_EQ(chmod(victim.c_str(), 0444), 0);
    for (int n = 0; n < 5; n++) {
        std::string planted = path + "." + std::to_string(getpid()) + "." + std::to_string(n) + ".tmp";
        ASSERT_EQ(symlink("victim.txt", planted.c_str()), 0);
    }
    ASSERT_EQ(symlink("victim.txt", path.c_str()), 0);
    LoadSave();
    PlayerMaxHp = 55;
    EXPECT_TRUE(WriteSave());

    EXPECT_EQ(ReadFileText(victim), "the player's own text");
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the link's target was made writable";
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the save is a file of its own now";
    SaveBytes now;
    now.bytes = ReadFileText(path);
    EXPECT_EQ(now.Get(&SavedMaxHp), 55);
    int links = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        links += entry.is_symlink() && entry.path().filename().string().rfind("qdww.sav.", 0) == 0;
    EXPECT_EQ(links, 5) << "the planted links are not the game's to remove";
}

// What is not a regular file under the save's name is read as nothing
// (a pipe must not hold the title up for ever), said once, left alone by
// the title, and a SAVEEND that cannot replace it says so.
TEST_F(SaveFile, ASaveNameThatIsNoFileIsLeftAloneAndSaid)
{
    const struct { const char *what; const char *said; } cases[] = {
        {"pipe", "not a regular file"},
        {"folder", "a folder, not a file"},
    };
    for (auto c : cases) {
        std::filesystem::remove_all(path);
        if (std::string(c.what) == "pipe")
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else
            std::filesystem::create_directory(path);
        KeyShot = 512;
        ::testing::internal::CaptureStderr();
        LoadSave();
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(KeyShot, 16) << c.what;
        EXPECT_EQ(said, "quarrowind: cannot read the save file " + path + ": " + c.said +
                            (std::string(c.what) == "pipe" ? " (a device, a pipe or a socket)" : "") +
                            "; it is left as it is\n") << c.what;
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), std::string(c.what) == "pipe") << c.what;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSave());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot save to " + path + ": Is a directory"),
              std::string::npos);
    std::filesystem::remove_all(path);
}
#endif

namespace {

// Saves with every field at an extreme of what its bytes can say.
struct HostileSave {
    const char *name;
    SaveBytes bytes;
};

std::vector<HostileSave> HostileSaves()
{
    std::vector<HostileSave> saves;
    const struct { const char *name; long long word, byte; } fills[] = {
        {"all_ff", -1, 255}, {"int_max", 2147483647LL, 255}, {"int_min", -2147483648LL, 0},
        {"just_past", -1, 2},
    };
    for (auto fill : fills) {
        SaveBytes b;
        for (int i = 0; i < SaveFieldCount; i++) {
            const SaveField &f = SaveFields[i];
            if (f.saved.address != SavedProgressFlags)
                b.SetAll(f.saved.address, SaveElementSize(f) == 1 ? fill.byte : fill.word);
        }
        b.SetAll(SavedProgressFlags, 255);
        // A saved game must exist for CONTINUE: the maximum health above 0.
        if (fill.word < 0)
            b.Set(&SavedMaxHp, fill.word == -1 && fill.byte == 2 ? 256 : 1);
        if (fill.byte == 2) {   // each field one past its highest value
            b.Set(&SavedTotalExp, 1000000000).Set(&SavedPlayHours, 255).Set(&SavedPlayMinutes, 60);
            b.Set(&SavedPlaySeconds, 60).Set(&SavedPlayFrames, 76).SetAll(SavedMagicPointsMax, 10);
        }
        saves.push_back({fill.name, b});
    }
    return saves;
}

// The game over waits for any button, the prompts get UP with SHOT after
// a release: SAVEEND.
int HostilePoll()
{
    static int n;
    n++;
    if (CurrentLoop == LoopPrompt)
        return n % 2 ? 0 : ButtonUp | DefaultActionMasks[0];
    return DefaultActionMasks[0];
}

} // namespace

// Through everything that does arithmetic with what CONTINUE takes from
// the record: the game's start, the status bar, more than an hour of the
// clock, the game over with its bonus and the prompt's SAVEEND, then the
// ending with its play time and score. Under the sanitizers any overflow
// ends the test.
TEST_F(SaveFile, HostileSavesPlayOnThroughEveryScreenThatUsesThem)
{
    for (const HostileSave &h : HostileSaves()) {
        HeadlessKit();
        Platform.pollSource = HostilePoll;
        Platform.frameLimit = FramesRun() + 20000;   // a screen that never ends fails below
        WriteFileText(path, h.bytes.bytes);
        LoadSave();
        ClearedOnce = SavedClearedOnce;
        ContinueSavedGame();
        EXPECT_GE(TotalExp, 0) << h.name;
        EXPECT_LE(PlayerMaxHp, 255) << h.name;
        for (int i = 0; i < 4; i++) {
            EXPECT_LE(MagicPointsMax[i], 9) << h.name;
            MagicPoints[i] = MagicPointsMax[i];
        }
        PlayerHp = PlayerMaxHp;
        ShownHp = PlayerHp - 1;
        LoadRoom();
        DrawStatusBar();
        for (int i = 0; i < 76 * 60 * 61; i++) {
            CountPlayTime();
            UpdateStatusBar();
        }
        EXPECT_LE(PlayHours, 254) << h.name;
        int exp = TotalExp;
        EXPECT_EQ(GameOver(), 0) << h.name;
        EXPECT_EQ(TotalExp, exp + 600) << h.name;
        EXPECT_EQ(QuitRequest, 1) << h.name;

        SaveBytes saved;
        saved.bytes = ReadFileText(path);
        EXPECT_EQ(saved.Get(&SavedTotalExp), exp + 600) << h.name << ": SAVEEND wrote the score";
        EXPECT_EQ(saved.Get(&SavedMaxHp), PlayerMaxHp) << h.name;

        QuitRequest = 0;
        EXPECT_EQ(RunEnding(), 0) << h.name;
        EXPECT_EQ(QuitRequest, 1) << h.name;
        EXPECT_FALSE(IsWindowClosed()) << h.name << ": a screen waited until the frame limit";
    }
    Platform.pollSource = nullptr;
    Platform.frameLimit = 0;
}

// The same saves in the real program: CONTINUE, then walking, jumping,
// shooting and a spell entry for a few hundred frames.
TEST_F(SaveFile, HostileSavesContinueAndPlayInTheProgram)
{
    const std::string play = "1 NONE\n1 Z\n40 RIGHT\n1 RIGHT+X\n30 RIGHT\n20 DOWN+Z\n10 NONE\n"
                             "5 C\n5 C+UP\n5 C\n5 C+RIGHT\n3 C+Z\n40 LEFT+Z\n60 UP\n40 DOWN+LEFT\n";
    for (const HostileSave &h : HostileSaves()) {
        WriteFileText(path, h.bytes.bytes);
        int status = 0;
        JsonValue s = RunReplay(dir, play, "", &status);
        EXPECT_EQ(status, 0) << h.name;
        EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "") << h.name;
        EXPECT_EQ(s["Loop"].json(), "field") << h.name;
        long long maxHp = h.bytes.Get(&SavedMaxHp);
        EXPECT_EQ(s["PlayerMaxHp"].num(), maxHp > 255 ? 255 : maxHp) << h.name << ": CONTINUE took it";
        EXPECT_GE(s["TotalExp"].num(), 0) << h.name;
        for (int i = 0; i < 4; i++)
            EXPECT_LE(s["MagicPointsMax"][i].num(), 9) << h.name;
        EXPECT_EQ(ReadFileText(path), h.bytes.bytes) << h.name << ": playing must not touch the save";
    }
}

TEST(PlayTime, CarriesAndStopsAtTheLastHour)
{
    struct { int f, s, m, h; int ef, es, em, eh; } cases[] = {
        {0, 0, 0, 0, 1, 0, 0, 0},
        {74, 59, 59, 3, 75, 59, 59, 3},
        {75, 0, 0, 0, 0, 1, 0, 0},
        {75, 59, 0, 0, 0, 0, 1, 0},
        {75, 58, 59, 0, 0, 59, 59, 0},
        {75, 59, 59, 0, 0, 0, 0, 1},
        {75, 59, 59, 253, 0, 0, 0, 254},
        {75, 59, 59, 254, 0, 0, 0, 254},
    };
    for (auto c : cases) {
        PlayFrames = c.f, PlaySeconds = c.s, PlayMinutes = c.m, PlayHours = c.h;
        CountPlayTime();
        EXPECT_EQ(PlayFrames, c.ef);
        EXPECT_EQ(PlaySeconds, c.es);
        EXPECT_EQ(PlayMinutes, c.em);
        EXPECT_EQ(PlayHours, c.eh) << c.f << " " << c.s << " " << c.m << " " << c.h;
    }

    PlayFrames = PlaySeconds = PlayMinutes = PlayHours = 0;
    for (int i = 0; i < 76 * 60 * 60 - 1; i++)
        CountPlayTime();
    EXPECT_EQ(PlayHours, 0);
    CountPlayTime();
    EXPECT_EQ(PlayHours, 1);
    EXPECT_EQ(PlayMinutes + PlaySeconds + PlayFrames, 0);
}
