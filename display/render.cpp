// render.cpp -- composes the display memory into the back buffer, from
// scratch every frame: black, layer 2, layer 0, back sprites, layer 3
// (half-transparent), layer 1, the gauge bars, front sprites.
#include "display/display.h"

#include "platform/platform.h"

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

void RenderDisplay()
{
    PassedOver = false;
    int f = DisplayFlags;
    int s1y = ScrollPairs[1][1];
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
        DrawSolidRect(8, 129 - s1y, 8 + HpGaugeLength, 132 - s1y, PackColor(255, 0, 0), 1);
        DrawSolidRect(8, 133 - s1y, 8 + ExpGaugeLength, 135 - s1y, PackColor(127, 127, 255), 1);
    }
    if (f & ShowSprites)
        DrawSprites(true);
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
