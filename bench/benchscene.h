// SPDX-License-Identifier: MIT
// benchscene.h -- what a benchmark of whole field frames puts back before
// each iteration, so that every frame measured is the same one, and the
// field loop's frame without its present and poll.
#pragma once

#include "actors/actors.h"
#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "screens/screens.h"

#include <cstring>

struct Scene {
    int actors[11][ActorSlots];
    int shots[8][ShotSlots];
    int bullets[5][BulletSlots];
    unsigned char roomMap[256];
    unsigned char frame;
    unsigned random;
    int prev, exp, left, hp, bossFight;
};

inline int *const SceneActorTables[11] = { ActorKind, ActorX, ActorY, ActorZ, ActorVx, ActorVy,
                                           ActorVz, ActorHp, ActorDir, ActorAnim, ActorHurt };
inline int *const SceneShotTables[8] = { ShotKind, ShotX, ShotY, ShotZ, ShotDx, ShotDy, ShotFall, ShotBounces };
inline int *const SceneBulletTables[5] = { BulletKind, BulletX, BulletY, BulletDx, BulletDy };

inline void TakeScene(Scene &s)
{
    for (int i = 0; i < 11; i++)
        std::memcpy(s.actors[i], SceneActorTables[i], sizeof s.actors[i]);
    for (int i = 0; i < 8; i++)
        std::memcpy(s.shots[i], SceneShotTables[i], sizeof s.shots[i]);
    for (int i = 0; i < 5; i++)
        std::memcpy(s.bullets[i], SceneBulletTables[i], sizeof s.bullets[i]);
    std::memcpy(s.roomMap, RoomMap, sizeof RoomMap);
    s.frame = FrameCounter;
    s.random = RandomState;
    s.prev = PrevButtons;
    s.exp = PlayerExp;
    s.left = EnemiesLeft;
    s.hp = PlayerHp;
    s.bossFight = BossFight;
}

inline void PutSceneBack(const Scene &s)
{
    for (int i = 0; i < 11; i++)
        std::memcpy(SceneActorTables[i], s.actors[i], sizeof s.actors[i]);
    for (int i = 0; i < 8; i++)
        std::memcpy(SceneShotTables[i], s.shots[i], sizeof s.shots[i]);
    for (int i = 0; i < 5; i++)
        std::memcpy(SceneBulletTables[i], s.bullets[i], sizeof s.bullets[i]);
    std::memcpy(RoomMap, s.roomMap, sizeof RoomMap);
    FrameCounter = s.frame - 1;
    AdvanceFrameCounter();
    RandomState = s.random;
    PrevButtons = s.prev;
    PlayerExp = s.exp;
    EnemiesLeft = s.left;
    PlayerHp = s.hp;
    BossFight = s.bossFight;
}

// The field loop's frame without the frame wait's present and poll.
inline void FieldLogic()
{
    FieldStep(ButtonRight);
    AdvanceFrameCounter();
}
