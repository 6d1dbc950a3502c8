// SPDX-License-Identifier: MIT
// fuzz_tilesheet.cpp -- the tile sheet: any bytes as the PNG that start-up
// cuts into 464 tiles. Either every slot gets an image that can be drawn,
// or none is written and the reason is said.
#include "fuzz.h"

#include <cstring>

static int Slots[512];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetArchiveUse(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteInput("fuzz-sheet.png", data, size);
    std::memset(Slots, 0, sizeof Slots);
    if (LoadDividedImage("fuzz-sheet.png", 464, 16, 29, 8, 8, Slots) == 0) {
        for (int n = 0; n < 464; n++) {
            FUZZ_CHECK(Slots[n] >= 1 && (n == 0 || Slots[n] > Slots[n - 1]));
            FUZZ_CHECK(ImageCoverage(Slots[n]) >= 0);
            DrawImageStretched(n % 28 * 8, n / 28 * 8, n % 28 * 8 + 8, n / 28 * 8 + 8, Slots[n], 1);
            DrawImageStretched(8, 8, 0, 0, Slots[n], 0);   // mirrored both ways
        }
        for (int n = 464; n < 512; n++)
            FUZZ_CHECK(Slots[n] == 0);
    } else {
        for (int n = 0; n < 512; n++)
            FUZZ_CHECK(Slots[n] == 0);
        FUZZ_CHECK(ImageLoadError()[0] != 0);
    }
    InitGraph();
    return 0;
}
