// SPDX-License-Identifier: MIT
// fuzz_state.cpp -- the state file of --load-state: any bytes as the file
// checked before start-up, then put in place over a new game. What is
// taken must be whole: the game's dump of it is a state file again. Then
// the game plays on from it for a few hundred frames of buttons drawn from
// the input, through whatever menus, fights and game over they lead to.
#include "fuzz.h"

#include "driver/driver.h"
#include "field/field.h"

const int PlayedFrames = 300;

static uint64_t WordSeed;
static int WordsLeft;

// Mostly directions with shots, jumps and spells, now and then the menu;
// a negative word once the frames are used up ends the run as a replay's
// end does, out of any menu it is in.
static int FuzzedWord()
{
    if (WordsLeft-- <= 0)
        return -1;
    WordSeed = WordSeed * 6364136223846793005ull + 1442695040888963407ull;
    unsigned r = (unsigned)(WordSeed >> 33);
    int word = (int)(r & 0x7F);
    if ((r >> 8) % 64 == 0)
        word |= 128;   // the menu
    return word;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Platform.pollSource = FuzzedWord;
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

    WordSeed = size;
    for (size_t i = 0; i < size; i++)
        WordSeed = (WordSeed ^ data[i]) * 1099511628211ull;
    WordsLeft = PlayedFrames;
    QuitRequest = 0;
    for (int frame = 0; frame < PlayedFrames && QuitRequest <= 0; frame++)
        if (!FieldFrame())
            break;
    ReopenWindowForTest();
    return 0;
}
