// draw.cpp -- the back buffer and the kit's image operations: loading the
// tile sheet with libpng, and drawing images and boxes in software.
#include "platform/platform.h"

#include <png.h>

#include <cstdio>
#include <cstring>

static uint32_t BackBuffer[BackWidth * BackHeight];

// One loaded image: ARGB pixels, alpha 0 where the transparent colour was.
struct KitImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool empty = true;   // every pixel transparent: nothing to draw
    bool opaque = true;  // every pixel drawn
    int tile = -1;       // 8 x 8 images: their entry in Tiles
};
static std::vector<KitImage> Images;   // handle h is Images[h - 1]

// 8 x 8 images also keep their four mirror turns ready, plain and with the
// red tint, and the drawn pixels of each row as a mask: the tile sheet is
// drawn thousands of times a frame.
struct TilePixels {
    uint32_t px[2][4][64];   // [tinted][turn]
    uint32_t drawn[4][64];   // all ones where a pixel is drawn
    uint8_t rowMask[4][8];
};
static std::vector<TilePixels> Tiles;
static const uint32_t AllDrawn[8] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};

static inline uint32_t TintPixel(uint32_t p)
{
    return (p & 0xFFFF0000u) | ((p >> 8 & 255) * 127 / 255) << 8 | (p & 255) * 127 / 255;
}

static void PrepareTurns(KitImage &img)
{
    if (img.width != 8 || img.height != 8)
        return;
    TilePixels t{};
    for (int turn = 0; turn < 4; turn++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                int sx = turn & 1 ? 7 - x : x, sy = turn & 2 ? 7 - y : y;
                uint32_t p = img.pixels[sy * 8 + sx];
                t.px[0][turn][y * 8 + x] = p;
                t.px[1][turn][y * 8 + x] = p >> 24 ? TintPixel(p) : 0;
                t.drawn[turn][y * 8 + x] = p >> 24 ? 0xFFFFFFFFu : 0;
                if (p >> 24)
                    t.rowMask[turn][y] |= 1 << x;
            }
    img.tile = (int)Tiles.size();
    Tiles.push_back(t);
}

// The tile path: natural size, any mirror turn, clipped to the buffer.
static void DrawTurned(const TilePixels &t, int left, int top, int turn, bool transparent);

static int TransparentR = 0, TransparentG = 0, TransparentB = 255;
static int BrightR = 255, BrightG = 255, BrightB = 255;
static int BlendMode = 0, BlendAmount = 255;

const uint32_t *BackBufferPixels() { return BackBuffer; }

int SetTransparentColor(int r, int g, int b)
{
    TransparentR = r;
    TransparentG = g;
    TransparentB = b;
    return 0;
}

int SetDrawTarget(int) { return 0; }

unsigned PackColor(int r, int g, int b)
{
    return 0xFF000000u | (unsigned)(r & 255) << 16 | (unsigned)(g & 255) << 8 | (unsigned)(b & 255);
}

int SetDrawBrightness(int r, int g, int b)
{
    BrightR = r < 0 ? 0 : r > 255 ? 255 : r;
    BrightG = g < 0 ? 0 : g > 255 ? 255 : g;
    BrightB = b < 0 ? 0 : b > 255 ? 255 : b;
    return 0;
}

int SetBlendMode(int mode, int amount)
{
    BlendMode = mode;
    BlendAmount = amount < 0 ? 0 : amount > 255 ? 255 : amount;
    return 0;
}

int DrawSolidRect(int x1, int y1, int x2, int y2, unsigned colour, int)
{
    // x1 <= x < x2: a box whose corners are the wrong way round is empty.
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > BackWidth) x2 = BackWidth;
    if (y2 > BackHeight) y2 = BackHeight;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            BackBuffer[y * BackWidth + x] = colour | 0xFF000000u;
    return 0;
}

static inline uint32_t Shade(uint32_t p)
{
    unsigned r = (p >> 16 & 255) * BrightR / 255;
    unsigned g = (p >> 8 & 255) * BrightG / 255;
    unsigned b = (p & 255) * BrightB / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

static inline uint32_t Blend(uint32_t src, uint32_t dst)
{
    unsigned a = BlendAmount, ia = 255 - a;
    unsigned r = ((src >> 16 & 255) * a + (dst >> 16 & 255) * ia) / 255;
    unsigned g = ((src >> 8 & 255) * a + (dst >> 8 & 255) * ia) / 255;
    unsigned b = ((src & 255) * a + (dst & 255) * ia) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent)
{
    if (image < 1 || image > (int)Images.size())
        return -1;
    const KitImage &img = Images[image - 1];
    if (transparent && img.empty)
        return 0;
    bool flipX = x1 > x2, flipY = y1 > y2;
    int left = flipX ? x2 : x1, top = flipY ? y2 : y1;
    int w = flipX ? x1 - x2 : x2 - x1, h = flipY ? y1 - y2 : y2 - y1;
    if (w <= 0 || h <= 0)
        return 0;
    int cx0 = left < 0 ? 0 : left, cx1 = left + w > BackWidth ? BackWidth : left + w;
    int cy0 = top < 0 ? 0 : top, cy1 = top + h > BackHeight ? BackHeight : top + h;
    if (cx0 >= cx1 || cy0 >= cy1)
        return 0;
    bool plain = BrightR == 255 && BrightG == 255 && BrightB == 255;
    bool blend = BlendMode == 1 && BlendAmount < 255;
    bool natural = w == img.width && h == img.height;
    if (natural && img.tile >= 0) {
        DrawTurned(Tiles[img.tile], left, top, (flipX ? 1 : 0) | (flipY ? 2 : 0), transparent);
        return 0;
    }
    for (int y = cy0; y < cy1; y++) {
        int v = y - top;
        int sy = natural ? v : v * img.height / h;
        if (flipY)
            sy = img.height - 1 - sy;
        const uint32_t *srow = &img.pixels[sy * img.width];
        uint32_t *drow = &BackBuffer[y * BackWidth];
        for (int x = cx0; x < cx1; x++) {
            int u = x - left;
            int sx = natural ? u : u * img.width / w;
            if (flipX)
                sx = img.width - 1 - sx;
            uint32_t p = srow[sx];
            if (transparent && !(p >> 24))
                continue;
            if (!plain)
                p = Shade(p);
            drow[x] = blend ? Blend(p, drow[x]) : (p | 0xFF000000u);
        }
    }
    return 0;
}

// The rows below are written so that the compiler turns them into vector
// code: the half-transparent window layer alone may cover the screen.
static void DrawTurned(const TilePixels &t, int left, int top, int turn, bool transparent)
{
    bool plain = BrightR == 255 && BrightG == 255 && BrightB == 255;
    bool tint = BrightR == 255 && BrightG == 127 && BrightB == 127;
    bool blend = BlendMode == 1 && BlendAmount < 255;
    const uint32_t *src = t.px[tint ? 1 : 0][turn];
    const uint32_t *drawn = t.drawn[turn];
    const uint8_t *rowMask = t.rowMask[turn];
    int y0 = top < 0 ? -top : 0, y1 = top + 8 > BackHeight ? BackHeight - top : 8;
    int x0 = left < 0 ? -left : 0, x1 = left + 8 > BackWidth ? BackWidth - left : 8;
    unsigned clip = (0xFFu << x0) & (0xFFu >> (8 - x1));
    uint16_t sa = (uint16_t)BlendAmount, da = (uint16_t)(255 - BlendAmount);
    for (int v = y0; v < y1; v++) {
        unsigned mask = (transparent ? rowMask[v] : 0xFFu) & clip;
        if (!mask)
            continue;
        const uint32_t *s = src + v * 8;
        uint32_t *line = &BackBuffer[(top + v) * BackWidth];
        if (clip != 0xFF || !(plain || tint)) {
            for (int u = x0; u < x1; u++)
                if (mask >> u & 1) {
                    uint32_t p = plain || tint ? s[u] : Shade(t.px[0][turn][v * 8 + u]);
                    uint32_t &q = line[left + u];
                    q = blend ? Blend(p, q) : (p | 0xFF000000u);
                }
            continue;
        }
        uint32_t *dr = line + left;   // the whole row lies inside the buffer here
        if (blend) {
            uint8_t *db = (uint8_t *)dr;
            const uint8_t *sb = (const uint8_t *)s, *mb = (const uint8_t *)(drawn + v * 8);
            if (!transparent)
                mb = (const uint8_t *)AllDrawn;
            for (int i = 0; i < 32; i++) {
                uint16_t x = (uint16_t)(sb[i] * sa + db[i] * da);
                uint8_t b = (uint8_t)((x + 1 + (x >> 8)) >> 8);
                db[i] = (uint8_t)((b & mb[i]) | (db[i] & ~mb[i]));
            }
        } else if (mask == 0xFF) {
            std::memcpy(dr, s, 32);
        } else {
            const uint32_t *m = drawn + v * 8;
            for (int u = 0; u < 8; u++)
                dr[u] = (s[u] & m[u]) | (dr[u] & ~m[u]);
        }
    }
}

int IsImageOpaque(int image)
{
    return image >= 1 && image <= (int)Images.size() && Images[image - 1].opaque ? 1 : 0;
}

int LoadDividedImage(const char *file, int count, int columns, int rows,
                     int width, int height, int *slots)
{
    if (count < 0 || columns <= 0 || rows <= 0 || width <= 0 || height <= 0 ||
        count > columns * rows || !slots)
        return -1;
    std::vector<unsigned char> bytes;
    if (!KitReadFile(file, bytes) || bytes.empty())
        return -1;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return -1;
    png.format = PNG_FORMAT_RGBA;
    if (png.width < (png_uint_32)(columns * width) || png.height < (png_uint_32)(rows * height) ||
        png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        return -1;
    }
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return -1;
    }
    for (int n = 0; n < count; n++) {
        KitImage img;
        img.width = width;
        img.height = height;
        img.pixels.resize(width * height);
        int ox = (n % columns) * width, oy = (n / columns) * height;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const unsigned char *p = &rgba[((oy + y) * png.width + ox + x) * 4];
                bool clear = p[3] < 128 ||
                             (p[0] == TransparentR && p[1] == TransparentG && p[2] == TransparentB);
                img.pixels[y * width + x] = clear ? 0 : PackColor(p[0], p[1], p[2]);
                if (clear)
                    img.opaque = false;
                else
                    img.empty = false;
            }
        PrepareTurns(img);
        Images.push_back(std::move(img));
        slots[n] = (int)Images.size();
    }
    return 0;
}


int WriteBackBufferPng(const char *file)
{
    if (!file || !*file)
        return -1;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = BackWidth;
    png.height = BackHeight;
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(BackWidth * BackHeight * 3);
    for (int i = 0; i < BackWidth * BackHeight; i++) {
        rgb[i * 3] = BackBuffer[i] >> 16 & 255;
        rgb[i * 3 + 1] = BackBuffer[i] >> 8 & 255;
        rgb[i * 3 + 2] = BackBuffer[i] & 255;
    }
    return png_image_write_to_file(&png, file, 0, rgb.data(), 0, nullptr) ? 0 : -1;
}
