// mkicon -- the program's icon for Windows, made from the tile sheet: the
// hero facing down (head tiles 48 and 49 over body tiles 40 and 41), with
// the sheet's transparent blue made clear, at 16 to 256 pixels by whole
// multiples. Every size is stored as PNG inside the .ico.
//
//   mkicon <qd_col.png> <output.ico>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static const int HeroTiles[2][2] = {{48, 49}, {40, 41}};
// Each size must be a multiple of 16, since main scales by size / 16: a size of 40 would give 2
// and index hero up to row 19.
static const int Sizes[] = {16, 32, 48, 64, 128, 256};

static bool ReadSheet(const char *file, std::vector<uint8_t> &rgba, int &width)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file))
        return false;
    // The format has to be set between the two calls: PNG_IMAGE_SIZE works from it, and the
    // finishing call converts to it.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    width = (int)image.width;
    bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    return ok && image.width >= 128 && image.height >= 56;
}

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

// Low byte first, as the .ico format wants, whatever the byte order of the machine.
static void Put16(std::vector<uint8_t> &v, unsigned x) { v.push_back(x & 255); v.push_back(x >> 8 & 255); }
static void Put32(std::vector<uint8_t> &v, uint32_t x) { Put16(v, x & 0xFFFF); Put16(v, x >> 16); }

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkicon <qd_col.png> <output.ico>\n");
        return 2;
    }
    std::vector<uint8_t> sheet;
    int sheetWidth = 0;
    if (!ReadSheet(argv[1], sheet, sheetWidth)) {
        std::fprintf(stderr, "mkicon: %s: not a tile sheet\n", argv[1]);
        return 1;
    }
    // The 16 x 16 hero, clear where the sheet is pure blue.
    uint8_t hero[16][16][4];
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            int tile = HeroTiles[y / 8][x / 8];
            // Hero pixel x = 3, y = 9 falls in tile 40, which starts at (64, 16) on the sheet, so
            // it is read from (67, 17).
            int sx = 8 * (tile % 16) + x % 8, sy = 8 * (tile / 16) + y % 8;
            const uint8_t *p = &sheet[((size_t)sy * sheetWidth + sx) * 4];
            bool clear = p[0] == 0 && p[1] == 0 && p[2] == 255;
            for (int c = 0; c < 3; c++)
                hero[y][x][c] = clear ? 0 : p[c];
            hero[y][x][3] = clear ? 0 : 255;
        }

    const int count = (int)(sizeof Sizes / sizeof Sizes[0]);
    std::vector<std::vector<uint8_t>> images(count);
    for (int i = 0; i < count; i++) {
        int size = Sizes[i], k = size / 16;
        std::vector<uint8_t> rgba((size_t)size * size * 4);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                std::memcpy(&rgba[((size_t)y * size + x) * 4], hero[y / k][x / k], 4);
        if (!EncodePng(rgba, size, images[i])) {
            std::fprintf(stderr, "mkicon: cannot encode the %d-pixel image\n", size);
            return 1;
        }
    }

    std::vector<uint8_t> ico;
    Put16(ico, 0);
    Put16(ico, 1);   // an icon
    Put16(ico, (unsigned)count);
    // The image data starts after the 6-byte header and 16 bytes for each entry: 6 + 16 * 6 = 102.
    // Each entry then moves offset on by its image's size, so the images must follow in the same
    // order.
    uint32_t offset = 6 + 16 * (uint32_t)count;
    for (int i = 0; i < count; i++) {
        ico.push_back((uint8_t)(Sizes[i] & 255));   // 256 is written as 0
        ico.push_back((uint8_t)(Sizes[i] & 255));
        ico.push_back(0);
        ico.push_back(0);
        Put16(ico, 1);
        Put16(ico, 32);
        Put32(ico, (uint32_t)images[i].size());
        Put32(ico, offset);
        offset += (uint32_t)images[i].size();
    }
    for (const auto &image : images)
        ico.insert(ico.end(), image.begin(), image.end());

    std::string part = std::string(argv[2]) + ".part";
    FILE *out = std::fopen(part.c_str(), "wb");
    bool ok = out && std::fwrite(ico.data(), 1, ico.size(), out) == ico.size();
    // The fclose stands before the old ok so that the file is closed even after a short write, and
    // its result counts because buffered bytes may be written only then.
    ok = out && std::fclose(out) == 0 && ok;
    if (!ok || std::rename(part.c_str(), argv[2]) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "mkicon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
