// SPDX-License-Identifier: MIT
// fuzz_wav.cpp -- effects and tracks given as WAV files.
#include "fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteInput("fuzz-sound.wav", data, size);
    PlayAsTheGameDoes("fuzz-sound.wav", size, size ? data[size - 1] : 0);
    return 0;
}
