// SPDX-License-Identifier: MIT
// render.cpp -- composes the display memory into the back buffer, from
// scratch every frame: black, layer 2, layer 0, back sprites, layer 3
// (half-transparent), layer 1, the gauge bars, front sprites.
#include "display/display.h"

#include "platform/platform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// What each tile slot's image covers (-1 none, 0 nothing, 1 some, 2 all),
// looked up again only when the sheet's handles change: a frame asks it
// thousands of times.
static int Coverage[512];
static int CoverageOf[512] = {-1};

static void RefreshCoverage()
{
    if (std::memcmp(CoverageOf, TileSheet, sizeof CoverageOf) == 0)
        return;
    std::memcpy(CoverageOf, TileSheet, sizeof CoverageOf);
    for (int n = 0; n < 512; n++)
        Coverage[n] = TileSheet[n] > 0 ? ImageCoverage(TileSheet[n]) : -1;
}

static int Tinted = -1;   // the brightness last set: -1 unknown, 0 plain, 1 tinted

void DrawCell(int x, int y, int word)
{
    int n = word & CellTileMask;
    if (Coverage[n] <= 0)
        return;   // no image, or nothing of it is drawn
    int tint = (word & CellTint) ? 1 : 0;
    if (tint != Tinted) {
        if (tint)
            SetDrawBrightness(255, 127, 127);
        else
            SetDrawBrightness(255, 255, 255);
        Tinted = tint;
    }
    int image = TileSheet[n];
    int x1 = x, x2 = x + 8, y1 = y, y2 = y + 8;
    if (word & CellMirrorX) {
        x1 = x + 8;
        x2 = x;
    }
    if (word & CellMirrorY) {
        y1 = y + 8;
        y2 = y;
    }
    DrawImageStretched(x1, y1, x2, y2, image, 1);
}

// Layers 2 and 3 lie right beneath 0 and 1, which share their scroll
// pair: a cell of theirs under an opaque tile of the layer above is never
// seen, and the busiest screens are mostly that.
static bool Covered(int layer, int row, int column)
{
    if (layer < 2)
        return false;
    return Coverage[Layers[layer - 2][row][column] & CellTileMask] == 2;
}

// Where x stands after a row of 32 cells: the row's own loop, skipped for
// rows off the screen. From -256 to 248 that is x again, or one turn on.
static int AdvanceRow(int x)
{
    if (x > -8 && x <= 248)
        return x;
    if (x > -256 && x <= -8)
        return x + 256;
    for (int column = 0; column < 32; column++) {
        x += 8;
        if (x > 248)
            x -= 256;
    }
    return x;
}

void DrawLayer(int layer)
{
    const int *pair = ScrollPairs[layer & 1];
    int x = -pair[0], y = -pair[1];
    for (int pass = 0; pass < 2; pass++) {
        for (int row = 0; row < 32; row++, y += 8) {
            if (y <= -8 || y >= BackHeight) {
                x = AdvanceRow(x);
                continue;
            }
            const int *cells = Layers[layer & 3][row];
            for (int column = 0; column < 32; column++) {
                if (x > -8 && x < BackWidth && !Covered(layer & 3, row, column))
                    DrawCell(x, y, cells[column]);
                x += 8;
                if (x > 248)
                    x -= 256;
            }
        }
    }
}

static void DrawSprites(bool front)
{
    for (int n = SpriteCount - 1; n >= 0; n--) {
        const int *s = Sprites[n];
        if (((s[SpriteWord] & CellFront) != 0) == front)
            DrawCell(s[SpriteX], s[SpriteY], s[SpriteWord]);
    }
}

static bool PassedOver;   // the last frame was not composed

// --- flashes made slow ------------------------------------------------------
// Every full-screen flash of the game is a run of blank frames: the
// blinks of FlashScreen, level 8's blackout and its flicker. For a player
// who asked for reduce_flashing, a blank frame shows the picture of the
// flags before it instead, under a dim that rises while blank frames come
// and falls once they have stopped. The dim turns at most three times a
// second. Only the picture differs: nothing here is game state.

const int DimMost = 192;         // of 255: the picture at a quarter of its light
const int DimStep = 16;          // per frame: a full rise in twelve frames
const int DimTurnFrames = 25;    // frames between two turns: three a second at 75
const int BlankLinger = 4;       // a flash's shown frames between its blank ones

static int DimLevel;             // 0 to DimMost
static bool DimRising;
static int FramesSinceTurn = DimTurnFrames;
static int FramesSinceBlank = BlankLinger;
static int FlagsBeforeBlank = DisplayBlank;   // of the last frame that was not blank

static bool Blank(int flags) { return (flags & DisplayAll) == 0; }

void AdvanceFlashDim()
{
    if (!Platform.reduceFlashing) {
        DimLevel = 0;
        return;
    }
    if (Blank(DisplayFlags))
        FramesSinceBlank = 0;
    else {
        FramesSinceBlank = FramesSinceBlank < BlankLinger ? FramesSinceBlank + 1 : BlankLinger;
        FlagsBeforeBlank = DisplayFlags;
    }
    bool wanted = FramesSinceBlank < BlankLinger;
    if (wanted != DimRising && FramesSinceTurn >= DimTurnFrames) {
        DimRising = wanted;
        FramesSinceTurn = 0;
    }
    if (FramesSinceTurn < DimTurnFrames)
        FramesSinceTurn++;
    DimLevel = DimRising ? std::min(DimLevel + DimStep, DimMost) : std::max(DimLevel - DimStep, 0);
}

int FlashDim() { return DimLevel; }

// The flags the picture is composed with.
static int FlagsShown()
{
    return Platform.reduceFlashing && Blank(DisplayFlags) ? FlagsBeforeBlank : DisplayFlags;
}

static void DimPicture()
{
    if (DimLevel == 0)
        return;
    SetBlendMode(1, DimLevel);
    DrawSolidRect(0, 0, BackWidth, BackHeight, PackColor(0, 0, 0), 1);
    SetBlendMode(0, 255);
}

// The health and experience bars inside the status bar's gauge box, over
// layer 1 and moving with its scroll.
static void DrawGaugeBars()
{
    int s1y = ScrollPairs[1][1];
    DrawSolidRect(8, 129 - s1y, 8 + HpGaugeLength, 132 - s1y, PackColor(255, 0, 0), 1);
    DrawSolidRect(8, 133 - s1y, 8 + ExpGaugeLength, 135 - s1y, PackColor(127, 127, 255), 1);
}

// The same picture one kit draw per cell, as DrawLayer and DrawCell give
// it: the reference that the direct path below is held to.
void RenderDisplayPerCell()
{
    PassedOver = false;
    int f = FlagsShown();
    RefreshCoverage();
    Tinted = -1;
    DrawSolidRect(0, 0, BackWidth, BackHeight, PackColor(0, 0, 0), 1);
    if (f & ShowPlayfield) {
        DrawLayer(2);
        DrawLayer(0);
    }
    if (f & ShowSprites)
        DrawSprites(false);
    if (f & ShowOverlay) {
        SetBlendMode(1, 128);
        DrawLayer(3);
        SetBlendMode(0, 255);
        DrawLayer(1);
        DrawGaugeBars();
    }
    if (f & ShowSprites)
        DrawSprites(true);
    DimPicture();
}

// --- the direct path ----------------------------------------------------------
//
// Each pair of layers that share a scroll pair (2 under 0, 3 under 1)
// puts its cells on the same screen positions, and no two cells of one
// layer overlap. So a position is settled once for both layers: an opaque
// upper cell alone, or the lower cell (in the playfield drawn on black
// where it has gaps), a black box only where no lower tile is drawn. The places are gathered by stage (black, lower, upper) and,
// within a stage, by mirror, tint and opacity, so that each run of them is
// drawn in one kit call with its variant chosen once.

static TilePlace Fills[640];       // 29 x 19 cells at most, and one spare
static int FillCount;
static TilePlace Runs[2][8][640];   // [lower, upper][variant]: 29 x 19 at most
static int RunCount[2][8];
static TilePlace SpritePlaces[SpriteCount];
// A place as TilePlace holds it in its eight bytes (x, y, tile, flags from
// the lowest up), made by or-ing table entries: per tile number its tile
// and opacity (plain, or on black), per cell word bits 9-15 the mirrors
// and the tint. Flags bits 8-10 (which DrawTiles ignores) carry the run
// the place joins. Cover says whether a tile draws anything (1) or covers
// its cell (2).
static uint64_t PlaceOfTile[2][512];   // [on black]
static uint64_t PlaceOfBits[128];
static unsigned char Cover[512];
static bool Direct;                 // every image of the sheet is a packed tile
static_assert(sizeof(TilePlace) == 8, "a place is one 64-bit word");
static_assert(TileMirrorX == 1 && TileMirrorY == 2 && TileShaded == 4 && TileOpaque == 8, "runs by these");

static void RefreshPlaces()
{
    static int IndexOf[512] = {-1};
    if (std::memcmp(IndexOf, TileSheet, sizeof IndexOf) == 0)
        return;
    std::memcpy(IndexOf, TileSheet, sizeof IndexOf);
    Direct = true;
    for (int n = 0; n < 512; n++) {
        Cover[n] = (unsigned char)(Coverage[n] > 0 ? Coverage[n] : 0);
        for (int onBlack = 0; onBlack < 2; onBlack++) {
            int t = Coverage[n] > 0 ? TileIndexOf(TileSheet[n], onBlack) : 0;
            if (t < 0 || t > 65535)
                Direct = false;
            bool opaque = onBlack || Coverage[n] == 2;
            PlaceOfTile[onBlack][n] = (uint64_t)(t < 0 ? 0 : t) << 32 | (uint64_t)(opaque ? TileOpaque | 4 << 8 : 0) << 48;
        }
    }
    for (int b = 0; b < 128; b++) {
        int word = b << 9;
        unsigned flags = (word & CellMirrorX ? TileMirrorX | 1 << 8 : 0) | (word & CellMirrorY ? TileMirrorY : 0) |
                         (word & CellTint ? TileShaded | 2 << 8 : 0);
        PlaceOfBits[b] = (uint64_t)flags << 48;
    }
}

static inline uint64_t PlaceBits(int x, int y, int word, int onBlack = 0)
{
    return PlaceOfTile[onBlack][word & CellTileMask] | PlaceOfBits[word >> 9 & 127] | (uint64_t)(uint16_t)y << 16 |
           (uint16_t)x;
}

static inline TilePlace PlaceOf(int x, int y, int word)
{
    TilePlace p;
    uint64_t bits = PlaceBits(x, y, word);
    std::memcpy(&p, &bits, sizeof p);
    return p;
}

// The places of one row of cells for a stage, and which of them join each
// run: bit k of Joins[v] for place k. The runs are filled from these after
// the row, each with its count in a register: a count kept in memory and
// read back for every place's address would hold up every later place.
struct RowPlaces {
    uint64_t place[32];
    uint32_t joins[8];
};

static inline void Offer(RowPlaces &r, int k, uint64_t bits, unsigned keep)
{
    r.place[k] = bits;
    r.joins[bits >> 56 & 7] |= keep << k;
}

static void JoinRuns(RowPlaces &r, int stage)
{
    for (int v = 0; v < 8; v++) {
        uint32_t m = r.joins[v];
        if (!m)
            continue;
        r.joins[v] = 0;
        TilePlace *out = Runs[stage][v] + RunCount[stage][v];
        int n = 0;
        for (; m; m &= m - 1, n++)
            std::memcpy(&out[n], &r.place[std::countr_zero(m)], sizeof(TilePlace));
        RunCount[stage][v] += n;
    }
}

static void DrawStage(int stage)
{
    for (int v = 0; v < 8; v++) {
        DrawTiles(Runs[stage][v], RunCount[stage][v]);
        RunCount[stage][v] = 0;
    }
}

// Gathers the places of the pair `lower` (2 or 3) under `lower` - 2.
// The playfield's pair also notes where black must go: beneath cells that
// no opaque tile fills, and wherever no cell lands at all.
static void GatherPair(int lower, bool playfield)
{
    const int upper = lower - 2;
    const int *pair = ScrollPairs[upper];
    int x = -pair[0], y = -pair[1];
    static RowPlaces Below, Above;
    for (int pass = 0; pass < 2; pass++) {
        for (int row = 0; row < 32; row++, y += 8) {
            if (y <= -8 || y >= BackHeight) {
                x = AdvanceRow(x);
                continue;
            }
            const int *under = Layers[lower][row], *over = Layers[upper][row];
            int phase = x & 7, k = 0;
            unsigned slots = 0;   // bit (x + 8) / 8 for each position filled
            for (int column = 0; column < 32; column++) {
                if (x > -8 && x < BackWidth) {
                    int wo = over[column], wu = under[column];
                    unsigned co = Cover[wo & CellTileMask], cu = Cover[wu & CellTileMask];
                    unsigned seen = co != 2;   // what lies beneath the upper cell shows
                    Offer(Above, k, PlaceBits(x, y, wo), co != 0);
                    if (playfield) {
                        // Beneath layer 2 lies black: a tile with gaps is drawn on it.
                        Offer(Below, k, PlaceBits(x, y, wu, cu == 1), seen & (cu != 0));
                        uint64_t at = (uint64_t)(uint16_t)y << 16 | (uint16_t)x;
                        std::memcpy(&Fills[FillCount], &at, sizeof at);
                        FillCount += seen & (cu == 0);
                    } else {
                        Offer(Below, k, PlaceBits(x, y, wu), seen & (cu != 0));
                    }
                    slots |= 1u << ((x + 8) >> 3);
                    k++;
                }
                x += 8;
                if (x > 248)
                    x -= 256;
            }
            JoinRuns(Below, 0);
            JoinRuns(Above, 1);
            // Scrolls far outside the game's range leave gaps in a row.
            unsigned needed = phase == 0 ? 0x1FFFFFFEu : 0x1FFFFFFFu;
            if (playfield && slots != needed)
                for (int j = 0; j < 29; j++)
                    if ((needed & ~slots) >> j & 1)
                        Fills[FillCount++] = PlaceOf(8 * j - 8 + phase, y, 0);
        }
    }
}

static void DrawSpritesDirect(bool front)
{
    int count = 0;
    for (int n = SpriteCount - 1; n >= 0; n--) {
        const int *s = Sprites[n];
        int word = s[SpriteWord], x = s[SpriteX], y = s[SpriteY];
        if (((word & CellFront) != 0) != front)
            continue;
        if (Cover[word & CellTileMask] && x > -8 && x < BackWidth && y > -8 && y < BackHeight)
            SpritePlaces[count++] = PlaceOf(x, y, word);
    }
    DrawTiles(SpritePlaces, count);
}

void RenderDisplay()
{
    RefreshCoverage();
    RefreshPlaces();
    if (!Direct) {
        RenderDisplayPerCell();
        return;
    }
    PassedOver = false;
    int f = FlagsShown();
    unsigned black = PackColor(0, 0, 0);
    SetDrawBrightness(255, 127, 127);   // for the tinted places only
    SetBlendMode(0, 255);
    if (f & ShowPlayfield) {
        // Rows that no cell reaches: above the first row, below the second pass.
        int top = -ScrollPairs[0][1];
        if (top > 0)
            DrawSolidRect(0, 0, BackWidth, top, black, 1);
        if (top + 512 < BackHeight)
            DrawSolidRect(0, top + 512 < 0 ? 0 : top + 512, BackWidth, BackHeight, black, 1);
        FillCount = 0;
        GatherPair(2, true);
        FillTiles(Fills, FillCount, black);
        DrawStage(0);
        DrawStage(1);
    } else {
        DrawSolidRect(0, 0, BackWidth, BackHeight, black, 1);
    }
    if (f & ShowSprites)
        DrawSpritesDirect(false);
    if (f & ShowOverlay) {
        GatherPair(3, false);
        SetBlendMode(1, 128);
        DrawStage(0);
        SetBlendMode(0, 255);
        DrawStage(1);
        DrawGaugeBars();
    }
    if (f & ShowSprites)
        DrawSpritesDirect(true);
    SetDrawBrightness(255, 255, 255);
    Tinted = 0;
    DimPicture();
}

// --- pictures nobody sees ---------------------------------------------------

bool KeepLastPicture;

// The display memory of the last frame that was passed over.
struct DisplayMemory {
    int layers[4][32][32];
    int sprites[SpriteCount][3];
    int scroll[2][2];
    int flags, hpGauge, expGauge;
};
static DisplayMemory Kept, Current;

static void SaveDisplay(DisplayMemory &m)
{
    std::memcpy(m.layers, Layers, sizeof Layers);
    std::memcpy(m.sprites, Sprites, sizeof Sprites);
    std::memcpy(m.scroll, ScrollPairs, sizeof ScrollPairs);
    m.flags = DisplayFlags;
    m.hpGauge = HpGaugeLength;
    m.expGauge = ExpGaugeLength;
}

static void RestoreDisplay(const DisplayMemory &m)
{
    std::memcpy(Layers, m.layers, sizeof Layers);
    std::memcpy(Sprites, m.sprites, sizeof Sprites);
    std::memcpy(ScrollPairs, m.scroll, sizeof ScrollPairs);
    DisplayFlags = m.flags;
    HpGaugeLength = m.hpGauge;
    ExpGaugeLength = m.expGauge;
}

void PassOverFrame()
{
    PassedOver = true;
    if (KeepLastPicture)
        SaveDisplay(Kept);
}

void ComposeLastPicture()
{
    if (!PassedOver)
        return;   // the back buffer holds it already (or no frame has run)
    if (!KeepLastPicture) {
        RenderDisplay();   // nothing kept: the best there is
        return;
    }
    SaveDisplay(Current);
    RestoreDisplay(Kept);
    RenderDisplay();
    RestoreDisplay(Current);
}
