// bullets.cpp -- the sixteen enemy bullet slots (quarter pixels) and the
// burst: four particles flying apart diagonally from a point.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/driver.h"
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

void SpawnBullet(int) {}

void UpdateBullet(int) {}

void ClearBullet(int b)
{
    if (b < 0 || b >= BulletSlots)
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
            SetSprite(sprite++, 52, BurstX + i * BurstStep - ScrollX,
                      BurstY + j * BurstStep - ScrollY);
    BurstStep++;
    if (BurstStep == 8)
        for (int k = 0; k < 4; k++)
            HideSprite(BurstSprite + k);
}
