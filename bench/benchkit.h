// SPDX-License-Identifier: MIT
// benchkit.h -- the kit as the benchmarks start it: headless, from the
// build folder, with the built tile sheet.
#pragma once

#include "display/display.h"
#include "platform/platform.h"

#include <unistd.h>

// False when the build folder or its tile sheet is missing.
inline bool StartBenchKit()
{
    static bool started = false;
    if (started)
        return true;
    if (chdir(QW_BUILD_DIR) != 0)
        return false;
    Platform.headless = true;
    InitKit();
    SetTransparentColor(0, 0, 255);
    if (LoadDividedImage("qddat/qd_col.png", 464, 16, 29, 8, 8, TileSheet) != 0)
        return false;
    started = true;
    return true;
}
