// SPDX-License-Identifier: MIT
// fuzz_save.cpp -- the save file: any bytes as "qdww.sav", read before the
// title, taken by CONTINUE and used as a game uses it. Every field must
// come out within what the game can hold, the record must be the same
// when packed and read again, and nothing the game then does with the
// values may overflow (the sanitizers watch that).
#include "fuzz.h"

#include "actors/actors.h"
#include "driver/driver.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SaveFileName = "fuzz.sav";
    return 0;
}

static bool Holds(const SaveField &f, long long v)
{
    if (f.limit == LimitToDefault)
        return IsActionMask((int)v);
    return v >= f.saved.range.low && v <= f.saved.range.high;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetGameState(ResetToProgramStart);
    WriteInput("fuzz.sav", data, size);
    LoadSave();
    for (int i = 0; i < SaveFieldCount; i++) {
        const SaveField &f = SaveFields[i];
        for (int e = 0; e < (f.saved.rank ? f.saved.count[0] : 1); e++) {
            long long v = f.saved.type == StateByte ? ((const unsigned char *)f.saved.address)[e]
                                                    : ((const int *)f.saved.address)[e];
            FUZZ_CHECK(Holds(f, v));
        }
    }
    unsigned char once[SaveRecordSize], twice[SaveRecordSize];
    PackSaveRecord(once);
    UnpackSaveRecord(once, SaveRecordSize);
    PackSaveRecord(twice);
    FUZZ_CHECK(std::memcmp(once, twice, SaveRecordSize) == 0);

    // CONTINUE and the start of the game, as the title and the driver do it.
    ClearedOnce = SavedClearedOnce;
    ContinueSavedGame();
    for (int i = 0; i < 4; i++)
        MagicPoints[i] = MagicPointsMax[i];
    PlayerHp = PlayerMaxHp;
    ShownHp = PlayerHp - 1;
    DrawStatusBar();
    for (int i = 0; i < 200; i++) {
        CountPlayTime();
        UpdateStatusBar();
    }
    TotalExp += 500;   // the game over's bonus
    TotalExp += 100;   // and the prompt's
    char text[32];
    std::snprintf(text, sizeof text, "%08d", TotalExp);
    if (size > 0 && (data[0] & 1)) {
        // SAVEEND, then the next title's LoadSave: the record comes back
        // as written, held to the limits (a score the game pushed past
        // them is held again).
        WriteSave();
        PackSaveRecord(once);
        UnpackSaveRecord(once, SaveRecordSize);
        PackSaveRecord(once);
        LoadSave();
        PackSaveRecord(twice);
        FUZZ_CHECK(std::memcmp(once, twice, SaveRecordSize) == 0);
    }
    return 0;
}
