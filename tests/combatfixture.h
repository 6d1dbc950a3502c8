// SPDX-License-Identifier: MIT
// combatfixture.h -- the field fixture with a fresh fight: an open room
// of floor (walls and blocks drawn in per test), no actors but the hero,
// no shots or bullets, the weapon at FIRE level 1, and the sound effects
// each test may ask about.
#pragma once

#include "fieldfixture.h"

#include "screens/screens.h"
#include "sound/sound.h"

#include <set>

class CombatTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        WeaponElement = 1;
        WeaponLevel = 1;
        for (int e = 0; e < 4; e++) {
            MagicPoints[e] = 1;
            MagicPointsMax[e] = 1;
        }
        DropCycle = 0;
        PlayerExp = 0;
        TotalExp = 0;
        ActorHurt[0] = 0;
        ActorVx[0] = ActorVy[0] = 0;
        RandomState = 1;
        ScrollX = 16;
        ScrollY = 60;
        Enter(0, 0, 0);
        EnemiesLeft = 0;
        ForgetSounds();
    }

    // Sound effects started since the last call (each effect's re-trigger
    // guard is set when it starts).
    static void ForgetSounds()
    {
        for (int n = 0; n < EffectCount; n++)
            EffectGuard[n] = 0;
    }
    static std::set<int> Sounds()
    {
        std::set<int> played;
        for (int n = 0; n < EffectCount; n++)
            if (EffectGuard[n] > 0)
                played.insert(n);
        ForgetSounds();
        return played;
    }

    // An actor in slot s as PlaceRoomActors would put it there.
    static void Put(int s, int kind, int x, int y, int hp = -1)
    {
        ActorKind[s] = kind;
        ActorX[s] = x;
        ActorY[s] = y;
        ActorZ[s] = 0;
        ActorVx[s] = ActorVy[s] = ActorVz[s] = 0;
        ActorDir[s] = 0;
        ActorAnim[s] = 1;
        ActorHp[s] = hp >= 0 ? hp : kind < 16 ? EnemyKindTable[kind][KindHealth] : 240;
    }

    // A flying shot of an element at (x, y), height z, speed (dx, dy).
    static void PutShot(int s, int element, int x, int y, int dx = 0, int dy = 0, int z = 0)
    {
        ShotKind[s] = element;
        ShotX[s] = x;
        ShotY[s] = y;
        ShotZ[s] = z;
        ShotDx[s] = dx;
        ShotDy[s] = dy;
        ShotFall[s] = element == 4 ? 1 : 0;
        ShotBounces[s] = 0;
        ShotTarget[s] = 0;
    }

    // A bullet whose pixel lies at (px, py).
    static void PutBullet(int b, int look, int px, int py, int dx = 0, int dy = 0)
    {
        BulletKind[b] = look;
        BulletX[b] = 4 * px;
        BulletY[b] = 4 * py;
        BulletDx[b] = dx;
        BulletDy[b] = dy;
    }

    // Sets the frame counter so that the next phases are those of n.
    static void AtFrame(int n)
    {
        FrameCounter = (unsigned char)(n - 1);
        AdvanceFrameCounter();
    }

    static int LiveShots()
    {
        int n = 0;
        for (int s = 0; s < ShotSlots; s++)
            n += ShotKind[s] > 0;
        return n;
    }
    static int LiveBullets()
    {
        int n = 0;
        for (int b = 0; b < BulletSlots; b++)
            n += BulletKind[b] > 0;
        return n;
    }

    // The field loop's contact tests of one frame.
    static void Contacts()
    {
        for (int slot = 1; slot <= 6; slot++) {
            HitEnemyWithShots(slot);
            TouchPlayer(slot);
        }
        for (int b = 0; b < BulletSlots; b++)
            HitPlayerWithBullet(b);
    }
};
