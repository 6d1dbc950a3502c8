// SPDX-License-Identifier: MIT
// enemies.cpp -- one frame of every room actor outside boss fights: the
// frame counter, the death hop that turns an enemy into an item, the push
// out of solid blocks, the fifteen kinds' own moves, and the step limits.
// Items take only the common part, so they too stay out of walls.
//
// Kinds 10-13 are the world's four guardians; 14 is kind 11's minion and
// 15 kind 12's decoy.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "sound/sound.h"

// Hover: 6 to 10 pixels above the shadow over 64 frames.
static const int HoverTable[16] = { 0, 1, 1, 2, 2, 1, 1, 0, 0, -1, -1, -2, -2, -1, -1, 0 };
// Kind 4's low hop and high hop.
static const int HopTable[16] = { -3, -5, -6, -6, -5, -3, 0, -4, -7, -9, -10, -10, -9, -7, -4, 0 };

static int Hover(int slot) { return HoverTable[(ActorAnim[slot] >> 2) & 15] - 8; }

static int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Left, right, above and below compare with the hero's reference point.
static bool HeroLeft(int slot) { return ActorX[0] < ActorX[slot]; }
static bool HeroBelow(int slot) { return ActorY[0] > ActorY[slot]; }

// Kinds 5, 7 and 8 face the hero in four ways.
static void FaceHero(int slot)
{
    ActorDir[slot] = HeroLeft(slot) ? 0 : 1;
    if (HeroBelow(slot))
        ActorDir[slot] = 3 - ActorDir[slot];
}

static void Fire(int slot)
{
    SpawnBullet(slot);
    PlaySe(SoundEnemyFire);
}

// One step of a chaser's speed toward the hero, within -limit..limit.
static void TurnToward(int slot, int limit)
{
    if (HeroLeft(slot)) {
        if (ActorVx[slot] > -limit)
            ActorVx[slot]--;
    } else if (ActorVx[slot] < limit) {
        ActorVx[slot]++;
    }
    if (HeroBelow(slot)) {
        if (ActorVy[slot] < limit)
            ActorVy[slot]++;
    } else if (ActorVy[slot] > -limit) {
        ActorVy[slot]--;
    }
}

static int RandomPlace() { return 64 + RandomDraw() % 128; }

// Kind 13 comes down: the room shakes, a hero on the ground is hurt and
// thrown up, and the inner floor breaks into chasm and bare floor.
static void LandGuardian(int slot)
{
    ActorZ[slot] = 0;
    ActorVx[slot] = 0;
    ActorVy[slot] = 0;
    ShakeScreen();
    PlaySe(SoundBreak);
    if (ActorZ[0] >= 0) {
        PlayerHp -= 8;
        PlaySe(SoundHurt);
        ActorHurt[0] = 40;
        ActorZ[0] = -16;
        ActorVz[0] = 0;
    }
    for (int by = 1; by <= 14; by++)
        for (int bx = 1; bx <= 14; bx++) {
            if (RandomDraw() % 4 != 0) {
                ClearBlock(bx, by);
                continue;
            }
            bool chasmAbove = RoomMap[(by - 1) * 16 + bx] == BlockChasm;
            RoomMap[by * 16 + bx] = BlockChasm;
            for (int k = 0; k < 2; k++) {
                PutCell(0, 2 * bx + k, 2 * by, chasmAbove ? CellChasm : CellChasmTop + k);
                PutCell(0, 2 * bx + k, 2 * by + 1, CellChasm);
            }
        }
}

// Every 256 frames a leap of about 50 frames, drifting by step 5's speeds.
static void Leap(int slot)
{
    if (FrameCounter == 0) {
        ActorVx[slot] = RandomDraw() % 5 - 1;
        ActorVy[slot] = RandomDraw() % 5 - 1;
        ActorVz[slot] = -24;
        ActorZ[slot] += ActorVz[slot];
        ActorVz[slot]++;
    }
    if (ActorZ[slot] < 0) {
        ActorZ[slot] += ActorVz[slot] / 4;
        ActorVz[slot]++;
    }
    if (ActorZ[slot] >= -8 && ActorZ[slot] <= -1 && ActorVz[slot] > 0)
        LandGuardian(slot);
}

static void Behave(int slot, bool blocked, int &dx, int &dy)
{
    int anim = ActorAnim[slot];
    switch (ActorKind[slot]) {
    case KindWalker: {   // turns at walls and every 64 frames
        if (blocked || anim == 0)
            ActorDir[slot] = (ActorDir[slot] + 1) & 7;
        if (anim % 4 == 0) {
            int dir = ActorDir[slot];
            if (dir >= 1 && dir <= 3)
                dx++;
            if (dir >= 5 && dir <= 7)
                dx--;
            if (dir >= 3 && dir <= 5)
                dy++;
            if (dir == 0 || dir == 1 || dir == 7)
                dy--;
        }
        break;
    }
    case KindPacer:
        if (blocked)
            ActorDir[slot] = (ActorDir[slot] + 1) & 1;
        dy += ActorDir[slot] == 0 ? -1 : 1;
        break;
    case KindBouncer: {
        if (blocked || FrameCounter == 0)
            ActorDir[slot] = (ActorDir[slot] + 1) & 3;
        int dir = ActorDir[slot];
        dx += dir == 1 || dir == 2 ? 1 : -1;
        dy += dir >= 2 ? 1 : -1;
        break;
    }
    case KindHopper:
        ActorZ[slot] = HopTable[(anim >> 2) & 15];
        break;
    case KindTurret:
        FaceHero(slot);
        if (anim == 8)
            Fire(slot);
        break;
    case KindHoverShooter:
        ActorDir[slot] = HeroBelow(slot) ? 2 : 0;
        if (anim == 0) {
            ActorVx[slot] = RandomDraw() % 3 - 1;
            ActorVy[slot] = RandomDraw() % 3 - 1;
            Fire(slot);
        }
        if (anim % 4 == 0) {
            dx += ActorVx[slot];
            dy += ActorVy[slot];
        }
        ActorZ[slot] = Hover(slot);
        break;
    case KindChaser:   // only in the first half of every 256 frames
        FaceHero(slot);
        if (anim % 16 == 0)
            TurnToward(slot, 4);
        if (FramePhase2 == 0 && FrameCounter < 128) {
            dx += ActorVx[slot] / 4;
            dy += ActorVy[slot] / 4;
        }
        if (anim == 16)
            Fire(slot);
        break;
    case KindFastChaser:
        FaceHero(slot);
        if (anim % 8 == 0)
            TurnToward(slot, 8);
        dx += ActorVx[slot] / 4;
        dy += ActorVy[slot] / 4;
        ActorZ[slot] = Hover(slot);
        break;
    case KindSlowWalker:   // pushed by shots past 232, it leaves
        if (FrameCounter == 0)
            ActorX[slot]++;
        if (ActorX[slot] > 232) {
            SetRoomFlag();
            ActorKind[slot] = KindEmpty;
            ActorHp[slot] = HpUntouchable;   // empty: no shot meets it there
        }
        break;
    case KindRainGuardian:
        if (FramePhase4 == 0) {
            ActorX[8] = RandomPlace();
            ActorY[8] = RandomPlace();
            SpawnBullet(8);
        }
        break;
    case KindSummonGuardian:   // a minion in slots 2-5 in turn, whatever they held
        if (FrameCounter == 0) {
            int n = 2 + (ActorAnim[8] & 3);
            ActorKind[n] = KindMinion;
            ActorX[n] = RandomPlace();
            ActorY[n] = RandomPlace();
            ActorHp[n] = 64;
            ActorAnim[n] = 0;
            ActorAnim[8] = (ActorAnim[8] + 1) & 3;
        }
        break;
    case KindScatterGuardian:
        if (FrameCounter == 0)
            ScatterActors();
        break;
    case KindLeapGuardian:
        Leap(slot);
        break;
    case KindMinion:
        if (FramePhase8 == 0)
            SpawnBullet(slot);
        break;
    }
}

// The remains hop and sink on every second frame; 17 steps after the
// killing hit they are an item: the room's spell in a guardian room,
// elsewhere a magic point of the element whose turn it is.
static void DeathStep(int slot)
{
    if (FramePhase2 != 0)
        return;
    ActorZ[slot] += ActorVz[slot];
    ActorVz[slot]++;
    if (ActorVz[slot] <= 12)
        return;
    int kind = ActorKind[slot];
    if (kind >= KindFirstGuardian && kind <= KindLastGuardian)
        for (int n = SparkSprite; n < SparkSprite + 4; n++)
            HideSprite(n);
    if (RoomCode >= 'H' && RoomCode <= 'K') {
        ActorKind[slot] = RoomCode + 28;
        ActorX[slot] = 120;
        ActorY[slot] = 120;
    } else {
        ActorKind[slot] = KindMagicPointItem + (DropCycle & 3);
    }
    ActorHp[slot] = HpShotProof;
    ActorZ[slot] = 0;
    ActorVz[slot] = 0;
}

void UpdateEnemy(int slot)
{
    if (slot < 1 || slot >= ActorSlots || ActorKind[slot] == KindEmpty)
        return;
    ActorAnim[slot] = (ActorAnim[slot] + 1) & 63;
    if (ActorHp[slot] <= 0) {
        DeathStep(slot);
        return;
    }

    // Out of solid blocks, one pixel per blocked probe; in the air the
    // actor passes over chasms.
    bool flying = ActorZ[slot] < 0;
    int dx = 0, dy = 0;
    bool blocked = false;
    for (int j = -1; j <= 1; j += 2)
        for (int k = -1; k <= 1; k += 2) {
            int px = ActorX[slot] + 15 + 5 * k;
            int py = ActorY[slot] + 12 + 5 * j;
            int code = RoomMapCode(px >> 4, py >> 4);
            if (flying ? code > BlockChasm : code >= BlockChasm) {
                blocked = true;
                dx -= k;
                dy -= j;
            }
        }

    Behave(slot, blocked, dx, dy);

    int kind = ActorKind[slot];
    if (kind >= KindFirstGuardian && kind <= KindLastEnemy) {
        if (kind != KindLeapGuardian) {
            ActorZ[slot] = Hover(slot);
            if (ActorAnim[slot] == 0) {
                ActorVx[slot] = RandomDraw() % 3 - 1;
                ActorVy[slot] = RandomDraw() % 3 - 1;
            }
        }
        if (ActorAnim[slot] % 4 == 0) {
            dx += ActorVx[slot];
            dy += ActorVy[slot];
        }
    }

    ActorX[slot] = Clamp(ActorX[slot] + Clamp(dx, -2, 2), 8, 232);
    ActorY[slot] = Clamp(ActorY[slot] + Clamp(dy, -2, 2), 8, 232);
}

// Kind 12's trick, and what a shot on a decoy sets off: everyone to a new
// place, and slots 2-6 become decoys.
void ScatterActors()
{
    for (int s = 1; s <= 6; s++) {
        ActorX[s] = RandomPlace();
        ActorY[s] = RandomPlace();
        if (s >= 2) {
            ActorKind[s] = KindDecoy;
            ActorHp[s] = 64;
            ActorAnim[s] = 0;
        }
    }
}
