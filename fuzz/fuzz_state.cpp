// SPDX-License-Identifier: MIT
// fuzz_state.cpp -- the state file of --load-state: any bytes as the file
// checked before start-up, then put in place over a new game. What is
// taken must be whole: the game's dump of it is a state file again.
#include "fuzz.h"

#include "driver/driver.h"
#include "field/field.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    StartHeadlessKit();
    QuietReaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteInput("fuzz-state.json", data, size);
    ResetGameState(ResetToProgramStart);
    if (CheckStateFile("fuzz-state.json") != 0)
        return 0;
    LoadRoom();   // the new game's first room, as the driver builds it
    ApplyStateFile();
    FUZZ_CHECK(DumpState("fuzz-dump.json") == 0);
    FUZZ_CHECK(CheckStateFile("fuzz-dump.json") == 0);
    ApplyStateFile();
    return 0;
}
