// SPDX-License-Identifier: MIT
// actors.cpp -- the actor table, the enemy kind table, the one random
// generator, the per-frame order of the actor step, the camera and the
// screen shake.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "magic/magic.h"

int ActorKind[ActorSlots];
int ActorX[ActorSlots];
int ActorY[ActorSlots];
int ActorZ[ActorSlots];
int ActorVx[ActorSlots];
int ActorVy[ActorSlots];
int ActorVz[ActorSlots];
int ActorHp[ActorSlots];
int ActorDir[ActorSlots];
int ActorAnim[ActorSlots];
int ActorHurt[ActorSlots];

// Health, then the damage a shot of FIRE, ICE, WIND, STONE does, then the
// look of the kind's bullets (0 fires none).
const int EnemyKindTable[EnemyKinds][6] = {
    //  hp  fire ice wind stone bullet
    {    0,   0,  0,   0,   0,   0 },   // 0 the hero
    {   16,   4,  1,   2,   3,   0 },   // 1 walker
    {   40,   0,  4,   1,  20,   0 },   // 2 vertical pacer
    {   20,   4,  0,   1,   5,   0 },   // 3 diagonal bouncer
    {   30,   5,  4,   1,  15,   0 },   // 4 hopper
    {    8,   0,  0,   0,   1,   2 },   // 5 turret
    {   20,   4,  2,   1,   0,   3 },   // 6 hovering shooter
    {    3,   0,  0,   1,   0,   1 },   // 7 chaser
    {   12,   4,  2,   1,   0,   0 },   // 8 fast chaser
    {   99,   0,  0,   0,   0,   0 },   // 9 slow walker
    {   80,   0,  2,   1,   1,   3 },   // 10 guardian: bullet rain
    {   60,   0,  0,   0,   0,   3 },   // 11 guardian: minions
    {   40,   1,  1,   0,   2,   3 },   // 12 guardian: scatter
    {   99,   1,  1,   2,   0,   0 },   // 13 guardian: leaper
    {   20,   1,  1,   1,   1,   3 },   // 14 minion
    {    1,   1,  1,   1,   1,   3 },   // 15 decoy
};
static_assert(sizeof EnemyKindTable / sizeof EnemyKindTable[0] == EnemyKinds);

unsigned RandomState = 1;

// The random generator is never reseeded: it runs on through every game.
constinit const StateVar ActorState[] = {
    StateRow("ActorKind", ActorKind, StateByteValue),
    StateRow("ActorX", ActorX, StatePosition),
    StateRow("ActorY", ActorY, StatePosition),
    StateRow("ActorZ", ActorZ, StatePosition),
    StateRow("ActorVx", ActorVx, StatePosition),
    StateRow("ActorVy", ActorVy, StatePosition),
    StateRow("ActorVz", ActorVz, StatePosition),
    StateRow("ActorHp", ActorHp, StatePosition),
    StateRow("ActorDir", ActorDir, StatePosition),
    StateRow("ActorAnim", ActorAnim, StatePosition),
    StateRow("ActorHurt", ActorHurt, StatePosition),
    StateRow("PlayerHp", PlayerHp, StatePosition, 0, LifeAlias),
    StateRow("RandomState", RandomState, {0, 4294967295LL}, 1, LifeRun),
    {},
};

// Bits 16-30 of a linear congruential step; 0-32767.
int RandomDraw()
{
    RandomState = RandomState * 214013u + 2531011u;
    return (int)((RandomState >> 16) & 32767);
}

void ClearRoomActors()
{
    for (int s = 1; s < ActorSlots; s++) {
        ActorKind[s] = KindEmpty;
        ActorX[s] = 255;
        ActorY[s] = 255;
        ActorHp[s] = HpUntouchable;
        ActorZ[s] = 0;
        ActorVx[s] = 0;
        ActorVy[s] = 0;
        ActorVz[s] = 0;
        ActorDir[s] = 0;
        ActorAnim[s] = 0;
    }
}

void UpdateActors()
{
    if (SpellEffect != SpellEffectTimeStop) {
        if (BossFight)
            BossUpdate();
        else
            for (int s = 1; s <= 6; s++)
                UpdateEnemy(s);
        for (int b = 0; b < BulletSlots; b++)
            UpdateBullet(b);
    }
    for (int s = 0; s < ShotSlots; s++)
        UpdateShot(s);
    // Each slot in turn: a beaten boss part flies on (in TIME STOP too), the
    // slot is drawn, and level 6's beam, drawn, hurts.
    for (int s = 0; s <= 6; s++) {
        FlyOffBeatenPart(s);
        DrawActorSprites(s);
        HitPlayerWithBeam(s);
    }
    FollowCamera();
    UpdateBurst();
}

// Keeps the hero inside a box of the screen, one pixel per frame, and
// never shows more than 4 pixels past a room edge.
void FollowCamera()
{
    if (ActorX[0] - ScrollX < 96)
        ScrollX = ScrollX - 1 < 4 ? 4 : ScrollX - 1;
    if (ActorX[0] - ScrollX > 128)
        ScrollX = ScrollX + 1 > 28 ? 28 : ScrollX + 1;
    if (ActorY[0] - ScrollY < 64)
        ScrollY = ScrollY - 1 < 4 ? 4 : ScrollY - 1;
    if (ActorY[0] - ScrollY > 80)
        ScrollY = ScrollY + 1 > 108 ? 108 : ScrollY + 1;

    // Level 6's boss fight rolls the background; the sprites keep ScrollY.
    if (LevelIndex == 5 && BossFight)
        SetScroll(0, ScrollX, 255 - FrameCounter);
    else
        SetScroll(0, ScrollX, ScrollY);
}

void ShakeScreen()
{
    EnterLoop(LoopShake);
    for (int i = 0; i < 16; i++) {
        int dy = RandomDraw() % 7 - 3;
        int dx = RandomDraw() % 7 - 3;
        SetScroll(0, ScrollX + dx, ScrollY + dy);
        WaitFrames(1);
    }
}
