// SPDX-License-Identifier: MIT
// mkseeds.cpp -- writes the binary seeds of the fuzz targets that no other
// tool makes: archives as the archive target takes them (a name, then the
// archive before the key is applied), save records, and tile sheets of
// every kind of PNG the reader takes (colour types, depths, a palette,
// transparency, interlacing, no compression).
//   mkseeds CORPUS   (the folder that holds one folder per target)
#include "platform/platform.h"
#include "save/save.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Any failure ends the program with status 1, so a run that returns normally has written its seeds
// in full. The close is checked as well, because buffered bytes may only fail to reach the disk
// then. Folders are not created: a missing one fails at the open.
static void Write(const std::string &path, const std::vector<unsigned char> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Low byte first, whatever the host's byte order: 58 becomes 3A 00 00 00.
static void PutU32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(v >> (8 * i)));
}

// The archive as mkarchive lays it out, without the key.
static std::vector<unsigned char> Archive(const std::vector<std::pair<std::string, std::string>> &files)
{
    // An index entry is its name plus four 32-bit words: name length, offset, size and CRC, hence
    // the 16.
    size_t index = 0;
    for (auto &f : files)
        index += 16 + f.first.size();
    std::vector<unsigned char> out = {'Q', 'W', 'D', 'A'};
    PutU32(out, 1);
    PutU32(out, (uint32_t)files.size());
    // Offsets count from the start of the archive, past the 12 bytes of letters and two words and
    // past the whole index. With names of 5 and 9 bytes the index takes 21 + 25 = 46, so the first
    // file lies at 58 and, if it holds 6 bytes, the second at 64.
    size_t offset = 12 + index;
    for (auto &f : files) {
        PutU32(out, (uint32_t)f.first.size());
        out.insert(out.end(), f.first.begin(), f.first.end());
        PutU32(out, (uint32_t)offset);
        PutU32(out, (uint32_t)f.second.size());
        PutU32(out, ArchiveCrc32((const unsigned char *)f.second.data(), f.second.size()));
        offset += f.second.size();
    }
    // The contents must follow in index order without gaps, since the offsets were summed that
    // way.
    for (auto &f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

// The name's length goes into a single byte, so a name may have at most 255 bytes.
static std::vector<unsigned char> Named(const std::string &name, std::vector<unsigned char> archive)
{
    std::vector<unsigned char> out = {(unsigned char)name.size()};
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

// The record is packed from the save globals, so all of them are reset first; otherwise values set
// by one `fill` would leak into the next record. `fill` then changes only what its seed needs, and
// null keeps the reset state.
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

// A sheet of 128 x 232 pixels, tiles of stripes with pure blue (the
// transparent colour) in each, written as `colour` at `depth` bits.
static void Sheet(const std::string &path, int colour, int depth, int interlace, int level, int width = 128,
                  int height = 232)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here, which then ends
    // the program.
    if (!f || !png || !info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "mkseeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    png_init_io(png, f);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, depth, colour, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 255}, {255, 255, 255}, {200, 40, 40}, {20, 20, 20}};
        png_set_PLTE(png, info, palette, 4);
        // One entry is enough: palette indexes past the end of this list count as opaque.
        png_byte alpha[1] = {0};
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    png_write_info(png, info);
    int channels = colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colour == PNG_COLOR_TYPE_RGB ? 3
                   : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // Seven passes for Adam7, otherwise one. Every pass is handed all the full rows, and libpng
    // picks the pixels that belong to it.
    int passes = png_set_interlace_handling(png);
    // Rounded up to whole bytes: 128 pixels of 2 bits take 32.
    std::vector<unsigned char> row((size_t)(width * channels * depth + 7) / 8);
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < height; y++) {
            // Samples under 8 bits are ORed in below, so the row must start at zero.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < width; x++) {
                int v = ((x / 8 + y / 8) % 4 == 0) ? 0 : (x + y) % 4;   // 0 is the transparent blue
                for (int c = 0; c < channels; c++) {
                    unsigned sample = colour == PNG_COLOR_TYPE_PALETTE ? (unsigned)v
                                      : (c == 2 || v) ? (unsigned)(v * 85 + c * 40) % 256 : 0;
                    // Only RGBA gets this alpha, with holes at odd x where v is 1. Gray with alpha
                    // keeps the formula's value in its second channel, such as 125 for v = 1.
                    if (colour == PNG_COLOR_TYPE_RGB_ALPHA && c == 3)
                        sample = v == 1 && x % 2 ? 0 : 255;
                    size_t bit = ((size_t)x * channels + c) * depth;
                    if (depth >= 8) {
                        // At 16 bits the same byte fills both halves, so 85 becomes 0x5555 and
                        // byte order does not matter.
                        for (int b = 0; b < depth / 8; b++)
                            row[bit / 8 + b] = (unsigned char)sample;
                    } else {
                        sample &= (1u << depth) - 1;
                        // The leftmost pixel takes the highest bits: at depth 2, x = 5 starts at
                        // bit 10, so it goes into byte 1 shifted left by 4.
                        row[bit / 8] |= (unsigned char)(sample << (8 - depth - bit % 8));
                    }
                }
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkseeds CORPUS\n");
        return 2;
    }
    std::string dir = argv[1];
    // The name in front is also the name of a file inside the archive.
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
    // The cut leaves a record that ends early, provided SaveRecordSize is above 50.
    std::vector<unsigned char> cut = Record(nullptr);
    cut.resize(50);
    Write(dir + "/save/short", cut);

    const std::string sheets = dir + "/tilesheet/";
    Sheet(sheets + "rgba-stored.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, 0);
    Sheet(sheets + "rgb.png", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 9);
    Sheet(sheets + "rgba16.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE, 9);
    Sheet(sheets + "gray.png", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, 9);
    Sheet(sheets + "gray1.png", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, 9);
    Sheet(sheets + "graya.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, 9);
    Sheet(sheets + "palette2.png", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, 9);
    Sheet(sheets + "interlaced.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7, 9);
    // 64 x 64 pixels hold 64 tiles of 8 x 8, fewer than the 464 the tile sheet target asks for.
    Sheet(sheets + "too-small.png", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 9, 64, 64);
    return 0;
}
