// SPDX-License-Identifier: MIT
// Data files: the keyed archive and the tile-sheet loader on damaged input,
// and the limits of every file read from outside.
#include "platform/platform.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char *Key = "00004711";

std::vector<unsigned char> ReadBytes(const std::string &path)
{
    std::string s = ReadFileText(path);
    return std::vector<unsigned char>(s.begin(), s.end());
}

void WriteBytes(const std::string &path, const std::vector<unsigned char> &b)
{
    WriteFileText(path, std::string(b.begin(), b.end()));
}

// Packs a small folder into ./NAME.dat (tests run in the build folder);
// each test has its own NAME, so they may run side by side.
std::vector<unsigned char> PackTestArchive(const std::string &name)
{
    std::string src = "testwork/" + name + "-src";
    RemoveTree(name);
    RemoveTree(src);
    MakeFolder(src + "/sub");
    WriteFileText(src + "/a.txt", "hello archive");
    std::string big(70000, 'x');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)(i * 7);
    WriteFileText(src + "/sub/b.bin", big);
    std::string cmd = Quoted(QW_BUILD_DIR "/mkarchive") + " " + src + " " + name + ".dat 4711";
    EXPECT_EQ(RunCommand(cmd), 0);
    return ReadBytes(name + ".dat");
}

void UseArchive(const char *key)
{
    SetArchiveUse(1);
    SetArchiveExtension("dat");
    SetArchiveKey(key);
}

TEST(Archive, ReadsPackedFilesWithEitherSeparator)
{
    PackTestArchive("arc1");
    UseArchive(Key);
    std::vector<unsigned char> out;
    ASSERT_TRUE(KitReadFile("arc1/a.txt", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello archive");
    ASSERT_TRUE(KitReadFile("arc1\\sub\\b.bin", out));
    ASSERT_EQ(out.size(), 70000u);
    EXPECT_EQ(out[12345], (unsigned char)(12345 * 7));
    EXPECT_FALSE(KitReadFile("arc1/missing.txt", out));
    EXPECT_FALSE(KitReadFile("arc1/../arc1.dat", out));

    UseArchive("00004712");               // another key reads nothing
    EXPECT_FALSE(KitReadFile("arc1/a.txt", out));
    UseArchive(Key);
    SetArchiveUse(0);                     // and with the archive off, nothing either
    EXPECT_FALSE(KitReadFile("arc1/a.txt", out));
}

TEST(Archive, TheFolderIsPreferred)
{
    PackTestArchive("arc2");
    MakeFolder("arc2");
    WriteFileText("arc2/a.txt", "from the folder");
    UseArchive(Key);
    std::vector<unsigned char> out;
    ASSERT_TRUE(KitReadFile("arc2/a.txt", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "from the folder");
    ASSERT_TRUE(KitReadFile("arc2/sub/b.bin", out));   // what the folder lacks
    RemoveTree("arc2");
}

TEST(Archive, DamageReadsAsMissingFiles)
{
    std::vector<unsigned char> good = PackTestArchive("arc3");
    std::vector<unsigned char> out;
    auto readsAreSound = [&](const std::vector<unsigned char> &bytes) {
        WriteBytes("arc3.dat", bytes);
        UseArchive(Key);   // forget what was loaded
        if (KitReadFile("arc3/a.txt", out)) {
            EXPECT_EQ(std::string(out.begin(), out.end()), "hello archive");
        }
        if (KitReadFile("arc3/sub/b.bin", out)) {
            EXPECT_EQ(out.size(), 70000u);
        }
    };
    // Cut off at every length of its head, then at coarser steps.
    for (size_t n = 0; n < 200 && n < good.size(); n++)
        readsAreSound(std::vector<unsigned char>(good.begin(), good.begin() + n));
    for (size_t n = 200; n < good.size(); n += 997)
        readsAreSound(std::vector<unsigned char>(good.begin(), good.begin() + n));
    // One flipped byte anywhere in the index or the data.
    for (size_t at = 0; at < good.size(); at += (at < 120 ? 1 : 1231)) {
        std::vector<unsigned char> bad = good;
        bad[at] ^= 0x5A;
        readsAreSound(bad);
    }
    // A flipped data byte is caught by the checksum.
    std::vector<unsigned char> bad = good;
    bad[bad.size() - 10] ^= 1;
    WriteBytes("arc3.dat", bad);
    UseArchive(Key);
    EXPECT_FALSE(KitReadFile("arc3/sub/b.bin", out));
    EXPECT_TRUE(KitReadFile("arc3/a.txt", out));
    std::remove("arc3.dat");
}

TEST(TileSheet, DamagedFilesGiveMinusOne)
{
    MakeFolder("testwork/png");
    SetArchiveUse(0);
    int slots[512] = {};
    EXPECT_EQ(LoadDividedImage("testwork/png/none.png", 464, 16, 29, 8, 8, slots), -1);

    std::vector<unsigned char> sheet = ReadBytes(QW_DATA_DIR "/qd_col.png");
    ASSERT_GT(sheet.size(), 100u);
    WriteBytes("testwork/png/good.png", sheet);
    ASSERT_EQ(LoadDividedImage("testwork/png/good.png", 464, 16, 29, 8, 8, slots), 0);
    EXPECT_GE(slots[0], 1);
    EXPECT_GT(slots[463], slots[0]);

    for (size_t n : {size_t(0), size_t(8), size_t(33), sheet.size() / 2, sheet.size() - 13}) {
        WriteBytes("testwork/png/cut.png", std::vector<unsigned char>(sheet.begin(), sheet.begin() + n));
        int s[512] = {};
        EXPECT_EQ(LoadDividedImage("testwork/png/cut.png", 464, 16, 29, 8, 8, s), -1) << n;
        EXPECT_EQ(s[0], 0);
    }
    std::vector<unsigned char> junk = sheet;
    for (size_t i = 60; i < junk.size() - 20; i += 3)
        junk[i] ^= 0xA5;
    WriteBytes("testwork/png/junk.png", junk);
    EXPECT_EQ(LoadDividedImage("testwork/png/junk.png", 464, 16, 29, 8, 8, slots), -1);
    // A good picture that is too small to cut.
    EXPECT_EQ(LoadDividedImage("testwork/png/good.png", 464, 16, 30, 8, 8, slots), -1);
    EXPECT_EQ(LoadDividedImage("testwork/png/good.png", 464, 17, 29, 8, 8, slots), -1);
}

// Ogg's page CRC: polynomial 0x04C11DB7, not reflected, over the page
// with its CRC field zero.
uint32_t OggCrc(const unsigned char *p, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= (uint32_t)p[i] << 24;
        for (int b = 0; b < 8; b++)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The Ogg with its last page's granule (the sample count its length is
// read from) set to `samples`, the page's CRC made right again.
std::vector<unsigned char> OggClaiming(std::vector<unsigned char> ogg, uint64_t samples)
{
    size_t last = 0;
    for (size_t at = 0; at + 27 <= ogg.size(); at++)
        if (std::memcmp(&ogg[at], "OggS", 4) == 0)
            last = at;
    for (int i = 0; i < 8; i++)
        ogg[last + 6 + i] = (unsigned char)(samples >> (8 * i));
    size_t length = 27 + ogg[last + 26];
    for (int i = 0; i < ogg[last + 26]; i++)
        length += ogg[last + 27 + i];
    std::memset(&ogg[last + 22], 0, 4);
    uint32_t crc = OggCrc(&ogg[last], length);
    for (int i = 0; i < 4; i++)
        ogg[last + 22 + i] = (unsigned char)(crc >> (8 * i));
    return ogg;
}

// A file of `size` bytes that takes no room on the disk.
bool Sparse(const std::string &path, const std::string &start, long long size)
{
    WriteFileText(path, start);
    std::error_code error;
    std::filesystem::resize_file(path, (std::uintmax_t)size, error);
    return !error;
}

} // namespace

// What comes from outside is read within the limit of its kind, known
// before it is read, and only from a regular file: a pipe would hang the
// start for ever, /dev/zero never ends, a 2 GB file would be read whole
// before its header is looked at. Each refusal says why; a refused sound
// is silent, a refused sheet ends the start.
TEST(OutsideFiles, WhatIsNoRegularFileOrTooLargeIsRefusedBeforeItIsRead)
{
    HeadlessKit();
    InitAudio(false);   // every sound's place free, whatever ran before
    SetArchiveUse(0);
    RemoveTree("testwork/limits");
    MakeFolder("testwork/limits");
    std::string sheet = ReadFileText(QW_DATA_DIR "/qd_col.png");
    // One byte past the limit (a 2 GB file is refused as soon, but Windows
    // would write it out).
    const long long SheetPast = (long long)TileSheetFileLimit + 1, EffectPast = (long long)EffectFileLimit + 1;
    struct Case {
        const char *name;
        bool sound;            // loaded as an effect (mode 0) or, with stream, a track
        bool stream;
        std::function<bool(const std::string &)> make;
        const char *says;
    } cases[] = {
#if !defined(_WIN32)
        {"pipe.png", false, false, [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; },
         "not a regular file"},
        {"zero.png", false, false, [](const std::string &p) { return symlink("/dev/zero", p.c_str()) == 0; },
         "not a regular file"},
        {"pipe.wav", true, false, [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; },
         "not a regular file"},
#endif
        {"folder.png", false, false, [](const std::string &p) { return std::filesystem::create_directory(p); },
         "a folder, not a file"},
        {"huge.png", false, false, [&](const std::string &p) { return Sparse(p, sheet, SheetPast); },
         "larger than the 40 MB a file of its kind may hold"},
        {"huge.wav", true, false, [&](const std::string &p) { return Sparse(p, "RIFF", EffectPast); },
         "larger than the 16 MB a file of its kind may hold"},
        {"huge-track.ogg", true, true, [](const std::string &p) { return Sparse(p, "OggS", (long long)TrackFileLimit + 1); },
         "larger than the 64 MB a file of its kind may hold"},
        // A track where an effect goes: 37 s, decoded whole.
        {"track-as-effect.ogg", true, false, [](const std::string &p) {
             std::filesystem::copy_file(QW_DATA_DIR "/qdbgm00.ogg", p);
             return true;
         }, "an Ogg Vorbis sound of 37 s, where a sound decoded whole may last 30 s"},
        // A track that says it lasts three hours (its pages are a few seconds').
        {"long-track.ogg", true, true, [](const std::string &p) {
             std::string t = ReadFileText(QW_DATA_DIR "/qdbgm04.ogg");
             std::vector<unsigned char> b = OggClaiming({t.begin(), t.end()}, 48000ull * 10800);
             WriteFileText(p, std::string(b.begin(), b.end()));
             return true;
         }, "an Ogg Vorbis sound of 10800 s, where a track may last 3600 s"},
    };
    for (const Case &c : cases) {
        std::string path = std::string("testwork/limits/") + c.name;
        ASSERT_TRUE(c.make(path)) << c.name;
        if (c.sound) {
            SetSoundLoadMode(c.stream ? 3 : 0);
            EXPECT_EQ(LoadSound(path.c_str(), 3, -1), -1) << c.name;
            EXPECT_NE(std::string(SoundLoadError()).find(c.says), std::string::npos) << c.name << ": " << SoundLoadError();
        } else {
            int slots[512] = {};
            EXPECT_EQ(LoadDividedImage(path.c_str(), 464, 16, 29, 8, 8, slots), -1) << c.name;
            EXPECT_EQ(slots[0], 0) << c.name;
            EXPECT_NE(std::string(ImageLoadError()).find(c.says), std::string::npos) << c.name << ": " << ImageLoadError();
        }
    }
    // What is only missing goes unsaid: the way to a silent sound.
    SetSoundLoadMode(0);
    EXPECT_EQ(LoadSound("testwork/limits/none.wav", 3, -1), -1);
    EXPECT_STREQ(SoundLoadError(), "");
    RemoveTree("testwork/limits");
}

// SDL looks through every mapping it holds as it adds one: a database of
// 40,000 lines would cost seconds at every start. The game takes one line
// for each pad of this system, at most 4000, and says so.
TEST(OutsideFiles, APadsDatabaseOfManyLinesIsTakenInPart)
{
    std::string dir = MakeWorkDir("pads_database");
    std::string text = "# many pads\n";
    char line[160];
    for (int i = 0; i < 40000; i++) {
        std::snprintf(line, sizeof line, "03%030x,Pad %d,a:b0,b:b1,platform:%s,\n", i * 7919 + 1, i,
                      i % 2 ? "Linux" : "Windows");
        text += line;
    }
    WriteFileText(dir + "/gamecontrollerdb.txt", text);
    SetEnv("SDL_VIDEODRIVER", "dummy");
    SetEnv("SDL_AUDIODRIVER", "dummy");
    EXPECT_EQ(RunProgram(dir, "--frames 3"), 255);   // the title's -1
#if defined(__linux__)
    EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "quarrowind: gamecontrollerdb.txt: more than 4000 pads' "
                                                 "mappings for Linux; the first 4000 are taken\n");
#endif
    WriteFileText(dir + "/gamecontrollerdb.txt", text.substr(0, 4000));
    EXPECT_EQ(RunProgram(dir, "--frames 3"), 255);
    EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "");
    UnsetEnv("SDL_VIDEODRIVER");
    UnsetEnv("SDL_AUDIODRIVER");
}
