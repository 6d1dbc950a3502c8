// SPDX-License-Identifier: MIT
// mkseeds.cpp -- writes the binary seeds of the fuzz targets that no other
// tool makes: archives as the archive target takes them (a name, then the
// archive before the key is applied) and save records.
//   mkseeds CORPUS   (the folder that holds one folder per target)
#include "platform/platform.h"
#include "save/save.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static void Write(const std::string &path, const std::vector<unsigned char> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

static void PutU32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(v >> (8 * i)));
}

// The archive as mkarchive lays it out, without the key.
static std::vector<unsigned char> Archive(const std::vector<std::pair<std::string, std::string>> &files)
{
    size_t index = 0;
    for (auto &f : files)
        index += 16 + f.first.size();
    std::vector<unsigned char> out = {'Q', 'W', 'D', 'A'};
    PutU32(out, 1);
    PutU32(out, (uint32_t)files.size());
    size_t offset = 12 + index;
    for (auto &f : files) {
        PutU32(out, (uint32_t)f.first.size());
        out.insert(out.end(), f.first.begin(), f.first.end());
        PutU32(out, (uint32_t)offset);
        PutU32(out, (uint32_t)f.second.size());
        PutU32(out, ArchiveCrc32((const unsigned char *)f.second.data(), f.second.size()));
        offset += f.second.size();
    }
    for (auto &f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

static std::vector<unsigned char> Named(const std::string &name, std::vector<unsigned char> archive)
{
    std::vector<unsigned char> out = {(unsigned char)name.size()};
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

static std::vector<unsigned char> Record(void (*fill)())
{
    std::memset(SavedProgressFlags, 0, sizeof SavedProgressFlags);
    SavedTotalExp = SavedPlayHours = SavedPlayMinutes = SavedPlaySeconds = SavedPlayFrames = 0;
    SavedMaxHp = 0;
    for (int &m : SavedMagicPointsMax)
        m = 0;
    SavedClearedOnce = 0;
    SavedReserved[0] = SavedReserved[1] = 0;
    SavedFormatMark = 0;
    KeyShot = DefaultActionMasks[0];
    KeyJump = DefaultActionMasks[1];
    KeyMagic = DefaultActionMasks[2];
    KeyMenu = DefaultActionMasks[3];
    if (fill)
        fill();
    std::vector<unsigned char> b(SaveRecordSize);
    PackSaveRecord(b.data());
    return b;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkseeds CORPUS\n");
        return 2;
    }
    std::string dir = argv[1];
    Write(dir + "/archive/two-files", Named("a.txt", Archive({{"a.txt", "hello\n"}, {"sub/b.bin", "\x01\x02\x03"}})));
    Write(dir + "/archive/nested", Named("sub/b.bin", Archive({{"sub/b.bin", std::string(40, 'x')}})));
    Write(dir + "/archive/empty", Named("x", Archive({})));

    Write(dir + "/save/fresh", Record(nullptr));
    Write(dir + "/save/saved-game", Record([] {
        SavedMaxHp = 32;
        for (int &m : SavedMagicPointsMax)
            m = 1;
        SavedProgressFlags[20] = 255;
        SavedFormatMark = 101;
    }));
    Write(dir + "/save/finished", Record([] {
        SavedTotalExp = 123456;
        SavedPlayHours = 254;
        SavedPlayMinutes = 59;
        SavedPlaySeconds = 59;
        SavedPlayFrames = 75;
        SavedMaxHp = 165;
        for (int &m : SavedMagicPointsMax)
            m = 9;
        SavedClearedOnce = 1;
        std::memset(SavedProgressFlags, 255, sizeof SavedProgressFlags);
        SavedFormatMark = 101;
        KeyShot = 32768;
        KeyMenu = 4096;
    }));
    std::vector<unsigned char> cut = Record(nullptr);
    cut.resize(50);
    Write(dir + "/save/short", cut);
    return 0;
}
