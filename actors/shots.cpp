// SPDX-License-Identifier: MIT
// shots.cpp -- the hero's five shot slots: firing by element, flight with
// the level-3 steering of FIRE and STONE, the blocks a shot breaks, and
// STONE's fall, its flight over walls and its sinking in chasms.
//
// UpdatePlayer fires, UpdateActors moves every slot once a frame (also
// in time stop), the hit tests of hits.cpp use the shots up.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"

int ShotKind[ShotSlots];
int ShotX[ShotSlots] = { -8, -8, -8, -8, -8 };
int ShotY[ShotSlots] = { -8, -8, -8, -8, -8 };
int ShotZ[ShotSlots];
int ShotDx[ShotSlots], ShotDy[ShotSlots];
int ShotFall[ShotSlots], ShotBounces[ShotSlots], ShotTarget[ShotSlots];

constinit const StateVar ShotState[] = {
    StateRow("ShotKind", ShotKind, {0, 4}),
    StateRow("ShotX", ShotX, StatePosition, -8),
    StateRow("ShotY", ShotY, StatePosition, -8),
    StateRow("ShotZ", ShotZ, StatePosition),
    StateRow("ShotDx", ShotDx, StatePosition),
    StateRow("ShotDy", ShotDy, StatePosition),
    StateRow("ShotFall", ShotFall, {0, 1}),
    StateRow("ShotBounces", ShotBounces, StateByteValue),
    StateRow("ShotTarget", ShotTarget, {0, ActorSlots - 1}),
    {},
};

static bool ShotSlot(int s) { return s >= 0 && s < ShotSlots; }

// Relies on the slot being free: ClearShot left both speeds and the fall
// at 0, and only the components the direction uses are set here.
void FireShot(int s)
{
    if (!ShotSlot(s))
        return;
    ShotKind[s] = WeaponElement;
    int v = 2;
    if (WeaponElement == ElementWind)
        v = 3;
    if (WeaponElement == ElementStone) {
        v = 1;
        ShotFall[s] = 1;
    }

    if (LevelIndex == 5 && BossFight) {
        ShotDy[s] = -3;   // level 6's boss is fought from below
    } else {
        int dir = ActorDir[0];
        if (dir == 0 || dir == 1 || dir == 7)
            ShotDy[s] = -v;
        if (dir == 3 || dir == 4 || dir == 5)
            ShotDy[s] = v;
        if (dir == 1 || dir == 2 || dir == 3)
            ShotDx[s] = v;
        if (dir == 5 || dir == 6 || dir == 7)
            ShotDx[s] = -v;
    }

    ShotBounces[s] = 0;
    ShotX[s] = ActorX[0] + 12;
    ShotY[s] = ActorY[0] + 8;
    ShotZ[s] = ActorZ[0];

    ShotTarget[s] = 0;
    for (int n = ActorSlots - 1; n >= 1; n--)
        if (ActorHp[n] < HpShotProof) {
            ShotTarget[s] = n;
            break;
        }
}

// Level 3 only, and by the weapon held now, not the one the shot left with.
static void SteerShot(int s)
{
    if (WeaponLevel != 3)
        return;
    if (WeaponElement == ElementFire) {
        int t = ShotTarget[s];
        if (t < 1 || t >= ActorSlots || ShotBounces[s] >= 1 || FramePhase4 != 0 || ActorHp[t] >= HpShotProof)
            return;
        if (ShotX[s] < ActorX[t] && ShotDx[s] < 2)
            ShotDx[s]++;
        else if (ShotX[s] > ActorX[t] && ShotDx[s] > -2)
            ShotDx[s]--;
        if (ShotY[s] < ActorY[t] && ShotDy[s] < 2)
            ShotDy[s]++;
        else if (ShotY[s] > ActorY[t] && ShotDy[s] > -2)
            ShotDy[s]--;
    } else if (WeaponElement == ElementStone) {
        int held = PrevButtons & ButtonDirections;
        if (!held)
            return;
        ShotDy[s] = (held & ButtonUp) ? -1 : (held & ButtonDown) ? 1 : 0;
        ShotDx[s] = (held & ButtonRight) ? 1 : (held & ButtonLeft) ? -1 : 0;
    }
}

// The block a shot stands over when it moves on: element blocks break to
// their own element from level 2, hard blocks to any from level 3,
// cracked blocks in two hits. Every solid block uses the shot up, except
// a wall under a STONE shot, which flies over it. True when the shot goes.
static bool HitBlock(int s, int bx, int by, int code)
{
    if (code < BlockFire)
        return false;
    if (code <= BlockStone) {
        if (code == BlockFire + WeaponElement - 1 && WeaponLevel > 1)
            BreakBlock(bx, by);
    } else if (code <= BlockHard) {
        if (WeaponLevel > 2)
            BreakBlock(bx, by);
    } else if (code == BlockCracked) {
        RoomMap[by * 16 + bx] = BlockCrackedHit;
    } else if (code == BlockCrackedHit) {
        BreakBlock(bx, by);
        if (RoomCode == '7')
            RunBlockEvents();
    }
    if (ShotKind[s] == ElementStone && code == BlockWall)
        return false;
    ClearShot(s);
    return true;
}

void UpdateShot(int s)
{
    if (!ShotSlot(s))
        return;
    // The block under the shot before it moves (floor divisions).
    int bx = (ShotX[s] + 4) >> 4;
    int by = (ShotY[s] + 4) >> 4;
    int code = RoomMapCode(bx, by);
    if (ShotKind[s] == 0)
        return;

    ShotX[s] += ShotDx[s];
    ShotY[s] += ShotDy[s];
    SteerShot(s);
    if (ShotZ[s] < 0)
        ShotZ[s] += ShotFall[s];

    if (HitBlock(s, bx, by, code))
        return;
    if (ShotKind[s] == ElementStone && code == BlockChasm) {
        ShotZ[s]++;   // sinking into the chasm
        if (ShotZ[s] > 8) {
            ClearShot(s);
            return;
        }
    }

    if (ShotX[s] > -8 && ShotX[s] < 255 && ShotY[s] > -8 && ShotY[s] < 255)
        SetSprite(ShotSprite + s, CellShot + ShotKind[s], ShotX[s] - ScrollX, ShotY[s] - ScrollY + ShotZ[s]);
    else
        ClearShot(s);
}

void ClearShot(int s)
{
    if (!ShotSlot(s))
        return;
    ShotKind[s] = 0;
    ShotX[s] = -8;
    ShotY[s] = -8;
    ShotDx[s] = 0;
    ShotDy[s] = 0;
    ShotFall[s] = 0;
    ShotBounces[s] = 0;
    HideSprite(ShotSprite + s);
}
