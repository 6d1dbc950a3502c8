// test_save.cpp -- progress flags, the save record's bytes, the file's
// creation, repair and safe replacement, and the play-time clock.
#include "save/save.h"

#include "actors/actors.h"
#include "magic/magic.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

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

int IntAt(const std::vector<unsigned char> &b, size_t at)
{
    return (int)((unsigned)b[at] | (unsigned)b[at + 1] << 8 | (unsigned)b[at + 2] << 16 |
                 (unsigned)b[at + 3] << 24);
}

void PutIntAt(std::vector<unsigned char> &b, size_t at, int v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)((unsigned)v >> (8 * i));
}

std::vector<unsigned char> DefaultFile()
{
    std::vector<unsigned char> b(88, 0);
    PutIntAt(b, 72, 16);
    PutIntAt(b, 76, 32);
    PutIntAt(b, 80, 64);
    PutIntAt(b, 84, 128);
    return b;
}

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

TEST_F(SaveFile, MissingFileIsCreatedWithTheDefaultMasks)
{
    SavedMaxHp = 0;
    LoadSave();
    EXPECT_EQ(ReadBytes(path), DefaultFile());
    EXPECT_EQ(KeyShot, 16);
    EXPECT_EQ(KeyMenu, 128);
    struct stat st;
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0) << "temporary file left behind";
}

TEST_F(SaveFile, WriteSaveLaysOutTheRecordLittleEndianAndKeepsTheReservedBytes)
{
    std::vector<unsigned char> old = DefaultFile();
    old[66] = 0xAB;
    old[67] = 0xCD;
    WriteBytes(path, old);
    LoadSave();

    TotalExp = 0x01020304;
    PlayHours = 254;
    PlayMinutes = 59;
    PlaySeconds = 7;
    PlayFrames = 75;
    PlayerMaxHp = -2;
    int maxima[4] = {9, 8, 1, 2};
    std::memcpy(MagicPointsMax, maxima, sizeof maxima);
    for (int i = 0; i < FlagBytes; i++)
        ProgressFlags[i] = (unsigned char)(i * 10 + 1);
    ClearedOnce = 1;
    KeyShot = 32768;
    WriteSave();

    std::vector<unsigned char> b = ReadBytes(path);
    ASSERT_EQ(b.size(), 88u);
    EXPECT_EQ(b[0], 0x04);
    EXPECT_EQ(b[3], 0x01);
    EXPECT_EQ(IntAt(b, 4), 254);
    EXPECT_EQ(IntAt(b, 8), 59);
    EXPECT_EQ(IntAt(b, 12), 7);
    EXPECT_EQ(IntAt(b, 16), 75);
    EXPECT_EQ(IntAt(b, 20), -2);
    EXPECT_EQ(b[23], 0xFF);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(IntAt(b, 24 + 4 * i), maxima[i]);
    EXPECT_EQ(b[40], 1);
    for (int i = 0; i < FlagBytes; i++)
        EXPECT_EQ(b[41 + i], i * 10 + 1);
    EXPECT_EQ(b[66], 0xAB);
    EXPECT_EQ(b[67], 0xCD);
    EXPECT_EQ(IntAt(b, 68), 101);
    EXPECT_EQ(IntAt(b, 72), 32768);
    EXPECT_EQ(IntAt(b, 76), 32);

    // And back: the record in memory matches the file again.
    SavedTotalExp = SavedMaxHp = 0;
    std::memset(SavedProgressFlags, 0, sizeof SavedProgressFlags);
    LoadSave();
    EXPECT_EQ(SavedTotalExp, 0x01020304);
    EXPECT_EQ(SavedMaxHp, -2);
    EXPECT_EQ(SavedProgressFlags[FlagBytes - 1], (FlagBytes - 1) * 10 + 1);
    EXPECT_EQ(SavedReserved[1], 0xCD);
    EXPECT_EQ(SavedFormatMark, 101);
    EXPECT_EQ(KeyShot, 32768);
}

TEST_F(SaveFile, LoadingReplacesMasksThatWereNeverSaved)
{
    WriteBytes(path, DefaultFile());
    LoadSave();
    KeyShot = 256;
    KeyMenu = 512;
    LoadSave();
    EXPECT_EQ(KeyShot, 16);
    EXPECT_EQ(KeyMenu, 128);
}

TEST_F(SaveFile, ReadOnlySaveIsMadeWritableAndWritten)
{
    WriteBytes(path, DefaultFile());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    LoadSave();
    PlayerMaxHp = 48;
    WriteSave();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_EQ(IntAt(ReadBytes(path), 20), 48);
}

TEST_F(SaveFile, ShortFileFillsOnlyTheStartAndLeavesWorkingMasks)
{
    // Cut off inside the format mark: the bytes that are there count.
    std::vector<unsigned char> b = DefaultFile();
    PutIntAt(b, 20, 40);
    b[41 + FlagGates] = 0x05;
    b.resize(70);
    WriteBytes(path, b);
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

TEST_F(SaveFile, MasksThatAreNotOneActionBitGetTheirDefaults)
{
    struct { int stored, loaded; } cases[] = {
        {0, 16}, {1, 16}, {8, 16}, {48, 16}, {-1, 16}, {65536, 16},
        {(int)0x80000000u, 16}, {16, 16}, {512, 512}, {32768, 32768}, {4096, 4096},
    };
    for (auto c : cases) {
        std::vector<unsigned char> b = DefaultFile();
        PutIntAt(b, 72, c.stored);
        PutIntAt(b, 84, c.stored);
        WriteBytes(path, b);
        LoadSave();
        EXPECT_EQ(KeyShot, c.loaded) << c.stored;
        EXPECT_EQ(KeyMenu, c.stored == c.loaded ? c.stored : 128) << c.stored;
        EXPECT_EQ(KeyJump, 32);
    }
}

TEST_F(SaveFile, FailedWriteLeavesTheOldSaveWhole)
{
    std::vector<unsigned char> old = DefaultFile();
    PutIntAt(old, 20, 77);
    WriteBytes(path, old);
    LoadSave();
    PlayerMaxHp = 99;
    std::string tmp = path + ".tmp";

    // The temporary file cannot be created.
    ASSERT_TRUE(std::filesystem::create_directory(tmp));
    WriteSave();
    EXPECT_EQ(ReadBytes(path), old);
    ASSERT_TRUE(std::filesystem::remove(tmp));

#if !defined(_WIN32)   // Windows has no full device to write into
    // The disk fills up in the middle of the write.
    ASSERT_EQ(symlink("/dev/full", tmp.c_str()), 0);
    WriteSave();
    EXPECT_EQ(ReadBytes(path), old);
    struct stat st;
    EXPECT_NE(lstat(tmp.c_str(), &st), 0) << "the failed temporary file must go";
#endif

    // With room again the new save replaces the old one whole.
    WriteSave();
    std::vector<unsigned char> now = ReadBytes(path);
    ASSERT_EQ(now.size(), 88u);
    EXPECT_EQ(IntAt(now, 20), 99);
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
