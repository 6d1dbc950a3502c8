// SPDX-License-Identifier: MIT
// fuzz_ogg.cpp -- effects and music tracks given as Ogg Vorbis files.
#include "fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteInput("fuzz-sound.ogg", data, size);
    PlayAsTheGameDoes("fuzz-sound.ogg", size, size ? data[size - 1] : 0);
    return 0;
}
