// SPDX-License-Identifier: MIT
// Display memory operations: wrapping, masking, text, frames, flashes.
#include "display/display.h"
#include "driver/frame.h"
#include "platform/platform.h"

#include "testutil.h"

#include <gtest/gtest.h>


TEST(Display, AddressesWrapByMasks)
{
    // Both layers start at zero, so a later zero shows that a write stopped where it should.
    FillCells(0, 0, 0, 32, 32, 0);
    FillCells(1, 0, 0, 32, 32, 0);
    // The layer is masked with 3 and the column and row with 31: 5 gives 1, 33 gives 1, and -1
    // gives 31. ReadCell wraps its row the same way, 63 to 31.
    PutCell(5, 33, -1, 77);               // layer 1, column 1, row 31
    EXPECT_EQ(Layers[1][31][1], 77);
    EXPECT_EQ(ReadCell(1, 1, 63), 77);
    FillCells(0, 30, 0, 4, 1, 9);         // columns 30, 31, 0, 1
    EXPECT_EQ(Layers[0][0][30], 9);
    EXPECT_EQ(Layers[0][0][31], 9);
    EXPECT_EQ(Layers[0][0][0], 9);
    EXPECT_EQ(Layers[0][0][1], 9);
    EXPECT_EQ(Layers[0][0][2], 0);
    FillCells(0, 5, 5, 0, 3, 1);          // nothing for an empty width
    FillCells(0, 5, 5, 3, -1, 1);
    EXPECT_EQ(Layers[0][5][5], 0);
    // 259 keeps its low byte, 3, and 65591 its low sixteen bits, 55. FillRow takes no layer and
    // writes to layer 1.
    FillRow(256 + 3, 2, 2, 0x10000 + 55); // 8-bit x, 16-bit word
    EXPECT_EQ(Layers[1][2][3], 55);
    EXPECT_EQ(Layers[1][2][4], 55);

    // Sprite 130 lands in entry 2, 128 lower.
    SetSprite(130, 1, 2, 3);
    EXPECT_EQ(Sprites[2][SpriteWord], 1);
    EXPECT_EQ(Sprites[2][SpriteX], 2);
    EXPECT_EQ(Sprites[2][SpriteY], 3);
    HideSprite(2);
    EXPECT_EQ(Sprites[2][SpriteWord], CellBlank);
    EXPECT_EQ(Sprites[2][SpriteX], -8);
    // Only the low bit picks the scroll pair, so 3 means pair 1.
    SetScroll(3, 7, 8);
    EXPECT_EQ(ScrollPairs[1][0], 7);
    EXPECT_EQ(ScrollPairs[1][1], 8);
}

TEST(Display, TextUsesTheFontAndWrapsInItsRow)
{
    FillCells(1, 0, 5, 32, 2, 0);
    // Capitals follow on from A at 434, so Z is 434 + 25 = 459. Lower case, space and punctuation
    // here all give 144.
    PutText(30, 5, "ABC");
    EXPECT_EQ(Layers[1][5][30], 434);
    EXPECT_EQ(Layers[1][5][31], 435);
    EXPECT_EQ(Layers[1][5][0], 436);
    EXPECT_EQ(Layers[1][6][0], 0);        // the row never changes
    PutText(0, 7, "Z9a !");
    EXPECT_EQ(Layers[1][7][0], 459);
    EXPECT_EQ(Layers[1][7][1], 433);
    EXPECT_EQ(Layers[1][7][2], 144);
    EXPECT_EQ(Layers[1][7][3], 144);
    EXPECT_EQ(Layers[1][7][4], 144);
}

TEST(Display, FrameAtTheOriginWrapsToTheLastRowAndColumn)
{
    FillCells(1, 0, 0, 32, 32, 0);
    FillCells(3, 0, 0, 32, 32, 0);
    // The position and the 3 by 1 size are those of the inside. The border lies one cell outside
    // it, so column -1 and row -1 wrap to 31, while the right edge is column 3 and the bottom row
    // 1.
    DrawFrame(0, 0, 3, 1);
    EXPECT_EQ(Layers[1][31][31], 66);     // top-left corner
    EXPECT_EQ(Layers[1][31][0], 67);      // top edge
    EXPECT_EQ(Layers[1][31][3], 68);
    EXPECT_EQ(Layers[1][0][31], 69);      // left edge in column 31
    EXPECT_EQ(Layers[1][0][3], 70);
    EXPECT_EQ(Layers[1][1][31], 71);
    EXPECT_EQ(Layers[1][1][1], 72);
    EXPECT_EQ(Layers[1][1][3], 73);
    EXPECT_EQ(Layers[3][0][2], 6303);     // the inside, on layer 3
    EXPECT_EQ(Layers[1][0][1], 0);        // layer 1's inside untouched
}

TEST(Display, ResetLeavesSpritesAndShowsEverything)
{
    // Set before the reset, to show that the sprite survives while layer 1's scroll returns to
    // zero.
    SetSprite(9, 5, 6, 7);
    SetScroll(1, 3, 3);
    ResetDisplay(12, 34);
    EXPECT_EQ(DisplayFlags, DisplayUnblanked);
    EXPECT_EQ(ScrollPairs[0][0], 12);
    EXPECT_EQ(ScrollPairs[0][1], 34);
    EXPECT_EQ(ScrollPairs[1][0], 0);
    EXPECT_EQ(ScrollPairs[1][1], 0);
    for (int l = 0; l < 4; l++)
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < 32; c++)
                ASSERT_EQ(Layers[l][r][c], CellBlank);
    EXPECT_EQ(Sprites[9][SpriteWord], 5);
    DrawLogo();
    // Sixteen consecutive tiles in two rows of eight: the last, 15, falls at row 19, column 17.
    EXPECT_EQ(Layers[1][18][10], CellLogo + 4096);
    EXPECT_EQ(Layers[1][19][17], CellLogo + 15 + 4096);
}

TEST(Display, FlashBlinksInPairsOfFrames)
{
    HeadlessKit();
    // FlashScreen(n) ends on frame 2n - 1 of the pattern blank, blank, shown, shown.
    const struct { int n; int flags; } cases[] = {{1, DisplayBlank}, {2, DisplayUnblanked}, {3, DisplayBlank}, {4, DisplayUnblanked}};
    // For n = 3 the last frame is 5, and 5 mod 4 = 1 is a blank one.
    for (auto c : cases) {
        int before = PresentCounter;
        FlashScreen(c.n);
        EXPECT_EQ(DisplayFlags, c.flags) << c.n;
        EXPECT_EQ(PresentCounter - before, 2 * c.n);
    }
}
