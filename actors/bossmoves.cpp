// SPDX-License-Identifier: MIT
// bossmoves.cpp -- the eight bosses' behaviours, one frame each, timed by
// the phases of the frame counter as the last frame step left it, and the
// test for a won fight that ends every frame of one.
//
// "Point k" is slot k used as a bare position (kind 255). S is the spark
// table, one turn of a circle of radius 12. A slot number or table index
// worked out from a counter is masked, so that no counter (a state file
// may hold any) reaches past a table.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "sound/sound.h"

static const int *const S = SparkTable;

// Frames on which the counter is divisible by n (2, 4, 8, 32).
static bool Every(int n) { return (FrameCounter & (n - 1)) == 0; }

// 0..n, drawn now.
static int Random(int n) { return RandomDraw() % (n + 1); }

static int Abs(int v) { return v < 0 ? -v : v; }

static void Point(int slot, int x, int y)
{
    ActorX[slot] = x;
    ActorY[slot] = y;
}

static void Fire(int slot)
{
    SpawnBullet(slot);
    PlaySe(SoundEnemyFire);
}

// Level 1: a swaying body (fine position in slot 4) whose hands (slots 2,
// 3) hang beside it and, on their frames, shoot at a distant hero or fly
// at a near one: 40 steps toward where he stood (point h + 3), 40 back
// toward home, then attached again.
static void SwayingBody()
{
    if (Every(32))
        SteerToward(1, 0, 4);
    MoveFine(4, 1, 4);
    for (int h = 2; h <= 3; h++) {
        if (ActorAnim[h] < 80) {
            SteerToward(h, h + 3, 3);
            MoveFine(h, h, 0);
            if (++ActorAnim[h] == 40)
                Point(h + 3, ActorX[1] + 32 * h - 88, ActorY[1] + 20);
        } else {
            int p = FrameCounter / 4;
            if (h == 2)
                ActorX[2] = ActorX[1] + S[p % 32] - 24;
            else
                ActorX[3] = ActorX[1] + S[(p + 16) % 32] + 8;
            ActorY[h] = ActorY[1] + S[(p + 8 * h) % 32] + 20;
        }
    }
    for (int h = 2; h <= 3; h++) {
        if (FrameCounter != 50 * h + 50)
            continue;
        if (Abs(ActorX[h] - ActorX[0]) > 80 && Abs(ActorY[h] - ActorY[0]) > 60) {
            Fire(h);
        } else {
            ActorAnim[h] = 1;
            Point(h + 3, ActorX[0], ActorY[0]);
        }
    }
}

// Level 2: a slow core (fine position in slot 6, 1/32 pixel) circled at
// radius 36 by four shot-proof orbiters, one of which fires. Odd frames
// are rest.
static void OrbitedCore()
{
    if (!Every(2))
        return;
    if (Every(8))
        SteerToward(1, 0, 8);
    if (Every(32))
        Fire(2 + Random(3));
    MoveFine(6, 1, 5);
    for (int i = 2; i <= 5; i++) {
        int p = FrameCounter / 4 + 8 * i;
        ActorX[i] = ActorX[1] + 3 * S[p % 32] + 16;
        ActorY[i] = ActorY[1] + 3 * S[(p + 8) % 32] + 8;
    }
}

// Level 3: a snake. The head (fine position in slot 6) steers toward point
// 7; its body is a trail of 16 past positions kept in the bullet table's
// positions (their kind stays 0), newest first. For the last 12 frames of
// every 256 it stops and spits three fireballs (slots 2-5).
static void Snake()
{
    if (Every(2))
        SteerToward(1, 7, 16);
    if (FrameCounter < 244) {
        if (Abs(BulletX[0] - ActorX[1]) > 4 || Abs(BulletY[0] - ActorY[1]) > 4) {
            for (int k = BulletSlots - 1; k >= 1; k--) {
                BulletX[k] = BulletX[k - 1];
                BulletY[k] = BulletY[k - 1];
            }
            BulletX[0] = ActorX[1];
            BulletY[0] = ActorY[1];
        }
        MoveFine(6, 1, 4);
    } else if (FrameCounter == 255) {
        // A new target on an ellipse around the middle of the view.
        int r = RandomDraw() & 31;
        Point(7, 8 * S[r] + 128, ScrollY + 6 * S[(r + 8) % 32] + 72);
    } else if (FrameCounter % 4 == 0) {
        int f = (++ActorAnim[2] & 3) + 2;
        Point(f, ActorX[1], ActorY[1]);
        ActorVx[f] = ActorX[0] - ActorX[1];
        ActorVy[f] = ActorY[0] - ActorY[1];
        while ((long long)ActorVx[f] * ActorVx[f] + (long long)ActorVy[f] * ActorVy[f] > 12) {
            ActorVx[f] /= 2;
            ActorVy[f] /= 2;
        }
        ActorKind[f] = KindFireball;
        ActorHp[f] = HpShotProof;
        PlaySe(SoundEnemyFire);
    }
    for (int f = 2; f <= 5; f++) {
        if (ActorKind[f] != KindFireball)
            continue;
        MoveFine(f, f, 0);
        if (ActorX[f] < 16 || ActorX[f] > 224 || ActorY[f] < 16 || ActorY[f] > 224)
            ActorKind[f] = KindEmpty;
    }
    // The quadrant toward the hero.
    ActorDir[1] = (ActorX[1] < ActorX[0] ? 1 : 0) + (ActorY[1] < ActorY[0] ? 2 : 0);
}

// Level 4: a gate that keeps to the side away from the hero and fires
// every second frame from a point circling it (point 3).
static void Gate()
{
    if (Every(2)) {
        ActorAnim[1] = (ActorAnim[1] + 1) & 31;
        SteerToward(1, 7, 8);
        Point(3, ActorX[1] + 4 * S[ActorAnim[1]], ActorY[1] + 4 * S[(ActorAnim[1] + 8) % 32]);
        SpawnBullet(3);
        if (Every(32))
            PlaySe(SoundEnemyFire);
    }
    MoveFine(6, 1, 4);
    ActorX[7] = ActorX[0] > 128 ? 96 : 160;
    if (FrameCounter == 0)
        ActorY[7] = Random(99) + 40;
}

// Level 5: a shot-proof warden led by its guard on a chain (slot 2), which
// chases the wandering point 3. Once the guard falls the warden can be
// hurt, and its bullets leave from the wandering point.
static void Warden()
{
    if (Every(8)) {
        if (ActorHp[2] > 0) {
            MoveClamped(2);
            SteerToward(2, 3, 4);
            SteerToward(1, FrameCounter > 200 ? 0 : 2, 4);
        } else {
            if (ActorHp[1] == HpShotProof) {
                ActorHp[1] = 60;
                ActorKind[2] = KindEmpty;
                for (int n = 96; n <= 113; n++)   // the chain and the guard
                    HideSprite(n);
            }
            SteerToward(1, 3, 2);
            SpawnBullet(3);
            if (Every(32))
                PlaySe(SoundEnemyFire);
        }
    }
    if (Every(2))
        MoveClamped(1);
    if (FrameCounter == 0) {
        ActorX[3] = Random(214) + 20;
        ActorY[3] = Random(214) + 20;
    }
}

// Level 6, one attacker or the flagship of a wave: where it heads for
// (point 8), and what it fires.
static void Attacker(int i)
{
    MoveClamped(i);
    switch (ActorKind[i]) {
    case KindStrafer:
        Point(8, ActorX[i] + Random(2) - 1, ActorY[0] - 64);
        if (Every(32) && RandomDraw() % 2 == 0)
            Fire(i);
        break;
    case KindBeamer:   // its beam is drawn at count 8
        if (ActorAnim[i] < 20)
            Point(8, ActorX[0], ActorY[0] - 80);
        else
            Point(8, ActorX[0] + 20 * i - 70, ActorY[0] - 64);
        ActorAnim[i] = (ActorAnim[i] + 1) % 100;
        break;
    case KindDiver:
        if (ActorAnim[i] < 20) {
            Point(8, ActorX[0], ActorY[0]);
            if (ActorVy[i] < 6)
                ActorVy[i]++;
        } else {
            Point(8, ActorX[i] + (RandomDraw() & 7) - 4, ActorY[0] - 88);
            if (Every(32) && Random(4) == 0)
                Fire(i);
        }
        ActorAnim[i] = (ActorAnim[i] + 1) % 128;
        break;
    case KindFlagship:
        Point(8, 116 + (RandomDraw() & 7), ActorY[0] - 96);
        if (Every(32))
            Fire(i);
        break;
    }
    if (ActorX[8] < 16)
        ActorX[8] = 16;
    if (ActorX[8] > 224)
        ActorX[8] = 224;
    if (ActorY[8] < 32)
        ActorY[8] = 32;
    SteerToward(i, 8, 4);
}

// Level 6's attackers and flagship: a beaten one flies off to the upper
// right, every frame (in TIME STOP too), and is gone once past the room's
// top or right. A beam shows from count 8 until count 10 hides it; a ship
// gone in between takes its beam along.
void FlyOffBeatenPart(int slot)
{
    if (slot < 0 || slot >= ActorSlots)
        return;
    int kind = ActorKind[slot];
    if (kind < KindDiver || kind > KindFlagship || ActorHp[slot] >= 1)
        return;
    ActorX[slot] += 2;
    ActorY[slot] -= 2;
    if (ActorX[slot] <= 240 && ActorY[slot] >= 16)
        return;
    if (kind == KindBeamer && (ActorAnim[slot] == 8 || ActorAnim[slot] == 9))
        for (int n = BeamSprite; n <= BeamLastSprite; n++)
            HideSprite(n);
    ActorKind[slot] = KindEmpty;
    ActorHp[slot] = HpUntouchable;
    EnemiesLeft--;
}

// Level 6: a shooting stage seen from below, in waves. ActorAnim[1] counts
// the waves, ActorAnim[8] times the current one (a wave not cleared in 500
// steps loses its attackers), EnemiesLeft counts what is left of it; a
// beaten attacker flies off and is counted when it leaves (FlyOffBeatenPart).
static void Waves()
{
    if (Every(4)) {
        if (++ActorAnim[8] > 500)
            for (int i = 2; i <= 5; i++)
                ActorHp[i] = 0;
        if (ActorAnim[1] == 0) {
            // The opening formation flies off the top.
            for (int i = 1; i <= 5; i++) {
                MoveClamped(i);
                SteerToward(i, 8, 3);
                if (ActorY[i] < 24) {
                    ActorKind[i] = KindEmpty;
                    EnemiesLeft--;
                }
            }
            if (Every(32))
                SpawnBullet(2 + Random(3));
        } else {
            for (int i = 1; i <= 6; i++) {
                if (ActorKind[i] < 128) {
                    Attacker(i);
                } else if (ActorAnim[1] == 5) {
                    // With the flagship out, every empty slot refills at once.
                    Point(i, 32 * i, 20);
                    ActorVx[i] = ActorVy[i] = 0;
                    ActorHp[i] = 20;
                    ActorKind[i] = KindDiver + Random(2);
                }
            }
        }
    }
    if (EnemiesLeft < 1) {
        ActorAnim[8] = 0;
        EnemiesLeft = 4;
        for (int i = 2; i <= 5; i++) {
            Point(i, 32 * i, 20);
            ActorAnim[i] = 16 * i;
            ActorVx[i] = ActorVy[i] = 0;
            ActorHp[i] = 20;
            int wave = ActorAnim[1];
            ActorKind[i] = wave == 0 ? KindStrafer : wave == 1 ? KindBeamer : wave == 2 ? KindDiver
                                                                                   : KindDiver + Random(2);
        }
        if (ActorAnim[1] == 4) {
            ActorKind[1] = KindFlagship;
            Point(1, 120, 20);
            ActorHp[1] = 120;
            EnemiesLeft = 255;
        }
        ActorAnim[1]++;
    }
}

// Level 7: a brood mother wandering toward point 8 that keeps slots 2-6
// filled with small minions, spawned at her.
static void BroodMother()
{
    if (FrameCounter == 0) {
        ActorX[8] = Random(71) + 84;
        ActorY[8] = Random(71) + 84;
    }
    if (Every(2))
        for (int i = 1; i <= 6; i++)
            MoveClamped(i);
    if (Every(8))
        SpawnBullet(1 + Random(5));
    if (!Every(32))
        return;
    for (int i = 1; i <= 6; i++) {
        if (i == 1) {
            SteerToward(1, 8, 3);
        } else if (ActorKind[i] > 240 || ActorHp[i] < 1 || ActorX[i] < 16 || ActorX[i] > 240 ||
                   ActorY[i] < 16 || ActorY[i] > 240) {
            ActorKind[i] = KindBrood;
            ActorX[i] = ActorX[1] + (RandomDraw() & 15) - 8;
            ActorY[i] = ActorY[1] + (RandomDraw() & 15) - 8;
            ActorVx[i] = Random(4) - 2;
            ActorVy[i] = Random(4) - 2;
            ActorHp[i] = 8;
            PlaySe(SoundEnemyFire);
        }
        ActorX[i] += Random(2) - 1;
        ActorY[i] += Random(2) - 1;
    }
}

// Level 8: a sorcerer that jumps to a new place once every 512 frames,
// launches four homing orbs (slots 2-5) one per 32 frames once each has
// rested 400 frames, and, when the hero touches an orb, darkens the room
// for 100 frames (ActorAnim[8]) while bullets come from all around him
// (point 8).
static void Sorcerer()
{
    if (Every(8)) {
        ActorAnim[1] = (ActorAnim[1] + 1) & 63;
        if (ActorAnim[1] == 10) {
            ActorX[1] = Random(99) + 48;
            ActorY[1] = Random(99) + 48;
            PlaySe(SoundBeam);
        }
    }
    if (Every(32))
        Fire(1);
    for (int i = 2; i <= 5; i++) {
        ActorAnim[i]++;
        if (Every(32) && ActorAnim[i] > 400) {
            Point(i, ActorX[1], ActorY[1]);
            ActorHp[i] = 32;
            ActorAnim[i] = 0;
            PlaySe(SoundOrb);
            break;   // one launch a time; the later orbs skip this count
        }
        if (ActorHp[i] < HpUntouchable) {
            if (Every(32) && ActorAnim[i] < 300)
                SteerToward(i, 0, 3);
            if (Every(2))
                MoveClamped(i);
        }
    }
    if (ActorAnim[8] > 0) {
        if (Every(4)) {
            int r = RandomDraw() & 31;
            Point(8, ActorX[0] + 9 * S[r], ActorY[0] + 9 * S[(r + 8) % 32]);
            SpawnBullet(8);
        }
        if (ActorAnim[8] < 20)
            SetDisplayFlags(FrameCounter % 4 < 2 ? DisplayUnblanked : DisplayBlank);
        if (ActorAnim[8] == 1)
            SetDisplayFlags(DisplayUnblanked);
        ActorAnim[8]--;
    }
}

void BossUpdate()
{
    switch (LevelIndex) {
    case 0: SwayingBody(); break;
    case 1: OrbitedCore(); break;
    case 2: Snake(); break;
    case 3: Gate(); break;
    case 4: Warden(); break;
    case 5: Waves(); break;
    case 6: BroodMother(); break;
    case 7: Sorcerer(); break;
    }
    if (ActorHp[1] < 1)
        BossDefeated();
}
