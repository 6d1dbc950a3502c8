// SPDX-License-Identifier: MIT
// The renderer, pixel by pixel, over a small synthetic tile sheet.
#include "display/display.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const uint32_t Black = 0xFF000000, Red = 0xFFFF0000, Green = 0xFF00FF00, White = 0xFFFFFFFF,
               Grey = 0xFFC8C8C8;

// Tiles: 1 red, 2 green, 3 a gradient (x * 30, y * 30, 0), 4 one white
// pixel at (0, 0) on transparent blue, 5 white, 6 grey; all others blue.
void WriteSheet(const char *file)
{
    std::vector<unsigned char> rgb(128 * 232 * 3);
    for (int y = 0; y < 232; y++)
        for (int x = 0; x < 128; x++) {
            int n = (y / 8) * 16 + x / 8, u = x % 8, v = y % 8;
            unsigned char r = 0, g = 0, b = 255;
            if (n == 1) r = 255, b = 0;
            if (n == 2) g = 255, b = 0;
            if (n == 3) r = u * 30, g = v * 30, b = 0;
            if (n == 4 && u == 0 && v == 0) r = g = b = 255;
            if (n == 5) r = g = b = 255;
            if (n == 6) r = g = b = 200;
            unsigned char *p = &rgb[(y * 128 + x) * 3];
            p[0] = r, p[1] = g, p[2] = b;
        }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 128;
    png.height = 232;
    png.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&png, file, 0, rgb.data(), 0, nullptr));
}

class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One file per process: CTest runs the tests side by side.
        std::filesystem::create_directories("testwork/render");
        std::string sheet = "testwork/render/sheet-" + std::to_string(getpid()) + ".png";
        WriteSheet(sheet.c_str());
        SetTransparentColor(0, 0, 255);
        ASSERT_EQ(LoadDividedImage(sheet.c_str(), 464, 16, 29, 8, 8, Slots), 0);
        std::remove(sheet.c_str());
    }
    void SetUp() override
    {
        std::memcpy(TileSheet, Slots, sizeof Slots);
        for (int n = 464; n < 512; n++)
            TileSheet[n] = 0;
        for (int l = 0; l < 4; l++)
            FillCells(l, 0, 0, 32, 32, CellBlank);
        HideAllSprites();
        SetScroll(0, 0, 0);
        SetScroll(1, 0, 0);
        SetGauges(0, 0);
        SetDisplayFlags(DisplayAll);
    }
    static uint32_t At(int x, int y) { return BackBufferPixels()[y * BackWidth + x]; }
    static int Slots[512];
};
int Render::Slots[512];

TEST_F(Render, FlagsChooseWhatIsShown)
{
    PutCell(0, 0, 0, 1);          // playfield
    PutCell(1, 1, 0, 2);          // overlay
    SetSprite(0, 5, 16, 0);
    SetGauges(4, 0);
    const struct { int flags; uint32_t field, overlay, sprite, gauge; } cases[] = {
        {DisplayBlank, Black, Black, Black, Black},
        {ShowOverlay, Black, Green, Black, Red},
        {ShowSprites, Black, Black, White, Black},
        {DisplayAll, Red, Green, White, Red},
        {DisplayUnblanked, Red, Green, White, Red},
    };
    for (auto c : cases) {
        SetDisplayFlags(c.flags);
        RenderDisplay();
        EXPECT_EQ(At(3, 3), c.field) << c.flags;
        EXPECT_EQ(At(11, 3), c.overlay) << c.flags;
        EXPECT_EQ(At(19, 3), c.sprite) << c.flags;
        EXPECT_EQ(At(9, 130), c.gauge) << c.flags;
    }
}

TEST_F(Render, StackingOrder)
{
    // Each column of cells adds one more thing on top.
    for (int x = 0; x < 6; x++)
        PutCell(2, x, 0, 1);                      // red ground
    for (int x = 1; x < 6; x++)
        PutCell(0, x, 0, 2);                      // green playfield
    for (int x = 2; x < 6; x++)
        SetSprite(10 + x, 5, 8 * x, 0);           // white back sprites
    for (int x = 3; x < 6; x++)
        PutCell(3, x, 0, 6);                      // grey window, blended
    for (int x = 4; x < 6; x++)
        PutCell(1, x, 0, 1);                      // red overlay
    SetSprite(1, 2 | CellFront, 40, 0);           // green front sprite
    RenderDisplay();
    EXPECT_EQ(At(4, 4), Red);
    EXPECT_EQ(At(12, 4), Green);
    EXPECT_EQ(At(20, 4), White);
    unsigned mix = (200 * 128 + 255 * 127) / 255;
    EXPECT_EQ(At(28, 4), 0xFF000000u | mix << 16 | mix << 8 | mix);
    EXPECT_EQ(At(36, 4), Red);
    EXPECT_EQ(At(44, 4), Green);
}

TEST_F(Render, WhatTheOverlayHidesIsLeftOutExactly)
{
    // Overlay at another offset: its opaque red tiles at screen x 5-20,
    // y 5-12, a transparent tile beside them at x 21-28.
    SetScroll(1, 3, 3);
    PutCell(1, 1, 1, 1);
    PutCell(1, 2, 1, 1);
    PutCell(1, 3, 1, 4);
    PutCell(0, 1, 1, 2);            // green, wholly under the red: hidden
    PutCell(0, 2, 1, 2);            // green, partly under the transparent tile
    SetSprite(0, 5, 9, 5);          // a back sprite wholly under the red
    SetSprite(1, 5 | CellFront, 5, 5);  // a front sprite is drawn over all
    RenderDisplay();
    EXPECT_EQ(At(8, 8), White);
    EXPECT_EQ(At(13, 8), Red);
    EXPECT_EQ(At(20, 12), Red);
    EXPECT_EQ(At(21, 9), Green);    // the transparent overlay shows what is beneath
    EXPECT_EQ(At(21, 5), White);    // the one drawn pixel of tile 4
    EXPECT_EQ(At(23, 13), Green);   // below the overlay row
}

TEST_F(Render, LowerSpriteNumbersLieInFront)
{
    SetSprite(0, 1, 50, 50);
    SetSprite(1, 2, 50, 50);
    SetSprite(127, 5, 50, 50);
    RenderDisplay();
    EXPECT_EQ(At(53, 53), Red);
    SetSprite(0, CellBlank, 50, 50);    // the blank tile draws nothing
    RenderDisplay();
    EXPECT_EQ(At(53, 53), Green);
}

TEST_F(Render, HorizontalScrollWraps)
{
    PutCell(0, 0, 0, 1);
    PutCell(0, 28, 0, 2);
    PutCell(0, 31, 0, 5);
    SetScroll(0, 4, 0);
    RenderDisplay();
    EXPECT_EQ(At(0, 0), Red);         // column 0 from x = -4
    EXPECT_EQ(At(3, 0), Red);
    EXPECT_EQ(At(4, 0), Black);
    EXPECT_EQ(At(220, 0), Green);     // column 28 at x = 220
    EXPECT_EQ(At(223, 0), Green);
    SetScroll(0, -8, 0);              // column 31 wraps to the left edge
    RenderDisplay();
    EXPECT_EQ(At(0, 0), White);
    EXPECT_EQ(At(8, 0), Red);
}

TEST_F(Render, VerticalScrollDrawsTheLayerAgainBelow)
{
    PutCell(0, 0, 25, 1);
    PutCell(0, 0, 0, 2);
    PutCell(0, 0, 10, 5);
    SetScroll(0, 0, 200);
    RenderDisplay();
    EXPECT_EQ(At(0, 0), Red);         // row 25 at the top
    EXPECT_EQ(At(0, 56), Green);      // row 0 again, 256 lower
    EXPECT_EQ(At(0, 136), White);     // row 10
    SetScroll(0, 0, -8);              // nothing above row 0
    PutCell(0, 0, 31, 1);
    RenderDisplay();
    EXPECT_EQ(At(0, 0), Black);
    EXPECT_EQ(At(0, 8), Green);
}

TEST_F(Render, AnyScrollPlacesCellsAsTheTwoPassLoopDoes)
{
    // A checkerboard of red and green on layer 0, compared pixel by pixel
    // with the placement loop written out plainly, for scrolls far outside
    // what the game uses too.
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 32; c++)
            PutCell(0, c, r, (r * 7 + c * 3) % 5 < 2 ? 1 : 2);
    SetDisplayFlags(ShowPlayfield);
    const int scrolls[][2] = {{0, 0}, {13, 21}, {-248, 5}, {-250, 0}, {-700, 3}, {300, -20},
                              {600, 200}, {5, 250}, {-8, -9}, {31, 113}};
    for (auto sc : scrolls) {
        SetScroll(0, sc[0], sc[1]);
        RenderDisplay();
        std::vector<uint32_t> want(BackWidth * BackHeight, Black);
        int x = -sc[0], y = -sc[1];
        for (int pass = 0; pass < 2; pass++)
            for (int r = 0; r < 32; r++) {
                for (int c = 0; c < 32; c++) {
                    if (x > -8 && x < 224 && y > -8 && y < 144)
                        for (int v = 0; v < 8; v++)
                            for (int u = 0; u < 8; u++)
                                if (x + u >= 0 && x + u < 224 && y + v >= 0 && y + v < 144)
                                    want[(y + v) * BackWidth + x + u] = Layers[0][r][c] == 1 ? Red : Green;
                    x += 8;
                    if (x > 248)
                        x -= 256;
                }
                y += 8;
            }
        int wrong = 0;
        for (int i = 0; i < BackWidth * BackHeight; i++)
            wrong += BackBufferPixels()[i] != want[i];
        EXPECT_EQ(wrong, 0) << sc[0] << ", " << sc[1];
    }
}

TEST_F(Render, MirrorsAndTint)
{
    const struct { int bits; int sx, sy; } cases[] = {
        {0, 0, 0}, {CellMirrorX, 7, 0}, {CellMirrorY, 0, 7}, {CellMirrorX | CellMirrorY, 7, 7},
    };
    for (auto c : cases) {
        PutCell(0, 0, 0, 3 | c.bits);
        RenderDisplay();
        // screen pixel (1, 2) shows source pixel (sx ^ 1, sy ^ 2) of the gradient
        int u = c.sx ? 6 : 1, v = c.sy ? 5 : 2;
        EXPECT_EQ(At(1, 2), 0xFF000000u | (unsigned)(u * 30) << 16 | (unsigned)(v * 30) << 8) << c.bits;
    }
    PutCell(0, 0, 0, 5 | CellTint);
    RenderDisplay();
    EXPECT_EQ(At(4, 4), 0xFFFF7F7Fu);
    PutCell(0, 0, 0, 4 | CellMirrorX);   // transparent pixels keep what lies beneath
    PutCell(2, 0, 0, 2);
    RenderDisplay();
    EXPECT_EQ(At(7, 0), White);
    EXPECT_EQ(At(0, 0), Green);
}

TEST_F(Render, GaugeBars)
{
    SetGauges(64, 3);
    RenderDisplay();
    EXPECT_EQ(At(8, 129), Red);
    EXPECT_EQ(At(71, 131), Red);
    EXPECT_EQ(At(72, 130), Black);
    EXPECT_EQ(At(8, 128), Black);
    EXPECT_EQ(At(8, 132), Black);
    EXPECT_EQ(At(10, 133), 0xFF7F7FFFu);
    EXPECT_EQ(At(10, 134), 0xFF7F7FFFu);
    EXPECT_EQ(At(11, 134), Black);
    SetScroll(1, 0, 112);
    RenderDisplay();
    EXPECT_EQ(At(8, 17), Red);
    EXPECT_EQ(At(8, 19), Red);
    EXPECT_EQ(At(8, 21), 0xFF7F7FFFu);
    EXPECT_EQ(At(8, 129), Black);
    SetScroll(1, 0, 0);
    SetGauges(0, -5);                     // empty and negative lengths draw nothing
    RenderDisplay();
    EXPECT_EQ(At(8, 130), Black);
    EXPECT_EQ(At(7, 133), Black);
    EXPECT_EQ(At(3, 133), Black);
}

// The two bars fill the gauge box's inside, row 16 of layer 1 (pixels
// 128-135): health three rows from 129, experience two from 133, one
// pixel of the box between and around them. Both renderers, every row.
TEST_F(Render, GaugeBarsRowByRowInBothRenderers)
{
    const uint32_t Blue = 0xFF7F7FFFu;
    const uint32_t column[] = { Black, Red, Red, Red, Black, Blue, Blue, Black, Black };   // y 128-136
    SetGauges(20, 9);
    for (int perCell = 0; perCell < 2; perCell++)
        for (int s1y : { 0, 112 }) {
            SetScroll(1, 0, s1y);
            if (perCell)
                RenderDisplayPerCell();
            else
                RenderDisplay();
            for (int i = 0; i < 9; i++) {
                int y = 128 + i - s1y;
                bool hp = column[i] == Red;
                int end = hp ? 28 : 17;   // one past the bar: 8 + its length
                EXPECT_EQ(At(7, y), Black) << perCell << " " << y;
                EXPECT_EQ(At(8, y), column[i]) << perCell << " " << y;
                EXPECT_EQ(At(end - 1, y), column[i]) << perCell << " " << y;
                EXPECT_EQ(At(end, y), Black) << perCell << " " << y;
            }
        }
}

TEST_F(Render, TilesWithoutAnImageDrawNothing)
{
    PutCell(2, 0, 0, 2);
    PutCell(0, 0, 0, 470 | CellTint | CellMirrorX);
    SetSprite(0, 464, 0, 0);
    RenderDisplay();
    EXPECT_EQ(At(3, 3), Green);
}

} // namespace

namespace {

// The direct path against the per-cell one, over the real tile sheet and
// many random display states: every bit of the cell words, scrolls far
// outside the game's range, sprites off every edge, all display flags.
TEST(RenderDirect, SamePictureAsOneDrawPerCell)
{
    int slots[512] = {};
    SetTransparentColor(0, 0, 255);
    ASSERT_EQ(LoadDividedImage("qddat/qd_col.png", 464, 16, 29, 8, 8, slots), 0);
    std::memcpy(TileSheet, slots, sizeof slots);
    unsigned seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)n);
    };
    auto between = [&](int a, int b) { return a + rnd(b - a + 1); };
    const int scrolls[] = {0, 1, 7, 8, 13, 112, 113, 200, 255, 256, 257, 300, 511, 700, -1, -7, -8, -9, -100,
                           -248, -250, -256, -300, -700};
    std::vector<uint32_t> want(BackWidth * BackHeight);
    int pictures = 0, differing = 0;
    for (int state = 0; state < 1500; state++) {
        // Both widths of the tile rows, where the processor has the wider one.
        int width = SetTileDrawWidth(state % 2 ? 4 : 8);
        // Each layer: any word at all, mostly blank with a few tiles, or
        // one floor tile with variations, as the game's screens are.
        for (int l = 0; l < 4; l++) {
            int style = rnd(3), floor = rnd(464);
            for (int r = 0; r < 32; r++)
                for (int c = 0; c < 32; c++) {
                    int w = rnd(65536);
                    if (style == 1 && rnd(6))
                        w = rnd(4) ? CellBlank : (w & ~CellTileMask) | CellBlank;
                    if (style == 2 && rnd(5))
                        w = rnd(3) ? floor : (w & ~CellTileMask) | floor;
                    if (l == 3 && rnd(4) == 0)
                        w = CellWindow;
                    Layers[l][r][c] = w;
                }
        }
        for (int n = 0; n < SpriteCount; n++) {
            if (rnd(3) == 0)
                SetSprite(n, CellBlank, -8, -8);
            else
                SetSprite(n, rnd(65536), rnd(8) ? between(-12, 228) : between(-3000, 3000),
                          rnd(8) ? between(-12, 148) : between(-3000, 3000));
        }
        for (int p = 0; p < 2; p++) {
            int sx = rnd(2) ? scrolls[rnd(sizeof scrolls / sizeof *scrolls)] : between(-800, 800);
            int sy = rnd(2) ? scrolls[rnd(sizeof scrolls / sizeof *scrolls)] : between(-800, 800);
            SetScroll(p, sx, sy);
        }
        SetDisplayFlags(rnd(4) ? DisplayAll : rnd(2) ? DisplayUnblanked : rnd(8));
        SetGauges(between(-10, 130), between(-10, 130));

        RenderDisplayPerCell();
        std::memcpy(want.data(), BackBufferPixels(), want.size() * 4);
        RenderDisplay();
        int wrong = 0;
        for (int i = 0; i < BackWidth * BackHeight; i++)
            wrong += BackBufferPixels()[i] != want[i];
        if (wrong) {
            if (differing++ < 5)
                ADD_FAILURE() << "state " << state << ", width " << width << ": " << wrong << " pixels differ; scrolls (" << ScrollPairs[0][0]
                              << ", " << ScrollPairs[0][1] << ") (" << ScrollPairs[1][0] << ", "
                              << ScrollPairs[1][1] << "), flags " << DisplayFlags;
        }
        pictures++;
    }
    EXPECT_EQ(differing, 0) << "of " << pictures;
    SetTileDrawWidth(8);
}

} // namespace
