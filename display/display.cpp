// SPDX-License-Identifier: MIT
// display.cpp -- the display memory and every operation that writes it.
// Addresses wrap by masks (layer mod 4, cells mod 32, sprite mod 128), so
// no caller can write outside the tables.
#include "display/display.h"

#include <cstring>

// Keeps the picture as plain tables of numbers and changes them on request; nothing here draws.
// The renderer reads the tables when it composes a frame, so of several writes between two frames
// only the last one shows. Rows, columns, text, frames and the logo go to layer 1 through
// FillCells and PutCell, and only a frame's ground goes to layer 3. ZeroDisplayMemory also empties
// TileSheet, whereas ResetDisplay leaves the images, sprites and gauges alone.
int Layers[4][32][32];
int Sprites[SpriteCount][3];
int ScrollPairs[2][2];
int DisplayFlags;
int HpGaugeLength;
int ExpGaugeLength;
int TileSheet[512];

// The display lives for the whole run: a new game resets it through
// ResetDisplay, not here. TileSheet holds the kit's images, not state.
constexpr StateRange CellWords{0, 65535, CheckCellWord};
constexpr StateRange SpriteFields[3] = {CellWords, StatePosition, StatePosition};

constinit const StateVar DisplayState[] = {
    StateRow("DisplayFlags", DisplayFlags, {0, 65535}, 0, LifeRun),
    StateRow("HpGaugeLength", HpGaugeLength, StatePosition, 0, LifeRun),
    StateRow("ExpGaugeLength", ExpGaugeLength, StatePosition, 0, LifeRun),
    StateRow("ScrollPairs", ScrollPairs, StatePosition, 0, LifeRun),
    StateRow("Sprites", Sprites, SpriteFields, 0, LifeRun),
    StateRow("Layers", Layers, CellWords, 0, LifeRun),
    {},
};

void ZeroDisplayMemory()
{
    std::memset(TileSheet, 0, sizeof TileSheet);
    std::memset(Layers, 0, sizeof Layers);
    std::memset(Sprites, 0, sizeof Sprites);
    std::memset(ScrollPairs, 0, sizeof ScrollPairs);
    DisplayFlags = 0;
    HpGaugeLength = 0;
    ExpGaugeLength = 0;
}

// Each cell wraps by itself: x 30 with width 4 fills columns 30, 31, 0 and 1 of the same row. A
// width or height of zero or less writes nothing.
void FillCells(int layer, int x, int y, int width, int height, int word)
{
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            Layers[layer & 3][(y + j) & 31][(x + i) & 31] = word;
}

void PutCell(int layer, int x, int y, int word)
{
    Layers[layer & 3][y & 31][x & 31] = word;
}

int ReadCell(int layer, int x, int y)
{
    return Layers[layer & 3][y & 31][x & 31];
}

// The width is cut to its low byte before the fill, so -1 becomes 255 and covers the whole row
// instead of nothing.
void FillRow(int x, int y, int width, int word)
{
    FillCells(1, x & 255, y & 255, width & 255, 1, word & 0xFFFF);
}

void FillColumn(int x, int y, int height, int word)
{
    FillCells(1, x & 255, y & 255, 1, height & 255, word & 0xFFFF);
}

void SetSprite(int n, int word, int x, int y)
{
    int *s = Sprites[n & 127];
    s[SpriteWord] = word;
    s[SpriteX] = x;
    s[SpriteY] = y;
}

// Tiles are 8 pixels wide and high, so at -8 the sprite ends just before the screen's first pixel.
void HideSprite(int n) { SetSprite(n, CellBlank, -8, -8); }

void HideAllSprites()
{
    for (int n = 0; n < SpriteCount; n++)
        HideSprite(n);
}

// Pair 0 moves layers 0 and 2, pair 1 layers 1 and 3. The renderer subtracts the scroll, so a
// larger x shifts the picture left.
void SetScroll(int pair, int x, int y)
{
    ScrollPairs[pair & 1][0] = x;
    ScrollPairs[pair & 1][1] = y;
}

void SetDisplayFlags(int flags) { DisplayFlags = flags; }

void SetGauges(int hpLength, int expLength)
{
    HpGaugeLength = hpLength;
    ExpGaugeLength = expLength;
}

void ClearLayers(int scrollX, int scrollY)
{
    SetScroll(0, scrollX, scrollY);
    SetScroll(1, 0, 0);
    for (int layer = 0; layer < 4; layer++)
        FillCells(layer, 0, 0, 32, 32, CellBlank);
}

// Only the low byte counts: 256 unblanks just as 0 does.
void BlankDisplay(int on) { SetDisplayFlags((on & 255) ? DisplayBlank : DisplayUnblanked); }

void ResetDisplay(int scrollX, int scrollY)
{
    SetDisplayFlags(DisplayBlank);
    BlankDisplay(0);
    ClearLayers(scrollX, scrollY);
}

void PutText(int x, int y, const char *text)
{
    for (const unsigned char *p = (const unsigned char *)text; *p; p++, x++) {
        int word = CellBlank;
        if (*p >= '0' && *p <= '9')
            word = CellDigit0 + (*p - '0');
        else if (*p >= 'A' && *p <= 'Z')
            word = CellLetterA + (*p - 'A');
        // Characters without a glyph, lower case included, still overwrite their cell with a blank
        // and take up a column.
        PutCell(1, x, y, word);
    }
}

// The position and size are those of the inside; the border lies one cell outside. DrawFrame(2, 3,
// 10, 4) has its ground in columns 2-11 and rows 3-6, its border in columns 1 and 12 and rows 2
// and 7. Layer 1 keeps its old cells inside the border.
void DrawFrame(int x, int y, int width, int height)
{
    x &= 255;
    y &= 255;
    width &= 255;
    height &= 255;
    FillRow(x, y - 1, width, CellFrameTop);
    FillColumn(x - 1, y, height, CellFrameLeft);
    PutCell(1, x - 1, y - 1, CellFrameTopLeft);
    PutCell(1, x + width, y - 1, CellFrameTopRight);
    FillRow(x, y + height, width, CellFrameBottom);
    FillColumn(x + width, y, height, CellFrameRight);
    PutCell(1, x - 1, y + height, CellFrameBottomLeft);
    PutCell(1, x + width, y + height, CellFrameBottomRight);
    FillCells(3, x, y, width, height, CellWindow);
}

void DrawLogo()
{
    for (int i = 0; i < 16; i++)
        PutCell(1, 10 + i % 8, 18 + i / 8, CellLogo + i + 4096);   // bit 12 draws nothing different
}
