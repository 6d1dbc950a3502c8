// SPDX-License-Identifier: MIT
// boss.cpp -- what the eight boss fights share: the set-up of each boss in
// the actor table, the three moves the behaviours are made of, and the end
// of a fight with its reward. The behaviours are in bossmoves.cpp.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

// One step of the speed toward the target, within -limit..limit.
void SteerToward(int s, int t, int limit)
{
    if (ActorX[s] > ActorX[t] && ActorVx[s] > -limit)
        ActorVx[s]--;
    else if (ActorX[s] < ActorX[t] && ActorVx[s] < limit)
        ActorVx[s]++;
    if (ActorY[s] > ActorY[t] && ActorVy[s] > -limit)
        ActorVy[s]--;
    else if (ActorY[s] < ActorY[t] && ActorVy[s] < limit)
        ActorVy[s]++;
}

// The fine position f moves by slot s's speed; s stands on its pixel.
// With f = s and no shift it is a plain move.
void MoveFine(int f, int s, int shift)
{
    ActorX[f] += ActorVx[s];
    ActorY[f] += ActorVy[s];
    if (shift > 0) {
        ActorX[s] = ActorX[f] >> shift;   // arithmetic: the floor
        ActorY[s] = ActorY[f] >> shift;
    }
}

// A move that stops dead at 8 pixels from the room's edges.
void MoveClamped(int s)
{
    ActorX[s] += ActorVx[s];
    ActorY[s] += ActorVy[s];
    if (ActorX[s] < 8) {
        ActorX[s] = 8;
        ActorVx[s] = 0;
    }
    if (ActorX[s] > 248) {
        ActorX[s] = 248;
        ActorVx[s] = 0;
    }
    if (ActorY[s] < 8) {
        ActorY[s] = 8;
        ActorVy[s] = 0;
    }
    if (ActorY[s] > 248) {
        ActorY[s] = 248;
        ActorVy[s] = 0;
    }
}

static void Put(int slot, int kind, int hp)
{
    ActorKind[slot] = kind;
    ActorHp[slot] = hp;
}

static void Point(int slot, int x, int y)
{
    ActorX[slot] = x;
    ActorY[slot] = y;
}

// Called once the fight's room has been built with its border closed.
void BossSetup()
{
    ClearRoomActors();
    switch (LevelIndex) {
    case 0:
        Point(4, 2048, 2048);
        Point(2, 96, 60);
        Point(3, 116, 60);
        for (int s = 1; s <= 3; s++) {
            Put(s, KindSwayBody + s - 1, HpShotProof);
            ActorAnim[s] = 100;   // both hands start attached
        }
        ActorHp[1] = 40;
        break;
    case 1:
        Point(6, 4096, 4096);
        Put(1, KindCore, 60);
        for (int s = 2; s <= 5; s++)
            Put(s, KindOrbiter, HpShotProof);
        break;
    case 2:
        Point(6, 2048, 2048);
        ActorKind[1] = KindSnakeHead;
        // The body starts coiled where the head is now, still off in the
        // corner; it unrolls as the head moves.
        for (int k = 0; k < BulletSlots; k++) {
            BulletX[k] = ActorX[1];
            BulletY[k] = ActorY[1];
        }
        ActorHp[1] = 40;
        Point(7, 64, 64);
        break;
    case 3:
        Point(6, 2048, 2048);
        Point(7, 80, 40);
        Put(1, KindGate, 80);
        break;
    case 4:
        Put(1, KindWarden, HpShotProof);
        Put(2, KindGuard, 40);
        Point(2, 128, 128);
        Point(3, 128, 40);
        break;
    case 5:
        for (int s = 1; s <= 5; s++) {
            Point(s, 64 * s - 48, 128);
            Put(s, KindDiver, 40);
            ActorVy[s] = 4;
        }
        Put(1, KindFlagship, HpShotProof);
        Point(8, 120, 0);
        EnemiesLeft = 5;
        break;
    case 6:
        Put(1, KindBroodMother, 80);
        Point(8, 80, 60);
        break;
    case 7:
        Put(1, KindSorcerer, 200);
        for (int s = 2; s <= 5; s++) {
            ActorKind[s] = KindOrb;   // health 255 until launched
            ActorAnim[s] = 999;
        }
        ActorAnim[8] = 0;
        break;
    }
    Point(1, 120, 120);
    PlayMusic(TrackBoss);
}

// Slot 1's health is gone: the room opens and the reward lies at its
// centre. After the eighth boss the ending runs first; its prompt ends the
// game after this frame.
void BossDefeated()
{
    PlayMusic(TrackBossBeaten);
    FlashScreen(20);
    if (LevelIndex == 7)
        RunEnding();
    BossFight = 0;
    ClearRoomActors();
    SetLevelRoomFlag(RoomX, RoomY);      // the summoning room is done
    SetFlag(FlagGates, LevelIndex + 1);  // the next OPENGATE; none after level 8
    if (ProgressFlags[FlagGates] == 255)
        SetFlag(FlagItems, ItemFinalStage);
    LoadRoom();
    ActorKind[1] = LevelIndex + KindGateItem + 1;   // 89-95 gate items, 96 spell 8
    Point(1, 112, 112);
    for (int y = 7; y <= 8; y++)
        for (int x = 7; x <= 8; x++)
            ClearBlock(x, y);
    ActorHp[1] = HpShotProof;
    PlayMusic(TrackLevel);
}
