// SPDX-License-Identifier: MIT
// testcard.cpp -- a still picture for checking a display and the tile
// sheet: the font, a framed window over the playfield, every tile.
#include "driver/driver.h"

#include "display/display.h"
#include "platform/platform.h"

int RunTestCard()
{
    if (StartUp() == -1)
        return -1;
    ResetDisplay(0, 0);   // no room: the playfield unscrolled
    HideAllSprites();
    FillCells(2, 0, 0, 32, 32, CellFloor);
    for (int n = 0; n < 464; n++)   // every tile, 28 to a row, under the window
        PutCell(0, n % 28, 6 + n / 28, n);
    DrawFrame(1, 1, 26, 3);
    PutText(2, 1, "QUARROWIND TEST CARD");
    PutText(2, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    PutText(2, 3, "0123456789");
    SetGauges(40, 20);
    for (int i = 0; i < 4; i++)
        SetSprite(i, 32 + 4 * i, 180 + 10 * i, 12);
    SetDisplayFlags(DisplayAll);
    while (WaitFrames(1) == 0) {
    }
    EndKit();
    return 0;
}
