// SPDX-License-Identifier: MIT
// state.cpp -- the game's state as a whole: the lists that the owners of
// the tables keep (state/state.h) walked as one table, and the reset of a
// new game. The dump and state files are statefile.cpp's, the replays'
// check points checkpoints.cpp's.
#include "driver/driver.h"

#include "actors/actors.h"
#include "display/display.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every list, in the order of the dump.
static const StateVar *const StateLists[] = {
    DriverState, FrameState, DisplayState, InputState, SoundState, SaveState, RoomState,
    PlayerState, ActorState, ShotState, BulletState, HitState, MagicState, StatusState,
};

static const StateVar *Vars[MaxStateVars];
static int VarCount;

// The lists as one table, made on first use.
static void FindVars()
{
    if (VarCount > 0)
        return;
    for (const StateVar *list : StateLists)
        for (const StateVar *v = list; v->name; v++) {
            if (VarCount == MaxStateVars) {
                std::fprintf(stderr, "quarrowind: more than %d state tables: raise MaxStateVars\n",
                             MaxStateVars);
                std::abort();
            }
            Vars[VarCount++] = v;
        }
}

int StateVarCount()
{
    FindVars();
    return VarCount;
}

const StateVar &StateVarAt(int i)
{
    FindVars();
    return *Vars[i < 0 ? 0 : i >= VarCount ? VarCount - 1 : i];
}

int FindStateVar(const char *name, size_t length)
{
    FindVars();
    for (int i = 0; i < VarCount; i++)
        if (std::strlen(Vars[i]->name) == length && !std::memcmp(Vars[i]->name, name, length))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Reset.

void ResetGameState(ResetScope scope)
{
    FindVars();
    for (int i = 0; i < VarCount; i++) {
        const StateVar &v = *Vars[i];
        if (v.life == LifeGame || (v.life == LifeRun && scope == ResetToProgramStart))
            for (int e = 0, n = Elements(v); e < n; e++)
                Put(v, e, v.start);
    }
    if (scope == ResetToProgramStart) {
        CurrentLoop = LoopField;
        RestoreMusic();
    }
}
