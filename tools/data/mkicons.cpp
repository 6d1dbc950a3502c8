// SPDX-License-Identifier: MIT
// mkicons -- the desktop icon, cut from the tile sheet: the hero facing
// down (helmet tiles 48 and 49 over body tiles 40 and 41), the sheet's
// transparent blue made clear, enlarged by whole multiples so every pixel
// stays sharp. Writes <folder>/NxN/apps/<name>.png for each usual size, the
// layout of an icon theme, so the folder installs as it is. With --ico it
// writes the Windows program's icon instead: the sizes up to 256, each
// stored as PNG inside the .ico.
//
//   mkicons <qd_col.png> <folder> <name>
//   mkicons <qd_col.png> --ico <file.ico>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

static const int HeroTiles[2][2] = {{48, 49}, {40, 41}};
static const int Sizes[] = {16, 32, 48, 64, 128, 256, 512};

static bool ReadSheet(const char *file, std::vector<uint8_t> &rgba, int &width)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    width = (int)image.width;
    bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    return ok && image.width == 128 && image.height >= 56;
}

// Written under a temporary name and renamed, so a stopped build leaves no
// half icon that make would take as done.
static bool EncodePng(const std::vector<uint8_t> &rgba, int size, std::vector<uint8_t> &out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)size;
    image.height = (png_uint_32)size;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_get_memory_size(image, bytes, 0, rgba.data(), 0, nullptr))
        return false;
    out.resize(bytes);
    if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, rgba.data(), 0, nullptr))
        return false;
    out.resize(bytes);
    return true;
}

static void Put16(std::vector<uint8_t> &v, unsigned x)
{
    v.push_back((uint8_t)(x & 255));
    v.push_back((uint8_t)(x >> 8 & 255));
}

// ICONDIR, one ICONDIRENTRY per size (256 is written as 0), then the PNGs.
static bool WriteIco(const std::string &file, const std::vector<std::vector<uint8_t>> &images,
                     const std::vector<int> &sizes)
{
    std::vector<uint8_t> ico;
    Put16(ico, 0);
    Put16(ico, 1);
    Put16(ico, (unsigned)images.size());
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (size_t i = 0; i < images.size(); i++) {
        ico.push_back((uint8_t)(sizes[i] & 255));
        ico.push_back((uint8_t)(sizes[i] & 255));
        ico.push_back(0);
        ico.push_back(0);
        Put16(ico, 1);
        Put16(ico, 32);
        uint32_t n = (uint32_t)images[i].size();
        Put16(ico, n & 0xFFFF);
        Put16(ico, n >> 16);
        Put16(ico, offset & 0xFFFF);
        Put16(ico, offset >> 16);
        offset += n;
    }
    for (const auto &image : images)
        ico.insert(ico.end(), image.begin(), image.end());
    std::string part = file + ".part";
    FILE *out = std::fopen(part.c_str(), "wb");
    bool ok = out && std::fwrite(ico.data(), 1, ico.size(), out) == ico.size();
    ok = out && std::fclose(out) == 0 && ok;
    std::error_code error;
    if (ok)
        std::filesystem::rename(part, file, error);
    if (!ok || error)
        std::filesystem::remove(part, error);
    return ok && !error;
}

static bool WritePng(const std::string &file, const std::vector<uint8_t> &rgba, int size)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)size;
    image.height = (png_uint_32)size;
    image.format = PNG_FORMAT_RGBA;
    std::string part = file + ".part";
    if (!png_image_write_to_file(&image, part.c_str(), 0, rgba.data(), 0, nullptr))
        return false;
    std::error_code error;
    std::filesystem::rename(part, file, error);
    return !error;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkicons <qd_col.png> <folder> <name>\n"
                             "       mkicons <qd_col.png> --ico <file.ico>\n");
        return 2;
    }
    bool ico = std::strcmp(argv[2], "--ico") == 0;
    std::vector<uint8_t> sheet;
    int sheetWidth = 0;
    if (!ReadSheet(argv[1], sheet, sheetWidth)) {
        std::fprintf(stderr, "mkicons: %s: not a tile sheet\n", argv[1]);
        return 1;
    }
    uint8_t hero[16][16][4];
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            int tile = HeroTiles[y / 8][x / 8];
            int sx = 8 * (tile % 16) + x % 8, sy = 8 * (tile / 16) + y % 8;
            const uint8_t *p = &sheet[((size_t)sy * sheetWidth + sx) * 4];
            bool clear = p[0] == 0 && p[1] == 0 && p[2] == 255;
            for (int c = 0; c < 3; c++)
                hero[y][x][c] = clear ? 0 : p[c];
            hero[y][x][3] = clear ? 0 : 255;
        }

    std::vector<std::vector<uint8_t>> images;
    std::vector<int> sizes;
    for (int size : Sizes) {
        int k = size / 16;
        std::vector<uint8_t> rgba((size_t)size * size * 4);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                std::memcpy(&rgba[((size_t)y * size + x) * 4], hero[y / k][x / k], 4);
        if (ico) {
            if (size > 256)
                continue;
            images.emplace_back();
            sizes.push_back(size);
            if (!EncodePng(rgba, size, images.back())) {
                std::fprintf(stderr, "mkicons: cannot encode the %d-pixel image\n", size);
                return 1;
            }
            continue;
        }
        std::string dir = std::string(argv[2]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        std::string file = dir + "/" + argv[3] + ".png";
        if (error || !WritePng(file, rgba, size)) {
            std::fprintf(stderr, "mkicons: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    if (ico && !WriteIco(argv[3], images, sizes)) {
        std::fprintf(stderr, "mkicons: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
