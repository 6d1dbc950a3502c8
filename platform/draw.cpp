// SPDX-License-Identifier: MIT
// draw.cpp -- the back buffer and the kit's image operations: loading the
// tile sheet with libpng, and drawing images and boxes in software.
#include "platform/platform.h"

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdio>
#include <cstring>

// Eight pixels to spare before and after the picture: a tile cut by the
// left or right edge is drawn as a whole row whose lanes beyond the edge
// write back what they read, which must not fall outside the array.
alignas(16) static uint32_t BackStore[8 + BackWidth * BackHeight + 8];
static uint32_t *const BackBuffer = BackStore + 8;

// One loaded image: ARGB pixels, alpha 0 where the transparent colour was.
struct KitImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool empty = true;   // every pixel transparent: nothing to draw
    bool opaque = true;  // every pixel drawn
    int tile = -1;       // 8 x 8 images: their entry in Tiles
    int onBlack = -1;    // and the same on black, every pixel drawn
};
static std::vector<KitImage> Images;   // handle h is Images[h - 1]

// 8 x 8 images are also kept packed together with the drawn pixels of each
// row as a bit mask, small enough that a frame's thousands of tile draws
// stay near the cache.
struct alignas(64) TilePixels {   // the pixels in four whole cache lines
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
    img.onBlack = img.tile;
    if (!t.opaque) {
        // Over black, what shows through is black: one opaque tile in
        // place of a black box and the tile drawn over it.
        TilePixels b = t;
        for (uint32_t &p : b.px)
            if (!(p >> 24))
                p = 0xFF000000u;
        for (int y = 0; y < 8; y++)
            b.rowMask[0][y] = b.rowMask[1][y] = 0xFF;
        b.opaque = true;
        img.onBlack = (int)Tiles.size();
        Tiles.push_back(b);
    }
}

// The tile path: natural size, any mirror turn, clipped to the buffer.
static void DrawTurned(const TilePixels &t, int left, int top, int turn, bool transparent);

// A busy picture's tiles come from all over the sheet: a run fetches the
// tile four places ahead while it draws the one in hand.
static inline void FetchTile(const TilePixels &t)
{
#if defined(__GNUC__)
    for (int line = 0; line < 256; line += 64)
        __builtin_prefetch((const char *)t.px + line);
#else
    (void)t;
#endif
}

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

static inline uint32_t Blend(uint32_t src, uint32_t dst);

int DrawSolidRect(int x1, int y1, int x2, int y2, unsigned colour, int)
{
    // x1 <= x < x2: a box whose corners are the wrong way round is empty.
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > BackWidth) x2 = BackWidth;
    if (y2 > BackHeight) y2 = BackHeight;
    bool blend = BlendMode == 1 && BlendAmount < 255;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
            uint32_t &p = BackBuffer[y * BackWidth + x];
            p = blend ? Blend(colour, p) : colour | 0xFF000000u;
        }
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

// --- the direct tile path ---------------------------------------------------

int TileIndexOf(int image, int onBlack)
{
    if (image < 1 || image > (int)Images.size())
        return -1;
    return onBlack ? Images[image - 1].onBlack : Images[image - 1].tile;
}

#if defined(__SSE2__)
// One row of a place: the lanes to draw are those whose source pixel is
// drawn (alpha 255, so its top bit gives the whole lane) and within `clip`.
template <bool Mirror, bool Plain, bool Mix, bool Opaque, bool Cut>
static inline void PutPlaceRow(uint32_t *__restrict d, const uint32_t *__restrict s, __m128i clipLo,
                               __m128i clipHi, const RowState &r)
{
    __m128i a = _mm_loadu_si128((const __m128i *)s), b = _mm_loadu_si128((const __m128i *)(s + 4));
    if (Mirror) {
        __m128i x = _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 1, 2, 3));
        a = _mm_shuffle_epi32(b, _MM_SHUFFLE(0, 1, 2, 3));
        b = x;
    }
    __m128i ma = Opaque ? clipLo : _mm_srai_epi32(a, 31), mb = Opaque ? clipHi : _mm_srai_epi32(b, 31);
    if (Cut && !Opaque) {
        ma = _mm_and_si128(ma, clipLo);
        mb = _mm_and_si128(mb, clipHi);
    }
    if (!Plain) {
        a = ShadeVec(a, r.shade);
        b = ShadeVec(b, r.shade);
    }
    if (Opaque && !Mix && !Cut) {
        _mm_storeu_si128((__m128i *)d, a);
        _mm_storeu_si128((__m128i *)(d + 4), b);
        return;
    }
    __m128i da = _mm_loadu_si128((const __m128i *)d), db = _mm_loadu_si128((const __m128i *)(d + 4));
    if (Mix) {
        a = MixVec(a, da, r.sa, r.da);
        b = MixVec(b, db, r.sa, r.da);
    }
    if (Opaque && !Cut) {
        _mm_storeu_si128((__m128i *)d, a);
        _mm_storeu_si128((__m128i *)(d + 4), b);
        return;
    }
    _mm_storeu_si128((__m128i *)d, _mm_or_si128(_mm_and_si128(a, ma), _mm_andnot_si128(ma, da)));
    _mm_storeu_si128((__m128i *)(d + 4), _mm_or_si128(_mm_and_si128(b, mb), _mm_andnot_si128(mb, db)));
}
#endif

// One run of places that share the mirror, the shading and whether they
// are opaque. Every place is on the buffer at least in part; one cut by
// the left or right edge is drawn whole, its lanes beyond the edge
// writing back what they read.
// What a place of a run draws: its tile's rows that fall inside the
// buffer (upside down with the vertical mirror), where they go, and which
// of the eight columns do. The tile four places ahead is fetched meanwhile.
struct PlaceRows {
    const TilePixels *tile;
    const uint32_t *src;
    uint32_t *dst;
    int rows, step;
    unsigned clip;
};

static inline PlaceRows RowsOf(const TilePlace *p, int i, int count)
{
    const int right = BackWidth - 8, bottom = BackHeight - 8;
    const TilePixels &t = Tiles[p[i].tile];
    if (i + 4 < count)
        FetchTile(Tiles[p[i + 4].tile]);
    int x = p[i].x, y = p[i].y;
    int v0 = y < 0 ? -y : 0, v1 = y > bottom ? BackHeight - y : 8;
    bool flipY = p[i].flags & TileMirrorY;
    return {&t, t.px + (flipY ? 7 - v0 : v0) * 8, BackBuffer + (y + v0) * BackWidth + x, v1 - v0, flipY ? -8 : 8,
            x < 0 ? (0xFFu << -x) & 0xFFu : x > right ? 0xFFu >> (x - right) : 0xFFu};
}

template <bool Mirror, bool Plain, bool Mix, bool Opaque>
static void DrawRun(const TilePlace *p, int count, const RowState &r)
{
    for (int i = 0; i < count; i++) {
        PlaceRows w = RowsOf(p, i, count);
        const uint32_t *s = w.src;
        uint32_t *d = w.dst;
        unsigned clip = w.clip;
        int step = w.step;
#if defined(__SSE2__)
        const __m128i ones = _mm_set1_epi32(-1);
        if (clip == 0xFFu) {
            for (int v = 0; v < w.rows; v++, s += step, d += BackWidth)
                PutPlaceRow<Mirror, Plain, Mix, Opaque, false>(d, s, ones, ones, r);
        } else {
            const __m128i bitsLo = _mm_set_epi32(8, 4, 2, 1), bitsHi = _mm_set_epi32(128, 64, 32, 16);
            __m128i mv = _mm_set1_epi32((int)clip);
            __m128i lo = _mm_cmpeq_epi32(_mm_and_si128(mv, bitsLo), bitsLo);
            __m128i hi = _mm_cmpeq_epi32(_mm_and_si128(mv, bitsHi), bitsHi);
            for (int v = 0; v < w.rows; v++, s += step, d += BackWidth)
                PutPlaceRow<Mirror, Plain, Mix, Opaque, true>(d, s, lo, hi, r);
        }
#else
        (void)r;
        const uint8_t *masks = w.tile->rowMask[Mirror];
        for (int v = 0; v < w.rows; v++, s += step, d += BackWidth) {
            unsigned mask = (Opaque ? 0xFFu : masks[(s - w.tile->px) / 8]) & clip;
            for (int u = 0; u < 8; u++) {
                if (!(mask >> u & 1))
                    continue;
                uint32_t px = s[Mirror ? 7 - u : u];
                if (!Plain)
                    px = Shade(px);
                d[u] = Mix ? Blend(px, d[u]) : (px | 0xFF000000u);
            }
        }
#endif
    }
}

// The same runs eight pixels at a time, on processors that have AVX2
// (chosen once, at the first draw). The arithmetic is the same to the bit.
// Not with MinGW: its GCC keeps the stack aligned to 16 bytes only, and
// spilled 32-byte registers would fault.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define QW_AVX2 1
#include <immintrin.h>

#define QW_TARGET_AVX2 __attribute__((target("avx2")))

QW_TARGET_AVX2 static inline __m256i Div255x8(__m256i x)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

QW_TARGET_AVX2 static inline __m256i ShadeX8(__m256i p, __m256i shade)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), shade));
    __m256i hi = Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), shade));
    return _mm256_packus_epi16(lo, hi);
}

QW_TARGET_AVX2 static inline __m256i MixX8(__m256i s, __m256i d, uint16_t sa, uint16_t da)
{
    const __m256i zero = _mm256_setzero_si256(), a = _mm256_set1_epi16((short)sa), ia = _mm256_set1_epi16((short)da);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), a),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ia));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), a),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ia));
    return _mm256_packus_epi16(Div255x8(lo), Div255x8(hi));
}

template <bool Mirror, bool Plain, bool Mix, bool Opaque, bool Cut>
QW_TARGET_AVX2 static inline void PutPlaceRowX8(uint32_t *__restrict d, const uint32_t *__restrict s, __m256i clip,
                                                __m256i shade, const RowState &r)
{
    __m256i a = _mm256_loadu_si256((const __m256i *)s);
    if (Mirror)
        a = _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    __m256i m = Opaque ? clip : Cut ? _mm256_and_si256(_mm256_srai_epi32(a, 31), clip) : _mm256_srai_epi32(a, 31);
    if (!Plain)
        a = ShadeX8(a, shade);
    if (Opaque && !Mix && !Cut) {
        _mm256_storeu_si256((__m256i *)d, a);
        return;
    }
    __m256i old = _mm256_loadu_si256((const __m256i *)d);
    if (Mix)
        a = MixX8(a, old, r.sa, r.da);
    if (Opaque && !Cut)
        _mm256_storeu_si256((__m256i *)d, a);
    else
        _mm256_storeu_si256((__m256i *)d, _mm256_blendv_epi8(old, a, m));
}

template <bool Mirror, bool Plain, bool Mix, bool Opaque>
QW_TARGET_AVX2 static void DrawRunX8(const TilePlace *p, int count, const RowState &r)
{
    const __m256i shade = _mm256_broadcastsi128_si256(r.shade), ones = _mm256_set1_epi32(-1);
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int i = 0; i < count; i++) {
        PlaceRows w = RowsOf(p, i, count);
        const uint32_t *s = w.src;
        uint32_t *d = w.dst;
        unsigned clip = w.clip;
        int step = w.step;
        if (clip == 0xFFu) {
            for (int v = 0; v < w.rows; v++, s += step, d += BackWidth)
                PutPlaceRowX8<Mirror, Plain, Mix, Opaque, false>(d, s, ones, shade, r);
        } else {
            __m256i lanes = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32((int)clip), bits), bits);
            for (int v = 0; v < w.rows; v++, s += step, d += BackWidth)
                PutPlaceRowX8<Mirror, Plain, Mix, Opaque, true>(d, s, lanes, shade, r);
        }
    }
}
#endif

typedef void (*RunDrawer)(const TilePlace *, int, const RowState &);
// [blend][mirror][shaded][opaque]
static const RunDrawer RunDrawers[2][2][2][2] = {
    {{{DrawRun<false, true, false, false>, DrawRun<false, true, false, true>},
      {DrawRun<false, false, false, false>, DrawRun<false, false, false, true>}},
     {{DrawRun<true, true, false, false>, DrawRun<true, true, false, true>},
      {DrawRun<true, false, false, false>, DrawRun<true, false, false, true>}}},
    {{{DrawRun<false, true, true, false>, DrawRun<false, true, true, true>},
      {DrawRun<false, false, true, false>, DrawRun<false, false, true, true>}},
     {{DrawRun<true, true, true, false>, DrawRun<true, true, true, true>},
      {DrawRun<true, false, true, false>, DrawRun<true, false, true, true>}}},
};

#if QW_AVX2
static const RunDrawer RunDrawersX8[2][2][2][2] = {
    {{{DrawRunX8<false, true, false, false>, DrawRunX8<false, true, false, true>},
      {DrawRunX8<false, false, false, false>, DrawRunX8<false, false, false, true>}},
     {{DrawRunX8<true, true, false, false>, DrawRunX8<true, true, false, true>},
      {DrawRunX8<true, false, false, false>, DrawRunX8<true, false, false, true>}}},
    {{{DrawRunX8<false, true, true, false>, DrawRunX8<false, true, true, true>},
      {DrawRunX8<false, false, true, false>, DrawRunX8<false, false, true, true>}},
     {{DrawRunX8<true, true, true, false>, DrawRunX8<true, true, true, true>},
      {DrawRunX8<true, false, true, false>, DrawRunX8<true, false, true, true>}}},
};
#endif

static const RunDrawer (*Drawers)[2][2][2] = nullptr;

int SetTileDrawWidth(int pixels)
{
    Drawers = RunDrawers;
#if QW_AVX2
    if (pixels >= 8 && __builtin_cpu_supports("avx2")) {
        Drawers = RunDrawersX8;
        return 8;
    }
#endif
    (void)pixels;
    return 4;
}

int DrawTiles(const TilePlace *places, int count)
{
    if (!Drawers)
        SetTileDrawWidth(8);
    const RunDrawer (*const drawers)[2][2][2] = Drawers;
    const RowState &r = Current;
    const int variant = TileMirrorX | TileShaded | TileOpaque;
    for (int i = 0; i < count;) {
        int f = places[i].flags & variant, j = i + 1;
        while (j < count && (places[j].flags & variant) == f)
            j++;
        bool shaded = (f & TileShaded) && !r.plain;
        drawers[r.blend][(f & TileMirrorX) != 0][shaded][(f & TileOpaque) != 0](places + i, j - i, r);
        i = j;
    }
    return 0;
}

int FillTiles(const TilePlace *places, int count, unsigned colour)
{
    colour |= 0xFF000000u;
    for (int i = 0; i < count; i++) {
        int x = places[i].x, y = places[i].y;
        int x0 = x < 0 ? 0 : x, x1 = x + 8 > BackWidth ? BackWidth : x + 8;
        int y0 = y < 0 ? 0 : y, y1 = y + 8 > BackHeight ? BackHeight : y + 8;
        if (x0 == x && x1 == x + 8) {
            for (int v = y0; v < y1; v++) {
                uint32_t *d = BackBuffer + v * BackWidth + x;
                d[0] = d[1] = d[2] = d[3] = d[4] = d[5] = d[6] = d[7] = colour;
            }
            continue;
        }
        for (int v = y0; v < y1; v++)
            for (int u = x0; u < x1; u++)
                BackBuffer[v * BackWidth + u] = colour;
    }
    return 0;
}

int InitGraph()
{
    Images.clear();
    Tiles.clear();
    return 0;
}

int ImageCoverage(int image)
{
    if (image < 1 || image > (int)Images.size())
        return -1;
    const KitImage &img = Images[image - 1];
    return img.empty ? 0 : img.opaque ? 2 : 1;
}

static char LoadError[200];

const char *ImageLoadError() { return LoadError; }

static int Refuse(const char *what)
{
    std::snprintf(LoadError, sizeof LoadError, "%s", what);
    return -1;
}

int LoadDividedImage(const char *file, int count, int columns, int rows,
                     int width, int height, int *slots)
{
    LoadError[0] = 0;
    if (count < 0 || columns <= 0 || rows <= 0 || width <= 0 || height <= 0 || columns > 4096 ||
        rows > 4096 || width > 256 || height > 256 || count > columns * rows || !slots)
        return Refuse("cannot be cut that way");
    std::vector<unsigned char> bytes;
    if (!KitReadFile(file, bytes, TileSheetFileLimit))
        return Refuse(FileReadError());
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return Refuse("not a PNG image that can be read");
    png.format = PNG_FORMAT_RGBA;
    // The cut takes the top-left of a picture at least its size. One that
    // declares far more than any sheet needs is refused from its header,
    // before anything is allocated.
    const png_uint_32 MaxSide = 2048;
    png_uint_32 needW = (png_uint_32)(columns * width), needH = (png_uint_32)(rows * height);
    if (png.width < needW || png.height < needH || png.width > MaxSide || png.height > MaxSide) {
        char what[200];
        std::snprintf(what, sizeof what, "%u x %u pixels, where %u x %u (at most %u x %u) are cut into %d images",
                      (unsigned)png.width, (unsigned)png.height, (unsigned)needW, (unsigned)needH,
                      (unsigned)MaxSide, (unsigned)MaxSide, count);
        png_image_free(&png);
        return Refuse(what);
    }
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return Refuse("a damaged PNG image");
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
    // Made in memory and written here: libpng's own file writer removes
    // the file it could not finish, whatever that file was.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, rgb.data(), 0, nullptr))
        return -1;
    std::vector<unsigned char> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rgb.data(), 0, nullptr))
        return -1;
    FILE *f = OpenFileUtf8(file, "wb");
    if (!f)
        return -1;
    bool ok = std::fwrite(encoded.data(), 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}
