// SPDX-License-Identifier: MIT
// bullets.cpp -- the sixteen enemy bullet slots and the burst, four
// particles flying apart diagonally from a point.
//
// Bullets keep position and speed in quarter pixels so that a slanted
// bullet can move by fractions of a pixel; the pixel is the floor of a
// quarter.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"

int BulletKind[BulletSlots];
int BulletX[BulletSlots] = { -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8 };
int BulletY[BulletSlots] = { -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8 };
int BulletDx[BulletSlots], BulletDy[BulletSlots];

int BurstStep = 8;   // 1-7 while it runs, 8 idle
int BurstX, BurstY;

constinit const StateVar BulletState[] = {
    StateRow("BulletKind", BulletKind, {0, 3}),
    StateRow("BulletX", BulletX, StatePosition, -8),
    StateRow("BulletY", BulletY, StatePosition, -8),
    StateRow("BulletDx", BulletDx, StatePosition),
    StateRow("BulletDy", BulletDy, StatePosition),
    StateRow("BurstStep", BurstStep, {0, 8}, 8),
    StateRow("BurstX", BurstX, StatePosition, 0, LifeRun),
    StateRow("BurstY", BurstY, StatePosition, 0, LifeRun),
    {},
};

static bool BulletSlot(int b) { return b >= 0 && b < BulletSlots; }

// What a bullet of this slot looks like: 0 fires none.
static int BulletLook(int slot)
{
    int kind = ActorKind[slot];
    if (BossFight || kind >= KindFirstGuardian)
        return 3;
    return kind >= 0 ? EnemyKindTable[kind][KindBulletLook] : 0;
}

static int Abs(int v) { return v < 0 ? -v : v; }

// Aimed at the hero, one pixel per frame along the longer axis. An actor
// standing exactly on the hero has nothing to aim at and fires nothing.
void SpawnBullet(int slot)
{
    if (slot < 0 || slot >= ActorSlots)
        return;
    int b = 0;
    while (b < BulletSlots && BulletKind[b] != 0)
        b++;
    int look = BulletLook(slot);
    int ax = Abs(ActorX[0] - ActorX[slot]);
    int ay = Abs(ActorY[0] - ActorY[slot]);
    if (b == BulletSlots || look == 0 || (ax == 0 && ay == 0))
        return;

    BulletX[b] = 4 * ActorX[slot] + 48;
    BulletY[b] = 4 * ActorY[slot] + 32;
    BulletDx[b] = 4 * (ActorX[0] - ActorX[slot]);
    BulletDy[b] = 4 * (ActorY[0] - ActorY[slot]);
    if (ax == 0) {
        BulletDy[b] /= ay;
    } else if (ay == 0) {
        BulletDx[b] /= ax;
    } else {
        int d = ax > ay ? ax : ay;
        BulletDx[b] /= d;
        BulletDy[b] /= d;
    }
    BulletKind[b] = look;
}

// Over floor, conveyors, chasms and holes; gone at the first block of
// code 32 or more, false walls included, or at the room's edge.
void UpdateBullet(int b)
{
    if (!BulletSlot(b) || BulletKind[b] == 0)
        return;
    BulletX[b] += BulletDx[b];
    BulletY[b] += BulletDy[b];
    int px = BulletX[b] >> 2;
    int py = BulletY[b] >> 2;
    int code = RoomMapCode((px + 4) >> 4, (py + 4) >> 4);
    if (px > -8 && px < 255 && py > -8 && py < 255 && code < BlockFire) {
        int look = BulletKind[b] >= 1 && BulletKind[b] <= 3 ? BulletKind[b] : 3;
        SetSprite(BulletSprite + b, CellBullet + look, px - ScrollX, py - ScrollY);
    } else {
        ClearBullet(b);
    }
}

void ClearBullet(int b)
{
    if (!BulletSlot(b))
        return;
    BulletKind[b] = 0;
    BulletX[b] = -8;
    BulletY[b] = -8;
    BulletDx[b] = 0;
    BulletDy[b] = 0;
    HideSprite(BulletSprite + b);
}

// One step every second frame; seven positions, then the sprites go.
void UpdateBurst()
{
    if (BurstStep >= 8 || FramePhase2 != 0)
        return;
    int sprite = BurstSprite;
    for (int j = -1; j <= 1; j += 2)
        for (int i = -1; i <= 1; i += 2)
            SetSprite(sprite++, CellBurst, BurstX + i * BurstStep - ScrollX,
                      BurstY + j * BurstStep - ScrollY);
    BurstStep++;
    if (BurstStep == 8)
        for (int k = 0; k < 4; k++)
            HideSprite(BurstSprite + k);
}
