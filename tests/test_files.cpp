// SPDX-License-Identifier: MIT
// Data files: the keyed archive and the tile-sheet loader on damaged input.
#include "platform/platform.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

} // namespace
