// SPDX-License-Identifier: MIT
// fuzz.h -- what the fuzz targets share: the input as a file in the
// working folder (the readers take files, as the game gives them), the kit
// started once without a window, and a check that stops the fuzzer.
#pragma once

#include "platform/platform.h"
#include "platform/testhooks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Writes the fuzzer's bytes to `name`; the readers find it as the game
// would find its own file.
inline void WriteInput(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(name, "wb");
    if (!f) {
        std::perror(name);
        std::abort();
    }
    if (size && std::fwrite(data, 1, size, f) != size) {
        std::perror(name);
        std::abort();
    }
    std::fclose(f);
}

inline void StartHeadlessKit()
{
    Platform.headless = true;
    if (InitKit() != 0)
        std::abort();
}

// The readers say in one line what they refuse; a million such lines
// would only slow the fuzzer. The sanitizers and the checks below write to
// file 2 themselves and are still heard.
inline void QuietReaders()
{
    static FILE *quiet = std::fopen("/dev/null", "w");
    if (quiet)
        stderr = quiet;
}

// A broken promise of the reader: the fuzzer keeps the input that did it.
#define FUZZ_CHECK(condition)                                                       \
    do {                                                                            \
        if (!(condition)) {                                                         \
            dprintf(2, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)
