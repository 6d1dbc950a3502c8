// SPDX-License-Identifier: MIT
// The hero's shots: limits and speeds by element, the start point and the
// target, the blocks each element breaks, homing and steering at level 3,
// STONE's fall, its flight over walls and its sinking in chasms.
#include "combatfixture.h"

namespace {

class Shots : public CombatTest {};

TEST_F(Shots, LimitOfShotsAtOnceByElement)
{
    const int limits[5] = { 0, 3, 3, 4, 2 };
    for (int element = 1; element <= 4; element++) {
        ClearShotsAndBullets();
        WeaponElement = element;
        ActorX[0] = 112;
        ActorY[0] = 120;
        ActorDir[0] = 0;
        for (int press = 0; press < 6; press++) {
            Step(KeyShot);
            Step(0);
        }
        EXPECT_EQ(LiveShots(), limits[element]) << "element " << element;
        for (int s = 0; s < limits[element]; s++)
            EXPECT_EQ(ShotKind[s], element);
        EXPECT_TRUE(Sounds().count(SoundShot));
    }
}

TEST_F(Shots, FiredFromTheHeroBySpeedAndFacing)
{
    struct Case {
        int element, dir, dx, dy, fall;
    } cases[] = {
        { 1, 0, 0, -2, 0 }, { 1, 1, 2, -2, 0 }, { 2, 2, 2, 0, 0 }, { 2, 3, 2, 2, 0 },
        { 3, 4, 0, 3, 0 },  { 3, 5, -3, 3, 0 }, { 4, 6, -1, 0, 1 }, { 4, 7, -1, -1, 1 },
    };
    for (const Case &c : cases) {
        ClearShot(0);
        WeaponElement = c.element;
        ActorDir[0] = c.dir;
        ActorX[0] = 100;
        ActorY[0] = 90;
        ActorZ[0] = -12;
        FireShot(0);
        EXPECT_EQ(ShotKind[0], c.element);
        EXPECT_EQ(ShotDx[0], c.dx) << "facing " << c.dir;
        EXPECT_EQ(ShotDy[0], c.dy) << "facing " << c.dir;
        EXPECT_EQ(ShotFall[0], c.fall);
        EXPECT_EQ(ShotX[0], 112);
        EXPECT_EQ(ShotY[0], 98);
        EXPECT_EQ(ShotZ[0], -12);
        EXPECT_EQ(ShotBounces[0], 0);
    }
    // Level 6's boss is fought from below: every shot goes straight up.
    LevelIndex = 5;
    BossFight = 1;
    ClearShot(0);
    WeaponElement = 3;
    ActorDir[0] = 2;
    FireShot(0);
    EXPECT_EQ(ShotDx[0], 0);
    EXPECT_EQ(ShotDy[0], -3);
}

TEST_F(Shots, TargetIsTheHighestDamageableSlot)
{
    FireShot(0);
    EXPECT_EQ(ShotTarget[0], 0);   // nothing damageable in the room
    Put(2, 1, 50, 50);
    Put(5, 36, 60, 60);            // an item is shot-proof
    FireShot(1);
    EXPECT_EQ(ShotTarget[1], 2);
    ActorHp[7] = 0;                // a dying actor still counts
    FireShot(2);
    EXPECT_EQ(ShotTarget[2], 7);
}

TEST_F(Shots, EachBlockByElementAndLevel)
{
    struct Case {
        int code, shot, element, level, after;
        bool flies;
    } cases[] = {
        { 33, 2, 2, 1, 33, false },    // ICE at level 1 breaks nothing
        { 33, 2, 2, 2, 0, false },     // its own element from level 2
        { 32, 2, 2, 4, 32, false },    // another element never
        { 35, 4, 4, 2, 0, false },
        { 37, 1, 1, 2, 37, false },    // hard blocks from level 3
        { 36, 3, 3, 3, 0, false },
        { 37, 2, 2, 4, 0, false },
        { 38, 1, 1, 1, 39, false },    // cracked: the first hit marks it
        { 39, 3, 3, 1, 0, false },     // the second breaks it
        { 40, 1, 1, 4, 40, false },
        { 255, 1, 1, 4, 255, false },
        { 255, 4, 4, 1, 255, true },   // STONE flies over walls
        { 254, 4, 4, 1, 254, false },  // but not over false walls
        { 15, 1, 1, 1, 15, true },     // chasms stop nothing
    };
    for (const Case &c : cases) {
        Enter(0, 0, 0);
        BurstStep = 8;
        int before = BreakableLeft;
        RoomMap[5 * 16 + 8] = c.code;
        WeaponElement = c.element;
        WeaponLevel = c.level;
        PutShot(0, c.shot, 128 - 4, 80 - 4, 2, 0);   // over block (8, 5)
        ForgetSounds();
        UpdateShot(0);
        EXPECT_EQ(Code(8, 5), c.after) << "code " << c.code << " level " << c.level;
        EXPECT_EQ(ShotKind[0] != 0, c.flies) << "code " << c.code;
        bool broken = c.after == 0 && c.code != 0;
        EXPECT_EQ(BurstStep, broken ? 1 : 8) << "code " << c.code;
        EXPECT_EQ(Sounds().count(SoundBreak), broken ? 1u : 0u);
        EXPECT_EQ(BreakableLeft, before - (broken ? 1 : 0));
        if (broken) {
            EXPECT_EQ(BurstX, 16 * 8 + 4);
            EXPECT_EQ(Cell(8, 5), 158);
        }
    }
}

TEST_F(Shots, CrackedBlockInRoomSevenGivesItsItem)
{
    SetFixtureRoom(0, 1, 0, '7', 100, 90);
    SetWorldRoomFlag(1, 0);   // cleared before: a broken cracked block offers the item again
    Enter(0, 1, 0);
    RoomMap[5 * 16 + 8] = BlockCrackedHit;
    PutShot(0, 1, 124, 76, 2, 0);
    UpdateShot(0);
    EXPECT_EQ(ActorKind[6], 110);
    EXPECT_EQ(ActorX[6], 100);
    EXPECT_EQ(ActorHp[6], 240);
}

TEST_F(Shots, FireHomesOnlyAtLevelThreeBeforeABounce)
{
    struct Case {
        int level, weapon, bounces;
        bool homes;
    } cases[] = {
        { 3, 1, 0, true },
        { 4, 1, 0, false },
        { 2, 1, 0, false },
        { 3, 1, 1, false },
        { 3, 2, 0, false },   // steering follows the weapon held now
    };
    for (const Case &c : cases) {
        ClearRoomActors();
        Put(3, 1, 150, 150);
        WeaponLevel = c.level;
        WeaponElement = 1;
        PutShot(0, 1, 100, 100, 2, 0);
        ShotTarget[0] = 3;
        ShotBounces[0] = c.bounces;
        WeaponElement = c.weapon;
        AtFrame(4);
        for (int f = 0; f < 12; f++) {
            UpdateShot(0);
            AdvanceFrameCounter();
        }
        if (c.homes) {
            EXPECT_EQ(ShotDy[0], 2) << "level " << c.level;   // turned toward (150, 150), at most 2
            EXPECT_EQ(ShotDx[0], 2);
            EXPECT_EQ(ShotKind[0], 1);   // look and kind unchanged
        } else {
            EXPECT_EQ(ShotDy[0], 0) << "level " << c.level << " weapon " << c.weapon;
            EXPECT_EQ(ShotY[0], 100);
        }
    }
    // Only on the 4-frame phase 0: three frames off the phase change nothing.
    WeaponLevel = 3;
    WeaponElement = 1;
    PutShot(0, 1, 100, 100, 2, 0);
    ShotTarget[0] = 3;
    for (int n : { 5, 6, 7 }) {
        AtFrame(n);
        UpdateShot(0);
    }
    EXPECT_EQ(ShotDy[0], 0);
    // A target gone shot-proof is no longer followed.
    ActorHp[3] = 240;
    AtFrame(8);
    UpdateShot(0);
    EXPECT_EQ(ShotDy[0], 0);
}

TEST_F(Shots, StoneSteersByTheDirectionsHeldAtLevelThree)
{
    WeaponElement = 4;
    WeaponLevel = 3;
    PutShot(0, 4, 100, 100, 1, 0);
    PrevButtons = ButtonUp | ButtonLeft;
    UpdateShot(0);
    EXPECT_EQ(ShotDx[0], -1);
    EXPECT_EQ(ShotDy[0], -1);
    PrevButtons = KeyShot;   // no direction: it keeps its way
    UpdateShot(0);
    EXPECT_EQ(ShotDx[0], -1);
    EXPECT_EQ(ShotDy[0], -1);
    PrevButtons = ButtonDown;
    UpdateShot(0);
    EXPECT_EQ(ShotDx[0], 0);
    EXPECT_EQ(ShotDy[0], 1);
    WeaponLevel = 4;
    PrevButtons = ButtonRight;
    UpdateShot(0);
    EXPECT_EQ(ShotDx[0], 0);
}

TEST_F(Shots, StoneFallsFromTheAirAndSinksInChasms)
{
    WeaponElement = 4;
    PutShot(0, 4, 100, 60, 1, 0, -5);
    for (int f = 1; f <= 7; f++) {
        UpdateShot(0);
        EXPECT_EQ(ShotZ[0], f < 5 ? -5 + f : 0);
    }
    EXPECT_EQ(Sprites[ShotSprite][SpriteWord], CellShot + ElementStone);
    EXPECT_EQ(Sprites[ShotSprite][SpriteY], ShotY[0] - ScrollY);

    // Over a chasm: one pixel more per frame, gone once below 8.
    for (int c = 0; c < 16; c++)
        RoomMap[4 * 16 + c] = BlockChasm;
    PutShot(0, 4, 100, 60, 1, 0, -3);
    int frames = 0;
    while (ShotKind[0] && frames < 50) {
        UpdateShot(0);
        frames++;
        if (frames == 1) {
            EXPECT_EQ(ShotZ[0], -1);
        }
    }
    EXPECT_EQ(frames, 10);   // -1, 1, then a pixel a frame down to 8; at 9 it is gone
    EXPECT_EQ(Sprites[ShotSprite][SpriteWord], CellBlank);
    // Another element flies over the chasm.
    PutShot(0, 1, 100, 60, 1, 0, 0);
    UpdateShot(0);
    UpdateShot(0);
    EXPECT_EQ(ShotZ[0], 0);
    EXPECT_EQ(ShotKind[0], 1);
}

TEST_F(Shots, LeavesTheRoomAtItsEdges)
{
    // Near the left edge the block column is -1: floor, and no read
    // outside the map. At x -8 the shot is gone.
    PutShot(0, 1, -5, 100, -1, 0);
    UpdateShot(0);
    EXPECT_EQ(ShotX[0], -6);
    UpdateShot(0);
    EXPECT_EQ(ShotKind[0], 1);
    EXPECT_EQ(ShotX[0], -7);
    UpdateShot(0);
    EXPECT_EQ(ShotKind[0], 0);
    EXPECT_EQ(ShotX[0], -8);
    PutShot(1, 3, 250, 252, 3, 3);
    UpdateShot(1);   // 253, 255
    EXPECT_EQ(ShotKind[1], 0);
    // A wall at the far end of a row is not read from the next row's start.
    RoomMap[6 * 16 + 0] = BlockWall;
    PutShot(2, 1, 253, 90, 1, 0);   // column 16 of row 5 -> floor
    UpdateShot(2);
    EXPECT_EQ(ShotKind[2], 1);
}

} // namespace
