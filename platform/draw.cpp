// draw.cpp -- the back buffer and the kit's image operations: loading the
// tile sheet with libpng, and drawing images and boxes in software.
#include "platform/platform.h"

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// 8 x 8 images are also kept packed together with the drawn pixels of each
// row as a bit mask, small enough that a frame's thousands of tile draws
// stay near the cache.
struct alignas(16) TilePixels {
    uint32_t px[64];
    uint8_t rowMask[2][8];   // [mirrored left-right][row]; bit x = pixel x drawn
    bool opaque;             // every pixel drawn
};
static std::vector<TilePixels> Tiles;

static void PrepareTurns(KitImage &img)
{
    if (img.width != 8 || img.height != 8)
        return;
    TilePixels t{};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint32_t p = img.pixels[y * 8 + x];
            t.px[y * 8 + x] = p;
            if (p >> 24) {
                t.rowMask[0][y] |= 1 << x;
                t.rowMask[1][y] |= 1 << (7 - x);
            }
        }
    t.opaque = true;
    for (int y = 0; y < 8; y++)
        t.opaque = t.opaque && t.rowMask[0][y] == 0xFF;
    img.tile = (int)Tiles.size();
    Tiles.push_back(t);
}

// The tile path: natural size, any mirror turn, clipped to the buffer.
static void DrawTurned(const TilePixels &t, int left, int top, int turn, bool transparent);

static int TransparentR = 0, TransparentG = 0, TransparentB = 255;
static int BrightR = 255, BrightG = 255, BrightB = 255;
static int BlendMode = 0, BlendAmount = 255;
static void UpdateRowState();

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
    UpdateRowState();
    return 0;
}

int SetBlendMode(int mode, int amount)
{
    BlendMode = mode;
    BlendAmount = amount < 0 ? 0 : amount > 255 ? 255 : amount;
    UpdateRowState();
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
    int dx = x2 - x1, dy = y2 - y1;
    if (img.tile >= 0 && (dx == 8 || dx == -8) && (dy == 8 || dy == -8)) {   // a tile, as drawn
        DrawTurned(Tiles[img.tile], dx < 0 ? x2 : x1, dy < 0 ? y2 : y1, (dx < 0 ? 1 : 0) | (dy < 0 ? 2 : 0),
                   transparent);
        return 0;
    }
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

// One row of a tile: fetched (mirrored if need be), shaded by the
// brightness, then put over the buffer where its mask bits are set, mixed
// when blending. The busiest screens spend nearly all their time here,
// hence the vector forms.
struct RowState {
    bool plain, blend;
    uint16_t sa, da;
#if defined(__SSE2__)
    __m128i shade;   // 16-bit multipliers per channel, (B, G, R, A) twice
#endif
};

#if defined(__SSE2__)
static inline __m128i Div255(__m128i x)   // exact for x <= 255 * 255
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

static inline __m128i ShadeVec(__m128i p, __m128i shade)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), shade));
    __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), shade));
    return _mm_packus_epi16(lo, hi);
}

static inline __m128i MixVec(__m128i s, __m128i d, uint16_t sa, uint16_t da)
{
    const __m128i zero = _mm_setzero_si128(), a = _mm_set1_epi16((short)sa), ia = _mm_set1_epi16((short)da);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia));
    return _mm_packus_epi16(Div255(lo), Div255(hi));
}
#else
static inline void PutRow(uint32_t *d, const uint32_t *s, unsigned mask, bool mirror, const RowState &r)
{
    for (int u = 0; u < 8; u++) {
        if (!(mask >> u & 1))
            continue;
        uint32_t p = s[mirror ? 7 - u : u];
        if (!r.plain)
            p = Shade(p);
        d[u] = r.blend ? Blend(p, d[u]) : (p | 0xFF000000u);
    }
}
#endif

#if defined(__SSE2__)
// A tile row's eight pixels as two vectors, mirrored and shaded as asked.
template <bool Mirror, bool Plain>
static inline void FetchRow(const uint32_t *s, const RowState &r, __m128i &a, __m128i &b)
{
    a = _mm_loadu_si128((const __m128i *)s);
    b = _mm_loadu_si128((const __m128i *)(s + 4));
    if (Mirror) {
        __m128i x = _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 1, 2, 3));
        a = _mm_shuffle_epi32(b, _MM_SHUFFLE(0, 1, 2, 3));
        b = x;
    }
    if (!Plain) {
        a = ShadeVec(a, r.shade);
        b = ShadeVec(b, r.shade);
    }
}

template <bool Mirror, bool Plain, bool Mix>
static inline void PutRowVec(uint32_t *__restrict d, const uint32_t *__restrict s, unsigned mask,
                             const RowState &r)
{
    __m128i a, b;
    FetchRow<Mirror, Plain>(s, r, a, b);
    __m128i da = _mm_loadu_si128((const __m128i *)d), db = _mm_loadu_si128((const __m128i *)(d + 4));
    if (Mix) {
        a = MixVec(a, da, r.sa, r.da);
        b = MixVec(b, db, r.sa, r.da);
    }
    // No branch on the row's mask: with many different tiles it would be
    // guessed wrong half the time.
    const __m128i bitsLo = _mm_set_epi32(8, 4, 2, 1), bitsHi = _mm_set_epi32(128, 64, 32, 16);
    __m128i mv = _mm_set1_epi32((int)mask);
    __m128i ma = _mm_cmpeq_epi32(_mm_and_si128(mv, bitsLo), bitsLo);
    __m128i mb = _mm_cmpeq_epi32(_mm_and_si128(mv, bitsHi), bitsHi);
    _mm_storeu_si128((__m128i *)d, _mm_or_si128(_mm_and_si128(a, ma), _mm_andnot_si128(ma, da)));
    _mm_storeu_si128((__m128i *)(d + 4), _mm_or_si128(_mm_and_si128(b, mb), _mm_andnot_si128(mb, db)));
}
#endif

// One tile's rows y0..y1 with every choice made once per tile rather than
// once per row. A row cut by the buffer's left or right edge is worked on a
// copy of its visible pixels, so every row takes the same path.
template <bool Mirror, bool Plain, bool Mix>
static void PutTile(const TilePixels &t, int left, int top, int y0, int y1, int x0, int x1,
                    bool flipY, bool transparent, const RowState &r)
{
    const uint8_t *masks = t.rowMask[Mirror];
    int sv = flipY ? 7 - y0 : y0, step = flipY ? -1 : 1;
    uint32_t *d = &BackBuffer[(top + y0) * BackWidth];
    if (x0 == 0 && x1 == 8) {
        d += left;
#if defined(__SSE2__)
        if (!Mix && (t.opaque || !transparent)) {   // nothing beneath shows: just copy
            for (int v = y0; v < y1; v++, sv += step, d += BackWidth) {
                __m128i a, b;
                FetchRow<Mirror, Plain>(t.px + sv * 8, r, a, b);
                const __m128i opaque = _mm_set1_epi32((int)0xFF000000u);
                _mm_storeu_si128((__m128i *)d, _mm_or_si128(a, opaque));
                _mm_storeu_si128((__m128i *)(d + 4), _mm_or_si128(b, opaque));
            }
            return;
        }
#endif
        for (int v = y0; v < y1; v++, sv += step, d += BackWidth) {
            unsigned mask = transparent ? masks[sv] : 0xFFu;
#if defined(__SSE2__)
            PutRowVec<Mirror, Plain, Mix>(d, t.px + sv * 8, mask, r);
#else
            PutRow(d, t.px + sv * 8, mask, Mirror, r);
#endif
        }
        return;
    }
    unsigned clip = (0xFFu << x0) & (0xFFu >> (8 - x1));
    for (int v = y0; v < y1; v++, sv += step, d += BackWidth) {
        unsigned mask = (transparent ? masks[sv] : 0xFFu) & clip;
        uint32_t cut[8] = {};
        for (int u = x0; u < x1; u++)
            cut[u] = d[left + u];
#if defined(__SSE2__)
        PutRowVec<Mirror, Plain, Mix>(cut, t.px + sv * 8, mask, r);
#else
        PutRow(cut, t.px + sv * 8, mask, Mirror, r);
#endif
        for (int u = x0; u < x1; u++)
            d[left + u] = cut[u];
    }
}

// The brightness and blend mode in the form the rows use, kept up to date
// by SetDrawBrightness and SetBlendMode rather than rebuilt for every tile.
static RowState MakeRowState()
{
    RowState r;
    r.plain = BrightR == 255 && BrightG == 255 && BrightB == 255;
    r.blend = BlendMode == 1 && BlendAmount < 255;
    r.sa = (uint16_t)BlendAmount;
    r.da = (uint16_t)(255 - BlendAmount);
#if defined(__SSE2__)
    r.shade = _mm_setr_epi16((short)BrightB, (short)BrightG, (short)BrightR, 255,
                             (short)BrightB, (short)BrightG, (short)BrightR, 255);
#endif
    return r;
}

static RowState Current = MakeRowState();

static void UpdateRowState() { Current = MakeRowState(); }

static void DrawTurned(const TilePixels &t, int left, int top, int turn, bool transparent)
{
    int y0 = top < 0 ? -top : 0, y1 = top + 8 > BackHeight ? BackHeight - top : 8;
    int x0 = left < 0 ? -left : 0, x1 = left + 8 > BackWidth ? BackWidth - left : 8;
    if (y0 >= y1 || x0 >= x1)
        return;
    const RowState &r = Current;
    bool flipY = turn & 2;
    switch ((turn & 1 ? 4 : 0) | (r.plain ? 2 : 0) | (r.blend ? 1 : 0)) {
    case 0: PutTile<false, false, false>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    case 1: PutTile<false, false, true>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    case 2: PutTile<false, true, false>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    case 3: PutTile<false, true, true>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    case 4: PutTile<true, false, false>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    case 5: PutTile<true, false, true>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    case 6: PutTile<true, true, false>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    default: PutTile<true, true, true>(t, left, top, y0, y1, x0, x1, flipY, transparent, r); break;
    }
}

int ImageCoverage(int image)
{
    if (image < 1 || image > (int)Images.size())
        return -1;
    const KitImage &img = Images[image - 1];
    return img.empty ? 0 : img.opaque ? 2 : 1;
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
