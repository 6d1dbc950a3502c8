// SPDX-License-Identifier: MIT
// Hits: damage by the enemy table, pushes and bounces, kills counted once,
// cleared rooms and their exclusions, the boss-fight forms, decoys, the
// hero touching enemies, guardians, orbs and items, and experience.
#include "combatfixture.h"

namespace {

class Hits : public CombatTest {};

TEST_F(Hits, DamageByTheEnemyTableAndThePush)
{
    struct Case {
        int kind, element, damage;
    } cases[] = {
        { 1, 1, 4 }, { 1, 2, 1 }, { 1, 3, 2 }, { 1, 4, 3 },
        { 2, 1, 0 }, { 2, 4, 20 }, { 4, 1, 5 }, { 5, 4, 1 },
        { 7, 3, 1 }, { 9, 2, 0 }, { 12, 3, 0 }, { 14, 2, 1 },
    };
    for (const Case &c : cases) {
        ClearShotsAndBullets();
        Put(1, c.kind, 100, 100);
        int hp = ActorHp[1];
        PutShot(0, c.element, 108 + 9, 108 - 9, 2, -2);
        ForgetSounds();
        HitEnemyWithShots(1);
        EXPECT_EQ(ActorHp[1], hp - c.damage) << "kind " << c.kind << " element " << c.element;
        EXPECT_EQ(ShotKind[0], 0);   // used up, whatever the damage
        EXPECT_EQ(ActorX[1], 102);
        EXPECT_EQ(ActorY[1], 98);
        std::set<int> heard = Sounds();
        EXPECT_EQ(heard.count(SoundHit), c.damage > 0 ? 1u : 0u);
        EXPECT_EQ(heard.count(SoundDeflect), c.damage > 0 ? 0u : 1u);
    }
    // Ten pixels off on any axis, height included, is a miss.
    for (int axis = 0; axis < 3; axis++) {
        Put(1, 1, 100, 100);
        PutShot(0, 1, 108 + (axis == 0) * 10, 108 - (axis == 1) * 10, 0, 0, (axis == 2) * -10);
        HitEnemyWithShots(1);
        EXPECT_EQ(ShotKind[0], 1) << axis;
        EXPECT_EQ(ActorHp[1], 16);
    }
}

TEST_F(Hits, ShotsBounceOffShotProofActorsNineTimes)
{
    Put(2, 36, 100, 100);   // an item
    PutShot(0, 1, 108, 108, 0, -2);
    HitEnemyWithShots(2);
    EXPECT_EQ(ShotDx[0], 2);
    EXPECT_EQ(ShotDy[0], 2);
    EXPECT_EQ(ActorY[2], 98);   // pushed by the speed before the bounce
    EXPECT_TRUE(Sounds().count(SoundDeflect));
    HitEnemyWithShots(2);
    EXPECT_EQ(ShotDx[0], -2);
    EXPECT_EQ(ShotDy[0], 2);
    for (int n = 3; n <= 8; n++) {
        ActorX[2] = ActorY[2] = 100;
        HitEnemyWithShots(2);
        EXPECT_EQ(ShotBounces[0], n);
    }
    EXPECT_EQ(ShotKind[0], 1);
    ActorX[2] = ActorY[2] = 100;
    HitEnemyWithShots(2);
    EXPECT_EQ(ShotKind[0], 0);
    EXPECT_EQ(ActorHp[2], 240);
    // Health 255 is not hit at all.
    ActorHp[2] = 255;
    PutShot(1, 1, 108, 108, 0, -2);
    HitEnemyWithShots(2);
    EXPECT_EQ(ShotDy[1], -2);
}

TEST_F(Hits, KillCountedOnceAndTheSecondShotFliesOn)
{
    Put(3, 8, 100, 100, 4);
    EnemiesLeft = 2;
    PutShot(0, 1, 108, 108, 2, 0);
    PutShot(1, 1, 109, 108, 2, 0);
    HitEnemyWithShots(3);
    EXPECT_EQ(ActorHp[3], 0);
    EXPECT_EQ(ActorVz[3], -4);
    EXPECT_EQ(ActorAnim[3], 4);
    EXPECT_EQ(EnemiesLeft, 1);
    EXPECT_EQ(PlayerExp, 8);
    EXPECT_EQ(ShotKind[0], 0);
    EXPECT_EQ(ShotKind[1], 1);
    EXPECT_TRUE(Sounds().count(SoundEnemyDies));
    HitEnemyWithShots(3);   // the next frame: a dying enemy is not hit
    EXPECT_EQ(ShotKind[1], 1);
    EXPECT_EQ(EnemiesLeft, 1);
    // With flag 16.4 the experience doubles.
    SetFlag(FlagItems, ItemDoubleExp);
    Put(4, 8, 100, 100, 1);
    PutShot(2, 1, 108, 108);
    HitEnemyWithShots(4);
    EXPECT_EQ(PlayerExp, 8 + 16);
    EXPECT_EQ(TotalExp, 8 + 16);
}

TEST_F(Hits, LastCountedKillClearsTheRoom)
{
    struct Case {
        int code;
        bool cleared;
    } cases[] = {
        { ' ', true }, { '!', true }, { '$', true }, { 'O', true },
        { '"', false }, { '(', false }, { 0, false }, { 'P', false }, { 241, false },
    };
    for (const Case &c : cases) {
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        SetFixtureRoom(0, 2, 1, c.code, 4, 4);
        SetFixtureActor(0, 2, 1, 1, 3, 40, 40);
        SetFixtureActor(0, 2, 1, 2, 5, 200, 40);   // a turret is not counted
        DrawFixtureRoom(0, 2, 1, { "", "", "", "", "", "", "", "", "", "", "#######FF#######",
                                   "#######FF#######", "#######FF#######", "#######FF#######" });
        Enter(0, 2, 1);
        ASSERT_EQ(EnemiesLeft, 1);
        ActorHp[1] = 1;
        PutShot(0, 1, 48, 48);
        ForgetSounds();
        HitEnemyWithShots(1);
        EXPECT_EQ(EnemiesLeft, 0);
        EXPECT_EQ(TestWorldRoomFlag(2, 1), c.cleared) << "room code " << c.code;
        EXPECT_EQ(Sounds().count(SoundRoomEvent), c.cleared ? 1u : 0u) << c.code;
        if (c.code == ' ' || c.code == '!') {
            EXPECT_EQ(Code(7, 10), 0);   // the passage is open
            EXPECT_EQ(Code(8, 13), 0);
        }
        EXPECT_EQ(ActorKind[2], 5);
    }
    // A room already cleared runs nothing again.
    SetFixtureRoom(0, 2, 1, ' ');
    SetWorldRoomFlag(2, 1);
    Enter(0, 2, 1);
    ActorHp[1] = 1;
    PutShot(0, 1, 48, 48);
    ForgetSounds();
    HitEnemyWithShots(1);
    EXPECT_EQ(Sounds().count(SoundRoomEvent), 0u);
}

TEST_F(Hits, PuzzleRoomOpensWhenBothTurretsStandNearTheTop)
{
    SetFixtureRoom(0, 2, 1, '(', 6, 6);
    Enter(0, 2, 1);
    Put(1, 5, 60, 37);
    Put(2, 5, 120, 34);
    PutShot(0, 3, 68, 45, 0, -3);   // pushes turret 1 to y 34
    HitEnemyWithShots(1);
    EXPECT_EQ(ActorY[1], 34);
    EXPECT_TRUE(TestWorldRoomFlag(2, 1));
    EXPECT_TRUE(Sounds().count(SoundRoomEvent));

    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    Enter(0, 2, 1);
    Put(1, 5, 60, 40);
    Put(2, 5, 120, 34);
    PutShot(0, 3, 68, 48, 0, -3);   // 37: not yet
    HitEnemyWithShots(1);
    EXPECT_FALSE(TestWorldRoomFlag(2, 1));
}

TEST_F(Hits, BossFightRangeDamageAndNoExperience)
{
    BossFight = 1;
    LevelIndex = 2;
    struct Case {
        int level, index, damage;
    } cases[] = {
        { 1, 2, 1 }, { 2, 2, 2 }, { 3, 2, 4 }, { 4, 2, 8 },
        { 1, 7, 0 }, { 2, 7, 0 }, { 3, 7, 1 }, { 4, 7, 2 },   // level 8's boss: a quarter
    };
    for (const Case &c : cases) {
        WeaponLevel = c.level;
        LevelIndex = c.index;
        Put(1, 113, 100, 100, 40);
        PutShot(0, 2, 108 + 15, 108 - 15);   // slot 1 is hit within 16
        ForgetSounds();
        HitEnemyWithShots(1);
        EXPECT_EQ(ActorHp[1], 40 - c.damage) << c.level << " " << c.index;
        EXPECT_EQ(ShotKind[0], 0);
        EXPECT_EQ(Sounds().count(c.damage ? SoundHit : SoundDeflect), 1u);
    }
    Put(2, 117, 100, 100, 30);
    PutShot(0, 2, 108 + 15, 108);
    HitEnemyWithShots(2);
    EXPECT_EQ(ShotKind[0], 2);   // other slots within 10
    PutShot(0, 2, 108 + 9, 108);
    HitEnemyWithShots(2);
    EXPECT_EQ(ShotKind[0], 0);
    // A kill in a fight: the hop, but no experience and no count.
    WeaponLevel = 4;
    LevelIndex = 2;
    EnemiesLeft = 3;
    Put(3, 128, 100, 100, 8);
    PutShot(1, 1, 108, 108);
    HitEnemyWithShots(3);
    EXPECT_EQ(ActorHp[3], 0);
    EXPECT_EQ(ActorVz[3], -4);
    EXPECT_EQ(EnemiesLeft, 3);
    EXPECT_EQ(PlayerExp, 0);
    // A part the boss sends away keeps its health as kind 255: an empty
    // slot, which a shot passes.
    Put(4, KindEmpty, 100, 100, HpShotProof);
    PutShot(2, 1, 108, 108, 0, -2);
    HitEnemyWithShots(4);
    EXPECT_EQ(ShotKind[2], 1);
    EXPECT_EQ(ActorY[4], 100);
}

TEST_F(Hits, DecoyScattersTheRoomAndFiresSixteenBullets)
{
    Put(1, 12, 120, 120);
    Put(3, 15, 100, 100, 1);
    Put(5, 36, 30, 30);
    PutShot(0, 1, 108, 108, 2, 0);
    HitEnemyWithShots(3);
    EXPECT_EQ(ShotKind[0], 1);   // it flies on
    EXPECT_EQ(ShotX[0], 108);
    EXPECT_EQ(ActorKind[1], 12);
    for (int s = 2; s <= 6; s++) {
        EXPECT_EQ(ActorKind[s], 15) << s;   // whatever the slot held
        EXPECT_EQ(ActorHp[s], 64);
        EXPECT_EQ(ActorAnim[s], 0);
    }
    for (int s = 1; s <= 6; s++) {
        EXPECT_GE(ActorX[s], 64);
        EXPECT_LE(ActorX[s], 191);
        EXPECT_GE(ActorY[s], 64);
        EXPECT_LE(ActorY[s], 191);
    }
    // Sixteen draws of a point within 32 of the hero; a point on the hero
    // itself would fire nothing.
    EXPECT_GE(LiveBullets(), 15);
    for (int b = 0; b < LiveBullets(); b++) {
        EXPECT_EQ(BulletKind[b], 3);
        EXPECT_LE(std::abs(BulletX[b] / 4 - 12 - ActorX[0]), 32);
    }
}

TEST_F(Hits, TouchingEnemiesHurtsWhileNotBlinking)
{
    struct Case {
        int offX, offY, offZ, hurt, hp, armour;
        bool hit;
    } cases[] = {
        { 13, 7, 7, 0, 10, 0, true },
        { -13, -7, -7, 0, 10, 1, true },
        { 14, 0, 0, 0, 10, 0, false },
        { 0, 8, 0, 0, 10, 0, false },
        { 0, 0, -8, 0, 10, 0, false },
        { 0, 0, 0, 1, 10, 0, false },    // still blinking
        { 0, 0, 0, 0, 0, 0, false },     // a dying enemy
    };
    for (const Case &c : cases) {
        PlayerHp = 32;
        ProgressFlags[FlagItems] = c.armour ? 1 << ItemArmour : 0;
        ActorHurt[0] = c.hurt;
        ActorZ[0] = -10;
        Put(4, 3, ActorX[0] + c.offX, ActorY[0] + c.offY, c.hp);
        ActorZ[4] = -10 + c.offZ;
        ForgetSounds();
        TouchPlayer(4);
        EXPECT_EQ(PlayerHp, c.hit ? (c.armour ? 31 : 28) : 32) << c.offX << "," << c.offY << "," << c.offZ;
        EXPECT_EQ(ActorHurt[0], c.hit ? 100 : c.hurt);
        EXPECT_EQ(Sounds().count(SoundHurt), c.hit ? 1u : 0u);
    }
    // Boss bodies hurt too.
    ActorHurt[0] = 0;
    ActorZ[0] = 0;
    ProgressFlags[FlagItems] = 0;
    Put(2, 129, ActorX[0], ActorY[0], 200);
    TouchPlayer(2);
    EXPECT_EQ(PlayerHp, 28);
}

// Level 6's beam, drawn at the ship's count 8, hurts a hero on the ground
// within 8 pixels of the ship's x; a beaten ship that flew off this frame
// fires from where it stood before (ScrollY 60: screen row 8 is room 68).
TEST_F(Hits, LevelSixBeamHurtsTheHeroBelowTheShip)
{
    BossFight = 1;
    LevelIndex = 5;
    struct Case {
        int offX, z, hurt, anim, shipY, shipHp, armour, lost;
    } cases[] = {
        { 4, 0, 0, 8, 100, 20, 0, 3 },
        { 4, 0, 0, 8, 100, 20, 1, 2 },    // the armour
        { -7, 0, 0, 8, 100, 20, 0, 3 },
        { 8, 0, 0, 8, 100, 20, 0, 0 },    // beside the beam
        { -8, 0, 0, 8, 100, 20, 1, 0 },
        { 0, -1, 0, 8, 100, 20, 0, 0 },   // in a jump
        { 0, 0, 1, 8, 100, 20, 0, 0 },    // still blinking
        { 0, 0, 0, 7, 100, 20, 0, 0 },    // the beam is out at count 8 only
        { 0, 0, 0, 9, 100, 20, 0, 0 },
        { 0, 0, 0, 8, 69, 20, 1, 2 },     // the ship just below screen row 8
        { 0, 0, 0, 8, 68, 20, 0, 0 },     // at it: no beam
        { 0, 0, 0, 8, 67, 0, 0, 3 },      // beaten, from row 69 before its flight
        { 0, 0, 0, 8, 66, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        PlayerHp = 20;
        ProgressFlags[FlagItems] = c.armour ? 1 << ItemArmour : 0;
        ActorHurt[0] = c.hurt;
        ActorZ[0] = c.z;
        Put(3, KindBeamer, ActorX[0] - c.offX, c.shipY, c.shipHp);
        ActorAnim[3] = c.anim;
        HitPlayerWithBeam(3);
        EXPECT_EQ(PlayerHp, 20 - c.lost) << c.offX << " " << c.z << " " << c.anim << " " << c.shipY;
        EXPECT_EQ(ActorHurt[0], c.lost ? 100 : c.hurt);
    }
    // Only the beamer fires one.
    ActorHurt[0] = 0;
    ActorZ[0] = 0;
    Put(3, KindDiver, ActorX[0], 100, 20);
    ActorAnim[3] = 8;
    HitPlayerWithBeam(3);
    EXPECT_EQ(PlayerHp, 20);
}

TEST_F(Hits, GuardianElevenIsHurtOnlyByRamming)
{
    WeaponLevel = 3;
    EnemiesLeft = 1;
    Put(1, 11, ActorX[0] - 10, ActorY[0] + 5);
    ActorVx[1] = 1;
    TouchPlayer(1);
    EXPECT_EQ(ActorHp[1], 57);
    EXPECT_EQ(ActorVx[1], -7);
    EXPECT_EQ(ActorVy[1], 8);
    EXPECT_EQ(ActorX[1], ActorX[0] - 17);
    EXPECT_EQ(ActorY[1], ActorY[0] + 13);
    EXPECT_EQ(PlayerHp, 32);
    EXPECT_EQ(ActorHurt[0], 0);
    // Shots do nothing to it.
    PutShot(0, 4, ActorX[1] + 8, ActorY[1] + 8);
    HitEnemyWithShots(1);
    EXPECT_EQ(ActorHp[1], 57);
    // A kill by ramming gives nothing and counts nothing.
    ActorHp[1] = 2;
    ActorX[1] = ActorX[0];
    ActorY[1] = ActorY[0];
    TouchPlayer(1);
    EXPECT_EQ(ActorHp[1], -1);
    EXPECT_EQ(EnemiesLeft, 1);
    EXPECT_EQ(PlayerExp, 0);
}

TEST_F(Hits, OrbStartsTheBlackoutOnce)
{
    BossFight = 1;
    LevelIndex = 7;
    SetDisplayFlags(DisplayUnblanked);
    Put(3, 130, ActorX[0], ActorY[0], 255);
    Put(4, 130, ActorX[0] + 4, ActorY[0], 32);
    TouchPlayer(3);
    EXPECT_EQ(DisplayFlags, 0);
    EXPECT_EQ(ActorAnim[8], 100);
    EXPECT_EQ(ActorHp[3], 255);
    EXPECT_EQ(ActorX[3], 0);
    EXPECT_EQ(PlayerHp, 32);
    EXPECT_TRUE(Sounds().count(SoundFall));
    ActorAnim[8] = 60;
    TouchPlayer(4);
    EXPECT_EQ(ActorAnim[8], 60);   // no new start while one runs
    EXPECT_EQ(ActorX[4], 0);
    EXPECT_EQ(Sounds().count(SoundFall), 0u);
}

TEST_F(Hits, EveryItemKindIsPickedUp)
{
    struct Case {
        int kind;
        int flagByte, flagBit;   // -1: none
        bool roomFlag;
    } cases[] = {
        { 32, -1, 0, true },
        { 35, -1, 0, true },
        { 36, -1, 0, false },
        { 39, -1, 0, false },
        { 40, -1, 0, true },
        { 41, FlagItems, ItemWing, false },
        { 47, FlagItems, ItemAllSpells, false },
        { 48, FlagLevelMaps, 0, false },
        { 59, FlagBossMarkers, 3, false },
        { 71, FlagBossRefills, 7, false },
        { 75, -1, 0, false },   // no such item in the data: only what every item gives
        { 80, FlagBossCalls, 0, false },
        { 87, FlagBossCalls, 7, false },
        { 92, FlagGates, 4, false },
        { 96, FlagSpells + 1, 0, true },
        { 111, FlagSpells + 2, 7, true },
    };
    for (const Case &c : cases) {
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        ProgressFlags[FlagSpells] = 255;
        for (int e = 0; e < 4; e++) {
            MagicPoints[e] = 1;
            MagicPointsMax[e] = 3;
        }
        PlayerMaxHp = 40;
        PlayerHp = 20;
        PlayerExp = 0;
        TotalExp = 0;
        DropCycle = 3;
        RoomX = 2;
        RoomY = 1;
        Put(5, c.kind, ActorX[0] + 3, ActorY[0] - 3);
        ForgetSounds();
        TouchPlayer(5);
        EXPECT_EQ(ActorKind[5], KindEmpty) << c.kind;
        EXPECT_EQ(ActorHp[5], 255);
        EXPECT_EQ(DropCycle, 0);
        EXPECT_TRUE(Sounds().count(SoundPickUp));
        EXPECT_EQ(TestWorldRoomFlag(2, 1), c.roomFlag) << c.kind;
        int set = 0;
        for (int b = 0; b < 25; b++)
            set += __builtin_popcount(ProgressFlags[b]);
        EXPECT_EQ(set, 8 + (c.roomFlag ? 1 : 0) + (c.flagByte >= 0 ? 1 : 0)) << c.kind;
        if (c.flagByte >= 0) {
            EXPECT_TRUE(TestFlag(c.flagByte, c.flagBit)) << c.kind;
        }
        bool maxItem = c.kind >= 32 && c.kind <= 35, point = c.kind >= 36 && c.kind <= 39;
        for (int e = 0; e < 4; e++) {
            int k = c.kind - (maxItem ? 32 : 36);
            EXPECT_EQ(MagicPointsMax[e], maxItem && e == k ? 4 : 3) << c.kind;
            EXPECT_EQ(MagicPoints[e], maxItem && e == k ? 4 : point && e == k ? 2 : 1) << c.kind;
        }
        int bonus = c.kind == 40 ? 204 : 4;
        EXPECT_EQ(PlayerMaxHp, c.kind == 40 ? 46 : c.kind >= 80 && c.kind <= 95 ? 42 : 40) << c.kind;
        if (c.kind == 40) {
            EXPECT_EQ(PlayerHp, 46);   // the 200 filled the gauge
            EXPECT_EQ(PlayerExp, 0);
        } else {
            EXPECT_EQ(PlayerExp, 4);
            EXPECT_EQ(PlayerHp, c.kind >= 80 && c.kind <= 95 ? 22 : 20) << c.kind;
        }
        EXPECT_EQ(TotalExp, bonus + (c.kind >= 80 && c.kind <= 95 ? 100 : 0)) << c.kind;
    }
}

TEST_F(Hits, ItemLimitsAndNoPickUpWhileBlinking)
{
    MagicPointsMax[0] = 9;
    MagicPoints[0] = 2;
    Put(2, 32, ActorX[0], ActorY[0]);
    TouchPlayer(2);
    EXPECT_EQ(MagicPointsMax[0], 9);
    EXPECT_EQ(MagicPoints[0], 9);
    EXPECT_TRUE(RoomFlagSet());

    MagicPointsMax[1] = 2;
    MagicPoints[1] = 2;
    Put(2, 37, ActorX[0], ActorY[0]);
    TouchPlayer(2);
    EXPECT_EQ(MagicPoints[1], 2);

    PlayerMaxHp = 126;
    Put(2, 40, ActorX[0], ActorY[0]);
    TouchPlayer(2);
    EXPECT_EQ(PlayerMaxHp, 132);
    Put(2, 40, ActorX[0], ActorY[0]);
    TouchPlayer(2);
    EXPECT_EQ(PlayerMaxHp, 132);   // 128 or more: no more

    ActorHurt[0] = 5;
    Put(2, 36, ActorX[0], ActorY[0]);
    TouchPlayer(2);
    EXPECT_EQ(ActorKind[2], 36);
}

TEST_F(Hits, ExperienceFillsTheGaugeAndRefillsHealth)
{
    struct Case {
        int before, gain, doubled, after, hp;
    } cases[] = {
        { 0, 127, 0, 127, 10 },
        { 120, 8, 0, 0, 32 },     // 128: refilled, the rest is lost
        { 100, 200, 0, 0, 32 },
        { 60, 30, 1, 120, 10 },
        { 60, 34, 1, 0, 32 },
    };
    for (const Case &c : cases) {
        ProgressFlags[FlagItems] = c.doubled ? 1 << ItemDoubleExp : 0;
        PlayerExp = c.before;
        TotalExp = 1000;
        PlayerHp = 10;
        ForgetSounds();
        GainExp(c.gain);
        EXPECT_EQ(PlayerExp, c.after) << c.before << "+" << c.gain;
        EXPECT_EQ(PlayerHp, c.hp);
        EXPECT_EQ(TotalExp, 1000 + c.gain * (c.doubled ? 2 : 1));
        EXPECT_EQ(Sounds().count(SoundRefill), c.hp == 32 ? 1u : 0u);
    }
}

} // namespace
