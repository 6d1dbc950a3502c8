// SPDX-License-Identifier: MIT
// fuzz_replay.cpp -- the replay file of --play: any bytes as the file the
// kit reads at start-up, then played poll by poll with its check points.
// A replay that is taken gives words of the button bits only.
#include "fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Platform.headless = true;
    QuietReaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteInput("fuzz-replay.txt", data, size);
    Platform.playFile = "fuzz-replay.txt";
    if (InitKit() == 0) {
        for (long long poll = 1; poll <= 3000; poll++) {
            int word = -1;
            int got = ReadReplayWord(&word);
            if (got < 0)
                break;
            FUZZ_CHECK(got == 1 && word >= 0 && word <= 0x0FFFFFFF);
            uint64_t hash = 0;
            const char *vars = nullptr;
            if (ReplayStatePoint(poll, &hash, &vars) == 1)
                FUZZ_CHECK(vars != nullptr);
        }
    }
    EndKit();
    Platform.playFile.clear();
    return 0;
}
