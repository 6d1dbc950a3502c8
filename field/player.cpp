// SPDX-License-Identifier: MIT
// player.cpp -- the hero's step of every frame: walking in eight
// directions, the pushes of walls, chasms and conveyors, jumps and the
// second jump, shots and spells, and on the ground the paint room, the
// holes into and out of levels and the crossings into neighbouring rooms.
#include "field/field.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "input/input.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

int PrevButtons;
unsigned char AirJumpReady;
int ReturnX, ReturnY;
int ReturnRoomX, ReturnRoomY;
int SecretSteps;

constinit const StateVar PlayerState[] = {
    StateRow("PrevButtons", PrevButtons, {0, 0x0FFFFFFF}, 0, LifeRun),
    StateRow("AirJumpReady", AirJumpReady, StateFlag),
    StateRow("ReturnX", ReturnX, StatePosition, 0, LifeRun),
    StateRow("ReturnY", ReturnY, StatePosition, 0, LifeRun),
    StateRow("ReturnRoomX", ReturnRoomX, {0, 7}, 0, LifeRun),
    StateRow("ReturnRoomY", ReturnRoomY, {0, 7}, 0, LifeRun),
    StateRow("SecretSteps", SecretSteps, {0, 8}),
    {},
};

static int FloorDiv16(int v) { return v >= 0 ? v / 16 : -((15 - v) / 16); }

// The code under a room pixel; outside the room it reads as floor.
static int CodeAt(int px, int py)
{
    int c = FloorDiv16(px);
    int r = FloorDiv16(py);
    if (c < 0 || c > 15 || r < 0 || r > 15)
        return BlockFloor;
    return RoomMap[r * 16 + c];
}

static int Clamp2(int v) { return v < -2 ? -2 : v > 2 ? 2 : v; }

void SaveReturnPoint()
{
    ReturnX = ActorX[0];
    ReturnY = ActorY[0];
    ReturnRoomX = RoomX;
    ReturnRoomY = RoomY;
}

void StartBurst()
{
    BurstStep = 1;
    BurstX = ActorX[0] + 12;
    BurstY = ActorY[0] + ActorZ[0] + 11;
}

void AdvanceSecretSteps()
{
    PlaySe(SoundPickUp);
    SecretSteps++;
}

void FallIntoChasm()
{
    EnterLoop(LoopChasm);
    PlaySe(SoundFall);
    for (int i = 0; i < 20; i++) {
        WaitFrames(1);
        UpdateActors();
        for (int k = 0; k < 4; k++)
            HideSprite(BodySprite + k);
    }
    PlayerHp -= 4;
    ActorHurt[0] = 150;
}

static void ReadDirections(int buttons, int pressed, int &dx, int &dy)
{
    if (buttons & KeyMagic) {
        // Entering a spell: the hero stands and keeps his facing.
        if (pressed & ButtonUp)
            AddSpellEntry(1);
        else if (pressed & ButtonRight)
            AddSpellEntry(2);
        else if (pressed & ButtonDown)
            AddSpellEntry(3);
        else if (pressed & ButtonLeft)
            AddSpellEntry(4);
        return;
    }
    if (buttons & ButtonRight) {
        dx = 1;
        ActorDir[0] = 2;
    } else if (buttons & ButtonLeft) {
        dx = -1;
        ActorDir[0] = 6;
    }
    if (buttons & ButtonUp) {
        dy = -1;
        ActorDir[0] = 0;
        if (buttons & ButtonRight)
            ActorDir[0] += 1;
        if (buttons & ButtonLeft)
            ActorDir[0] = 7;
    } else if (buttons & ButtonDown) {
        dy = 1;
        ActorDir[0] = 4;
        if (buttons & ButtonRight)
            ActorDir[0] -= 1;
        if (buttons & ButtonLeft)
            ActorDir[0] += 1;
    }
}

// The four corners of the body box meet the blocks; returns the chasm and
// hole count (a hole anywhere makes it 240).
static int ProbeBlocks(int &dx, int &dy)
{
    int sink = 0;
    for (int j = -1; j <= 1; j += 2)
        for (int k = -1; k <= 1; k += 2) {
            int code = CodeAt(ActorX[0] + 5 * k + 15, ActorY[0] + 4 * j + 12);
            if (code == BlockChasm) {
                sink++;
                if (ActorZ[0] == 0) {
                    dx -= k;
                    dy -= j;
                }
            } else if (code == BlockWall || (code >= BlockFire && code <= BlockSolidLast)) {
                dx -= 2 * k;
                dy -= 2 * j;
            } else if (code == BlockHiddenHole || (code >= BlockHoleFirst && code <= BlockHoleLast)) {
                sink = 240;
            } else if (code == BlockConveyorUp) {
                dy--;
            } else if (code == BlockConveyorRight) {
                dx++;
            } else if (code == BlockConveyorDown) {
                dy++;
            } else if (code == BlockConveyorLeft) {
                dx--;
            }
        }
    return sink;
}

static void FireOrCast()
{
    if (SpellEntryCount >= 1) {
        CastSpell();
        return;
    }
    if (FrameCounter == 0)
        return;
    int limit = WeaponElement == ElementWind ? 4 : WeaponElement == ElementStone ? 2 : 3;
    for (int s = 0; s < limit; s++)
        if (ShotKind[s] == 0) {
            FireShot(s);
            PlaySe(SoundShot);
            return;
        }
}

static void MarkPaint()
{
    int c = ActorX[0] / 16;
    int r = ActorY[0] / 16;
    if (RoomCode != RoomPaint || ActorX[0] < 0 || ActorY[0] < 0 || c > 15 || r > 15)
        return;
    int i = r * 16 + c;
    if (PaintMap[i] != 0)
        return;
    PlaySe(SoundHit);
    PaintMap[i]++;
    PaintLeft--;
    // A stepped-on stone shows it, so the player sees which are left.
    if (RoomMap[i] == BlockFloor)
        ClearBlock(c, r);
    if (PaintLeft < 1 && !TestWorldRoomFlag(RoomX, RoomY)) {
        SetWorldRoomFlag(RoomX, RoomY);
        RunBlockEvents();
    }
}

// On the ground an edge takes the hero into the neighbouring room; the
// secret room sends him back into itself and counts the exits instead.
static void CrossEdges()
{
    bool secret = RoomCode == RoomSecret;
    if (ActorX[0] > 222) {
        ActorX[0] = 4;
        if (!secret)
            RoomX = (RoomX + 1) % 8;
        else if (SecretSteps < 2)
            AdvanceSecretSteps();
        else
            SecretSteps = 0;
        ScrollX = 4;
        LoadRoom();
    } else if (ActorX[0] < 2) {
        ActorX[0] = 220;
        RoomX = (RoomX + 7) % 8;
        SecretSteps = 0;
        ScrollX = 28;
        LoadRoom();
    } else if (ActorY[0] > 230) {
        ActorY[0] = 6;
        if (!secret)
            RoomY = (RoomY + 1) % 8;
        else if (SecretSteps >= 2 && SecretSteps <= 4)
            AdvanceSecretSteps();
        else
            SecretSteps = 0;
        ScrollY = 4;
        LoadRoom();
    } else if (ActorY[0] < 0) {
        ActorY[0] = 226;
        if (!secret)
            RoomY = (RoomY + 7) % 8;
        else if (SecretSteps >= 5 && SecretSteps <= 7)
            AdvanceSecretSteps();
        else
            SecretSteps = 0;
        ScrollY = 108;
        LoadRoom();
    }
}

void UpdatePlayer(int buttons)
{
    int pressed = buttons & ~PrevButtons;

    if (buttons != 0)
        ActorAnim[0] = (ActorAnim[0] + 1) % 16;

    int dx = 0, dy = 0;
    ReadDirections(buttons, pressed, dx, dy);
    int sink = ProbeBlocks(dx, dy);
    ActorX[0] += Clamp2(dx);
    ActorY[0] += Clamp2(dy);

    if ((pressed & KeyJump) && ActorZ[0] >= 0) {
        if (RoomCode == '/')
            SetWallBlock(EventX, EventY);
        PlaySe(SoundJump);
        ActorZ[0] = -1;
        ActorVz[0] = -7;
        SaveReturnPoint();
        ClearSpellEntry();
    }
    if ((pressed & KeyJump) && TestFlag(FlagItems, ItemSecondJump) && ActorVz[0] > 1 && AirJumpReady == 1) {
        PlaySe(SoundJump);
        ActorVz[0] = -ActorVz[0];
        AirJumpReady = 0;
        StartBurst();
    }
    if (ActorZ[0] < 0 && FramePhase2 == 0) {
        ActorZ[0] += ActorVz[0];
        ActorVz[0] += 1;
    }

    if (sink > 3 && sink < 224 && ActorZ[0] >= 0) {
        StartBurst();
        FallIntoChasm();
        ActorX[0] = ReturnX;
        ActorY[0] = ReturnY;
        if (RoomX != ReturnRoomX || RoomY != ReturnRoomY) {
            RoomX = ReturnRoomX & 7;
            RoomY = ReturnRoomY & 7;
            LoadRoom();
        }
    }

    if (pressed & KeyShot)
        FireOrCast();

    if (ActorZ[0] >= 0) {
        ActorZ[0] = 0;
        AirJumpReady = 1;
        MarkPaint();
        // A boss fight is left only by winning it: a hole the fight's floor
        // hides (the one room of level 6 holds its level's way out) must
        // not carry the hero out with the fight still running.
        if (sink > 224 && !BossFight && (CurrentMap > 0 || RoomFlagSet()))
            EnterOrLeaveLevel();
        CrossEdges();
    } else {
        if (ActorX[0] > 222)
            ActorX[0] = 222;
        else if (ActorX[0] < 2)
            ActorX[0] = 2;
        else if (ActorY[0] > 230)
            ActorY[0] = 230;
        else if (ActorY[0] < 0)
            ActorY[0] = 0;
    }

    PrevButtons = buttons;
}
